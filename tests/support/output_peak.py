#!/usr/bin/env python3
"""output_peak.py WAV SILENCE: the loudest sample of a recording of the program's outputs (16-bit,
the test servers' 256-frame periods), as a fraction of full scale, from where the program had taken
the recorder's connection; exits 1 saying why when the recording cannot be judged.

The framework's JACK device writes only the output ports it has seen connected, and sees a new
connection on its message thread, a few periods late. Until then the recorder hears the period
last written to the port, the same each cycle. So each channel is judged from its first sample that
differs from the one a period before: the first period is never judged, as it cannot be told from
a stale one. Repeated silence is silence; a repeated sound means the program never took the
connection. After a repeated sound at least half a second must be left to judge.
"""

import array
import sys
import wave

PERIOD = 256
RATE = 48000
FULL_SCALE = 32768


class Unjudged(Exception):
    pass


def read_channels(path):
    with wave.open(path) as w:
        if w.getsampwidth() != 2 or w.getframerate() != RATE or w.getnframes() < 40000:
            raise Unjudged("short or odd recording")
        count = w.getnchannels()
        samples = array.array("h", w.readframes(w.getnframes()))
    return [samples[c::count] for c in range(count)]


def first_change(x):
    """The first sample that differs from the one a period earlier, or None."""
    return next((i for i in range(PERIOD, len(x)) if x[i] != x[i - PERIOD]), None)


def loudest(x):
    return max(map(abs, x), default=0) / FULL_SCALE


def judge(channels, silence):
    """(peak, where each channel was judged from); raises Unjudged."""
    peak, notes = 0.0, []
    for number, x in enumerate(channels, 1):
        start = first_change(x)
        repeated = loudest(x[:PERIOD])
        if repeated >= silence:
            if start is None:
                raise Unjudged("out %d repeats one period of sound throughout: the program never took "
                               "the connection" % number)
            if len(x) - start < RATE // 2:
                raise Unjudged("out %d repeats one period of sound for %.2f s: the program took the "
                               "connection too late to judge" % (number, start / RATE))
            x = x[start:]
            notes.append("from period %d" % (start // PERIOD))
        else:
            notes.append("whole, silent for its first %d periods" % ((start or len(x)) // PERIOD))
        peak = max(peak, loudest(x))
    return peak, notes


def main(path, silence):
    name = path.rsplit("/", 1)[-1]
    try:
        peak, notes = judge(read_channels(path), float(silence))
    except Unjudged as e:
        print("FAIL: %s: %s" % (name, e), file=sys.stderr)
        return 1
    print("%s judged: %s" % (name, "; ".join("out %d %s" % n for n in enumerate(notes, 1))), file=sys.stderr)
    print("%.5f" % peak)
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
