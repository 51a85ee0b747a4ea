"""Where the game puts its pictures: the fixed positions and scales the screens use.

They are kept in layout.json, read here: the generator draws every layer of a car so that
it lines up with the car's body at these positions, check_pack.py tests the finished
pictures against the same numbers, and the build writes the game's own tables from the
same file (tools/layout_tables.py), so the game shows each picture where it was drawn to
stand; the screens' buttons a finger taps stand where it says too, so that the scripts
and tools that play the game find them where the game puts them. Coordinates are design
units (DESIGN_SIZE, 1024 x 768; origin bottom-left, y up); a sprite's position is its centre
unless noted.

A layout.json that cannot be read, or that lacks a value or holds one of the wrong kind,
stops the program that imports this module with a message that says where.
"""

import json
import math
import os
import sys
from dataclasses import dataclass
from typing import Dict, Tuple

Point = Tuple[float, float]

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layout.json")

# The drawer holds this many items of a category, side by side.
DRAWER_ITEMS = 10
# The decoration categories and the wash tools, numbered from 1 in this order: the
# category's number is the one the pictures' names carry ("car_1_btn_1_decorate_..." are
# tyres), the tools are used in this order.
CATEGORY_NAMES = ("tyres", "stickers", "colours")
TOOL_NAMES = ("soap", "shower", "dryer")
# The language popup has one button a title picture: Language_title_1 to _11.
LANGUAGES = 11


class LayoutError(ValueError):
    """layout.json cannot be read, or a value in it is missing or of the wrong kind."""


@dataclass(frozen=True)
class CarPlaces:
    """One car's positions on every screen that shows it."""

    number: int
    # Wash-and-dress-up stage.
    body: Point
    dust: Point
    colour: Point
    sticker: Point
    tyres: Point
    # One of the drawer's paint colours, 1..DRAWER_ITEMS.
    default_colour: int
    # Car selection page, relative to the page's bottom-left corner; the car itself
    # stands at SELECTION_CAR on every page.
    selection_dust: Point
    # Drive-in: the wheels on the moving layer, where the car sets off.
    drive_in_wheels: Tuple[Point, Point]
    # Drive-off: start positions of the two turning wheels.
    drive_off_wheels: Tuple[Point, Point]
    # Wash spots on the stage, in order.
    spots: Tuple[Point, ...]
    # The drive-in's dirt is the stage's dust moved with the car, and this much more.
    drive_in_dirt_offset: Point = (0, 0)

    @property
    def drive_in_car(self) -> Point:
        """Where the drive-in's moving layer shows the body as the car sets off."""
        return _add(self.body, DRIVE_IN_LEFT_OF_THE_WASH)

    @property
    def drive_in_dirt(self) -> Point:
        return _add(_add(self.dust, DRIVE_IN_LEFT_OF_THE_WASH), self.drive_in_dirt_offset)


@dataclass(frozen=True)
class CategoryPlaces:
    """A decoration category: its button on the stage's right edge (shown at scale 1),
    the button's stand, and the scale of the category's items in the drawer."""

    number: int
    name: str
    button: Point
    stand: Point
    item_scale: float


@dataclass(frozen=True)
class ToolPlaces:
    """A wash tool on the stage's left edge: its button's home and scale while it waits,
    the larger scale of its pulse, its hit area's home and its stand; while dragged, where
    its hit area and its effect sit relative to the finger."""

    number: int
    name: str
    button: Point
    scale: float
    pulse: float
    hit_area: Point
    stand: Point
    hit_offset: Point = (0, 0)
    effect_offset: Point = (0, 0)


@dataclass(frozen=True)
class PanelPlaces:
    """A settings panel's five buttons: where they stand stacked, in the panel's own space
    and before any fans out, and how far apart they go when they fan out."""

    stack: Point
    step: int


def _add(a: Point, b: Point) -> Point:
    return (a[0] + b[0], a[1] + b[1])


