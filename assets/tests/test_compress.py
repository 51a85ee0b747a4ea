"""The pack's picture compression: the quantiser's cap, and what compress() writes.

    python3 -m unittest discover -s assets/tests
"""

import math
import os
import random
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import compress  # noqa: E402
import pngread  # noqa: E402
from test_pngread import encode  # noqa: E402


def drawing(width=96, height=64):
    """RGBA bytes like the pack's art, with thousands of colours: a flat fill and a curved
    two-way gradient inside a dark outline whose pixels blend into both, its outer edge
    fading onto full transparency."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            edge = math.hypot(x - width * 0.45, y - height * 0.5) - height * 0.4
            u, v = x / width, y / height
            if edge < -3:
                px = ((229, 57, 53, 255) if v < 0.25 else
                      (round(40 + 150 * u * u), round(200 - 120 * v), round(90 + 100 * u * v), 255))
            elif edge < 0:
                t = -edge / 3
                px = (round(43 + 180 * t * u), round(45 + 100 * t), round(66 + 120 * t * v), 255)
            elif edge < 2:
                px = (43, 45, 66, round(255 * (1 - edge / 2)))
            else:
                px = (0, 0, 0, 0)
            out += bytes(px)
    return bytes(out)


def noise(width=64, height=64, seed=3):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) if i % 4 != 3 else 255 for i in range(width * height * 4))


def pixels_of(data):
    return [tuple(data[i:i + 4]) for i in range(0, len(data), 4)]


class QuantiseTest(unittest.TestCase):
    def test_every_pixel_stays_within_the_cap_and_in_its_alpha_class(self):
        pixels = drawing()
        self.assertGreater(len(set(pixels_of(pixels))), 1000)
        for cap in (compress.FLAT_DIFFERENCE, compress.MAX_DIFFERENCE):
            with self.subTest(cap=cap):
                palette, mapping, error = compress.quantise(pixels, cap)
                self.assertLessEqual(len(palette), compress.PALETTE_SIZE)
                self.assertLessEqual(error, cap)
                worst = 0
                for value, px in zip(memoryview(pixels).cast("I"), pixels_of(pixels)):
                    entry = palette[mapping[value]]
                    worst = max(worst, *(abs(a - b) for a, b in zip(px, entry)))
                    # Transparent stays transparent, opaque stays opaque.
                    self.assertEqual(entry[3] == 0, px[3] == 0, px)
                    self.assertEqual(entry[3] == 255, px[3] == 255, px)
                self.assertEqual(worst, error)
                # The fill most of a box's pixels have keeps its exact colour.
                flat = int.from_bytes(bytes((229, 57, 53, 255)), sys.byteorder)
                self.assertEqual(palette[mapping[flat]], (229, 57, 53, 255))

    def test_few_colours_come_out_exact_and_scattered_ones_do_not_fit(self):
        few = bytes(px for i in range(40 * 40)
                    for px in ((i % 200, 7, 9, 255) if i % 3 else (0, 0, 0, 0)))
        palette, mapping, error = compress.quantise(few)
        self.assertEqual(error, 0)
        self.assertEqual(sorted(palette), sorted(set(pixels_of(few))))
        self.assertIsNone(compress.quantise(noise()))

    def test_largest_difference(self):
        base = bytes([10, 20, 30, 255] * 3)
        cases = [("same", base, 0), ("one channel", bytes([10, 26, 30, 255] * 3), 6),
                 ("alpha only", bytes([10, 20, 30, 255] * 2 + [10, 20, 30, 250]), 5),
                 ("each way", bytes([13, 20, 30, 255, 10, 12, 30, 255, 10, 20, 30, 255]), 8)]
        for label, other, expected in cases:
            with self.subTest(label):
                self.assertEqual(compress.largest_difference(base, other), expected)
                self.assertEqual(compress.largest_difference(other, base), expected)


@unittest.skipUnless(shutil.which("optipng"), "optipng is not installed")
class CompressTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def picture(self, name, pixels, width):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(encode(width, len(pixels) // 4 // width, pixels, [1, 4]))
        return path

    def test_art_becomes_a_smaller_palette_within_the_cap_the_same_every_time(self):
        pixels = drawing(192, 128)
        written = []
        for run in range(2):
            path = self.picture(f"art{run}.png", pixels, 192)
            kind, difference, before, after = compress.compress(path, self.dir, "optipng")
            self.assertEqual(kind, "palette")
            self.assertLess(after, before)
            self.assertEqual(after, os.path.getsize(path))
            image = pngread.read(path)
            self.assertEqual((image.width, image.height), (192, 128))
            self.assertEqual(compress.largest_difference(bytes(image.pixels), pixels), difference)
            self.assertLessEqual(difference, compress.MAX_DIFFERENCE)
            with open(path, "rb") as f:
                written.append(f.read())
        self.assertEqual(written[0], written[1])
        self.assertEqual(sorted(os.listdir(self.dir)), ["art0.png", "art1.png"])

    def test_what_no_palette_holds_is_kept_exactly(self):
        pixels = noise()
        path = self.picture("noise.png", pixels, 64)
        kind, difference, _, _ = compress.compress(path, self.dir, "optipng")
        self.assertEqual((kind, difference), ("lossless", 0))
        self.assertEqual(bytes(pngread.read(path).pixels), pixels)

    def test_a_file_optipng_cannot_read_is_reported_by_name(self):
        path = os.path.join(self.dir, "broken.png")
        with open(path, "wb") as f:
            f.write(pngread.SIGNATURE + b"not a picture")
        with self.assertRaises(RuntimeError) as caught:
            compress.compress(path, self.dir, "optipng")
        self.assertIn("broken.png", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
