#pragma once
// How a finger washes a car, for the tests, the benchmarks and the web build: where the tools
// rest and where the finger goes so that the tool covers a spot.

#include <string>

#include "engine/math.h"

namespace play {

// The tools' homes, by tool 1 soap, 2 shower, 3 dryer.
constexpr eng::Vec2 kToolHome[4] = {{}, {47, 647}, {49, 553}, {46, 435}};
// The Next button's centre.
constexpr eng::Vec2 kNext{512, 630};

// Where a finger goes so that the tool's hit area is centred on `spot`: the shower and the
// dryer blow beside the finger.
eng::Vec2 finger_for(int tool, eng::Vec2 spot);

// Script lines that pick each tool in turn and drag it over every spot of `car`, one frame a
// touch phase.
std::string wash_script(int car);

// From car selection, with car `car` on the page shown: start it, ride in, wash, decorate
// (when asked), drive off and come back to car selection.
std::string car_loop(int car, bool decorate);

}  // namespace play
