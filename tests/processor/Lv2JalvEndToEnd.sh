#!/usr/bin/env bash
# Lv2JalvEndToEnd.sh BUNDLE URI OUT_DIR: the LV2 bundle in a real host. jalv runs it on a JACK
# dummy server of the script's own with a tone on its first input: sound comes out. Then jalv's
# GTK window on an X server of the script's own shows the plug-in's editor (OUT_DIR/editor.png);
# a sanitizer build skips that part (see there). Neither log may hold a framework assertion.
set -euo pipefail
bundle=$(cd "$1" && pwd)
uri=$2
source "$(dirname "$0")/../support/EndToEnd.sh"

LV2_PATH=$(dirname "$bundle")
export LV2_PATH
# A sanitizer build's plug-in needs its sanitizer runtimes loaded first, before anything of jalv's
# (which is not instrumented): they are preloaded, and any report of theirs fails the test.
runtimes=$(ldd "$bundle"/*.so | awk '$1 ~ /^lib(asan|ubsan|tsan)\.so/ { print $3 }' | paste -sd ' ')
no_sanitizer_report() { ! grep -E -h "ERROR: [A-Za-z]+Sanitizer|runtime error:|WARNING: ThreadSanitizer" "$1" || fail "$2"; }
e2e_begin "$3"
rm -f "$out"/*.wav

#==============================================================================
# The console host: its commands come from a pipe the script holds open.
e2e_jack 1
mkfifo "$home/commands"
exec 5<> "$home/commands"
LD_PRELOAD=$runtimes jalv -n GRAVLOK -x "$uri" <&5 > "$out/jalv.log" 2>&1 &
pid=$!
wait_until "jalv registered no ports" has_port GRAVLOK:audio_out_2

outputs=$'GRAVLOK:audio_out_1\nGRAVLOK:audio_out_2'
e2e_tone GRAVLOK:audio_in_1
expect_sound jalv-tone "no sound from the plug-in in jalv"

e2e_expect_running
kill -TERM "$pid"
wait "$pid" || true
pid=""
! grep -h "JUCE Assertion" "$out/jalv.log" || fail "jalv's log holds framework assertions"
no_sanitizer_report "$out/jalv.log" "jalv's log holds a sanitizer's report"

#==============================================================================
# The GTK host and the plug-in's own editor, embedded in jalv's window.
# With a sanitizer runtime preloaded (libasan 8, libtsan 2), jalv.gtk3 finds glibc's gettext lock
# with a reader count of -1 before its main runs and hangs in GTK's first bindtextdomain, even as
# `jalv.gtk3 --help` with no plug-in: nothing of the project runs there to check.
if [ -n "$runtimes" ]; then
    echo "skipped jalv.gtk3: it hangs at start-up with the sanitizer runtimes preloaded ($runtimes)"
    echo "ok"
    exit 0
fi
e2e_xserver 1280x1024
NO_AT_BRIDGE=1 LD_PRELOAD=$runtimes jalv.gtk3 --jack-name GRAVLOK-UI "$uri" > "$out/jalv-gtk.log" 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name 'GRAVLOK' | head -1)
[ -n "$window" ] || fail "no jalv window"

editor_child()
{
    xwininfo -id "$window" -tree | grep -E '^ +0x[0-9a-f]+ .*: \(\) +992x720\+' | awk '{ print $1 }' | head -1
}
wait_until "no 992 x 720 window inside jalv's" test -n "$(editor_child)"

# The editor's first paint: different from the blank window it starts as.
editor=$(editor_child)
shot_editor() { import -window "$editor" "$out/editor.png"; }
painted() { shot_editor; [ "$(convert "$out/editor.png" -format '%[fx:standard_deviation > 0.05]' info:)" = 1 ]; }
wait_until "the editor never painted" painted
echo "editor: $(identify -format '%wx%h' "$out/editor.png")"
import -window "$window" "$out/jalv-window.png"

e2e_expect_running
kill -TERM "$pid"
wait "$pid" || true
pid=""
! grep -h "JUCE Assertion" "$out/jalv-gtk.log" || fail "jalv.gtk3's log holds framework assertions"
no_sanitizer_report "$out/jalv-gtk.log" "jalv.gtk3's log holds a sanitizer's report"
echo "ok"
