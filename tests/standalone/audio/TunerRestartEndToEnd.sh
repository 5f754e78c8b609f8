#!/usr/bin/env bash
# The tuner through a device restart, driven from outside on a JACK dummy server of its own with
# two capture ports: with LIVE on and a tone at the input, 'T' opens the tuner, which shows the
# note and mutes the outputs; choosing the other input channel in SETTINGS restarts the device;
# with the tone moved to the new input the tuner still shows its note and the outputs stay
# silent, and closing the tuner brings the sound back. No framework assertion may be logged.
# Screenshots and recordings stay in OUT_DIR.
#
# usage: TunerRestartEndToEnd.sh STANDALONE OUT_DIR   (needs DISPLAY, xdotool, ImageMagick, jackd2, python3)
set -euo pipefail

command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 0; }

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$2"
e2e_jack 2
e2e_start "$standalone"

wait_until "the device does not read the first capture port" connected GRAVLOK:in_1 system:capture_1
connected GRAVLOK:in_2 system:capture_2 && fail "the device reads the second capture port from the start"

e2e_tone ""

# Pixels brighter than 60 % in an area of a shot: text and lit parts are drawn near white.
bright_pixels()   # shot x y w h
{
    convert "$out/$1.png" -crop "${4}x${5}+${2}+${3}" -colorspace Gray -threshold 60% \
        -format "%[fx:round(mean*w*h)]" info:
}

# The tuner's card is up: its "TUNER" title shows where the view behind has no bright pixel.
tuner_open()   # shot
{
    [ "$(bright_pixels "$1" 210 200 192 40)" -gt 500 ]
}

# The note shows in white, the idle "-" in dim grey.
note_shown()   # shot
{
    shot "$1"
    tuner_open "$1" && [ "$(bright_pixels "$1" 300 250 392 100)" -gt 200 ]
}

note_idle()   # shot
{
    shot "$1"
    tuner_open "$1" && [ "$(bright_pixels "$1" 300 250 392 100)" -eq 0 ]
}

# The tuner's MUTE button is lit red: a spot left of its text.
mute_lit()   # shot
{
    local r g b
    read -r r g b <<< "$(convert "$out/$1.png" -crop 1x1+680+212 -depth 8 txt:- \
        | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1)"
    [ "$r" -gt $(( g + 100 )) ]
}

# wait_until for tests that take a screenshot each round: gives up after 15 s however slow a shot is.
wait_for_shot()   # what test...
{
    local what=$1 end=$(( SECONDS + 15 ))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || fail "$what"
        sleep 0.1
    done
}

feed GRAVLOK:in_1
banner_click 72 24   # MUTED -> LIVE
expect_sound live "no sound with LIVE on"

shot start
xdotool key t
wait_for_shot "'T' did not open the tuner with a note" note_shown tuner
crop "$out/tuner.png" "$out/tuner-card.png" 192 160 608 400
crop "$out/start.png" "$out/start-card.png" 192 160 608 400
expect_different "$out/tuner-card.png" "$out/start-card.png" "the tuner covers the view"
mute_lit tuner || fail "the tuner opened without MUTE lit"
expect_silence tuner-muted "the open tuner does not mute the outputs"

# The tone leaves, so only a tuner that reads after the restart can show a note again.
feed ""
wait_for_shot "the tuner does not go idle without the tone" note_idle tuner-idle

# The settings page's input channel grid differs from what a reference shot has there.
grid_differs()   # shot reference-crop
{
    shot "$1"
    crop "$out/$1.png" "$out/$1-channels.png" 358 415 400 30
    awk -v d="$(difference "$out/$1-channels.png" "$2")" 'BEGIN { exit !(d != "" && d > 0.08) }'
}
crop "$out/tuner-idle.png" "$out/tuner-idle-channels.png" 358 415 400 30
banner_click 920 24   # SETTINGS
wait_for_shot "the settings page did not open" grid_differs settings "$out/tuner-idle-channels.png"
banner_click 631 476   # the second input channel: the device stops and starts again
wait_for_shot "the input channel grid shows no change" grid_differs settings-in2 "$out/settings-channels.png"
click 747 599   # CLOSE
shot closed

# The device opens its active input channel only: in_2 now listens to the second capture port.
wait_until "the restarted device does not read the second capture port" connected GRAVLOK:in_2 system:capture_2
feed GRAVLOK:in_2
wait_for_shot "the tuner shows no note after the restart" note_shown tuner-restarted
mute_lit tuner-restarted || fail "MUTE is no longer lit after the restart"
expect_silence tuner-restarted "the restart unmuted the outputs"

click 60 650   # the backdrop: the tuner closes
tuner_closed() { shot tuner-closed; ! tuner_open tuner-closed; }
wait_for_shot "the tuner is still open" tuner_closed
expect_similar "$out/tuner-closed.png" "$out/start.png" "a click on the backdrop closes the tuner"
mute_lit tuner-closed && fail "MUTE is still lit with the tuner closed"
expect_sound tuner-closed "no sound from the new input channel after the tuner closed"

e2e_quit
echo "PASS"
