#!/usr/bin/env python3
"""Measures the FLOOD reverb's broadband reverb time against its decay text.

For each decay setting, a 100 ms noise burst (-12 dBFS, mono in) runs through the real processor
(gravlok_render, 48 kHz, default rig, reverb on, mix 100 %, predelay 0, shimmer 0). The tail after
the burst is integrated backwards (Schroeder) over both channels, a least-squares line is fitted
to its -5 to -35 dB stretch and extended to -60 dB (T30). Prints the decay, the text and the
measured time.

Usage: reverb_rt60.py [--render PATH] [--decays 0,0.1,...]
  PATH defaults to $GRAVLOK_RENDER, else gravlok_render in the newest build*/ folder.
Standard library only.
"""

import argparse
import math
import os
import random
import subprocess
import tempfile

import float_wav
from sound_check import RATE, find_render, write_wav

BURST = 0.1
DECAYS = [0.0, 0.1, 0.25, 0.5, 0.75, 1.0]


def decay_text_seconds(p):
    """The decay text: 0.1 s at 0, 3 s at 0.5, 10 s at 1 on a log-centred curve."""
    k = math.log(math.log(30.0) / math.log(100.0)) / math.log(0.5)
    return 0.1 * 100.0 ** (min(max(p, 0.0), 1.0) ** k)


def t30(left, right, start):
    """Schroeder T30 of the tail from start; None when it never falls 35 dB."""
    energy = [l * l + r * r for l, r in zip(left[start:], right[start:])]
    remaining = [0.0] * (len(energy) + 1)
    for k in range(len(energy) - 1, -1, -1):
        remaining[k] = remaining[k + 1] + energy[k]
    if remaining[0] <= 0.0:
        return None
    n = sum_t = sum_l = sum_tt = sum_tl = 0.0
    for k, value in enumerate(remaining[:-1]):
        level = 10.0 * math.log10(max(value, 1e-300) / remaining[0])
        if level < -35.0:
            slope = (n * sum_tl - sum_t * sum_l) / (n * sum_tt - sum_t * sum_t)
            return -60.0 / slope if slope < 0.0 else None
        if level <= -5.0:
            t = k / RATE
            n, sum_t, sum_l, sum_tt, sum_tl = n + 1, sum_t + t, sum_l + level, sum_tt + t * t, sum_tl + t * level
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--render", help="path of gravlok_render")
    parser.add_argument("--decays", help="comma-separated decay settings 0..1")
    args = parser.parse_args()
    tool = args.render or find_render()
    decays = [float(d) for d in args.decays.split(",")] if args.decays else DECAYS

    rng = random.Random(7)
    lead_in = int(0.3 * RATE)          # lets the reverb's ramps settle before the burst
    burst = [0.0] * lead_in + [0.25 * (rng.random() * 2.0 - 1.0) for _ in range(int(BURST * RATE))]

    with tempfile.TemporaryDirectory() as folder:
        print("decay  text      measured T30  ratio")
        for decay in decays:
            # Silence after the burst, so the length does not hang on the processor's tail report.
            source = os.path.join(folder, "burst.wav")
            write_wav(source, burst + [0.0] * int((1.6 * decay_text_seconds(decay) + 1.0) * RATE))
            out = os.path.join(folder, "tail.wav")
            sets = ["reverbRackOn=1", "reverbRackDecay=%g" % decay, "reverbRackMix=1",
                    "reverbRackPredelay=0", "reverbRackShimmer=0"]
            command = [tool, source, out, "--float", "--block", "128", "--rate", str(RATE)]
            for s in sets:
                command += ["--set", s]
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
            samples = float_wav.read_interleaved(out)
            left, right = samples[0::2], samples[1::2]
            text = decay_text_seconds(decay)
            measured = t30(left, right, len(burst))
            if measured is None:
                print("%4.2f   %6.2f s  (tail too short to measure)" % (decay, text))
            else:
                print("%4.2f   %6.2f s  %6.2f s      %4.2f" % (decay, text, measured, measured / text), flush=True)


if __name__ == "__main__":
    main()
