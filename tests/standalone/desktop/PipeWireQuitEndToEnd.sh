#!/usr/bin/env bash
# Quits under PipeWire's JACK (pw-jack), on a PipeWire, WirePlumber, session bus and X server (with
# openbox, whose close button a window's close goes through) of the script's own. Channels other
# than a first start's are chosen in SETTINGS: the source's capture_FR as the input, the sink's
# playback_FR alone as the output. Then the program is quit each way (SIGTERM, SIGINT, SIGHUP, the
# window's close) and started again: each start must connect the same ports and the tone fed into
# capture_FR must come out of the port connected to playback_FR, and nothing be connected to
# playback_FL.
# Recordings, screenshots and each quit's settings file stay in OUT_DIR.
#
# usage: PipeWireQuitEndToEnd.sh STANDALONE OUT_DIR   (needs pipewire, wireplumber, pipewire-jack,
#        dbus-daemon, jackd2's tools, openbox, wmctrl, xdotool, ImageMagick, Xvfb, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$2"
e2e_desktop 1280x1024
client="Built-in Audio Analog Stereo"
e2e_pipewire "$client"
e2e_pipewire_jack
settings=$home/.config/GRAVLOK/GRAVLOK.settings

printf '#!/bin/sh\nexec pw-jack "%s"\n' "$standalone" > "$home/gravlok"
chmod +x "$home/gravlok"

# The program's connections, one "port<TAB>what it is connected to" line each.
patch() { jack_lsp -c | awk '/^GRAVLOK:/ { port = $0; next } /^   / && port { sub (/^   /, ""); print port "\t" $0 } !/^   / { port = "" }' | sort; }

chosen=$(printf 'GRAVLOK:in_4\t%s:capture_FR\nGRAVLOK:out_2\t%s:playback_FR' "$client" "$client")
first=$(printf 'GRAVLOK:in_3\t%s:capture_FL\nGRAVLOK:out_1\t%s:playback_FL\nGRAVLOK:out_2\t%s:playback_FR' "$client" "$client" "$client")
new_input=$(printf 'GRAVLOK:in_4\t%s:capture_FR\nGRAVLOK:out_1\t%s:playback_FL\nGRAVLOK:out_2\t%s:playback_FR' "$client" "$client" "$client")
has_patch() { patch > "$out/patch.txt"; [ "$(cat "$out/patch.txt")" = "$1" ]; }   # the last one seen kept

# The page's ticks as the player sees them, 1 for ticked: capture_FL capture_FR playback_FL playback_FR.
page_ticks()   # expected
{
    shot grid
    local ticks="" xy
    for xy in 369,456 570,456 369,234 570,234; do
        ticks+=$(convert "$out/grid.png" -format "%[fx:p{$xy}.r - p{$xy}.g > 0.25 ? 1 : 0]" info:)
    done
    [ "$ticks" = "$1" ]
}

expect_heard()   # name
{
    outputs=GRAVLOK:out_2 expect_sound "$1" "the tone fed into capture_FR is not heard on playback_FR after $1"
}

quit_by()   # TERM, INT, HUP or close
{
    e2e_expect_running
    if [ "$1" = close ]; then
        wmctrl -i -c "$window"
    else
        kill -"$1" "$pid"
    fi
    local rc=0
    wait "$pid" || rc=$?
    pid=""
    [ "$rc" -eq 0 ] || fail "the program quit with $rc after $1"
    ! grep -h "JUCE Assertion" "$out/standalone.log" || fail "the program logged framework assertions"
    cp "$settings" "$out/after-$1.settings"
    grep -o 'audioDevice[A-Za-z]*="[^"]*"' "$settings" | paste -sd ' ' | sed "s/^/saved after $1: /"
}

e2e_start "$home/gravlok"
wait_until "a first start does not connect the first start's ports (patch.txt)" has_patch "$first"

e2e_tone ""
jack_connect gravlok-tone:120_bpm "$client:input_FR" || fail "could not feed the source's FR channel"

# The page's grid in editor coordinates: outputs playback_FL, playback_FR, input_FL, input_FR, then
# inputs monitor_FL, monitor_FR, capture_FL, capture_FR.
shot start
page_open() { shot settings; awk -v d="$(difference "$out/settings.png" "$out/start.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'; }
banner_click 920 24   # SETTINGS
wait_until "the settings page did not open" page_open
wait_until "the page does not show the first start's channels (grid.png)" page_ticks 1011
click 570 456   # capture_FR
# PipeWire's JACK makes connections after the open that asked for them, and the page shows them
# once the program hears of them (0.1 to 0.9 s after the click under load, playback_FL alone on
# the way in 2 of 11 runs): a player clicks what the page shows, so the test waits for it. A
# click on playback_FL shown alone rightly changes nothing, as one output stays.
wait_until "choosing capture_FR does not connect it alone (patch.txt)" has_patch "$new_input"
wait_until "the page does not show capture_FR alone chosen (grid.png)" page_ticks 0111
click 369 234   # playback_FL off
# Once in several loaded runs this click changed nothing for 30 s (cause not found; not seen in 11
# loaded runs since): the test says so, keeps what it saw, and clicks once more.
deadline=$(( SECONDS + 10 ))
until has_patch "$chosen" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
if ! has_patch "$chosen" && page_ticks 0111; then
    echo "unticking playback_FL changed nothing in 10 s, the page unchanged: clicked again (unchanged-*)"
    cp "$out/patch.txt" "$out/unchanged-patch.txt"
    cp "$out/grid.png" "$out/unchanged-grid.png"
    cp "$out/standalone.log" "$out/unchanged-standalone.log"
    import -window root "$out/unchanged-screen.png"   # the whole screen: a box in a window of its own too
    click 369 234
fi
wait_until "unticking playback_FL does not leave playback_FR alone (patch.txt)" has_patch "$chosen"
wait_until "the page does not show playback_FL unticked (grid.png)" page_ticks 0101
shot chosen
click 244 598   # MUTED -> LIVE
click 747 599   # CLOSE
expect_heard chosen

for way in TERM INT HUP close; do
    quit_by "$way"
    e2e_start "$home/gravlok"
    wait_until "the start after $way does not connect the chosen ports (patch.txt)" has_patch "$chosen"
    expect_heard "$way"
done

shot last
e2e_quit
echo "PASS"
