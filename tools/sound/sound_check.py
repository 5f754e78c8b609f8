#!/usr/bin/env python3
"""Renders the sound checks through gravlok_render and prints their figures.

For each amplifier channel at its defaults (48 kHz, mono guitar in):
  - THD of a 110 Hz sine at -12 dBFS (hot pick) and -30 dBFS (soft pick), harmonics 2..10
    against the fundamental, with the cabinets off, which passes the amplifier at full level;
  - RMS of both sines and of a plucked low E and A string, cabinets off;
  - spectral centroid of the plucked strings with the default cabinets and without.
The test suite (SoundTests) checks the same figures; this prints them for listening notes
and keeps the rendered files with --keep.

Usage: sound_check.py [--render PATH] [--keep FOLDER]
  PATH defaults to $GRAVLOK_RENDER, else gravlok_render in the newest build-*/ or build/ folder.
Standard library only.
"""

import argparse
import cmath
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

RATE = 48000
SETTLE = 0.5            # seconds skipped before measuring
THD_ORDER = 15          # 32768-point frame, 1.46 Hz bins
CENTROID_ORDER = 12     # 4096-point frames, half overlap

CHANNELS = [("7170", 1), ("777", 0)]
NO_CABINETS = ["cab1On=0", "cab2On=0"]


# ---------------------------------------------------------------------------- signals

def pluck(out, frequency, start_seconds, peak, seed):
    """Karplus-Strong string into a seeded noise burst, added to out."""
    period = round(RATE / frequency)
    rng = random.Random(seed)
    line = [peak * (rng.random() * 2.0 - 1.0) for _ in range(period)]
    previous = 0.0
    for k, i in enumerate(range(int(start_seconds * RATE), len(out))):
        x = line[k % period]
        out[i] += x
        line[k % period] = 0.996 * 0.5 * (x + previous)
        previous = x


def plucked_strings():
    s = [0.0] * int(2.5 * RATE)
    pluck(s, 82.41, 0.0, 0.5, 17)
    pluck(s, 110.0, 1.0, 0.5, 29)
    return s


def sine(frequency, gain_db, seconds):
    a = 10.0 ** (gain_db / 20.0)
    return [a * math.sin(2.0 * math.pi * frequency * i / RATE) for i in range(int(seconds * RATE))]


# ---------------------------------------------------------------------------- WAV files

