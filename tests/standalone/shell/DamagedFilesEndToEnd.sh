#!/usr/bin/env bash
# The standalone program with damaged files and a second input, driven from outside under a
# window manager (openbox) on an X server, a JACK dummy server with two capture ports and a HOME
# of its own:
# - a settings file with the mute stored as "banana" and the window stored at (100, 1000) on a
#   1600 x 1200 screen: the program starts muted and the whole window, frame included, is on the
#   screen;
# - the window carries its EWMH name, so desktop tools list it;
# - with Alpha, a cut-short Bravo and Charlie in the user folder, "<" from Default shows
#   Charlie, a second "<" Alpha and ">" Charlie again; picking Bravo in the menu names it in a
#   message and keeps Alpha; no preset file changes;
# - LIVE with a tone on the second input port only is silent; on the first, it sounds.
# Screenshots and recordings stay in OUT_DIR.
#
# usage: DamagedFilesEndToEnd.sh STANDALONE OUT_DIR   (needs Xvfb, openbox, xdotool, xprop, xwininfo, wmctrl, ImageMagick, jackd2)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

for tool in Xvfb openbox xdotool xprop xwininfo wmctrl import jackd; do
    command -v "$tool" > /dev/null || fail "$tool is not installed (tools/install-deps.sh)"
done

standalone=$1
repository=$(cd "$(dirname "$0")/../../.." && pwd)
e2e_begin "$2"
e2e_desktop 1600x1200
e2e_jack 2

cat > "$HOME/.config/GRAVLOK/GRAVLOK.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="recordingsFolderPrompted" val="1"/>
  <VALUE name="shouldMuteInput" val="banana"/>
  <VALUE name="windowX" val="100"/>
  <VALUE name="windowY" val="1000"/>
</PROPERTIES>
XML

