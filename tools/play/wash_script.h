#pragma once
// How a finger washes a car, for the tests, the benchmarks and the web build: where it picks up
// each tool, and the scripts of a wash and of a whole visit. Where a finger goes to put a tool
// on a spot, and where Next is, the wash scene says itself (screens/wash/wash_view.h).

#include <string>

#include "engine/math.h"

namespace play {

// Where tool `tool` (wash_view.h: soap, shower, dryer) rests on its stand, for the finger to
// pick it up.
eng::Vec2 tool_home(int tool);

// Script lines that pick each tool in turn and drag it over every spot of `car`, one frame a
// touch phase.
std::string wash_script(int car);

// From car selection, with car `car` on the page shown: start it, ride in, wash, decorate
// (when asked), drive off and come back to car selection.
std::string car_loop(int car, bool decorate);

}  // namespace play
