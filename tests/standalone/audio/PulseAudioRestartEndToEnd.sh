#!/usr/bin/env bash
# PulseAudio killed under the program playing through ALSA's pulse plug-in (as
# PulseAudioPauseEndToEnd, 1024-frame buffers), and started again 3 s later: the program plays its
# sine source again on its own, then SIGTERM ends it within 3 s, cleanly, its settings written.
# The time to come back is printed. Recordings and screenshots stay in OUT_DIR.
#
# usage: PulseAudioRestartEndToEnd.sh STANDALONE PULSEAUDIO_DIR OUT_DIR   (needs Xvfb, xdotool,
#        ImageMagick, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

e2e_begin "$3"
e2e_pulseaudio_program "$1" "$2" 1024
banner_click 72 24   # MUTED -> LIVE
wait_until "the sine is not heard with LIVE on" pulse_sounds live

e2e_pulseaudio_stop
sleep 3   # a restart as a person makes it
e2e_expect_running
e2e_pulseaudio_start
started=$(date +%s.%N)
wait_for 60 "the program does not play the sine once PulseAudio is back" pulse_sounds back
echo "playing again $(seconds_since "$started") s after PulseAudio started again"
expect_quit_on TERM 3
echo "PASS"
