"""The pack checker's wheel-and-arch checks against small pictures drawn here, with the
arches and wheels where a case puts them.

    python3 -m unittest discover -s assets/tests
"""

import dataclasses
import functools
import math
import os
import struct
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

import cars  # noqa: E402
import check_pack  # noqa: E402
import layout  # noqa: E402
import pngread  # noqa: E402

PAINT = (229, 57, 53)
STRIPE = (45, 45, 45)
TREAD = (38, 40, 46)
ARCH = check_pack.ARCH_RGB

# A car of this file's own: a box body with both arches cut into its bottom edge.
BODY_BOX = (120, 200, 490, 340)       # left, bottom, right, top
WASH_WHEELS = ((210, 235), (400, 235))
CAR = layout.CarPlaces(
    9, body=(305, 260), dust=(305, 260), colour=(300, 270), sticker=(300, 270),
    tyres=(305, 235), default_colour=1, selection_dust=(0, 0),
    drive_in_wheels=((-790, 235), (-600, 235)),
    drive_off_wheels=((-700, 235), (-510, 235)),
    spots=(),
)


def _cover(distance, radius):
    """How much of a pixel whose centre is `distance` from a disc's centre the disc covers."""
    return min(1.0, max(0.0, radius - distance + 0.5))


def _mix(a, b, t):
    return tuple(p + (q - p) * t for p, q in zip(a, b))


@functools.lru_cache(maxsize=None)
def draw(centre, size, arches=(), wheels=(), stripe=None, body=True):
    """RGBA rows of a picture of `size` centred on the design point `centre`: the body box
    (unless not `body`) with dark arches at `arches` and an optional dark stripe (bottom,
    top) across it, and tyres at `wheels`."""
    width, height = size
    left, top = centre[0] - width / 2, centre[1] + height / 2
    x0, y0, x1, y1 = BODY_BOX
    out = bytearray()
    for py in range(height):
        y = top - py - 0.5
        for px in range(width):
            x = left + px + 0.5
            colour, alpha = (0, 0, 0), 0.0
            if body and x0 <= x <= x1 and y0 <= y <= y1:
                colour, alpha = PAINT, 1.0
                if stripe and stripe[0] <= y <= stripe[1]:
                    colour = STRIPE
                for ax, ay in arches:
                    colour = _mix(colour, ARCH, _cover(math.hypot(x - ax, y - ay),
                                                       cars.ARCH_RADIUS))
            for wx, wy in wheels:
                w = _cover(math.hypot(x - wx, y - wy), cars.WHEEL_RADIUS)
                colour = _mix(colour, TREAD, w)
                alpha = max(alpha, w)
            out += bytes(round(c) for c in colour) + bytes([round(alpha * 255)])
    return width, height, bytes(out)


def write_png(path, picture):
    width, height, pixels = picture

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    rows = b"".join(b"\0" + pixels[y * width * 4:(y + 1) * width * 4] for y in range(height))
    with open(path, "wb") as f:
        f.write(pngread.SIGNATURE
                + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def moved(points, by):
    return tuple((x + by[0], y + by[1]) for x, y in points)


class FindArch(unittest.TestCase):
    def test_finds_an_arch_between_whole_units_beside_a_dark_stripe(self):
        # The stripe's edge, as dark as the arch to a careless eye, runs into the arch.
        centre = (210.3, 234.6)
        picture = draw(CAR.body, (380, 180), arches=(centre,), stripe=(262, 280))
        placed = check_pack.Placed(pngread.Image(*picture), CAR.body)
        for near in (centre, (214, 232)):
            found = check_pack.find_arch(placed, near)
            self.assertIsNotNone(found, near)
            self.assertLess(math.dist(found, centre), 0.25, (near, found))

    def test_finds_nothing_where_there_is_no_arch(self):
        for what, picture in (("plain paint", draw(CAR.body, (380, 180))),
                              ("a straight dark band", draw(CAR.body, (380, 180),
                                                            stripe=(200, 300)))):
            placed = check_pack.Placed(pngread.Image(*picture), CAR.body)
            self.assertIsNone(check_pack.find_arch(placed, WASH_WHEELS[0]), what)


class CarWheels(unittest.TestCase):
    def pack(self, body_arches=WASH_WHEELS, tyres=WASH_WHEELS, colour_arches=WASH_WHEELS):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        write_png(os.path.join(folder.name, "Level_screen_car_9.png"),
                  draw(CAR.body, (380, 180), arches=body_arches, wheels=WASH_WHEELS))
        write_png(os.path.join(folder.name, "cartire_9_btn_1_decorate_1.png"),
                  draw(CAR.tyres, (340, 140), wheels=tyres, body=False))
        write_png(os.path.join(folder.name, "carcolor_9_btn_3_decorate_1.png"),
                  draw(CAR.colour, (380, 180), arches=colour_arches))
        return folder.name

    def test_each_misfit_is_told_where_it_is_seen(self):
        front_off = ((-700, 235), (-501, 235))
        cases = [
            ("pictures and places agree", {}, CAR, []),
            ("body's arches drawn 2 units right", {"body_arches": moved(WASH_WHEELS, (2, 0))},
             CAR, ["the drive-in's rear wheel", "the drive-in's front wheel",
                   "in the wash the rear wheel", "in the wash the front wheel"]),
            ("tyre layer drawn 2 units up", {"tyres": moved(WASH_WHEELS, (0, 2))}, CAR,
             ["in the wash the rear wheel", "in the wash the front wheel"]),
            ("colour picture's arches 2 units left", {"colour_arches": moved(WASH_WHEELS,
                                                                             (-2, 0))},
             CAR, ["on the road the rear arch"]),
            ("front wheel 9 units from its arch on the road", {},
             dataclasses.replace(CAR, drive_off_wheels=front_off),
             ["on the road the front arch"]),
        ]
        for what, drawn, car, told in cases:
            with self.subTest(what):
                problems = check_pack.check_car_wheels(self.pack(**drawn), car)
                self.assertEqual(len(problems), len(told), problems)
                for problem, start in zip(problems, told):
                    self.assertIn(start, problem)

    def test_a_front_wheel_within_its_arch_hollow_passes(self):
        # The drive-off's table may space the wheels a little differently from the body.
        car = dataclasses.replace(CAR, drive_off_wheels=((-700, 235), (-507, 235)))
        self.assertEqual(check_pack.check_car_wheels(self.pack(), car), [])

    def test_a_damaged_or_blank_picture_is_a_problem_not_a_crash(self):
        folder = self.pack()
        with open(os.path.join(folder, "cartire_9_btn_1_decorate_1.png"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n cut short")
        write_png(os.path.join(folder, "carcolor_9_btn_3_decorate_1.png"),
                  draw(CAR.colour, (380, 180)))
        problems = check_pack.check_car_wheels(folder, CAR)
        self.assertEqual(len(problems), 3, problems)
        self.assertIn("cartire_9_btn_1_decorate_1.png", problems[0])
        self.assertIn("has no rear wheel arch", problems[1])
        self.assertIn("has no front wheel arch", problems[2])


if __name__ == "__main__":
    unittest.main()
