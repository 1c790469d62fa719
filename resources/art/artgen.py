#!/usr/bin/env python3
"""Draws every bitmap, icon and sound of the language and sound modules.

    artgen.py --out DIR     write the files into DIR
    artgen.py --list        print the file names, one a line

The output depends on nothing but this script and raster.py, so two runs give
the same bytes; the build runs it and the resource scripts include its files.
"""
import argparse
import math
import os
import sys

# Keep the source tree clean: the build runs this script from it.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from raster import Canvas, rgb, bmp_bytes, ico_bytes, wav_bytes, png_bytes  # noqa: E402

OUTLINE = rgb('6f7580')
WHITE = rgb('ffffff')

LED = {
    'normal': (rgb('3fd65a'), rgb('c9f2cf')),
    'error': (rgb('f0332a'), rgb('ffc9c4')),
    'warning': (rgb('f5a623'), rgb('ffe6b8')),
}

HIGHLIGHT_FILL = rgb('ff5a1f', 95)
HIGHLIGHT_EDGE = rgb('e8380d')


# ---------------------------------------------------------------------------
# The printer, in a 75 x 60 frame
# ---------------------------------------------------------------------------

def draw_printer(c, state, ox=0.0, oy=0.0, s=1.0, paper=True):
    def X(v):
        return ox + v * s

    def Y(v):
        return oy + v * s
    led, lcd = LED[state]
    # Floor shadow keeps the printer from floating on the white card.
    c.rect(X(7), Y(50), X(68), Y(56), rgb('000000', 38), r=3 * s)
    # Top surface with the face-down output recess.
    c.polygon([(X(9), Y(17)), (X(66), Y(17)), (X(61), Y(9.5)), (X(14), Y(9.5))], rgb('e4e7eb'))
    c.line([(X(9), Y(17)), (X(14), Y(9.5)), (X(61), Y(9.5)), (X(66), Y(17))], 1.0 * s, OUTLINE)
    c.polygon([(X(20), Y(15.5)), (X(55), Y(15.5)), (X(52.5), Y(11)), (X(22.5), Y(11))], rgb('59606c'))
    if paper:
        c.polygon([(X(24), Y(12.5)), (X(51), Y(12.5)), (X(49), Y(3)), (X(26), Y(3))], WHITE)
        c.line([(X(24), Y(12.5)), (X(26), Y(3)), (X(49), Y(3)), (X(51), Y(12.5))], 0.9 * s, rgb('9aa0a8'))
        for ty in (5.5, 7.5, 9.5):
            c.line([(X(29), Y(ty)), (X(44 if ty < 9 else 38), Y(ty))], 0.8 * s, rgb('b9bec6'))
    # Body.
    c.vgradient(X(8), Y(16.5), X(67), Y(52), rgb('f6f7f9'), rgb('c3c7ce'), r=2.5 * s)
    c.frame(X(8), Y(16.5), X(67), Y(52), OUTLINE, width=1.0 * s, r=2.5 * s)
    c.line([(X(9.5), Y(22.5)), (X(65.5), Y(22.5))], 0.8 * s, rgb('a9aeb6'))
    # Multi-purpose (manual feed) slot.
    c.rect(X(14), Y(26), X(48), Y(31), rgb('474d57'), r=1.2 * s)
    c.rect(X(15.5), Y(27.2), X(46.5), Y(28.4), rgb('7c838e'))
    # Operation panel: display and status lamp.
    c.rect(X(51), Y(24.5), X(64), Y(36.5), rgb('373c45'), r=1.5 * s)
    c.rect(X(52.8), Y(26.3), X(62.2), Y(30.3), lcd)
    c.circle(X(57.5), Y(33.4), 4.2 * s, (led[0], led[1], led[2], 70))
    c.circle(X(57.5), Y(33.4), 2.3 * s, led)
    # Paper cassette.
    c.vgradient(X(11.5), Y(38.5), X(63.5), Y(50), rgb('e2e5e9'), rgb('b5bac2'), r=1.5 * s)
    c.frame(X(11.5), Y(38.5), X(63.5), Y(50), OUTLINE, width=0.9 * s, r=1.5 * s)
    c.rect(X(31), Y(42), X(44), Y(45.5), rgb('59606c'), r=1.5 * s)


