#!/usr/bin/env python3
"""Renders a long guitar-like input through every shipped preset and the default rig, and
compares the renders with an earlier set: a speed change must leave the sound as it was.

  render_compare.py baseline FOLDER   renders into FOLDER (before the change)
  render_compare.py compare FOLDER    renders afresh and compares against FOLDER

Each render is 32-bit float. Per render the comparison prints "identical" (bit for bit) or the
difference relative to the signal: the RMS of the difference over the RMS of the baseline and
the peak difference over the baseline's peak, in dB. It fails when any render differs by more
than --limit dB (default -100).

Options: --render PATH (default $GRAVLOK_RENDER, else the newest build*/gravlok_render),
--rate R (48000), --block N (128), --jobs N (4). Standard library only.
"""

import argparse
import concurrent.futures
import math
import os
import random
import subprocess
import sys
import tempfile

import float_wav
from sound_check import find_render, write_wav     # mono float WAV at 48 kHz

RATE = 48000
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_RIG = "default rig"

# Standard tuning, MIDI notes of the open strings.
OPEN_STRINGS = [40, 45, 50, 55, 59, 64]


# ---------------------------------------------------------------------------- input

def note_hz(midi):
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


def pluck(out, rate, midi, start, seconds, peak, damping, rng):
    """Karplus-Strong string from a noise burst, added to out; damping < 1 mutes it (palm mute)."""
    period = max(2, round(rate / note_hz(midi)))
    line = [peak * (rng.random() * 2.0 - 1.0) for _ in range(period)]
    previous = 0.0
    begin = int(start * rate)
    end = min(len(out), begin + int(seconds * rate))
    for k, i in enumerate(range(begin, end)):
        x = line[k % period]
        out[i] += x
        line[k % period] = damping * 0.5 * (x + previous)
        previous = x


def guitar_input(rate):
    """About 14 s: single notes, a palm-muted riff, then strummed chords; peaks near -6 dBFS."""
    rng = random.Random(2026)
    out = [0.0] * int(14.0 * rate)
    t = 0.0
    for midi in (52, 55, 57, 59, 62, 64, 67, 69):                     # single notes
        pluck(out, rate, midi, t, 1.2, 0.35, 0.997, rng)
        t += 0.5
    t += 0.5
    riff = [40, 40, 43, 40, 45, 40, 46, 45, 40, 40, 43, 40, 38, 40]    # palm-muted riff
    for n in range(2):
        for midi in riff:
            pluck(out, rate, midi, t, 0.2, 0.45, 0.985, rng)
            pluck(out, rate, midi + 7, t, 0.2, 0.3, 0.985, rng)
            t += 0.125
    t += 0.25
    chords = [[0, 2, 2, 1, 0, 0], [3, 2, 0, 0, 0, 3], [None, 0, 2, 2, 2, 0], [None, None, 0, 2, 3, 2]]
    for frets in chords * 2:                                            # strummed chords
        for s, fret in enumerate(frets):
            if fret is not None:
                pluck(out, rate, OPEN_STRINGS[s] + fret, t + 0.012 * s, 0.75, 0.2, 0.996, rng)
        t += 0.75
    peak = max(abs(x) for x in out)
    gain = 10.0 ** (-6.0 / 20.0) / peak
    return [x * gain for x in out]


# ---------------------------------------------------------------------------- WAV files



# ---------------------------------------------------------------------------- rendering

def targets():
    folder = os.path.join(ROOT, "Resources", "presets")
    presets = sorted(f for f in os.listdir(folder) if f.endswith(".orv"))
    return [(DEFAULT_RIG, None)] + [(f[:-4], os.path.join(folder, f)) for f in presets]


def render(tool, input_path, out_path, preset, rate, block):
    command = [tool, input_path, out_path, "--float", "--rate", str(rate), "--block", str(block)]
    if preset is not None:
        command += ["--preset", preset]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def render_all(tool, folder, rate, block, jobs):
    os.makedirs(folder, exist_ok=True)
    input_path = os.path.join(folder, "guitar.wav")
    write_wav(input_path, guitar_input(RATE))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        done = [pool.submit(render, tool, input_path, os.path.join(folder, name + ".wav"), preset, rate, block)
                for name, preset in targets()]
        for d in done:
            d.result()


def db(ratio):
    return 20.0 * math.log10(ratio) if ratio > 0.0 else -math.inf


def difference(reference, fresh):
    """(identical, RMS difference / RMS signal in dB, peak difference / peak signal in dB)."""
    if len(reference) != len(fresh):
        return False, math.inf, math.inf
    if reference == fresh:
        return True, -math.inf, -math.inf
    energy = sum(x * x for x in reference)
    error = sum((a - b) * (a - b) for a, b in zip(reference, fresh))
    peak = max(abs(x) for x in reference)
    peak_error = max(abs(a - b) for a, b in zip(reference, fresh))
    return False, db(math.sqrt(error / energy)) if energy > 0 else math.inf, db(peak_error / peak) if peak > 0 else math.inf


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("mode", choices=["baseline", "compare"])
    parser.add_argument("folder")
    parser.add_argument("--render", help="path of gravlok_render")
    parser.add_argument("--rate", type=int, default=RATE)
    parser.add_argument("--block", type=int, default=128)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--limit", type=float, default=-100.0, help="largest difference allowed, dB")
    args = parser.parse_args()
    tool = args.render or find_render()

    if args.mode == "baseline":
        render_all(tool, args.folder, args.rate, args.block, args.jobs)
        print("baseline of %d renders in %s" % (len(targets()), args.folder))
        return

    worst = -math.inf
    with tempfile.TemporaryDirectory() as fresh:
        render_all(tool, fresh, args.rate, args.block, args.jobs)
        print("%-28s %s" % ("render", "difference (RMS / peak, relative to the signal)"))
        for name, _ in targets():
            same, rms, peak = difference(float_wav.read_interleaved(os.path.join(args.folder, name + ".wav")),
                                         float_wav.read_interleaved(os.path.join(fresh, name + ".wav")))
            worst = max(worst, rms, peak)
            print("%-28s %s" % (name, "identical" if same else "%.1f / %.1f dB" % (rms, peak)))
    print("worst: %s" % ("identical" if worst == -math.inf else "%.1f dB" % worst))
    sys.exit(0 if worst <= args.limit else 1)


if __name__ == "__main__":
    main()
