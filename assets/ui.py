"""Buttons, tools, stickers, drawer items, titles and posters."""

import math
from typing import List

import cars
import layout
from svgkit import (OUTLINE, Picture, darker, document, el, lighter, num,
                    pts, rounded_path, star_points, text)

# A white sticker edge with a soft shadow, drawn round whatever the group holds.
STICKER_FILTER = (
    '<filter id="sticker" x="-25%" y="-25%" width="150%" height="150%">'
    '<feMorphology in="SourceAlpha" operator="dilate" radius="4" result="fat"/>'
    '<feFlood flood-color="#ffffff"/><feComposite in2="fat" operator="in" result="white"/>'
    '<feGaussianBlur in="fat" stdDeviation="2" result="blur"/>'
    '<feOffset in="blur" dx="1" dy="3" result="drop"/>'
    '<feFlood flood-color="#000000" flood-opacity="0.3"/>'
    '<feComposite in2="drop" operator="in" result="shadow"/>'
    '<feMerge><feMergeNode in="shadow"/><feMergeNode in="white"/>'
    '<feMergeNode in="SourceGraphic"/></feMerge></filter>'
)
# A dark edge round a shape made of several overlapping pieces, and a soft shadow.
INK_FILTER = (
    '<filter id="inked" x="-20%" y="-20%" width="140%" height="150%">'
    '<feMorphology in="SourceAlpha" operator="dilate" radius="2.5" result="fat"/>'
    f'<feFlood flood-color="{OUTLINE}"/><feComposite in2="fat" operator="in" result="edge"/>'
    '<feGaussianBlur in="fat" stdDeviation="2.5"/><feOffset dx="0" dy="3" result="drop"/>'
    '<feFlood flood-color="#000000" flood-opacity="0.3"/>'
    '<feComposite in2="drop" operator="in" result="shadow"/>'
    '<feMerge><feMergeNode in="shadow"/><feMergeNode in="edge"/>'
    '<feMergeNode in="SourceGraphic"/></feMerge></filter>'
)
SHADOW_FILTER = (
    '<filter id="shadow" x="-20%" y="-20%" width="140%" height="150%">'
    '<feGaussianBlur in="SourceAlpha" stdDeviation="3"/><feOffset dx="0" dy="4" result="b"/>'
    '<feFlood flood-color="#000000" flood-opacity="0.3"/><feComposite in2="b" operator="in"/>'
    '<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
)


def gradient(uid, top, bottom, vertical=True):
    return el("linearGradient",
              el("stop", offset="0", stop_color=top) + el("stop", offset="1", stop_color=bottom),
              id_=uid, x1="0", y1="0", x2="0" if vertical else "1", y2="1" if vertical else "0")


# ---------------------------------------------------------------- small art, 100 x 100 box

def heart_path(cx, cy, w):
    s = w / 100.0

    def p(x, y):
        return f"{num(cx + (x - 50) * s)},{num(cy + (y - 50) * s)}"
    return (f"M{p(50, 88)} C{p(20, 66)} {p(4, 48)} {p(8, 30)} C{p(12, 12)} {p(38, 8)} {p(50, 28)} "
            f"C{p(62, 8)} {p(88, 12)} {p(92, 30)} C{p(96, 48)} {p(80, 66)} {p(50, 88)} Z")