# Every bitmap and icon is drawn for 100, 150 and 200 % screens from the same shapes;
# a size of n pixels at 100 % becomes px(n, scale) at the others, rounded as the
# programs round when they scale their layouts (half a pixel up).
SCALES = (100, 150, 200)
ICON_SIZES = (16, 20, 24, 32, 48, 64)


def px(n, scale):
    return (n * scale + 50) // 100


def icon_sizes(first):
    """The usual icon sizes, `first` leading: a program that loads an icon without a size
    gets the first image of the file."""
    return [first] + [s for s in ICON_SIZES if s != first]


def printer_bitmap(state, scale=100):
    c = Canvas(px(75, scale), px(60, scale), (255, 255, 255, 255))
    draw_printer(c, state, s=scale / 100.0)
    return c


class Zoom:
    """A canvas whose coordinates, radii and widths are given at 100 %."""

    def __init__(self, w, h, scale, bg=(0, 0, 0, 0)):
        self.scale = scale
        self.k = scale / 100.0
        self.c = Canvas(px(w, scale), px(h, scale), bg)

    def p(self, pts):
        return [(x * self.k, y * self.k) for x, y in pts]

    def rect(self, x0, y0, x1, y1, col, r=0.0):
        k = self.k
        self.c.rect(x0 * k, y0 * k, x1 * k, y1 * k, col, r * k)

    def frame(self, x0, y0, x1, y1, col, width=1.0, r=0.0):
        k = self.k
        self.c.frame(x0 * k, y0 * k, x1 * k, y1 * k, col, width * k, r * k)

    def polygon(self, pts, col):
        self.c.polygon(self.p(pts), col)

    def line(self, pts, w, col):
        self.c.line(self.p(pts), w * self.k, col)

    def circle(self, x, y, r, col):
        self.c.circle(x * self.k, y * self.k, r * self.k, col)

    def vgradient(self, x0, y0, x1, y1, top, bottom, r=0.0):
        k = self.k
        self.c.vgradient(x0 * k, y0 * k, x1 * k, y1 * k, top, bottom, r * k)

    def cell(self, x, y, col):
        """One pixel of a 100 % pixel drawing: a block of whole pixels at every scale."""
        x0, y0 = px(x, self.scale), px(y, self.scale)
        x1, y1 = px(x + 1, self.scale), px(y + 1, self.scale)
        for yy in range(y0, y1):
            for xx in range(x0, x1):
                self.c.put(xx, yy, col)


def arrow_right(c, tipx, y, color):
    c.polygon([(tipx, y), (tipx - 6.5, y - 4.5), (tipx - 6.5, y + 4.5)], color)


def arrow_down(c, x, tipy, color):
    c.polygon([(x, tipy), (x - 4.5, tipy - 6.5), (x + 4.5, tipy - 6.5)], color)


# The part overlays by number: what the status tables' part field names.
PARTS = ((6010, 'tray'), (6011, 'manual'), (6012, 'output'), (6013, 'cover'), (6014, 'toner'), (6015, 'drum'),
         (6016, 'waste'))


