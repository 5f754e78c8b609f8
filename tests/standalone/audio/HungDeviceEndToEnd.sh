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

# The window still answers: SETTINGS opens the page and CLOSE closes it (the banner left out, as
# the program tries the device again behind it).
editor_is() { shot "$1"; awk -v d="$(difference "$out/$1.png" "$out/before.png")" -v c="$2" 'BEGIN { exit !(d != "" && (c == "like" ? d < 0.04 : d > 0.08)) }'; }
still_picture() { shot before-earlier; sleep 1; shot before; awk -v d="$(difference "$out/before.png" "$out/before-earlier.png")" 'BEGIN { exit !(d != "" && d < 0.002) }'; }
wait_until "the window never stood still with the device held" still_picture
banner_click 920 24   # SETTINGS
wait_until "SETTINGS did not open the page with the device held" editor_is settings unlike
click 747 599   # CLOSE
wait_until "CLOSE did not close the settings page with the device held" editor_is closed like
e2e_expect_running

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