# ---- reading ---------------------------------------------------------------------------


def _number(value, where):
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
        raise LayoutError(f"{where}: {json.dumps(value)} is not a number")
    return value


def _whole(value, where, low, high):
    if isinstance(value, bool) or not isinstance(value, int) or not low <= value <= high:
        raise LayoutError(f"{where}: {json.dumps(value)} is not a whole number from {low} "
                          f"to {high}")
    return value


def _point(value, where):
    if not isinstance(value, list) or len(value) != 2:
        raise LayoutError(f"{where}: {json.dumps(value)} is not a point [x, y]")
    return (_number(value[0], where), _number(value[1], where))


def _size(value, where):
    if (not isinstance(value, list) or len(value) != 2
            or any(isinstance(v, bool) or not isinstance(v, int) or v <= 0 for v in value)):
        raise LayoutError(f"{where}: {json.dumps(value)} is not a size [width, height] in "
                          f"whole units")
    return (value[0], value[1])


def _points(value, where, count=None):
    if not isinstance(value, list) or not value or (count and len(value) != count):
        wanted = f"{count} points" if count else "a list of points"
        raise LayoutError(f"{where}: {json.dumps(value)} is not {wanted}")
    return tuple(_point(p, f"{where}[{i}]") for i, p in enumerate(value))


def _fields(value, where, required, optional=()):
    """The entries of the object `value`, which must hold every key of `required` and
    may hold those of `optional`; a key of neither is a misspelt one."""
    if not isinstance(value, dict):
        raise LayoutError(f"{where}: not an object {{...}}")
    # A misspelt key is told first: the key it was meant to be is then missing too.
    for key in value:
        if key not in required and key not in optional:
            raise LayoutError(f"{where}: unknown key \"{key}\"")
    for key in required:
        if key not in value:
            raise LayoutError(f"{where}: no \"{key}\"")
    return value


# Further apart than this, a panel's buttons would fan out past any side of the screen.
_LONGEST_STEP = 1000

_CAR_POINTS = ("body", "dust", "colour", "sticker", "tyres", "selection_dust")
_CAR_WHEELS = ("drive_in_wheels", "drive_off_wheels")


def _car(value, where, number):
    v = _fields(value, where, ("number", "default_colour", "spots") + _CAR_POINTS + _CAR_WHEELS,
                ("drive_in_dirt_offset",))
    if v["number"] != number:
        raise LayoutError(f"{where}: \"number\" is {json.dumps(v['number'])}, but this is "
                          f"car {number} of the list")
    places = {key: _point(v[key], f"{where}.{key}") for key in _CAR_POINTS}
    places.update({key: _points(v[key], f"{where}.{key}", 2) for key in _CAR_WHEELS})
    if "drive_in_dirt_offset" in v:
        places["drive_in_dirt_offset"] = _point(v["drive_in_dirt_offset"],
                                                f"{where}.drive_in_dirt_offset")
    return CarPlaces(number=number,
                     default_colour=_whole(v["default_colour"], f"{where}.default_colour", 1,
                                           DRAWER_ITEMS),
                     spots=_points(v["spots"], f"{where}.spots"), **places)


def _named(value, where, names):
    """The entries of the object `value`, keyed by exactly `names`, in their order."""
    v = _fields(value, where, names)
    return [(number, name, v[name], f"{where}.{name}")
            for number, name in enumerate(names, start=1)]


def _category(number, name, value, where):
    v = _fields(value, where, ("button", "stand", "item_scale"))
    return CategoryPlaces(number, name, _point(v["button"], f"{where}.button"),
                          _point(v["stand"], f"{where}.stand"),
                          _number(v["item_scale"], f"{where}.item_scale"))


