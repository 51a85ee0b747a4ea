"""Small helpers for writing SVG by hand and turning it into PNG with rsvg-convert."""

import math
import os
import subprocess
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from xml.sax.saxutils import escape, quoteattr

import pngread

# Latin, Cyrillic and Arabic come from DejaVu; Chinese, Japanese and Korean from
# WenQuanYi. Pango falls back along the list glyph by glyph, so one family list
# serves every title.
FONT = "DejaVu Sans, WenQuanYi Micro Hei, sans-serif"
OUTLINE = "#2b2d42"


@dataclass
class Picture:
    name: str
    width: int
    height: int
    svg: str
    description: str


def num(v):
    """A number as SVG text: at most two decimals, no trailing zeros, never '-0'."""
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def pts(points):
    return " ".join(f"{num(x)},{num(y)}" for x, y in points)


def attrs(**kw):
    """Keyword arguments as XML attributes; '_' in a name becomes '-'."""
    out = []
    for key, value in kw.items():
        if value is None:
            continue
        if isinstance(value, float):
            value = num(value)
        out.append(f"{key.rstrip('_').replace('_', '-')}={quoteattr(str(value))}")
    return " ".join(out)


def el(tag, content=None, **kw):
    a = attrs(**kw)
    head = f"<{tag} {a}" if a else f"<{tag}"
    if content is None:
        return head + "/>"
    return f"{head}>{content}</{tag}>"


def document(width, height, content, view_box=None, defs=""):
    vb = view_box or (0, 0, width, height)
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" '
        f'width="{width}" height="{height}" viewBox="{" ".join(num(v) for v in vb)}">'
        + (f"<defs>{defs}</defs>" if defs else "")
        + content
        + "</svg>"
    )


def text(x, y, s, size, fill="#fff", stroke=None, stroke_width=0, weight="bold",
         anchor="middle", family=FONT, extra="", opacity=None):
    """Centred text; with a stroke, the stroke is drawn under the fill as a separate run."""
    common = dict(x=num(x), y=num(y), font_family=family, font_size=num(size),
                  font_weight=weight, text_anchor=anchor, opacity=opacity)
    body = escape(s)
    out = ""
    if stroke:
        out += el("text", body, fill=stroke, stroke=stroke, stroke_width=num(stroke_width),
                  stroke_linejoin="round", **common)
    out += el("text", body, fill=fill, **common) + extra
    return out


def mix(colour, other, t):
    """Blend two #rrggbb colours; t = 0 gives `colour`, 1 gives `other`."""
    a = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(other[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(p + (q - p) * t):02x}" for p, q in zip(a, b))


def darker(colour, t=0.3):
    return mix(colour, "#000000", t)


def lighter(colour, t=0.3):
    return mix(colour, "#ffffff", t)


def rounded_path(points, radius=20.0):
    """A closed path through `points` with every corner rounded off.

    `radius` is a number or one number per point; a corner never eats more than
    half of either edge, so short edges stay straight-sided.
    """
    n = len(points)
    radii = radius if isinstance(radius, (list, tuple)) else [radius] * n
    corners = []
    for i in range(n):
        px, py = points[i - 1]
        cx, cy = points[i]
        nx, ny = points[(i + 1) % n]
        d_in = math.hypot(cx - px, cy - py)
        d_out = math.hypot(nx - cx, ny - cy)
        r = min(radii[i], d_in / 2, d_out / 2)
        a = (cx + (px - cx) * r / d_in, cy + (py - cy) * r / d_in) if d_in else (cx, cy)
        b = (cx + (nx - cx) * r / d_out, cy + (ny - cy) * r / d_out) if d_out else (cx, cy)
        corners.append((a, (cx, cy), b))
    d = f"M{pts([corners[0][2]])}"
    for i in range(1, n + 1):
        a, c, b = corners[i % n]
        d += f" L{pts([a])} Q{pts([c])} {pts([b])}"
    return d + " Z"


def star_points(cx, cy, outer, inner, n=5, rotation=-90.0):
    out = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rotation + i * 180.0 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def render(svg, out_path, rsvg="rsvg-convert"):
    """Render one SVG document (text) to a PNG file."""
    result = subprocess.run([rsvg, "--format=png", "-o", out_path], input=svg.encode("utf-8"),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise RuntimeError(f"rsvg-convert failed on {os.path.basename(out_path)} "
                           f"(exit status {result.returncode}): "
                           f"{result.stderr.decode('utf-8', 'replace').strip()}")


def render_all(pictures, out_dir, rsvg="rsvg-convert", workers=None):
    """Render every Picture into out_dir, several rsvg-convert processes at a time."""
    workers = workers or min(32, (os.cpu_count() or 2) + 2)
    with ThreadPoolExecutor(max_workers=workers) as pool:
        jobs = [pool.submit(render, p.svg, os.path.join(out_dir, p.name), rsvg) for p in pictures]
        for job in jobs:
            job.result()


class TextMeasurer:
    """Ink widths of text runs, found by rendering them once at a known size.

    rsvg has no way to ask how wide shaped text will be, and titles in eleven
    scripts must fit their pictures, so each run is drawn alone and its ink measured.
    """

    PROBE = 32

    def __init__(self, scratch_dir, rsvg="rsvg-convert"):
        self.scratch = scratch_dir
        self.rsvg = rsvg
        self.widths = {}

    def measure(self, runs):
        """runs: iterable of (string, weight). Fills self.widths[(string, weight)]."""
        todo = sorted({r for r in runs if r not in self.widths})
        paths = {}
        with ThreadPoolExecutor(max_workers=min(32, (os.cpu_count() or 2) + 2)) as pool:
            jobs = []
            for i, (s, weight) in enumerate(todo):
                width, height = int(self.PROBE * (1.2 * len(s) + 2)), int(self.PROBE * 1.6)
                svg = document(width, height, text(self.PROBE / 2, 1.2 * self.PROBE, s, self.PROBE,
                                                   fill="#000", weight=weight, anchor="start"))
                path = os.path.join(self.scratch, f"measure_{i}.png")
                paths[(s, weight)] = path
                jobs.append(pool.submit(render, svg, path, self.rsvg))
            for job in jobs:
                job.result()
        for run, path in paths.items():
            img = pngread.read(path)
            alpha = bytes(img.pixels[3::4])
            left, right = img.width, -1
            for y in range(img.height):
                row = alpha[y * img.width:(y + 1) * img.width]
                ink = row.lstrip(b"\0")
                if ink:
                    left = min(left, img.width - len(ink))
                    right = max(right, len(row.rstrip(b"\0")) - 1)
            self.widths[run] = (right - left + 1) / self.PROBE if right >= left else 0.0
            os.remove(path)

    def fit(self, s, weight, max_width, max_size):
        """The largest font size, up to max_size, at which `s` is at most max_width wide."""
        per_unit = self.widths[(s, weight)]
        if per_unit <= 0:
            return max_size
        return min(max_size, max_width / per_unit)
