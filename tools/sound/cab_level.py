#!/usr/bin/env python3
"""Output level of the default preset at every common sample rate, on band-limited noise and on
the guitar-like input of render_compare.py: the cabinets must sound as loud at 192 kHz as at
44.1 kHz. Prints each level relative to 48 kHz and fails when they spread by more than 0.3 dB.

Usage: cab_level.py [--render PATH] [--preset FILE.orv] [--keep FOLDER]. Standard library only.
"""

import argparse
import math
import os
import random
import subprocess
import sys
import tempfile

import float_wav
import render_compare as rc

RATES = [44100, 48000, 88200, 96000, 192000]
SETTLE = 0.5
LIMIT_DB = 0.3


def band_limited_noise(rate, seconds):
    """Seeded white noise through a gentle low-pass near 5 kHz, peaks about -10 dBFS: the same
    spectrum whatever rate the render resamples it to."""
    rng = random.Random(7)
    a = math.exp(-2.0 * math.pi * 5000.0 / rate)
    out, y1, y2 = [], 0.0, 0.0
    for _ in range(int(seconds * rate)):
        y1 = (1.0 - a) * (rng.random() * 2.0 - 1.0) + a * y1
        y2 = (1.0 - a) * y1 + a * y2
        out.append(y2)
    gain = 0.3 / max(abs(x) for x in out)
    return [x * gain for x in out]


def level_db(path, rate, length_seconds):
    samples = float_wav.read_interleaved(path)[0::2]       # left; both sides carry the same here
    part = samples[int(SETTLE * rate):int(length_seconds * rate)]
    return 10.0 * math.log10(sum(x * x for x in part) / len(part))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--render", help="path of gravlok_render")
    parser.add_argument("--preset", default=os.path.join(rc.ROOT, "Resources", "presets", "Default.orv"))
    parser.add_argument("--keep", help="folder that keeps the inputs and renders")
    args = parser.parse_args()
    tool = args.render or rc.find_render()

    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        inputs = {"noise": band_limited_noise(rc.RATE, 4.0), "guitar": rc.guitar_input(rc.RATE)}
        worst = 0.0
        print("%-7s %s" % ("input", "  ".join("%8d" % r for r in RATES)) + "   (dB relative to 48 kHz)")
        for name, signal in inputs.items():
            input_path = os.path.join(folder, name + ".wav")
            rc.write_wav(input_path, signal)
            seconds = len(signal) / rc.RATE
            levels = []
            for rate in RATES:
                out = os.path.join(folder, "%s_%d.wav" % (name, rate))
                rc.render(tool, input_path, out, args.preset, rate, 128)
                levels.append(level_db(out, rate, seconds))
            reference = levels[RATES.index(48000)]
            worst = max(worst, max(levels) - min(levels))
            print("%-7s %s" % (name, "  ".join("%+8.2f" % (l - reference) for l in levels)))
    print("largest spread: %.2f dB (limit %.1f)" % (worst, LIMIT_DB))
    sys.exit(0 if worst <= LIMIT_DB else 1)


if __name__ == "__main__":
    main()