def part_overlay(part, scale=100):
    """Highlights the part of the printer that needs the user's hands."""
    c = Zoom(75, 60, scale)
    if part == 'tray':
        c.rect(10, 37, 65, 51.5, HIGHLIGHT_FILL, r=2.5)
        c.frame(10, 37, 65, 51.5, HIGHLIGHT_EDGE, width=2.0, r=2.5)
        arrow_right(c, 9.5, 44.2, HIGHLIGHT_EDGE)
    elif part == 'manual':
        c.rect(12.5, 24.5, 49.5, 32.5, HIGHLIGHT_FILL, r=2.0)
        c.frame(12.5, 24.5, 49.5, 32.5, HIGHLIGHT_EDGE, width=2.0, r=2.0)
        arrow_right(c, 12, 28.5, HIGHLIGHT_EDGE)
    elif part == 'output':
        c.polygon([(19, 17), (56, 17), (52, 1.5), (23, 1.5)], HIGHLIGHT_FILL)
        c.line([(19, 17), (23, 1.5), (52, 1.5), (56, 17), (19, 17)], 2.0, HIGHLIGHT_EDGE)
        arrow_right(c, 18.5, 9.5, HIGHLIGHT_EDGE)
    elif part == 'cover':
        # The top cover with the output recess: what opens to reach the inside.
        c.polygon([(8, 18), (67, 18), (61.5, 8.5), (13.5, 8.5)], HIGHLIGHT_FILL)
        c.line([(8, 18), (13.5, 8.5), (61.5, 8.5), (67, 18), (8, 18)], 2.0, HIGHLIGHT_EDGE)
        arrow_down(c, 37.5, 8, HIGHLIGHT_EDGE)
    elif part == 'toner':
        # The toner container behind the front, under the cover: a cartridge with its grip.
        c.rect(13, 17.5, 49, 24, HIGHLIGHT_FILL, r=1.5)
        c.frame(13, 17.5, 49, 24, HIGHLIGHT_EDGE, width=2.0, r=1.5)
        c.rect(27, 19.5, 35, 22, HIGHLIGHT_EDGE, r=1.0)
        arrow_right(c, 12.5, 20.8, HIGHLIGHT_EDGE)
    elif part == 'drum':
        # The drum unit: a roller across the body between the feed slot and the cassette.
        c.rect(13, 31.5, 49, 37.5, HIGHLIGHT_FILL, r=3.0)
        c.frame(13, 31.5, 49, 37.5, HIGHLIGHT_EDGE, width=2.0, r=3.0)
        c.line([(16, 34.5), (46, 34.5)], 1.2, HIGHLIGHT_EDGE)
        arrow_right(c, 12.5, 34.5, HIGHLIGHT_EDGE)
    elif part == 'waste':
        # The waste toner box at the right of the front, above the panel.
        c.rect(51, 16.5, 65.5, 24, HIGHLIGHT_FILL, r=1.5)
        c.frame(51, 16.5, 65.5, 24, HIGHLIGHT_EDGE, width=2.0, r=1.5)
        for x in (55, 58.2, 61.4):
            c.line([(x, 18.5), (x, 22)], 1.0, HIGHLIGHT_EDGE)
        arrow_down(c, 58.2, 16, HIGHLIGHT_EDGE)
    return c.c


# ---------------------------------------------------------------------------
# Status and small icons, drawn in a 32 unit square
# ---------------------------------------------------------------------------

class Scaled:
    def __init__(self, size):
        self.c = Canvas(size, size)
        self.k = size / 32.0

    def p(self, pts):
        return [(x * self.k, y * self.k) for x, y in pts]

    def circle(self, x, y, r, col):
        self.c.circle(x * self.k, y * self.k, r * self.k, col)

    def ring(self, x, y, r, w, col):
        self.c.ring(x * self.k, y * self.k, r * self.k, max(1.0, w * self.k), col)

    def line(self, pts, w, col):
        self.c.line(self.p(pts), max(1.2, w * self.k), col)

    def polygon(self, pts, col):
        self.c.polygon(self.p(pts), col)

    def rect(self, x0, y0, x1, y1, col, r=0.0):
        self.c.rect(x0 * self.k, y0 * self.k, x1 * self.k, y1 * self.k, col, r * self.k)

    def frame(self, x0, y0, x1, y1, col, w=1.0, r=0.0):
        self.c.frame(x0 * self.k, y0 * self.k, x1 * self.k, y1 * self.k, col, max(1.0, w * self.k), r * self.k)

    def vgradient(self, x0, y0, x1, y1, top, bottom, r=0.0):
        self.c.vgradient(x0 * self.k, y0 * self.k, x1 * self.k, y1 * self.k, top, bottom, r * self.k)


def disc(d, top, bottom, edge):
    d.vgradient(1.5, 1.5, 30.5, 30.5, top, bottom, r=14.5)
    d.ring(16, 16, 14.5, 1.1, edge)


