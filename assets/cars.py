"""The eight cars and everything drawn to sit on them.

Each car is one row of CAR_DESIGNS: its outline, windows and trim, written in the
stage's coordinates (the wash-and-dress-up screen, y up) around that car's wash
spots. Every layer of a car (body, dust, paint colours, tyres) is drawn from the
same row and only framed differently, so the layers line up wherever the screens
put them.
"""

import math
import random
from dataclasses import dataclass, field
from typing import List, Sequence, Tuple

import layout
from svgkit import (OUTLINE, Picture, darker, document, el, lighter, num, pts, rounded_path,
                    star_points)

Point = Tuple[float, float]

WHEEL_RADIUS = 64        # on the stage; a drawer tyre (80 px) at scale 1.6 is this size
ARCH_RADIUS = 72
ARCH_COLOUR = "#1c1d22"
TYRE_ITEM_SIZE = 80

# The ten paint colours: drawer swatch k and every car's colour picture k.
PAINTS = (
    ("#e53935", "red"), ("#2f7de1", "blue"), ("#fbc02d", "yellow"), ("#2e9e4f", "green"),
    ("#fb8c00", "orange"), ("#8e44ad", "purple"), ("#f06292", "pink"), ("#1fb5ad", "turquoise"),
    ("#f4f4f0", "white"), ("#9ccc3c", "lime"),
)


@dataclass(frozen=True)
class CarDesign:
    number: int
    kind: str
    outline: Sequence[Point]
    corner: float
    windows: Sequence[Sequence[Point]]
    accent: str
    accent_shapes: Sequence[Sequence[Point]] = ()
    doors: Sequence[Sequence[Point]] = ()
    handles: Sequence[Point] = ()
    headlight: Tuple[float, float, float, float] = (0, 0, 0, 0)
    taillight: Tuple[float, float, float, float] = (0, 0, 0, 0)
    bumpers: Sequence[Tuple[float, float, float, float]] = ()
    trim: Sequence[Tuple[float, float, float, float]] = ()   # dark running boards, steps
    extras: Sequence[str] = field(default_factory=tuple)


