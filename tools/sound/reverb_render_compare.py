#!/usr/bin/env python3
"""Renders a guitar-like input through two builds of gravlok_render and compares the results.

Made to check that a speed change leaves the sound alone: every shipped preset that switches
the FLOOD reverb on, plus the default rig with the reverb on at its extremes, rendered by a
build from before the change and one from after (48 kHz, block 128, mono in, float out, tail
included). Each pair is reported as bit-identical or by its largest difference in dB relative
to the peak of the rendering.

Usage: reverb_render_compare.py BEFORE AFTER [--keep FOLDER] [--seconds S]
  BEFORE and AFTER are gravlok_render executables. Exit status 1 when a pair differs by more
  than -100 dB. Standard library only.
"""

import argparse
import glob
import math
import os
import random
import subprocess
import sys
import tempfile

import float_wav
from sound_check import RATE, write_wav

BLOCK = 128
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIMIT_DB = -100.0

# The default rig with the reverb on, at the corners of its controls.
RIGS = {
    "default reverb on": ["reverbRackOn=1"],
    "reverb decay 0": ["reverbRackOn=1", "reverbRackDecay=0", "reverbRackPredelay=0"],
    "reverb decay 1 shimmer": ["reverbRackOn=1", "reverbRackDecay=1", "reverbRackShimmer=1",
                               "reverbRackPredelay=200", "reverbRackMix=1"],
}

# Standard tuning, low E to high E, in Hz.
STRINGS = [82.41, 110.0, 146.83, 196.0, 246.94, 329.63]


# ---------------------------------------------------------------------------- guitar-like input

def pluck(out, frequency, start, peak, seed, ring_seconds=2.5, loss=0.996):
    """Karplus-Strong string from a seeded noise burst, added to out for ring_seconds."""
    period = max(2, round(RATE / frequency))
    rng = random.Random(seed)
    line = [peak * (rng.random() * 2.0 - 1.0) for _ in range(period)]
    previous = 0.0
    first = int(start * RATE)
    for k in range(min(int(ring_seconds * RATE), len(out) - first)):
        x = line[k % period]
        out[first + k] += x
        line[k % period] = loss * 0.5 * (x + previous)
        previous = x


def guitar_input(seconds):
    """Single notes, a palm-muted riff and strummed chords, peaking at -6 dBFS."""
    out = [0.0] * int(seconds * RATE)
    seed = 1
    t = 0.0
    for fret in (0, 3, 5, 7, 5, 3):                                   # single notes on the A string
        pluck(out, STRINGS[1] * 2.0 ** (fret / 12.0), t, 0.5, seed)
        seed, t = seed + 1, t + 0.35
    for i in range(12):                                               # muted riff on the low E
        pluck(out, STRINGS[0] * (1.5 if i % 4 == 3 else 1.0), t, 0.6, seed, ring_seconds=0.18, loss=0.97)
        seed, t = seed + 1, t + 0.15
    for chord in ((0, 2, 2, 1, 0, 0), (3, 2, 0, 0, 0, 3), (0, 0, 2, 2, 1, 0)):   # E, G, Am strummed
        for string, fret in enumerate(chord):
            pluck(out, STRINGS[string] * 2.0 ** (fret / 12.0), t + 0.012 * string, 0.3, seed)
            seed += 1
        t += 1.2
    for fret in (12, 15, 17):                                         # a lead line, left to ring out
        pluck(out, STRINGS[4] * 2.0 ** (fret / 12.0), t, 0.5, seed, ring_seconds=3.0, loss=0.998)
        seed, t = seed + 1, t + 0.5
    scale = 0.5 / max(abs(x) for x in out)
    return [x * scale for x in out[:int(seconds * RATE)]]


# ---------------------------------------------------------------------------- comparing

def render(tool, input_path, output_path, preset, sets):
    command = [tool, input_path, output_path, "--float", "--block", str(BLOCK), "--rate", str(RATE)]
    if preset:
        command += ["--preset", preset]
    for s in sets:
        command += ["--set", s]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def difference_db(before_path, after_path):
    """None when bit-identical, else the largest difference relative to the peak, in dB."""
    with open(before_path, "rb") as a, open(after_path, "rb") as b:
        if a.read() == b.read():
            return None
    x, y = float_wav.read_interleaved(before_path), float_wav.read_interleaved(after_path)
    if len(x) != len(y):
        return math.inf
    peak = max(max(abs(v) for v in x), 1.0e-30)
    worst = max(abs(p - q) for p, q in zip(x, y))
    return 20.0 * math.log10(max(worst, 1.0e-30) / peak)


def cases():
    presets = []
    for path in sorted(glob.glob(os.path.join(ROOT, "Resources", "presets", "*.orv"))):
        with open(path, encoding="utf-8") as f:
            if 'id="reverbRackOn" value="1"' in f.read():
                presets.append((os.path.basename(path)[:-4], path, []))
    return presets + [(name, None, sets) for name, sets in RIGS.items()]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--keep", help="folder that keeps the input and the renders")
    parser.add_argument("--seconds", type=float, default=16.0, help="input length (default 16)")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        input_path = os.path.join(folder, "guitar.wav")
        write_wav(input_path, guitar_input(args.seconds))

        failed = False
        for index, (name, preset, sets) in enumerate(cases()):
            outputs = [os.path.join(folder, "%02d_%s.wav" % (index, which)) for which in ("before", "after")]
            for tool, out in zip((args.before, args.after), outputs):
                render(tool, input_path, out, preset, sets)
            diff = difference_db(*outputs)
            if diff is None:
                verdict = "bit-identical"
            else:
                verdict = "differs, largest difference %.1f dB re peak" % diff
                failed = failed or diff > LIMIT_DB
            print("%-28s %s" % (name, verdict), flush=True)

    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
