#!/usr/bin/env bash
# An ALSA device slow to open, as ALSA's default device with no JACK server: the test device
# (VanishingAlsaDevice.c, in the test HOME's .asoundrc) with each open taking 5 s.
#   A start with every open held until the test lets go: the window shows all the same (1.6 to
#   8.3 s after the start in runs of the whole suite, before opens were held), SETTINGS opens and
#   closes with no box, and SIGTERM, the device still opening, ends the program within 3 s,
#   cleanly, its settings written.
#   A second start, the opens let go: the program ends up playing through the device on its own,
#   then ends as well.
# The times are printed. Screenshots stay in OUT_DIR.
#
# usage: SlowDeviceEndToEnd.sh STANDALONE PLUG_IN OUT_DIR   (needs Xvfb, xdotool, ImageMagick, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$3"
held="$home/device/open-hold"
e2e_test_device "$2" "open_delay 5  open_hold \"$held\""
touch "$held"
e2e_takes_folder
e2e_xserver 1280x1024

# A time limit would tell a slow start from one that waits on an open only as well as the load
# allows: no open ends before the window shows.
e2e_start "$standalone"
echo "the window showed $window_seconds s after the start"
expect_window_answers "the device opening"
expect_quit_on TERM 3

rm "$held"
e2e_start "$standalone"
started=$(date +%s.%N)
wait_for 90 "the program does not play through the device once it opens" device_takes_frames
echo "playing $(seconds_since "$started") s after the window showed"
expect_quit_on TERM 3
echo "PASS"