def sticker_art(k):
    """Sticker k (1..10) drawn in a 100 x 100 box."""
    o = dict(stroke=OUTLINE, stroke_width="3", stroke_linejoin="round")
    if k == 1:
        return el("polygon", points=pts(star_points(50, 54, 48, 20)), fill="#fdd835", **o)
    if k == 2:
        return el("path", d=heart_path(50, 50, 96), fill="#e53935", **o) + el(
            "ellipse", cx="30", cy="32", rx="9", ry="6", fill="#ffffff", fill_opacity="0.7",
            transform="rotate(-35 30 32)")
    if k == 3:
        petals = "".join(el("ellipse", cx="50", cy="24", rx="15", ry="24", fill="#f06292",
                            transform=f"rotate({i * 60} 50 50)", **o) for i in range(6))
        return petals + el("circle", cx="50", cy="50", r="16", fill="#fdd835", **o)
    if k == 4:
        return el("polygon", points="58,2 18,56 46,56 36,98 84,38 56,38 70,2", fill="#ffca28", **o)
    if k == 5:
        return (el("circle", cx="50", cy="50", r="46", fill="#ffeb3b", **o)
                + el("circle", cx="34", cy="40", r="7", fill=OUTLINE)
                + el("circle", cx="66", cy="40", r="7", fill=OUTLINE)
                + el("path", d="M26,58 Q50,86 74,58", fill="none", stroke=OUTLINE,
                     stroke_width="6", stroke_linecap="round")
                + el("circle", cx="24", cy="60", r="7", fill="#ff8a80", fill_opacity="0.8")
                + el("circle", cx="76", cy="60", r="7", fill="#ff8a80", fill_opacity="0.8"))
    if k == 6:
        bands = ("#e53935", "#fb8c00", "#fdd835", "#43a047", "#1e88e5", "#8e24aa")
        arcs = "".join(el("path", d=f"M{4 + 7 * i},78 A{46 - 7 * i},{46 - 7 * i} 0 0 1 "
                                   f"{96 - 7 * i},78", fill="none", stroke=c, stroke_width="8")
                       for i, c in enumerate(bands))
        clouds = "".join(el("circle", cx=str(x), cy=str(y), r=str(r), fill="#ffffff", **o)
                         for x, y, r in ((10, 80, 11), (24, 84, 10), (76, 84, 10), (90, 80, 11)))
        return el("path", d="M0,78 A50,50 0 0 1 100,78 Z", fill="none", **o) + arcs + clouds
    if k == 7:
        wings = (el("ellipse", cx="28", cy="34", rx="24", ry="28", fill="#ab47bc", **o)
                 + el("ellipse", cx="72", cy="34", rx="24", ry="28", fill="#ab47bc", **o)
                 + el("ellipse", cx="30", cy="72", rx="18", ry="20", fill="#4fc3f7", **o)
                 + el("ellipse", cx="70", cy="72", rx="18", ry="20", fill="#4fc3f7", **o))
        spots = "".join(el("circle", cx=str(x), cy=str(y), r="6", fill="#fff59d")
                        for x, y in ((24, 30), (76, 30), (30, 72), (70, 72)))
        return (wings + spots + el("rect", x="44", y="20", width="12", height="66", rx="6",
                                   fill="#5d4037", **o)
                + el("path", d="M46,20 Q38,6 30,6 M54,20 Q62,6 70,6", fill="none",
                     stroke=OUTLINE, stroke_width="3", stroke_linecap="round"))
    if k == 8:
        toes = "".join(el("ellipse", cx=str(x), cy=str(y), rx="11", ry="14", fill="#8d6e63", **o)
                       for x, y in ((18, 44), (38, 24), (62, 24), (82, 44)))
        return toes + el("path", d="M50,44 C72,44 86,66 80,82 C74,96 60,88 50,88 C40,88 26,96 "
                                   "20,82 C14,66 28,44 50,44 Z", fill="#8d6e63", **o)
    if k == 9:
        return (el("path", d="M50,98 C18,98 8,72 18,50 C24,62 30,64 34,60 C26,40 40,18 52,2 "
                             "C56,22 70,30 76,46 C80,40 82,34 82,28 C96,48 94,98 50,98 Z",
                   fill="#ff7043", **o)
                + el("path", d="M50,96 C32,96 28,80 36,68 C40,74 44,74 46,70 C44,58 50,48 56,40 "
                               "C58,54 70,60 68,76 C66,90 60,96 50,96 Z", fill="#ffeb3b"))
    # k == 10: a chequered flag on its pole.
    squares = "".join(el("rect", x=str(22 + 13 * c), y=str(10 + 13 * r), width="13", height="13",
                         fill=OUTLINE if (r + c) % 2 == 0 else "#ffffff")
                      for r in range(4) for c in range(6))
    return (el("rect", x="10", y="6", width="8", height="90", rx="4", fill="#8d6e63", **o)
            + squares + el("rect", x="22", y="10", width="78", height="52", fill="none", **o))


STICKER_NAMES = ("yellow star", "red heart", "pink flower", "lightning bolt", "smiley face",
                 "rainbow", "butterfly", "paw print", "flame", "chequered flag")


def sticker(k):
    size = 110
    art = el("g", sticker_art(k), transform="translate(9 9) scale(0.92)", filter="url(#sticker)")
    return Picture(f"carstiker_1_btn_2_decorate_{k}.png", size, size,
                   document(size, size, art, defs=STICKER_FILTER),
                   f"sticker {k}: {STICKER_NAMES[k - 1]}, put on the car's side")


def sticker_icon(k):
    size = 110
    tile = el("rect", x="5", y="5", width="100", height="100", rx="20", fill="#fff8e1",
              stroke="#ffb300", stroke_width="5", filter="url(#shadow)")
    art = el("g", sticker_art(k), transform="translate(19 17) scale(0.72)")
    return Picture(f"car_1_btn_2_decorate_{k}.png", size, size,
                   document(size, size, tile + art, defs=SHADOW_FILTER),
                   f"drawer item: sticker {k} ({STICKER_NAMES[k - 1]}) on a tile")


def swatch(k):
    size = 90
    colour, label = cars.PAINTS[k - 1]
    # A splash of wet paint, the colour the car will take.
    lobes = []
    for i in range(9):
        a = math.radians(i * 40 + 10)
        r = 30 if i % 2 == 0 else 26
        lobes.append(el("circle", cx=num(45 + r * math.cos(a)), cy=num(45 + r * math.sin(a)),
                        r=num(11 if i % 2 == 0 else 8), fill=colour))
    splash = el("g", el("circle", cx="45", cy="45", r="31", fill=colour) + "".join(lobes),
                filter="url(#inked)")
    rim = el("circle", cx="45", cy="45", r="24", fill="none", stroke=lighter(colour, 0.3),
             stroke_width="3", stroke_dasharray="20 14")
    shine = el("ellipse", cx="34", cy="33", rx="11", ry="7", fill="#ffffff", fill_opacity="0.6",
               transform="rotate(-30 34 33)")
    blob = splash + rim
    return Picture(f"car_1_btn_3_decorate_{k}.png", size, size,
                   document(size, size, blob + shine, defs=INK_FILTER),
                   f"drawer item: {label} paint swatch (paint colour {k})")


# ---------------------------------------------------------------- round buttons