def status_icon(kind, size):
    d = Scaled(size)
    if kind == 'ready':
        disc(d, rgb('4cc35c'), rgb('1f8a37'), rgb('17692a'))
        d.line([(9, 16.5), (14, 21.5), (23.5, 10.5)], 3.8, WHITE)
    elif kind == 'jam':
        disc(d, rgb('ee5247'), rgb('b51d17'), rgb('8c1410'))
        # A sheet folded like an accordion: paper caught in the printer.
        d.polygon([(7.5, 12), (12, 8.5), (16, 12), (20, 8.5), (24.5, 12),
                   (24.5, 22), (20, 18.5), (16, 22), (12, 18.5), (7.5, 22)], WHITE)
        for x in (12, 16, 20):
            d.line([(x, 8.5 if x != 16 else 12), (x, 18.5 if x != 16 else 22)], 1.3, rgb('e79a94'))
    elif kind == 'comm':
        disc(d, rgb('7889a1'), rgb('435369'), rgb('334053'))
        d.line([(5.5, 16), (12, 16)], 3.4, WHITE)
        d.line([(12, 11), (12, 21)], 3.0, WHITE)
        d.line([(20, 11), (20, 21)], 3.0, WHITE)
        d.line([(20, 16), (26.5, 16)], 3.4, WHITE)
        d.line([(14.5, 24), (17.5, 8)], 2.0, rgb('ffd24a'))
    elif kind == 'cover':
        disc(d, rgb('ee5247'), rgb('b51d17'), rgb('8c1410'))
        d.line([(16, 7.5), (16, 18)], 4.0, WHITE)
        d.circle(16, 23.8, 2.4, WHITE)
    elif kind == 'paper':
        disc(d, rgb('ee5247'), rgb('b51d17'), rgb('8c1410'))
        d.polygon([(10.5, 7.5), (18.5, 7.5), (22.5, 11.5), (22.5, 24.5), (10.5, 24.5)], WHITE)
        d.polygon([(18.5, 7.5), (22.5, 11.5), (18.5, 11.5)], rgb('f3b3ae'))
        d.line([(13, 15), (20, 15)], 1.4, rgb('d0524a'))
        d.line([(13, 18.5), (20, 18.5)], 1.4, rgb('d0524a'))
    elif kind == 'attention':
        d.polygon([(16, 2), (31, 29), (1, 29)], rgb('b37200'))
        d.polygon([(16, 4.6), (28.8, 27.6), (3.2, 27.6)], rgb('f8bb33'))
        d.line([(16, 11), (16, 19.5)], 3.6, rgb('3a2600'))
        d.circle(16, 23.8, 2.2, rgb('3a2600'))
    elif kind == 'blank':
        pass
    return d.c


def printer_icon(size, style):
    """The program icon and the tray icon choices."""
    if size <= 16:
        d = Scaled(size)
        if style == 'tile':
            d.rect(0.5, 0.5, 31.5, 31.5, rgb('2f6fd0'), r=6)
        elif style == 'badge':
            d.circle(16, 16, 15.5, rgb('2e9c48'))
        body_top = rgb('f4f5f7') if style == 'plain' else WHITE
        d.rect(9, 3, 23, 12, WHITE)
        d.frame(9, 3, 23, 12, rgb('6f7580'), w=2)
        d.rect(3, 11, 29, 25, body_top, r=3)
        d.frame(3, 11, 29, 25, rgb('4d535d') if style == 'plain' else rgb('1d3f75'), w=2, r=3)
        d.rect(7, 20, 25, 24, rgb('59606c'))
        d.circle(24, 15.5, 2.4, LED['normal'][0])
        return d.c
    c = Canvas(size, size)
    k = size / 32.0
    if style == 'tile':
        c.vgradient(0.5 * k, 0.5 * k, 31.5 * k, 31.5 * k, rgb('4b8ef0'), rgb('1f57b8'), r=6 * k)
    elif style == 'badge':
        c.vgradient(0.5 * k, 0.5 * k, 31.5 * k, 31.5 * k, rgb('45c062'), rgb('1e7d37'), r=15.5 * k)
    # The 75 x 60 printer fitted into the square.
    scale = (size - (6 if style != 'plain' else 0) * k) / 75.0
    ox = (size - 75 * scale) / 2.0
    oy = (size - 60 * scale) / 2.0
    draw_printer(c, 'normal', ox, oy, scale)
    return c


