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

# A developer's running jackd must not be found, nor one started for the program.
export JACK_DEFAULT_SERVER="gravlok-absent-$$-$RANDOM"
export JACK_NO_START_SERVER=1

device="$home/device"
mkdir "$device"
touch "$device/present"
printf '%s\n' \
    "pcm_type.gravlok_vanishing { lib \"$plugin\" }" \
    'pcm.!default {' \
    '    type gravlok_vanishing' \
    "    presence \"$device/present\"" \
    "    status \"$device/status\"" \
    '    hint { show on  description "A device that can be pulled out" }' \
    '}' > "$HOME/.asoundrc"
e2e_takes_folder

# What the device took last: the frames so far and the peak of the last period.
frames() { cut -d' ' -f1 "$device/status" 2>/dev/null || echo 0; }
peak() { cut -d' ' -f2 "$device/status" 2>/dev/null || echo 0; }
takes_frames() { local before; before=$(frames); sleep 0.2; [ "$(frames)" -gt "$before" ]; }
sounds() { takes_frames && awk -v p="$(peak)" 'BEGIN { exit !(p > 0.01) }'; }

e2e_xserver 1280x1024
e2e_start "$standalone"

wait_until "the program does not play through the device" takes_frames
status_shot muted
banner_click 72 24   # MUTED -> LIVE
wait_until "the device takes no sound with LIVE on" sounds
status_shot live

e2e_record

rm "$device/present"
pulled=$(date +%s.%N)
wait_until "nothing tells that the device was pulled out" status_differs pulled "$out/live-status.png"
echo "noticed $(seconds_since "$pulled") s after the device was pulled out"
ranFor=$(seconds_since "$recording")

expect_take_ended "$ranFor"

touch "$device/present"
plugged=$(date +%s.%N)
wait_until "the program does not play through the device plugged in again" sounds
echo "playing again $(seconds_since "$plugged") s after the device was plugged in"
wait_until "the banner does not show LIVE as before, with no status" status_like back "$out/live-status.png"

e2e_quit
echo "PASS"
