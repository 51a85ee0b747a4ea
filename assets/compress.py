"""Makes the pack's pictures small: a palette where one fits, else lossless recompression.

Each picture rsvg-convert drew is reduced to at most 256 colours by an error-capped
quantiser. The palette picture is kept if every pixel stays within MAX_DIFFERENCE levels
of the drawing in each of R, G, B and A (flat art that allows it, within
FLAT_DIFFERENCE); a picture that needs more, or comes out no smaller, is kept as drawn,
losslessly recompressed. optipng picks the filters and deflate settings either way, and
the written file is read back and compared with the drawing, so the difference recorded
for it is measured, not assumed.

Why a quantiser of our own: a general one (pngquant's) minimises the average error and
lets a few colours, mostly along anti-aliased outlines, land twenty or thirty levels
off. Here the largest difference is the rule, so the palette is built to honour it: the
colours are split into boxes until every box fits within the cap around one colour, then
the spare entries go where the most pixels gain, so flat fills and gradients come out
exact or nearly so and the cap is reached, if at all, on rare edge colours.
"""

import collections
import heapq
import itertools
import operator
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ProcessPoolExecutor

import pngread

# The largest difference in any of R, G, B and A (of 255 levels) a palette picture may
# have against its drawing; a picture that needs more stays lossless. About 3 % of the
# range: the car and scene pictures (gradients under dark outlines, three to five thousand
# colours each) need more than 256 entries below 7 or 8, and kept lossless they alone
# would be 4.5 MB. Where 8 is reached it is on anti-aliased edge pixels and between the
# steps of a gradient; flat fills keep their colour or come within a level of it.
MAX_DIFFERENCE = 8
# Flat interface art (buttons, icons, titles, stickers) that fits a palette within this
# many levels keeps to it.
FLAT_DIFFERENCE = 4

PALETTE_SIZE = 256
# Entries a palette keeps free of the cap's needs, for the colours most pixels have: with
# none spare a gradient comes out in visible steps as wide as the cap allows.
SPARE = 32
# A palette picture larger than this share of the drawn file is compared with the drawing
# recompressed losslessly.
LOSSLESS_TRIAL = 0.6
# Rounds of moving colours to their nearest entry once the palette is chosen.
POLISH_PASSES = 1

# Pinned so that the same drawing always gives the same bytes: optipng is single-threaded
# and deterministic for fixed options. For a palette one trial (-o1) comes within a
# thousandth of eight (-o2) at a fifth of the time; a full-colour picture gains a fifth
# from the eight. -strip all leaves no time stamp or other ancillary chunk behind.
OPTIPNG_ARGS = {"palette": ("-quiet", "-o1", "-strip", "all"),
                "lossless": ("-quiet", "-o2", "-strip", "all")}
# Rewrites a picture unfiltered, with no colour or depth changes, at the fastest deflate,
# so that pngread decodes it at C speed.
OPTIPNG_UNFILTERED = ("-quiet", "-force", "-o1", "-f0", "-zc1", "-zm1", "-zs0", "-nx")