def toner_icon(size, alert):
    d = Scaled(size)
    d.vgradient(2, 9.5, 30, 23.5, rgb('5a606a'), rgb('1f2227'), r=4)
    d.frame(2, 9.5, 30, 23.5, rgb('16181c'), w=1.0, r=4)
    d.rect(27, 13, 31, 20, rgb('2b2f35'), r=1)
    label = rgb('e23b2f') if alert else rgb('eef0f2')
    d.rect(9, 11.5, 23, 21.5, label, r=1.5)
    if alert:
        d.line([(16, 13.2), (16, 17.6)], 2.2, WHITE)
        d.circle(16, 19.9, 1.2, WHITE)
    else:
        d.polygon([(16, 12.8), (19.2, 17.3), (12.8, 17.3)], rgb('1f2227'))
        d.circle(16, 17.6, 3.2, rgb('1f2227'))
    return d.c


def tray_group_icon(size):
    d = Scaled(size)
    d.rect(1, 4, 31, 26, rgb('dfe8f5'), r=2)
    d.frame(1, 4, 31, 26, rgb('51627a'), w=2, r=2)
    d.rect(1, 20, 31, 28, rgb('2b3a4f'), r=2)
    d.rect(19, 21.5, 26, 26.5, rgb('3fd65a'), r=1)
    d.rect(4, 22.5, 12, 25.5, rgb('8fa3bf'))
    return d.c


def sound_icon(size):
    d = Scaled(size)
    d.polygon([(3, 12), (9, 12), (17, 5), (17, 27), (9, 20), (3, 20)], rgb('3c4653'))
    c = d.c
    k = d.k
    for rad in (7.5, 12.5):
        cx, cy, r, w = 17 * k, 16 * k, rad * k, max(1.2, 2.4 * k)
        c.fill(lambda px, py, r=r, w=w: (px > cx + 1.5 * k) and (r - w) ** 2 < (px - cx) ** 2 + (py - cy) ** 2 <= r * r
               and abs(py - cy) < (px - cx) * 1.4,
               (cx, cy - r, cx + r, cy + r), rgb('2f6fd0'))
    return c


# ---------------------------------------------------------------------------
# Bitmaps for the preferences dialog and the consumables bar
# ---------------------------------------------------------------------------

DIGITS = {
    '0': ['111', '101', '101', '101', '111'], '1': ['010', '110', '010', '010', '111'],
    '2': ['111', '001', '111', '100', '111'], '3': ['111', '001', '111', '001', '111'],
    '4': ['101', '101', '111', '001', '001'], '5': ['111', '100', '111', '001', '111'],
    '6': ['111', '100', '111', '101', '111'], '7': ['111', '001', '010', '010', '010'],
    '8': ['111', '101', '111', '101', '111'], '9': ['111', '101', '111', '001', '111'],
    ':': ['0', '1', '0', '1', '0'],
}


