#!/usr/bin/env python3
"""Writes the model's halftone block (1984 bytes) for the driver's rendering component.

The header names two screens, each a tone curve and a threshold matrix, and one
resolution table that points at both. Curves are gamma curves; matrices are
ordered-dither (Bayer) matrices, so every threshold level is used equally often.
"""
import struct
import sys

SIZE = 1984
CURVE_A, CURVE_B = 112, 368
MATRIX_32, MATRIX_16 = 624, 1648
SCREENS, RESOLUTIONS = 1904, 1952


def tone_curve(gamma):
    # Rounded gamma curve: starts at 0, ends at 255, never falls.
    return bytes(round(255 * (i / 255) ** gamma) for i in range(256))


def bayer(order):
    """Bayer index matrix of side 2**order, values 0 .. side*side-1, each once."""
    m = [[0]]
    for _ in range(order):
        n = len(m)
        m = [[4 * m[y % n][x % n] + (0, 2, 3, 1)[(y // n) * 2 + (x // n)]
              for x in range(2 * n)] for y in range(2 * n)]
    return m


def threshold_matrix(order):
    # Spreads the Bayer indices over the byte range; a 32x32 matrix uses each of
    # the 256 levels four times, a 16x16 matrix each level once.
    m = bayer(order)
    cells = len(m) * len(m)
    return bytes(v * 256 // cells for row in m for v in row)


def halftone_block():
    block = bytearray(SIZE)

    def put(offset, fmt, *values):
        struct.pack_into("<" + fmt, block, offset, *values)

    block[0:4] = b"KRTT"
    put(4, "HH", 16, 1024)
    put(8, "I", 24)
    put(16, "I", 64)
    put(32, "H", 0x8006)
    put(48, "I", 4)
    put(80, "HHHHI", 16, 1, 1, 0, RESOLUTIONS)
    put(96, "HHHHI", 16, 0, 1, 0, RESOLUTIONS)
    block[CURVE_A:CURVE_A + 256] = tone_curve(0.85)
    block[CURVE_B:CURVE_B + 256] = tone_curve(1.25)
    block[MATRIX_32:MATRIX_32 + 1024] = threshold_matrix(5)
    block[MATRIX_16:MATRIX_16 + 256] = threshold_matrix(4)
    screens = [(CURVE_B, MATRIX_16, 106, 16, 16, 128),
               (CURVE_B, MATRIX_16, 106, 16, 16, 128),
               (CURVE_A, MATRIX_32, 53, 32, 32, 512)]
    for i, s in enumerate(screens):
        put(SCREENS + 16 * i, "IIHHHH", *s)
    for i, (dpi, count, offset) in enumerate([(600, 3, SCREENS), (0, 3, SCREENS)]):
        put(RESOLUTIONS + 16 * i, "HHI8x", dpi, count, offset)
    assert len(block) == SIZE
    return bytes(block)


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(halftone_block())
