"""Backgrounds and the loading screen's moving scenery."""

import math
import random
from typing import List

import cars
import layout
from svgkit import (OUTLINE, Picture, darker, document, el, lighter, num, pts, rounded_path,
                    star_points)
from ui import SHADOW_FILTER, gradient

# A background covers the whole screen the game lays out.
SCREEN_W, SCREEN_H = layout.DESIGN_SIZE


def sky(uid="sky", top="#4fc3f7", bottom="#e1f5fe", height=SCREEN_H):
    return (gradient(uid, top, bottom),
            el("rect", width=str(SCREEN_W), height=str(height), fill=f"url(#{uid})"))


def cloud_shape(cx, cy, w, h, opacity=1.0):
    puffs = [(-0.32, 0.12, 0.26), (-0.1, -0.12, 0.32), (0.16, -0.05, 0.28), (0.34, 0.14, 0.22),
             (0.0, 0.18, 0.3)]
    body = "".join(el("ellipse", cx=num(cx + dx * w), cy=num(cy + dy * h), rx=num(r * w * 0.8),
                      ry=num(r * h * 1.3)) for dx, dy, r in puffs)
    return el("g", body, fill="#ffffff", fill_opacity=num(opacity))


def hills(y, colour, amplitude, seed, width=SCREEN_W):
    rng = random.Random(seed)
    d = f"M0,{SCREEN_H} L0,{y}"
    x = 0
    while x < width:
        step = rng.uniform(180, 300)
        d += f" Q{num(x + step / 2)},{num(y - rng.uniform(0.5, 1) * amplitude)} {num(x + step)},{y}"
        x += step
    return el("path", d=d + f" L{width},{SCREEN_H} Z", fill=colour)


def flowers(rng, count, y0, y1):
    out = []
    for _ in range(count):
        x, y = rng.uniform(10, SCREEN_W - 10), rng.uniform(y0, y1)
        c = rng.choice(("#f06292", "#fff176", "#ffffff", "#ba68c8", "#ff8a65"))
        out.append(el("circle", cx=num(x), cy=num(y), r="6", fill=c)
                   + el("circle", cx=num(x), cy=num(y), r="2.5", fill="#fbc02d"))
    return "".join(out)


# ---------------------------------------------------------------- backgrounds

def loading_background():
    defs, sky_rect = sky()
    rng = random.Random(11)
    sun = (el("circle", cx="900", cy="110", r="70", fill="#fff59d", fill_opacity="0.5")
           + el("circle", cx="900", cy="110", r="52", fill="#ffeb3b", stroke="#fbc02d",
                stroke_width="6"))
    content = (sky_rect + sun
               + hills(520, "#aed581", 90, 1) + hills(580, "#8bc34a", 70, 2)
               + el("rect", x="0", y="640", width=str(SCREEN_W), height="128", fill="#7cb342")
               # The path the children walk along.
               + el("path", d="M0,700 C300,680 700,690 1024,676 L1024,742 C700,752 300,748 0,760 Z",
                    fill="#d7ccc8", stroke="#bcaaa4", stroke_width="4")
               + flowers(rng, 40, 600, 690))
    return Picture("Loading_Background.png", SCREEN_W, SCREEN_H,
                   document(SCREEN_W, SCREEN_H, content, defs=defs),
                   "loading screen background: sky, sun, green hills and a path")


