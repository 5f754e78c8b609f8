#!/usr/bin/env bash
# PipeWire paused (SIGSTOP, then SIGCONT) for 2 s and for 8 s under the program recording through
# PipeWire's JACK (pw-jack), on a PipeWire, WirePlumber, session bus and X server of the script's
# own: the program waited for its server, so each take's end tells what the take lacks as the
# server's or with no side, never as the program's (TakeLossTold.sh). Recordings and screenshots
# stay in OUT_DIR.
#
# usage: PipeWireJackPauseEndToEnd.sh STANDALONE OUT_DIR   (needs pipewire, wireplumber,
#        pipewire-jack, dbus-daemon, jackd2's tools, xdotool, ImageMagick, Xvfb, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"
source "$(dirname "$0")/TakeLossTold.sh"

e2e_begin "$2"
e2e_xserver 1280x1024
client="Built-in Audio Analog Stereo"
e2e_pipewire "$client"
e2e_pipewire_jack
e2e_takes_folder
printf '#!/bin/sh\nexec pw-jack "%s"\n' "$1" > "$home/gravlok"
chmod +x "$home/gravlok"
e2e_start "$home/gravlok"
wait_until "the program does not read the client" connected GRAVLOK:in_3 "$client:capture_FL"
status_shot muted
banner_click 72 24   # MUTED -> LIVE: REC is offered
wait_until "LIVE did not change the banner" status_differs live "$out/muted-status.png"

grown_by()   # bytes: the take grew two seconds since
{
    awk -v now="$(stat -c %s "$di")" -v then="$1" 'BEGIN { exit !(now - then >= 2 * 48000 * 3) }'
}

number=0

for seconds in 2 8; do
    number=$(( number + 1 ))
    e2e_record "$number"
    kill -STOP "$pipewire_pid"
    sleep "$seconds"
    kill -CONT "$pipewire_pid"
    after=$(stat -c %s "$di")
    wait_until "take $number did not go on after PipeWire went on" grown_by "$after"
    e2e_expect_running

    stop_take_told
    [[ $told != *"The program"* ]] || fail "PipeWire paused $seconds s was told as the program's"
    expect_told_as_lacked
    dismiss_take_box
done

e2e_quit
echo "PASS"
