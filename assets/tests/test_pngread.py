"""The pack's PNG reader against files with known pixels.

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


def encode_packed(width, height, rows, colour_type, depth, extra=b""):
    """A PNG of sample rows packed at `depth` bits, row y filtered with type y % 5, and
    `extra` chunks (PLTE, tRNS) before the image data."""
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    bpp = max(1, channels * depth // 8)
    raw, prev = bytearray(), None
    for y, samples in enumerate(rows):
        bits = "".join(format(v, f"0{depth}b") for v in samples)
        bits += "0" * (-len(bits) % 8)
        line = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
        prev = prev or bytes(len(line))
        kind = y % 5
        out = bytearray()
        for i in range(len(line)):
            left = line[i - bpp] if i >= bpp else 0
            upleft = prev[i - bpp] if i >= bpp else 0
            predictor = (0, left, prev[i], (left + prev[i]) // 2, paeth(left, prev[i], upleft))[kind]
            out.append((line[i] - predictor) & 0xFF)
        raw += bytes([kind]) + out
        prev = line
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return (pngread.SIGNATURE + chunk(b"IHDR", header) + extra
            + chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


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
                 ("paeth ties", 6, 4, [4], 4), ("average only", 6, 4, [3], 256),
                 ("unfiltered", 6, 4, [0], 256)]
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
                # Only rows stored unfiltered are read when filtered rows are refused.
                if filters == [0]:
                    self.assertEqual(pngread.read(path, filtered=False).pixels, image.pixels)
                else:
                    with self.assertRaises(pngread.FilteredRows):
                        pngread.read(path, filtered=False)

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

    def test_palette_grey_and_fewer_bits_a_sample_decode_with_their_transparency(self):
        # What optipng reduces pictures to. Width 5 leaves every packed row with spare
        # bits; each row is filtered differently (filters run on bytes, whatever the depth).
        width, height = 5, 4
        palette = [(10, 20, 30), (200, 100, 0), (0, 0, 0), (255, 255, 255)]
        trns = bytes([0, 128])                       # shorter than the palette: others opaque
        index_rows = [[0, 1, 2, 3, 1], [3, 3, 2, 1, 0], [1, 0, 1, 0, 1], [2, 2, 2, 2, 3]]

        def from_palette(i):
            return palette[i] + ((trns[i],) if i < len(trns) else (255,))

        def grey(v, depth, key=None):
            g = v * 255 // ((1 << depth) - 1)
            return (g, g, g, 0 if v == key else 255)

        plte = chunk(b"PLTE", b"".join(bytes(c) for c in palette))
        cases = []
        for depth in (1, 2, 4, 8):
            rows = [[i % (1 << depth) for i in row] for row in index_rows]
            cases.append((f"palette, {depth} bits", 3, depth, rows, plte + chunk(b"tRNS", trns),
                          [from_palette(i) for row in rows for i in row]))
            key = 1 % (1 << depth)
            cases.append((f"grey, {depth} bits, keyed", 0, depth, rows,
                          chunk(b"tRNS", struct.pack(">H", key)),
                          [grey(v, depth, key) for row in rows for v in row]))
        ga = [[(x * 60) % 256 if c == 0 else (y * 80 + x) % 256 for x in range(width)
               for c in (0, 1)] for y in range(height)]
        cases.append(("grey and alpha", 4, 8, ga, b"",
                      [(row[2 * x],) * 3 + (row[2 * x + 1],) for row in ga for x in range(width)]))
        rgb = [[(x * 40 + c * 7 + y) % 256 for x in range(width) for c in range(3)]
               for y in range(height)]
        key = rgb[1][3:6]
        cases.append(("rgb, keyed", 2, 8, rgb, chunk(b"tRNS", struct.pack(">HHH", *key)),
                      [tuple(row[3 * x:3 * x + 3]) + ((0,) if row[3 * x:3 * x + 3] == key
                                                      else (255,))
                       for row in rgb for x in range(width)]))
        for label, colour_type, depth, rows, extra, expected in cases:
            with self.subTest(label):
                data = encode_packed(width, height, rows, colour_type, depth, extra)
                image = pngread.read(self.write(f"{label}.png", data))
                self.assertEqual([image.rgba(x, y) for y in range(height) for x in range(width)],
                                 expected)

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
            ("index past the palette", encode_packed(2, 1, [[0, 2]], 3, 8,
                                                     chunk(b"PLTE", bytes(6))),
             "names palette entry 2 of 2"),
            ("palette without PLTE", encode_packed(2, 1, [[0, 0]], 3, 8), "usable palette"),
        ]
        for label, data, message in cases:
            with self.subTest(label):
                path = self.write(f"{label}.png", data)
                with self.assertRaises(pngread.PngError) as caught:
                    pngread.read(path)
                self.assertIn(message, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
