#!/usr/bin/env bash
# A patch made outside the program stays, on a JACK dummy server and an X server of its own: with
# the settings page closed and then open, jack_disconnect of in_1 from its capture port is not
# undone (polled for 5 s), the page's input grid shows the channel off, and the chosen channel
# is still the one remembered when the program quits. Screenshots stay in OUT_DIR.
#
# usage: JackPatchEndToEnd.sh STANDALONE OUT_DIR   (needs xdotool, ImageMagick, jackd2, Xvfb)
set -euo pipefail

command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 0; }

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$2"
e2e_xserver 1280x1024
e2e_jack 2
e2e_start "$standalone"

wait_until "the device does not read the first capture port" connected GRAVLOK:in_1 system:capture_1

# The program must not connect in_1 again for 5 s.
stays_disconnected()   # what
{
    local end=$(( SECONDS + 5 ))
    while [ "$SECONDS" -lt "$end" ]; do
        has_port GRAVLOK:in_1 || fail "the program has no port in_1"
        [ -z "$(jack_lsp -c GRAVLOK:in_1 | sed 1d)" ] || fail "$1"
        sleep 0.1
    done
}

jack_disconnect system:capture_1 GRAVLOK:in_1
stays_disconnected "with the settings page closed, in_1 was connected again"
jack_connect system:capture_1 GRAVLOK:in_1

# The first input channel's toggle on the settings page.
input_toggle()   # shot name
{
    shot "$1"
    crop "$out/$1.png" "$out/$1-toggle.png" 358 415 190 30
}
toggle_differs()   # shot reference
{
    input_toggle "$1"
    awk -v d="$(difference "$out/$1-toggle.png" "$2")" 'BEGIN { exit !(d != "" && d > 0.02) }'
}

shot closed
crop "$out/closed.png" "$out/closed-toggle.png" 358 415 190 30
banner_click 920 24   # SETTINGS
wait_until "the settings page did not open" toggle_differs settings "$out/closed-toggle.png"
connected GRAVLOK:in_1 system:capture_1 || fail "opening the settings page changed the connections"

jack_disconnect system:capture_1 GRAVLOK:in_1
stays_disconnected "with the settings page open, in_1 was connected again"
wait_until "the settings page still shows the disconnected channel on" toggle_differs settings-off "$out/settings-toggle.png"

# Connected again elsewhere, the page shows the channel on again.
jack_connect system:capture_1 GRAVLOK:in_1
wait_until "the settings page does not show the channel connected again" toggle_differs settings-on "$out/settings-off-toggle.png"
expect_similar "$out/settings-on-toggle.png" "$out/settings-toggle.png" "the channel shows on as at the start"

jack_disconnect system:capture_1 GRAVLOK:in_1
click 747 599   # CLOSE
stays_disconnected "closing the settings page connected in_1 again"

e2e_quit
grep -q 'val="capture_1"' "$home/.config/GRAVLOK/GRAVLOK.settings" \
    || fail "the chosen input channel is no longer remembered"
echo "PASS"
