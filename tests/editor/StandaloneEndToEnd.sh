#!/usr/bin/env bash
# Drives the real standalone program from outside, the way a person would: finds its window,
# checks that it shows this editor at 992 x 720, opens the tuner with 'T', closes it with a click
# on the backdrop and switches the view with a click on a tab. References come from
# gravlok_snapshot; every screenshot is kept in OUT_DIR for a human to look at.
#
# usage: StandaloneEndToEnd.sh STANDALONE SNAPSHOT_TOOL OUT_DIR   (needs DISPLAY, xdotool, ImageMagick)
set -euo pipefail

standalone=$1
snapshot=$2
out=$3

mkdir -p "$out"
rm -f "$out"/*.png
home=$(mktemp -d)
export HOME=$home
# Skip the first-run recordings-folder prompt, which would cover the editor.
mkdir -p "$home/.config/GRAVLOK"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="recordingsFolderPrompted" val="1"/></PROPERTIES>\n' \
    > "$home/.config/GRAVLOK/GRAVLOK.settings"
pid=""

cleanup()
{
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$home"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Normalised RMSE of two same-sized images (0 = identical).
difference()
{
    { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}

expect_similar()   # a b what
{
    local d; d=$(difference "$1" "$2")
    echo "$3: difference $d"
    awk -v d="$d" 'BEGIN { exit !(d < 0.04) }' || fail "$3 (difference $d)"
}

expect_different()   # a b what
{
    local d; d=$(difference "$1" "$2")
    echo "$3: difference $d"
    awk -v d="$d" 'BEGIN { exit !(d > 0.08) }' || fail "$3 (difference $d)"
}

"$snapshot" "$out/reference" > /dev/null

"$standalone" > "$out/standalone.log" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^GRAVLOK$' | head -1)
[ -n "$window" ] || fail "no GRAVLOK window"
sleep 2   # first paint and the start-up preset work

eval "$(xdotool getwindowgeometry --shell "$window")"
border=$(( (WIDTH - 992) / 2 ))
[ "$border" -ge 0 ] && [ "$border" -le 4 ] || fail "window is $WIDTH wide: the editor is not 992 wide"
editorX=$border
editorY=$(( HEIGHT - border - 720 ))
[ "$editorY" -ge 0 ] || fail "window is $HEIGHT high: no room for a 720 high editor"

shot()   # name [crop x y w h in editor coordinates]
{
    import -window "$window" "$out/$1-window.png"
    convert "$out/$1-window.png" -crop "992x720+$editorX+$editorY" +repage "$out/$1.png"
}

crop()   # in out x y w h
{
    convert "$1" -crop "${5}x${6}+${3}+${4}" +repage "$2"
}

click()   # x y in editor coordinates
{
    xdotool mousemove --window "$window" $(( editorX + $1 )) $(( editorY + $2 )) click 1
    sleep 0.5
}

# Parks the pointer on a bare part of the top bar, which also gives the editor keyboard focus.
click 600 14
shot start
expect_similar "$out/start.png" "$out/reference/amps.png" "window shows the editor at 992 x 720 on the amps tab"

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key t
sleep 0.7
shot tuner
crop "$out/tuner.png" "$out/tuner-card.png" 192 160 608 400
crop "$out/reference/tuner.png" "$out/reference-tuner-card.png" 192 160 608 400
crop "$out/start.png" "$out/start-card.png" 192 160 608 400
expect_similar "$out/tuner-card.png" "$out/reference-tuner-card.png" "'T' opens the tuner overlay"
expect_different "$out/tuner-card.png" "$out/start-card.png" "the overlay covers the view"

click 60 650   # the backdrop, outside the 608 x 400 card
shot closed
expect_similar "$out/closed.png" "$out/start.png" "a click on the backdrop closes the tuner"

click 360 56   # the pedals tab
shot pedals
crop "$out/pedals.png" "$out/pedals-view.png" 0 144 992 576
crop "$out/reference/pedals.png" "$out/reference-pedals-view.png" 0 144 992 576
crop "$out/start.png" "$out/start-view.png" 0 144 992 576
expect_similar "$out/pedals-view.png" "$out/reference-pedals-view.png" "a click on the pedals tab shows the pedals view"
expect_different "$out/pedals-view.png" "$out/start-view.png" "the view changed"

kill -0 "$pid" || fail "the program exited"
echo "PASS"
