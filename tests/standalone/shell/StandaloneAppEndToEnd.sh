#!/usr/bin/env bash
# Drives the real standalone program from outside on a JACK dummy server of its own: the first
# run prompts for a recordings folder once; the window comes up at 992 x 769 (banner over the
# editor), its JACK ports appear, LIVE and REC record a
# take of a metronome connected to its input, STOP shows the saved notice, the settings page
# opens and closes, and SIGINT (Ctrl+C in a terminal) during a second take quits with the settings
# file written and the take's files closed, and no framework assertion logged. Screenshots stay in OUT_DIR.
#
# usage: StandaloneAppEndToEnd.sh STANDALONE OUT_DIR   (needs DISPLAY, xdotool, ImageMagick, jackd2)
set -euo pipefail

standalone=$1
out=$2

mkdir -p "$out"
rm -f "$out"/*.png
home=$(mktemp -d)
export HOME=$home
unset XDG_CONFIG_HOME   # the settings in this HOME, whatever the developer's environment
source "$(dirname "$0")/../../support/JackServerName.sh"
jack_server_name
jackd_pid=""
metro_pid=""
pid=""

cleanup()
{
    for p in "$pid" "$metro_pid" "$jackd_pid"; do
        if [ -n "$p" ]; then kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; fi
    done
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits (up to 20 s on a slow machine) until the window has its full width, then sets WIDTH,
# HEIGHT, X and Y: the X server may show it before the first layout has reached it.
settled_geometry()   # window
{
    for _ in $(seq 100); do
        eval "$(xdotool getwindowgeometry --shell "$1")"
        [ "$WIDTH" -ge 992 ] && return 0
        sleep 0.2
    done
}

command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 0; }

# The server dies with the script however it ends (every JACK server deletes the metadata files
# all of the user's clients share when it exits); clients open once it answers.
setpriv --pdeathsig KILL jackd -n "$JACK_DEFAULT_SERVER" -r -S -d dummy -r 48000 -p 256 -C 1 -P 2 > "$out/jackd.log" 2>&1 &
jackd_pid=$!
timeout 40 jack_wait -w -s "$JACK_DEFAULT_SERVER" -t 30 > /dev/null || fail "the JACK server did not come up"

takes="$home/takes"
settings="$home/.config/GRAVLOK/GRAVLOK.settings"

# First run: the window is centred and the recordings-folder chooser opens once; a quit request
# closes the chooser first, which counts as prompted.
"$standalone" > "$out/first-run.log" 2>&1 &
pid=$!
timeout 30 xdotool search --sync --onlyvisible --name '^GRAVLOK$' > /dev/null || fail "no GRAVLOK window on the first run"
timeout 30 xdotool search --sync --onlyvisible --name '^Choose GRAVLOK recordings folder$' > /dev/null \
    || fail "no recordings-folder prompt on the first run"
settled_geometry "$(xdotool search --onlyvisible --name '^GRAVLOK$' | head -1)"
echo "first run: window at $X, $Y"
read -r screen_width _ <<< "$(xdotool getdisplaygeometry)"
[ "$X" -eq $(( screen_width / 2 - WIDTH / 2 )) ] || fail "the first window is not centred ($X on a $screen_width wide screen)"
[ -d "$home/Documents/GRAVLOK/Recordings" ] || fail "the chooser's starting folder was not made"
kill -TERM "$pid"
wait "$pid" && rc=0 || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "the program quit with $rc on SIGTERM during the prompt"
grep -q 'name="recordingsFolderPrompted" val="1"' "$settings" || fail "the prompt was not remembered"

mkdir -p "$takes" "$(dirname "$settings")"
cat > "$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="recordingsFolderPrompted" val="1"/>
  <VALUE name="recordingsFolderPath" val="$takes"/>
</PROPERTIES>
XML

"$standalone" > "$out/standalone.log" 2>&1 &
pid=$!

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^GRAVLOK$' | head -1)
[ -n "$window" ] || fail "no GRAVLOK window"
sleep 2

settled_geometry "$window"
border=$(( (WIDTH - 992) / 2 ))
[ "$border" -ge 0 ] && [ "$border" -le 4 ] || fail "window is $WIDTH wide, not 992 plus a frame"
top=$(( HEIGHT - border - 769 ))
[ "$top" -ge 0 ] && [ "$top" -le 40 ] || fail "window is $HEIGHT high, not 769 (banner 49 + editor 720) plus a frame"
echo "window $WIDTH x $HEIGHT"

shot() { import -window "$window" "$out/$1.png"; }

# "r g b" of one pixel in content coordinates.
pixel()
{
    convert "$out/$1.png" -crop "1x1+$(( border + $2 ))+$(( top + $3 ))" -depth 8 txt:- \
        | sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1
}

is_red() { read -r r g b <<< "$(pixel "$@")"; [ "$r" -gt $(( g + 60 )) ]; }

# Pixels brighter than 60 % in an area of content coordinates (text shows up as bright pixels).
bright_pixels()   # shot x y w h
{
    convert "$out/$1.png" -crop "${4}x${5}+$(( border + $2 ))+$(( top + $3 ))" -colorspace Gray -threshold 60% \
        -format "%[fx:round(mean*w*h)]" info:
}

click()   # x y in content coordinates
{
    xdotool mousemove --window "$window" $(( border + $1 )) $(( top + $2 )) click 1
    sleep 0.6
}

not() { ! "$@"; }
has_text() { [ "$(bright_pixels "$@")" -gt 100 ]; }
red_of() { local r _; read -r r _ _ <<< "$(pixel "$1" "$2" "$3")"; [ "$r" "$4" "$5" ]; }   # shot x y test value

# Runs the check until it passes; fails with WHAT after 30 s (a loaded machine).
eventually()   # what check...
{
    local what=$1 deadline=$(( SECONDS + 30 )); shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$what"
        sleep 0.2
    done
}

shot_and() { shot "$1"; shift; "$@"; }

# Shoots NAME until the check passes on it.
shot_until()   # name what check...
{
    local name=$1 what=$2; shift 2
    eventually "$what" shot_and "$name" "$@"
}

# The JACK client opens in the background: its ports come once the server answered it.
has_ports()
{
    ports=$(jack_lsp)
    for port in GRAVLOK:in_1 GRAVLOK:out_1 GRAVLOK:out_2; do
        grep -qx "$port" <<< "$ports" || return 1
    done
}
eventually "the program's JACK ports are missing" has_ports
echo "JACK ports: $(grep GRAVLOK <<< "$ports" | tr '\n' ' ')"

jack_metro -n gravlok-metro -b 240 > /dev/null 2>&1 &
metro_pid=$!
eventually "the metronome did not come up" sh -c 'jack_lsp | grep -qx gravlok-metro:240_bpm'
jack_connect gravlok-metro:240_bpm GRAVLOK:in_1 || fail "could not connect the metronome"

shot_until start "the program does not start MUTED" is_red start 24 12
has_text start 136 8 600 32 || fail "no mute hint in the banner"

click 72 24   # MUTED -> LIVE
shot_until live "LIVE is still red" not is_red live 24 12

click 800 24   # REC
shot_until recording "STOP is not red while recording" is_red recording 752 12
# Over a second written (the server's time, which runs slower on a loaded machine), then STOP.
written() { [ "$(stat -c %s "$takes/GRAVLOK Rec $1 DI.wav" 2> /dev/null || echo 0)" -gt "$2" ]; }
eventually "take 1 never held a second" written 1 $(( 48000 * 3 ))

click 800 24   # STOP
shot_until saved "no saved notice in the banner" has_text saved 136 8 600 32

for file in "GRAVLOK Rec 1 DI.wav" "GRAVLOK Rec 1 Amp.wav"; do
    [ -f "$takes/$file" ] || fail "$file was not written"
done
di_bytes=$(stat -c %s "$takes/GRAVLOK Rec 1 DI.wav")
[ "$di_bytes" -gt $(( 48000 * 3 )) ] || fail "the DI take is shorter than a second ($di_bytes bytes)"
[ "$(tail -c +1000 "$takes/GRAVLOK Rec 1 DI.wav" | tr -d '\000' | head -c 1000 | wc -c)" -gt 100 ] \
    || fail "the DI take holds no signal"
echo "take 1: DI $di_bytes bytes, Amp $(stat -c %s "$takes/GRAVLOK Rec 1 Amp.wav") bytes"

click 920 24   # SETTINGS
shot_until settings "the settings page does not dim the window" red_of settings 500 2 -lt 16
[ "$(bright_pixels settings 190 88 300 24)" -gt 20 ] || fail "no settings card header"

click 747 648   # CLOSE
shot_until closed "the settings page did not close" red_of closed 500 2 -eq 22

click 920 24   # SETTINGS again, closed by a click outside the card
shot_until settings-again "the settings page did not open again" red_of settings-again 500 2 -lt 16
click 40 740
shot_until closed-outside "a click outside the card did not close the page" red_of closed-outside 500 2 -eq 22

xdotool windowmove "$window" 60 70
at_60_70() { settled_geometry "$window"; [ "$X,$Y" = "60,70" ]; }
eventually "the window did not move to 60, 70" at_60_70
click 800 24   # REC: take 2 is still running when SIGINT arrives
shot_until recording-at-quit "take 2 did not start" is_red recording-at-quit 752 12
# Half a second written, then the quit: the take keeps at least that.
eventually "take 2 never held half a second" written 2 $(( 48000 * 3 / 2 ))
kill -INT "$pid"
for _ in $(seq 200); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$pid" 2> /dev/null && fail "the program did not quit on SIGINT"
wait "$pid" && rc=0 || rc=$?
pid=""
[ "$rc" -eq 0 ] || fail "the program quit with $rc on SIGINT"
! grep -h "JUCE Assertion" "$out/first-run.log" "$out/standalone.log" || fail "the program logged framework assertions"

grep -q 'name="windowX" val="60"' "$settings" || fail "window x not saved: $(grep window "$settings")"
grep -q 'name="windowY" val="70"' "$settings" || fail "window y not saved"
grep -q 'name="shouldMuteInput" val="0"' "$settings" || fail "the LIVE switch was not saved"
grep -q 'name="filterState" val="[^"]\{100,\}"' "$settings" || fail "the processor state was not saved"
grep -q 'name="audioSetup"' "$settings" || fail "the device setup was not saved"
for file in "GRAVLOK Rec 2 DI.wav" "GRAVLOK Rec 2 Amp.wav"; do
    bytes=$(stat -c %s "$takes/$file" 2> /dev/null || echo 0)
    riff=$(od -An -t u4 -j 4 -N 4 "$takes/$file" 2> /dev/null | tr -d ' ')
    [ "$bytes" -gt $(( 48000 * 3 / 2 )) ] || fail "$file holds less than half a second ($bytes bytes)"
    [ "${riff:-0}" -eq $(( bytes - 8 )) ] || fail "$file was not closed on SIGINT (RIFF size ${riff:-none}, file $bytes bytes)"
done
echo "PASS"
