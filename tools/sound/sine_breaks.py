#!/usr/bin/env python3
"""Counts the breaks in a recorded steady tone whose period is a whole number of samples.

A steady tone repeats itself every period: a sample unlike the one a period before marks audio
lost, repeated or out of order there. Differences closer together than two periods are one break.
The tone must run through the whole file; the first and last periods are left out.

Usage: sine_breaks.py FILE [PERIOD]   (PERIOD in samples, 200 by default: jack_simple_client's
left output, 240 Hz at 48 kHz). Prints seconds, breaks, breaks per minute and the tone's peak.
Standard library only; reads 16, 24 and 32-bit integer and 32-bit float WAV files, first channel.
"""

import struct
import sys
import wave

THRESHOLD = 0.05   # of the tone's peak


def samples(name):
    with wave.open(name) as w:
        width, channels, frames = w.getsampwidth(), w.getnchannels(), w.getnframes()
        data = w.readframes(frames)
    step = width * channels
    if width == 3:
        return [int.from_bytes(data[i:i + 3], "little", signed=True) / 8388608.0 for i in range(0, len(data), step)]
    if width == 2:
        return [struct.unpack_from("<h", data, i)[0] / 32768.0 for i in range(0, len(data), step)]
    if width == 4:   # the program writes floats; a 32-bit integer file would read as noise
        return [struct.unpack_from("<f", data, i)[0] for i in range(0, len(data), step)]
    raise SystemExit(f"{name}: {8 * width}-bit samples are not read")


def main():
    name = sys.argv[1]
    period = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    x = samples(name)
    peak = max((abs(v) for v in x), default=0.0)
    if peak < 1e-3:
        raise SystemExit(f"{name}: silent")
    breaks, last = 0, -10 * period
    for n in range(2 * period, len(x) - period):
        if abs(x[n] - x[n - period]) > THRESHOLD * peak:
            if n - last > 2 * period:
                breaks += 1
            last = n
    seconds = len(x) / 48000.0
    print(f"{seconds:.1f} s, {breaks} breaks, {60.0 * breaks / seconds:.1f} per minute, peak {peak:.3f}")


if __name__ == "__main__":
    main()
