#!/usr/bin/env bash
# A take of a steady tone on one route, under busy loops: the breaks in its DI file per minute.
# The tone is jack_simple_client's left output (240 Hz, a period of 200 samples at 48 kHz), on
# the route's own JACK (jackd's dummy driver, 256 frames) or, for alsa, PipeWire's libjack into
# a private PipeWire whose virtual source the program reads through PipeWire's ALSA plug-in at
# 256 frames (no JACK server for the program). The program, its servers and the loops run on
# the cores this script may run on (taskset it): LOOPS busy loops beside them.
#
# usage: take_breaks.sh jack|alsa LOOPS SECONDS STANDALONE OUT_DIR   (needs Xvfb, xdotool,
#        ImageMagick, jackd2's example clients, PipeWire and .deps/pipewire-alsa for alsa)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/support/EndToEnd.sh"

route=$1 loops=$2 seconds=$3 standalone=$4
e2e_begin "$5"
e2e_xserver 1280x1024

case $route in
    jack)
        e2e_jack 2
        e2e_takes_folder
        e2e_start "$standalone"
        input=GRAVLOK:in_1
        ;;
    alsa)
        e2e_pipewire_alsa_setup()   # as e2e_pipewire_alsa, the program at 256 frames
        {
            e2e_audio_setup "Default ALSA Output (currently PipeWire Media Server)" 48000 256
        }
        # e2e_pipewire_alsa starts the program itself: the buffer is set in its settings first.
        e2e_takes_folder() { takes="$home/takes"; mkdir -p "$takes"
            printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="recordingsFolderPrompted" val="1"/>\n  <VALUE name="recordingsFolderPath" val="%s"/>\n</PROPERTIES>\n' \
                "$takes" > "$HOME/.config/GRAVLOK/GRAVLOK.settings"
            e2e_pipewire_alsa_setup; }
        e2e_pipewire_alsa "$standalone" "$here/../../.deps/pipewire-alsa"
        input="$client:input_FL"
        ;;
    *) fail "route is jack or alsa" ;;
esac

jack_simple_client gravlok-sine > /dev/null 2>&1 &
e2e_servers+=($!)
wait_until "no tone port" has_port gravlok-sine:output1
wait_until "the route has no input $input" has_port "$input"
jack_connect gravlok-sine:output1 "$input" || fail "could not feed $input"

for (( i = 0; i < loops; i++ )); do
    sh -c 'while :; do :; done' &
    e2e_servers+=($!)
done

sleep 2
banner_click 72 24   # MUTED -> LIVE, as a player records
shot live
e2e_record
started=$(date +%s.%N)
sleep "$seconds"
banner_click 800 24   # REC again: the take ends
wait_until "the take did not end" stays "$di"
ran=$(seconds_since "$started")
shot end
e2e_expect_running

echo "$route, $loops busy loops on $(nproc) cores, the take ran $ran s: $("$here/sine_breaks.py" "$di")"
cp "$di" "$out/take-DI.wav"