def _panel(value, where, places=()):
    """A settings panel's places, and the points `places` name where its hosts stand it."""
    v = _fields(value, where, ("stack", "step") + tuple(places))
    panel = PanelPlaces(_point(v["stack"], f"{where}.stack"),
                        _whole(v["step"], f"{where}.step", 1, _LONGEST_STEP))
    return panel, tuple(_point(v[key], f"{where}.{key}") for key in places)


def _tool(number, name, value, where):
    v = _fields(value, where, ("button", "scale", "pulse", "hit_area", "stand"),
                ("hit_offset", "effect_offset"))
    offsets = {key: _point(v[key], f"{where}.{key}")
               for key in ("hit_offset", "effect_offset") if key in v}
    return ToolPlaces(number, name, _point(v["button"], f"{where}.button"),
                      _number(v["scale"], f"{where}.scale"),
                      _number(v["pulse"], f"{where}.pulse"),
                      _point(v["hit_area"], f"{where}.hit_area"),
                      _point(v["stand"], f"{where}.stand"), **offsets)


@dataclass(frozen=True)
class Layout:
    drive_in_left_of_the_wash: Point
    selection_car: Point
    wheel_scale: float
    cars: Tuple[CarPlaces, ...]
    drawer_row_y: float
    drawer_first_x: float
    drawer_spacing: float
    categories: Tuple[CategoryPlaces, ...]
    tools: Tuple[ToolPlaces, ...]
    # The space every screen is laid out in, stretched to the whole frame.
    design_size: Tuple[int, int]
    # The buttons of the title, its language popup and car selection, where each screen puts
    # them. The popup's and the title's language button are placed window-relative: at these
    # points times the window's factors, which are 1 at the design size.
    title_play: Point
    title_language_button: Point
    language_buttons: Tuple[Point, ...]
    language_close: Point
    selection_next_arrow: Point
    selection_previous_arrow: Point
    selection_home: Point
    # The settings panels: the title's, and the one car selection and the wash share, which
    # each of them stands at its own place.
    title_panel: PanelPlaces
    play_area_panel: PanelPlaces
    play_area_panel_in_selection: Point
    play_area_panel_in_wash: Point


def load(path: str) -> Layout:
    """The layout in the file `path`; LayoutError says what is wrong with it."""
    name = os.path.basename(path)
    try:
        with open(path, encoding="utf-8") as f:
            top = json.load(f)
    except OSError as e:
        raise LayoutError(f"cannot read {path}: {e.strerror}") from None
    except ValueError as e:     # not UTF-8, or not JSON
        raise LayoutError(f"{name}: not JSON: {e}") from None
    top = _fields(top, name, ("drive_in_left_of_the_wash", "selection_car", "wheel_scale",
                              "cars", "drawer", "categories", "tools", "design_size", "title",
                              "language_popup", "selection", "settings_panels"))
    cars = top["cars"]
    if not isinstance(cars, list) or not cars:
        raise LayoutError(f"{name}.cars: not a list of cars [...]")
    drawer = _fields(top["drawer"], f"{name}.drawer", ("row_y", "first_x", "spacing"))
    title = _fields(top["title"], f"{name}.title", ("play", "language_button"))
    popup = _fields(top["language_popup"], f"{name}.language_popup", ("buttons", "close"))
    selection = _fields(top["selection"], f"{name}.selection",
                        ("next_arrow", "previous_arrow", "home"))
    panels = _fields(top["settings_panels"], f"{name}.settings_panels", ("title", "play_area"))
    title_panel, _ = _panel(panels["title"], f"{name}.settings_panels.title")
    play_area_panel, (in_selection, in_wash) = _panel(
        panels["play_area"], f"{name}.settings_panels.play_area", ("in_selection", "in_wash"))
    return Layout(
        drive_in_left_of_the_wash=_point(top["drive_in_left_of_the_wash"],
                                         f"{name}.drive_in_left_of_the_wash"),
        selection_car=_point(top["selection_car"], f"{name}.selection_car"),
        wheel_scale=_number(top["wheel_scale"], f"{name}.wheel_scale"),
        cars=tuple(_car(c, f"{name}.cars[{i}]", i + 1) for i, c in enumerate(cars)),
        drawer_row_y=_number(drawer["row_y"], f"{name}.drawer.row_y"),
        drawer_first_x=_number(drawer["first_x"], f"{name}.drawer.first_x"),
        drawer_spacing=_number(drawer["spacing"], f"{name}.drawer.spacing"),
        categories=tuple(_category(*entry)
                         for entry in _named(top["categories"], f"{name}.categories",
                                             CATEGORY_NAMES)),
        tools=tuple(_tool(*entry)
                    for entry in _named(top["tools"], f"{name}.tools", TOOL_NAMES)),
        design_size=_size(top["design_size"], f"{name}.design_size"),
        title_play=_point(title["play"], f"{name}.title.play"),
        title_language_button=_point(title["language_button"],
                                     f"{name}.title.language_button"),
        language_buttons=_points(popup["buttons"], f"{name}.language_popup.buttons",
                                 LANGUAGES),
        language_close=_point(popup["close"], f"{name}.language_popup.close"),
        selection_next_arrow=_point(selection["next_arrow"], f"{name}.selection.next_arrow"),
        selection_previous_arrow=_point(selection["previous_arrow"],
                                        f"{name}.selection.previous_arrow"),
        selection_home=_point(selection["home"], f"{name}.selection.home"),
        title_panel=title_panel,
        play_area_panel=play_area_panel,
        play_area_panel_in_selection=in_selection,
        play_area_panel_in_wash=in_wash,
    )


