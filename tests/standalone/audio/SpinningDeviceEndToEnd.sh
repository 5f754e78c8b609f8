#!/usr/bin/env bash
# An ALSA device that spins under the playing, recording program, as some plug-ins do: the test
# device (VanishingAlsaDevice.c, ALSA's default device in the test HOME's .asoundrc, no JACK server)
# with its spin file, its poll descriptor woken every period, its position standing still.
#   Spinning: the banner says the device stopped, the take ends with its message, both files whole,
#   and the window answers: SETTINGS opens and closes.
#   Spin removed: the program plays through it again on its own, the banner as before.
#   Spinning again: SIGTERM ends it within 3 s, cleanly, its settings written.
# The times to notice, to come back and to quit are printed. Screenshots stay in OUT_DIR.
#
# usage: SpinningDeviceEndToEnd.sh STANDALONE PLUG_IN OUT_DIR   (needs Xvfb, xdotool, ImageMagick, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

e2e_begin "$3"
e2e_test_device "$2"
e2e_takes_folder
e2e_test_device_take "$1"

touch "$device/spin"
expect_loss_noticed spinning "the device spun" "$(date +%s.%N)"
expect_window_answers "the device spinning"

rm "$device/spin"
stopped=$(date +%s.%N)
wait_until "the program does not play through the device once it stops spinning" device_sounds
echo "playing again $(seconds_since "$stopped") s after the device stopped spinning"
wait_until "the banner does not show LIVE as before, with no status" status_like back "$out/live-status.png"

touch "$device/spin"
wait_until "the device spinning again still takes frames" eval '! device_takes_frames'
expect_quit_on TERM 3
echo "PASS"
