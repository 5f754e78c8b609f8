#!/usr/bin/env bash
# The window's frame on a loaded machine: under openbox on a 1600 x 1200 X server of its own, with
# two busy loops per core it may run on, the program starts 10 times from settings that keep the
# window at (100, 1000). However late openbox reports the frame, each start ends with the whole
# frame on the screen, its corner at x 100 and its bottom on the screen's bottom edge (moved up
# just enough), and that place is what the quit stores. Prints each start's place and how long
# it took. Screenshots stay in OUT_DIR.
#
# usage: FramePlaceEndToEnd.sh STANDALONE OUT_DIR   (needs Xvfb, openbox, xdotool, xprop, xwininfo, ImageMagick)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

for tool in Xvfb openbox xdotool xprop xwininfo import; do
    command -v "$tool" > /dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done

standalone=$1
e2e_begin "$2"
e2e_desktop 1600x1200
e2e_busy
settings="$home/.config/GRAVLOK/GRAVLOK.settings"
# The busy loops leave the program a third of a core: instrumented, about a minute to its window.
windowDeadline=60
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || windowDeadline=300

frame_at_bottom_left()
{
    frame_place
    [ "$frameX" -eq 100 ] && [ $(( frameY + frameH )) -eq 1200 ]
}

for run in $(seq 10); do
    cat > "$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="recordingsFolderPrompted" val="1"/>
  <VALUE name="windowX" val="100"/>
  <VALUE name="windowY" val="1000"/>
</PROPERTIES>
XML
    started=$(date +%s%N)
    "$standalone" > "$out/start-$run.log" 2>&1 &
    pid=$!
    wait_for "$windowDeadline" "start $run: no GRAVLOK window" window_shown
    wait_for 30 "start $run: openbox did not frame the window" has_frame
    deadline=$(( SECONDS + 30 ))
    until frame_at_bottom_left || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
    if ! frame_at_bottom_left; then
        import -window root "$out/start-$run-desktop.png"
        fail "start $run: the frame is at $frameX, y $frameY to $(( frameY + frameH )) on a 1600 x 1200 screen"
    fi
    echo "start $run: frame at $frameX, y $frameY to $(( frameY + frameH )), extents $(frame_extents)," \
         "in place $(( ($(date +%s%N) - started) / 1000000 )) ms after the start"
    import -window root "$out/desktop.png"

    kill -TERM "$pid"
    wait "$pid" && rc=0 || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "start $run: the program quit with $rc on SIGTERM"
    ! grep -h "JUCE Assertion" "$out/start-$run.log" || fail "start $run: the program logged framework assertions"
    grep -q "name=\"windowY\" val=\"$frameY\"" "$settings" || fail "start $run: stored $(grep windowY "$settings"), not y $frameY"
done
echo "PASS"
