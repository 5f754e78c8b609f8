#!/usr/bin/env bash
# A quit whose save is long: the program started on a whole settings file of 50,000 keys, then
# SIGTERM once its window shows. Either the settings land with the rig (status 0, the state
# written) or it ends with status 1 and says that the settings were not saved: never status 0
# without them. The time to end and the status are printed.
#
# usage: QuitSaveEndToEnd.sh STANDALONE OUT_DIR   (needs Xvfb, xdotool, ImageMagick)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

e2e_begin "$2"
settings="$HOME/.config/GRAVLOK/GRAVLOK.settings"
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n  <VALUE name="recordingsFolderPrompted" val="1"/>\n'
    seq 1 50000 | sed 's|.*|  <VALUE name="note&" val="&"/>|'
    printf '</PROPERTIES>\n'
} > "$settings"

export JACK_DEFAULT_SERVER="gravlok-absent-$$-$RANDOM" JACK_NO_START_SERVER=1
e2e_xserver 1280x1024

# Read level by level, such a file once took tens of seconds before the window showed.
e2e_start "$1" 300
! grep -q 'name="filterState"' "$settings" || fail "the rig was written before the quit"
start=$(date +%s.%N)
kill -TERM "$pid"
# The watchdog's deadline and its last save's time, and room for a loaded machine.
limit=6
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || limit=15
wait_for "$limit" "the program did not end within $limit s" sh -c "! kill -0 $pid 2> /dev/null"
rc=0
wait "$pid" || rc=$?
pid=""
echo "ended after $(seconds_since "$start") s with status $rc"

if [ "$rc" -eq 0 ]; then
    grep -q 'name="filterState"' "$settings" || fail "status 0, and the rig was not saved"
else
    [ "$rc" -eq 1 ] || fail "the program quit with $rc"
    grep -q "quit before its settings were saved" "$out/standalone.log" || fail "status $rc, and nothing said of the settings"
fi

! grep -h "JUCE Assertion" "$out/standalone.log" || fail "the program logged framework assertions"
echo "PASS"
