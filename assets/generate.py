#!/usr/bin/env python3
"""Draws the game's whole asset pack: pictures, particle emitters and sounds.

    generate.py --out DIR

writes every file the game loads flat into DIR, the game's icon at every size into
DIR/icons/, with manifest.tsv (name, size or duration, each picture's largest pixel
difference from its drawing, what it shows) and contact_sheet.png (every picture with
its name and that difference). The same sources always give the same bytes.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ProcessPoolExecutor

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import cars  # noqa: E402
import icons  # noqa: E402
import compress  # noqa: E402
import particles  # noqa: E402
import pngread  # noqa: E402
import scenery  # noqa: E402
import sounds  # noqa: E402
import svgkit  # noqa: E402
import ui  # noqa: E402

MANIFEST = "manifest.tsv"
CONTACT_SHEET = "contact_sheet.png"


def expected_names(path=os.path.join(HERE, "names.txt")):
    with open(path, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def find_tool(explicit, name, package):
    tool = explicit or shutil.which(name)
    if not tool or not os.access(tool, os.X_OK):
        raise SystemExit(f"generate.py: '{name}' not found; install the Debian package "
                         f"{package} (or pass --{name.split('-')[0]} PATH)")
    return tool


def make_sound(name, out_dir, scratch, lame):
    """Runs in a worker process: synthesise one sound and encode it."""
    for file_name, synth, _ in sounds.SOUNDS:
        if file_name == name:
            samples = synth()
            sounds.encode(samples, os.path.join(out_dir, name), scratch, lame)
            return len(samples) / sounds.RATE
    raise KeyError(name)


def contact_sheet(pictures, packed, out_dir, rsvg):
    """One PNG with every picture as shipped, scaled into a cell, over its name and its
    largest difference from the drawing (0: lossless)."""
    cols, cell_w, cell_h, box_w, box_h = 18, 170, 150, 150, 112
    rows = (len(pictures) + cols - 1) // cols
    width, height = cols * cell_w, rows * cell_h + 60
    checker = ('<pattern id="checker" width="16" height="16" patternUnits="userSpaceOnUse">'
               '<rect width="16" height="16" fill="#ffffff"/>'
               '<rect width="8" height="8" fill="#e4e4e4"/>'
               '<rect x="8" y="8" width="8" height="8" fill="#e4e4e4"/></pattern>')
    cells = [svgkit.el("rect", width=str(width), height=str(height), fill="#f4f6f8"),
             svgkit.text(20, 40, f"Asset pack: {len(pictures)} pictures, "
                         f"{sum(packed[p.name][3] for p in pictures) / 1e6:.2f} MB; largest "
                         f"pixel difference from the drawing under each (at most "
                         f"{compress.MAX_DIFFERENCE})", 28, fill="#2b2d42", anchor="start")]
    for i, p in enumerate(pictures):
        x, y = (i % cols) * cell_w + 10, (i // cols) * cell_h + 60
        scale = min(box_w / p.width, box_h / p.height, 1.0)
        w, h = p.width * scale, p.height * scale
        cells.append(svgkit.el("rect", x=str(x), y=str(y), width=str(box_w), height=str(box_h),
                               fill="url(#checker)", stroke="#c8ccd0"))
        cells.append(svgkit.el("image", x=svgkit.num(x + (box_w - w) / 2),
                               y=svgkit.num(y + (box_h - h) / 2), width=svgkit.num(w),
                               height=svgkit.num(h), href=p.name))
        cells.append(svgkit.text(x + box_w / 2, y + box_h + 12, p.name, 9, fill="#2b2d42",
                                 weight="normal"))
        kind, difference = packed[p.name][:2]
        cells.append(svgkit.text(x + box_w / 2, y + box_h + 23,
                                 f"{kind}, difference {difference}", 8,
                                 fill="#2b2d42" if difference == 0 else "#b23a48",
                                 weight="normal"))
    # Written next to the pictures so that rsvg may load them by their plain names.
    sheet_svg = os.path.join(out_dir, "contact_sheet.svg")
    with open(sheet_svg, "w", encoding="utf-8") as f:
        f.write(svgkit.document(width, height, "".join(cells), defs=checker))
    try:
        result = subprocess.run([rsvg, "--format=png", "-o", os.path.join(out_dir, CONTACT_SHEET),
                                 sheet_svg], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise RuntimeError("rsvg-convert failed on the contact sheet: "
                               + result.stderr.decode("utf-8", "replace").strip())
    finally:
        os.remove(sheet_svg)


def remove_stale(out_dir, keep):
    """Delete files an earlier run listed in its manifest that this run no longer makes."""
    path = os.path.join(out_dir, MANIFEST)
    if not os.path.exists(path):
        return
    with open(path, encoding="utf-8") as f:
        old = [line.split("\t", 1)[0] for line in f.read().splitlines()[1:] if line]
    for name in old:
        folder, base = os.path.split(name)
        if name not in keep and base and folder in ("", icons.FOLDER):
            try:
                os.remove(os.path.join(out_dir, name))
            except FileNotFoundError:
                pass


def main(argv=None):
    try:
        return generate(argv)
    except (OSError, RuntimeError) as e:
        print(f"generate.py: {e}", file=sys.stderr)
        return 1


def generate(argv):
    parser = argparse.ArgumentParser(description="Draw the game's asset pack.")
    parser.add_argument("--out", required=True, help="directory to write the pack into")
    parser.add_argument("--rsvg", help="rsvg-convert to use (default: from PATH)")
    parser.add_argument("--lame", help="lame to use (default: from PATH)")
    parser.add_argument("--optipng", help="optipng to use (default: from PATH)")
    parser.add_argument("--jobs", type=int, default=0,
                        help="parallel renders and compressions (default: CPUs + 2 renders, "
                             "one compression a CPU)")
    args = parser.parse_args(argv)
    if args.jobs < 0:
        parser.error("--jobs must be 0 (automatic) or more")
    started = time.monotonic()
    rsvg = find_tool(args.rsvg, "rsvg-convert", "librsvg2-bin")
    lame = find_tool(args.lame, "lame", "lame")
    optipng = find_tool(args.optipng, "optipng", "optipng")
    out_dir = os.path.abspath(args.out)
    if os.path.exists(out_dir) and not os.path.isdir(out_dir):
        raise SystemExit(f"generate.py: --out {args.out} exists and is not a directory")
    os.makedirs(out_dir, exist_ok=True)

    with tempfile.TemporaryDirectory(prefix="carwash-assets-") as scratch, \
            ProcessPoolExecutor(max_workers=len(sounds.SOUNDS)) as sound_pool:
        # The music takes longest to synthesise, so it starts before any drawing.
        sound_jobs = [(name, description,
                       sound_pool.submit(make_sound, name, out_dir, scratch, lame))
                      for name, _, description in sounds.SOUNDS]

        measurer = svgkit.TextMeasurer(scratch, rsvg)
        measurer.measure(ui.text_runs())
        pictures = (cars.pictures() + ui.pictures(measurer) + scenery.pictures()
                    + particles.pictures())
        emitters = particles.effects()
        # Not the game's: the desktop's icon theme and the window show these.
        icon_pictures = icons.pictures()
        scalable_icon = icons.scalable()

        made = ([p.name for p in pictures + icon_pictures] + [e[0] for e in emitters]
                + [s[0] for s in sound_jobs] + [scalable_icon[0]])
        duplicates = sorted({n for n in made if made.count(n) > 1})
        missing = [n for n in expected_names() if n not in made]
        if duplicates or missing:
            raise SystemExit("generate.py: the pack would be wrong:"
                             + "".join(f"\n  drawn twice: {n}" for n in duplicates)
                             + "".join(f"\n  not drawn: {n}" for n in missing))

        os.makedirs(os.path.join(out_dir, icons.FOLDER), exist_ok=True)
        svgkit.render_all(pictures + icon_pictures, out_dir, rsvg, workers=args.jobs or None)
        packed = compress.compress_all([p.name for p in pictures + icon_pictures], out_dir,
                                       scratch, optipng, workers=args.jobs or None)
        for name, text, _ in emitters + [scalable_icon]:
            with open(os.path.join(out_dir, name), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
        durations = {name: job.result() for name, _, job in sound_jobs}

    rows = [(scalable_icon[0], "scalable", "-", scalable_icon[2])]
    for p in pictures + icon_pictures:
        w, h = pngread.read_size(os.path.join(out_dir, p.name))
        if (w, h) != (p.width, p.height):
            raise SystemExit(f"generate.py: {p.name} came out {w}x{h}, not {p.width}x{p.height}")
        rows.append((p.name, f"{w}x{h}", str(packed[p.name][1]), p.description))
    for name, text, description in emitters:
        duration = float(text.split("<key>duration</key>")[1].split("<real>")[1].split("<")[0])
        rows.append((name, "endless" if duration < 0 else f"{duration:.2f} s", "-", description))
    for name, description, _ in sound_jobs:
        rows.append((name, f"{durations[name]:.2f} s", "-", description))

    order = {n: i for i, n in enumerate(expected_names())}
    shown = sorted(pictures + icon_pictures,
                   key=lambda p: (order.get(p.name, len(order)), p.name))
    contact_sheet(shown, packed, out_dir, rsvg)

    keep = {r[0] for r in rows} | {MANIFEST, CONTACT_SHEET}
    remove_stale(out_dir, keep)
    with open(os.path.join(out_dir, MANIFEST), "w", encoding="utf-8", newline="\n") as f:
        f.write("name\tsize\tdifference\tdescription\n")
        for row in sorted(rows):
            f.write("\t".join(row) + "\n")
    print(f"asset pack: {len(pictures)} pictures, {len(emitters)} particle files, "
          f"{len(sound_jobs)} sounds and {len(icon_pictures)} icons in {out_dir} "
          f"({time.monotonic() - started:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
