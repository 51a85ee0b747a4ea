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

Prints each problem and exits 1 if there is any; 0 when the pack is sound.
"""

import os
import sys
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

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
    problems += check_icons(pack)
    problems += check_manifest(pack, names)
    for p in problems:
        print(f"check_pack: {p}")
    if problems:
        print(f"check_pack: {len(problems)} problem(s) in {pack}")
        return 1
    spots = sum(len(c.spots) for c in layout.CARS)
    print(f"check_pack: {len(names)} files, {spots} wash spots, 3 drawer rows, "
          f"{len(icons.SIZES) + 1} icons and the pictures' sizes and differences are fine")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