def round_button(name, size, colour, icon, description, ring="#ffffff"):
    """A glossy round button; `icon` is drawn in a 100 x 100 box scaled to the button."""
    c = size / 2
    r = c - 6
    uid = "face"
    defs = SHADOW_FILTER + gradient(uid, lighter(colour, 0.35), darker(colour, 0.2))
    body = el("circle", cx=num(c), cy=num(c - 2), r=num(r), fill=f"url(#{uid})", stroke=ring,
              stroke_width=num(size * 0.05), filter="url(#shadow)")
    gloss = el("ellipse", cx=num(c), cy=num(c - r * 0.55), rx=num(r * 0.6), ry=num(r * 0.28),
               fill="#ffffff", fill_opacity="0.3")
    scale = (2 * r * 0.62) / 100
    icon_g = el("g", icon, transform=f"translate({num(c - 50 * scale)} {num(c - 2 - 50 * scale)}) "
                                     f"scale({num(scale)})")
    return Picture(name, size, size, document(size, size, body + gloss + icon_g, defs=defs),
                   description)


W = dict(fill="#ffffff", stroke=OUTLINE, stroke_width="4", stroke_linejoin="round")


def icon_gear():
    teeth = "".join(el("rect", x="42", y="2", width="16", height="22", rx="4",
                       transform=f"rotate({i * 45} 50 50)", **W) for i in range(8))
    return (teeth + el("circle", cx="50", cy="50", r="34", **W)
            + el("circle", cx="50", cy="50", r="13", fill="#90a4ae", stroke=OUTLINE,
                 stroke_width="4"))


def icon_star():
    return el("polygon", points=pts(star_points(50, 54, 48, 21)), fill="#fff176",
              stroke=OUTLINE, stroke_width="4", stroke_linejoin="round")


def icon_speaker(on):
    out = el("polygon", points="8,36 30,36 56,12 56,88 30,64 8,64", **W)
    if on:
        for r in (18, 32):
            out += el("path", d=f"M{60 + r * 0.3},{50 - r} A{r},{r} 0 0 1 {60 + r * 0.3},{50 + r}",
                      fill="none", stroke="#ffffff", stroke_width="8", stroke_linecap="round")
    else:
        out += el("path", d="M66,32 L94,68 M94,32 L66,68", stroke="#ff5252", stroke_width="11",
                  stroke_linecap="round")
    return out


def icon_more():
    cols = ("#ffeb3b", "#ffffff", "#ffffff", "#80deea")
    return "".join(el("rect", x=str(x), y=str(y), width="38", height="38", rx="9", fill=c,
                      stroke=OUTLINE, stroke_width="4")
                   for (x, y), c in zip(((6, 6), (56, 6), (6, 56), (56, 56)), cols))


def icon_share():
    lines = el("path", d="M26,50 L74,20 M26,50 L74,80", stroke="#ffffff", stroke_width="9")
    dots = "".join(el("circle", cx=str(x), cy=str(y), r="15", **W)
                   for x, y in ((24, 50), (76, 20), (76, 80)))
    return lines + dots


def icon_home():
    return (el("polygon", points="50,6 96,48 84,48 84,94 16,94 16,48 4,48", **W)
            + el("rect", x="40", y="60", width="22", height="34", rx="4", fill="#ff8a65",
                 stroke=OUTLINE, stroke_width="4"))


def icon_arrow(right=True):
    p = "10,38 54,38 54,12 94,50 54,88 54,62 10,62"
    if not right:
        p = " ".join(f"{100 - float(a)},{b}" for a, b in (q.split(",") for q in p.split()))
    return el("polygon", points=p, **W)


def icon_close():
    return el("path", d="M22,22 L78,78 M78,22 L22,78", stroke="#ffffff", stroke_width="18",
              stroke_linecap="round")


def icon_play():
    return el("polygon", points="30,12 88,50 30,88", **W)


def icon_globe():
    g = dict(fill="none", stroke=OUTLINE, stroke_width="4")
    return (el("circle", cx="50", cy="50", r="44", fill="#81d4fa", stroke=OUTLINE, stroke_width="4")
            + el("path", d="M20,24 C34,30 30,44 42,46 C52,48 48,62 38,70 C30,76 24,66 14,60 Z "
                           "M58,10 C64,22 76,20 80,30 C86,42 72,50 66,44 C60,38 52,30 58,10 Z "
                           "M64,62 C74,58 86,62 84,72 C80,84 66,90 60,80 Z",
                 fill="#66bb6a", stroke=OUTLINE, stroke_width="3")
            + el("ellipse", cx="50", cy="50", rx="20", ry="44", **g)
            + el("path", d="M6,50 L94,50", **g))


