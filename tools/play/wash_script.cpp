/*
 * Builds finger scripts from the wash scene's own positions, so they follow the layout when it
 * changes. wash_script drags each tool over a car's spots, and car_loop puts that between the taps
 * and waits of a whole visit. Coordinates are rounded to whole numbers.
 */
#include "tools/play/wash_script.h"

#include "engine/log.h"
#include "screens/wash/wash_tables.h"
#include "screens/wash/wash_view.h"

namespace play {

namespace {

std::string tap(eng::Vec2 p) {
    return eng::format("tap %.0f %.0f\n", p.x, p.y);
}

// Opens the drawer of `category` and puts its item `item` on the car.
std::string decoration(int category, int item) {
    return tap(wash::kStandSlots[wash::category_button(category)].button_pos) +
           tap(wash::drawer_item_pos(item));
}

}  // namespace

eng::Vec2 tool_home(int tool) {
    return wash::kStandSlots[wash::tool_button(tool)].button_pos;
}

std::string wash_script(int car) {
    std::string s;
    const cars::SpotList& spots = cars::row(car).spots;
    // Counts through the tool values, so their numeric order is the order of washing.
    for (int tool = wash::kSoap; tool <= wash::kDryer; ++tool) {
        s += eng::format("down %.0f %.0f\n", tool_home(tool).x, tool_home(tool).y);
        eng::Vec2 last;
        for (int i = 0; i < spots.count; ++i) {
            last = wash::finger_over(tool, spots.points[i]);
            s += eng::format("move %.0f %.0f\n", last.x, last.y);
        }
        // Lifts at the last spot's position, so the release adds no travel.
        s += eng::format("up %.0f %.0f\n", last.x, last.y);
    }
    return s;
}

std::string car_loop(int car, bool decorate) {
    std::string s = "tap 512 384\nwait 14.5\n" + wash_script(car) + "wait 4\n";
    if (decorate) {
        s += decoration(wash::kTyres, 3) + decoration(wash::kStickers, 5) +
             decoration(wash::kColours, 6) + "wait 1\n";
    }
    return s + tap(wash::kNextPos) + "wait 11.2\n";
}

}  // namespace play
