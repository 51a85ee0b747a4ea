#pragma once
// The eight cars, one row each: the pictures the drive-in and the wash show of a car and where
// they stand, the car's wash spots, and where its two turning wheels start on the road when it
// drives in and when it drives off. Positions are the wash scene's; the drive-in shows the same
// body and dirt further left (kDriveInLeftOfTheWash).

#include <cstddef>

#include "engine/math.h"
#include "state/game_state.h"

namespace cars {

// The points on a car's outline where a bubble and a water drop sit. A phase of the wash is
// done when every one of them has been touched by its tool, so the list's length is the
// number of spots of that car.
struct SpotList {
    const eng::Vec2* points;
    int count;
};

template <std::size_t N>
constexpr SpotList spots(const eng::Vec2 (&points)[N]) {
    return {points, static_cast<int>(N)};
}

constexpr eng::Vec2 kSpots1[] = {
    {346, 315}, {232, 426}, {314, 449}, {397, 459}, {472, 452}, {524, 407}, {596, 359},
    {672, 332}, {724, 299}, {723, 222}, {650, 185}, {561, 209}, {458, 218}, {362, 220},
    {284, 189}, {214, 218}, {630, 253}, {543, 283}, {490, 316}, {405, 281}, {301, 281},
    {205, 288}, {422, 361}, {337, 362}, {261, 359}, {205, 356}, {639, 349}};
constexpr eng::Vec2 kSpots2[] = {
    {175, 289}, {188, 546}, {273, 554}, {360, 557}, {445, 549}, {507, 475}, {591, 463}, {657, 406},
    {748, 372}, {799, 334}, {800, 241}, {743, 193}, {665, 197}, {573, 227}, {477, 226}, {379, 224},
    {300, 196}, {255, 196}, {721, 267}, {662, 311}, {611, 282}, {581, 374}, {520, 310}, {414, 298},
    {316, 300}, {241, 283}, {188, 457}, {282, 485}, {373, 477}, {450, 460}, {500, 392}, {424, 371},
    {359, 388}, {278, 392}, {194, 374}, {192, 220}};
constexpr eng::Vec2 kSpots3[] = {
    {228, 484}, {314, 494}, {393, 500}, {473, 502}, {541, 461}, {580, 391}, {658, 374},
    {744, 381}, {785, 296}, {804, 219}, {720, 184}, {636, 197}, {541, 221}, {453, 217},
    {362, 238}, {314, 196}, {261, 191}, {203, 249}, {202, 320}, {226, 393}, {293, 289},
    {294, 357}, {382, 315}, {462, 287}, {549, 301}, {606, 287}, {708, 266}, {695, 310},
    {501, 378}, {433, 373}, {309, 409}, {356, 402}, {435, 450}};
constexpr eng::Vec2 kSpots4[] = {
    {199, 481}, {292, 460}, {375, 470}, {456, 478}, {520, 448}, {583, 419}, {654, 369},
    {728, 344}, {798, 309}, {812, 227}, {732, 198}, {670, 185}, {594, 221}, {520, 217},
    {431, 219}, {345, 219}, {289, 183}, {215, 215}, {208, 288}, {209, 378}, {272, 406},
    {279, 285}, {302, 338}, {377, 300}, {472, 302}, {554, 291}, {638, 300}, {688, 250},
    {743, 275}, {560, 351}, {473, 382}, {424, 376}, {370, 395}};
constexpr eng::Vec2 kSpots5[] = {
    {190, 463}, {275, 473}, {358, 481}, {438, 475}, {518, 478}, {600, 476}, {674, 431},
    {725, 372}, {787, 334}, {809, 253}, {744, 201}, {696, 187}, {624, 237}, {547, 230},
    {479, 233}, {410, 229}, {315, 198}, {272, 189}, {200, 222}, {181, 296}, {189, 379},
    {260, 292}, {336, 290}, {269, 385}, {338, 390}, {415, 325}, {494, 321}, {582, 311},
    {711, 279}, {637, 341}, {586, 396}, {509, 388}, {427, 406}};
constexpr eng::Vec2 kSpots6[] = {
    {179, 331}, {261, 356}, {329, 386}, {393, 322}, {472, 343}, {518, 426}, {567, 358},
    {659, 345}, {753, 342}, {820, 339}, {834, 240}, {747, 197}, {684, 179}, {597, 226},
    {521, 213}, {422, 221}, {320, 194}, {264, 191}, {164, 254}, {220, 237}, {273, 281},
    {336, 286}, {461, 278}, {560, 286}, {650, 279}, {714, 260}, {771, 267}};
constexpr eng::Vec2 kSpots7[] = {
    {253, 516}, {331, 528}, {414, 525}, {488, 522}, {560, 516}, {626, 466}, {701, 414}, {772, 408},
    {809, 389}, {825, 322}, {813, 256}, {753, 199}, {698, 200}, {620, 257}, {553, 258}, {472, 249},
    {392, 254}, {323, 215}, {284, 199}, {233, 237}, {204, 287}, {195, 365}, {209, 431}, {717, 278},
    {731, 331}, {641, 352}, {559, 338}, {475, 334}, {383, 341}, {302, 308}, {274, 379}, {310, 454},
    {352, 418}, {410, 458}, {455, 404}, {512, 445}, {572, 406}};
constexpr eng::Vec2 kSpots8[] = {
    {241, 197}, {302, 192}, {388, 226}, {476, 221}, {566, 218}, {652, 208}, {730, 182},
    {822, 205}, {844, 241}, {776, 279}, {715, 310}, {646, 331}, {575, 366}, {508, 391},
    {426, 408}, {336, 399}, {242, 396}, {176, 399}, {684, 259}, {586, 285}, {494, 299},
    {425, 314}, {351, 326}, {260, 321}, {186, 307}, {304, 258}, {215, 256}};

// Bubbles and drops are built for the car with the most spots, whichever car is washed.
constexpr int kMostSpots = 37;

// Where a car's two turning wheels stand: the rear (left) one and the front (right) one.
struct Wheels {
    eng::Vec2 rear;
    eng::Vec2 front;
};

// Each car sets off on the drive-in this far left of where the wash shows it: the drive-in's
// moving layer brings it to the wash's place after 1000 of its 1924 units.
constexpr eng::Vec2 kDriveInLeftOfTheWash{-1000, 0};

// One car. The colour picture is the car's default paint; the tyre picture is always tyre
// item 1. The drive-in shows the body and the dust of the wash; its dirt stands where the
// wash's dust does, shifted with the car, plus `drive_in_dirt_offset`.
struct CarRow {
    const char* body;
    eng::Vec2 body_pos;
    const char* dust;
    eng::Vec2 dust_pos;
    const char* colour;
    eng::Vec2 colour_pos;
    eng::Vec2 sticker_pos;
    const char* tyre;
    eng::Vec2 tyre_pos;
    SpotList spots;
    // On the drive-in's moving layer, where the car sets off.
    Wheels drive_in_wheels;
    // Beyond the left edge, where the drive-off starts.
    Wheels drive_off_wheels;
    // Car 2's dirt rides in 2 units left of the wash's dust; every other car's exactly on it.
    eng::Vec2 drive_in_dirt_offset;
};

// Indexed by car; row 0 stays empty. Kept one row a car, unwrapped, to read across.
// clang-format off
constexpr CarRow kRows[kLastCar + 1] = {
    {},
    {"Level_screen_car_1.png", {512, 364}, "dust_1-2.png", {466, 378},
     "carcolor_1_btn_3_decorate_10.png", {509, 385}, {456, 297},
     "cartire_1_btn_1_decorate_1.png", {462, 235}, spots(kSpots1),
     {{-712, 235}, {-361, 235}}, {{-712, 235}, {-361, 235}}, {}},
    {"Level_screen_car_2.png", {512, 364}, "dust_2-2.png", {497, 385},
     "carcolor_2_btn_3_decorate_2.png", {510, 383}, {537, 285},
     "cartire_2_btn_1_decorate_1.png", {505, 233}, spots(kSpots2),
     {{-713, 234}, {-278, 233}}, {{-713, 235}, {-278, 235}}, {-2, 0}},
    {"Level_screen_car_3.png", {512, 364}, "dust_3-2.png", {506, 351},
     "carcolor_3_btn_3_decorate_1.png", {514, 373}, {537, 290},
     "cartire_3_btn_1_decorate_1.png", {499, 236}, spots(kSpots3),
     {{-709, 235}, {-291, 235}}, {{-709, 235}, {-291, 235}}, {}},
    {"Level_screen_car_4.png", {512, 364}, "dust_4-2.png", {512, 346},
     "carcolor_4_btn_3_decorate_2.png", {514, 380}, {527, 290},
     "cartire_4_btn_1_decorate_1.png", {496, 235}, spots(kSpots4),
     {{-710, 233}, {-293, 233}}, {{-710, 235}, {-293, 235}}, {}},
    {"Level_screen_car_5.png", {512, 364}, "dust_5-2.png", {499, 372},
     "carcolor_5_btn_3_decorate_5.png", {515, 376}, {439, 286},
     "cartire_5_btn_1_decorate_1.png", {504, 232}, spots(kSpots5),
     {{-711, 233}, {-284, 233}}, {{-712, 235}, {-282, 235}}, {}},
    {"Level_screen_car_6.png", {512, 364}, "dust_6-2.png", {496, 378},
     "carcolor_6_btn_3_decorate_8.png", {511, 378}, {486, 296},
     "cartire_6_btn_1_decorate_1.png", {502, 236}, spots(kSpots6),
     {{-712, 235}, {-282, 235}}, {{-711, 235}, {-284, 235}}, {}},
    // Car 7 sits higher than the others.
    {"Level_screen_car_7.png", {512, 382}, "dust_7-2.png", {510, 400},
     "carcolor_7_btn_3_decorate_2.png", {510, 405}, {520, 299},
     "cartire_7_btn_1_decorate_1.png", {512, 237}, spots(kSpots7),
     {{-711, 258}, {-263, 257}}, {{-711, 235}, {-263, 235}}, {}},
    {"Level_screen_car_8.png", {512, 364}, "dust_8-2.png", {526, 381},
     "carcolor_8_btn_3_decorate_3.png", {512, 381}, {535, 250},
     "cartire_8_btn_1_decorate_1.png", {500, 236}, spots(kSpots8),
     {{-714, 235}, {-291, 235}}, {{-714, 235}, {-291, 235}}, {}},
};
// clang-format on

// The row of `car`, which must be a car number (`is_car`).
constexpr const CarRow& row(int car) {
    return kRows[car];
}

// Where the wash shows a car's rear wheel. The drive-in carries body and wheels on one layer,
// so it is what fixes where the wheels sit on the body: the body's arches and the tyre layer's
// wheels are drawn there, and the wash shows the car at the drive-in's place moved right.
constexpr eng::Vec2 wash_rear_wheel(const CarRow& car) {
    return car.drive_in_wheels.rear - kDriveInLeftOfTheWash;
}

}  // namespace cars
