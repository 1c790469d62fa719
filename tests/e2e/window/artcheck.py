"""Compares what a control draws on the screen with the art generator's own render of the
picture for the screen's DPI, read from the files the build drew (<build>/resources/art).

A render matches when the mean difference per colour channel, at the best placement of
the picture inside the control, is at most TOLERANCE. Above 96 DPI the check also proves
that it could tell: the 100 % picture stretched to the same size must lie clearly further
from the screen than the render does, so a window that stretches its 100 % art fails."""

import os
import struct
import subprocess

import pwte2e

TOLERANCE = 4.0
# How much further the stretched 100 % picture must be from the screen than the render.
MARGIN = 2.5
MAGENTA = (255, 0, 255)


def art_scale(dpi):
    """The art set a window of this DPI uses: 100, 150 or 200 %."""
    return 100 if dpi <= 96 else 150 if dpi <= 144 else 200


def scaled_name(name, scale):
    base, ext = os.path.splitext(name)
    return name if scale == 100 else "%s-%d%s" % (base, scale, ext)


class Image:
    def __init__(self, w, h, px):
        self.w, self.h, self.px = w, h, px  # px: list of (r, g, b, a)

    def at(self, x, y):
        return self.px[y * self.w + x]

    def over(self, background):
        """Opaque copy over a background colour (or another image of the same size)."""
        out = []
        for i, (r, g, b, a) in enumerate(self.px):
            bg = background.px[i] if isinstance(background, Image) else background
            k = a / 255.0
            out.append(tuple(int(round(c * k + d * (1 - k))) for c, d in zip((r, g, b), bg[:3])) + (255,))
        return Image(self.w, self.h, out)

    def solid(self, marker=MAGENTA):
        """Pixels that are not wholly opaque become marker (to be skipped)."""
        return Image(self.w, self.h, [p if p[3] == 255 else marker + (255,) for p in self.px])

    def stretched(self, w, h):
        """Nearest-neighbour enlargement: what a window shows when it stretches this picture."""
        return Image(w, h, [self.px[(y * self.h // h) * self.w + (x * self.w // w)] for y in range(h) for x in range(w)])


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    w, h, _, bits = struct.unpack_from("<iiHH", data, 18)
    assert bits == 24, (path, bits)
    stride = (w * 3 + 3) & ~3
    px = []
    for y in range(h):
        row = offset + (h - 1 - y) * stride
        for x in range(w):
            b, g, r = data[row + 3 * x: row + 3 * x + 3]
            px.append((r, g, b, 255))
    return Image(w, h, px)


def read_ico(path, width, height=None):
    """The image of exactly this size in an icon file; None when there is none."""
    height = height or width
    with open(path, "rb") as f:
        data = f.read()
    count, = struct.unpack_from("<H", data, 4)
    for i in range(count):
        _, _, _, _, _, _, _, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        _, w, h2, _, bits = struct.unpack_from("<IiiHH", data, offset)
        if (w, h2 // 2) != (width, height):
            continue
        assert bits == 32, (path, bits)
        px = []
        base = offset + 40
        for y in range(height):
            row = base + (height - 1 - y) * w * 4
            for x in range(w):
                b, g, r, a = data[row + 4 * x: row + 4 * x + 4]
                px.append((r, g, b, a))
        return Image(w, height, px)
    return None


def difference(screen, ref, ox, oy, skip=None):
    """Mean absolute channel difference of ref placed at (ox, oy) on screen, over the part
    of ref that lies on the screen (a picture in a bordered control is cut by the border)."""
    total = n = 0
    for y in range(max(0, -oy), min(ref.h, screen.h - oy)):
        for x in range(max(0, -ox), min(ref.w, screen.w - ox)):
            p = ref.px[y * ref.w + x]
            if skip is not None and p[:3] == skip:
                continue
            q = screen.px[(y + oy) * screen.w + x + ox]
            total += abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2])
            n += 3
    return total / n if n else 1e9


def best_difference(screen, ref, places=None, skip=None):
    """The best placement: among `places`, or anywhere ref fits wholly on the screen."""
    if places is None:
        if ref.w > screen.w or ref.h > screen.h:
            return 1e9, None
        places = [(x, y) for y in range(screen.h - ref.h + 1) for x in range(screen.w - ref.w + 1)]
    best = (1e9, None)
    for ox, oy in places:
        d = difference(screen, ref, ox, oy, skip)
        if d < best[0]:
            best = (d, (ox, oy))
    return best


class Art:
    def __init__(self, t):
        self.t = t
        self.dir = os.path.join(t.build, "resources", "art")
        self.shots = 0

    def path(self, name, scale=100):
        path = os.path.join(self.dir, scaled_name(name, scale))
        if not os.path.exists(path):
            raise pwte2e.Failure("no render %s" % path)
        return path

    def grab(self, win, control_id):
        """What the control's client area shows now, as an opaque image."""
        x, y, w, h = win.client(control_id)
        self.shots += 1
        png = self.t.artifact("crop-%d-%d.png" % (control_id, self.shots))
        subprocess.run(["import", "-display", self.t.display, "-window", "root", "-crop",
                        "%dx%d+%d+%d" % (w, h, x, y), "+repage", png], check=True, timeout=60,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        raw = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], check=True, timeout=60,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE).stdout
        os.remove(png)
        assert len(raw) == w * h * 3, (control_id, len(raw), w, h)
        return Image(w, h, [tuple(raw[i:i + 3]) + (255,) for i in range(0, len(raw), 3)])

    def verdict(self, what, screen, refs, stretched, dpi, places=None, skip=None):
        """refs: the renders any of which may be on the screen; stretched: the same
        pictures made from the 100 % art."""
        got, at = min(best_difference(screen, r, places, skip) for r in refs)
        assert got <= TOLERANCE, "%s: the screen differs from the %d %% render by %.1f per channel" % (
            what, art_scale(dpi), got)
        if art_scale(dpi) > 100:
            wrong = min(best_difference(screen, r, places, skip)[0] for r in stretched)
            assert wrong > max(MARGIN * got, TOLERANCE), \
                "%s: a stretched 100 %% picture (%.1f) would pass as well as the render (%.1f)" % (what, wrong, got)
        print("%s at %d DPI: render %.2f%s" % (what, dpi, got, "" if art_scale(dpi) == 100 else ", stretched 100 %% %.2f" % wrong))
        return at

    def check_bitmap(self, win, control_id, name, dpi, overlay=None):
        scale = art_scale(dpi)
        ref, small = read_bmp(self.path(name, scale)), read_bmp(self.path(name))
        refs, stretched = [ref], [small.stretched(ref.w, ref.h)]
        if overlay:
            # The overlay blinks: the screen shows the picture with it or without it.
            icon_w, icon_h = (v * scale // 100 + (1 if v * scale % 100 >= 50 else 0) for v in (75, 60))
            ov, ov_small = read_ico(self.path(overlay), icon_w, icon_h), read_ico(self.path(overlay), 75, 60)
            assert ov is not None, (overlay, icon_w, icon_h)
            refs.append(ov.over(ref))
            stretched.append(ov_small.over(small).stretched(ref.w, ref.h))
        screen = self.grab(win, control_id)
        if overlay:
            # Until the overlay's phase is caught: it is the part of the art under test.
            for _ in range(20):
                if best_difference(screen, refs[1], [(0, 0)])[0] <= TOLERANCE:
                    refs, stretched = refs[1:], stretched[1:]
                    break
                screen = self.grab(win, control_id)
            else:
                raise pwte2e.Failure("%s: the overlay %s was never seen" % (name, overlay))
        return self.verdict("%s in %d" % (name, control_id), screen, refs, stretched, dpi, [(0, 0)])

    def check_icon(self, win, control_id, name, base, dpi):
        """An icon control showing the icon that is base pixels at 96 DPI."""
        size = (base * dpi + 48) // 96
        # Windows shares icons between processes; Wine keeps an icon's bitmaps in the
        # process that made it (error 1402 here), and there the screen alone tells.
        rc, lines = self.t.probe.call("iconsize", win.handle, str(control_id), allow=(0, 1))
        if rc == 0:
            assert lines[0] == "%d\t%d" % (size, size), (name, control_id, lines, size)
        screen = self.grab(win, control_id)
        face = screen.at(0, 0)
        icon, small = read_ico(self.path(name), size), read_ico(self.path(name), base)
        assert icon is not None and small is not None, (name, size)
        return self.verdict("%s in %d" % (name, control_id), screen, [icon.over(face)],
                            [small.stretched(size, size).over(face)], dpi)

    def check_masked(self, win, control_id, name, dpi):
        """A masked level bar: the picture everywhere but where it lets the bar through."""
        scale = art_scale(dpi)
        ref, small = read_bmp(self.path(name, scale)), read_bmp(self.path(name))
        screen = self.grab(win, control_id)
        return self.verdict("%s in %d" % (name, control_id), screen, [ref], [small.stretched(ref.w, ref.h)], dpi,
                            places=[(0, 0)], skip=MAGENTA)

    def check_picker(self, win, control_id, names, base, dpi):
        """The picker's icons, base pixels at 96 DPI, spread evenly over the control."""
        size = (base * dpi + 48) // 96
        screen = self.grab(win, control_id)
        face = screen.at(1, 1)
        gap = (screen.w - len(names) * size) // (len(names) + 1)
        for i, name in enumerate(names):
            icon, small = read_ico(self.path(name), size), read_ico(self.path(name), base)
            assert icon is not None and small is not None, (name, size)
            x0, y0 = gap + i * (size + gap), (screen.h - size) // 2
            places = [(x0 + dx, y0 + dy) for dx in range(-8, 9) for dy in range(-8, 9)]
            # The image list draws through a one-bit mask: only the icon's opaque pixels
            # come out as drawn.
            self.verdict("%s in %d" % (name, control_id), screen, [icon.solid()],
                         [small.stretched(size, size).solid()], dpi, places=places, skip=MAGENTA)
