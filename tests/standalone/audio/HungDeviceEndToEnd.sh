#!/usr/bin/env bash
# An ALSA device that hangs under the playing, recording program, as a sound server stopped does,
# driven from outside on an X server of its own with no JACK server: ALSA's default device in the
# test HOME's .asoundrc is the test device built with the tests (VanishingAlsaDevice.c), which
# stands still while its hold file exists (its pointer stands, its poll descriptor stays quiet, a
# blocking read or write waits).
#   Held: the program stays up, the banner says the device stopped, the take ends with its message,
#   both files whole, and SETTINGS still opens and closes. Released: the program plays through it
#   again on its own, LIVE as it was, the banner as before.
#   Held again: SIGTERM ends the program within 5 s, cleanly, its settings written.
# The times to notice, to come back and to quit are printed. No framework assertion may be logged,
# nor a thread killed. Screenshots stay in OUT_DIR.
#
# usage: HungDeviceEndToEnd.sh STANDALONE PLUG_IN OUT_DIR   (needs Xvfb, xdotool, ImageMagick, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$3"
e2e_test_device "$2"
e2e_takes_folder

e2e_test_device_take "$standalone"

touch "$device/hold"
expect_loss_noticed held "the device was held" "$(date +%s.%N)"

expect_window_answers "the device held"

rm "$device/hold"
released=$(date +%s.%N)
wait_until "the program does not play through the device released" device_sounds
echo "playing again $(seconds_since "$released") s after the device was released"
wait_until "the banner does not show LIVE as before, with no status" status_like back "$out/live-status.png"

# Quit while the program's I/O waits on the device.
touch "$device/hold"
wait_until "the device held again still takes frames" eval '! device_takes_frames'
expect_quit_on TERM 5
echo "PASS"
