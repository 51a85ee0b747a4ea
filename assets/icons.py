"""The game's own icon: a friendly red car in soap bubbles on a sky-blue tile.

One motif, drawn once in a 256-unit box, rendered at every size the desktop's icon
themes and a web app's manifest ask for, and kept as the scalable SVG itself. The
pictures go into a folder of their own in the pack: the game never loads them; the
install puts them into the icon theme and the window shows one.

Below 64 px the same shapes are drawn with heavier outlines, larger bubbles and none
of the small parts (eyes, grin, lamp, highlights), so that the car still reads at 16 px.

A web app's manifest also wants a maskable icon, which the home screen crops to its own shape
(a circle, a squircle): the same motif on sky that fills the whole square, small enough to lie
inside the central circle of 80 % that every crop keeps. It is for the web page only: the
desktop's icon theme takes the tile.
"""

from typing import List

from svgkit import OUTLINE, Picture, darker, document, el, lighter, rounded_path

FOLDER = "icons"
SIZES = (16, 24, 32, 48, 64, 128, 192, 256, 512)
MASKABLE_SIZES = (192, 512)
SCALABLE = f"{FOLDER}/icon.svg"
BOX = 256
# The red of the title screen's car.
PAINT = "#ef5350"


def png_name(size):
    return f"{FOLDER}/icon-{size}.png"


def maskable_name(size):
    return f"{FOLDER}/maskable-{size}.png"


# The motif's extent in the 256-unit box (bubbles, body and wheels), and the share of the box
# it may take in a maskable icon: its corners then lie inside the safe circle (radius 0.4).
MOTIF_BOX = (26, 18, 232, 228)
MASKABLE_SCALE = 0.66


def tile(detailed):
    """The sky-blue rounded square the motif sits on; a white rim when there is room."""
    defs = el("linearGradient",
              el("stop", offset="0", stop_color="#81d4fa") + el("stop", offset="1",
                                                                 stop_color="#0288d1"),
              id_="sky", x1="0", y1="0", x2="0", y2="1")
    if detailed:
        face = el("rect", x="8", y="8", width="240", height="240", rx="56", fill="url(#sky)",
                  stroke="#ffffff", stroke_width="10")
    else:
        face = el("rect", x="2", y="2", width="252", height="252", rx="52", fill="url(#sky)")
    return defs, face


def bubble(x, y, r, line, detailed):
    out = el("circle", cx=str(x), cy=str(y), r=str(r), fill="#e1f5fe" if detailed else "#ffffff",
             stroke="#0277bd", stroke_width=str(line * 0.8))
    if detailed:
        out += el("circle", cx=str(x - r * 0.35), cy=str(y - r * 0.35), r=str(r * 0.28),
                  fill="#ffffff")
    return out


def wheel(x, y, r, line, detailed):
    out = el("circle", cx=str(x), cy=str(y), r=str(r), fill="#26282e", stroke=OUTLINE,
             stroke_width=str(line))
    return out + el("circle", cx=str(x), cy=str(y), r=str(r * (0.45 if detailed else 0.4)),
                    fill="#cfd8dc")


def motif(detailed):
    """The car and its bubbles in the 256-unit box; `detailed` for 64 px and up."""
    line = 8 if detailed else 14
    defs = el("linearGradient",
              el("stop", offset="0", stop_color=lighter(PAINT, 0.25))
              + el("stop", offset="1", stop_color=darker(PAINT, 0.15)),
              id_="paint", x1="0", y1="0", x2="0", y2="1")
    body = el("path", d=rounded_path([(26, 196), (28, 140), (62, 122), (86, 120), (104, 74),
                                      (168, 74), (194, 120), (220, 128), (232, 156), (230, 196)],
                                     [20, 24, 20, 20, 22, 22, 20, 22, 16, 20]),
              fill="url(#paint)", stroke=OUTLINE, stroke_width=str(line), stroke_linejoin="round")
    glass = el("path", d=rounded_path([(108, 124), (120, 88), (156, 88), (176, 124)], 10),
               fill="#e1f5fe", stroke=OUTLINE, stroke_width=str(line * 0.75))
    if detailed:
        eyes = "".join(el("ellipse", cx=str(x), cy="106", rx="11", ry="13", fill="#ffffff",
                          stroke=OUTLINE, stroke_width="4")
                       + el("circle", cx=str(x + 3), cy="108", r="6", fill=OUTLINE)
                       + el("circle", cx=str(x + 5), cy="105", r="2", fill="#ffffff")
                       for x in (130, 156))
        grin = el("path", d="M210,170 Q219,178 228,168", fill="none", stroke=OUTLINE,
                  stroke_width="6", stroke_linecap="round")
        lamp = el("ellipse", cx="220", cy="146", rx="7", ry="9", fill="#fff59d", stroke=OUTLINE,
                  stroke_width="4")
        shine = el("path", d="M44,146 Q90,132 150,136", fill="none", stroke="#ffffff",
                   stroke_opacity="0.55", stroke_width="8", stroke_linecap="round")
    else:
        eyes, grin, lamp, shine = "", "", "", ""
    wheels = "".join(wheel(x, 198, 30, line, detailed) for x in (78, 184))
    bubbles = [(60, 70, 30), (204, 62, 24), (128, 34, 16)] if detailed else [(56, 62, 36),
                                                                          (206, 60, 30)]
    suds = "".join(bubble(x, y, r, line, detailed) for x, y, r in bubbles)
    return defs, body + glass + eyes + grin + lamp + shine + wheels + suds


def svg(size, detailed=None):
    """The icon as an SVG document of `size` pixels."""
    if detailed is None:
        detailed = size >= 64
    tile_defs, face = tile(detailed)
    motif_defs, art = motif(detailed)
    return document(size, size, face + art, view_box=(0, 0, BOX, BOX),
                    defs=tile_defs + motif_defs)


def maskable_svg(size):
    """The maskable icon: the motif, shrunk into the safe circle, on sky from edge to edge."""
    tile_defs, _ = tile(True)
    motif_defs, art = motif(True)
    left, top, right, bottom = MOTIF_BOX
    cx, cy = (left + right) / 2, (top + bottom) / 2
    sky = el("rect", x="0", y="0", width=str(BOX), height=str(BOX), fill="url(#sky)")
    placed = el("g", art, transform=f"translate({BOX / 2} {BOX / 2}) scale({MASKABLE_SCALE}) "
                                   f"translate({-cx} {-cy})")
    return document(size, size, sky + placed, view_box=(0, 0, BOX, BOX),
                    defs=tile_defs + motif_defs)


def pictures() -> List[Picture]:
    return ([Picture(png_name(s), s, s, svg(s),
                     f"the game's icon at {s} x {s} px: a smiling red car in soap bubbles")
             for s in SIZES]
            + [Picture(maskable_name(s), s, s, maskable_svg(s),
                       f"the game's maskable icon at {s} x {s} px, for a web app's home screen: "
                       "the car inside the central 80 % on sky from edge to edge")
               for s in MASKABLE_SIZES])


def scalable():
    """(name, SVG text, description) of the scalable icon."""
    return (SCALABLE, svg(BOX, detailed=True),
            "the game's icon as scalable SVG (the same drawing as the large PNGs)")
