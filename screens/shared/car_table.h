#pragma once
// The eight cars, one row each: the pictures the drive-in and the wash show of a car and where
// they stand, the car's wash spots, and where its two turning wheels start on the road when it
// drives in and when it drives off. Positions are the wash scene's; the drive-in shows the same
// body and dirt further left (kDriveInLeftOfTheWash).
//
// The rows are written at build time from assets/layout.json, the file the asset generator draws
// every picture of a car from, so that each stands where the game shows it (tools/layout_tables.py
// writes them into the build tree).

#include <cstddef>

#include "engine/math.h"
#include "layout/layout.h"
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

// Where a car's two turning wheels stand: the rear (left) one and the front (right) one.
struct Wheels {
    eng::Vec2 rear;
    eng::Vec2 front;
};

// Each car sets off on the drive-in this far left of where the wash shows it: the drive-in's
// moving layer brings it to the wash's place after 1000 of its 1924 units.
constexpr eng::Vec2 kDriveInLeftOfTheWash = layout::kDriveInLeftOfTheWash;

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
    // On the car's page of car selection, where the car stands at layout::kSelectionCar.
    eng::Vec2 selection_dust_pos;
    SpotList spots;
    // On the drive-in's moving layer, where the car sets off.
    Wheels drive_in_wheels;
    // Beyond the left edge, where the drive-off starts.
    Wheels drive_off_wheels;
    // Car 2's dirt rides in 2 units left of the wash's dust; every other car's exactly on it.
    eng::Vec2 drive_in_dirt_offset;
};

// kSpots1 to kSpots8, each car's spots in order, and kRows, the table itself: indexed by car,
// row 0 stays empty.
#include "layout/car_rows.inc"

// The row of `car`, which must be a car number (`is_car`).
constexpr const CarRow& row(int car) {
    return kRows[car];
}

constexpr int most_spots() {
    int most = 0;
    for (int car = kFirstCar; car <= kLastCar; ++car)
        if (row(car).spots.count > most) most = row(car).spots.count;
    return most;
}

// Bubbles and drops are built for the car with the most spots, whichever car is washed.
constexpr int kMostSpots = most_spots();

// Where the wash shows a car's rear wheel. The drive-in carries body and wheels on one layer,
// so it is what fixes where the wheels sit on the body: the body's arches and the tyre layer's
// wheels are drawn there, and the wash shows the car at the drive-in's place moved right.
constexpr eng::Vec2 wash_rear_wheel(const CarRow& car) {
    return car.drive_in_wheels.rear - kDriveInLeftOfTheWash;
}

}  // namespace cars
