#!/usr/bin/env python3
"""Frees the entries of dead JACK servers in the machine's JACK registry.

JACK keeps the names of a machine's servers in one registry of eight entries, and frees a dead
server's entry only when a server of the same name registers again. A machine whose registry is
full of servers that died under other names (an older suite's, another checkout's, one the machine
was copied with) starts no server at all: "Too many servers already active". The tests call this
before they start a server. An entry is dead when its process is gone, or when that process does
not have the registry mapped, as every live server has (its number was given to another process).
JACK's own registry lock is held while entries are freed.

Usage: jack_registry.py [registry file]   (default /dev/shm/jack-shm-registry)
"""
import ctypes
import mmap
import os
import struct
import sys

REGISTRY = "/dev/shm/jack-shm-registry"
MAGIC = 0x4A41434B  # "JACK"
SERVERS = 8
HEADER = struct.Struct("<IHxxiiii")  # magic, protocol, type, size, header length, entry length
SEMAPHORE_KEY = 0x282929
IPC_CREAT, IPC_EXCL, SEM_UNDO = 0o1000, 0o2000, 0x1000


class SemBuf(ctypes.Structure):
    _fields_ = [("sem_num", ctypes.c_ushort), ("sem_op", ctypes.c_short), ("sem_flg", ctypes.c_short)]


class TimeSpec(ctypes.Structure):
    _fields_ = [("tv_sec", ctypes.c_long), ("tv_nsec", ctypes.c_long)]


libc = ctypes.CDLL(None, use_errno=True)


def registry_semaphore():
    """JACK's registry lock, made as JACK makes it when no server ever ran."""
    semid = libc.semget(SEMAPHORE_KEY, 0, 0)
    if semid == -1:
        semid = libc.semget(SEMAPHORE_KEY, 1, IPC_CREAT | IPC_EXCL | 0o666)
        if semid != -1:
            libc.semop(semid, ctypes.byref(SemBuf(0, 1, 0)), 1)
        else:
            semid = libc.semget(SEMAPHORE_KEY, 0, 0)
    return semid


def semaphore_add(semid, value, seconds):
    return libc.semtimedop(semid, ctypes.byref(SemBuf(0, value, SEM_UNDO)), 1,
                           ctypes.byref(TimeSpec(seconds, 0))) == 0


def is_live(pid, registry):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    try:
        with open(f"/proc/{pid}/maps") as maps:
            return any(line.rstrip("\n").endswith(registry) for line in maps)
    except OSError:
        return True  # cannot tell: kept


def server_entries(view):
    """(offset, pid, name) of each used server entry, or None for a layout this does not know."""
    if len(view) < HEADER.size:
        return None
    magic, _, _, _, header_length, _ = HEADER.unpack_from(view, 0)
    stride, rest = divmod(header_length - HEADER.size, SERVERS)
    if magic != MAGIC or rest != 0 or stride < 4 + 257 or header_length > len(view):
        return None
    entries = []
    for index in range(SERVERS):
        offset = HEADER.size + index * stride
        pid = struct.unpack_from("<i", view, offset)[0]
        if pid != 0:
            name = bytes(view[offset + 4:offset + stride]).split(b"\0")[0].decode(errors="replace")
            entries.append((offset, stride, pid, name))
    return entries


def reclaim(registry):
    try:
        fd = os.open(registry, os.O_RDWR)
    except FileNotFoundError:
        return 0
    except PermissionError:
        print(f"jack_registry: cannot write {registry}: left as it is", file=sys.stderr)
        return 0
    semid = registry_semaphore()
    if semid == -1 or not semaphore_add(semid, -1, 10):
        os.close(fd)
        print("jack_registry: JACK's registry lock did not come free: left as it is", file=sys.stderr)
        return 0
    try:
        size = os.fstat(fd).st_size
        if size == 0:
            return 0
        with mmap.mmap(fd, size) as view:
            entries = server_entries(view)
            if entries is None:
                print(f"jack_registry: {registry} has a layout this does not know: left as it is", file=sys.stderr)
                return 0
            freed = 0
            for offset, stride, pid, name in entries:
                if not is_live(pid, registry):
                    view[offset:offset + stride] = bytes(stride)
                    print(f"jack_registry: freed the entry of dead server {name!r} (process {pid})", file=sys.stderr)
                    freed += 1
            return freed
    finally:
        semaphore_add(semid, 1, 10)
        os.close(fd)


if __name__ == "__main__":
    reclaim(sys.argv[1] if len(sys.argv) > 1 else REGISTRY)
