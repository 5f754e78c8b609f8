#!/usr/bin/env bash
# The first start under PipeWire's JACK (pw-jack), on a PipeWire, WirePlumber, session bus and X
# server of the script's own: a null sink and a virtual source of one description make one JACK
# client whose sink monitors come first, as a desktop's card does. The program must listen to the
# source's capture port, never a monitor; with LIVE on, a tone fed into the source comes out
# processed; after TEST, with the tone gone, the outputs fall silent (no loop through a monitor).
# Recordings and screenshots stay in OUT_DIR.
#
# usage: PipeWireEndToEnd.sh STANDALONE OUT_DIR   (needs pipewire, wireplumber, pipewire-jack,
#        dbus-daemon, jackd2's tools, xdotool, ImageMagick, Xvfb, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

e2e_begin "$2"
e2e_pipewire_jack_program "$1"
jack_lsp -p -t > "$out/ports.txt"

# The framework's device has a port for each of the client's channels and listens on the one of
# the chosen channel: capture_FL, the client's third source, is in_3.
sources_of_inputs() { jack_lsp -c | awk '/^GRAVLOK:in_/ { port = $0; next } /^   / && port { print } !/^   / { port = "" }'; }
wait_until "the program listens to no port" sh -c "jack_lsp -c | grep -A1 '^GRAVLOK:in_' | grep -q '^   '"
jack_lsp -c > "$out/connections.txt"
[ "$(sources_of_inputs | sort -u)" = "   $client:capture_FL" ] \
    || fail "the program listens to $(sources_of_inputs | tr -s ' ' | paste -sd,), not the capture port alone"
connected GRAVLOK:out_1 "$client:playback_FL" || fail "out_1 does not play into the sink"
connected GRAVLOK:out_2 "$client:playback_FR" || fail "out_2 does not play into the sink"

e2e_tone ""
jack_connect gravlok-tone:120_bpm "$client:input_FL" || fail "could not feed the source"
banner_click 72 24   # MUTED -> LIVE
expect_sound live "the tone fed into the source is not heard"

shot live
page_open()
{
    shot settings
    awk -v d="$(difference "$out/settings.png" "$out/live.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'
}
banner_click 920 24   # SETTINGS
wait_until "the settings page did not open" page_open
banner_click 715 240   # TEST
jack_disconnect gravlok-tone:120_bpm "$client:input_FL"
shot test
click 747 599   # CLOSE

# The test sound lasts a second; a loop through a monitor would sound on and on.
silent() { awk -v p="$(output_peak after-test)" -v s="$silence_peak" 'BEGIN { exit !(p < s) }'; }
wait_until "the outputs still sound after TEST with nothing at the input" silent
expect_silence still-after-test "the outputs sound again after TEST"

e2e_quit
echo "PASS"
