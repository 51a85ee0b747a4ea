"""Where the game puts its pictures: the fixed positions and scales the screens use.

The generator draws every layer of a car so that it lines up with the car's body at
these positions, and check_pack.py tests the finished pictures against the same
numbers. Coordinates are design units: 1024 x 768, origin bottom-left, y up; a
sprite's position is its centre unless noted.
"""

from dataclasses import dataclass
from typing import Tuple

Point = Tuple[float, float]

DESIGN_SIZE = (1024, 768)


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
    default_colour: int
    # Car selection page, relative to the page's bottom-left corner; the car itself
    # stands at SELECTION_CAR on every page.
    selection_dust: Point
    # Drive-in: car, dirt and wheels on the moving layer.
    drive_in_car: Point
    drive_in_dirt: Point
    drive_in_wheels: Tuple[Point, Point]
    # Drive-off: start positions of the two turning wheels.
    drive_off_wheels: Tuple[Point, Point]
    # Wash spots on the stage, in order.
    spots: Tuple[Point, ...]


SELECTION_CAR = (512, 384)
WHEEL_SCALE = 1.6

CARS = (
    CarPlaces(
        1, body=(512, 364), dust=(466, 378), colour=(509, 385), sticker=(456, 297),
        tyres=(462, 235), default_colour=10, selection_dust=(466, 398),
        drive_in_car=(-488, 364), drive_in_dirt=(-534, 378),
        drive_in_wheels=((-712, 235), (-361, 235)),
        drive_off_wheels=((-712, 235), (-361, 235)),
        spots=(
            (346, 315), (232, 426), (314, 449), (397, 459), (472, 452), (524, 407), (596, 359),
            (672, 332), (724, 299), (723, 222), (650, 185), (561, 209), (458, 218), (362, 220),
            (284, 189), (214, 218), (630, 253), (543, 283), (490, 316), (405, 281), (301, 281),
            (205, 288), (422, 361), (337, 362), (261, 359), (205, 356), (639, 349),
        ),
    ),
    CarPlaces(
        2, body=(512, 364), dust=(497, 385), colour=(510, 383), sticker=(537, 285),
        tyres=(505, 233), default_colour=2, selection_dust=(495, 405),
        drive_in_car=(-488, 364), drive_in_dirt=(-505, 385),
        drive_in_wheels=((-713, 234), (-278, 233)),
        drive_off_wheels=((-713, 235), (-278, 235)),
        spots=(
            (175, 289), (188, 546), (273, 554), (360, 557), (445, 549), (507, 475), (591, 463),
            (657, 406), (748, 372), (799, 334), (800, 241), (743, 193), (665, 197), (573, 227),
            (477, 226), (379, 224), (300, 196), (255, 196), (721, 267), (662, 311), (611, 282),
            (581, 374), (520, 310), (414, 298), (316, 300), (241, 283), (188, 457), (282, 485),
            (373, 477), (450, 460), (500, 392), (424, 371), (359, 388), (278, 392), (194, 374),
            (192, 220),
        ),
    ),
    CarPlaces(
        3, body=(512, 364), dust=(506, 351), colour=(514, 373), sticker=(537, 290),
        tyres=(499, 236), default_colour=1, selection_dust=(506, 371),
        drive_in_car=(-488, 364), drive_in_dirt=(-494, 351),
        drive_in_wheels=((-709, 235), (-291, 235)),
        drive_off_wheels=((-709, 235), (-291, 235)),
        spots=(
            (228, 484), (314, 494), (393, 500), (473, 502), (541, 461), (580, 391), (658, 374),
            (744, 381), (785, 296), (804, 219), (720, 184), (636, 197), (541, 221), (453, 217),
            (362, 238), (314, 196), (261, 191), (203, 249), (202, 320), (226, 393), (293, 289),
            (294, 357), (382, 315), (462, 287), (549, 301), (606, 287), (708, 266), (695, 310),
            (501, 378), (433, 373), (309, 409), (356, 402), (435, 450),
        ),
    ),
    CarPlaces(
        4, body=(512, 364), dust=(512, 346), colour=(514, 380), sticker=(527, 290),
        tyres=(496, 235), default_colour=2, selection_dust=(512, 366),
        drive_in_car=(-488, 364), drive_in_dirt=(-488, 346),
        drive_in_wheels=((-710, 233), (-293, 233)),
        drive_off_wheels=((-710, 235), (-293, 235)),
        spots=(
            (199, 481), (292, 460), (375, 470), (456, 478), (520, 448), (583, 419), (654, 369),
            (728, 344), (798, 309), (812, 227), (732, 198), (670, 185), (594, 221), (520, 217),
            (431, 219), (345, 219), (289, 183), (215, 215), (208, 288), (209, 378), (272, 406),
            (279, 285), (302, 338), (377, 300), (472, 302), (554, 291), (638, 300), (688, 250),
            (743, 275), (560, 351), (473, 382), (424, 376), (370, 395),
        ),
    ),
    CarPlaces(
        5, body=(512, 364), dust=(499, 372), colour=(515, 376), sticker=(439, 286),
        tyres=(504, 232), default_colour=5, selection_dust=(499, 392),
        drive_in_car=(-488, 364), drive_in_dirt=(-501, 372),
        drive_in_wheels=((-711, 233), (-284, 233)),
        drive_off_wheels=((-712, 235), (-282, 235)),
        spots=(
            (190, 463), (275, 473), (358, 481), (438, 475), (518, 478), (600, 476), (674, 431),
            (725, 372), (787, 334), (809, 253), (744, 201), (696, 187), (624, 237), (547, 230),
            (479, 233), (410, 229), (315, 198), (272, 189), (200, 222), (181, 296), (189, 379),
            (260, 292), (336, 290), (269, 385), (338, 390), (415, 325), (494, 321), (582, 311),
            (711, 279), (637, 341), (586, 396), (509, 388), (427, 406),
        ),
    ),
    CarPlaces(
        6, body=(512, 364), dust=(496, 378), colour=(511, 378), sticker=(486, 296),
        tyres=(502, 236), default_colour=8, selection_dust=(496, 398),
        drive_in_car=(-488, 364), drive_in_dirt=(-504, 378),
        drive_in_wheels=((-712, 235), (-282, 235)),
        drive_off_wheels=((-711, 235), (-284, 235)),
        spots=(
            (179, 331), (261, 356), (329, 386), (393, 322), (472, 343), (518, 426), (567, 358),
            (659, 345), (753, 342), (820, 339), (834, 240), (747, 197), (684, 179), (597, 226),
            (521, 213), (422, 221), (320, 194), (264, 191), (164, 254), (220, 237), (273, 281),
            (336, 286), (461, 278), (560, 286), (650, 279), (714, 260), (771, 267),
        ),
    ),
    CarPlaces(
        7, body=(512, 382), dust=(510, 400), colour=(510, 405), sticker=(520, 299),
        tyres=(512, 237), default_colour=2, selection_dust=(510, 400),
        drive_in_car=(-488, 382), drive_in_dirt=(-490, 400),
        drive_in_wheels=((-711, 258), (-263, 257)),
        drive_off_wheels=((-711, 235), (-263, 235)),
        spots=(
            (253, 516), (331, 528), (414, 525), (488, 522), (560, 516), (626, 466), (701, 414),
            (772, 408), (809, 389), (825, 322), (813, 256), (753, 199), (698, 200), (620, 257),
            (553, 258), (472, 249), (392, 254), (323, 215), (284, 199), (233, 237), (204, 287),
            (195, 365), (209, 431), (717, 278), (731, 331), (641, 352), (559, 338), (475, 334),
            (383, 341), (302, 308), (274, 379), (310, 454), (352, 418), (410, 458), (455, 404),
            (512, 445), (572, 406),
        ),
    ),
    CarPlaces(
        8, body=(512, 364), dust=(526, 381), colour=(512, 381), sticker=(535, 250),
        tyres=(500, 236), default_colour=3, selection_dust=(526, 401),
        drive_in_car=(-488, 364), drive_in_dirt=(-474, 381),
        drive_in_wheels=((-714, 235), (-291, 235)),
        drive_off_wheels=((-714, 235), (-291, 235)),
        spots=(
            (241, 197), (302, 192), (388, 226), (476, 221), (566, 218), (652, 208), (730, 182),
            (822, 205), (844, 241), (776, 279), (715, 310), (646, 331), (575, 366), (508, 391),
            (426, 408), (336, 399), (242, 396), (176, 399), (684, 259), (586, 285), (494, 299),
            (425, 314), (351, 326), (260, 321), (186, 307), (304, 258), (215, 256),
        ),
    ),
)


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