def settings_buttons() -> List[Picture]:
    size = 104
    return [
        round_button("Setting_Setting.png", size, "#7e57c2", icon_gear(),
                     "settings: a gear on a purple button (opens the panel)"),
        round_button("Setting_Rate-Us.png", size, "#ef6c00", icon_star(),
                     "rate us: a star on an orange button"),
        round_button("Setting_Sound-On.png", size, "#43a047", icon_speaker(True),
                     "sound on: a loudspeaker with sound waves"),
        round_button("Setting_Sound-Off.png", size, "#757575", icon_speaker(False),
                     "sound off: a loudspeaker with a red cross"),
        round_button("Setting_More.png", size, "#1e88e5", icon_more(),
                     "more games: four tiles on a blue button"),
        round_button("Setting_Share.png", size, "#00acc1", icon_share(),
                     "share: three joined dots on a teal button"),
        round_button("Setting_Menu.png", size, "#e53935", icon_home(),
                     "home (back to car selection): a house on a red button"),
        round_button("Setting_Home.png", 116, "#e53935", icon_home(),
                     "home (back to the title screen): a house on a red button"),
        round_button("next_level.png", 116, "#fb8c00", icon_arrow(True),
                     "next page: a right arrow on an orange button"),
        round_button("prev_level.png", 116, "#fb8c00", icon_arrow(False),
                     "previous page: a left arrow on an orange button"),
        round_button("Setting_Close_new.png", 100, "#e53935", icon_close(),
                     "close the decoration drawer: a white cross on red"),
        round_button("PopUp_Close.png", 90, "#e53935", icon_close(),
                     "close the language popup: a white cross on red"),
        round_button("Multi_Button.png", 110, "#26a69a", icon_globe(),
                     "language button: a globe"),
    ]


# ---------------------------------------------------------------- wash tools and stage props

def soap():
    w, h = 170, 120
    defs = SHADOW_FILTER + gradient("bar", "#f8bbd0", "#ec407a")
    bar = (el("path", d=rounded_path([(18, 52), (150, 52), (160, 100), (10, 100)], 16),
              fill="url(#bar)", stroke=OUTLINE, stroke_width="4", filter="url(#shadow)")
           + el("path", d=rounded_path([(30, 40), (140, 40), (150, 58), (20, 58)], 10),
                fill="#fce4ec", stroke=OUTLINE, stroke_width="4")
           + el("ellipse", cx="85", cy="80", rx="36", ry="9", fill="#ffffff", fill_opacity="0.35"))
    bubbles = "".join(
        el("circle", cx=str(x), cy=str(y), r=str(r), fill="#e1f5fe", fill_opacity="0.85",
           stroke="#4fc3f7", stroke_width="3")
        + el("circle", cx=num(x - r * 0.35), cy=num(y - r * 0.35), r=num(r * 0.25), fill="#ffffff")
        for x, y, r in ((52, 30, 16), (80, 20, 18), (110, 30, 14), (132, 18, 9), (30, 22, 8)))
    return Picture("Dress_up_btn_4.png", w, h, document(w, h, bar + bubbles, defs=defs),
                   "soap tool: a pink soap bar with bubbles (shown at scale 0.5 to 0.6)")


def shower():
    size = 280
    defs = SHADOW_FILTER + gradient("metal", "#eceff1", "#90a4ae")
    # Drawn with heavy lines: the game shows it at 0.3. The head sits up and to the
    # left of the middle, where the game puts the water.
    neck = "M262,270 C236,214 176,204 156,156 C142,122 126,108 104,100"
    hose = el("path", d=neck, fill="none", stroke=OUTLINE, stroke_width="40",
              stroke_linecap="round")
    handle = el("path", d=neck, fill="none", stroke="url(#metal)", stroke_width="26",
                stroke_linecap="round")
    head = (el("ellipse", cx="66", cy="78", rx="62", ry="46", fill="url(#metal)", stroke=OUTLINE,
               stroke_width="10", transform="rotate(-35 66 78)", filter="url(#shadow)")
            + el("ellipse", cx="58", cy="88", rx="44", ry="28", fill="#b0bec5", stroke=OUTLINE,
                 stroke_width="7", transform="rotate(-35 58 88)"))
    holes = "".join(el("circle", cx=num(58 + dx), cy=num(88 + dy), r="6", fill="#37474f")
                    for dx, dy in ((-20, 8), (-4, -6), (12, -18), (-10, 18), (6, 6), (22, -6),
                                   (4, 24), (20, 14)))
    drops = "".join(el("path", d=f"M{x},{y} q-12,22 0,28 q12,-6 0,-28 Z", fill="#29b6f6",
                       stroke="#01579b", stroke_width="5", stroke_linejoin="round")
                    for x, y in ((18, 150), (50, 172), (86, 160), (30, 210), (70, 222)))
    return Picture("Dress_up_btn_5.png", size, size,
                   document(size, size, hose + handle + head + holes + drops, defs=defs),
                   "shower tool: a shower head on its hose, spraying drops "
                   "(shown at scale 0.3 to 0.4)")


def dryer():
    w, h = 200, 170
    defs = SHADOW_FILTER + gradient("dry", "#ffcc80", "#f57c00")
    # The nozzle points left along y = 105, ending where the game blows the warm air.
    handle = el("path", d=rounded_path([(124, 112), (160, 112), (176, 164), (140, 164)], 10),
                fill="#6d4c41", stroke=OUTLINE, stroke_width="5")
    nozzle = el("path", d=rounded_path([(6, 88), (100, 80), (100, 130), (6, 122)], 8),
                fill="url(#dry)", stroke=OUTLINE, stroke_width="5")
    body = el("circle", cx="140", cy="92", r="50", fill="url(#dry)", stroke=OUTLINE,
              stroke_width="5", filter="url(#shadow)")
    fan = el("circle", cx="140", cy="92", r="26", fill="#fff3e0", stroke=OUTLINE, stroke_width="4")
    blades = "".join(el("ellipse", cx="140", cy="78", rx="7", ry="13", fill="#ffb74d",
                        transform=f"rotate({i * 90} 140 92)") for i in range(4))
    grille = "".join(el("line", x1="12", y1=str(y), x2="12", y2=str(y + 14), stroke=OUTLINE,
                        stroke_width="3") for y in (92, 106))
    button = el("circle", cx="150", cy="132", r="6", fill="#e53935")
    return Picture("Dress_up_btn_6.png", w, h,
                   document(w, h, handle + nozzle + body + fan + blades + grille + button,
                            defs=defs),
                   "dryer tool: an orange hair dryer blowing to the left "
                   "(shown at scale 0.5 to 0.6)")


