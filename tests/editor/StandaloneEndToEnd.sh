#!/usr/bin/env bash
# Drives the real standalone program from outside, the way a person would: finds its window,
# checks that it shows this editor at 992 x 720, opens the tuner with 'T', closes it with a click
# on the backdrop, lights the wordmark under the pointer, chooses an oversampling factor from its
# menu and switches the view with a click on a tab. References come from
# gravlok_snapshot; every screenshot is kept in OUT_DIR for a human to look at.
#
# usage: StandaloneEndToEnd.sh STANDALONE SNAPSHOT_TOOL OUT_DIR   (needs DISPLAY, xdotool, ImageMagick)
set -euo pipefail

source "$(dirname "$0")/../support/EndToEnd.sh"

e2e_setup "$@"

# The program draws on its message loop some time after a key or a click (later on a loaded
# machine or in a sanitizer build): each expected picture is shot until it shows.
looks() # name x y w h reference (cropped alike) max: a fresh shot's area within max of the reference
{
    shot "$1"
    crop "$out/$1.png" "$out/$1-part.png" "$2" "$3" "$4" "$5"
    awk -v d="$(difference "$out/$1-part.png" "$6")" -v m="$7" 'BEGIN { exit !(d != "" && d < m) }'
}
not() { ! "$@"; }

# Parks the pointer on a bare part of the top bar, which also gives the editor keyboard focus.
click 600 14
what="window shows the editor at 992 x 720 on the amps tab"
wait_until "$what" looks start 0 0 992 720 "$out/reference/amps.png" 0.04
expect_similar "$out/start.png" "$out/reference/amps.png" "$what"

xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key t
crop "$out/reference/tuner.png" "$out/reference-tuner-card.png" 192 160 608 400
crop "$out/start.png" "$out/start-card.png" 192 160 608 400
wait_until "'T' opens the tuner overlay" looks tuner 192 160 608 400 "$out/reference-tuner-card.png" 0.04
expect_similar "$out/tuner-part.png" "$out/reference-tuner-card.png" "'T' opens the tuner overlay"
expect_different "$out/tuner-part.png" "$out/start-card.png" "the overlay covers the view"

click 60 650   # the backdrop, outside the 608 x 400 card
wait_until "a click on the backdrop closes the tuner" looks closed 0 0 992 720 "$out/start.png" 0.04
expect_similar "$out/closed.png" "$out/start.png" "a click on the backdrop closes the tuner"

# The wordmark: lit under the real pointer, which the hover follows; its menu under it with the
# default 4x ticked; 8x chosen closes the menu, and the menu opened again ticks 8x.
menu_area() { crop "$1" "$2" 644 88 220 148; }
row() { crop "$1" "$2" 648 $(( 92 + 28 * $3 )) 212 28; }   # a menu row, 0 = "Oversampling: Off"
crop "$out/closed.png" "$out/wordmark-rest.png" 684 40 140 32
menu_area "$out/closed.png" "$out/menu-closed.png"

move 754 56
wait_until "the pointer over the wordmark lights it" not looks wordmark-hover 684 40 140 32 "$out/wordmark-rest.png" 0.08
expect_different "$out/wordmark-hover-part.png" "$out/wordmark-rest.png" "the pointer over the wordmark lights it"

click 754 56
wait_until "a click on the wordmark opens its menu" not looks wordmark-menu 644 88 220 148 "$out/menu-closed.png" 0.08
expect_different "$out/wordmark-menu-part.png" "$out/menu-closed.png" "a click on the wordmark opens its menu"

click 700 $(( 92 + 28 * 3 + 14 ))   # "Oversampling: 8x"
wait_until "choosing a row closes the menu" looks wordmark-chosen 644 88 220 148 "$out/menu-closed.png" 0.04

click 754 56
wait_until "the menu opens again" not looks wordmark-menu-again 644 88 220 148 "$out/menu-closed.png" 0.08
for r in 2 3; do
    row "$out/wordmark-menu.png" "$out/wordmark-row$r-before.png" "$r"
    row "$out/wordmark-menu-again.png" "$out/wordmark-row$r-after.png" "$r"
    expect_different "$out/wordmark-row$r-before.png" "$out/wordmark-row$r-after.png" "the tick moved from 4x to 8x (row $r)"
done

click 600 14   # outside: closes the menu
wait_until "a click outside closes the menu" looks menu-gone 644 88 220 148 "$out/menu-closed.png" 0.04

click 360 56   # the pedals tab
crop "$out/reference/pedals.png" "$out/reference-pedals-view.png" 0 144 992 576
crop "$out/start.png" "$out/start-view.png" 0 144 992 576
what="a click on the pedals tab shows the pedals view"
wait_until "$what" looks pedals 0 144 992 576 "$out/reference-pedals-view.png" 0.04
expect_similar "$out/pedals-part.png" "$out/reference-pedals-view.png" "$what"
expect_different "$out/pedals-part.png" "$out/start-view.png" "the view changed"

e2e_expect_running
echo "PASS"
