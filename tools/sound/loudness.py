#!/usr/bin/env python3
"""Measures every shipped preset's loudness on a guitar phrase and checks the level window.

Each preset file is rendered through gravlok_render (48 kHz, mono guitar in, stereo out) with
the same deterministic phrase: plucked single notes, a palm-muted riff with power-chord stabs and
two strummed chords, peaking at -6 dBFS. The integrated loudness is ITU-R BS.1770 (K-weighting,
400 ms blocks with 75 % overlap, absolute gate -70 LUFS, relative gate -10 LU) over the phrase;
the peak is the highest sample of either channel over the same span.

Passes when every preset is within 2 LU of "Default" and peaks below -1 dBFS; prints a Markdown
table either way and exits with 1 on a failure. The test suite (PresetLoudness) checks the same
window in-process with the same phrase.

Usage: loudness.py [--render PATH] [--presets FOLDER] [--keep FOLDER] [--jobs N]
  PATH defaults to $GRAVLOK_RENDER, else gravlok_render in the newest build-*/ or build/ folder.
Standard library only.
"""

import argparse
import concurrent.futures
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import float_wav  # noqa: E402
from sound_check import RATE, find_render, write_wav  # noqa: E402

REFERENCE = "Default"
WINDOW_LU = 2.0
PEAK_LIMIT_DB = -1.0
PHRASE_PEAK_DB = -6.0


# ---------------------------------------------------------------------------- the guitar phrase

