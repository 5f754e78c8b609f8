#!/usr/bin/env bash
# The standalone program where there is no X display: DISPLAY unset, and DISPLAY naming a display
# no server answers for. Each time it says on stderr that it cannot open the display and ends at
# once with a non-zero status, without opening the sound card (ALSA's default device is a file
# plug-in that makes a file when opened) and without touching the settings.
#
# usage: NoDisplayEndToEnd.sh STANDALONE
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

standalone=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
printf 'pcm.!default { type file slave.pcm null file "%s/opened" }\n' "$home" > "$home/.asoundrc"

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$(( display + 1 )); done

for case in unset ":$display"; do
    launched=$(date +%s%N)
    set +e
    if [ "$case" = unset ]; then
        env -u DISPLAY -u XDG_CONFIG_HOME HOME="$home" JACK_DEFAULT_SERVER="gravlok-none-$$" \
            timeout -s KILL 30 "$standalone" > "$home/stdout" 2> "$home/stderr"
    else
        env -u XDG_CONFIG_HOME DISPLAY="$case" HOME="$home" JACK_DEFAULT_SERVER="gravlok-none-$$" \
            timeout -s KILL 30 "$standalone" > "$home/stdout" 2> "$home/stderr"
    fi
    status=$?
    set -e
    ms=$(( ($(date +%s%N) - launched) / 1000000 ))
    echo "DISPLAY $case: status $status after $ms ms; said: $(cat "$home/stderr")"

    [ "$status" -ne 0 ] || fail "DISPLAY $case: the program ended with status 0"
    [ "$status" -ne 137 ] || fail "DISPLAY $case: the program was still running after 30 s"
    [ "$ms" -lt 5000 ] || fail "DISPLAY $case: the program took $ms ms to end"
    grep -q "cannot open the X display" "$home/stderr" || fail "DISPLAY $case: nothing said on stderr"
    [ ! -e "$home/opened" ] || fail "DISPLAY $case: the sound card was opened"
    [ ! -e "$home/.config/GRAVLOK" ] || fail "DISPLAY $case: the settings were touched"
done
echo "PASS"