def pixel_text(c, x, y, text, color):
    for ch in text:
        glyph = DIGITS[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == '1':
                    c.cell(x + gx, y + gy, color)
        x += len(glyph[0]) + 1


def tray_picture(icon_style, scale=100):
    """A notification area, with the chosen icon or without one."""
    w, h = 88, 30
    c = Zoom(w, h, scale, (255, 255, 255, 255))
    c.c.vgradient(0, 0, c.c.w, c.c.h, rgb('3a4c66'), rgb('1c2737'))
    c.rect(0, 0, w, 1, rgb('5d7394'))
    # Two neighbours that are always there, then the clock.
    c.rect(8, 8, 22, 22, rgb('7d8ea8', 140), r=2)
    c.rect(28, 8, 42, 22, rgb('7d8ea8', 140), r=2)
    pixel_text(c, 68, 12, '10:30', rgb('e9eef5'))
    if icon_style is None:
        c.frame(46.5, 6.5, 63.5, 23.5, rgb('7d8ea8'), width=1.0, r=2)
    else:
        icon = printer_icon(px(16, scale), icon_style)
        c.c.paste(icon, px(47, scale), px(7, scale))
    return c.c


def notify_states(scale=100):
    """Images 0, 1 and 2 of the notification list: off, on, once a day."""
    navy = (0, 0, 128, 255)
    n = px(16, scale)
    art = Zoom(48, 16, scale)
    art.c = Canvas(3 * n, n)
    d = Zoom(16, 16, scale)
    d.circle(8, 8, 6.5, rgb('9aa0a8'))
    d.line([(5, 8), (11, 8)], 2.2, WHITE)
    art.c.paste(d.c, 0, 0)
    d = Zoom(16, 16, scale)
    d.circle(8, 8, 6.5, rgb('2e9c48'))
    d.line([(4.8, 8.3), (7.2, 10.7), (11.4, 5.6)], 2.0, WHITE)
    art.c.paste(d.c, n, 0)
    d = Zoom(16, 16, scale)
    d.rect(2.5, 3, 13.5, 14, WHITE)
    d.frame(2.5, 3, 13.5, 14, rgb('2f6fd0'), width=1.0)
    d.rect(2.5, 3, 13.5, 6, rgb('2f6fd0'))
    pixel_text(d, 7, 7, '1', rgb('1c2737'))
    art.c.paste(d.c, 2 * n, 0)
    # The image list masks by colour: no half-transparent edge may blend
    # into the mask colour, or a navy fringe shows around each image.
    out = Canvas(art.c.w, art.c.h, navy)
    face = (240, 240, 240)
    for i, p in enumerate(art.c.px):
        if p[3] >= 128:
            a = p[3] / 255.0
            out.px[i] = [int(round(p[j] * a + face[j] * (1 - a))) for j in range(3)] + [255]
    return out


def gauge_mask(scale=100):
    """60 x 15 at 100 %; magenta is where the level bar shows through. The frame and the
    ticks are hairlines at every scale: the mask takes no blended edge, so the larger
    sizes get finer lines instead of fatter ones."""
    w, h = px(60, scale), px(15, scale)
    c = Canvas(w, h, (255, 0, 255, 255))
    edge = rgb('5a5f68')
    for x in range(w):
        c.put(x, 0, edge)
        c.put(x, h - 1, edge)
    for y in range(h):
        c.put(0, y, edge)
        c.put(w - 1, y, edge)
    for x in (12, 24, 36, 47):
        for y in range(1, h - 1):
            c.put(px(x, scale), y, rgb('9097a1'))
    return c


# ---------------------------------------------------------------------------
# Sounds
# ---------------------------------------------------------------------------

RATE = 22050


def tone(freq, dur, vol=0.6):
    n = int(RATE * dur)
    out = []
    attack = int(RATE * 0.008)
    release = int(RATE * 0.04)
    for i in range(n):
        env = 1.0
        if i < attack:
            env = i / attack
        elif i > n - release:
            env = max(0.0, (n - i) / release)
        t = i / RATE
        s = math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t)
        out.append(vol * env * s / 1.25)
    return out


def silence(dur):
    return [0.0] * int(RATE * dur)


def comm_error_sound():
    # Falling pair: something went away.
    return tone(880, 0.16) + silence(0.04) + tone(587, 0.26)


def error_sound():
    # Three short even beeps: look at the printer.
    s = []
    for _ in range(3):
        s += tone(988, 0.09) + silence(0.07)
    return s


# ---------------------------------------------------------------------------

def scaled_name(name, scale):
    """printer5000.bmp at 150 % is printer5000-150.bmp."""
    base, ext = os.path.splitext(name)
    return name if scale == 100 else '%s-%d%s' % (base, scale, ext)