CAR_DESIGNS = (
    CarDesign(
        1, "a round little hatchback",
        outline=[(178, 196), (176, 330), (186, 400), (212, 458), (320, 482), (470, 480),
                 (552, 420), (640, 382), (725, 352), (756, 318), (758, 196), (690, 188),
                 (250, 188)],
        corner=34,
        windows=[[(238, 388), (244, 432), (312, 452), (322, 388)],
                 [(342, 388), (342, 456), (462, 454), (526, 402), (526, 388)]],
        accent="#ffffff",
        accent_shapes=[[(150, 300), (800, 300), (800, 318), (150, 318)]],
        doors=[[(332, 216), (332, 462)], [(536, 214), (540, 396)]],
        handles=[(362, 368), (510, 368)],
        headlight=(740, 306, 14, 20), taillight=(186, 350, 16, 34),
        bumpers=[(700, 196, 764, 232), (170, 196, 226, 232)],
    ),
    CarDesign(
        2, "a tall delivery van",
        outline=[(152, 198), (150, 566), (170, 584), (478, 584), (496, 566), (496, 496),
                 (600, 490), (680, 430), (770, 398), (826, 356), (828, 212), (760, 196),
                 (640, 172), (560, 196), (220, 198)],
        corner=[20, 20, 20, 20, 20, 14, 30, 40, 40, 40, 24, 20, 24, 20, 20],
        windows=[[(512, 400), (512, 470), (590, 468), (648, 420), (650, 400)]],
        accent="#ffffff",
        accent_shapes=[[(150, 300), (500, 300), (500, 590), (150, 590)]],
        doors=[[(500, 214), (500, 476)], [(660, 214), (664, 400)]],
        handles=[(520, 370)],
        headlight=(808, 330, 14, 22), taillight=(160, 260, 12, 50),
        bumpers=[(780, 200, 834, 238), (146, 200, 190, 236)],
        extras=("box_label",),
    ),
    CarDesign(
        3, "a sturdy jeep",
        outline=[(182, 208), (180, 404), (200, 510), (484, 528), (556, 476), (592, 414),
                 (764, 406), (808, 340), (830, 214), (760, 188), (660, 174), (560, 196),
                 (240, 196)],
        corner=[26, 26, 24, 24, 20, 18, 30, 30, 24, 20, 20, 20, 20],
        windows=[[(226, 410), (236, 478), (334, 490), (340, 410)],
                 [(358, 410), (356, 492), (470, 500), (530, 458), (560, 410)]],
        accent="#37474f",
        accent_shapes=[[(150, 196), (860, 196), (860, 246), (150, 246)]],
        doors=[[(348, 250), (348, 498)], [(566, 250), (566, 400)]],
        handles=[(376, 388), (546, 388)],
        headlight=(810, 348, 14, 18), taillight=(188, 340, 12, 36),
        bumpers=[(790, 206, 840, 246), (170, 206, 214, 246)],
        extras=("roof_rack",),
    ),
    CarDesign(
        4, "a family minivan",
        outline=[(184, 200), (180, 400), (182, 496), (210, 504), (462, 504), (548, 470),
                 (612, 436), (680, 390), (752, 366), (822, 332), (838, 216), (760, 196),
                 (640, 174), (570, 200), (240, 196)],
        corner=[24, 26, 20, 20, 26, 26, 26, 30, 30, 30, 24, 20, 20, 20, 20],
        windows=[[(220, 408), (224, 480), (318, 480), (318, 408)],
                 [(336, 408), (336, 480), (452, 482), (452, 408)],
                 [(470, 408), (470, 480), (540, 454), (620, 408)]],
        accent="#ffd54f",
        accent_shapes=[[(150, 330), (860, 330), (860, 350), (150, 350)]],
        doors=[[(328, 214), (328, 482)], [(462, 212), (462, 484)], [(640, 214), (640, 400)]],
        handles=[(350, 378), (486, 378)],
        headlight=(818, 312, 14, 18), taillight=(190, 370, 12, 40),
        bumpers=[(790, 204, 846, 240), (172, 204, 214, 240)],
    ),
    CarDesign(
        5, "a long school bus",
        outline=[(160, 200), (156, 400), (160, 490), (184, 504), (612, 504), (650, 488),
                 (704, 446), (754, 396), (816, 366), (834, 246), (810, 200), (760, 190),
                 (640, 176), (560, 202), (220, 202)],
        corner=[22, 24, 20, 20, 24, 26, 26, 30, 30, 26, 20, 20, 20, 20, 20],
        windows=[[(186, 404), (186, 472), (246, 472), (246, 404)],
                 [(264, 404), (264, 472), (326, 472), (326, 404)],
                 [(344, 404), (344, 472), (406, 472), (406, 404)],
                 [(424, 404), (424, 472), (486, 472), (486, 404)],
                 [(504, 404), (504, 472), (566, 472), (566, 404)],
                 [(586, 404), (586, 472), (640, 470), (690, 420), (690, 404)]],
        accent="#263238",
        accent_shapes=[[(150, 330), (860, 330), (860, 348), (150, 348)],
                       [(150, 370), (860, 370), (860, 380), (150, 380)]],
        doors=[[(700, 214), (704, 396)]],
        handles=[(722, 360)],
        headlight=(818, 300, 14, 20), taillight=(166, 300, 10, 34),
        bumpers=[(792, 200, 842, 236), (150, 202, 196, 238)],
    ),
    CarDesign(
        6, "a low racing car",
        outline=[(146, 214), (144, 352), (168, 362), (262, 384), (350, 414), (376, 366),
                 (420, 350), (470, 370), (496, 446), (526, 456), (558, 446), (592, 386),
                 (680, 372), (846, 364), (862, 330), (862, 226), (800, 196), (700, 162),
                 (600, 170), (560, 192), (210, 202)],
        corner=[18, 18, 14, 20, 14, 14, 24, 24, 18, 18, 18, 20, 30, 20, 20, 20, 24, 20, 20,
                20, 20],
        windows=[[(500, 374), (512, 434), (530, 440), (552, 430), (570, 374)]],
        accent="#ffffff",
        accent_shapes=[[(380, 150), (430, 150), (430, 600), (380, 600)],
                       [(440, 150), (460, 150), (460, 600), (440, 600)]],
        doors=[],
        handles=[],
        headlight=(846, 330, 12, 14), taillight=(152, 330, 10, 16),
        bumpers=[(820, 200, 868, 228), (140, 212, 178, 240)],
        extras=("race_number", "wing"),
    ),
    CarDesign(
        7, "an ice-cream van",
        outline=[(178, 232), (168, 372), (176, 446), (210, 546), (584, 552), (654, 488),
                 (722, 440), (798, 432), (834, 412), (852, 330), (840, 236), (760, 232),
                 (250, 232)],
        corner=[24, 24, 30, 30, 24, 26, 26, 26, 26, 24, 20, 20, 20],
        windows=[[(250, 350), (250, 440), (500, 440), (500, 350)],
                 [(560, 440), (560, 520), (590, 520), (640, 470), (654, 440)]],
        accent="#f8bbd0",
        accent_shapes=[[(150, 520), (860, 520), (860, 600), (150, 600)],
                       [(150, 286), (860, 286), (860, 300), (150, 300)]],
        doors=[[(544, 262), (544, 530)]],
        handles=[(566, 410)],
        headlight=(838, 376, 12, 22), taillight=(178, 400, 12, 34),
        bumpers=[(808, 236, 862, 276), (160, 236, 210, 276)],
        trim=[(330, 186, 712, 214)],
        extras=("awning", "ice_cream"),
    ),
    CarDesign(
        8, "a sleek sports car",
        outline=[(154, 214), (150, 408), (170, 426), (250, 424), (340, 428), (432, 434),
                 (520, 416), (590, 392), (660, 356), (734, 334), (796, 304), (866, 266),
                 (872, 220), (840, 180), (760, 166), (652, 182), (560, 194), (230, 196)],
        corner=[22, 20, 20, 20, 24, 28, 28, 28, 28, 28, 28, 22, 22, 20, 24, 20, 20, 20],
        windows=[[(300, 340), (316, 404), (424, 412), (524, 392), (600, 352), (320, 340)]],
        accent="#212121",
        accent_shapes=[[(150, 270), (880, 250), (880, 264), (150, 284)]],
        doors=[[(340, 226), (330, 396)], [(600, 224), (612, 346)]],
        handles=[(364, 326)],
        headlight=(848, 252, 16, 12), taillight=(160, 376, 10, 26),
        bumpers=[(816, 184, 874, 214), (146, 206, 190, 236)],
        extras=("spoiler",),
    ),
)