def category_buttons() -> List[Picture]:
    size = 92
    tyre = el("g", cars.tyre_style(1, 50, 50, 46, "cat"))
    # A painter's palette with four blobs of paint.
    paint = (el("path", d="M50,8 C82,8 98,30 94,52 C90,70 72,66 66,76 C60,88 70,96 50,94 "
                         "C20,92 4,72 6,48 C8,24 26,8 50,8 Z", fill="#ffe0b2", stroke=OUTLINE,
                stroke_width="5", stroke_linejoin="round")
             + el("circle", cx="40", cy="74", r="8", fill="#26a69a", stroke=OUTLINE,
                  stroke_width="3")
             + "".join(el("circle", cx=str(x), cy=str(y), r="10", fill=c, stroke=OUTLINE,
                          stroke_width="3")
                       for x, y, c in ((28, 44, "#e53935"), (46, 24, "#fdd835"),
                                       (70, 26, "#1e88e5"), (78, 48, "#43a047"))))
    return [
        round_button("Dress_up_btn_1.png", size, "#5c6bc0", tyre,
                     "decoration category: tyres (a wheel on a blue button)"),
        round_button("Dress_up_btn_2.png", size, "#ec407a", sticker_art(1),
                     "decoration category: stickers (a star on a pink button)"),
        round_button("Dress_up_btn_3.png", size, "#26a69a", paint,
                     "decoration category: paint colour (a palette on a teal button)"),
    ]


def stand(name, top, side, description):
    w, h = 112, 46
    defs = gradient("side", side, darker(side, 0.3))
    body = (el("path", d="M8,16 L8,34 A48,10 0 0 0 104,34 L104,16 Z", fill="url(#side)",
               stroke=OUTLINE, stroke_width="3")
            + el("ellipse", cx="56", cy="16", rx="48", ry="11", fill=top, stroke=OUTLINE,
                 stroke_width="3")
            + el("ellipse", cx="56", cy="15", rx="34", ry="6", fill=lighter(top, 0.4)))
    return Picture(name, w, h, document(w, h, body, defs=defs), description)


def props() -> List[Picture]:
    bubble_defs = el("radialGradient",
                     el("stop", offset="0.55", stop_color="#ffffff", stop_opacity="0.35")
                     + el("stop", offset="0.9", stop_color="#b3e5fc", stop_opacity="0.9")
                     + el("stop", offset="1", stop_color="#4fc3f7", stop_opacity="1"),
                     id_="foam", cx="0.5", cy="0.5", r="0.5")
    foam = "".join(el("circle", cx=str(x), cy=str(y), r=str(r), fill="url(#foam)")
                   + el("ellipse", cx=num(x - r * 0.35), cy=num(y - r * 0.4), rx=num(r * 0.3),
                        ry=num(r * 0.18), fill="#ffffff", transform=f"rotate(-30 {x} {y})")
                   for x, y, r in ((30, 48, 24), (56, 34, 22), (58, 62, 18), (22, 24, 12),
                                   (76, 52, 8)))
    drop = (el("path", d="M20,3 C12,20 4,30 4,38 A16,16 0 0 0 36,38 C36,30 28,20 20,3 Z",
               fill="#29b6f6", stroke="#0277bd", stroke_width="3")
            + el("ellipse", cx="13", cy="38", rx="4", ry="8", fill="#ffffff", fill_opacity="0.8"))
    hit = el("rect", x="4", y="4", width="92", height="92", rx="46", fill="#00c853",
             fill_opacity="0.35", stroke="#00c853", stroke_width="4", stroke_dasharray="10 8")
    nxt = (el("rect", x="8", y="10", width="204", height="92", rx="46", fill="url(#go)",
              stroke="#ffffff", stroke_width="7", filter="url(#shadow)")
           + el("polygon", points="70,30 118,56 70,82", **W)
           + el("polygon", points="118,30 166,56 118,82", **W))
    return [
        Picture("wash_bubble.png", 84, 84, document(84, 84, foam, defs=bubble_defs),
                "soap foam: a cluster of bubbles, one on each wash spot"),
        Picture("Water_Drop.png", 40, 56, document(40, 56, drop),
                "a water drop, one on each rinsed wash spot"),
        Picture("green_btn.png", 100, 100, document(100, 100, hit),
                "hit area of a wash tool (never shown: drawn at opacity 0); its 100 x 100 "
                "size is the width of a tool's stroke"),
        Picture("Next-Button.png", 220, 112,
                document(220, 112, nxt, defs=SHADOW_FILTER + gradient("go", "#9ccc65", "#2e7d32")),
                "Next: a green button with a double arrow"),
        stand("Stand.png", "#90caf9", "#1e88e5", "stand under a wash tool (left edge)"),
        stand("Stand_copy.png", "#ffcc80", "#ef6c00", "stand under a decoration button "
                                                        "(right edge)"),
        soap(), shower(), dryer(),
    ] + category_buttons()


