"""The art generator: byte-for-byte the same on two runs, and every file is
what its name promises (size, format), read back with independent parsers."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

ARTGEN = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
# Where to keep the contact sheet for a person to look at.
SHEET = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None


def read_all(out):
    files = {}
    for n in sorted(os.listdir(out)):
        with open(os.path.join(out, n), 'rb') as f:
            files[n] = f.read()
    return files


def run(out):
    subprocess.run([sys.executable, ARTGEN, '--out', out], check=True)
    return read_all(out)


class ArtGenerator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            # A different working directory and hash seed must not matter.
            cls.first = run(a)
            env = dict(os.environ, PYTHONHASHSEED='12345')
            subprocess.run([sys.executable, ARTGEN, '--out', b], check=True, cwd=a, env=env)
            cls.second = read_all(b)
        listed = subprocess.run([sys.executable, ARTGEN, '--list'], check=True,
                                capture_output=True, text=True).stdout.split()
        cls.listed = sorted(listed)

    def test_two_runs_give_the_same_bytes(self):
        self.assertEqual(sorted(self.first), sorted(self.second))
        for name in self.first:
            self.assertEqual(self.first[name], self.second[name], name)

    def test_list_names_exactly_the_files_written(self):
        self.assertEqual(self.listed, sorted(self.first))

    def test_bitmaps(self):
        # Each bitmap at 100 %, and its 150 % and 200 % renders, sized as the programs
        # scale the 100 % layout (half a pixel up).
        sizes = {'printer5000': (75, 60), 'printer5001': (75, 60), 'printer5002': (75, 60),
                 'gauge585': (60, 15), 'notify400': (48, 16), 'tray500': (88, 30), 'tray503': (88, 30)}
        for base, (w0, h0) in sizes.items():
            for suffix, scale in (('', 100), ('-150', 150), ('-200', 200)):
                name = base + suffix + '.bmp'
                w, h = (w0 * scale + 50) // 100, (h0 * scale + 50) // 100
                data = self.first[name]
                self.assertEqual(data[:2], b'BM', name)
                size, = struct.unpack_from('<I', data, 2)
                self.assertEqual(size, len(data), name)
                bw, bh, planes, bits = struct.unpack_from('<iiHH', data, 18)
                self.assertEqual((bw, bh, planes, bits), (w, h, 1, 24), name)
                self.assertEqual(len(data), 54 + ((w * 3 + 3) & ~3) * h, name)

    def test_larger_renders_are_drawn_not_enlarged(self):
        # A 200 % render that were the 100 % one with every pixel doubled would look
        # blocky on the screen it is for.
        for name in ('printer5000', 'notify400', 'tray501'):
            small, large = self.pixels(name + '.bmp'), self.pixels(name + '-200.bmp')
            w, h = len(large[0]), len(large)
            doubled = sum(1 for y in range(h) for x in range(w) if large[y][x] != small[y // 2][x // 2])
            self.assertGreater(doubled, w * h // 20, name)

    def pixels(self, name):
        data = self.first[name]
        w, h = struct.unpack_from('<ii', data, 18)
        stride = (w * 3 + 3) & ~3
        return [[data[54 + (h - 1 - y) * stride + 3 * x: 57 + (h - 1 - y) * stride + 3 * x] for x in range(w)]
                for y in range(h)]

    def test_icons(self):
        for name, data in self.first.items():
            if not name.endswith('.ico'):
                continue
            reserved, kind, count = struct.unpack_from('<HHH', data, 0)
            self.assertEqual((reserved, kind), (0, 1), name)
            self.assertGreater(count, 0, name)
            for i in range(count):
                w, h, _, _, planes, bits, nbytes, offset = struct.unpack_from('<BBBBHHII', data, 6 + 16 * i)
                self.assertLessEqual(offset + nbytes, len(data), name)
                hdr, dw, dh = struct.unpack_from('<Iii', data, offset)
                self.assertEqual((hdr, dw, dh), (40, w, 2 * h), name)
                mask = ((w + 31) // 32) * 4 * h
                self.assertEqual(nbytes, 40 + w * h * 4 + mask, name)
        for name, data in self.first.items():
            if name.endswith('.ico'):
                count, = struct.unpack_from('<H', data, 4)
                sizes = sorted(struct.unpack_from('<BB', data, 6 + 16 * i) for i in range(count))
                want = [(75, 60), (113, 90), (150, 120)] if name.startswith('part') else \
                    [(s, s) for s in (16, 20, 24, 32, 48, 64)]
                self.assertEqual(sizes, want, name)
        # What a program gets when it loads an icon without a size: the status icons at
        # 32 pixels, the toner icons at 16, as before there were more sizes.
        self.assertEqual(struct.unpack_from('<BB', self.first['status6000.ico'], 6), (32, 32))
        self.assertEqual(struct.unpack_from('<BB', self.first['toner730.ico'], 6), (16, 16))

    def test_overlays_leave_most_of_the_printer_visible(self):
        # An overlay covers its part only: most of its pixels are see-through.
        for name in ['part%d.ico' % n for n in range(6010, 6017)]:
            data = self.first[name]
            _, _, _, _, _, _, nbytes, offset = struct.unpack_from('<BBBBHHII', data, 6)
            px = data[offset + 40: offset + 40 + 75 * 60 * 4]
            clear = sum(1 for i in range(3, len(px), 4) if px[i] == 0)
            self.assertGreater(clear, 75 * 60 // 2, name)
            self.assertLess(clear, 75 * 60, name)

    def test_sounds(self):
        for name in ('comm7000.wav', 'error7001.wav'):
            data = self.first[name]
            self.assertEqual((data[:4], data[8:12]), (b'RIFF', b'WAVE'), name)
            riff, = struct.unpack_from('<I', data, 4)
            self.assertEqual(riff + 8, len(data), name)
            fmt, channels, rate, _, align, bits = struct.unpack_from('<HHIIHH', data, 20)
            self.assertEqual((fmt, channels, bits, align), (1, 1, 16, 2), name)
            length, = struct.unpack_from('<I', data, 40)
            seconds = length / (rate * 2)
            self.assertTrue(0.2 < seconds < 1.5, (name, seconds))
            peak = max(abs(v) for v in struct.unpack_from('<%dh' % (length // 2), data, 44))
            self.assertGreater(peak, 8000, name)

    @unittest.skipUnless(SHEET, 'no place for the contact sheet')
    def test_contact_sheet(self):
        os.makedirs(os.path.dirname(SHEET), exist_ok=True)
        subprocess.run([sys.executable, ARTGEN, '--sheet', SHEET], check=True)
        with open(SHEET, 'rb') as f:
            data = f.read()
        self.assertEqual(data[:8], b'\x89PNG\r\n\x1a\n')
        w, h = struct.unpack_from('>II', data, 16)
        self.assertEqual(w, 1200)
        self.assertGreater(h, 300)


if __name__ == '__main__':
    unittest.main()
