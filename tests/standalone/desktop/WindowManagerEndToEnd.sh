#!/usr/bin/env bash
# Drives the real standalone program under a window manager that draws title bars and borders
# (openbox), on an X server, a JACK dummy server and a HOME of its own:
# - the window keeps 992 x 769 whatever the window manager is asked (a size request, a resize
#   drag, maximise from the title bar), offers neither resizing nor maximise, and its editor is
#   not stretched;
# - T opens the tuner right after the window has become active, after clicks on the banner and
#   after the settings page closed;
# - moved to (200, 150), the window comes back to exactly the same place on each of two restarts.
# Screenshots stay in OUT_DIR.
#
# usage: WindowManagerEndToEnd.sh STANDALONE OUT_DIR   (needs Xvfb, openbox, xdotool, xprop, xwininfo, ImageMagick, jackd2)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

for tool in Xvfb openbox xdotool xprop xwininfo import jackd; do
    command -v "$tool" > /dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done

standalone=$1
e2e_begin "$2"
e2e_desktop 1280x1024
e2e_jack 1
settings="$home/.config/GRAVLOK/GRAVLOK.settings"

window=""
WIDTH=0 HEIGHT=0 X=0 Y=0

geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
has_size() { geometry; [ "$WIDTH" -eq "$1" ] && [ "$HEIGHT" -eq "$2" ]; }

# Starts the program and waits until the window manager has framed its window.
start()   # log name
{
    "$standalone" > "$out/$1.log" 2>&1 &
    pid=$!
    wait_for "$window_deadline" "no GRAVLOK window ($1)" window_shown
    wait_until "openbox did not frame the window ($1)" has_frame
    wait_until "the window did not reach 992 x 769 ($1)" has_size 992 769
}

stop()
{
    kill -TERM "$pid"
    wait "$pid" && rc=0 || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "the program quit with $rc on SIGTERM"
}

window_shot() { import -window "$window" "$out/$1.png"; }

window_click()   # x y in window coordinates
{
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.3
}

# Normalised RMSE of a part of two same-sized shots (0 = identical).
part_difference()   # a b geometry
{
    { compare -metric RMSE -extract "$3" "$out/$1.png" "$out/$2.png" null: 2>&1 || true; } | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}

passes()   # difference above|below limit
{
    if [ "$2" = above ]; then awk -v d="$1" -v m="$3" 'BEGIN { exit !(d != "" && d > m) }'
    else awk -v d="$1" -v m="$3" 'BEGIN { exit !(d != "" && d < m) }'; fi
}

# Shoots NAME until its GEOMETRY part differs from REFERENCE's by more (above) or less (below)
# than LIMIT, for up to 5 s.
expect_picture()   # reference name geometry above|below limit what
{
    local d=""
    for _ in $(seq 25); do
        window_shot "$2"
        d=$(part_difference "$1" "$2" "$3")
        passes "$d" "$4" "$5" && { echo "$6: difference $d"; return 0; }
        sleep 0.2
    done
    fail "$6 (difference $d)"
}

#==============================================================================
start first-run
echo "first window: $WIDTH x $HEIGHT at $X, $Y, frame $(frame_extents)"
sleep 1   # first paint and the start-up preset work
window_shot start
import -window root "$out/start-desktop.png"

# T opens the tuner, whose card covers the middle of the editor; T again closes it.
tuner_area="608x400+192+209"
expect_tuner()   # shot name, what
{
    window_shot "$1-before"
    xdotool key t
    expect_picture "$1-before" "$1" "$tuner_area" above 0.08 "$2: the tuner opened"
    xdotool key t
    expect_picture "$1-before" "$1-closed" "$tuner_area" below 0.02 "$2: the tuner closed"
}

xdotool windowactivate --sync "$window"
# Painted first (an instrumented build paints slowly): the picture before the tuner is the window's.
painted() { window_shot painted; awk -v m="$(convert "$out/painted.png" -format '%[fx:mean]' info:)" 'BEGIN { exit !(m > 0.02) }'; }
wait_until "the window was not painted after activation" painted
expect_tuner tuner-after-activation "right after activation"

window_click 72 24   # MUTED -> LIVE
expect_tuner tuner-after-live "after a click on LIVE"

window_shot before-settings
window_click 920 24   # SETTINGS
expect_picture before-settings settings-open "600x500+196+100" above 0.08 "the settings page opened"
window_click 747 648   # CLOSE
expect_picture before-settings settings-closed "600x500+196+100" below 0.02 "the settings page closed"
expect_tuner tuner-after-settings "after the settings page closed"

# Neither resizing nor maximise is offered.
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
echo "$actions"
grep -q "_NET_WM_ACTION_MOVE" <<< "$actions" || fail "the window manager lists no actions: $actions"
grep -q -E "_NET_WM_ACTION_(RESIZE|MAXIMIZE)" <<< "$actions" && fail "the window manager offers resizing or maximise: $actions"

# A size request, a resize drag (Alt + right button) and a double click on the title bar (maximise).
# Refused, or undone at once: either way the window has its size after a moment.
expect_fixed()   # shot name, what
{
    sleep 0.5
    wait_until "$2: the window stays stretched" has_size 992 769
    expect_picture before-stretch "$1" "992x769+0+0" below 0.01 "$2: nothing stretched"
}

xdotool mousemove --window "$window" 500 400
sleep 0.3
window_shot before-stretch

xdotool windowsize "$window" 1200 900
expect_fixed after-size-request "a size request"

geometry
xdotool mousemove $(( X + 900 )) $(( Y + 700 )) keydown alt mousedown 3 mousemove $(( X + 1100 )) $(( Y + 900 )) \
    mousemove $(( X + 1150 )) $(( Y + 950 )) mouseup 3 keyup alt
expect_fixed after-resize-drag "a resize drag"

frame_place
echo "the frame is at $frameX, $frameY, its title bar $titleHeight high"
[ "$titleHeight" -gt 4 ] || fail "openbox drew no title bar: frame $(frame_extents)"
xdotool mousemove $(( frameX + 400 )) $(( frameY + titleHeight / 2 )) click --repeat 2 --delay 60 1
expect_fixed after-title-double-click "a double click on the title bar"
import -window root "$out/after-title-double-click-desktop.png"

#==============================================================================
# The place: moved by the window manager, then two restarts.
xdotool windowmove "$window" 200 150
frame_at_200_150() { frame_place; [ "$frameX,$frameY" = "200,150" ]; }
wait_until "the window manager did not move the frame to 200, 150" frame_at_200_150
geometry
place="$X,$Y"
frame=$(frame_extents)
echo "moved to 200, 150: the window is at $place, frame $frame"
stop
# The window manager put the frame's corner where it was asked to; that corner is what is kept.
grep -q 'name="windowX" val="200"' "$settings" && grep -q 'name="windowY" val="150"' "$settings" \
    || fail "the stored place is not the frame's corner: $(grep window "$settings")"

for run in 1 2; do
    start "restart-$run"
    at_place() { geometry; [ "$X,$Y" = "$place" ]; }
    wait_until "restart $run did not put the window at $place" at_place
    echo "restart $run: the window is at $X, $Y"
    [ "$(frame_extents)" = "$frame" ] || fail "restart $run: the frame changed to $(frame_extents)"
    stop
done

echo "PASS"
