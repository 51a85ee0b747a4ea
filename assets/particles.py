"""Particle emitters (XML property lists) and the textures they name.

Colours multiply the texture, so the textures are drawn white or nearly white and
the emitters give them their colour.
"""

from typing import List, Tuple
from xml.sax.saxutils import escape

from svgkit import Picture, document, el, num, pts, star_points

GL_SRC_ALPHA = 770
GL_ONE = 1
GL_ONE_MINUS_SRC_ALPHA = 771

TEXTURE_SIZE = 64


def _textures() -> List[Picture]:
    s = TEXTURE_SIZE
    c = s / 2
    glow = el("radialGradient",
              el("stop", offset="0", stop_color="#ffffff", stop_opacity="1")
              + el("stop", offset="0.35", stop_color="#ffffff", stop_opacity="0.5")
              + el("stop", offset="1", stop_color="#ffffff", stop_opacity="0"),
              id_="glow", cx="0.5", cy="0.5", r="0.5")
    sparkle = (el("circle", cx=num(c), cy=num(c), r=num(c), fill="url(#glow)")
               + el("polygon", points=pts(star_points(c, c, c - 1, 5, 4, -90)), fill="#ffffff"))
    drop = (el("path", d="M32,4 C24,22 14,32 14,42 A18,18 0 0 0 50,42 C50,32 40,22 32,4 Z",
               fill="#ffffff", fill_opacity="0.9")
            + el("ellipse", cx="25", cy="42", rx="4", ry="7", fill="#ffffff"))
    puff = el("circle", cx=num(c), cy=num(c), r=num(c), fill="url(#glow)")
    diamond = (el("polygon", points="16,22 24,12 40,12 48,22 32,56", fill="#f5f9ff",
                  stroke="#b0bec5", stroke_width="2", stroke_linejoin="round")
               + el("polygon", points="16,22 48,22 32,56", fill="#dfe8f2")
               + el("polygon", points="24,12 32,22 40,12", fill="#ffffff")
               + el("polygon", points="24,22 32,56 40,22", fill="#c9d6e3")
               + el("polygon", points=pts(star_points(44, 16, 8, 2, 4, -90)), fill="#ffffff"))
    return [
        Picture("particle_sparkle.png", s, s, document(s, s, sparkle, defs=glow),
                "particle texture: a white four-pointed sparkle with a glow"),
        Picture("particle_water.png", s, s, document(s, s, drop),
                "particle texture: a white water drop (tinted blue by the shower)"),
        Picture("particle_air.png", s, s, document(s, s, puff, defs=glow),
                "particle texture: a soft round puff (tinted warm by the dryer)"),
        Picture("particle_diamond.png", s, s, document(s, s, diamond),
                "particle texture: a cut diamond (tinted by the burst)"),
    ]


def _colour(prefix, rgba, variance=(0, 0, 0, 0)):
    keys = {}
    for channel, value, spread in zip(("Red", "Green", "Blue", "Alpha"), rgba, variance):
        keys[f"{prefix}Color{channel}"] = float(value)
        keys[f"{prefix}ColorVariance{channel}"] = float(spread)
    return keys


def _emitter(texture, *, max_particles, duration, lifespan, lifespan_var, angle, angle_var,
             speed, speed_var, gravity, source_var, start_size, start_size_var, finish_size,
             finish_size_var, start, start_var, finish, finish_var, blend, rotation=(0, 0, 0, 0),
             radial=(0, 0), tangential=(0, 0)):
    keys = {
        "configName": texture.rsplit(".", 1)[0],
        "emitterType": 0,
        "maxParticles": max_particles,
        "duration": float(duration),
        "particleLifespan": float(lifespan),
        "particleLifespanVariance": float(lifespan_var),
        "emissionRate": round(max_particles / lifespan, 3),
        "angle": float(angle),
        "angleVariance": float(angle_var),
        "speed": float(speed),
        "speedVariance": float(speed_var),
        "gravityx": float(gravity[0]),
        "gravityy": float(gravity[1]),
        "sourcePositionx": 0.0,
        "sourcePositiony": 0.0,
        "sourcePositionVariancex": float(source_var[0]),
        "sourcePositionVariancey": float(source_var[1]),
        "startParticleSize": float(start_size),
        "startParticleSizeVariance": float(start_size_var),
        "finishParticleSize": float(finish_size),
        "finishParticleSizeVariance": float(finish_size_var),
        "rotationStart": float(rotation[0]),
        "rotationStartVariance": float(rotation[1]),
        "rotationEnd": float(rotation[2]),
        "rotationEndVariance": float(rotation[3]),
        "rotationIsDir": False,
        "radialAcceleration": float(radial[0]),
        "radialAccelVariance": float(radial[1]),
        "tangentialAcceleration": float(tangential[0]),
        "tangentialAccelVariance": float(tangential[1]),
        # Radial-mode keys, unused by a gravity emitter but part of the format.
        "maxRadius": 0.0, "maxRadiusVariance": 0.0, "minRadius": 0.0, "minRadiusVariance": 0.0,
        "rotatePerSecond": 0.0, "rotatePerSecondVariance": 0.0,
        "positionType": 0,
        "blendFuncSource": blend[0],
        "blendFuncDestination": blend[1],
        "textureFileName": texture,
    }
    keys.update(_colour("start", start, start_var))
    keys.update(_colour("finish", finish, finish_var))
    return keys


