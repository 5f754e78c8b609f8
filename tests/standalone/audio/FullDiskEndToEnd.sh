#!/usr/bin/env bash
# A take onto a disk that fills: the recordings folder is a 2 MB tmpfs (in a mount namespace of the
# script's own), the program records a tone on a JACK dummy server and an X server of its own. The
# take must end by itself once the disk is full, with a box over the window and the button back
# at REC, and both files must read whole: RIFF and data sizes that match the file, whole frames.
# Then, with 12 kB left (room for the headers and a stub of a take, not for a second of it), REC
# again: the take cannot start, a box says so and no file of it is left. Prints how long after the disk filled the
# box came. Screenshots stay in OUT_DIR.
#
# usage: FullDiskEndToEnd.sh STANDALONE OUT_DIR   (needs root for the mount, jackd2, xdotool,
#        ImageMagick, Xvfb, python3)
set -euo pipefail

if [ -z "${GRAVLOK_FULL_DISK_NAMESPACE:-}" ]; then
    [ "$(id -u)" -eq 0 ] || { echo "not root, no tmpfs of its own: skipped"; exit 0; }
    exec env GRAVLOK_FULL_DISK_NAMESPACE=1 unshare -m "$0" "$@"
fi

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$2"
e2e_xserver 1280x1024
e2e_jack 1

takes=$home/takes
mkdir "$takes"
mount -t tmpfs -o size=2m tmpfs "$takes"
unmount_takes() { if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi; umount "$takes"; }
trap 'unmount_takes; e2e_cleanup' EXIT
settings=$home/.config/GRAVLOK/GRAVLOK.settings
sed -i "s|</PROPERTIES>|<VALUE name=\"recordingsFolderPath\" val=\"$takes\"/></PROPERTIES>|" "$settings"

e2e_start "$standalone"
e2e_tone GRAVLOK:in_1
banner_click 72 24   # MUTED -> LIVE
expect_sound live "the tone is not heard"
shot live
banner_click 800 24   # REC
wait_until "the take did not start" test -s "$takes/GRAVLOK Rec 1 Amp.wav"
shot recording

free_blocks() { stat -f -c %a "$takes"; }
box_shown()
{
    shot box
    awk -v d="$(difference "$out/box.png" "$out/recording.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'
}
# Full: the take's files take the last pages, and the end of a take may give back one of each.
full() { [ "$(free_blocks)" -le 2 ]; }
wait_until "the disk did not fill" full
full_at=$(date +%s.%N)
wait_until "nothing was said within 30 s of the disk filling" box_shown
# The take's files are last written as the take ends: their header is made to match what they hold.
ended_at=$(stat -c %.9Y "$takes/GRAVLOK Rec 1 DI.wav" "$takes/GRAVLOK Rec 1 Amp.wav" | sort -n | tail -1)
awk -v a="$full_at" -v e="$ended_at" -v b="$(date +%s.%N)" \
    'BEGIN { printf "seen full at 0 s: the take ended at %.2f s, the box was seen at %.2f s\n", e - a, b - a }'

# The box's OK, then the button reads REC again: the banner looks as it did before the take.
xdotool key --window "$window" Return
rec_again() { shot after; awk -v d="$(difference "$out/after.png" "$out/live.png")" 'BEGIN { exit !(d != "" && d < 0.04) }'; }
wait_until "the strip still shows a take after the box" rec_again

expect_take_whole 1 48000

# What the end of the take gave back filled too; then the disk grows by three pages, and the next
# take cannot start all the same.
dd if=/dev/zero of="$takes/filler" bs=4k 2> /dev/null || true
[ "$(free_blocks)" -eq 0 ] || fail "the disk was not filled to its last page"
mount -o remount,size=2060k "$takes"
[ "$(free_blocks)" -eq 3 ] || fail "the disk does not have 12 kB free: $(free_blocks) pages"
banner_click 800 24   # REC
refused_shown() { shot refused; awk -v d="$(difference "$out/refused.png" "$out/live.png")" 'BEGIN { exit !(d != "" && d > 0.08) }'; }
wait_until "nothing was said of the take that could not start" refused_shown
[ ! -e "$takes/GRAVLOK Rec 2 DI.wav" ] && [ ! -e "$takes/GRAVLOK Rec 2 Amp.wav" ] \
    || fail "the take that could not start left files: $(ls -l "$takes" | tr '\n' ' ')"
xdotool key --window "$window" Return
wait_until "the strip shows a take after the take that could not start" rec_again
[ ! -e "$takes/GRAVLOK Rec 2 DI.wav" ] || fail "a take started after all"
expect_take_whole 1 48000

e2e_quit
echo "PASS"