class XorShift32:
    """The phrase's noise source; the test suite runs the same integer steps."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next_bipolar(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0


def add_note(out, frequency, start, length, peak, seed, brightness=1.0):
    """A Karplus-Strong string from start for length seconds, then muted over 15 ms.
    brightness < 1 low-passes the pluck (a palm-muted or thumb-picked note)."""
    period = max(2, round(RATE / frequency))
    rng = XorShift32(seed)
    line, smoothed = [], 0.0
    for _ in range(period):
        smoothed += brightness * (rng.next_bipolar() - smoothed)
        line.append(peak * smoothed)
    first = int(start * RATE)
    sustain = int(length * RATE)
    fade = int(0.015 * RATE)
    previous = 0.0
    for k in range(min(sustain + fade, len(out) - first)):
        x = line[k % period]
        gain = 1.0 if k < sustain else 1.0 - (k - sustain) / fade
        out[first + k] += gain * x
        line[k % period] = 0.996 * 0.5 * (x + previous)
        previous = x


E2, A2, D3, E3, G3, A3, B3, D4, E4 = 82.41, 110.0, 146.83, 164.81, 196.0, 220.0, 246.94, 293.66, 329.63


def guitar_phrase():
    """6.5 s: single notes, a riff, two chords and half a second of silence, peak -6 dBFS."""
    out = [0.0] * int(6.5 * RATE)
    seed = 1
    for i, f in enumerate((E3, G3, A3, D4)):
        add_note(out, f, 0.5 * i, 0.48, 0.6, seed)
        seed += 1
    eighth = 60.0 / 160.0 / 2.0
    riff = [(E2,), (E2,), (E2, 123.47), (E2,), (E2,), (98.0, 146.83), (E2,), (A2, 164.81)]
    for i, notes in enumerate(riff):
        stab = len(notes) > 1
        for f in notes:
            add_note(out, f, 2.0 + i * eighth, eighth * (0.9 if stab else 0.6), 0.7, seed, 1.0 if stab else 0.35)
            seed += 1
    chords = [(3.5, (E2, 123.47, E3, 207.65, B3, E4)), (4.75, (A2, E3, A3, 277.18, E4))]
    for start, strings in chords:
        for s, f in enumerate(strings):
            add_note(out, f, start + 0.012 * s, 1.24 - 0.012 * s, 0.4, seed)
            seed += 1
    scale = 10.0 ** (PHRASE_PEAK_DB / 20.0) / max(abs(x) for x in out)
    return [x * scale for x in out]


# ---------------------------------------------------------------------------- BS.1770 loudness

# K-weighting at 48 kHz: the high shelf, then the RLB high-pass (ITU-R BS.1770-4, table 1 and 2).
K_WEIGHTING = [((1.53512485958697, -2.69169618940638, 1.19839281085285), (-1.69065929318241, 0.73248077421585)),
               ((1.0, -2.0, 1.0), (-1.99004745483398, 0.99007225036621))]


def k_weighted_squares(samples):
    y = samples
    for (b0, b1, b2), (a1, a2) in K_WEIGHTING:
        out, x1, x2, y1, y2 = [], 0.0, 0.0, 0.0, 0.0
        for x in y:
            v = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1, y2, y1 = x1, x, y1, v
            out.append(v)
        y = out
    return [v * v for v in y]


def integrated_loudness(channels):
    """Gated integrated loudness in LUFS of equally weighted channels."""
    squares = [k_weighted_squares(c) for c in channels]
    block, step = int(0.4 * RATE), int(0.1 * RATE)
    prefix = []
    for sq in squares:
        running, p = 0.0, [0.0]
        for v in sq:
            running += v
            p.append(running)
        prefix.append(p)
    powers = []
    for start in range(0, len(channels[0]) - block + 1, step):
        powers.append(sum((p[start + block] - p[start]) / block for p in prefix))

    def lufs(power):
        return -0.691 + 10.0 * math.log10(power) if power > 0 else -200.0

    above = [z for z in powers if lufs(z) > -70.0]
    if not above:
        return -200.0
    relative = lufs(sum(above) / len(above)) - 10.0
    gated = [z for z in above if lufs(z) > relative]
    return lufs(sum(gated) / len(gated))


# ---------------------------------------------------------------------------- rendering

def measure(tool, preset_path, phrase_path, phrase_length, folder):
    name = os.path.splitext(os.path.basename(preset_path))[0]
    out = os.path.join(folder, name + ".wav")
    subprocess.run([tool, phrase_path, out, "--float", "--block", "512", "--rate", str(RATE), "--preset", preset_path],
                   check=True, stdout=subprocess.DEVNULL)
    # The render adds the processor's tail; the phrase ends in half a second of its own.
    channels = [c[:phrase_length] for c in float_wav.read_channels(out)]
    peak = max(max(abs(x) for x in c) for c in channels)
    loudness = integrated_loudness(channels)
    return name, loudness, 20.0 * math.log10(peak) if peak > 0 else -200.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--render", help="path of gravlok_render")
    parser.add_argument("--presets", help="folder of .orv files (default: Resources/presets)")
    parser.add_argument("--keep", help="folder that keeps the phrase and the renders")
    parser.add_argument("--jobs", type=int, default=4, help="renders at a time")
    args = parser.parse_args()
    tool = args.render or find_render()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    presets = args.presets or os.path.join(root, "Resources", "presets")
    files = sorted((os.path.join(presets, f) for f in os.listdir(presets) if f.endswith(".orv")),
                   key=lambda p: os.path.basename(p).lower())

    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        phrase = guitar_phrase()
        phrase_path = os.path.join(folder, "guitar_phrase.wav")
        write_wav(phrase_path, phrase)
        with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            rows = list(pool.map(measure, [tool] * len(files), files, [phrase_path] * len(files),
                                 [len(phrase)] * len(files), [folder] * len(files)))

    reference = dict((name, loudness) for name, loudness, _ in rows).get(REFERENCE)
    if reference is None:
        sys.exit("no %s.orv in %s" % (REFERENCE, presets))

    print("| preset | loudness (LUFS) | to %s (LU) | peak (dBFS) |" % REFERENCE)
    print("|---|---:|---:|---:|")
    failures = 0
    for name, loudness, peak in rows:
        offset = round(loudness - reference, 1) + 0.0   # prints -0.04 as "+0.0"
        bad = abs(offset) > WINDOW_LU or peak >= PEAK_LIMIT_DB
        failures += bad
        print("| %s | %.1f | %+.1f | %.1f |%s" % (name, loudness, offset, peak, "  <- outside" if bad else ""))
    spread = max(r[1] for r in rows) - min(r[1] for r in rows)
    print("\n%d presets, spread %.1f LU, %d outside +-%.0f LU of %s or peaking at %.0f dBFS or above"
          % (len(rows), spread, failures, WINDOW_LU, REFERENCE, PEAK_LIMIT_DB))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
