#!/usr/bin/env bash
# The window answers a JACK server that does not: on a JACK dummy server and an X server of its
# own, the program plays through the server, the server is paused (SIGSTOP, as a hung server),
# then SETTINGS and CLOSE, six times, the last three with RESET AUDIO just before CLOSE (which
# closes and opens the program's JACK client again): each click changes the window's picture
# within a moment (4 s, 8 s in a sanitizer build; the page fades in and out, and a screenshot
# takes a while on a loaded machine), however long the server keeps silent. Going on, the server
# is the program's again; SIGTERM ends it cleanly. Each click's time and the program's threads
# after each round are printed; screenshots stay in OUT_DIR.
#
# usage: PausedJackEndToEnd.sh STANDALONE OUT_DIR   (needs xdotool, ImageMagick, jackd2, Xvfb)
set -euo pipefail

command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 0; }

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$2"
e2e_xserver 1280x1024
e2e_jack 2
e2e_start "$standalone"
wait_until "the program does not read the first capture port" connected GRAVLOK:in_1 system:capture_1

limit=4
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || limit=8

# A part of the editor the page covers, taken alone: a whole window's picture takes about a second
# to take and compare on a loaded machine.
part_shot()   # name
{
    timeout 10 import -window "$window" -crop "400x100+$(( editorX + 300 ))+$(( editorY + 200 ))" +repage "$out/$1.png"
}

picture_is()   # name reference like|unlike
{
    part_shot "$1"
    awk -v d="$(difference "$out/$1.png" "$2")" -v c="$3" 'BEGIN { exit !(d != "" && (c == "like" ? d < 0.04 : d > 0.08)) }'
}

answers_within()   # what name reference like|unlike
{
    local start
    start=$(date +%s.%N)
    wait_for "$limit" "$1 did not change the window within $limit s with the server paused" picture_is "$2" "$3" "$4"
    echo "$1: the window changed after $(seconds_since "$start") s"
}

part_shot closed
kill -STOP "$jack_pid"

for round in 1 2 3 4 5 6; do
    banner_click 920 24   # SETTINGS
    answers_within "SETTINGS ($round)" "settings-$round" "$out/closed.png" unlike
    what="CLOSE ($round)"

    if [ "$round" -gt 3 ]; then
        click 496 599   # RESET AUDIO
        what="RESET AUDIO and CLOSE ($round)"
    fi

    click 747 599   # CLOSE
    answers_within "$what" "closed-$round" "$out/closed.png" like
    echo "after round $round: $(ls "/proc/$pid/task" | wc -l) threads"
done

kill -CONT "$jack_pid"
wait_until "the program does not read the first capture port after the pause" connected GRAVLOK:in_1 system:capture_1
e2e_quit
echo "PASS"