def design(number: int) -> CarDesign:
    return CAR_DESIGNS[number - 1]


def stage_wheels(number: int) -> Tuple[Point, Point]:
    """Rear and front wheel centres on the stage (layout.wash_wheels)."""
    return layout.wash_wheels(layout.car(number))


def body_bounds(number: int):
    """Stage-space box around everything a car's pictures may draw."""
    d = design(number)
    xs = [p[0] for p in d.outline]
    ys = [p[1] for p in d.outline]
    for (x, y) in stage_wheels(number):
        xs += [x - WHEEL_RADIUS, x + WHEEL_RADIUS]
        ys += [y - WHEEL_RADIUS, y + WHEEL_RADIUS]
    for x0, y0, x1, y1 in list(d.trim) + list(d.bumpers):
        xs += [x0, x1]
        ys += [y0, y1]
    # The roof rack and the rear wing stand above the outline; the stroke sticks out a little.
    top = 26 if ("roof_rack" in d.extras or "wing" in d.extras) else 0
    return min(xs) - 6, min(ys) - 6, max(xs) + 6, max(ys) + 6 + top


def _flip(points):
    return [(x, -y) for x, y in points]


# ---------------------------------------------------------------- wheels

def tyre_style(k: int, cx: float, cy: float, r: float, uid: str) -> str:
    """Tyre item k (1..10) as SVG, centred on (cx, cy) in SVG space, radius r."""
    s = r / 40.0   # the styles are designed for radius 40
    out = []
    tread = "#26282e"
    out.append(el("circle", cx=num(cx), cy=num(cy), r=num(r - 0.5), fill=tread))
    # Tread blocks round the rim make the turning visible.
    for i in range(16):
        a = math.radians(i * 22.5)
        x, y = cx + (r - 3 * s) * math.cos(a), cy + (r - 3 * s) * math.sin(a)
        out.append(el("rect", x=num(x - 2.5 * s), y=num(y - 5 * s), width=num(5 * s),
                      height=num(10 * s), rx=num(1.5 * s), fill="#3d4049",
                      transform=f"rotate({num(i * 22.5)} {num(x)} {num(y)})"))
    rim_r = 26 * s
    rims = {
        1: ("#b0bec5", "#78909c"), 2: ("#e53935", "#b71c1c"), 3: ("#eceff1", "#90a4ae"),
        4: ("#fdd835", "#f9a825"), 5: ("#42a5f5", "#1565c0"), 6: ("#fafafa", "#d32f2f"),
        7: ("#66bb6a", "#2e7d32"), 8: ("#ffca28", "#c79100"), 9: ("#f48fb1", "#c2185b"),
        10: ("#ff9800", "#e65100"),
    }
    face, deep = rims[k]
    if k == 6:
        # White-wall tyre: a white ring inside the black.
        out.append(el("circle", cx=num(cx), cy=num(cy), r=num(31 * s), fill="#fafafa"))
        out.append(el("circle", cx=num(cx), cy=num(cy), r=num(24 * s), fill=tread))
        rim_r = 20 * s
        face = "#d32f2f"
        deep = "#8e0000"
    out.append(el("circle", cx=num(cx), cy=num(cy), r=num(rim_r), fill=face,
                  stroke=deep, stroke_width=num(2.5 * s)))
    if k in (1, 6):
        for i in range(5):
            a = math.radians(-90 + i * 72)
            out.append(el("circle", cx=num(cx + 12 * s * math.cos(a)),
                          cy=num(cy + 12 * s * math.sin(a)), r=num(3 * s), fill=deep))
    elif k == 2:
        for i in range(5):
            out.append(el("rect", x=num(cx - 3.5 * s), y=num(cy - rim_r + 2 * s),
                          width=num(7 * s), height=num(rim_r - 2 * s), rx=num(3 * s), fill=deep,
                          transform=f"rotate({i * 72} {num(cx)} {num(cy)})"))
    elif k == 3:
        out.append(el("polygon", points=pts(star_points(cx, cy, rim_r - 3 * s, 9 * s)),
                      fill="#90a4ae", stroke="#607d8b", stroke_width=num(1.5 * s)))
    elif k == 4:
        for i in range(6):
            a = math.radians(i * 60)
            out.append(el("circle", cx=num(cx + 13 * s * math.cos(a)),
                          cy=num(cy + 13 * s * math.sin(a)), r=num(8 * s), fill="#fff59d",
                          stroke=deep, stroke_width=num(1.5 * s)))
    elif k == 5:
        for i in range(10):
            out.append(el("rect", x=num(cx - 1.5 * s), y=num(cy - rim_r + 2 * s),
                          width=num(3 * s), height=num(rim_r - 2 * s), fill=deep,
                          transform=f"rotate({i * 36} {num(cx)} {num(cy)})"))
    elif k == 7:
        for i in range(3):
            d = (f"M{num(cx)},{num(cy)} q{num(14 * s)},{num(-6 * s)} {num(18 * s)},{num(-22 * s)}"
                 f" q{num(-10 * s)},{num(8 * s)} {num(-18 * s)},{num(22 * s)} Z")
            out.append(el("path", d=d, fill=deep,
                          transform=f"rotate({i * 120} {num(cx)} {num(cy)})"))
    elif k == 8:
        for rr in (20, 14, 8):
            out.append(el("circle", cx=num(cx), cy=num(cy), r=num(rr * s), fill="none",
                          stroke=deep, stroke_width=num(2 * s)))
        for i in range(8):
            out.append(el("line", x1=num(cx), y1=num(cy), x2=num(cx),
                          y2=num(cy - rim_r + 2 * s), stroke=deep, stroke_width=num(1.5 * s),
                          transform=f"rotate({i * 45} {num(cx)} {num(cy)})"))
    elif k == 9:
        for i in range(4):
            hx, hy = cx, cy - 14 * s
            heart = (f"M{num(hx)},{num(hy + 6 * s)} c{num(-9 * s)},{num(-6 * s)} {num(-7 * s)},"
                     f"{num(-14 * s)} 0,{num(-9 * s)} c{num(7 * s)},{num(-5 * s)} {num(9 * s)},"
                     f"{num(3 * s)} 0,{num(9 * s)} Z")
            out.append(el("path", d=heart, fill="#ffffff", stroke=deep, stroke_width=num(1 * s),
                          transform=f"rotate({i * 90} {num(cx)} {num(cy)})"))
    elif k == 10:
        for i in range(12):
            ray = [(cx - 3 * s, cy - 10 * s), (cx + 3 * s, cy - 10 * s), (cx, cy - rim_r + s)]
            out.append(el("polygon", points=pts(ray),
                          fill="#fff3e0", transform=f"rotate({i * 30} {num(cx)} {num(cy)})"))
        out.append(el("circle", cx=num(cx), cy=num(cy), r=num(10 * s), fill="#ffeb3b",
                      stroke=deep, stroke_width=num(1.5 * s)))
    # Hub cap and a shine.
    out.append(el("circle", cx=num(cx), cy=num(cy), r=num(6 * s), fill=lighter(face, 0.4),
                  stroke=deep, stroke_width=num(1.5 * s)))
    out.append(el("path", d=(f"M{num(cx - rim_r * 0.7)},{num(cy - rim_r * 0.2)} "
                             f"A{num(rim_r * 0.75)},{num(rim_r * 0.75)} 0 0 1 "
                             f"{num(cx - rim_r * 0.1)},{num(cy - rim_r * 0.72)}"),
                  fill="none", stroke="#ffffff", stroke_opacity="0.55",
                  stroke_width=num(3 * s), stroke_linecap="round"))
    return el("g", "".join(out), id_=f"tyre{k}_{uid}")


