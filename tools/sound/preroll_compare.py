#!/usr/bin/env python3
"""Shows what running the plug-in before the music does to a render: a host plays or bounces a
session after the plug-in has run for however long it liked since prepare.

For each rig it renders the guitar-like input (render_compare.py's, 48 kHz) twice through
gravlok_render: as is, and after N silent blocks; it trims the silence's length off the front of
the second and prints "identical" (bit for bit) or the difference relative to the plain render:
the RMS of the difference over the render's RMS and the peak difference over the render's peak,
in dB, with the time of that peak.

Usage: preroll_compare.py [--blocks N ...] [--block SIZE] [--lead SECONDS] [--render PATH] [--keep FOLDER]
  --blocks  silent blocks before the input, one table each (default 47; e.g. --blocks 47 3)
  --lead    silence at the start of the input itself, in both renders (default 0): with 0.1 s or
            more the fade-in every prepare starts with is over before the first note
  --block   the render's block size (default 1024)
  --render  gravlok_render (default $GRAVLOK_RENDER, else the newest build*/gravlok_render)
  --keep    folder that keeps the input and the renders
Standard library only.
"""

import argparse
import concurrent.futures
import math
import os
import subprocess
import tempfile

import float_wav
from render_compare import db, guitar_input
from sound_check import find_render, write_wav

RATE = 48000

RIGS = [
    ("racks off", []),
    ("racks off, 777, cabs 3+5, blend", ["channelSwitch=0", "cab1Index=3", "cab2Index=5", "cabBlend=0.5"]),
    ("TIME on", ["delayRackOn=1"]),
    ("CIRCLE on", ["chorusRackOn=1"]),
    ("FLOOD on", ["reverbRackOn=1"]),
    ("TIME+FLOOD on", ["delayRackOn=1", "reverbRackOn=1"]),
]


def render(tool, input_path, out_path, sets, block):
    command = [tool, input_path, out_path, "--float", "--rate", str(RATE), "--block", str(block)]
    for s in sets:
        command += ["--set", s]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return float_wav.read_channels(out_path)


def compare(plain, later):
    """(identical, RMS difference / RMS render dB, peak difference / peak render dB, seconds of that peak)."""
    if plain == later:
        return True, -math.inf, -math.inf, 0.0
    energy = error = peak = peak_error = 0.0
    where = 0
    for a_channel, b_channel in zip(plain, later):
        for i, (a, b) in enumerate(zip(a_channel, b_channel)):
            d = abs(a - b)
            energy += a * a
            error += d * d
            peak = max(peak, abs(a))
            if d > peak_error:
                peak_error, where = d, i
    return False, db(math.sqrt(error / energy)), db(peak_error / peak), where / RATE


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--blocks", type=int, nargs="+", default=[47])
    parser.add_argument("--block", type=int, default=1024)
    parser.add_argument("--lead", type=float, default=0.0)
    parser.add_argument("--render", help="path of gravlok_render")
    parser.add_argument("--keep", help="folder that keeps the input and the renders")
    args = parser.parse_args()
    tool = args.render or find_render()

    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        signal = [0.0] * int(args.lead * RATE) + guitar_input(RATE)
        inputs = {0: os.path.join(folder, "guitar.wav")}
        write_wav(inputs[0], signal)
        for n in args.blocks:
            inputs[n] = os.path.join(folder, "guitar_after_%d_blocks.wav" % n)
            write_wav(inputs[n], [0.0] * (n * args.block) + signal)

        jobs = [(r, n) for r in range(len(RIGS)) for n in inputs]
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            done = {(r, n): pool.submit(render, tool, inputs[n], os.path.join(folder, "rig%d_after_%d.wav" % (r, n)),
                                        RIGS[r][1], args.block)
                    for r, n in jobs}
            renders = {key: d.result() for key, d in done.items()}

        print("%.1f s guitar-like input (%.2f s of it silence at the start), %d Hz, block %d;"
              " each render against the same after silent blocks" % (len(signal) / RATE, args.lead, RATE, args.block))
        for n in args.blocks:
            print("\nafter %d silent blocks (%d samples):" % (n, n * args.block))
            print("%-34s %s" % ("rig", "difference re the render: RMS / peak (at s)"))
            for r, (name, _) in enumerate(RIGS):
                plain = renders[(r, 0)]
                later = [c[n * args.block:] for c in renders[(r, n)]]
                same, rms, peak, at = compare(plain, later)
                print("%-34s %s" % (name, "identical" if same else "%.1f / %.1f dB (%.2f s)" % (rms, peak, at)))


if __name__ == "__main__":
    main()
