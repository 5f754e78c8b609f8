"""Reads the 32-bit float WAV files gravlok_render --float writes."""

import struct


def read_interleaved(path):
    """Every sample of a float WAV (as gravlok_render --float writes it), channels interleaved."""
    with open(path, "rb") as f:
        raw = f.read()
    pos = 12
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        if cid == b"data":
            body = raw[pos + 8:pos + 8 + size]
            return struct.unpack("<%df" % (len(body) // 4), body)
        pos += 8 + size + (size & 1)
    raise ValueError(path + " has no data")


def read_channels(path):
    """The channels of a float WAV, one list each; refuses anything but 32-bit float."""
    with open(path, "rb") as f:
        raw = f.read()
    pos, channels = 12, 0
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        if cid == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack("<HHIIHH", raw[pos + 8:pos + 24])
            if tag == 0xFFFE:
                tag = struct.unpack("<H", raw[pos + 32:pos + 34])[0]
            if tag != 3 or bits != 32:
                raise ValueError(path + ": not a 32-bit float WAV")
            break
        pos += 8 + size + (size & 1)
    values = read_interleaved(path)
    return [list(values[c::channels]) for c in range(channels)]
