#!/usr/bin/env python3
"""Counts the breaks in a recorded steady sine of a known frequency.

A steady sine obeys x[n] = 2 cos(w) x[n-1] - x[n-2] to within its quantisation, whatever its
phase and level: where a sample departs from that, audio was lost, repeated or reordered there.
Departures closer together than a hundredth of a second are one break. The sine must run
through the whole file; its first and last hundredth of a second are left out.

Usage: sine_breaks.py FILE [FREQUENCY]   (Hz, 240 by default: jack_simple_client's left output)
Prints seconds, breaks, breaks per minute and the sine's peak. Standard library only; reads 16,
24 and 32-bit integer WAV files, first channel.
"""

import math
import struct
import sys
import wave

THRESHOLD = 0.05   # of the sine's peak


def samples(name):
    with wave.open(name) as w:
        width, channels, frames, rate = w.getsampwidth(), w.getnchannels(), w.getnframes(), w.getframerate()
        data = w.readframes(frames)
    step = width * channels
    if width == 3:
        return rate, [int.from_bytes(data[i:i + 3], "little", signed=True) / 8388608.0 for i in range(0, len(data), step)]
    if width == 2:
        return rate, [struct.unpack_from("<h", data, i)[0] / 32768.0 for i in range(0, len(data), step)]
    if width == 4:
        return rate, [struct.unpack_from("<i", data, i)[0] / 2147483648.0 for i in range(0, len(data), step)]
    raise SystemExit(f"{name}: {8 * width}-bit samples are not read")


def main():
    name = sys.argv[1]
    frequency = float(sys.argv[2]) if len(sys.argv) > 2 else 240.0
    rate, x = samples(name)
    peak = max((abs(v) for v in x), default=0.0)
    if peak < 1e-3:
        raise SystemExit(f"{name}: silent")
    k = 2.0 * math.cos(2.0 * math.pi * frequency / rate)
    edge = rate // 100
    breaks, last = 0, -2 * edge
    for n in range(edge, len(x) - edge):
        if abs(x[n] - k * x[n - 1] + x[n - 2]) > THRESHOLD * peak:
            if n - last > edge:
                breaks += 1
            last = n
    seconds = len(x) / rate
    print(f"{seconds:.1f} s, {breaks} breaks, {60.0 * breaks / seconds:.1f} per minute, peak {peak:.3f}")


if __name__ == "__main__":
    main()
