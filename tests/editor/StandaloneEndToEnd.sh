#!/usr/bin/env bash
# Drives the real standalone program from outside, the way a person would: finds its window,
# checks that it shows this editor at 992 x 720, opens the tuner with 'T', closes it with a click
# on the backdrop and switches the view with a click on a tab. References come from
# gravlok_snapshot; every screenshot is kept in OUT_DIR for a human to look at.
#
# usage: StandaloneEndToEnd.sh STANDALONE SNAPSHOT_TOOL OUT_DIR   (needs DISPLAY, xdotool, ImageMagick)
set -euo pipefail

source "$(dirname "$0")/../support/EndToEnd.sh"

e2e_setup "$@"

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

e2e_expect_running
echo "PASS"
