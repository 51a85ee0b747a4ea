#!/usr/bin/env python3
"""Checks a built asset pack against what the game expects of it.

    check_pack.py PACKDIR

1. every file the game loads by name (names.txt) is there and is a file of its kind;
2. every wash spot of every car lies on its car: on an opaque pixel of the body
   picture, where the wash screen puts that picture;
3. the ten items of each decoration drawer row fit side by side at their scales;
4. the icon is there at every size, each PNG exactly its size, and as SVG;
5. every picture in manifest.tsv is the size it was drawn at, and its recorded largest
   pixel difference from the drawing is within what compression may leave.
6. every car's wheels sit in its arches: the body picture's arches are where the
   drive-in puts its wheels, the tyre layers' wheels are in those arches in the wash,
   and the colour pictures' arches, carried as the body on the road, are over the
   drive-off's wheels.

Prints each problem and exits 1 if there is any; 0 when the pack is sound.
"""

import math
import os
import sys
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cars  # noqa: E402
import icons  # noqa: E402
import compress  # noqa: E402
import layout  # noqa: E402
import pngread  # noqa: E402

# A spot on the anti-aliased fringe of the outline is not on the car.
MIN_SPOT_ALPHA = 128


def expected_names():
    with open(os.path.join(HERE, "names.txt"), encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def check_file(pack, name):
    """Problems with one named file (missing, empty, not of its kind)."""
    path = os.path.join(pack, name)
    if not os.path.isfile(path):
        return [f"missing: {name}"]
    with open(path, "rb") as f:
        head = f.read(4)
    if not head:
        return [f"empty: {name}"]
    if name.endswith(".png"):
        try:
            pngread.read_size(path)
        except pngread.PngError as e:
            return [str(e)]
    elif name.endswith(".mp3"):
        if not (head[:3] == b"ID3" or (head[0] == 0xFF and head[1] & 0xE0 == 0xE0)):
            return [f"{name}: does not start with an MP3 frame or an ID3 tag"]
    elif name.endswith(".plist"):
        return check_emitter(pack, name)
    return []


def check_emitter(pack, name):
    try:
        root = ET.parse(os.path.join(pack, name)).getroot()
    except ET.ParseError as e:
        return [f"{name}: not well-formed XML ({e})"]
    top = root.find("dict")
    if root.tag != "plist" or top is None:
        return [f"{name}: not a <plist> holding a <dict>"]
    children = list(top)
    keys = {k.text: v for k, v in zip(children[0::2], children[1::2]) if k.tag == "key"}
    problems = []
    for key in ("maxParticles", "duration", "particleLifespan", "textureFileName"):
        if key not in keys:
            problems.append(f"{name}: no {key}")
    texture = keys.get("textureFileName")
    if texture is not None and not os.path.isfile(os.path.join(pack, texture.text or "")):
        problems.append(f"{name}: its texture {texture.text!r} is not in the pack")
    return problems


def check_spots(pack):
    problems = []
    for car in layout.CARS:
        name = f"Level_screen_car_{car.number}.png"
        path = os.path.join(pack, name)
        if not os.path.isfile(path):
            continue    # already reported as missing
        try:
            image = pngread.read(path)
        except pngread.PngError as e:
            problems.append(str(e))
            continue
        # The body is centred on car.body; picture rows run from its top down.
        left = car.body[0] - image.width / 2
        top = car.body[1] + image.height / 2
        for i, (x, y) in enumerate(car.spots, start=1):
            px, py = int(x - left), int(top - y)
            where = f"car {car.number} wash spot {i} at ({x}, {y})"
            if not (0 <= px < image.width and 0 <= py < image.height):
                problems.append(f"{where} is outside {name} ({image.width}x{image.height} "
                                f"centred on {car.body})")
            elif image.alpha(px, py) < MIN_SPOT_ALPHA:
                problems.append(f"{where} falls on a transparent pixel ({px}, {py}) of {name} "
                                f"(alpha {image.alpha(px, py)})")
    return problems


# A wheel and its arch are in one place when they are this close, in design units: the
# pictures are drawn to whole units, and measuring them is good to about half a unit.
WHEEL_TOLERANCE = 1.0
# The drive-off places the body by its rear wheel; its front wheel starts where the game's
# table says, and has only to stay inside the arch's hollow, or it would cover paint.
FRONT_WHEEL_ROOM = cars.ARCH_RADIUS - cars.WHEEL_RADIUS
ARCH_RGB = tuple(int(cars.ARCH_COLOUR[i:i + 2], 16) for i in (1, 3, 5))
# An edge is measured along rays from the arch's centre over its upper half; below, the
# body's own outline cuts the arch off. Where the arch borders something nearly as dark
# (a black stripe) its edge cannot be seen, and the ray is left out.
ARCH_RAYS_DEGREES = range(15, 166)
MIN_EDGE_CONTRAST = 64
MIN_EDGE_POINTS = 40
# An edge further than this from the circle through the others is the edge of something
# else drawn against the arch; a circle further than this from the arch's size is not an
# arch.
EDGE_SLACK = 1.0


class Placed:
    """A pack picture where a screen shows it: centred on `centre`, in design units."""

    def __init__(self, image, centre):
        self.image = image
        self.left = centre[0] - image.width / 2
        self.top = centre[1] + image.height / 2

    def blended(self, x, y):
        """The colour at the design point (x, y), blended from the four pixels around it
        as their centres are near; None off the picture or where any is transparent."""
        fx, fy = x - self.left - 0.5, self.top - y - 0.5
        px, py = math.floor(fx), math.floor(fy)
        tx, ty = fx - px, fy - py
        out = [0.0, 0.0, 0.0]
        for ox, oy, w in ((0, 0, (1 - tx) * (1 - ty)), (1, 0, tx * (1 - ty)),
                          (0, 1, (1 - tx) * ty), (1, 1, tx * ty)):
            qx, qy = px + ox, py + oy
            if not (0 <= qx < self.image.width and 0 <= qy < self.image.height):
                return None
            pixel = self.image.rgba(qx, qy)
            if pixel[3] < 250:
                return None
            for c in range(3):
                out[c] += w * pixel[c]
        return out


def _arch_share(colour, beyond):
    """How much of `colour` is the arch's rather than `beyond`'s, 0 to 1."""
    span = [a - b for a, b in zip(ARCH_RGB, beyond)]
    return sum((c - b) * s for c, b, s in zip(colour, beyond, span)) / sum(s * s for s in span)


def _arch_edge(picture, centre, angle):
    """Where the ray from `centre` at `angle` leaves the arch, or None where it cannot be
    told: coming in from outside, the point where the colour is half the arch's and half
    that beyond its edge. Found a unit at a time, then to a fraction between samples."""
    dx, dy = math.cos(angle), math.sin(angle)
    reach = cars.ARCH_RADIUS + FRONT_WHEEL_ROOM
    beyond = picture.blended(centre[0] + reach * dx, centre[1] + reach * dy)
    if beyond is None:
        return None
    if max(abs(p - q) for p, q in zip(beyond, ARCH_RGB)) < MIN_EDGE_CONTRAST:
        return None

    def share(r):
        colour = picture.blended(centre[0] + r * dx, centre[1] + r * dy)
        return 0.0 if colour is None else _arch_share(colour, beyond)

    r = reach
    while r >= cars.WHEEL_RADIUS and share(r) < 0.5:
        r -= 1
    if r < cars.WHEEL_RADIUS:
        return None
    fine = 0.25
    outer, outer_share = r + 1, share(r + 1)
    r = outer - fine
    while (inner_share := share(r)) < 0.5:
        outer, outer_share = r, inner_share
        r -= fine
    # Between the last two samples, where the share reaches a half.
    r += fine * (inner_share - 0.5) / (inner_share - outer_share)
    return centre[0] + r * dx, centre[1] + r * dy


def _fit_circle(points):
    """Centre and radius of the circle nearest `points` (least squares on
    x² + y² + Dx + Ey + F = 0), or None when they lie on no circle (on a line)."""
    rows = [(x, y, 1.0, -(x * x + y * y)) for x, y in points]
    normal = [[sum(r[i] * r[j] for r in rows) for j in range(4)] for i in range(3)]
    for i in range(3):
        pivot = max(range(i, 3), key=lambda k: abs(normal[k][i]))
        normal[i], normal[pivot] = normal[pivot], normal[i]
        if abs(normal[i][i]) < 1e-9 * len(rows):
            return None
        for k in range(3):
            if k != i:
                f = normal[k][i] / normal[i][i]
                normal[k] = [a - f * b for a, b in zip(normal[k], normal[i])]
    d, e, f = (normal[i][3] / normal[i][i] for i in range(3))
    cx, cy = -d / 2, -e / 2
    return (cx, cy), math.sqrt(max(cx * cx + cy * cy - f, 0.0))


def find_arch(picture, near):
    """The centre, in design units, of the wheel arch found around `near`, or None."""
    centre = near
    for _ in range(3):
        edges = [_arch_edge(picture, centre, math.radians(a)) for a in ARCH_RAYS_DEGREES]
        edges = [e for e in edges if e]
        # Drop edges that belong to something else drawn against the arch, then fit again.
        circle = None
        while len(edges) >= MIN_EDGE_POINTS:
            circle = _fit_circle(edges)
            if circle is None:
                break
            found, radius = circle
            kept = [e for e in edges if abs(math.dist(e, found) - radius) <= EDGE_SLACK]
            if len(kept) == len(edges):
                break
            edges = kept
        if (circle is None or len(edges) < MIN_EDGE_POINTS
                or abs(circle[1] - cars.ARCH_RADIUS) > EDGE_SLACK):
            return None
        settled = math.dist(found, centre) < 0.05
        centre = found
        if settled:
            break
    return centre


def wheel_centres(picture, near):
    """The centres of the two wheels of a tyre layer, rear then front (None for one not
    there): the middle of the picture's pixels, weighed by their opacity, on each side of
    the point halfway between the two points `near`."""
    image = picture.image
    split = (near[0][0] + near[1][0]) / 2 - picture.left
    sums = [[0, 0, 0], [0, 0, 0]]
    alphas = image.pixels[3::4]
    for py in range(image.height):
        row = alphas[py * image.width:(py + 1) * image.width]
        for px, a in enumerate(row):
            if a:
                side = sums[px + 0.5 >= split]
                side[0] += a
                side[1] += a * (px + 0.5)
                side[2] += a * (py + 0.5)
    return [None if not w else (picture.left + sx / w, picture.top - sy / w)
            for w, sx, sy in sums]


def _placed(pack, name, centre, problems):
    path = os.path.join(pack, name)
    if not os.path.isfile(path):
        return None    # already reported as missing
    try:
        return Placed(pngread.read(path), centre)
    except pngread.PngError as e:
        problems.append(str(e))
        return None


def _at(point):
    return f"({point[0]:.1f}, {point[1]:.1f})"


def _moved(point, old_origin, new_origin):
    return (point[0] - old_origin[0] + new_origin[0], point[1] - old_origin[1] + new_origin[1])


def check_wheels(pack):
    """Every car's wheels in its arches: on the drive-in, in the wash and on the road."""
    problems = []
    for car in layout.CARS:
        problems += check_car_wheels(pack, car)
    return problems


def check_car_wheels(pack, car):
    """Problems with the wheels and arches of the car whose places are `car`."""
    n = car.number
    problems = []
    sides = ("rear", "front")
    in_wash = layout.wash_wheels(car)
    name = f"Level_screen_car_{n}.png"
    body = _placed(pack, name, car.body, problems)
    if body is None:
        return problems
    # The drive-in carries the body with both wheels on top of it.
    arches = []
    for side, near, wheel in zip(sides, in_wash, car.drive_in_wheels):
        arch = find_arch(body, near)
        if arch is None:
            problems.append(f"car {n}: {name} has no {side} wheel arch near {_at(near)}")
            return problems
        on_drive_in = _moved(arch, car.body, car.drive_in_car)
        apart = math.dist(on_drive_in, wheel)
        if apart > WHEEL_TOLERANCE:
            problems.append(f"car {n}: the drive-in's {side} wheel at {_at(wheel)} is "
                            f"{apart:.1f} units from the arch of {name} at {_at(on_drive_in)}")
        arches.append(arch)
    for k in range(1, len(cars.TYRE_NAMES) + 1):
        name = f"cartire_{n}_btn_1_decorate_{k}.png"
        tyres = _placed(pack, name, car.tyres, problems)
        if tyres is None:
            continue
        for side, wheel, arch in zip(sides, wheel_centres(tyres, arches), arches):
            if wheel is None:
                problems.append(f"car {n}: {name} has no {side} wheel")
                continue
            apart = math.dist(wheel, arch)
            if apart > WHEEL_TOLERANCE:
                problems.append(f"car {n}: in the wash the {side} wheel of {name} at "
                                f"{_at(wheel)} is {apart:.1f} units from the body's arch at "
                                f"{_at(arch)}")
    on_road = layout.drive_off_colour(car)
    for k in range(1, len(cars.PAINTS) + 1):
        name = f"carcolor_{n}_btn_3_decorate_{k}.png"
        colour = _placed(pack, name, car.colour, problems)
        if colour is None:
            continue
        allowed = (WHEEL_TOLERANCE, FRONT_WHEEL_ROOM)
        for side, near, wheel, room in zip(sides, in_wash, car.drive_off_wheels, allowed):
            arch = find_arch(colour, near)
            if arch is None:
                problems.append(f"car {n}: {name} has no {side} wheel arch near {_at(near)}")
                continue
            driving = _moved(arch, car.colour, on_road)
            apart = math.dist(driving, wheel)
            if apart > room:
                problems.append(f"car {n}: on the road the {side} arch of {name} starts at "
                                f"{_at(driving)}, {apart:.1f} units from its wheel at "
                                f"{_at(wheel)}")
    return problems


def check_drawer(pack):
    problems = []
    screen_w, _ = layout.DESIGN_SIZE
    for category, scale in sorted(layout.DRAWER_ITEM_SCALE.items()):
        boxes = []
        for k, x in enumerate(layout.DRAWER_ITEM_X, start=1):
            name = f"car_1_btn_{category}_decorate_{k}.png"
            path = os.path.join(pack, name)
            if not os.path.isfile(path):
                boxes.append(None)
                continue
            w, h = pngread.read_size(path)
            half_w, half_h = w * scale / 2, h * scale / 2
            boxes.append((name, x - half_w, x + half_w))
            if x - half_w < 0 or x + half_w > screen_w or layout.DRAWER_ROW_Y - half_h < 0:
                problems.append(f"{name} at scale {scale} runs off the screen at "
                                f"({x}, {layout.DRAWER_ROW_Y})")
        for a, b in zip(boxes, boxes[1:]):
            if a and b and a[2] >= b[1]:
                problems.append(f"{a[0]} and {b[0]} overlap at scale {scale}: "
                                f"{a[0]} reaches x {a[2]:.1f}, {b[0]} starts at x {b[1]:.1f}")
    return problems


def check_icons(pack):
    """The install copies each icon into the theme folder of its size, so sizes must hold."""
    problems = []
    for size in icons.SIZES:
        name = icons.png_name(size)
        found = check_file(pack, name)
        if not found:
            w, h = pngread.read_size(os.path.join(pack, name))
            if (w, h) != (size, size):
                found.append(f"{name} is {w}x{h}, not {size}x{size}")
        problems += found
    path = os.path.join(pack, icons.SCALABLE)
    try:
        if ET.parse(path).getroot().tag != "{http://www.w3.org/2000/svg}svg":
            problems.append(f"{icons.SCALABLE}: not an SVG document")
    except (OSError, ET.ParseError) as e:
        problems.append(f"{icons.SCALABLE}: {e}")
    return problems


def check_manifest(pack, names):
    """The manifest's pictures against their files: the size drawn, the difference allowed."""
    path = os.path.join(pack, "manifest.tsv")
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        return [f"cannot read manifest.tsv: {e.strerror}"]
    if not lines or lines[0].split("\t")[:3] != ["name", "size", "difference"]:
        return ["manifest.tsv: the first line is not the header name, size, difference, ..."]
    problems, listed = [], set()
    for number, line in enumerate(lines[1:], start=2):
        fields = line.split("\t")
        if len(fields) < 4:
            problems.append(f"manifest.tsv line {number}: {len(fields)} fields, not 4")
            continue
        name, size, difference = fields[:3]
        listed.add(name)
        if not name.endswith(".png"):
            continue
        where = f"manifest.tsv line {number}: {name}"
        if not difference.isdigit() or int(difference) > compress.MAX_DIFFERENCE:
            problems.append(f"{where}: largest difference {difference!r} is not a whole number "
                            f"from 0 to {compress.MAX_DIFFERENCE}")
        file = os.path.join(pack, name)
        if not os.path.isfile(file):
            problems.append(f"{where}: no such file in the pack")
            continue
        try:
            width, height = pngread.read_size(file)
        except pngread.PngError as e:
            problems.append(str(e))
            continue
        if size != f"{width}x{height}":
            problems.append(f"{where}: drawn {size}, the file is {width}x{height}")
    for name in names:
        if name.endswith(".png") and name not in listed:
            problems.append(f"manifest.tsv does not list {name}")
    return problems


def main(argv):
    if len(argv) != 2:
        print("usage: check_pack.py PACKDIR", file=sys.stderr)
        return 2
    pack = argv[1]
    if not os.path.isdir(pack):
        print(f"check_pack: {pack} is not a directory", file=sys.stderr)
        return 2
    names = expected_names()
    problems = []
    for name in names:
        problems += check_file(pack, name)
    problems += check_spots(pack)
    problems += check_drawer(pack)
    problems += check_wheels(pack)
    problems += check_icons(pack)
    problems += check_manifest(pack, names)
    for p in problems:
        print(f"check_pack: {p}")
    if problems:
        print(f"check_pack: {len(problems)} problem(s) in {pack}")
        return 1
    spots = sum(len(c.spots) for c in layout.CARS)
    print(f"check_pack: {len(names)} files, {spots} wash spots, 3 drawer rows, "
          f"{2 * len(layout.CARS)} wheels in their arches, {len(icons.SIZES) + 1} icons and "
          f"the pictures' sizes and differences are fine")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
