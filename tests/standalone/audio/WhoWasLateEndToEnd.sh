#!/usr/bin/env bash
# Who was late, told as it happened: the playing, recording program on the test device
# (VanishingAlsaDevice.c, ALSA's default device in the test HOME's .asoundrc, no JACK server; its
# capture overruns and it starts again slowly, as a card does) while either the whole program stops (SIGSTOP, then SIGCONT:
# a laptop swapping, a paused virtual machine) or the device's clock stands (its hold file).
#   program SECONDS: the take goes on, the device is neither closed nor opened again, and the
#   take's end tells that the program was stopped.
#   device SECONDS: the take goes on, and its end tells that the audio device did not deliver.
# On a loaded machine the end may tell the amount alone (the evidence mixed), never the other side.
# Either way the amount told is what the take lacks of the time it ran (TakeLossTold.sh); TAKES
# takes (1 by default) go the same way one after another. The log is read for what was told (each
# take's end logs its words).
# Screenshots stay in OUT_DIR.
#
# usage: WhoWasLateEndToEnd.sh STANDALONE PLUG_IN OUT_DIR program|device SECONDS [TAKES]
#        (needs Xvfb, xdotool, ImageMagick, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"
source "$(dirname "$0")/TakeLossTold.sh"

who=$4
seconds=$5
takeCount=${6:-1}
e2e_begin "$3"
restart=0.3   # the card's own start, after the program's stop overran it
e2e_test_device "$2" "overruns 1  start_delay $restart" ""
e2e_takes_folder
e2e_test_device_take "$1"

# Two more seconds of take after it: the watch has judged the time by then, many times over.
grown_by() { awk -v now="$(stat -c %s "$di")" -v then="$1" 'BEGIN { exit !(now - then >= 2 * 48000 * 3) }'; }
log="$out/standalone.log"

for number in $(seq 1 "$takeCount"); do
    [ "$number" -eq 1 ] || e2e_record "$number"

    if [ "$who" = program ]; then
        kill -STOP "$pid"
        sleep "$seconds"
        kill -CONT "$pid"
    else
        touch "$device/hold"
        sleep "$seconds"
        rm "$device/hold"
    fi

    after=$(stat -c %s "$di")
    wait_until "the take did not go on after the $who was late" grown_by "$after"
    e2e_expect_running

    ! grep -n "went away\|stopped calling back\|is back and open again\|Recording stopped" "$log" \
        || fail "the device was taken for gone after the $who was late $seconds s"

    stop_take_told
    case $who in
        program) words="The program was stopped for about " ;;
        *) words="The audio device or its sound server did not deliver in time" ;;
    esac
    # An instrumented build that cannot keep up in real time loses audio of its own beside the device's:
    # there the words may name either, or no side.
    if [ -n "${GRAVLOK_SANITIZER_BUILD:-}" ]; then
        [[ $told == "Take $take: The "*" the take lacks about "* || $told == "Take $take: The take lacks about "* ]] \
            || fail "the take's end did not say what the take lacks"
    else
        # A loaded machine adds losses of its own, which may leave the stop short of the share
        # that names a side: then the amount alone is told, never the other side.
        [[ $told == "Take $take: $words"* || $told == "Take $take: The take lacks about "* ]] \
            || fail "the take's end did not say \"$words\" or the amount alone"
    fi
    [[ $told != *"Real-time"* || $who != program ]] || fail "a stopped program was given advice on real time"

    expect_told_as_lacked
    dismiss_take_box
done

expect_quit_on TERM 5
echo "PASS"