TYRE_NAMES = ("grey steel", "red spokes", "silver star", "yellow flower", "blue racing",
              "white-wall", "green swirl", "gold mesh", "pink hearts", "orange sun")


# ---------------------------------------------------------------- the car body

def _car_content(number: int, paint: str, wheels: int = 0) -> Tuple[str, str]:
    """(defs, content) of car `number` in `paint`, in flipped stage coordinates.

    wheels = 0 draws the body alone (paint pictures, which drive off with separate
    wheels); k > 0 adds both wheels of tyre style k.
    """
    d = design(number)
    uid = f"c{number}"
    body_d = rounded_path(_flip(d.outline), d.corner)
    defs = (
        el("clipPath", el("path", d=body_d), id_=f"body_{uid}")
        + el("linearGradient",
             el("stop", offset="0", stop_color="#ffffff", stop_opacity="0.35")
             + el("stop", offset="0.45", stop_color="#ffffff", stop_opacity="0")
             + el("stop", offset="1", stop_color="#000000", stop_opacity="0.28"),
             id_=f"shade_{uid}", x1="0", y1="0", x2="0", y2="1")
        + el("linearGradient",
             el("stop", offset="0", stop_color="#e3f6ff")
             + el("stop", offset="1", stop_color="#7cc4ea"),
             id_=f"glass_{uid}", x1="0", y1="0", x2="1", y2="1")
    )
    clip = f"url(#body_{uid})"
    out = []
    for x0, y0, x1, y1 in d.trim:
        out.append(el("rect", x=num(x0), y=num(-y1), width=num(x1 - x0), height=num(y1 - y0),
                      rx="8", fill="#455a64", stroke=OUTLINE, stroke_width="4"))
    if "wing" in d.extras:
        # Rear wing on two struts, behind the body.
        out.append(el("rect", x="168", y="-418", width="26", height="64", fill="#37474f"))
        out.append(el("rect", x="138", y="-432", width="120", height="26", rx="8",
                      fill=darker(paint, 0.15), stroke=OUTLINE, stroke_width="4"))
    if "roof_rack" in d.extras:
        out.append(el("rect", x="226", y="-544", width="250", height="12", rx="5", fill="#37474f"))
        for x in (250, 340, 440):
            out.append(el("rect", x=num(x), y="-536", width="10", height="14", fill="#37474f"))
    out.append(el("path", d=body_d, fill=paint, stroke=OUTLINE, stroke_width="5",
                  stroke_linejoin="round"))
    accent = []
    for shape in d.accent_shapes:
        accent.append(el("polygon", points=pts(_flip(shape)), fill=d.accent))
    if "box_label" in d.extras:
        # The van's cargo box: a big bubble-and-drop sign on its side.
        accent.append(el("circle", cx="300", cy="-470", r="58", fill=paint, fill_opacity="0.9"))
        accent.append(el("path", d="M300,-515 C270,-470 262,-455 262,-440 A38,38 0 0 0 338,-440 "
                                   "C338,-455 330,-470 300,-515 Z", fill="#4fc3f7",
                         stroke=OUTLINE, stroke_width="4"))
        for cx, cy, r in ((360, -505, 16), (390, -470, 10), (236, -500, 12)):
            accent.append(el("circle", cx=num(cx), cy=num(cy), r=num(r), fill="#e1f5fe",
                             stroke="#4fc3f7", stroke_width="3"))
    out.append(el("g", "".join(accent), clip_path=clip))
    out.append(el("path", d=body_d, fill=f"url(#shade_{uid})"))
    for w in d.windows:
        out.append(el("path", d=rounded_path(_flip(w), 10), fill=f"url(#glass_{uid})",
                      stroke=OUTLINE, stroke_width="4", stroke_linejoin="round"))
        xs = [p[0] for p in w]
        ys = [p[1] for p in w]
        x0, x1, y1 = min(xs), max(xs), max(ys)
        # A white glint across each window.
        out.append(el("polygon", points=pts([(x0 + 12, -y1 + 10), (x0 + 30, -y1 + 10),
                                             (x0 + 14, -y1 + 40), (x0 + 4, -y1 + 40)]),
                      fill="#ffffff", fill_opacity="0.7", clip_path=clip))
    for line in d.doors:
        out.append(el("polyline", points=pts(_flip(line)), fill="none", stroke=darker(paint, 0.35),
                      stroke_width="3.5", stroke_linecap="round", clip_path=clip))
    for x, y in d.handles:
        out.append(el("rect", x=num(x - 14), y=num(-y - 4), width="28", height="8", rx="4",
                      fill=darker(paint, 0.4)))
    for x0, y0, x1, y1 in d.bumpers:
        out.append(el("rect", x=num(x0), y=num(-y1), width=num(x1 - x0), height=num(y1 - y0),
                      rx="10", fill="#cfd8dc", stroke=OUTLINE, stroke_width="4"))
    hx, hy, hrx, hry = d.headlight
    out.append(el("ellipse", cx=num(hx), cy=num(-hy), rx=num(hrx), ry=num(hry), fill="#fff59d",
                  stroke=OUTLINE, stroke_width="3"))
    out.append(el("ellipse", cx=num(hx - hrx * 0.3), cy=num(-hy - hry * 0.3), rx=num(hrx * 0.35),
                  ry=num(hry * 0.35), fill="#ffffff"))
    tx, ty, trx, tr_y = d.taillight
    out.append(el("rect", x=num(tx - trx), y=num(-ty - tr_y), width=num(2 * trx),
                  height=num(2 * tr_y), rx=num(trx * 0.6), fill="#ef5350", stroke=OUTLINE,
                  stroke_width="3"))
    if "race_number" in d.extras:
        out.append(el("circle", cx="596", cy="-306", r="36", fill="#ffffff", stroke=OUTLINE,
                      stroke_width="4"))
        out.append(el("polygon", points=pts(star_points(596, -306, 27, 12)), fill="#fbc02d",
                      stroke=OUTLINE, stroke_width="3"))
    if "spoiler" in d.extras:
        out.append(el("rect", x="176", y="-440", width="12", height="22", fill="#37474f"))
        out.append(el("rect", x="146", y="-452", width="84", height="18", rx="6",
                      fill=darker(paint, 0.2), stroke=OUTLINE, stroke_width="4"))
    if "awning" in d.extras:
        # Striped awning over the serving hatch.
        stripes = "".join(el("path", d=(f"M{x},-446 h30 v22 a15,12 0 0 1 -30,0 Z"),
                             fill=("#e91e63" if i % 2 == 0 else "#ffffff"), stroke=OUTLINE,
                             stroke_width="2.5")
                          for i, x in enumerate(range(238, 510, 30)))
        out.append(stripes)
        # A scoop of ice cream on the counter.
        out.append(el("polygon", points="330,-352 370,-352 350,-300", fill="#e0a060",
                      stroke=OUTLINE, stroke_width="3"))
    if "ice_cream" in d.extras:
        out.append(el("circle", cx="350", cy="-366", r="20", fill="#f48fb1", stroke=OUTLINE,
                      stroke_width="3"))
        out.append(el("circle", cx="420", cy="-370", r="16", fill="#fff59d", stroke=OUTLINE,
                      stroke_width="3"))
        out.append(el("circle", cx="456", cy="-364", r="14", fill="#a5d6a7", stroke=OUTLINE,
                      stroke_width="3"))
    # Wheel arches: dark hollows in the body that the tyres sit in.
    arches = "".join(el("circle", cx=num(x), cy=num(-y), r=num(ARCH_RADIUS), fill=ARCH_COLOUR)
                     for x, y in stage_wheels(number))
    out.append(el("g", arches, clip_path=clip))
    if wheels:
        for i, (x, y) in enumerate(stage_wheels(number)):
            out.append(tyre_style(wheels, x, -y, WHEEL_RADIUS, f"{uid}w{i}"))
    return defs, "".join(out)


