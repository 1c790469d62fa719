#!/usr/bin/env python3
"""Writes seed inputs for fuzz_status_reply: six bytes of choices (channel pick, option
code, notification bits) followed by a well-formed status reply."""
import os
import sys


def reply(code, activity=0, mode=0, detail=0, condition=0, host=b""):
    r = bytearray(251)
    r[0], r[3], r[16], r[17], r[36] = 0xFF, 0xF7, 0xC2, activity, mode
    r[18:20] = code.to_bytes(2, "little")
    r[41:43] = detail.to_bytes(2, "little")
    r[117:119] = condition.to_bytes(2, "big")
    r[45:45 + len(host)] = host
    return bytes(r)


SEEDS = [
    reply(2571, condition=0x4041, host=b"PC2"),
    reply(2004, detail=1, host=b"PC2"),
    reply(4011, activity=1, detail=5, host=b"PC1"),
    reply(6123, detail=0x6321, condition=0x3C7, host=b"192.168.0.10"),
    reply(16, activity=2),
    reply(1, host=b"\\\\PC1"),
    reply(3000, detail=5, host=b"X" * 64),
]
PREFIXES = [bytes([0, 0, 0, 0, 0, 0x21]), bytes([0x1C, 0xE8, 0x03, 0, 0, 0x65])]

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "status_reply")
os.makedirs(out, exist_ok=True)
for i, seed in enumerate(SEEDS):
    for j, prefix in enumerate(PREFIXES):
        with open(os.path.join(out, "seed%d_%d" % (i, j)), "wb") as f:
            f.write(prefix + seed)
