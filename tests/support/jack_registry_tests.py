#!/usr/bin/env python3
"""jack_registry.py on crafted registries: a dead server's entry and one whose number another
process took are freed, a live server's is kept, a registry of another layout is left as it is."""

import mmap
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jack_registry  # noqa: E402

HEADER_LENGTH = 24 + 8 * 264   # JACK 1.9's: eight server entries of 264 bytes after the header
ENTRY = 264


def dead_pid():
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


def registry_bytes(pids, magic=jack_registry.MAGIC, header_length=HEADER_LENGTH):
    data = bytearray(header_length + 4096)
    jack_registry.HEADER.pack_into(data, 0, magic, 1, 1, len(data), header_length, 268)
    for index, pid in enumerate(pids):
        offset = 24 + index * ENTRY
        struct.pack_into("<i", data, offset, pid)
        data[offset + 4:offset + 4 + 20] = f"jack-0:server-{index}:".encode().ljust(20, b"\0")
    return data


class Reclaim(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.folder.name, "jack-shm-registry")

    def tearDown(self):
        self.folder.cleanup()

    def write(self, data):
        with open(self.path, "wb") as f:
            f.write(data)

    def pids(self):
        with open(self.path, "rb") as f:
            data = f.read()
        return [struct.unpack_from("<i", data, 24 + i * ENTRY)[0] for i in range(8)]

    def test_each_kind_of_entry(self):
        # This process maps the registry, as a live server does; the sleep is alive but maps
        # nothing, as a process that was given a dead server's number.
        dead = dead_pid()
        shell = subprocess.Popen(["sleep", "60"])
        try:
            self.write(registry_bytes([dead, os.getpid(), shell.pid, 0, dead]))
            with open(self.path, "r+b") as f, mmap.mmap(f.fileno(), 0):
                freed = jack_registry.reclaim(self.path)
                self.assertEqual(self.pids(), [0, os.getpid(), 0, 0, 0, 0, 0, 0])
                self.assertEqual(freed, 3)
        finally:
            shell.kill()
            shell.wait()

    def test_freed_entry_is_wholly_cleared(self):
        self.write(registry_bytes([dead_pid()]))
        jack_registry.reclaim(self.path)
        with open(self.path, "rb") as f:
            self.assertEqual(f.read()[24:24 + ENTRY], bytes(ENTRY))

    def test_unknown_layouts_are_left(self):
        for name, data in [("magic", registry_bytes([dead_pid()], magic=0x12345678)),
                           ("header", registry_bytes([dead_pid()], header_length=HEADER_LENGTH + 3)),
                           ("short", registry_bytes([dead_pid()])[:10])]:
            with self.subTest(name):
                self.write(data)
                self.assertEqual(jack_registry.reclaim(self.path), 0)
                with open(self.path, "rb") as f:
                    self.assertEqual(f.read(), bytes(data))

    def test_no_registry_is_nothing_to_do(self):
        self.assertEqual(jack_registry.reclaim(self.path), 0)


if __name__ == "__main__":
    unittest.main()