def _frame(number, centre, context_body, width, height):
    """viewBox and group transform that show car `number` in a picture of the given
    size centred on `centre`, with the body standing at `context_body` (both in the
    coordinates of the screen that shows the picture)."""
    places = layout.car(number)
    dx = context_body[0] - places.body[0]
    dy = context_body[1] - places.body[1]
    view = (centre[0] - width / 2, -(centre[1] + height / 2), width, height)
    return view, f"translate({num(dx)} {num(-dy)})"


def _size_around(number, centre, context_body):
    """Smallest even size, centred on `centre`, that holds the whole car drawing."""
    places = layout.car(number)
    dx = context_body[0] - places.body[0]
    dy = context_body[1] - places.body[1]
    x0, y0, x1, y1 = body_bounds(number)
    half_w = max(centre[0] - (x0 + dx), (x1 + dx) - centre[0])
    half_h = max(centre[1] - (y0 + dy), (y1 + dy) - centre[1])
    return 2 * math.ceil(half_w), 2 * math.ceil(half_h)


def _car_picture(number, centre, context_body, content_fn, size=None):
    width, height = size or _size_around(number, centre, context_body)
    view, shift = _frame(number, centre, context_body, width, height)
    defs, content = content_fn()
    return width, height, document(width, height, el("g", content, transform=shift),
                                   view_box=view, defs=defs)