# Decoration drawer: ten items in one row along the bottom of the stage.
DRAWER_ROW_Y = 80
DRAWER_ITEM_X = tuple(70 + 100 * i for i in range(10))
DRAWER_ITEM_SCALE = {1: 0.8, 2: 0.8, 3: 1.0}
DRAWER_CLOSE = ((945, 700), 0.5)

# Wash tools on the stage's left edge: button position and scale while waiting,
# the larger scale of its pulse, hit-area position, stand position.
TOOLS = {
    "soap": dict(button=(47, 647), scale=0.5, pulse=0.6, hit=(48, 650), stand=(57, 623)),
    "shower": dict(button=(49, 553), scale=0.3, pulse=0.4, hit=(21, 584), stand=(57, 505)),
    "dryer": dict(button=(46, 435), scale=0.5, pulse=0.6, hit=(0, 431), stand=(57, 394)),
}
# Where the shower's and the dryer's hit area and effect sit relative to the finger.
SHOWER_HIT_OFFSET = (-35, 25)
SHOWER_EFFECT_OFFSET = (-35, 20)
DRYER_HIT_OFFSET = (-75, 0)
DRYER_EFFECT_OFFSET = (-55, -10)

# Decoration category buttons on the right edge (shown at scale 1) and their stands.
CATEGORIES = {
    1: dict(button=(964, 641), stand=(967, 591)),
    2: dict(button=(960, 520), stand=(967, 470)),
    3: dict(button=(975, 406), stand=(967, 373)),
}
NEXT_BUTTON = (512, 630)

# Language popup grid (buttons shown at scale 0.5 to 0.6) and close button.
LANGUAGE_BUTTONS = (
    (310, 650), (510, 650), (710, 650),
    (310, 510), (510, 510), (710, 510),
    (310, 340), (510, 340), (710, 340),
    (310, 180), (510, 180),
)
LANGUAGE_BUTTON_SCALE = 0.6
POPUP_CLOSE = (815, 725)

# Settings panels: the stack point of each panel's buttons and the step between them.
MAIN_PANEL = dict(stack=(920, 680), step=140)
PLAY_PANEL = dict(stack=(100, 100), step=120)
