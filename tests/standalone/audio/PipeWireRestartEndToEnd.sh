#!/usr/bin/env bash
# PipeWire killed and started again under the program playing and recording through ALSA's default
# device, which the test HOME's .asoundrc makes PipeWire's ALSA plug-in (unpacked from the
# pipewire-alsa package by tools/install-deps.sh, never installed), on a PipeWire, WirePlumber,
# session bus and X server of the script's own with no JACK server for the program. With PipeWire
# gone the device's streams fail at once and deliver nothing: the banner must say the device
# stopped, the take end with its message and hold no more than the time it ran, and the program stay
# quiet. With PipeWire back the program plays a tone fed into the source again on its own, LIVE as it
# was, the banner as before. The times to notice and to come back and the program's CPU while it
# waits are printed. Recordings and screenshots stay in OUT_DIR.
#
# usage: PipeWireRestartEndToEnd.sh STANDALONE PIPEWIRE_ALSA_DIR OUT_DIR   (needs pipewire,
#        wireplumber, pipewire-jack, dbus-daemon, jackd2's tools, xdotool, ImageMagick, Xvfb, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$3"
e2e_xserver 1280x1024
e2e_pipewire_alsa "$standalone" "$2"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

status_shot muted
tone_into_source
banner_click 72 24   # MUTED -> LIVE
wait_until "the tone fed into the source is not heard" pipewire_sounds live
status_shot live

e2e_record

e2e_pipewire_stop
killed=$(date +%s.%N)

wait_until "nothing tells that the device stopped" status_differs killed "$out/live-status.png"
echo "noticed $(seconds_since "$killed") s after PipeWire was killed"
ranFor=$(seconds_since "$recording")

expect_take_ended "$ranFor"

# Waiting, the program asks once a second and otherwise idles (the framework's ALSA thread once ran
# free here, more than a core). The sanitizers' instrumentation makes the quiet program slower.
cpuLimit=40
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || cpuLimit=90
ticks=$(cpu_ticks)
start=$(date +%s%N)
sleep 3
percent=$(( 100 * ($(cpu_ticks) - ticks) * 10000000 / ($(date +%s%N) - start) ))
echo "waiting: the program used $percent % of a core over 3 s"
[ "$percent" -lt "$cpuLimit" ] || fail "the program uses $percent % of a core while it waits"

e2e_pipewire_start
started=$(date +%s.%N)
wait_until "no merged client of the sink and the source after the restart" has_port "$client:capture_FL"
tone_into_source
wait_until "the program does not play the tone once PipeWire is back" pipewire_sounds back
echo "playing again $(seconds_since "$started") s after PipeWire started again"
wait_until "the banner does not show LIVE as before, with no status" status_like back "$out/live-status.png"

e2e_quit
echo "PASS"
