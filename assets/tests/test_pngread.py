"""The pack checker's PNG reader against files with known pixels.

    python3 -m unittest discover -s assets/tests
"""

import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import pngread  # noqa: E402


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def encode(width, height, pixels, filters, colour_type=6, depth=8, interlace=0):
    """A PNG whose row y is filtered with filters[y % len(filters)], written from the
    format's definition of each filter."""
    bpp = 4 if colour_type == 6 else 3
    stride = width * bpp
    raw = bytearray()
    prev = bytes(stride)
    for y in range(height):
        line = pixels[y * stride:(y + 1) * stride]
        kind = filters[y % len(filters)]
        out = bytearray()
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            upleft = prev[i - bpp] if i >= bpp else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, upleft))[kind]
            out.append((line[i] - predictor) & 0xFF)
        raw += bytes([kind]) + out
        prev = line
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    return (pngread.SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
            + chunk(b"IEND", b""))


def pattern(width, height, bpp, opaque=False, levels=256):
    """Pixels that make every predictor matter: ramps, steps and wrap-arounds; with few
    levels, also the near ties that decide which neighbour Paeth picks."""
    rng = random.Random(width * 1000 + height + levels)
    out = bytearray()
    for y in range(height):
        for x in range(width):
            px = [(x * 37 + y * 11) & 0xFF, (x * x + 3 * y) & 0xFF, (255 - x * 7 + y * y) & 0xFF,
                  255 if opaque else (x * 5 + y * 13) & 0xFF]
            if levels < 256:
                px = [rng.randrange(levels) for _ in range(3)] + [px[3]]
            out += bytes(px[:bpp])
    return bytes(out)


class PngReadTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_every_filter_type_decodes_to_the_pixels_written(self):
        cases = [("rgba", 6, 4, [0, 1, 2, 3, 4], 256), ("rgb", 2, 3, [4, 3, 2, 1, 0], 256),
                 ("paeth ties", 6, 4, [4], 4), ("average only", 6, 4, [3], 256)]
        for label, colour_type, bpp, filters, levels in cases:
            with self.subTest(label):
                pixels = pattern(23, 17, bpp, levels=levels)
                path = self.write(f"{label}.png", encode(23, 17, pixels, filters, colour_type))
                image = pngread.read(path)
                self.assertEqual((image.width, image.height), (23, 17))
                if bpp == 4:
                    self.assertEqual(bytes(image.pixels), pixels)
                else:
                    expected = bytearray()
                    for i in range(0, len(pixels), 3):
                        expected += pixels[i:i + 3] + b"\xff"
                    self.assertEqual(bytes(image.pixels), bytes(expected))
                self.assertEqual(pngread.read_size(path), (23, 17))

    @unittest.skipUnless(shutil.which("rsvg-convert"), "rsvg-convert is not installed")
    def test_reads_what_rsvg_convert_writes(self):
        # rsvg-convert re-encodes an embedded picture with its own choice of filters;
        # opaque pixels come back unchanged, so the decode must match the original.
        width, height = 64, 48
        pixels = pattern(width, height, 4, opaque=True)
        pixels = bytearray(pixels)
        for y in range(10, 20):          # a transparent band keeps the output RGBA
            for x in range(width):
                pixels[(y * width + x) * 4 + 3] = 0
        source = self.write("source.png", encode(width, height, bytes(pixels), [0]))
        svg = self.write("embed.svg", (
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">'
            f'<image width="{width}" height="{height}" href="source.png"/></svg>').encode())
        out = os.path.join(self.dir, "out.png")
        subprocess.run(["rsvg-convert", "-o", out, svg], check=True)
        image = pngread.read(out)
        used = self.filter_types(out)
        self.assertGreaterEqual(len(used), 3, f"rsvg-convert used only filters {used}")
        for y in range(height):
            for x in range(width):
                want = tuple(pixels[(y * width + x) * 4:(y * width + x) * 4 + 4])
                got = image.rgba(x, y)
                if want[3] == 255:
                    self.assertEqual(got, want, f"pixel ({x}, {y})")
                else:
                    self.assertEqual(got[3], 0, f"pixel ({x}, {y})")

    @staticmethod
    def filter_types(path):
        with open(path, "rb") as f:
            data = f.read()
        width, _ = struct.unpack(">II", data[16:24])
        colour_type = data[25]
        idat, pos = b"", 8
        while pos < len(data):
            length, kind = struct.unpack(">I4s", data[pos:pos + 8])
            if kind == b"IDAT":
                idat += data[pos + 8:pos + 8 + length]
            pos += 12 + length
        raw = zlib.decompress(idat)
        stride = width * (4 if colour_type == 6 else 3) + 1
        return sorted({raw[i] for i in range(0, len(raw), stride)})

    def test_files_it_cannot_read_are_refused_with_a_reason(self):
        def raw_png(raw, depth=8):
            header = struct.pack(">IIBBBBB", 4, 4, depth, 6, 0, 0, 0)
            return (pngread.SIGNATURE + chunk(b"IHDR", header)
                    + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
        good = encode(4, 4, pattern(4, 4, 4), [1])
        cases = [
            ("not a png", b"GIF89a" + bytes(40), "not a PNG"),
            ("16-bit", raw_png(bytes(4 * 33), depth=16), "bit depth 16"),
            ("interlaced", encode(4, 4, pattern(4, 4, 4), [0], interlace=1), "interlaced"),
            ("truncated", good[:-20], "truncated"),
            ("bad filter", raw_png(b"\x07" + bytes(16) + (b"\0" + bytes(16)) * 3),
             "unknown filter type 7"),
            ("short data", raw_png(bytes(17 * 3)), "expected 68"),
        ]
        for label, data, message in cases:
            with self.subTest(label):
                path = self.write(f"{label}.png", data)
                with self.assertRaises(pngread.PngError) as caught:
                    pngread.read(path)
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
