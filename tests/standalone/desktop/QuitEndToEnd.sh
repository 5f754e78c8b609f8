#!/usr/bin/env bash
# A quit in a hard state, driven from outside: the program plays LIVE and records a tone on a JACK
# dummy server of its own, under openbox on an X server of its own, then one case:
#   paused-TERM, paused-INT, paused-HUP, paused-QUIT, paused-close: the JACK server paused
#     (SIGSTOP, as a hung server), then that signal or the window's close (wmctrl);
#   settings-TERM: no take, the server paused, SETTINGS opened (the page asks the server for its
#     ports; it opens only between takes), then SIGTERM;
#   clicked-TERM, clicked-close: no take, the server paused, SETTINGS clicked, then at once (half
#     a second later, while the page is still being made) SIGTERM or the window's close;
#   playing-QUIT: SIGQUIT (a terminal's Ctrl+\) while it plays;
#   recording-destroy: under a take, its window destroyed by another client (xdotool windowclose,
#     XDestroyWindow: no window manager's close), which must end it as the close does;
#   xserver-lost: the X server killed under it.
# Each time the program ends with status 0 within 3 s (the X server's case: 5 s), its settings
# written with the session's values (LIVE, the state), the take's files whole, no framework
# assertion logged. The time to end is printed. Screenshots stay in OUT_DIR.
#
# usage: QuitEndToEnd.sh STANDALONE OUT_DIR CASE   (needs Xvfb, openbox, wmctrl, xdotool, ImageMagick, jackd2, python3)
set -euo pipefail

command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 0; }

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
case=$3
e2e_begin "$2"
e2e_desktop 1280x1024
xserver_pid=${e2e_servers[0]}
e2e_jack 1
e2e_takes_folder
settings="$HOME/.config/GRAVLOK/GRAVLOK.settings"

e2e_start "$standalone"
e2e_tone GRAVLOK:in_1
banner_click 72 24   # MUTED -> LIVE
expect_sound live "the tone is not heard"

if [ "${case%%-*}" = settings ] || [ "${case%%-*}" = clicked ]; then
    shot before
    kill -STOP "$jack_pid"
    banner_click 920 24   # SETTINGS
    page_shown() { shot settings; awk -v d="$(difference "$out/settings.png" "$out/before.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'; }
    if [ "${case%%-*}" = settings ]; then
        wait_until "SETTINGS did not open its page with the server paused" page_shown
    else
        sleep 0.5   # the click taken, the quit comes while its page is made
    fi
else
    e2e_record
fi

# The program no longer takes audio: its take stands still.
if [ "${case%%-*}" = paused ]; then
    kill -STOP "$jack_pid"
    wait_until "the take still grows with the server paused" stays "$di"
fi

start=$(date +%s.%N)
limit=3
# An instrumented build's save of the session, on the watchdog's thread once a paint held the
# message thread past the deadline, takes longer than the Release build's.
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || limit=5
case ${case#*-} in
    close) wmctrl -i -c "$window" ;;
    destroy) xdotool windowclose "$window" ;;
    lost) limit=$((limit + 2)); kill -KILL "$xserver_pid" ;;
    *) kill "-${case#*-}" "$pid" ;;
esac

wait_for "$limit" "the program did not end within $limit s ($case)" sh -c "! kill -0 $pid 2> /dev/null"
rc=0
wait "$pid" || rc=$?
pid=""
echo "$case: ended after $(seconds_since "$start") s with status $rc"
[ "$rc" -eq 0 ] || fail "the program quit with $rc ($case)"
! grep -h "JUCE Assertion\|killing thread by force" "$out/standalone.log" || fail "the program logged framework assertions"
cp "$settings" "$out/after.settings"
grep -q 'name="filterState"' "$settings" || fail "the state was not saved ($case)"
grep -q 'name="shouldMuteInput" val="0"' "$settings" || fail "LIVE was not saved ($case)"
# Only the window's end writes its place: the quit wrote the settings.
[ "$case" != recording-destroy ] || grep -q 'name="windowX"' "$settings" || fail "the window's place was not saved ($case)"
case ${case%%-*} in settings|clicked) ;; *) expect_take_whole 1 24000 ;; esac
echo "PASS"
