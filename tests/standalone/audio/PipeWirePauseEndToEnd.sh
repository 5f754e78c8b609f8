#!/usr/bin/env bash
# PipeWire paused and its sink taken away under the program playing and recording through ALSA's
# default device, PipeWire's ALSA plug-in, on a PipeWire, WirePlumber, session bus and X server of
# the script's own with no JACK server for the program (as PipeWireRestartEndToEnd).
#   Paused (SIGSTOP) for 5 s, or until the banner says the device stopped when that takes longer;
#   then going on (SIGCONT): the program stays up, the take ends with its message, both files
#   whole, and it plays a tone fed into the source again on its own, the banner as before.
#   The sink destroyed (pw-cli destroy, as a USB interface pulled out) and made again 3 s later:
#   the program stays up and ends up playing into the new sink on its own; the take running when
#   the sink went reads whole once ended.
#   Paused again, once the program has noticed: SIGTERM ends it within 5 s, cleanly, its settings
#   written.
# The times to notice, to come back and to quit are printed. No framework assertion may be logged,
# nor a thread killed. Recordings and screenshots stay in OUT_DIR.
#
# usage: PipeWirePauseEndToEnd.sh STANDALONE PIPEWIRE_ALSA_DIR OUT_DIR   (needs pipewire,
#        wireplumber, pipewire-jack, dbus-daemon, jackd2's tools, xdotool, ImageMagick, Xvfb, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$3"

e2e_xserver 1280x1024
e2e_pipewire_alsa "$standalone" "$2"

status_shot muted
tone_into_source
banner_click 72 24   # MUTED -> LIVE
wait_until "the tone fed into the source is not heard" pipewire_sounds live
status_shot live

#------------------------------------------------------------------------------
e2e_record 1

kill -STOP "$pipewire_pid"
paused=$(date +%s.%N)
wait_until "nothing tells that the device stopped with PipeWire paused" status_differs paused "$out/live-status.png"
echo "noticed $(seconds_since "$paused") s after PipeWire was paused"
ranFor=$(seconds_since "$recording")
sleep "$(awk -v s="$(seconds_since "$paused")" 'BEGIN { print (s < 5 ? 5 - s : 0) }')"
kill -CONT "$pipewire_pid"
went_on=$(date +%s.%N)
echo "PipeWire went on $(seconds_since "$paused") s after it was paused"
expect_take_saved "$ranFor"
wait_until "the program does not play the tone once PipeWire goes on" pipewire_sounds back
echo "playing again $(seconds_since "$went_on") s after PipeWire went on"
wait_until "the banner does not show LIVE as before, with no status" status_like back "$out/live-status.png"

#------------------------------------------------------------------------------
e2e_record 2

sink=$(node_id hw-sink)
[ -n "$sink" ] || fail "no sink node"
pw-cli destroy "$sink" > /dev/null
destroyed=$(date +%s.%N)
wait_until "the sink is still there" eval '! has_port "$client:monitor_FL"'
sleep 3
e2e_expect_running
pipewire_node hw-sink Audio/Sink
made=$(date +%s.%N)
wait_until "the program does not play the tone into the new sink" pipewire_sounds new-sink
echo "playing into the new sink $(seconds_since "$made") s after it was made, $(seconds_since "$destroyed") s after the old one went"

# The take ended with its message when the program noticed the sink gone, or runs on: REC ends it.
if stays "$di"; then
    shot take-2-ended
    xdotool key Return
    echo "the take running when the sink went had ended"
else
    banner_click 800 24
    wait_until "REC did not end the take running since before the sink went" stays "$di"
    echo "the take running when the sink went ran on"
    # The seconds the sink was gone are lost audio, told at the take's end in a box over the window.
    if ! status_like take-2-told "$out/live-status.png"; then xdotool key Return; echo "its end told the audio it lost"; fi
fi
expect_take_whole 2 24000
wait_until "the banner does not show LIVE as before, with no status" status_like back-new-sink "$out/live-status.png"

#------------------------------------------------------------------------------
kill -STOP "$pipewire_pid"
paused=$(date +%s.%N)
wait_until "nothing tells that the device stopped with PipeWire paused again" status_differs paused-again "$out/live-status.png"
echo "noticed $(seconds_since "$paused") s after PipeWire was paused again"
expect_quit_on TERM 5
echo "PASS"