def paint_of(number):
    return PAINTS[layout.car(number).default_colour - 1][0]


def body_picture(number):
    places = layout.car(number)
    w, h, svg = _car_picture(number, places.body, places.body,
                             lambda: _car_content(number, paint_of(number), wheels=1))
    return Picture(f"Level_screen_car_{number}.png", w, h, svg,
                   f"car {number}: {design(number).kind}, "
                   f"{PAINTS[places.default_colour - 1][1]}, on grey steel tyres")


def colour_picture(number, k):
    places = layout.car(number)
    w, h, svg = _car_picture(number, places.colour, places.body,
                             lambda: _car_content(number, PAINTS[k - 1][0], wheels=0))
    return Picture(f"carcolor_{number}_btn_3_decorate_{k}.png", w, h, svg,
                   f"car {number} painted {PAINTS[k - 1][1]}, whole body without wheels")


def tyre_layer(number, k):
    places = layout.car(number)
    wheels = stage_wheels(number)
    # Just big enough for both wheels around the layer's own position.
    half_w = max(abs(x - places.tyres[0]) for x, _ in wheels) + WHEEL_RADIUS + 2
    half_h = max(abs(y - places.tyres[1]) for _, y in wheels) + WHEEL_RADIUS + 2
    width, height = 2 * math.ceil(half_w), 2 * math.ceil(half_h)
    view = (places.tyres[0] - width / 2, -(places.tyres[1] + height / 2), width, height)
    content = "".join(tyre_style(k, x, -y, WHEEL_RADIUS, f"l{number}w{i}")
                      for i, (x, y) in enumerate(wheels))
    return Picture(f"cartire_{number}_btn_1_decorate_{k}.png", width, height,
                   document(width, height, content, view_box=view),
                   f"car {number}: both wheels with {TYRE_NAMES[k - 1]} tyres")


