# Shared helpers of the end-to-end scripts, which drive the real standalone program from outside
# under an X server the way a person would (xdotool, ImageMagick). Sourced, not run.
#
#   e2e_setup STANDALONE SNAPSHOT_TOOL OUT_DIR   both below, with the tool's references in OUT_DIR/reference
#   e2e_begin OUT_DIR             makes OUT_DIR (old PNGs removed) and a temporary HOME, exported
#   e2e_start STANDALONE          starts the program, finds its window and the editor's origin
#   shot NAME                     OUT_DIR/NAME.png: the editor's 992 x 720 (the window in NAME-window.png)
#   crop IN OUT X Y W H           a part of a picture
#   click X Y / move X Y          the pointer, in editor coordinates
#   expect_similar A B WHAT [MAX] / expect_different A B WHAT [MIN]   normalised RMSE of two pictures
#   wait_until WHAT TEST...       runs the test command until it succeeds, failing after 10 s

out=""
home=""
pid=""
window=""
editorX=0
editorY=0

fail() { echo "FAIL: $*" >&2; exit 1; }

e2e_cleanup()
{
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    if [ -n "$home" ]; then rm -rf "$home"; fi
}

e2e_begin()   # out_dir
{
    out=$1
    mkdir -p "$out"
    rm -f "$out"/*.png
    home=$(mktemp -d)
    export HOME=$home
    # Skip the first-run recordings-folder prompt, which would cover the editor.
    mkdir -p "$home/.config/GRAVLOK"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES><VALUE name="recordingsFolderPrompted" val="1"/></PROPERTIES>\n' \
        > "$home/.config/GRAVLOK/GRAVLOK.settings"
    trap e2e_cleanup EXIT
}

e2e_start()   # standalone
{
    "$1" > "$out/standalone.log" 2>&1 &
    pid=$!

    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^GRAVLOK$' | head -1)
    [ -n "$window" ] || fail "no GRAVLOK window"
    sleep 2   # first paint and the start-up preset work

    local WIDTH HEIGHT X Y SCREEN
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local border=$(( (WIDTH - 992) / 2 ))
    [ "$border" -ge 0 ] && [ "$border" -le 4 ] || fail "window is $WIDTH wide: the editor is not 992 wide"
    editorX=$border
    # The editor sits at the bottom of the window: anything the shell puts above it moves it down.
    editorY=$(( HEIGHT - border - 720 ))
    [ "$editorY" -ge 0 ] || fail "window is $HEIGHT high: no room for a 720 high editor"
}

e2e_setup()   # standalone snapshot_tool out_dir
{
    e2e_begin "$3"
    "$2" "$out/reference" > /dev/null
    e2e_start "$1"
}

e2e_expect_running()
{
    kill -0 "$pid" || fail "the program exited"
}

wait_until()   # what command...
{
    local what=$1; shift
    for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
    fail "$what"
}

# Normalised RMSE of two same-sized images (0 = identical).
difference()
{
    { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}

expect_similar()   # a b what [max]
{
    local d; d=$(difference "$1" "$2")
    echo "$3: difference $d"
    awk -v d="$d" -v m="${4:-0.04}" 'BEGIN { exit !(d != "" && d < m) }' || fail "$3 (difference $d)"
}

expect_different()   # a b what [min]
{
    local d; d=$(difference "$1" "$2")
    echo "$3: difference $d"
    awk -v d="$d" -v m="${4:-0.08}" 'BEGIN { exit !(d != "" && d > m) }' || fail "$3 (difference $d)"
}

shot()   # name
{
    import -window "$window" "$out/$1-window.png"
    convert "$out/$1-window.png" -crop "992x720+$editorX+$editorY" +repage "$out/$1.png"
}

crop()   # in out x y w h
{
    convert "$1" -crop "${5}x${6}+${3}+${4}" +repage "$2"
}

move()   # x y in editor coordinates
{
    xdotool mousemove --window "$window" $(( editorX + $1 )) $(( editorY + $2 ))
}

click()   # x y in editor coordinates
{
    move "$1" "$2"
    xdotool click 1
    sleep 0.5
}
