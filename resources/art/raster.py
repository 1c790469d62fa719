"""A tiny anti-aliased rasteriser and the writers for BMP, ICO and WAV.

Shapes are predicates over sub-pixel coordinates; each pixel samples a fixed
4 x 4 grid, so the same script always produces the same bytes (no random
jitter, no dependence on an imaging library's version).
"""
import math
import struct
import zlib

SUB = 4
_OFFS = [(i + 0.5) / SUB for i in range(SUB)]


def rgb(hexstr, a=255):
    hexstr = hexstr.lstrip('#')
    return (int(hexstr[0:2], 16), int(hexstr[2:4], 16), int(hexstr[4:6], 16), a)


class Canvas:
    """RGBA pixels, straight (not premultiplied) alpha."""

    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h)]

    # -- compositing -------------------------------------------------
    def _blend(self, x, y, color, cover):
        if cover <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        p = self.px[y * self.w + x]
        sa = color[3] / 255.0 * cover
        da = p[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            return
        for i in range(3):
            p[i] = int(round((color[i] * sa + p[i] * da * (1 - sa)) / oa))
        p[3] = int(round(oa * 255))

    def fill(self, inside, bbox, color):
        x0, y0, x1, y1 = bbox
        x0 = max(0, int(math.floor(x0)))
        y0 = max(0, int(math.floor(y0)))
        x1 = min(self.w, int(math.ceil(x1)))
        y1 = min(self.h, int(math.ceil(y1)))
        n = SUB * SUB
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for oy in _OFFS:
                    for ox in _OFFS:
                        if inside(x + ox, y + oy):
                            hits += 1
                if hits:
                    self._blend(x, y, color, hits / n)

    # -- shapes (coordinates in pixels, edges on pixel borders) --------
    def rect(self, x0, y0, x1, y1, color, r=0.0):
        def inside(px, py):
            if px < x0 or px > x1 or py < y0 or py > y1:
                return False
            if r <= 0:
                return True
            cx = min(max(px, x0 + r), x1 - r)
            cy = min(max(py, y0 + r), y1 - r)
            return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
        self.fill(inside, (x0, y0, x1, y1), color)

    def frame(self, x0, y0, x1, y1, color, width=1.0, r=0.0):
        ri = max(0.0, r - width)

        def inside(px, py):
            if px < x0 or px > x1 or py < y0 or py > y1:
                return False
            cx = min(max(px, x0 + r), x1 - r)
            cy = min(max(py, y0 + r), y1 - r)
            if r > 0 and (px - cx) ** 2 + (py - cy) ** 2 > r * r:
                return False
            ix0, iy0, ix1, iy1 = x0 + width, y0 + width, x1 - width, y1 - width
            if px < ix0 or px > ix1 or py < iy0 or py > iy1:
                return True
            cx = min(max(px, ix0 + ri), ix1 - ri)
            cy = min(max(py, iy0 + ri), iy1 - ri)
            return ri > 0 and (px - cx) ** 2 + (py - cy) ** 2 > ri * ri
        self.fill(inside, (x0, y0, x1, y1), color)

    def circle(self, cx, cy, rad, color):
        self.fill(lambda px, py: (px - cx) ** 2 + (py - cy) ** 2 <= rad * rad,
                  (cx - rad, cy - rad, cx + rad, cy + rad), color)

    def ring(self, cx, cy, rad, width, color):
        ri = rad - width
        self.fill(lambda px, py: ri * ri < (px - cx) ** 2 + (py - cy) ** 2 <= rad * rad,
                  (cx - rad, cy - rad, cx + rad, cy + rad), color)

    def line(self, points, width, color):
        """A polyline of round-capped thick segments."""
        hw = width / 2.0
        segs = list(zip(points, points[1:]))

        def inside(px, py):
            for (ax, ay), (bx, by) in segs:
                dx, dy = bx - ax, by - ay
                ll = dx * dx + dy * dy
                t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
                qx, qy = ax + t * dx - px, ay + t * dy - py
                if qx * qx + qy * qy <= hw * hw:
                    return True
            return False
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.fill(inside, (min(xs) - hw, min(ys) - hw, max(xs) + hw, max(ys) + hw), color)

    def polygon(self, points, color):
        n = len(points)

        def inside(px, py):
            c = False
            j = n - 1
            for i in range(n):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), color)

    def vgradient(self, x0, y0, x1, y1, top, bottom, r=0.0):
        """A vertical gradient, one band per pixel row, clipped to a rounded rect."""
        for y in range(int(y0), int(math.ceil(y1))):
            t = 0.0 if y1 - y0 <= 1 else (y - y0) / (y1 - y0 - 1)
            c = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(4))

            def inside(px, py, yy=y):
                if px < x0 or px > x1 or py < max(y0, yy) or py > min(y1, yy + 1):
                    return False
                if r <= 0:
                    return True
                cx = min(max(px, x0 + r), x1 - r)
                cy = min(max(py, y0 + r), y1 - r)
                return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
            self.fill(inside, (x0, y, x1, y + 1), c)

    def put(self, x, y, color):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = list(color)

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                p = other.px[y * other.w + x]
                if p[3]:
                    self._blend(x + ox, y + oy, (p[0], p[1], p[2], 255), p[3] / 255.0)

    def flattened(self, bg):
        """Opaque copy over a background colour (for BMP output)."""
        out = Canvas(self.w, self.h, (bg[0], bg[1], bg[2], 255))
        out.paste(self, 0, 0)
        return out


# ---------------------------------------------------------------------------
# File writers
# ---------------------------------------------------------------------------

def bmp_bytes(canvas):
    """24 bits per pixel, bottom-up, BITMAPINFOHEADER; alpha is ignored."""
    w, h = canvas.w, canvas.h
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b, _ = canvas.px[y * w + x]
            row += bytes((b, g, r))
        row += b'\0' * (stride - len(row))
        rows.append(bytes(row))
    bits = b''.join(rows)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(bits), 0, 0, 14 + len(info))
    return header + info + bits


def _icon_image(canvas):
    w, h = canvas.w, canvas.h
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = canvas.px[y * w + x]
            xor += bytes((b, g, r, a))
    mstride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(mstride)
        for x in range(w):
            if canvas.px[y * w + x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    info = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + bytes(xor) + bytes(mask)


def ico_bytes(canvases):
    """One icon file holding every image given (32 bpp with AND mask)."""
    images = [_icon_image(c) for c in canvases]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for c, img in zip(canvases, images):
        out += struct.pack('<BBBBHHII', c.w % 256, c.h % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    return bytes(out)


def wav_bytes(samples, rate):
    """16-bit mono PCM from floats in -1..1."""
    data = b''.join(struct.pack('<h', int(round(max(-1.0, min(1.0, s)) * 32000))) for s in samples)
    fmt = struct.pack('<HHIIHH', 1, 1, rate, rate * 2, 2, 16)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(data)) + data
    return b'RIFF' + struct.pack('<I', len(body)) + body


def png_bytes(canvas):
    """Opaque RGB PNG, for looking at the art rather than shipping it."""
    raw = bytearray()
    for y in range(canvas.h):
        raw.append(0)
        for x in range(canvas.w):
            raw += bytes(canvas.px[y * canvas.w + x][:3])

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    head = struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