def wash_building(x, y, w, h):
    """A car-wash hall front with an arch full of brushes."""
    out = [el("rect", x=num(x), y=num(y), width=num(w), height=num(h), rx="20", fill="#e3f2fd",
              stroke=OUTLINE, stroke_width="6")]
    for i in range(0, int(w), 60):
        out.append(el("rect", x=num(x + i), y=num(y), width="30", height="34",
                      fill="#ef5350" if (i // 60) % 2 == 0 else "#ffffff"))
    out.append(el("rect", x=num(x), y=num(y), width=num(w), height="34", fill="none",
                  stroke=OUTLINE, stroke_width="6"))
    ax, aw = x + w / 2, w * 0.62
    arch = (f"M{num(ax - aw / 2)},{num(y + h)} L{num(ax - aw / 2)},{num(y + 150)} "
            f"A{num(aw / 2)},{num(aw / 2.6)} 0 0 1 {num(ax + aw / 2)},{num(y + 150)} "
            f"L{num(ax + aw / 2)},{num(y + h)} Z")
    out.append(el("path", d=arch, fill="#1a237e", stroke=OUTLINE, stroke_width="6"))
    colours = ("#e53935", "#fdd835", "#43a047", "#1e88e5", "#8e24aa")
    for i in range(9):
        bx = ax - aw / 2 + 40 + i * (aw - 80) / 8
        out.append(el("rect", x=num(bx - 14), y=num(y + 120), width="28", height=num(h - 190),
                      rx="14", fill=colours[i % 5], fill_opacity="0.85"))
        for j in range(6):
            yy = y + 140 + j * (h - 220) / 5
            out.append(el("line", x1=num(bx - 14), y1=num(yy), x2=num(bx + 14), y2=num(yy + 8),
                          stroke="#ffffff", stroke_opacity="0.6", stroke_width="3"))
    return "".join(out)


def bubbles(rng, count, x0, x1, y0, y1, r0=8, r1=26):
    out = []
    for _ in range(count):
        x, y, r = rng.uniform(x0, x1), rng.uniform(y0, y1), rng.uniform(r0, r1)
        out.append(el("circle", cx=num(x), cy=num(y), r=num(r), fill="#e1f5fe", fill_opacity="0.55",
                      stroke="#ffffff", stroke_width="3")
                   + el("circle", cx=num(x - r * 0.35), cy=num(y - r * 0.35), r=num(r * 0.22),
                        fill="#ffffff"))
    return "".join(out)


def main_background():
    defs, sky_rect = sky("sky", "#29b6f6", "#b3e5fc")
    rng = random.Random(23)
    content = (sky_rect
               + cloud_shape(160, 90, 260, 90, 0.9) + cloud_shape(820, 60, 220, 80, 0.8)
               + hills(470, "#9ccc65", 60, 5)
               + wash_building(250, 170, 600, 460)
               + el("rect", x="0", y="600", width=str(SCREEN_W), height="168", fill="#90a4ae")
               + el("rect", x="0", y="600", width=str(SCREEN_W), height="14", fill="#cfd8dc")
               + "".join(el("rect", x=str(x), y="690", width="70", height="12", rx="6",
                            fill="#eceff1") for x in range(20, SCREEN_W, 120))
               + bubbles(rng, 26, 0, SCREEN_W, 0, 600))
    return Picture("main-scrn_BG.png", SCREEN_W, SCREEN_H,
                   document(SCREEN_W, SCREEN_H, content, defs=defs),
                   "title screen background: a car-wash hall with brushes, sky and bubbles")


def wash_bay():
    # The wall meets the floor at design y 250, just above where the wheels stand.
    floor_top = SCREEN_H - 250
    defs = (gradient("wall", "#e1f5fe", "#b3e5fc")
            + gradient("floor", "#78909c", "#546e7a"))
    tiles = []
    for row in range(0, floor_top, 64):
        for col in range(0, SCREEN_W, 64):
            if (row // 64 + col // 64) % 5 == 0:
                tiles.append(el("rect", x=str(col + 3), y=str(row + 3), width="58", height="58",
                                rx="6", fill="#81d4fa", fill_opacity="0.5"))
    grid = "".join(el("line", x1="0", y1=str(y), x2=str(SCREEN_W), y2=str(y), stroke="#ffffff",
                      stroke_width="3") for y in range(0, floor_top, 64))
    grid += "".join(el("line", x1=str(x), y1="0", x2=str(x), y2=str(floor_top), stroke="#ffffff",
                       stroke_width="3") for x in range(0, SCREEN_W, 64))
    stripe = el("rect", x="0", y=str(floor_top - 40), width=str(SCREEN_W), height="40",
                fill="#ffca28", stroke=OUTLINE, stroke_width="4")
    floor = el("rect", x="0", y=str(floor_top), width=str(SCREEN_W), height="250",
               fill="url(#floor)")
    puddles = "".join(el("ellipse", cx=str(x), cy=str(y), rx=str(rx), ry=str(ry), fill="#4fc3f7",
                         fill_opacity="0.35")
                      for x, y, rx, ry in ((160, 700, 90, 16), (820, 690, 120, 18),
                                           (480, 740, 70, 10)))
    drain = (el("rect", x="452", y="648", width="120", height="26", rx="8", fill="#37474f")
             + "".join(el("rect", x=str(462 + 14 * i), y="652", width="6", height="18",
                          fill="#90a4ae") for i in range(7)))
    lamps = "".join(el("ellipse", cx=str(x + 60), cy="60", rx="110", ry="46", fill="#fffde7",
                       fill_opacity="0.45")
                    + el("rect", x=str(x), y="30", width="120", height="26", rx="13",
                         fill="#fffde7", stroke="#ffca28", stroke_width="5")
                    for x in (200, 452, 704))
    return Picture("level_screen_bg.png", SCREEN_W, SCREEN_H,
                   document(SCREEN_W, SCREEN_H, el("rect", width=str(SCREEN_W),
                                                   height=str(floor_top), fill="url(#wall)")
                            + "".join(tiles) + grid + lamps + stripe + floor + puddles + drain,
                            defs=defs),
                   "wash bay: a tiled wall with a yellow stripe over a wet grey floor")


def road():
    defs, sky_rect = sky("sky", "#4fc3f7", "#e1f5fe")
    rng = random.Random(31)
    houses = []
    x = -20
    while x < SCREEN_W:
        w, h = rng.uniform(90, 150), rng.uniform(110, 200)
        c = rng.choice(("#ffcc80", "#f48fb1", "#ce93d8", "#90caf9", "#fff59d", "#a5d6a7"))
        base = 430
        houses.append(el("rect", x=num(x), y=num(base - h), width=num(w), height=num(h), fill=c,
                         stroke=OUTLINE, stroke_width="4"))
        houses.append(el("polygon", points=pts([(x - 10, base - h), (x + w / 2, base - h - 50),
                                                (x + w + 10, base - h)]),
                         fill="#e57373", stroke=OUTLINE, stroke_width="4"))
        for wy in range(int(base - h + 20), base - 40, 50):
            for wx in (x + 18, x + w - 48):
                houses.append(el("rect", x=num(wx), y=num(wy), width="30", height="28", rx="4",
                                 fill="#e1f5fe", stroke=OUTLINE, stroke_width="3"))
        x += w + rng.uniform(10, 40)
    # Road from design y 280 down to 110; the wheels roll at design y 171.
    road_top, road_bottom = SCREEN_H - 280, SCREEN_H - 110
    content = (sky_rect + cloud_shape(200, 100, 240, 80) + cloud_shape(760, 140, 280, 90)
               + "".join(houses)
               + el("rect", x="0", y="430", width=str(SCREEN_W), height=str(road_top - 430),
                    fill="#8bc34a")
               + el("rect", x="0", y=str(road_top - 14), width=str(SCREEN_W), height="14",
                    fill="#cfd8dc", stroke=OUTLINE, stroke_width="3")
               + el("rect", x="0", y=str(road_top), width=str(SCREEN_W),
                    height=str(road_bottom - road_top), fill="#546e7a")
               + "".join(el("rect", x=str(x), y=str(road_top + 52), width="70", height="12",
                            rx="4", fill="#ffffff") for x in range(10, SCREEN_W, 130))
               + el("rect", x="0", y=str(road_bottom), width=str(SCREEN_W), height="18",
                    fill="#cfd8dc", stroke=OUTLINE, stroke_width="3")
               + el("rect", x="0", y=str(road_bottom + 18), width=str(SCREEN_W),
                    height=str(SCREEN_H - road_bottom - 18), fill="#7cb342")
               + flowers(rng, 30, road_bottom + 30, SCREEN_H - 10))
    return Picture("road.png", SCREEN_W, SCREEN_H, document(SCREEN_W, SCREEN_H, content, defs=defs),
                   "road through a little town: houses, grass and a grey road with white dashes")


# ---------------------------------------------------------------- loading screen sprites

def clouds() -> List[Picture]:
    out = []
    for k, (w, h) in enumerate(((260, 130), (320, 150), (220, 110)), start=1):
        defs = gradient("c", "#ffffff", "#e3f2fd")
        shape = cloud_shape(w / 2, h / 2, w * 0.9, h * 0.62).replace('fill="#ffffff"',
                                                                      'fill="url(#c)"')
        out.append(Picture(f"Cloud-{k}.png", w, h, document(w, h, shape, defs=defs),
                           f"cloud {k}: a white puffy cloud"))
    return out


def trees() -> List[Picture]:
    out = []
    # Round oak.
    w, h = 220, 300
    t1 = (el("path", d="M98,300 L102,170 L118,170 L122,300 Z", fill="#795548", stroke=OUTLINE,
             stroke_width="4")
          + "".join(el("circle", cx=str(x), cy=str(y), r=str(r), fill=c, stroke=OUTLINE,
                       stroke_width="4")
                    for x, y, r, c in ((110, 100, 80, "#43a047"), (60, 140, 50, "#4caf50"),
                                       (160, 140, 50, "#4caf50"), (110, 60, 50, "#66bb6a")))
          + "".join(el("circle", cx=str(x), cy=str(y), r="9", fill="#e53935")
                    for x, y in ((80, 90), (140, 70), (120, 150), (60, 150), (170, 130))))
    out.append(Picture("Tree-1.png", w, h, document(w, h, t1),
                       "tree 1: a round apple tree; its trunk stands on the bottom edge "
                       "(it sways from its base)"))
    # Pine.
    w, h = 180, 330
    t2 = el("rect", x="78", y="270", width="24", height="60", fill="#6d4c41", stroke=OUTLINE,
            stroke_width="4")
    for i, (top, half) in enumerate(((20, 50), (80, 70), (150, 86))):
        t2 += el("polygon", points=pts([(90, top), (90 + half, top + 130), (90 - half, top + 130)]),
                 fill=("#2e7d32", "#388e3c", "#43a047")[i], stroke=OUTLINE, stroke_width="4",
                 stroke_linejoin="round")
    out.append(Picture("Tree-2.png", w, h, document(w, h, t2),
                       "tree 2: a pine tree; its trunk stands on the bottom edge"))
    # Blossom tree.
    w, h = 240, 280
    t3 = (el("path", d="M110,280 L112,160 L80,110 M112,180 L150,120", fill="none",
             stroke="#795548", stroke_width="16", stroke_linecap="round")
          + el("path", d="M104,280 L108,150 L132,150 L136,280 Z", fill="#795548", stroke=OUTLINE,
               stroke_width="4")
          + "".join(el("circle", cx=str(x), cy=str(y), r=str(r), fill=c, stroke=OUTLINE,
                       stroke_width="4")
                    for x, y, r, c in ((70, 110, 55, "#f8bbd0"), (170, 110, 55, "#f8bbd0"),
                                       (120, 70, 65, "#f48fb1")))
          + "".join(el("circle", cx=str(x), cy=str(y), r="6", fill="#ffffff")
                    for x, y in ((100, 60), (150, 80), (60, 110), (180, 120), (120, 110))))
    out.append(Picture("Tree-3.png", w, h, document(w, h, t3),
                       "tree 3: a pink blossom tree; its trunk stands on the bottom edge"))
    return out


def birds() -> List[Picture]:
    out = []
    w, h = 96, 72
    # Wing angle per frame: one flap, up to down and back.
    poses = ("up", "lifting back", "level", "down", "rising")
    for k, angle in enumerate((-15, -55, -95, -135, -75), start=1):
        body = (el("ellipse", cx="50", cy="42", rx="26", ry="18", fill="#42a5f5", stroke=OUTLINE,
                   stroke_width="3")
                + el("circle", cx="72", cy="32", r="13", fill="#42a5f5", stroke=OUTLINE,
                     stroke_width="3")
                + el("polygon", points="84,30 96,34 84,38", fill="#ffb300", stroke=OUTLINE,
                     stroke_width="2")
                + el("circle", cx="75", cy="29", r="3", fill=OUTLINE)
                + el("polygon", points="26,40 8,32 12,48", fill="#1e88e5", stroke=OUTLINE,
                     stroke_width="3"))
        wing = el("path", d="M44,38 C40,14 58,6 62,10 C64,24 58,34 52,40 Z", fill="#90caf9",
                  stroke=OUTLINE, stroke_width="3", transform=f"rotate({angle} 52 40)")
        out.append(Picture(f"Bird-{k}.png", w, h, document(w, h, body + wing),
                           f"bird, frame {k} of 5 of its wing flap, wing {poses[k - 1]} "
                           "(flies to the right)"))
    return out


def child(frame, girl):
    """One of ten walking frames of the boy or the girl (facing the way they walk)."""
    w, h = 170, 300
    phase = 2 * math.pi * frame / 10
    swing = math.sin(phase)
    bob = -4 * abs(math.cos(phase))
    skin, skin_edge = "#ffcc80", "#e0a060"
    shirt = "#ec407a" if girl else "#1e88e5"
    legs_colour = "#5c6bc0" if girl else "#6d4c41"
    hair = "#5d4037" if girl else "#3e2723"
    cx, hip = 85, 200 + bob
    out = []

    def limb(x, y, length, angle, width, colour, end_colour, end_r):
        a = math.radians(angle)
        ex, ey = x + length * math.sin(a), y + length * math.cos(a)
        return (el("line", x1=num(x), y1=num(y), x2=num(ex), y2=num(ey), stroke=colour,
                   stroke_width=num(width), stroke_linecap="round")
                + el("ellipse", cx=num(ex + 6), cy=num(ey + 2), rx=num(end_r * 1.3), ry=num(end_r),
                     fill=end_colour, stroke=OUTLINE, stroke_width="3"))
    # Far leg and arm first, then the body, then the near ones.
    out.append(limb(cx - 6, hip, 78, -28 * swing, 20, darker(legs_colour, 0.2), "#37474f", 10))
    out.append(limb(cx - 10, hip - 80, 62, 32 * swing, 14, darker(skin, 0.1), skin, 8))
    if girl:
        out.append(el("path", d=f"M{cx - 36},{num(hip + 12)} L{cx - 24},{num(hip - 62)} "
                                f"L{cx + 24},{num(hip - 62)} L{cx + 36},{num(hip + 12)} Z",
                      fill=shirt, stroke=OUTLINE, stroke_width="4", stroke_linejoin="round"))
    else:
        out.append(el("rect", x=str(cx - 26), y=num(hip - 90), width="52", height="96", rx="18",
                      fill=shirt, stroke=OUTLINE, stroke_width="4"))
        out.append(el("rect", x=str(cx - 26), y=num(hip - 14), width="52", height="24", rx="8",
                      fill=legs_colour, stroke=OUTLINE, stroke_width="4"))
    out.append(el("rect", x=str(cx - 24), y=num(hip - 92), width="48", height="40", rx="16",
                  fill=lighter(shirt, 0.15) if girl else shirt, stroke=OUTLINE, stroke_width="4"))
    out.append(limb(cx + 6, hip, 78, 28 * swing, 20, legs_colour, "#455a64", 10))
    out.append(limb(cx + 10, hip - 80, 62, -32 * swing, 14, skin, skin, 8))
    # Head.
    hy = hip - 140
    if girl:
        for side in (-1, 1):
            out.append(el("circle", cx=num(cx + side * 44), cy=num(hy + 6), r="16", fill=hair,
                          stroke=OUTLINE, stroke_width="3"))
    out.append(el("circle", cx=str(cx), cy=num(hy), r="44", fill=skin, stroke=OUTLINE,
                  stroke_width="4"))
    if girl:
        out.append(el("path", d=f"M{cx - 46},{num(hy)} C{cx - 46},{num(hy - 60)} {cx + 46},"
                                f"{num(hy - 60)} {cx + 46},{num(hy)} C{cx + 20},{num(hy - 24)} "
                                f"{cx - 20},{num(hy - 24)} {cx - 46},{num(hy)} Z", fill=hair,
                      stroke=OUTLINE, stroke_width="3"))
        out.append(el("polygon", points=pts([(cx + 20, hy - 44), (cx + 44, hy - 58),
                                             (cx + 44, hy - 30)]),
                      fill="#ffeb3b", stroke=OUTLINE, stroke_width="3"))
    else:
        out.append(el("path", d=f"M{cx - 46},{num(hy - 4)} C{cx - 44},{num(hy - 62)} {cx + 44},"
                                f"{num(hy - 62)} {cx + 46},{num(hy - 4)} Z", fill="#e53935",
                      stroke=OUTLINE, stroke_width="3"))
        out.append(el("rect", x=str(cx + 20), y=num(hy - 14), width="40", height="12", rx="6",
                      fill="#c62828", stroke=OUTLINE, stroke_width="3"))
    out.append(el("circle", cx=str(cx + 14), cy=num(hy + 2), r="6", fill=OUTLINE))
    out.append(el("circle", cx=str(cx + 16), cy=num(hy), r="2", fill="#ffffff"))
    out.append(el("circle", cx=str(cx + 30), cy=num(hy + 16), r="7", fill="#ff8a80",
                  fill_opacity="0.7"))
    out.append(el("path", d=f"M{cx + 8},{num(hy + 20)} Q{cx + 22},{num(hy + 32)} {cx + 34},"
                            f"{num(hy + 20)}", fill="none", stroke=OUTLINE, stroke_width="4",
                  stroke_linecap="round"))
    out.append(el("ellipse", cx=str(cx - 40), cy=num(hy + 4), rx="8", ry="11", fill=skin,
                  stroke=OUTLINE, stroke_width="3"))
    content = "".join(out)
    if not girl:
        # The boy walks in from the right, so he faces left.
        content = el("g", content, transform=f"translate({w} 0) scale(-1 1)")
    name = f"{'girl' if girl else 'boy'}{frame + 1}.png"
    who = "girl in a pink dress, walking right" if girl else "boy in a red cap, walking left"
    return Picture(name, w, h, document(w, h, content), f"{who}, frame {frame + 1} of 10")


def mascot():
    """The title screen's friendly car; the Play button covers its middle, so the face
    is on the windscreen and the grin on the front bumper."""
    w, h = 560, 380
    paint = "#ef5350"
    defs = SHADOW_FILTER + gradient("m", lighter(paint, 0.3), darker(paint, 0.15))
    body = el("path", d=rounded_path([(30, 300), (26, 200), (80, 160), (150, 150), (200, 40),
                                      (380, 40), (450, 150), (520, 170), (540, 230), (536, 300)],
                                     [30, 40, 30, 40, 40, 40, 40, 40, 30, 30]),
              fill="url(#m)", stroke=OUTLINE, stroke_width="7", filter="url(#shadow)")
    glass = el("path", d=rounded_path([(212, 150), (236, 62), (344, 62), (398, 150)], 20),
               fill="#e1f5fe", stroke=OUTLINE, stroke_width="6")
    eyes = "".join(el("ellipse", cx=str(x), cy="108", rx="26", ry="32", fill="#ffffff",
                      stroke=OUTLINE, stroke_width="5")
                   + el("circle", cx=str(x + 6), cy="114", r="14", fill=OUTLINE)
                   + el("circle", cx=str(x + 11), cy="107", r="5", fill="#ffffff")
                   for x in (270, 336))
    grin = (el("path", d="M470,236 Q500,272 532,236", fill="#ffffff", stroke=OUTLINE,
               stroke_width="5", stroke_linejoin="round")
            + el("ellipse", cx="516", cy="198", rx="14", ry="18", fill="#fff59d", stroke=OUTLINE,
                 stroke_width="4"))
    wheels = "".join(cars.tyre_style(1, x, 300, 58, f"m{x}") for x in (130, 430))
    cap = (el("path", d="M196,48 C210,-6 370,-6 384,48 Z", fill="#4fc3f7", stroke=OUTLINE,
              stroke_width="5")
           + "".join(el("circle", cx=str(x), cy=str(y), r=str(r), fill="#e1f5fe",
                        stroke="#29b6f6", stroke_width="3")
                     for x, y, r in ((240, 20, 14), (300, 10, 18), (356, 22, 12))))
    sparkles = "".join(el("polygon", points=pts(star_points(x, y, 16, 6, 4, 0)), fill="#fff59d",
                          stroke=OUTLINE, stroke_width="2") for x, y in ((60, 120), (500, 90)))
    return Picture("main_screen_char.png", w, h,
                   document(w, h, body + glass + eyes + grin + wheels + cap + sparkles, defs=defs),
                   "title screen character: a smiling red car with big eyes and a bubble cap")


def pictures() -> List[Picture]:
    out = [loading_background(), main_background(), wash_bay(), road()]
    out += clouds() + trees() + birds()
    out += [child(f, girl=False) for f in range(10)]
    out += [child(f, girl=True) for f in range(10)]
    out.append(mascot())
    return out