def plist_xml(keys) -> str:
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for key in sorted(keys):
        value = keys[key]
        lines.append(f"\t<key>{escape(key)}</key>")
        if isinstance(value, bool):
            lines.append("\t<true/>" if value else "\t<false/>")
        elif isinstance(value, int):
            lines.append(f"\t<integer>{value}</integer>")
        elif isinstance(value, float):
            digits = f"{value:.4f}".rstrip("0")
            digits += "0" if digits.endswith(".") else ""
            lines.append(f"\t<real>{digits}</real>")
        else:
            lines.append(f"\t<string>{escape(value)}</string>")
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def effects() -> List[Tuple[str, str, str]]:
    """(file name, plist text, description) of every emitter."""
    shine = _emitter(
        "particle_sparkle.png", max_particles=60, duration=1.2, lifespan=0.9, lifespan_var=0.3,
        angle=90, angle_var=180, speed=240, speed_var=80, gravity=(0, -120),
        source_var=(170, 90), start_size=46, start_size_var=16, finish_size=8, finish_size_var=4,
        start=(1, 0.95, 0.6, 1), start_var=(0, 0.05, 0.3, 0), finish=(1, 1, 1, 0),
        finish_var=(0, 0, 0, 0), blend=(GL_SRC_ALPHA, GL_ONE), rotation=(0, 90, 180, 90))
    # The shower and the dryer keep running for as long as their tool is used: the game
    # moves an emitter away below the screen when a stroke ends and brings the same one
    # back with the next drag, so a finite emitter would come back empty.
    shower = _emitter(
        "particle_water.png", max_particles=80, duration=-1, lifespan=0.32, lifespan_var=0.08,
        angle=250, angle_var=22, speed=160, speed_var=40, gravity=(0, -350),
        source_var=(12, 8), start_size=22, start_size_var=6, finish_size=12, finish_size_var=4,
        start=(0.55, 0.85, 1, 0.95), start_var=(0.05, 0.05, 0, 0.05),
        finish=(0.75, 0.92, 1, 0), finish_var=(0, 0, 0, 0),
        blend=(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), rotation=(200, 10, 200, 10))
    dryer = _emitter(
        "particle_air.png", max_particles=50, duration=-1, lifespan=0.4, lifespan_var=0.1,
        angle=180, angle_var=14, speed=180, speed_var=30, gravity=(0, 20), source_var=(4, 10),
        start_size=28, start_size_var=8, finish_size=64, finish_size_var=12,
        start=(1, 0.72, 0.38, 0.6), start_var=(0, 0.08, 0.1, 0.1), finish=(1, 0.9, 0.7, 0),
        finish_var=(0, 0, 0, 0), blend=(GL_SRC_ALPHA, GL_ONE), tangential=(0, 40))
    diamonds = _emitter(
        "particle_diamond.png", max_particles=70, duration=1.5, lifespan=1.6, lifespan_var=0.4,
        angle=90, angle_var=60, speed=380, speed_var=120, gravity=(0, -450),
        source_var=(200, 40), start_size=44, start_size_var=12, finish_size=28, finish_size_var=8,
        start=(0.7, 0.85, 1, 1), start_var=(0.3, 0.15, 0, 0), finish=(1, 1, 1, 0.2),
        finish_var=(0, 0, 0, 0), blend=(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
        rotation=(0, 180, 360, 180))
    return [
        ("toolSuccessShine.plist", plist_xml(shine),
         "burst of golden sparkles over the chosen car, 1.2 s"),
        ("shower_particle.plist", plist_xml(shower),
         "water spray falling from the shower head, runs while the shower is used"),
        ("Drayer.plist", plist_xml(dryer),
         "warm air puffs blowing left from the dryer, runs while the dryer is used"),
        ("toolSuccessDiamonds.plist", plist_xml(diamonds),
         "fountain of coloured diamonds when the wash is done, 1.5 s"),
    ]


def pictures() -> List[Picture]:
    return _textures()