class Box:
    """A set of distinct colours that will share one palette entry.

    members: (r, g, b, a, pixel count) tuples. At a cap, the entry is the colour more than
    half of the box's pixels have, if there is one (so that a flat fill keeps its exact
    colour), else their mean; moved as little as needed to lie within the cap of every
    member in every channel (which a box at most twice the cap wide allows). It never leaves the
    members' range in any channel, so a box of one alpha class (0, 255, or between) keeps
    its entry in that class."""

    __slots__ = ("members", "low", "high", "pixels", "sums", "top", "halves", "colour",
                 "error", "weight")

    def __init__(self, members, stats=None):
        self.members = members
        self.halves = None
        if stats:
            self.low, self.high, self.pixels, self.sums, self.top = stats
            return
        columns = list(zip(*members))
        counts = columns[4]
        self.pixels = sum(counts)
        self.low = [min(columns[c]) for c in range(4)]
        self.high = [max(columns[c]) for c in range(4)]
        # Per channel: the pixel-weighted sum of values and of squares.
        self.sums = [(sum(map(operator.mul, columns[c], counts)),
                      sum(map(operator.mul, map(operator.mul, columns[c], columns[c]), counts)))
                     for c in range(4)]
        self.top = members[counts.index(max(counts))]

    @staticmethod
    def join(a, b):
        """The union of two boxes without the same colour, from their figures alone."""
        return Box(a.members + b.members, (
            [min(x, y) for x, y in zip(a.low, b.low)], [max(x, y) for x, y in zip(a.high, b.high)],
            a.pixels + b.pixels, [(x1 + y1, x2 + y2) for (x1, x2), (y1, y2) in zip(a.sums, b.sums)],
            max(a.top, b.top, key=lambda m: m[4])))

    def width(self):
        return max(h - l for h, l in zip(self.high, self.low))

    def settle(self, cap):
        """Choose the entry for `cap`; sets colour, error and weight (what splitting could
        still gain: the pixel-weighted squared error)."""
        main = self.top if 2 * self.top[4] > self.pixels else None
        colour = []
        for c in range(4):
            value = main[c] if main else int(self.sums[c][0] / self.pixels + 0.5)
            floor, ceiling = self.high[c] - cap, self.low[c] + cap
            if floor <= ceiling:
                value = min(max(value, floor), ceiling)
            else:
                value = (self.low[c] + self.high[c] + 1) // 2
            colour.append(value)
        self.colour = tuple(colour)
        self.error = max(max(self.high[c] - colour[c], colour[c] - self.low[c]) for c in range(4))
        self.weight = sum(s2 - 2 * v * s1 + v * v * self.pixels
                          for (s1, s2), v in zip(self.sums, colour))
        return self

    def halve(self):
        """The two halves of the widest channel (kept: every cap cuts the same way)."""
        if self.halves is None:
            c = max(range(4), key=lambda c: (self.high[c] - self.low[c], -c))
            self.halves = self._cut(c, (self.low[c] + self.high[c]) / 2)
        return self.halves

    def split(self):
        """Two boxes split at the mean of the channel of most weighted spread (what the
        average error needs), else halved; None for a single colour."""
        spread = [(s2 - s1 * s1 / self.pixels, -c) for c, (s1, s2) in enumerate(self.sums)]
        c = -max(spread)[1]
        return self._cut(c, self.sums[c][0] / self.pixels) or self.halve()

    def _cut(self, c, at):
        low = [m for m in self.members if m[c] <= at]
        if 0 < len(low) < len(self.members):
            return Box(low), Box([m for m in self.members if m[c] > at])
        return None


# The offsets of a grid cell's neighbours in the four channels, itself included.
_AROUND = tuple(itertools.product((-1, 0, 1), repeat=4))


def _classes(pixels):
    """Boxes of the distinct colours of RGBA `pixels` that never share an entry: fully
    transparent, see-through, opaque."""
    counts = collections.Counter(memoryview(pixels).cast("I"))
    members = {0: [], 1: [], 255: []}
    for value, count in sorted(counts.items()):
        colour = tuple(value.to_bytes(4, sys.byteorder))
        members[colour[3] if colour[3] in (0, 255) else 1].append(colour + (count,))
    return [Box(m) for _, m in sorted(members.items()) if m]


