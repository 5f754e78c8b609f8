#!/usr/bin/env bash
# A take of a steady sine on one route, under busy loops: the breaks in its DI file per minute
# (sine_breaks.py), and what the program told of the take.
#   jack: a jackd of its own (dummy driver, 48 kHz, 256 frames), the sine jack_simple_client's
#         left output (240 Hz) into the program's first input.
#   alsa: a PipeWire of its own, the program on ALSA's default device through PipeWire's ALSA
#         plug-in at 256 frames (no JACK server for the program), the same sine on PipeWire's
#         libjack into the virtual source the plug-in reads. A break may be the feed's own: the
#         feed is a client of the same graph.
# The program, its servers and the loops run on the cores this script may run on (taskset it):
# LOOPS busy loops beside them.
#
# usage: take_breaks.sh jack|alsa LOOPS SECONDS STANDALONE OUT_DIR   (needs Xvfb, xdotool,
#        ImageMagick, jackd2's example clients; PipeWire and .deps/pipewire-alsa for alsa)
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
        jack_simple_client gravlok-sine > /dev/null 2>&1 &
        e2e_servers+=($!)
        wait_until "no sine port" has_port gravlok-sine:output1
        wait_until "the program has no input" has_port GRAVLOK:in_1
        jack_connect gravlok-sine:output1 GRAVLOK:in_1 || fail "could not feed the program"
        frequency=240
        ;;
    alsa)
        # The program starts inside e2e_pipewire_alsa: its buffer size is set with the folder.
        e2e_takes_folder()
        {
            takes="$home/takes"
            mkdir -p "$takes"
            printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="recordingsFolderPrompted" val="1"/>\n  <VALUE name="recordingsFolderPath" val="%s"/>\n</PROPERTIES>\n' \
                "$takes" > "$HOME/.config/GRAVLOK/GRAVLOK.settings"
            e2e_audio_setup "Default ALSA Output (currently PipeWire Media Server)" 48000 256
        }
        e2e_pipewire_alsa "$standalone" "$here/../../.deps/pipewire-alsa"
        jack_simple_client gravlok-sine > /dev/null 2>&1 &
        e2e_servers+=($!)
        wait_until "no sine port" has_port gravlok-sine:output1
        wait_until "no input port of the source" has_port "$client:input_FL"
        jack_connect gravlok-sine:output1 "$client:input_FL" || fail "could not feed the source"
        frequency=240
        ;;
    *) fail "route is jack or alsa" ;;
esac

for (( i = 0; i < loops; i++ )); do
    sh -c 'while :; do :; done' &
    e2e_servers+=($!)
done

sleep 2
banner_click 72 24   # MUTED -> LIVE, as a player records
e2e_record
started=$(date +%s.%N)
sleep "$seconds"
status_shot during
banner_click 800 24   # REC again: the take ends
wait_until "the take did not end" stays "$di"
ran=$(seconds_since "$started")
sleep 1
shot end   # a box says what the take lost, if it lost anything
e2e_expect_running

echo "$route, $loops busy loops on $(nproc) cores, the take ran $ran s: $("$here/sine_breaks.py" "$di" "$frequency")"
cp "$di" "$out/take-DI.wav"