try:
    LAYOUT = load(PATH)
except LayoutError as e:
    # Every program that draws, checks or writes tables from the layout stops here, with
    # the message and without a traceback.
    sys.exit(f"layout: {e}")

# ---- the layout, as the generator and the checker use it ------------------------------

DESIGN_SIZE = LAYOUT.design_size
DRIVE_IN_LEFT_OF_THE_WASH = LAYOUT.drive_in_left_of_the_wash
SELECTION_CAR = LAYOUT.selection_car
# A drawer tyre at this scale is the turning wheel of the drive-in and the drive-off.
WHEEL_SCALE = LAYOUT.wheel_scale
CARS = LAYOUT.cars


def car(number: int) -> CarPlaces:
    """The row of car `number` (1..8)."""
    return CARS[number - 1]


def wash_wheels(car: CarPlaces) -> Tuple[Point, Point]:
    """Rear and front wheel centres on the wash stage.

    The drive-in carries the car and its wheels on one layer, so it is the one place
    that fixes where the wheels sit on the body; the stage shows the same car at
    `body` instead of `drive_in_car`.
    """
    dx = car.body[0] - car.drive_in_car[0]
    dy = car.body[1] - car.drive_in_car[1]
    return tuple((x + dx, y + dy) for x, y in car.drive_in_wheels)


def drive_off_colour(car: CarPlaces) -> Point:
    """Where the colour layer, the car's whole body on the road, starts the drive-off:
    with its rear arch on the rear wheel's start."""
    (wx, wy), _ = wash_wheels(car)
    (sx, sy), _ = car.drive_off_wheels
    return (sx - (wx - car.colour[0]), sy - (wy - car.colour[1]))


# Decoration drawer: DRAWER_ITEMS items in one row along the bottom of the stage.
DRAWER_ROW_Y = LAYOUT.drawer_row_y
DRAWER_ITEM_X = tuple(LAYOUT.drawer_first_x + LAYOUT.drawer_spacing * i
                      for i in range(DRAWER_ITEMS))
DRAWER_ITEM_SCALE: Dict[int, float] = {c.number: c.item_scale for c in LAYOUT.categories}

# The decoration categories' buttons on the right edge and the wash tools on the left.
CATEGORIES = LAYOUT.categories
TOOLS = LAYOUT.tools