# ---------------------------------------------------------------- badges, board, play

def getfree():
    w, h = 170, 190
    defs = SHADOW_FILTER + gradient("gold", "#ffe082", "#ffa000")
    shackle = el("path", d="M48,92 L48,60 A37,37 0 0 1 122,60 L122,92", fill="none",
                 stroke="#90a4ae", stroke_width="18", stroke_linecap="round")
    shackle_in = el("path", d="M48,92 L48,60 A37,37 0 0 1 122,60 L122,92", fill="none",
                    stroke="#cfd8dc", stroke_width="8", stroke_linecap="round")
    lock = el("rect", x="22", y="84", width="126", height="96", rx="20", fill="url(#gold)",
              stroke=OUTLINE, stroke_width="5", filter="url(#shadow)")
    # A play sign: watching a short video opens the lock.
    play = (el("circle", cx="85", cy="132", r="30", fill="#e53935", stroke="#ffffff",
               stroke_width="5")
            + el("polygon", points="75,116 101,132 75,148", fill="#ffffff"))
    return Picture("Getfree.png", w, h, document(w, h, shackle + shackle_in + lock + play,
                                                 defs=defs),
                   "lock badge over a locked car: a golden padlock with a red play sign "
                   "(watch a video to open it)")


def play_button():
    size = 240
    defs = SHADOW_FILTER + gradient("play", "#ffee58", "#f57f17")
    body = (el("circle", cx="120", cy="116", r="108", fill="url(#play)", stroke="#ffffff",
               stroke_width="12", filter="url(#shadow)")
            + el("ellipse", cx="120", cy="60", rx="66", ry="28", fill="#ffffff",
                 fill_opacity="0.35")
            + el("polygon", points="92,64 172,116 92,168", fill="#ffffff", stroke="#e65100",
                 stroke_width="8", stroke_linejoin="round"))
    return Picture("Main_scren_Play.png", size, size, document(size, size, body, defs=defs),
                   "Play: a big yellow round button with a white triangle "
                   "(shown at scale 0.7 to 0.8)")


def popup_board():
    w, h = 700, 660
    defs = SHADOW_FILTER + gradient("board", "#fffde7", "#ffe0b2")
    board = (el("rect", x="14", y="14", width="672", height="632", rx="48", fill="url(#board)",
                stroke="#ff9800", stroke_width="16", filter="url(#shadow)")
             + el("rect", x="38", y="38", width="624", height="584", rx="32", fill="none",
                  stroke="#ffcc80", stroke_width="5", stroke_dasharray="18 12"))
    bubbles = "".join(el("circle", cx=str(x), cy=str(y), r=str(r), fill="#b3e5fc",
                         fill_opacity="0.6", stroke="#4fc3f7", stroke_width="3")
                      for x, y, r in ((70, 600, 18), (110, 620, 10), (630, 70, 16), (600, 46, 9)))
    return Picture("popup.png", w, h, document(w, h, board + bubbles, defs=defs),
                   "language popup board: a cream board with an orange frame")


def black_bg():
    # The popup's background covers the whole screen and takes every tap on it.
    w, h = layout.DESIGN_SIZE
    return Picture("black_bg.png", w, h,
                   document(w, h, el("rect", width=str(w), height=str(h), fill="#000000",
                                     fill_opacity="0.5")),
                   "half-transparent black, behind the language popup")


# ---------------------------------------------------------------- languages and titles

# Number k of "Language_%d.png" / "Language_title_%d.png": the language's own name
# (lines) and "Car Wash" in it.
LANGUAGES = (
    (("العربية",), "غسيل السيارات", "Arabic"),
    (("中文",), "洗车", "Chinese"),
    (("English",), "Car Wash", "English"),
    (("Français",), "Lavage Auto", "French"),
    (("Deutsch",), "Autowäsche", "German"),
    (("Bahasa", "Indonesia"), "Cuci Mobil", "Indonesian"),
    (("Italiano",), "Autolavaggio", "Italian"),
    (("日本語",), "洗車", "Japanese"),
    (("한국어",), "세차", "Korean"),
    (("Русский",), "Автомойка", "Russian"),
    (("Español",), "Lavado de Autos", "Spanish"),
)
LANGUAGE_COLOURS = ("#43a047", "#e53935", "#1e88e5", "#3949ab", "#fb8c00", "#d81b60",
                    "#00897b", "#8e24aa", "#f4511e", "#5e35b1", "#fdd835")


def text_runs():
    """Every text run whose width the pictures need to know."""
    runs = [(line, "bold") for names, _, _ in LANGUAGES for line in names]
    runs += [(title, "bold") for _, title, _ in LANGUAGES]
    runs += [("Car Wash", "bold"), ("Loading", "bold")]
    return runs


def language_button(k, measurer):
    w, h = 300, 180
    names, _, english = LANGUAGES[k - 1]
    colour = LANGUAGE_COLOURS[k - 1]
    defs = SHADOW_FILTER + gradient("lang", lighter(colour, 0.3), darker(colour, 0.15))
    face = (el("rect", x="10", y="10", width="280", height="156", rx="40", fill="url(#lang)",
               stroke="#ffffff", stroke_width="9", filter="url(#shadow)")
            + el("rect", x="36", y="22", width="228", height="40", rx="20", fill="#ffffff",
                 fill_opacity="0.25"))
    size = min(measurer.fit(line, "bold", 240, 72 if len(names) == 1 else 52) for line in names)
    lines = ""
    for i, line in enumerate(names):
        y = 88 + (i - (len(names) - 1) / 2) * size * 1.1 + size * 0.36
        lines += text(150, y, line, size, fill="#ffffff", stroke=OUTLINE, stroke_width=size * 0.14)
    return Picture(f"Language_{k}.png", w, h, document(w, h, face + lines, defs=defs),
                   f"language button {k}: {english}, its name written in it")


