#!/usr/bin/env bash
# PulseAudio paused under the program playing and recording through ALSA's default device, which
# the test HOME's .asoundrc makes ALSA's pulse plug-in, as on Debian 12's XFCE, MATE and KDE
# desktops: a PulseAudio (unpacked by tools/install-deps.sh, never installed), its null sink and
# sine source, and an X server of the script's own, no JACK server, 1024-frame buffers.
#   Paused (SIGSTOP): the program stays up, the banner says the device stopped, the take ends with
#   its message, both files whole, and the window answers: SETTINGS opens and closes.
#   Going on (SIGCONT): the program plays the sine again on its own, the banner as before.
#   Paused again: SIGTERM ends it within 3 s, cleanly, its settings written.
# The times to notice, to come back and to quit are printed. No framework assertion may be logged,
# nor a thread killed. Recordings and screenshots stay in OUT_DIR.
#
# usage: PulseAudioPauseEndToEnd.sh STANDALONE PULSEAUDIO_DIR OUT_DIR   (needs Xvfb, xdotool,
#        ImageMagick, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

e2e_begin "$3"
e2e_pulseaudio_program "$1" "$2" 1024
e2e_live_take pulse_sounds live

kill -STOP "$pulse_pid"
expect_loss_noticed paused "PulseAudio was paused" "$(date +%s.%N)"
expect_window_answers "PulseAudio paused"

kill -CONT "$pulse_pid"
wentOn=$(date +%s.%N)
wait_for 60 "the program does not play the sine once PulseAudio goes on" pulse_sounds back
echo "playing again $(seconds_since "$wentOn") s after PulseAudio went on"
wait_until "the banner does not show LIVE as before, with no status" status_like back "$out/live-status.png"

kill -STOP "$pulse_pid"
paused=$(date +%s.%N)
wait_until "nothing tells that the device stopped with PulseAudio paused again" status_differs paused-again "$out/live-status.png"
echo "noticed $(seconds_since "$paused") s after PulseAudio was paused again"
expect_quit_on TERM 3
echo "PASS"
