#!/usr/bin/env bash
# An ALSA device pulled out while the program plays and records, and plugged in again, driven from
# outside on an X server of its own with no JACK server: ALSA's default device in the test HOME's
# .asoundrc is an external I/O plug-in built with the tests (VanishingAlsaDevice.c), there while its
# presence file exists, failing with -ENODEV once it is gone, as a USB interface pulled out does.
# Pulled out: the banner says the device stopped, the take ends with its message and holds no more
# than the time it ran. Plugged in again: the program plays through it again on its own, LIVE as it
# was, the banner as before. The times to notice and to come back are printed. No framework
# assertion may be logged. Screenshots stay in OUT_DIR.
#
# usage: VanishingDeviceEndToEnd.sh STANDALONE PLUG_IN OUT_DIR   (needs Xvfb, xdotool, ImageMagick)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
plugin=$2
e2e_begin "$3"

e2e_test_device "$plugin"
e2e_takes_folder

e2e_test_device_take "$standalone"

rm "$device/present"
expect_loss_noticed pulled "the device was pulled out" "$(date +%s.%N)"

touch "$device/present"
plugged=$(date +%s.%N)
wait_until "the program does not play through the device plugged in again" device_sounds
echo "playing again $(seconds_since "$plugged") s after the device was plugged in"
wait_until "the banner does not show LIVE as before, with no status" status_like back "$out/live-status.png"

e2e_quit
echo "PASS"