def bubbly_title(w, h, words, measurer, colour, extra=""):
    """Big white letters with a thick coloured edge, with soap bubbles round them."""
    size = measurer.fit(words, "bold", w - 70, h * 0.52)
    baseline = h * 0.5 + size * 0.36
    defs = SHADOW_FILTER
    letters = (text(w / 2, baseline + 6, words, size, fill="#000000", stroke="#000000",
                    stroke_width=size * 0.26, opacity="0.25")
               + text(w / 2, baseline, words, size, fill="#ffffff", stroke=colour,
                      stroke_width=size * 0.24))
    bubbles = "".join(
        el("circle", cx=num(x * w), cy=num(y * h), r=num(r), fill="#e1f5fe", fill_opacity="0.8",
           stroke="#29b6f6", stroke_width="3")
        + el("circle", cx=num(x * w - r * 0.35), cy=num(y * h - r * 0.35), r=num(r * 0.25),
             fill="#ffffff")
        for x, y, r in ((0.06, 0.2, 16), (0.12, 0.08, 9), (0.94, 0.78, 15), (0.88, 0.92, 8),
                        (0.96, 0.16, 11), (0.04, 0.86, 10)))
    return document(w, h, extra + bubbles + letters, defs=defs)


def language_title(k, measurer):
    _, title, english = LANGUAGES[k - 1]
    return Picture(f"Language_title_{k}.png", 600, 230,
                   bubbly_title(600, 230, title, measurer, "#1565c0"),
                   f"game title in {english}: \"{title}\" (shown at scale 0.7)")


def loading_title(measurer):
    return Picture("Loding_Salon_Title.png", 640, 260,
                   bubbly_title(640, 260, "Car Wash", measurer, "#e91e63"),
                   "loading screen title: \"Car Wash\" in bubbly letters")


def loading_frames(measurer) -> List[Picture]:
    w, h = 380, 110
    size = measurer.fit("Loading", "bold", 230, 56)
    out = []
    for k in range(1, 5):
        label = text(130, 62, "Loading", size, fill="#ffffff", stroke="#1565c0",
                     stroke_width=size * 0.22)
        dots = "".join(el("circle", cx=str(272 + 28 * i), cy="48", r="11",
                          fill="#ffeb3b" if i < k else "#ffffff",
                          fill_opacity="1" if i < k else "0.6", stroke="#1565c0",
                          stroke_width="4") for i in range(4))
        bar = (el("rect", x="30", y="82", width="320", height="18", rx="9", fill="#ffffff",
                  stroke="#1565c0", stroke_width="4")
               + el("rect", x="34", y="86", width=str(78 * k), height="10", rx="5", fill="#66bb6a"))
        out.append(Picture(f"Loading-{k}.png", w, h, document(w, h, label + dots + bar),
                           f"loading indicator, frame {k} of 4: {k} dot(s) lit"))
    return out


# ---------------------------------------------------------------- promotion posters

def mini_car(x, y, s, colour, flip=False):
    """A small side-view car, bottom centre at (x, y)."""
    t = f"translate({num(x)} {num(y)}) scale({num(-s if flip else s)} {num(s)})"
    body = (el("path", d=rounded_path([(-90, -22), (-84, -58), (-40, -62), (-20, -98), (40, -98),
                                       (64, -62), (92, -52), (94, -22)], 16),
               fill=colour, stroke=OUTLINE, stroke_width="5")
            + el("path", d=rounded_path([(-28, -64), (-12, -90), (18, -90), (18, -64)], 6),
                 fill="#b3e5fc", stroke=OUTLINE, stroke_width="4")
            + el("path", d=rounded_path([(28, -64), (28, -90), (38, -90), (56, -64)], 6),
                 fill="#b3e5fc", stroke=OUTLINE, stroke_width="4")
            + el("circle", cx="84", cy="-44", r="7", fill="#fff59d", stroke=OUTLINE,
                 stroke_width="3"))
    wheels = "".join(cars.tyre_style(1, wx, -22, 22, f"m{num(x)}{wx}") for wx in (-52, 56))
    return el("g", body + wheels, transform=t)


def poster(name, title_colour, art, description):
    w, h = 640, 480
    defs = SHADOW_FILTER + gradient("sky", lighter(title_colour, 0.75), lighter(title_colour, 0.35))
    frame = el("rect", x="12", y="12", width="616", height="456", rx="40", fill="url(#sky)",
               stroke="#ffffff", stroke_width="14", filter="url(#shadow)")
    clip = el("clipPath", el("rect", x="19", y="19", width="602", height="442", rx="34"),
              id_="inside")
    badge = (el("circle", cx="560", cy="400", r="46", fill="#e53935", stroke="#ffffff",
                stroke_width="8")
             + el("polygon", points="546,376 582,400 546,424", fill="#ffffff"))
    content = frame + el("g", art, clip_path="url(#inside)") + badge
    return Picture(name, w, h, document(w, h, content, defs=defs + clip), description)


