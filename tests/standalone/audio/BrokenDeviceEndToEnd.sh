#!/usr/bin/env bash
# A listed ALSA device that cannot open ("broken" in the test HOME's .asoundrc: a plug on a card
# that does not exist), with no JACK server to be found, driven from outside on an X server of its
# own.
#   alone:  "broken" is the only device. SETTINGS tries it once: one error box, the same window for
#           5 s while the message thread idles and JACK is scanned no more; Return dismisses it, the
#           page stays quiet and Escape closes it. SETTINGS again tries once more, and SIGTERM with
#           that box up ends the program within 2 s, settings saved.
#   beside: a working null device "works" beside it, open from the start. Choosing "broken" as the
#           output in SETTINGS shows one box (naming both: see error-box.png), quietly, and "works"
#           stays the output; Escape dismisses the box, CLOSE closes the page and SIGTERM ends the
#           program within 2 s.
# No framework assertion may be logged. Screenshots stay in OUT_DIR.
#
# usage: BrokenDeviceEndToEnd.sh STANDALONE OUT_DIR alone|beside   (needs Xvfb, xdotool, ImageMagick)
set -euo pipefail

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
case=$3
e2e_begin "$2"

# A developer's running jackd must not be found, nor one started for the program.
export JACK_DEFAULT_SERVER="gravlok-absent-$$-$RANDOM"
export JACK_NO_START_SERVER=1

cat > "$HOME/.asoundrc" << 'EOF'
pcm.broken {
    type plug
    slave.pcm "hw:7,0"
    hint { show on  description "A listed device that cannot open" }
}
EOF
if [ "$case" = beside ]; then
    echo 'pcm.works { type null  hint { show on  description "A working device" } }' >> "$HOME/.asoundrc"
fi

e2e_xserver 1280x1024
e2e_start "$standalone"

boxTitle='^Error when trying to open audio device!$'
boxes() { xdotool search --onlyvisible --name "$boxTitle" 2>/dev/null || true; }
one_box() { [ "$(boxes | wc -l)" -eq 1 ]; }
no_box() { [ -z "$(boxes)" ]; }
scans() { grep -c "Cannot connect to server socket" "$out/standalone.log" || true; }
# The message thread is the main one. (ALSA's null device has no clock: its audio thread runs flat out.)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/task/$pid/stat"; }

# With the sanitizers the quiet program alone took 9 to 12 % here, unloaded; the scan count's
# bound stays.
cpuLimit=10
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || cpuLimit=50

# Over 5 s: the message thread's share of one core in per cent, and the JACK scans it made.
expect_quiet()   # what
{
    local ticks scansBefore start elapsed used
    ticks=$(cpu_ticks)
    scansBefore=$(scans)
    start=$(date +%s%N)
    sleep 5
    used=$(( $(cpu_ticks) - ticks ))
    elapsed=$(( ($(date +%s%N) - start) / 10000000 ))   # in ticks of 10 ms
    local percent=$(( 100 * used / elapsed )) newScans=$(( $(scans) - scansBefore ))
    echo "$1: message thread $percent % of a core, $newScans JACK scans over 5 s"
    [ "$percent" -lt "$cpuLimit" ] || fail "$1: the message thread uses $percent % of a core"
    [ "$newScans" -lt 10 ] || fail "$1: $newScans JACK scans in 5 s"
}

# Places in editor coordinates (the settings card is centred over the window's content).
outputBox() { click 515 191; }
closeButton() { click 747 599; }
page_closed() { shot closed; awk -v d="$(difference "$out/closed.png" "$out/before.png")" 'BEGIN { exit !(d != "" && d < 0.04) }'; }

# One box comes up and stays the same window while the program idles.
expect_one_box()   # name what
{
    wait_until "no error box $2" one_box
    local box; box=$(boxes)
    sleep 1
    timeout 10 import -window root "$out/$1-screen.png" || fail "no screenshot $2"
    timeout 10 import -window "$box" "$out/$1.png" || fail "the error box $2 went away"
    expect_quiet "error box up $2"
    one_box && [ "$(boxes)" = "$box" ] || fail "the error box $2 was built again ($(boxes | wc -l) boxes)"
}

# The picture the closed page must give back: the first one may still be coming (an instrumented
# build draws slowly), so it is taken once two shots a second apart are the same.
still_picture() { shot before-earlier; sleep 1; shot before; awk -v d="$(difference "$out/before.png" "$out/before-earlier.png")" 'BEGIN { exit !(d != "" && d < 0.002) }'; }
wait_until "the window never stood still" still_picture
banner_click 920 24   # SETTINGS

if [ "$case" = alone ]; then
    expect_one_box error-box "when the page opens"
    xdotool key Return
    wait_until "Return did not dismiss the error box" no_box
    shot settings
    expect_different "$out/settings.png" "$out/before.png" "the settings page is open"
    expect_quiet "settings page open"
    no_box || fail "the error box came back"
    xdotool key Escape
    wait_until "Escape did not close the settings page" page_closed

    # Opening the page again tries the device again, once; the box is up when the signal comes.
    banner_click 920 24
    expect_one_box error-box-again "when the page opens again"
    expect_quit_on TERM
else
    # The null device's audio thread runs flat out: instrumented, the page and the list open late.
    page_open() { shot settings; awk -v d="$(difference "$out/settings.png" "$out/before.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'; }
    list_open() { shot output-list; crop "$out/output-list.png" "$out/list-area.png" 350 207 330 48; crop "$out/settings.png" "$out/page-area.png" 350 207 330 48; awk -v d="$(difference "$out/list-area.png" "$out/page-area.png")" 'BEGIN { exit !(d != "" && d > 0.05) }'; }
    wait_until "SETTINGS did not open the page" page_open
    sleep 2
    no_box || fail "an error box with a working device open"
    crop "$out/settings.png" "$out/output-works.png" 350 175 330 32
    outputBox
    wait_until "the output list did not open" list_open
    click 515 221   # the list's first item: "broken"
    expect_one_box error-box "for the chosen device"
    shot fallback
    crop "$out/fallback.png" "$out/output-after.png" 350 175 330 32
    expect_similar "$out/output-after.png" "$out/output-works.png" "the output is the working device again"
    xdotool key Escape
    wait_until "Escape did not dismiss the error box" no_box
    expect_quiet "settings page open"
    closeButton
    wait_until "CLOSE did not close the settings page" page_closed
    expect_quit_on TERM
fi
echo "PASS"