def tyre_item(k):
    c = TYRE_ITEM_SIZE / 2
    svg = document(TYRE_ITEM_SIZE, TYRE_ITEM_SIZE, tyre_style(k, c, c, c - 0.5, "item"))
    return Picture(f"car_1_btn_1_decorate_{k}.png", TYRE_ITEM_SIZE, TYRE_ITEM_SIZE, svg,
                   f"tyre {k}: one {TYRE_NAMES[k - 1]} wheel (drawer item; the turning wheel "
                   "at scale 1.6)")


def _dust_content(number):
    """Mud and dust over the body and wheels; stage coordinates, flipped."""
    d = design(number)
    uid = f"d{number}"
    body_d = rounded_path(_flip(d.outline), d.corner)
    clip_shapes = el("path", d=body_d) + "".join(
        el("circle", cx=num(x), cy=num(-y), r=num(WHEEL_RADIUS)) for x, y in stage_wheels(number))
    clip_shapes += "".join(el("rect", x=num(x0), y=num(-y1), width=num(x1 - x0),
                              height=num(y1 - y0)) for x0, y0, x1, y1 in d.trim)
    defs = el("clipPath", clip_shapes, id_=f"dirt_{uid}")
    rng = random.Random(7919 * number)
    x0, y0, x1, y1 = body_bounds(number)
    out = [el("rect", x=num(x0), y=num(-y1), width=num(x1 - x0), height=num(y1 - y0),
              fill="#8d6e63", fill_opacity="0.22")]
    browns = ("#6d4c41", "#795548", "#8d6e63", "#5d4037", "#a1887f")
    # Big smears, heavier towards the bottom where the road splashes.
    for _ in range(46):
        x = rng.uniform(x0, x1)
        y = y0 + (y1 - y0) * rng.random() ** 1.7
        rx, ry = rng.uniform(16, 46), rng.uniform(10, 28)
        out.append(el("ellipse", cx=num(x), cy=num(-y), rx=num(rx), ry=num(ry),
                      fill=rng.choice(browns), fill_opacity=num(rng.uniform(0.35, 0.7)),
                      transform=f"rotate({num(rng.uniform(-30, 30))} {num(x)} {num(-y)})"))
    # Speckles.
    for _ in range(120):
        x = rng.uniform(x0, x1)
        y = y0 + (y1 - y0) * rng.random() ** 1.3
        out.append(el("circle", cx=num(x), cy=num(-y), r=num(rng.uniform(2, 6)),
                      fill=rng.choice(browns), fill_opacity=num(rng.uniform(0.5, 0.85))))
    # Drips running down from the smears.
    for _ in range(14):
        x = rng.uniform(x0 + 20, x1 - 20)
        y = rng.uniform(y0 + 60, y1 - 40)
        length = rng.uniform(20, 50)
        out.append(el("path", d=(f"M{num(x - 5)},{num(-y)} L{num(x + 5)},{num(-y)} "
                                 f"L{num(x + 3)},{num(-y + length)} A3,3 0 0 1 {num(x - 3)},"
                                 f"{num(-y + length)} Z"),
                      fill="#6d4c41", fill_opacity="0.6"))
    return defs, el("g", "".join(out), clip_path=f"url(#dirt_{uid})")


def dust_stage(number):
    places = layout.car(number)
    w, h, svg = _car_picture(number, places.dust, places.body, lambda: _dust_content(number))
    return Picture(f"dust_{number}-2.png", w, h, svg,
                   f"car {number}: mud and dust over the body and wheels (wash and drive-in)")


def dust_selection(number):
    places = layout.car(number)
    w, h, svg = _car_picture(number, places.selection_dust, layout.SELECTION_CAR,
                             lambda: _dust_content(number))
    return Picture(f"dust_car_{number}.png", w, h, svg,
                   f"car {number}: mud and dust over the body and wheels (car selection)")


def pictures() -> List[Picture]:
    out = []
    for car in layout.CARS:
        n = car.number
        out.append(body_picture(n))
        out.append(dust_stage(n))
        out.append(dust_selection(n))
        out += [colour_picture(n, k) for k in range(1, 11)]
        out += [tyre_layer(n, k) for k in range(1, 11)]
    out += [tyre_item(k) for k in range(1, 11)]
    return out
