#!/bin/sh
# Makes the finished artwork of the tab views:
#
#     tools/art/make-art.sh            (from the repository root; build/ is used for the generator)
#
# 1. renders the 3D parts (knob caps, lamps, LEDs, footswitches, toggles, fader thumbs) with POV-Ray
#    from tools/art/pov into build/art-parts (transparent PNG, area lights, anti-aliased);
# 2. builds gravlok_make_art, which paints the face plates, pedals, racks and cabinet panels with the
#    framework's graphics, lays the parts and sockets out from Source/views/ViewLayout.h, and writes
#    Resources/images/*.png and tests/views/ArtSockets.h (what it drew where, checked by the tests).
#
# A developer's step: the build and CI use the committed pictures. Needs povray (Debian package
# "povray") besides the usual build tools. Parts already rendered are kept; delete build/art-parts to
# render them again.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
pov="$root/tools/art/pov"
parts="$root/build/art-parts"
mkdir -p "$parts"

# render NAME SCENE WIDTH HEIGHT [Declare=...]
render() {
    name=$1 scene=$2 width=$3 height=$4
    shift 4
    [ -f "$parts/$name.png" ] && return 0
    declares=""
    for d in "$@"; do declares="$declares Declare=$d"; done
    # shellcheck disable=SC2086
    povray +I"$pov/$scene.pov" +O"$parts/$name.png" +W"$width" +H"$height" +L"$pov" \
        +UA +A0.03 +AM2 +R3 -J -D +FN8 -GA $declares >/dev/null 2>&1 \
        || { echo "povray failed on $name" >&2; exit 1; }
    echo "rendered $name"
}

# Knob caps at the views' picture sizes.
render knob_7170 knob 72 72 Style=0
render knob_777 knob 72 72 Style=1
render knob_vira knob 121 121 Style=2
render knob_radid knob 121 121 Style=3
render knob_ziz knob 121 121 Style=4
render knob_time knob 120 120 Style=5
render knob_flood knob 120 120 Style=6
render knob_circle knob 120 120 Style=7

# Lamps and LEDs, dark and lit (sRGB colours).
for lit in 0 1; do
    state=$([ $lit = 1 ] && echo on || echo off)
    render lamp_red_$state lamp 96 96 Lit=$lit R=1 G=0.16 B=0.08
    render lamp_amber_$state lamp 96 96 Lit=$lit R=1 G=0.62 B=0.12
    render lamp_ruby_$state lamp 160 160 Lit=$lit R=0.95 G=0.1 B=0.08
    render led_red_$state led 64 64 Lit=$lit R=1 G=0.12 B=0.08
    render led_blue_$state led 64 64 Lit=$lit R=0.2 G=0.55 B=1
    render led_amber_$state led 64 64 Lit=$lit R=1 G=0.6 B=0.1
    render led_teal_$state led 64 64 Lit=$lit R=0.15 G=0.95 B=0.85
    render led_violet_$state led 64 64 Lit=$lit R=0.7 G=0.5 B=1
    render led_pink_$state led 64 64 Lit=$lit R=1 G=0.3 B=0.65
    render led_green_$state led 64 64 Lit=$lit R=0.3 G=1 B=0.45
done

# Switches.
render footswitch_up footswitch 112 112 Pressed=0
render footswitch_down footswitch 112 112 Pressed=1
render toggle_up toggle 96 120 Up=1
render toggle_down toggle 96 120 Up=0
render mini_up toggle 96 120 Up=1 Mini=1
render mini_down toggle 96 120 Up=0 Mini=1

# Fader thumbs (300 x 300, drawn at 96 x 96).
render thumb_white thumb 300 300 R=0.95 G=0.95 B=0.95
render thumb_green thumb 300 300 R=0.3 G=1 B=0.5
render thumb_pink thumb 300 300 R=1 G=0.35 B=0.7
render thumb_blue thumb 300 300 R=0.3 G=0.6 B=1
render thumb_off thumb 300 300 R=0.45 G=0.45 B=0.47 Dim=1

cmake --build "$root/build" --target gravlok_make_art
"$root/build/tools/art/gravlok_make_art" "$root" "$parts"
