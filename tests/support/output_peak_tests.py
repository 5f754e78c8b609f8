#!/usr/bin/env python3
"""output_peak.py on crafted two-channel recordings: a stale prefix is skipped, a mute that engages
late still fails, a port the program never took is refused."""

import array
import math
import os
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import output_peak  # noqa: E402

PERIOD = output_peak.PERIOD
LENGTH = output_peak.RATE   # a second, as jack_rec records
SILENCE = 0.0005


def tone(start, count):
    """The test tone: 440 Hz, so no period repeats the one before."""
    return [round(6000 * math.sin(2 * math.pi * 440 * (start + i) / output_peak.RATE)) for i in range(count)]


def stale(periods):
    """One period of the tone, as a port last wrote it, heard again each cycle."""
    return tone(1234, PERIOD) * periods


def silence(count):
    return [0] * count


def fill(samples, after):
    return (samples + after(LENGTH - len(samples)))[:LENGTH]


def tone_after(samples):
    return fill(samples, lambda n: tone(len(samples), n))


def silence_after(samples):
    return fill(samples, silence)


STALE_THEN_SILENCE = silence_after(stale(2))
# (name, out 1, out 2, expected peak above the silence bound, or the refusal's words)
CASES = [
    ("a stale tone period twice, then silence", STALE_THEN_SILENCE, STALE_THEN_SILENCE, False),
    ("a stale tone period twice, then a late mute",
     silence_after(stale(2) + tone(2 * PERIOD, 10 * PERIOD)), STALE_THEN_SILENCE, True),
    ("the tone throughout", tone(0, LENGTH), tone(0, LENGTH), True),
    ("one tone period throughout", stale(LENGTH // PERIOD + 1)[:LENGTH], STALE_THEN_SILENCE, "never took"),
    ("silence throughout", silence(LENGTH), silence(LENGTH), False),
    ("a stale silent period, then the tone", tone_after(silence(20 * PERIOD)), tone_after(silence(20 * PERIOD)), True),
    ("each port taken at its own time", STALE_THEN_SILENCE, silence_after(stale(40)), False),
    ("a stale tone period for 0.6 s", silence_after(stale(113)), silence_after(stale(113)), "too late"),
]


def write(path, left, right):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(output_peak.RATE)
        w.writeframes(array.array("h", [s for frame in zip(left, right) for s in frame]).tobytes())


class OutputPeak(unittest.TestCase):
    def test_cases(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, left, right, expected in CASES:
                with self.subTest(name):
                    path = os.path.join(folder, "take.wav")
                    write(path, left, right)
                    channels = output_peak.read_channels(path)
                    if isinstance(expected, str):
                        with self.assertRaisesRegex(output_peak.Unjudged, expected):
                            output_peak.judge(channels, SILENCE)
                    else:
                        self.assertEqual(output_peak.judge(channels, SILENCE)[0] >= SILENCE, expected)


if __name__ == "__main__":
    unittest.main()
