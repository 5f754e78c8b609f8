#!/usr/bin/env bash
# PipeWire and WirePlumber restarted under the program playing through PipeWire's JACK (pw-jack), on
# a PipeWire, WirePlumber, session bus and X server of the script's own: once by SIGTERM, as a
# desktop session's restart, once by SIGKILL, as a crash. PipeWire's libjack tells its clients
# nothing when its server goes away: while it is gone the banner must say the server stopped and the
# log that the device went away; once it is back the program must take it back on its own, reading
# the source and playing into the sink, and a tone fed into the source come out processed. The time
# from the server's ports being back to the program's is printed. An ALSA card (the suite's test
# device) is listed all along: while PipeWire is away the program waits for it, and never opens the
# card by itself. Recordings and screenshots stay in OUT_DIR.
#
# usage: PipeWireJackRestartEndToEnd.sh STANDALONE OUT_DIR TEST_DEVICE_PLUGIN   (needs pipewire,
#        wireplumber, pipewire-jack, dbus-daemon, jackd2's tools, xdotool, ImageMagick, Xvfb, python3)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

e2e_begin "$2"
card="$home/card"
mkdir "$card"
touch "$card/present"
printf '%s\n' "pcm_type.gravlok_vanishing { lib \"$3\" }" 'pcm.gravlok_card {' '    type gravlok_vanishing' \
    "    presence \"$card/present\"" "    status \"$card/status\"" '    hint { show on  description "A card beside PipeWire" }' \
    '}' > "$HOME/.asoundrc"
# The card may stand in at the start, before the server's first answer: from then on it rests.
card_stamp() { stat -c %y "$card/status" 2>/dev/null || echo never; }
card_untouched() { [ "$(card_stamp)" = "$cardStamp" ] || fail "the program opened the ALSA card by itself ($1)"; }
e2e_pipewire_jack_program "$1"

# The client's sink monitors come first: capture_FL, its third source, is in_3.
plays_through_client()
{
    connected GRAVLOK:in_3 "$client:capture_FL" && connected GRAVLOK:out_1 "$client:playback_FL" \
        && connected GRAVLOK:out_2 "$client:playback_FR"
}

sounds()   # name: the tone fed into the source comes out processed
{
    e2e_expect_running
    awk -v p="$(output_peak "$1")" 'BEGIN { exit !(p > 0.01) }'
}

tone_into_source()
{
    e2e_tone ""
    jack_connect gravlok-tone:120_bpm "$client:input_FL" || fail "could not feed the source"
}

wait_until "the program does not read and play through the client" plays_through_client
cardStamp=$(card_stamp)
tone_into_source
banner_click 72 24   # MUTED -> LIVE
wait_until "the tone fed into the source is not heard" sounds live
status_shot live

for signal in TERM KILL; do
    wentAway=$(grep -c "went away" "$out/standalone.log" || true)
    e2e_pipewire_stop "$signal"
    wait_until "the banner does not say that the server stopped ($signal)" status_differs "gone-$signal" "$out/live-status.png"
    went_away() { [ "$(grep -c "went away" "$out/standalone.log" || true)" -gt "$wentAway" ]; }
    wait_until "the log does not say that the device went away ($signal)" went_away
    e2e_expect_running

    card_untouched "PipeWire stopped by $signal"

    e2e_pipewire_start
    e2e_pipewire_jack
    answered=$(date +%s.%N)
    wait_until "the program does not take PipeWire back after $signal" plays_through_client
    card_untouched "PipeWire back after $signal"
    echo "$signal: the program's ports connected $(seconds_since "$answered") s after PipeWire's were back"

    tone_into_source
    wait_until "no processed tone once PipeWire is back after $signal" sounds "back-$signal"
    wait_until "the banner does not show LIVE as before after $signal" status_like "back-$signal" "$out/live-status.png"
done

expect_similar "$out/gone-TERM-status.png" "$out/gone-KILL-status.png" "the banner says the same of both restarts" 0.02
e2e_quit
echo "PASS"