user="$HOME/.config/orvane/GRAVLOK/Presets/User"
mkdir -p "$user"
cp "$repository/Resources/presets/Big Lead.orv" "$user/Alpha.orv"
head -c 2000 "$repository/Resources/presets/BEEF 1.orv" > "$user/Bravo.orv"
cp "$repository/Resources/presets/Clean Arpeggio.orv" "$user/Charlie.orv"
sums=$(cd "$user" && md5sum ./*)

e2e_start "$standalone"

#==============================================================================
# The window: its whole frame on the screen, its name for desktop tools.
wait_until "openbox did not frame the window" has_frame

frame_inside()
{
    frame_place
    [ "$frameY" -ge 0 ] && [ $(( frameY + frameH )) -le 1200 ]
}
for _ in $(seq 50); do frame_inside && break; sleep 0.1; done
frame_inside || fail "the frame spans y $frameY to $(( frameY + frameH )) on a 1200 high screen"
echo "the frame spans y $frameY to $(( frameY + frameH )), extents $(frame_extents)"
import -window root "$out/desktop.png"

name=$(xprop -id "$window" _NET_WM_NAME)
echo "$name"
[ "$name" = '_NET_WM_NAME(UTF8_STRING) = "GRAVLOK"' ] || fail "the window's EWMH name is: $name"
wmctrl -l | grep -q " GRAVLOK\$" || fail "wmctrl does not list the window: $(wmctrl -l)"

#==============================================================================
# The junk mute value: muted.
e2e_tone GRAVLOK:in_1
expect_silence banana-muted "a mute value of \"banana\" started the program live"

#==============================================================================
# Presets. The bar's name display is (304, 88, 352, 40); "<" and ">" follow it.
corner() { convert "$1" -crop 1x1+3+3 -depth 8 txt:- | sed -n 's/.*\(#[0-9A-F]\{6\}\).*/\1/p'; }
rest_corner=""   # the bar's background with no flash over it, once the start's bar is shot
bar_alike()   # name: the bar is as it was a moment ago, and no flash is over it (a slow machine holds one a while)
{
    cp "$out/$1-bar.png" "$out/$1-bar-before.png"
    sleep 0.3
    shot "$1"
    crop "$out/$1.png" "$out/$1-bar.png" 304 88 352 40
    { [ -z "$rest_corner" ] || [ "$(corner "$out/$1-bar.png")" = "$rest_corner" ]; } || return 1
    awk -v d="$(difference "$out/$1-bar-before.png" "$out/$1-bar.png")" 'BEGIN { exit !(d != "" && d < 0.002) }'
}
barShot()   # name: once the load flash is over
{
    move 600 14
    sleep 0.5
    shot "$1"
    crop "$out/$1.png" "$out/$1-bar.png" 304 88 352 40
    wait_until "the preset bar of $1 did not settle" bar_alike "$1"
    rm -f "$out/$1-bar-before.png"
}
rowY() { echo $(( 134 + 4 + $1 * 28 + 14 )); }
menu_open()   # the menu's card covers the view below the bar
{
    shot menu
    crop "$out/menu.png" "$out/menu-card.png" 272 134 448 428
    local d; d=$(difference "$out/menu-card.png" "$out/closed-card.png")
    awk -v d="$d" 'BEGIN { exit !(d != "" && d > 0.08) }'
}
pick_last_rows()   # row: the menu scrolled to its end, whose 15 rows end "User", Alpha, Bravo, Charlie, separator, Save, Delete
{
    shot closed
    crop "$out/closed.png" "$out/closed-card.png" 272 134 448 428
    click 480 108
    wait_until "the menu did not open" menu_open
    sleep 0.3   # past the fade
    move 400 "$(rowY 7)"
    xdotool click --repeat 60 --delay 10 5
    sleep 0.3
    click 400 "$(rowY "$1")"
}

barShot start
rest_corner=$(corner "$out/start-bar.png")
click 672 108   # <
barShot previous
click 672 108   # <
barShot previous-again
click 704 108   # >
barShot next

pick_last_rows 11
barShot chose-charlie
pick_last_rows 9
barShot chose-alpha

expect_different "$out/chose-alpha-bar.png" "$out/chose-charlie-bar.png" "Alpha and Charlie show different names" 0.01
expect_different "$out/chose-alpha-bar.png" "$out/start-bar.png" "Alpha and Default show different names" 0.01
expect_similar "$out/previous-bar.png" "$out/chose-charlie-bar.png" "'<' from Default shows Charlie" 0.01
expect_similar "$out/previous-again-bar.png" "$out/chose-alpha-bar.png" "a second '<' steps over Bravo to Alpha" 0.01
expect_similar "$out/next-bar.png" "$out/chose-charlie-bar.png" "'>' from Alpha steps over Bravo to Charlie" 0.01

pick_last_rows 10   # Bravo, which cannot be read
move 600 14
crop "$out/chose-alpha.png" "$out/chose-alpha-card.png" 176 248 640 224
crop "$out/chose-alpha.png" "$out/chose-alpha-foot.png" 0 650 992 60
# The message, not the menu still open on a slow machine: the message dims the editor's foot,
# which the menu leaves as it was.
message_shown()
{
    shot damaged-pick
    crop "$out/damaged-pick.png" "$out/damaged-pick-card.png" 176 248 640 224
    crop "$out/damaged-pick.png" "$out/damaged-pick-foot.png" 0 650 992 60
    awk -v d="$(difference "$out/damaged-pick-card.png" "$out/chose-alpha-card.png")" \
        -v f="$(difference "$out/damaged-pick-foot.png" "$out/chose-alpha-foot.png")" \
        'BEGIN { exit !(d != "" && d > 0.08 && f != "" && f > 0.04) }'
}
wait_until "picking Bravo shows no message" message_shown
expect_different "$out/damaged-pick-card.png" "$out/chose-alpha-card.png" "picking Bravo shows a message" 0.08
click 496 434   # OK
barShot after-message
expect_similar "$out/after-message-bar.png" "$out/chose-alpha-bar.png" "Alpha stays after the message" 0.01
expect_similar "$out/after-message.png" "$out/chose-alpha.png" "the message closed" 0.02

[ "$(cd "$user" && md5sum ./*)" = "$sums" ] || fail "a preset file changed"

#==============================================================================
# LIVE: only the input channel chosen in SETTINGS is heard. The tone moves to in_2 before LIVE, so
# no tail of it played on in_1 is left (a connection change no longer restarts the processor).
feed GRAVLOK:in_2
wait_until "the tone did not reach in_2" connected GRAVLOK:in_2 gravlok-tone:120_bpm
banner_click 72 24   # MUTED -> LIVE
expect_silence live-on-in_2 "a source on the unchosen port in_2 is heard"
feed GRAVLOK:in_1
expect_sound live-on-in_1 "no sound from the chosen port in_1"

#==============================================================================
readme="$repository/README.md"
grep -q "Ardour" "$readme" && grep -qi "mono track" "$readme" && grep -qi "strict I/O" "$readme" \
    || fail "the README does not say how to use Ardour's mono tracks before 7.4"

e2e_quit
echo "PASS"