def egg(cx, cy, rx, ry, colours, uid):
    def p(x, y):
        return f"{num(cx + x * rx)},{num(cy + y * ry)}"
    path = (f"M{p(0, -1)} C{p(0.62, -1)} {p(1, -0.3)} {p(1, 0.25)} C{p(1, 0.75)} {p(0.55, 1)} "
            f"{p(0, 1)} C{p(-0.55, 1)} {p(-1, 0.75)} {p(-1, 0.25)} C{p(-1, -0.3)} {p(-0.62, -1)} "
            f"{p(0, -1)} Z")
    zig = " ".join(f"{num(cx - rx + i * rx / 4)},{num(cy + (8 if i % 2 else -8))}"
                   for i in range(9))
    inner = (el("rect", x=num(cx - rx), y=num(cy - ry), width=num(2 * rx), height=num(ry * 0.7),
                fill=colours[0])
             + el("rect", x=num(cx - rx), y=num(cy + ry * 0.3), width=num(2 * rx),
                  height=num(ry * 0.8), fill=colours[1])
             + el("polyline", points=zig, fill="none", stroke=colours[2], stroke_width="10")
             + "".join(el("circle", cx=num(cx + dx * rx), cy=num(cy - ry * 0.45), r="8",
                          fill="#ffffff") for dx in (-0.5, 0, 0.5)))
    return (el("clipPath", el("path", d=path), id_=uid) + el("g", inner, clip_path=f"url(#{uid})")
            + el("path", d=path, fill="none", stroke=OUTLINE, stroke_width="5"))


def posters() -> List[Picture]:
    grass = el("rect", x="0", y="360", width="640", height="120", fill="#7cb342")
    road = (el("rect", x="0", y="330", width="640", height="150", fill="#546e7a")
            + "".join(el("rect", x=str(x), y="400", width="50", height="10", fill="#ffffff")
                      for x in range(20, 640, 90)))
    sun = el("circle", cx="90", cy="90", r="44", fill="#ffeb3b", stroke="#fbc02d", stroke_width="6")
    two_cars = sun + road + mini_car(200, 372, 1.2, "#e53935") + mini_car(380, 452, 1.2, "#1e88e5")
    flowers = "".join(el("circle", cx=str(x), cy=str(y), r="12", fill=c, stroke=OUTLINE,
                         stroke_width="3")
                      + el("circle", cx=str(x), cy=str(y), r="4", fill="#fff59d")
                      for x, y, c in ((80, 400, "#f06292"), (150, 430, "#ffb74d"),
                                      (500, 420, "#ba68c8"), (570, 392, "#4fc3f7")))
    easter_egg = (grass + flowers
                  + egg(320, 240, 120, 160, ("#f48fb1", "#81d4fa", "#ffeb3b"), "egg1"))
    one_car = (sun + road + mini_car(320, 400, 1.9, "#43a047")
               + "".join(el("polygon", points=pts(star_points(x, y, 22, 9)), fill="#ffeb3b",
                            stroke=OUTLINE, stroke_width="3")
                         for x, y in ((470, 90), (540, 160), (400, 60))))
    pieces = []
    for r in range(3):
        for c in range(4):
            x, y = 140 + c * 92, 70 + r * 110
            if (r, c) == (1, 2):
                # The gap the last piece goes into.
                pieces.append(el("rect", x=str(x), y=str(y), width="92", height="110",
                                 fill="#4a148c", fill_opacity="0.55"))
            pieces.append(el("rect", x=str(x), y=str(y), width="92", height="110", fill="none",
                             stroke=OUTLINE, stroke_width="4"))
    loose = el("g", el("rect", x="0", y="0", width="92", height="110", fill="#a5d6a7",
                       stroke=OUTLINE, stroke_width="4")
               + el("circle", cx="46", cy="-10", r="16", fill="#a5d6a7", stroke=OUTLINE,
                    stroke_width="4")
               + el("rect", x="30", y="0", width="32", height="8", fill="#a5d6a7"),
               transform="translate(500 300) rotate(18)")
    jigsaw = (grass + egg(320, 235, 150, 165, ("#ce93d8", "#a5d6a7", "#ff8a65"), "egg2")
              + "".join(pieces) + loose)
    return [
        poster("2car.png", "#1e88e5", two_cars,
               "promotion poster 1: two cars racing on a road"),
        poster("easteregg.png", "#ec407a", easter_egg,
               "promotion poster 2: a painted Easter egg in the grass"),
        poster("car.png", "#43a047", one_car, "promotion poster 3: a green car under stars"),
        poster("easterjigsaw.png", "#8e24aa", jigsaw,
               "promotion poster 4: a jigsaw of an Easter egg with one piece out"),
    ]


def pictures(measurer) -> List[Picture]:
    out = []
    out += [sticker(k) for k in range(1, 11)]
    out += [sticker_icon(k) for k in range(1, 11)]
    out += [swatch(k) for k in range(1, 11)]
    out += settings_buttons()
    out += props()
    out += [getfree(), play_button(), popup_board(), black_bg()]
    out += [language_button(k, measurer) for k in range(1, 12)]
    out += [language_title(k, measurer) for k in range(1, 12)]
    out += [loading_title(measurer)] + loading_frames(measurer)
    out += posters()
    return out
