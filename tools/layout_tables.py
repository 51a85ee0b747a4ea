#!/usr/bin/env python3
"""Writes the game's layout tables from assets/layout.json, the file the asset generator
draws the pictures to fit, so that the game shows each picture where it was drawn to stand.

    layout_tables.py --out DIR

DIR/layout.h holds the layout's values (namespace layout) for the screens' own tables to
take; DIR/car_rows.inc holds the cars' rows themselves, each car's pictures and places,
for screens/shared/car_table.h to include where it defines them. The build runs this
whenever the layout changes; nothing of it is read at run time.
"""

import argparse
import os
import sys

sys.dont_write_bytecode = True
ASSETS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "assets")
sys.path.insert(0, ASSETS)

import layout  # noqa: E402

HEADER_NOTE = ("// Written by tools/layout_tables.py from assets/layout.json at build time: change "
               "that file,\n// not this one.\n")


def number(value):
    """A number as C++ reads it back to the same double: repr is the shortest text that
    round-trips."""
    return repr(value)


def point(p):
    return f"{{{number(p[0])}, {number(p[1])}}}"


def wheels(pair):
    return f"{{{point(pair[0])}, {point(pair[1])}}}"


def rows_of(items, per_line, indent):
    """`items` as lines of `per_line` each, separated by commas."""
    lines = [", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line)]
    return ",\n".join(indent + line for line in lines)


# The pack's names of a car's pictures, as generate.py draws them; each must be one the
# game is known to load (names.txt).
def car_pictures(car):
    n = car.number
    return {
        "body": f"Level_screen_car_{n}.png",
        "dust": f"dust_{n}-2.png",
        # The wash starts a car in its default paint and on the first tyres.
        "colour": f"carcolor_{n}_btn_3_decorate_{car.default_colour}.png",
        "tyre": f"cartire_{n}_btn_1_decorate_1.png",
    }


def panel(places):
    return f"{{{point(places.stack)}, {places.step}}}"


def layout_header(lay):
    categories = "\n".join(
        f"    {{{point(c.button)}, {point(c.stand)}, {number(c.item_scale)}}},  // {c.name}"
        for c in lay.categories)
    tools = "\n".join(
        f"    {{{point(t.button)}, {number(t.scale)}, {number(t.pulse)}, {point(t.hit_area)}, "
        f"{point(t.stand)}, {point(t.hit_offset)}, {point(t.effect_offset)}}},  // {t.name}"
        for t in lay.tools)
    numbers = "\n".join(
        f"constexpr int k{item.name.capitalize()} = {item.number};"
        for item in lay.categories + lay.tools)
    language_buttons = rows_of([point(p) for p in lay.language_buttons], 6, "    ")
    return f"""{HEADER_NOTE}#pragma once

#include "engine/math.h"

namespace layout {{

// The space every screen is laid out in: design units, origin at the bottom left.
constexpr eng::Size kDesignSize{{{number(lay.design_size[0])}, {number(lay.design_size[1])}}};

// The decoration categories and the wash tools, numbered from 1 in layout.py's order: a
// category's number is the one its pictures' names carry, the tools are used in this order.
{numbers}
constexpr int kCategories = {len(lay.categories)};
constexpr int kTools = {len(lay.tools)};
// The items of each category's drawer, numbered from 1.
constexpr int kDrawerItems = {layout.DRAWER_ITEMS};

constexpr eng::Vec2 kDriveInLeftOfTheWash{point(lay.drive_in_left_of_the_wash)};
constexpr eng::Vec2 kSelectionCar{point(lay.selection_car)};
constexpr double kWheelScale = {number(lay.wheel_scale)};

constexpr double kDrawerRowY = {number(lay.drawer_row_y)};
constexpr double kDrawerFirstX = {number(lay.drawer_first_x)};
constexpr double kDrawerSpacing = {number(lay.drawer_spacing)};

struct CategoryPlaces {{
    eng::Vec2 button;
    eng::Vec2 stand;
    double item_scale;
}};

// By category number; entry 0 stays empty.
constexpr CategoryPlaces kCategoryPlaces[kCategories + 1] = {{
    {{}},
{categories}
}};

struct ToolPlaces {{
    eng::Vec2 button;
    double scale;
    double pulse;
    eng::Vec2 hit_area;
    eng::Vec2 stand;
    eng::Vec2 hit_offset;
    eng::Vec2 effect_offset;
}};

// By tool number; entry 0 stays empty.
constexpr ToolPlaces kToolPlaces[kTools + 1] = {{
    {{}},
{tools}
}};

// The title's buttons; the language button stands window-relative (times the window's factors).
constexpr eng::Vec2 kTitlePlay{point(lay.title_play)};
constexpr eng::Vec2 kTitleLanguageButton{point(lay.title_language_button)};

// The language popup's buttons, window-relative: one a title picture, from the first, and the
// one that closes it.
constexpr eng::Vec2 kLanguageButtons[{len(lay.language_buttons)}] = {{
{language_buttons}}};
constexpr eng::Vec2 kLanguageClose{point(lay.language_close)};

// Car selection's arrows and its home button.
constexpr eng::Vec2 kSelectionNextArrow{point(lay.selection_next_arrow)};
constexpr eng::Vec2 kSelectionPreviousArrow{point(lay.selection_previous_arrow)};
constexpr eng::Vec2 kSelectionHome{point(lay.selection_home)};

// A settings panel's five buttons: where they stand stacked in the panel's own space,
// window-relative, and how far apart they fan out.
struct PanelPlaces {{
    eng::Vec2 stack;
    int step;
}};

// The title's panel, and the one car selection and the wash share, which each stands at its
// own place.
constexpr PanelPlaces kTitlePanel{panel(lay.title_panel)};
constexpr PanelPlaces kPlayAreaPanel{panel(lay.play_area_panel)};
constexpr eng::Vec2 kPlayAreaPanelInSelection{point(lay.play_area_panel_in_selection)};
constexpr eng::Vec2 kPlayAreaPanelInWash{point(lay.play_area_panel_in_wash)};

}}  // namespace layout
"""


def car_row(car):
    """One row of cars::kRows: a lambda that fills in each field by name, so that the
    table does not depend on the order of CarRow's fields."""
    pictures = car_pictures(car)
    fields = [
        ("body", f'"{pictures["body"]}"'),
        ("body_pos", point(car.body)),
        ("dust", f'"{pictures["dust"]}"'),
        ("dust_pos", point(car.dust)),
        ("colour", f'"{pictures["colour"]}"'),
        ("colour_pos", point(car.colour)),
        ("sticker_pos", point(car.sticker)),
        ("tyre", f'"{pictures["tyre"]}"'),
        ("tyre_pos", point(car.tyres)),
        ("selection_dust_pos", point(car.selection_dust)),
        ("spots", f"spots(kSpots{car.number})"),
        ("drive_in_wheels", f"Wheels{wheels(car.drive_in_wheels)}"),
        ("drive_off_wheels", f"Wheels{wheels(car.drive_off_wheels)}"),
        ("drive_in_dirt_offset", point(car.drive_in_dirt_offset)),
    ]
    body = "\n".join(f"        car.{name} = {value};" for name, value in fields)
    return (f"    // Car {car.number}\n"
            f"    [] {{\n        CarRow car{{}};\n{body}\n        return car;\n    }}(),")


def car_rows(lay):
    spots = "\n".join(
        f"constexpr eng::Vec2 kSpots{car.number}[] = {{\n"
        f"{rows_of([point(p) for p in car.spots], 7, '    ')}}};"
        for car in lay.cars)
    rows = "\n".join(car_row(car) for car in lay.cars)
    return f"""{HEADER_NOTE}// Included by screens/shared/car_table.h inside namespace cars, after CarRow.

static_assert(kLastCar == {len(lay.cars)}, "assets/layout.json places {len(lay.cars)} cars");

{spots}

constexpr CarRow kRows[kLastCar + 1] = {{
    {{}},
{rows}
}};
"""


def unknown_pictures(lay, names_path):
    """The car pictures the rows name that the game is not known to load."""
    with open(names_path, encoding="utf-8") as f:
        known = {line.strip() for line in f if line.strip() and not line.startswith("#")}
    return [f"car {car.number}: {name} is not in {os.path.basename(names_path)}"
            for car in lay.cars for name in car_pictures(car).values() if name not in known]


def write(path, text):
    """Written whole or not at all: a build stopped half-way leaves no half table."""
    part = path + ".part"
    with open(part, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(part, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder to write the tables into")
    args = parser.parse_args(argv[1:])
    problems = unknown_pictures(layout.LAYOUT, os.path.join(ASSETS, "names.txt"))
    for p in problems:
        print(f"layout_tables: {p}", file=sys.stderr)
    if problems:
        return 1
    try:
        os.makedirs(args.out, exist_ok=True)
        write(os.path.join(args.out, "layout.h"), layout_header(layout.LAYOUT))
        write(os.path.join(args.out, "car_rows.inc"), car_rows(layout.LAYOUT))
    except OSError as e:
        print(f"layout_tables: cannot write into {args.out}: {e.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