def write_wav(path, samples):
    """Mono 32-bit float."""
    data = struct.pack("<%df" % len(samples), *samples)
    fmt = struct.pack("<HHIIHH", 3, 1, RATE, RATE * 4, 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav_left(path):
    """The first channel of a PCM (16/24/32-bit) or float WAV, plain or extensible."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError(path + " is not a WAV file")
    pos, tag, channels, bits, data = 12, None, 0, 0, None
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        body = raw[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
        elif cid == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if data is None or tag not in (1, 3):
        raise ValueError(path + ": unsupported WAV")
    width = bits // 8
    frame = width * channels
    count = len(data) // frame
    if tag == 3:
        return [struct.unpack_from("<f", data, i * frame)[0] for i in range(count)]
    scale = float(1 << (bits - 1))
    out = []
    for i in range(count):
        b = data[i * frame:i * frame + width]
        out.append(int.from_bytes(b, "little", signed=True) / scale)
    return out


# ---------------------------------------------------------------------------- analysis

def fft(values):
    """Iterative radix-2 FFT of a power-of-two list of complex numbers."""
    n = len(values)
    a = list(values)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            a[i], a[j] = a[j], a[i]
    length = 2
    while length <= n:
        step = cmath.exp(-2j * math.pi / length)
        half = length // 2
        twiddles = [step ** k for k in range(half)]
        for start in range(0, n, length):
            for k in range(half):
                u = a[start + k]
                v = a[start + k + half] * twiddles[k]
                a[start + k] = u + v
                a[start + k + half] = u - v
        length <<= 1
    return a


def blackman_harris(n):
    c = (0.35875, 0.48829, 0.14128, 0.01168)
    return [c[0] - c[1] * math.cos(2 * math.pi * i / n) + c[2] * math.cos(4 * math.pi * i / n)
            - c[3] * math.cos(6 * math.pi * i / n) for i in range(n)]


def magnitudes(samples, start, order, window):
    n = 1 << order
    spectrum = fft([samples[start + i] * window[i] for i in range(n)])
    return [abs(x) for x in spectrum[:n // 2 + 1]]


def thd(samples, fundamental):
    n = 1 << THD_ORDER
    mags = magnitudes(samples, int(SETTLE * RATE), THD_ORDER, blackman_harris(n))
    bin_hz = RATE / n

    def power(h):
        centre = round(h * fundamental / bin_hz)
        return sum(m * m for m in mags[centre - 4:centre + 5])

    return math.sqrt(sum(power(h) for h in range(2, 11)) / power(1))


def rms_db(samples):
    part = samples[int(SETTLE * RATE):]
    value = math.sqrt(sum(x * x for x in part) / len(part))
    return 20.0 * math.log10(value) if value > 0 else -200.0


def centroid(samples):
    n = 1 << CENTROID_ORDER
    window = blackman_harris(n)
    total = [0.0] * (n // 2 + 1)
    start = int(SETTLE * RATE)
    while start + n <= len(samples):
        for b, m in enumerate(magnitudes(samples, start, CENTROID_ORDER, window)):
            total[b] += m
        start += n // 2
    weight = sum(total[1:])
    return sum(total[b] * b * RATE / n for b in range(1, len(total))) / weight if weight > 0 else 0.0


# ---------------------------------------------------------------------------- rendering

def find_render():
    if os.environ.get("GRAVLOK_RENDER"):
        return os.environ["GRAVLOK_RENDER"]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    found = [os.path.join(root, d, "gravlok_render") for d in os.listdir(root) if d.startswith("build")]
    found = [p for p in found if os.access(p, os.X_OK)]
    if not found:
        sys.exit("gravlok_render not found: build it or pass --render PATH")
    return max(found, key=os.path.getmtime)


def render(tool, folder, name, input_path, length, sets):
    out = os.path.join(folder, name + ".wav")
    command = [tool, input_path, out, "--float", "--block", "512", "--rate", str(RATE)]
    for s in sets:
        command += ["--set", s]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    # The render adds the processor's tail; measure the part the input covers.
    return read_wav_left(out)[:length]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--render", help="path of gravlok_render")
    parser.add_argument("--keep", help="folder that keeps the test signals and renders")
    args = parser.parse_args()
    tool = args.render or find_render()

    with tempfile.TemporaryDirectory() as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        pluck_signal = plucked_strings()
        hot = sine(110.0, -12.0, 1.5)
        soft = sine(110.0, -30.0, 1.5)
        pluck_path = os.path.join(folder, "pluck.wav")
        write_wav(pluck_path, pluck_signal)
        sines = []
        for level, signal in (("12", hot), ("30", soft)):
            path = os.path.join(folder, "sine110_minus%s.wav" % level)
            write_wav(path, signal)
            sines.append((level, path, len(signal)))

        print("110 Hz sine, cabinets off: THD and RMS out at -12 / -30 dBFS in; plucked strings: RMS cabinets off,")
        print("spectral centroid with the default cabinets and without.")
        print("channel  THD -12 / -30     RMS -12 / -30 dBFS  pluck RMS  centroid cabs / none")
        for name, switch in CHANNELS:
            channel = ["channelSwitch=%d" % switch]
            bare = [render(tool, folder, "%s_sine_minus%s_nocab" % (name, level), path, length, channel + NO_CABINETS)
                    for level, path, length in sines]
            bare_pluck = render(tool, folder, name + "_pluck_nocab", pluck_path, len(pluck_signal), channel + NO_CABINETS)
            cab_pluck = render(tool, folder, name + "_pluck_cab", pluck_path, len(pluck_signal), channel)
            on, off = centroid(cab_pluck), centroid(bare_pluck)
            print("%-7s  %5.1f / %4.1f %%   %5.1f / %5.1f dB   %5.1f dB   %5.0f / %5.0f Hz (x%.2f)"
                  % (name, 100.0 * thd(bare[0], 110.0), 100.0 * thd(bare[1], 110.0), rms_db(bare[0]), rms_db(bare[1]),
                     rms_db(bare_pluck), on, off, on / off))

if __name__ == "__main__":
    main()