def cover(roots, cap, size=PALETTE_SIZE):
    """Boxes, each within `cap` of its colour, that hold every colour; None if that takes
    more than `size` entries."""
    # Joining neighbours below saves about a tenth; past that, give up early.
    limit = size * 5 // 4
    pending, boxes = list(roots), []
    while pending:
        box = pending.pop()
        if box.width() <= 2 * cap:
            boxes.append(box)
        else:
            pending.extend(box.halve())
        if len(pending) + len(boxes) > limit:
            return None
    # Halving leaves many boxes narrower than the cap needs; join neighbours that fit. Two
    # boxes fit together only if their lowest corners are at most twice the cap apart in
    # every channel: on a grid of cells that wide and one more, that is the box's own
    # cell or the one next to it on a known side, channel by channel.
    span = 2 * cap
    width = 2 * span + 1
    cells = collections.defaultdict(list)
    merged = {}

    def home(box):
        return (box.low[3] == 255, box.high[3] == 0) + tuple(v // width for v in box.low)

    for order, box in enumerate(sorted(boxes, key=lambda b: (b.low, b.high))):
        (r0, g0, b0, a0), (r1, g1, b1, a1) = box.low, box.high
        kind = (a0 == 255, a1 == 0)
        sides = [sorted({(v - span) // width, (v + span) // width}) for v in box.low]
        found = None
        for key in itertools.product(*sides):
            for other in cells.get(kind + key, ()):
                (r2, g2, b2, a2), (r3, g3, b3, a3) = other.low, other.high
                if (max(r1, r3) - min(r0, r2) <= span and max(g1, g3) - min(g0, g2) <= span
                        and max(b1, b3) - min(b0, b2) <= span
                        and max(a1, a3) - min(a0, a2) <= span):
                    found = other
                    break
            if found:
                break
        if found is None:
            cells[home(box)].append(box)
            merged[id(box)] = (order, box)
            continue
        joined = Box.join(found, box)
        cells[home(found)].remove(found)
        cells[home(joined)].append(joined)
        merged[id(joined)] = (merged.pop(id(found))[0], joined)
    merged = [box for _, box in sorted(merged.values(), key=lambda m: m[0])]
    return [box.settle(cap) for box in merged] if len(merged) <= size else None


def refine(boxes, cap, size=PALETTE_SIZE):
    """Spend the entries left after `cover` where the most pixels gain."""
    heap = [(-box.settle(cap).weight, n, box) for n, box in enumerate(boxes)]
    heapq.heapify(heap)
    order = len(heap)
    done = []
    while heap and len(heap) + len(done) < size:
        _, _, box = heapq.heappop(heap)
        parts = box.split() if box.weight else None
        if parts is None:
            done.append(box)
            continue
        for part in parts:
            heapq.heappush(heap, (-part.settle(cap).weight, order, part))
            order += 1
    return done + [box for _, _, box in heap]


def polish(boxes, cap, passes=POLISH_PASSES):
    """Move each colour to the entry nearest to it among those within `cap`, and each
    entry to the mean of its colours again (rounds of Lloyd's method that never break
    the cap): halving cuts gradients at arbitrary places, and this evens the steps."""
    width = 2 * cap + 1
    members = [m for box in boxes for m in box.members]
    for _ in range(passes):
        cells = collections.defaultdict(list)
        for index, box in enumerate(boxes):
            r, g, b, a = box.colour
            cells[a == 255, a == 0, r // width, g // width, b // width, a // width].append(
                (r, g, b, a, index))
        # An entry within the cap of a colour lies, channel by channel, in the cell of the
        # colour less the cap or of the colour plus the cap: at most sixteen cells.
        near = {}
        groups = [[] for _ in boxes]
        for m in members:
            r, g, b, a = m[:4]
            sides = ((r - cap) // width, (r + cap) // width, (g - cap) // width,
                     (g + cap) // width, (b - cap) // width, (b + cap) // width,
                     (a - cap) // width, (a + cap) // width, a == 255, a == 0)
            candidates = near.get(sides)
            if candidates is None:
                candidates = near[sides] = [
                    entry for key in itertools.product(*({sides[2 * c], sides[2 * c + 1]}
                                                         for c in range(4)))
                    for entry in cells.get(sides[8:] + key, ())]
            best, best_index = None, None
            for er, eg, eb, ea, index in candidates:
                dr, dg, db, da = r - er, g - eg, b - eb, a - ea
                if -cap <= dr <= cap and -cap <= dg <= cap and -cap <= db <= cap \
                        and -cap <= da <= cap:
                    distance = dr * dr + dg * dg + db * db + da * da
                    if best is None or distance < best or (distance == best
                                                           and index < best_index):
                        best, best_index = distance, index
            groups[best_index].append(m)
        boxes = [Box(group).settle(cap) for group in groups if group]
    return boxes


def _smallest_cap(cover_at, low, high, size):
    """The smallest cap in (low, high] whose cover fits `size` entries, with that cover;
    (None, None) if not even `high` does. Covers grow as the cap shrinks, so halving the
    range finds it."""
    found = cover_at(high)
    if found is None or len(found) > size:
        return None, None
    while high - low > 1:
        mid = (low + high) // 2
        trial = cover_at(mid)
        if trial is None or len(trial) > size:
            low = mid
        else:
            high, found = mid, trial
    return high, found


def quantise(pixels, cap=MAX_DIFFERENCE, size=PALETTE_SIZE):
    """A palette for RGBA `pixels` within `cap` levels of every pixel, or None when `size`
    entries cannot hold that.

    The cap used is the smallest that leaves SPARE entries for refining the colours most
    pixels have; but art that fits within FLAT_DIFFERENCE at all keeps to that, spare
    entries or not. Returns (palette, mapping, error): palette a list of (r, g, b, a),
    mapping each distinct pixel value (a native-order 32-bit integer) to its entry, error
    the largest difference."""
    roots = _classes(pixels)
    if sum(len(root.members) for root in roots) <= size:
        return _palette([Box([m]).settle(0) for root in roots for m in root.members])
    covers = {}

    def cover_at(level):
        if level not in covers:
            covers[level] = cover(roots, level, size)
        return covers[level]

    tightest, boxes = _smallest_cap(cover_at, 0, cap, size)
    if boxes is None:
        return None
    ceiling = FLAT_DIFFERENCE if tightest <= FLAT_DIFFERENCE else cap
    roomy, spacious = _smallest_cap(cover_at, tightest - 1, ceiling, size - SPARE)
    if spacious is not None:
        tightest, boxes = roomy, spacious
    # Covers share boxes and each settles them at its own cap: refine settles them anew.
    return _palette(polish(refine(boxes, tightest, size), tightest))


def _palette(boxes):
    # See-through entries first, so that the transparency chunk stays short.
    boxes.sort(key=lambda b: (b.colour[3] == 255, b.colour[3], b.colour))
    palette, mapping = [], {}
    for index, box in enumerate(boxes):
        palette.append(box.colour)
        for m in box.members:
            mapping[int.from_bytes(bytes(m[:4]), sys.byteorder)] = index
    return palette, mapping, max(box.error for box in boxes)


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_palette_png(path, width, height, palette, indices):
    """An 8-bit palette PNG, unfiltered and lightly deflated: optipng finishes it."""
    rows = b"".join(b"\0" + indices[y * width:(y + 1) * width] for y in range(height))
    alphas = bytes(entry[3] for entry in palette).rstrip(b"\xff")
    data = (pngread.SIGNATURE
            + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
            + _chunk(b"PLTE", b"".join(bytes(entry[:3]) for entry in palette))
            + (_chunk(b"tRNS", alphas) if alphas else b"")
            + _chunk(b"IDAT", zlib.compress(rows, 1))
            + _chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def _optipng(optipng, args, source, target):
    # optipng will not write over a file, not even with -force.
    if os.path.exists(target):
        os.remove(target)
    result = subprocess.run([optipng, *args, "-out", target, source], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode != 0 or not os.path.isfile(target):
        raise RuntimeError(f"optipng failed on {os.path.basename(source)} "
                           f"(exit status {result.returncode}): "
                           f"{result.stderr.decode('utf-8', 'replace').strip()}")


def decode(path, scratch, optipng):
    """The picture at `path`; through an unfiltered copy if its rows are filtered (slow to
    undo in Python), as rsvg-convert's are."""
    try:
        try:
            return pngread.read(path, filtered=False)
        except pngread.FilteredRows:
            pass
        plain = os.path.join(scratch, "plain-" + os.path.basename(path))
        _optipng(optipng, OPTIPNG_UNFILTERED, path, plain)
        try:
            return pngread.read(plain)
        finally:
            os.remove(plain)
    except pngread.PngError as e:
        raise RuntimeError(f"cannot read {e}") from None


def largest_difference(a, b):
    """The largest difference in any channel between two RGBA byte strings of one size."""
    if a == b:
        return 0
    # Pair every pixel of a with the same pixel of b in one 64-bit value: the distinct
    # pairs are few (about as many as a picture has colours), and only they are compared.
    pairs = bytearray(len(a) * 2)
    for c in range(4):
        pairs[c::8] = a[c::4]
        pairs[4 + c::8] = b[c::4]
    worst = 0
    for pair in set(memoryview(pairs).cast("Q")):
        p = pair.to_bytes(8, sys.byteorder)
        worst = max(worst, abs(p[0] - p[4]), abs(p[1] - p[5]), abs(p[2] - p[6]),
                    abs(p[3] - p[7]))
    return worst


def compress(path, scratch, optipng, cap=MAX_DIFFERENCE):
    """Compress the PNG at `path` in place. Returns (kind, largest difference, bytes before,
    bytes after), kind "palette" or "lossless"."""
    name = os.path.basename(path)
    # A folder of its own: pictures in different folders may share a file name.
    scratch = tempfile.mkdtemp(prefix="compress-", dir=scratch)
    try:
        return _compress(path, name, scratch, optipng, cap)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def _compress(path, name, scratch, optipng, cap):
    before = os.path.getsize(path)
    drawn = decode(path, scratch, optipng)
    made = []
    result = quantise(drawn.pixels, cap)
    if result is not None:
        palette, mapping, _ = result
        indices = bytes(map(mapping.__getitem__, memoryview(drawn.pixels).cast("I")))
        plain = os.path.join(scratch, "palette.png")
        write_palette_png(plain, drawn.width, drawn.height, palette, indices)
        made.append(("palette", os.path.join(scratch, "packed-palette.png")))
        _optipng(optipng, OPTIPNG_ARGS["palette"], plain, made[-1][1])
        os.remove(plain)
    # Small pictures and soft glows can come out no smaller as a palette (its table alone
    # is a kilobyte): those are tried lossless too, and the smaller kept.
    if result is None or os.path.getsize(made[-1][1]) > before * LOSSLESS_TRIAL:
        made.append(("lossless", os.path.join(scratch, "packed-lossless.png")))
        _optipng(optipng, OPTIPNG_ARGS["lossless"], path, made[-1][1])
    kind, packed = min(made, key=lambda m: (os.path.getsize(m[1]), m[0] != "lossless"))
    for _, other in made:
        if other != packed:
            os.remove(other)
    written = decode(packed, scratch, optipng)
    if (written.width, written.height) != (drawn.width, drawn.height):
        raise RuntimeError(f"{name} came out {written.width}x{written.height} from optipng, "
                           f"not {drawn.width}x{drawn.height}")
    difference = largest_difference(drawn.pixels, written.pixels)
    if difference > (cap if kind == "palette" else 0):
        raise RuntimeError(f"{name} is {difference} levels off its drawing after "
                           f"compression as {kind}")
    # The scratch folder may be on another file system: copy beside the picture, then
    # swap, so that the picture is never seen half written.
    beside = path + ".packed"
    shutil.copyfile(packed, beside)
    os.replace(beside, path)
    return kind, difference, before, os.path.getsize(path)


def compress_all(names, out_dir, scratch, optipng, workers=None):
    """Compress the named PNGs of out_dir in place, several at a time in worker processes
    (the quantiser is Python). Returns {name: (kind, difference, bytes before, after)}."""
    workers = workers or os.cpu_count() or 2
    # Largest first, so that no big picture starts last and keeps the rest waiting.
    order = sorted(names, key=lambda n: (-os.path.getsize(os.path.join(out_dir, n)), n))
    with ProcessPoolExecutor(max_workers=workers) as pool:
        jobs = {name: pool.submit(compress, os.path.join(out_dir, name), scratch, optipng)
                for name in order}
        return {name: jobs[name].result() for name in names}
