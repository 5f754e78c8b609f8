#!/usr/bin/env bash
# Drives the preset bar of the real standalone program from outside: the menu opens under the
# bar and a row loads its preset; "+" and a typed name save into "User"; saving the same name
# asks first and CANCEL keeps the file; deleting the current user preset loads "Factory/Default";
# a factory preset is refused with its message. References come from gravlok_snapshot; every
# screenshot is kept in OUT_DIR for a human to look at.
#
# usage: PresetEndToEnd.sh STANDALONE SNAPSHOT_TOOL OUT_DIR   (needs DISPLAY, xdotool, ImageMagick)
set -euo pipefail

source "$(dirname "$0")/../support/EndToEnd.sh"

e2e_setup "$@"

presets=$HOME/.config/orvane/GRAVLOK/Presets
saved="$presets/User/My Tone.orv"
wait_until "the shipped presets were not installed" test -f "$presets/Factory/Default.orv"

# Bar (272, 88, 448, 40): "+" at x 272..304, the name 304..656; the menu card opens 6 px below it,
# rows of 28 px after a 4 px margin.
barShot() { crop "$out/$1.png" "$out/$1-bar.png" 264 80 464 56; }
# A load dims the bar for a moment: shoots until the bar matches the reference.
barMatches() { shot "$1"; barShot "$1"; awk -v d="$(difference "$out/$1-bar.png" "$out/reference/$2")" 'BEGIN { exit !(d != "" && d < 0.02) }'; }
expectBar()   # name reference what
{
    wait_until "$3: the bar never showed it" barMatches "$1" "$2"
    expect_similar "$out/$1-bar.png" "$out/reference/$2" "$3" 0.02
}
# A dialog's header and button strip (the card lets the view shine through its middle).
dialogParts() { convert "$1" -crop 640x224+176+248 +repage \( -clone 0 -crop 640x48+0+0 \) \( -clone 0 -crop 640x56+0+160 \) -delete 0 -append +repage "$2"; }
dialogShot() { dialogParts "$out/$1.png" "$out/$1-card.png"; dialogParts "$out/reference/$2.png" "$out/$2-card.png"; }
# A dialog opens on the message loop some time after the click: shoots until its card matches.
dialogMatches() { shot "$1"; dialogShot "$1" "$2"; awk -v d="$(difference "$out/$1-card.png" "$out/$2-card.png")" 'BEGIN { exit !(d != "" && d < 0.03) }'; }
expectDialog()   # name reference what
{
    wait_until "$3: the dialog never showed" dialogMatches "$1" "$2"
    expect_similar "$out/$1-card.png" "$out/$2-card.png" "$3" 0.03
}
rowY() { echo $(( 134 + 4 + $1 * 28 + 14 )); }
params() { grep -o 'id="[^"]*" value="[^"]*"' "$1" | sort; }
shared() { comm -12 <(params "$1") <(params "$2") | wc -l; }

click 600 14   # a bare part of the top bar: focus, pointer parked
expectBar start preset-bar.png "the bar shows Default, unmodified"

# The menu, and a row.
crop "$out/reference/preset-menu.png" "$out/reference-menu-card.png" 272 134 448 428
crop "$out/start.png" "$out/start-card.png" 272 134 448 428
# Shoots until the menu's 150 ms fade is over.
menuShown() { shot menu; crop "$out/menu.png" "$out/menu-card.png" 272 134 448 428; awk -v d="$(difference "$out/menu-card.png" "$out/reference-menu-card.png")" 'BEGIN { exit !(d != "" && d < 0.04) }'; }
click 480 108
wait_until "the menu never opened under the bar" menuShown
expect_similar "$out/menu-card.png" "$out/reference-menu-card.png" "the menu opens under the bar"
expect_different "$out/menu-card.png" "$out/start-card.png" "the menu covers the view"
crop "$out/menu.png" "$out/menu-above.png" 272 129 448 4
crop "$out/start.png" "$out/start-above.png" 272 129 448 4
expect_similar "$out/menu-above.png" "$out/start-above.png" "nothing above the card's top edge at y 134" 0.02

click 400 "$(rowY 2)"   # FACTORY, Default, then "00s Chorus Bass"
move 600 14
sleep 0.5
shot chosen
barShot chosen
expect_different "$out/chosen-bar.png" "$out/start-bar.png" "the bar names the chosen preset" 0.01

# "+" and a typed name.
click 288 108
expectDialog prompt preset-dialog-save "'+' opens the name prompt"
xdotool type --delay 50 "My Tone"
xdotool key Return
move 600 14
wait_until "no $saved" test -s "$saved"
chosenShared=$(shared "$saved" "$presets/Factory/00s Chorus Bass.orv")
defaultShared=$(shared "$saved" "$presets/Factory/Default.orv")
echo "saved sound: $chosenShared settings as the chosen preset, $defaultShared as Default"
[ "$chosenShared" -gt "$defaultShared" ] || fail "the menu row did not load its preset"
expectBar saved preset-bar-saved.png "the bar shows My Tone, unmodified"

# The same name again: asked first; CANCEL keeps the bytes.
before=$(md5sum "$saved")
click 288 108
xdotool key Return
expectDialog overwrite preset-dialog-overwrite "saving the same name asks to overwrite"
click 570 434   # CANCEL
dialogGone() { shot cancelled; dialogParts "$out/cancelled.png" "$out/cancelled-card.png"; awk -v d="$(difference "$out/cancelled-card.png" "$out/overwrite-card.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'; }
wait_until "CANCEL closes the dialog: it stayed" dialogGone
[ "$(md5sum "$saved")" = "$before" ] || fail "CANCEL changed the file"
expect_different "$out/cancelled-card.png" "$out/overwrite-card.png" "CANCEL closes the dialog"

# Deleting the current user preset: the menu opens scrolled to it, "Delete Current Preset" is
# the last of its 15 rows.
click 480 108
sleep 0.3
click 400 "$(rowY 14)"
expectDialog delete preset-dialog-delete "the delete asks first"
click 422 434   # DELETE
move 600 14
wait_until "the user preset is still there" test ! -e "$saved"
expectBar deleted preset-bar.png "Factory/Default is loaded"

# A factory preset: the menu opens at the top; scroll to its end and choose the delete row.
click 480 108
sleep 0.3
move 400 "$(rowY 7)"
xdotool click --repeat 40 --delay 10 5
sleep 0.3
click 400 "$(rowY 14)"
expectDialog refused preset-dialog-factory-delete "factory presets cannot be deleted"
click 496 434   # DONE
[ -f "$presets/Factory/Default.orv" ] || fail "a factory preset was deleted"

e2e_expect_running
echo "PASS"
