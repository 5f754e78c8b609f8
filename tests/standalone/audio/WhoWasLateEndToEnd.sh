#!/usr/bin/env bash
# Who was late, told as it happened: the playing, recording program on the test device
# (VanishingAlsaDevice.c, ALSA's default device in the test HOME's .asoundrc, no JACK server; its
# capture overruns and it starts again slowly, as a card does) while either the whole program stops (SIGSTOP, then SIGCONT:
# a laptop swapping, a paused virtual machine) or the device's clock stands (its hold file).
#   program SECONDS: the take goes on, the device is neither closed nor opened again, and the
#   take's end tells that the program could not keep up, about that long and the card's restart.
#   device SECONDS: the take goes on, and its end tells that the audio device lost about that long.
# The log is read for what was told (each take's end logs its words). Screenshots stay in OUT_DIR.
#
# usage: WhoWasLateEndToEnd.sh STANDALONE PLUG_IN OUT_DIR program|device SECONDS
#        (needs Xvfb, xdotool, ImageMagick, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

who=$4
seconds=$5
e2e_begin "$3"
restart=0.3   # the card's own start, after the program's stop overran it
e2e_test_device "$2" "overruns 1  start_delay $restart" ""
e2e_takes_folder
e2e_test_device_take "$1"

if [ "$who" = program ]; then
    kill -STOP "$pid"
    sleep "$seconds"
    kill -CONT "$pid"
else
    touch "$device/hold"
    sleep "$seconds"
    rm "$device/hold"
fi

# Two more seconds of take after it: the watch has judged the time by then, many times over.
grown_by() { awk -v now="$(stat -c %s "$di")" -v then="$1" 'BEGIN { exit !(now - then >= 2 * 48000 * 3) }'; }
after=$(stat -c %s "$di")
wait_until "the take did not go on after the $who was late" grown_by "$after"
e2e_expect_running

log="$out/standalone.log"
! grep -n "went away\|stopped calling back\|is back and open again\|Recording stopped" "$log" \
    || fail "the device was taken for gone after the $who was late $seconds s"

banner_click 800 24   # STOP
wait_until "the take's end told nothing" grep -q "^Take 1: " "$log"
told=$(grep "^Take 1: " "$log")
echo "told: $told"
case $who in
    program) words="The program could not keep up and lost about " ;;
    *) words="The audio device lost about " ;;
esac
# An instrumented build that cannot keep up in real time loses audio of its own beside the device's:
# there the words may name either.
if [ -n "${GRAVLOK_SANITIZER_BUILD:-}" ]; then
    [[ $told == "Take 1: The program could not keep up and lost about "* || $told == "Take 1: The audio device lost about "* ]] \
        || fail "the take's end did not say what was lost"
else
    [[ $told == "Take 1: $words"* ]] || fail "the take's end did not say \"$words\""
fi
toldSeconds=$(sed 's/.*lost about \([0-9.]*\) s.*/\1/' <<< "$told")
# Each dropout (the stop's overrun, and any a slow build makes after it) costs the card's restart.
dropouts=$(sed -n 's/.* in \([0-9]*\) dropouts\{0,1\} .*/\1/p' <<< "$told")
awk -v t="$toldSeconds" -v s="$seconds" -v r="$restart" -v n="${dropouts:-0}" -v w="$who" '
    BEGIN { least = s + (w == "program" ? r : 0); most = s + n * r; exit !(t >= 0.9 * least - 0.05 && t <= 1.1 * most + 0.1) }' \
    || fail "$toldSeconds s told for a $seconds s stop and ${dropouts:-no} dropouts"

xdotool key Return
expect_quit_on TERM 5
echo "PASS"
