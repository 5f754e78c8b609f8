#!/usr/bin/env python3
"""Prints how far the energy between a tone's harmonics lies below the harmonics themselves, for
every oversampling choice: the measure of the partials the drive section folds back.

A -12 dBFS sine of 997, 2503 and 4999 Hz (2 s, 48 kHz, mono in) runs through "Default", "Big Lead",
"HEAVY 1" and "Modern Rhythm Tone" with the three racks off (their own partials would count),
through gravlok_render. The figure: 1 s of the output from 0.5 s on, channels averaged, Blackman
window, power spectrum; bins within 8 Hz of a multiple of the tone below half the rate are
harmonic, every other bin from 20 Hz to 20 kHz is between; 10 * log10 (between / harmonic) in dB.
The test suite computes the same figure (tests/support/AliasingFigure.cpp).

A gravlok_render without --oversampling (a build before the choice existed) renders "Off" only.

Usage: aliasing.py [--render PATH] [--choices off,2x,4x,8x] [--keep FOLDER] [--jobs N]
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
from render_compare import ROOT  # noqa: E402
from sound_check import RATE, fft, find_render, sine, write_wav  # noqa: E402

TONES = [997.0, 2503.0, 4999.0]
PRESETS = ["Default", "Big Lead", "HEAVY 1", "Modern Rhythm Tone"]
CHOICES = ["off", "2x", "4x", "8x"]
RACKS_OFF = ["delayRackOn=0", "chorusRackOn=0", "reverbRackOn=0"]
TONE_DB = -12.0
SECONDS = 2.0

START_SECONDS = 0.5
HARMONIC_HALF_WIDTH_HZ = 8.0
BETWEEN_HZ = (20.0, 20000.0)


# ---------------------------------------------------------------------------- the figure

def aliasing_figure_db(channels, rate, tone):
    """The figure of one render (a list per channel), as the test suite computes it: one second,
    zero-padded to the next power of two for the transform."""
    start, length = round(START_SECONDS * rate), round(rate)
    size = 1 << math.ceil(math.log2(length))
    frame = [0.0] * size
    for i in range(length):
        average = sum(c[start + i] for c in channels) / len(channels)
        phase = 2.0 * math.pi * i / (length - 1)
        frame[i] = (0.42 - 0.5 * math.cos(phase) + 0.08 * math.cos(2.0 * phase)) * average
    spectrum = fft(frame)
    bin_hz, nyquist = rate / size, rate / 2.0
    harmonic = between = 0.0
    for b in range(size // 2 + 1):
        hz = b * bin_hz
        power = abs(spectrum[b]) ** 2
        multiple = max(1.0, round(hz / tone)) * tone
        if abs(hz - multiple) <= HARMONIC_HALF_WIDTH_HZ and multiple < nyquist:
            harmonic += power
        elif BETWEEN_HZ[0] <= hz <= BETWEEN_HZ[1]:
            between += power
    if harmonic <= 0.0:
        return math.inf
    return 10.0 * math.log10(max(between, sys.float_info.min) / harmonic)


# ---------------------------------------------------------------------------- rendering

def knows_oversampling(tool):
    """Whether this gravlok_render takes --oversampling (its usage line names it)."""
    usage = subprocess.run([tool], capture_output=True, text=True)
    return "--oversampling" in usage.stdout + usage.stderr


def measure(tool, folder, preset, tone, choice, with_flag):
    name = "%s_%d_%s" % (preset.replace(" ", "_"), tone, choice)
    input_path = os.path.join(folder, "tone_%d.wav" % tone)
    out = os.path.join(folder, name + ".wav")
    command = [tool, input_path, out, "--float", "--rate", str(RATE), "--block", "128",
               "--preset", os.path.join(ROOT, "Resources", "presets", preset + ".orv")]
    for s in RACKS_OFF:
        command += ["--set", s]
    if with_flag:
        command += ["--oversampling", choice]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return aliasing_figure_db(float_wav.read_channels(out), RATE, tone)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--render", help="path of gravlok_render")
    parser.add_argument("--choices", default=",".join(CHOICES), help="comma-separated, from " + ",".join(CHOICES))
    parser.add_argument("--keep", help="folder that keeps the tones and renders")
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    tool = args.render or find_render()

    choices = [c.strip().lower() for c in args.choices.split(",") if c.strip()]
    if any(c not in CHOICES for c in choices):
        sys.exit("--choices takes " + ",".join(CHOICES))
    with_flag = knows_oversampling(tool)
    if not with_flag:
        if choices != ["off"]:
            print("this gravlok_render has no --oversampling: measuring \"off\" only")
        choices = ["off"]

    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        for tone in TONES:
            write_wav(os.path.join(folder, "tone_%d.wav" % tone), sine(tone, TONE_DB, SECONDS))
        cases = [(p, t, c) for p in PRESETS for t in TONES for c in choices]
        with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
            jobs = {case: pool.submit(measure, tool, folder, *case, with_flag) for case in cases}
            figures = {case: job.result() for case, job in jobs.items()}

    print("Energy between the harmonics against the harmonics, dB (-12 dBFS tone, 48 kHz, racks off)")
    print("%-20s %6s  %s" % ("preset", "tone", "  ".join("%7s" % c for c in choices)))
    for preset in PRESETS:
        for tone in TONES:
            print("%-20s %6d  %s" % (preset, tone, "  ".join("%7.1f" % figures[(preset, tone, c)] for c in choices)))
    print("%-20s %6s  %s" % ("worst", "", "  ".join("%7.1f" % max(figures[(p, t, c)] for p in PRESETS for t in TONES)
                                                   for c in choices)))
    if "off" in choices and len(choices) > 1:
        print("%-20s %6s  %s" % ("least gain over off", "", "  ".join(
            "%7s" % "" if c == "off" else "%7.1f" % min(figures[(p, t, "off")] - figures[(p, t, c)] for p in PRESETS for t in TONES)
            for c in choices)))


if __name__ == "__main__":
    main()
