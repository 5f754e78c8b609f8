#!/usr/bin/env bash
# A take cut off by SIGKILL, as by a crash: the program records a tone on a JACK dummy server and
# an X server of its own and is killed 3 to 4 s into the take, with no chance to finish its
# files. Both must read as the take up to about its last second: a header whose frame count is
# within 1.5 s of the time recorded and of the audio in the file, RIFF and data sizes consistent
# with the file, whole frames, the tone in them. Prints how far behind the header was, against
# the time from the file's appearance to the kill and against the audio the file holds.
# Screenshots stay in OUT_DIR.
#
# usage: KilledTakeEndToEnd.sh STANDALONE OUT_DIR   (needs Xvfb, xdotool, ImageMagick, jackd2, python3)
set -euo pipefail

command -v jackd > /dev/null || { echo "jackd is not installed: skipped"; exit 0; }

source "$(dirname "$0")/../../support/EndToEnd.sh"

standalone=$1
e2e_begin "$2"
e2e_xserver 1280x1024
e2e_jack 1
e2e_takes_folder
e2e_start "$standalone"
e2e_tone GRAVLOK:in_1
banner_click 72 24   # MUTED -> LIVE
expect_sound live "the tone is not heard"
e2e_record

holds() { awk -v t="$(take_seconds "$di")" 'BEGIN { exit !(t >= 3) }'; }
wait_until "the take does not reach 3 s" holds
# Anywhere between two header updates.
sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", r / 32768 }')"
killed=$(date +%s.%N)
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
# The take began as its file was made, where the file system keeps that time.
started=$(stat -c %.9W "$di")
[ "${started%.*}" -gt 0 ] || started=$recording
ranFor=$(awk -v s="$started" -v e="$killed" 'BEGIN { printf "%.2f", e - s }')

# An instrumented build's writer runs slower behind the take, and on a loaded machine its JACK
# client misses cycles the take then lacks: the header is judged against what the file holds.
slack=1.5
[ -z "${GRAVLOK_SANITIZER_BUILD:-}" ] || slack=3
python3 - "$ranFor" "$di" "$takes/GRAVLOK Rec 1 Amp.wav" "$slack" "${GRAVLOK_SANITIZER_BUILD:-}" <<'PY' \
    || fail "a killed take's file does not read up to about its last second"
import struct, sys, wave
ran, slack, instrumented = float(sys.argv[1]), float(sys.argv[4]), sys.argv[5] != ""
for name, channels in ((sys.argv[2], 1), (sys.argv[3], 2)):
    data = open(name, "rb").read()
    riff, = struct.unpack_from("<I", data, 4)
    at = data.index(b"data", 12) + 8
    size, = struct.unpack_from("<I", data, at - 4)
    with wave.open(name) as w:
        frames, rate = w.getnframes(), w.getframerate()
        align = w.getnchannels() * w.getsampwidth()
        audio = w.readframes(frames)
    header, held = frames / rate, (len(data) - at) // align / rate
    peak = max((abs(int.from_bytes(audio[i:i + 3], "little", signed=True)) for i in range(0, len(audio), 3)), default=0) / 2 ** 23
    print(f"{name}: {len(data)} bytes, RIFF {riff}, data {size}: {header:.2f} s in the header, {held:.2f} s in the file, "
          f"{ran:.2f} s recorded until the kill: the header {ran - header:.2f} s behind (the file {ran - held:.2f} s), peak {peak:.2f}")
    assert align == channels * 3 and size == frames * align and len(audio) == size
    assert riff == at + size + (size & 1) - 8 and at + size <= len(data)
    assert (held if instrumented else max(ran, held)) - slack <= header <= held and peak > 0.01
PY
echo "PASS"
