#!/usr/bin/env python3
"""Writes the seeds of fuzz_instance_input: the request packets that copies really send
and instance tables as a running copy leaves them. Run it from this folder."""
import os
import struct

RECORD = 920


def packet(request):
    data = bytes([request, 0])
    return struct.pack("<6I16x", 40 + len(data), 40, 0, 520, 0, len(data)) + data


def record(key, port, user, status_window=0, prefs_window=0):
    r = bytearray(RECORD)
    r[0:len(key)] = key
    r[320:320 + len(port)] = port
    r[640:640 + len(user)] = user
    struct.pack_into("<4I", r, 904, status_window, prefs_window, 0, 0)
    return bytes(r)


def table_input(key, user, records):
    return bytes([len(key), len(user)]) + key + user + b"".join(records)


END = b"\xff" + bytes(RECORD - 1)
FREE = bytes(RECORD)
seeds = {
    "show_request": packet(9),
    "monitor_request": packet(8),
    # A new table: only the end mark.
    "new_table": table_input(b"Office Laser", b"anna", [END]),
    # The printer registered by its status window; a second user's record after it.
    "registered": table_input(b"Office Laser", b"anna", [
        record(b"Office Laser", b"BARS1:", b"anna", status_window=0x1004C),
        record(b"Office Laser", b"BARS1:", b"ben", prefs_window=0x20032), END]),
    # A freed record before the end mark, to be reused.
    "freed_record": table_input(b"Lab Printer", b"ben", [
        FREE, record(b"Office Laser", b"BARS1:", b"anna", status_window=0x1004C), END]),
}
for name, data in seeds.items():
    with open(os.path.join("instance_input", name), "wb") as f:
        f.write(data)