def outputs():
    """File name -> function returning its bytes."""
    out = {}
    bitmaps = {}
    for num, state in ((5000, 'normal'), (5001, 'error'), (5002, 'warning')):
        bitmaps['printer%d.bmp' % num] = lambda sc, st=state: printer_bitmap(st, sc)
    bitmaps['tray500.bmp'] = lambda sc: tray_picture(None, sc)
    for num, style in ((501, 'plain'), (502, 'tile'), (503, 'badge')):
        bitmaps['tray%d.bmp' % num] = lambda sc, st=style: tray_picture(st, sc)
    bitmaps['notify400.bmp'] = notify_states
    bitmaps['gauge585.bmp'] = gauge_mask
    for name, draw in bitmaps.items():
        for scale in SCALES:
            out[scaled_name(name, scale)] = lambda d=draw, sc=scale: bmp_bytes(d(sc))
    # Icons hold every size in one file; the overlays, which cover the printer picture,
    # hold its three sizes.
    for num, part in PARTS:
        out['part%d.ico' % num] = lambda p=part: ico_bytes([part_overlay(p, sc) for sc in SCALES])
    for num, kind in ((6000, 'ready'), (6001, 'jam'), (6002, 'comm'), (6003, 'cover'),
                      (6004, 'paper'), (6005, 'attention')):
        out['status%d.ico' % num] = lambda k=kind: ico_bytes([status_icon(k, s) for s in icon_sizes(32)])
    out['blink765.ico'] = lambda: ico_bytes([status_icon('blank', s) for s in icon_sizes(32)])
    out['program621.ico'] = lambda: ico_bytes([printer_icon(s, 'plain') for s in icon_sizes(32)])
    for num, style in ((700, 'plain'), (701, 'tile'), (702, 'badge')):
        out['tray%d.ico' % num] = lambda st=style: ico_bytes([printer_icon(s, st) for s in icon_sizes(32)])
    out['toner730.ico'] = lambda: ico_bytes([toner_icon(s, False) for s in icon_sizes(16)])
    out['toner766.ico'] = lambda: ico_bytes([toner_icon(s, True) for s in icon_sizes(16)])
    out['traygroup611.ico'] = lambda: ico_bytes([tray_group_icon(s) for s in icon_sizes(16)])
    out['sound612.ico'] = lambda: ico_bytes([sound_icon(s) for s in icon_sizes(16)])
    out['comm7000.wav'] = lambda: wav_bytes(comm_error_sound(), RATE)
    out['error7001.wav'] = lambda: wav_bytes(error_sound(), RATE)
    return out


def contact_sheet(zoom=3):
    """Every picture at once, enlarged, for a person to look at."""
    images = [printer_bitmap(st) for st in ('normal', 'error', 'warning')]
    for _, part in PARTS:
        c = printer_bitmap('error')
        c.paste(part_overlay(part), 0, 0)
        images.append(c)
    for size in (48, 32, 16):
        images += [status_icon(k, size) for k in ('ready', 'jam', 'comm', 'cover', 'paper', 'attention')]
        images += [printer_icon(size, st) for st in ('plain', 'tile', 'badge')]
    for size in (32, 16):
        images += [toner_icon(size, False), toner_icon(size, True)]
    images += [tray_group_icon(16), sound_icon(16)]
    images += [tray_picture(st) for st in (None, 'plain', 'tile', 'badge')]
    images += [notify_states(), gauge_mask()]
    # The 200 % renders, for comparing them with the 100 % pictures above.
    for _, part in PARTS:
        c = printer_bitmap('error', 200)
        c.paste(part_overlay(part, 200), 0, 0)
        images.append(c)
    images += [tray_picture('tile', 200), notify_states(200), gauge_mask(200)]
    width, x, y, row = 1200, 6, 6, 0
    places = []
    for im in images:
        if x + im.w * zoom > width:
            x, y, row = 6, y + row + 6, 0
        places.append((im, x, y))
        x += im.w * zoom + 6
        row = max(row, im.h * zoom)
    sheet = Canvas(width, y + row + 6, (236, 236, 236, 255))
    for im, ox, oy in places:
        for py in range(im.h):
            for px in range(im.w):
                p = im.px[py * im.w + px]
                if not p[3]:
                    continue
                for dy in range(zoom):
                    for dx in range(zoom):
                        sheet._blend(ox + px * zoom + dx, oy + py * zoom + dy, (p[0], p[1], p[2], 255), p[3] / 255.0)
    return png_bytes(sheet)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out')
    ap.add_argument('--list', action='store_true')
    ap.add_argument('--sheet', help='write a PNG contact sheet of every picture')
    args = ap.parse_args()
    if args.sheet:
        with open(args.sheet, 'wb') as f:
            f.write(contact_sheet())
        return 0
    files = outputs()
    if args.list:
        print('\n'.join(sorted(files)))
        return 0
    if not args.out:
        ap.error('--out or --list')
    os.makedirs(args.out, exist_ok=True)
    for name in sorted(files):
        data = files[name]()
        path = os.path.join(args.out, name)
        # Leave an unchanged file alone so that the modules are not relinked.
        if os.path.exists(path):
            with open(path, 'rb') as f:
                if f.read() == data:
                    continue
        with open(path, 'wb') as f:
            f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main())
