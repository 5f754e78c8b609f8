#!/usr/bin/env bash
# The JACK server paused (SIGSTOP, as a hung server) while the program plays: the banner says the
# server stopped, in the words it has for a server that is gone, not that a device delivers nothing,
# and once it goes on the program plays again on its own. Then stopped and started again under the
# same name, as QjackCtl's Stop and Start do, driven from outside on a JACK dummy server of its own:
# while the server is gone the banner says so; once it is back the program registers its ports again on its
# own, reads the same input and plays into the same outputs, LIVE as it was, and a tone played in
# comes out processed; RESET AUDIO then still works. No framework assertion may be logged.
# Screenshots and recordings stay in OUT_DIR; the time from the server's return to the program's
# connected ports is printed.
#
# usage: JackRestartEndToEnd.sh STANDALONE OUT_DIR [busy]   (needs DISPLAY, xdotool, ImageMagick, jackd2, python3)
set -euo pipefail

command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 0; }

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$2"
[ "${3:-}" = busy ] && e2e_busy
e2e_jack 2
e2e_start "$standalone"

plays_into_system()
{
    connected GRAVLOK:in_1 system:capture_1 && connected GRAVLOK:out_1 system:playback_1 \
        && connected GRAVLOK:out_2 system:playback_2
}

wait_until "the program does not read and play through the server's ports" plays_into_system
e2e_tone GRAVLOK:in_1
banner_click 72 24   # MUTED -> LIVE
expect_sound live "no sound with LIVE on"
status_shot live

kill -STOP "$jack_pid"
wait_until "the banner does not say that the server stopped" status_differs paused "$out/live-status.png"
grep -q "The JACK server stopped calling the program back." "$out/standalone.log" \
    || fail "the log does not say that the server stopped calling the program back"
kill -CONT "$jack_pid"
wait_until "the banner does not show LIVE as before once the server goes on" status_like going-on "$out/live-status.png"
expect_sound going-on "no processed tone once the server goes on"

e2e_jack_stop
wait_until "the banner does not say that the server is gone" status_differs server-gone "$out/live-status.png"
e2e_expect_running
expect_similar "$out/paused-status.png" "$out/server-gone-status.png" "the paused server told as a stopped one" 0.02

e2e_jack_start
started=$(date +%s.%N)
wait_until "the program does not take the server back" plays_into_system
echo "ports connected again $(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s after the server answered"

e2e_tone GRAVLOK:in_1
expect_sound back "no processed tone once the server is back"
wait_until "the banner does not show LIVE as before, with no status" status_like back "$out/live-status.png"

# RESET AUDIO on the server that came back: the program plays through its ports again.
banner_click 920 24   # SETTINGS
wait_until "the settings page did not open" status_differs settings "$out/back-status.png"
click 496 599   # RESET AUDIO
click 747 599   # CLOSE
wait_until "the settings page did not close" status_like closed "$out/back-status.png"
wait_until "RESET AUDIO left the program off the server's ports" plays_into_system
feed GRAVLOK:in_1
expect_sound reset "no processed tone after RESET AUDIO"

# The framework asserts on the reason any JACK server gives for shutting down.
e2e_quit "JUCE Assertion failure in juce_linux_JackAudio.cpp:549"
echo "PASS"
