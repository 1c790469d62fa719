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
        sizes = {'printer5000.bmp': (75, 60), 'printer5001.bmp': (75, 60), 'printer5002.bmp': (75, 60),
                 'gauge585.bmp': (60, 15), 'notify400.bmp': (48, 16), 'tray500.bmp': (88, 30)}
        for name, (w, h) in sizes.items():
            data = self.first[name]
            self.assertEqual(data[:2], b'BM', name)
            size, = struct.unpack_from('<I', data, 2)
            self.assertEqual(size, len(data), name)
            bw, bh, planes, bits = struct.unpack_from('<iiHH', data, 18)
            self.assertEqual((bw, bh, planes, bits), (w, h, 1, 24), name)
            self.assertEqual(len(data), 54 + ((w * 3 + 3) & ~3) * h, name)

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
        overlay = self.first['part6010.ico']
        self.assertEqual(struct.unpack_from('<BB', overlay, 6), (75, 60))

    def test_overlays_leave_most_of_the_printer_visible(self):
        # An overlay covers its part only: most of its pixels are see-through.
        for name in ('part6010.ico', 'part6011.ico', 'part6012.ico'):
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
