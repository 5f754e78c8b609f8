#!/usr/bin/env bash
# An ALSA device slow to open, as ALSA's default device with no JACK server: the test device
# (VanishingAlsaDevice.c, in the test HOME's .asoundrc) with each open taking 5 s.
#   A start: the window shows within 8 s of it (1 to 2 s at a load of 6 to 9, slower beside a
#   whole suite starting; reading the device's two streams before any open, waited for, took 10 s),
#   SETTINGS opens and closes with no box,
#   and SIGTERM, the device still opening, ends the program within 3 s, cleanly, its settings
#   written.
#   A second start: the program ends up playing through the device on its own, then ends as well.
# The times are printed. Screenshots stay in OUT_DIR.
#
# usage: SlowDeviceEndToEnd.sh STANDALONE PLUG_IN OUT_DIR   (needs Xvfb, xdotool, ImageMagick, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$3"
e2e_test_device "$2" "open_delay 5"
e2e_takes_folder
e2e_xserver 1280x1024

# Instrumented, the program alone takes longer than the opens to show its window.
showLimit=8
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || showLimit=$window_deadline
e2e_start "$standalone" "$showLimit"
echo "the window showed $window_seconds s after the start"
expect_window_answers "the device opening"
expect_quit_on TERM 3

e2e_start "$standalone"
started=$(date +%s.%N)
wait_for 90 "the program does not play through the device once it opens" device_takes_frames
echo "playing $(seconds_since "$started") s after the window showed"
expect_quit_on TERM 3
echo "PASS"
