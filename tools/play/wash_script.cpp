#include "tools/play/wash_script.h"

#include "engine/log.h"
#include "screens/wash/wash_tables.h"

namespace play {

eng::Vec2 finger_for(int tool, eng::Vec2 spot) {
    switch (tool) {
        case wash::kShower:
            return spot + eng::Vec2{35, -25};
        case wash::kDryer:
            return spot + eng::Vec2{75, 0};
        default:
            return spot;
    }
}

std::string wash_script(int car) {
    std::string s;
    const cars::SpotList& spots = cars::row(car).spots;
    for (int tool = wash::kSoap; tool <= wash::kDryer; ++tool) {
        s += eng::format("down %.0f %.0f\n", kToolHome[tool].x, kToolHome[tool].y);
        eng::Vec2 last;
        for (int i = 0; i < spots.count; ++i) {
            last = finger_for(tool, spots.points[i]);
            s += eng::format("move %.0f %.0f\n", last.x, last.y);
        }
        s += eng::format("up %.0f %.0f\n", last.x, last.y);
    }
    return s;
}

std::string car_loop(int car, bool decorate) {
    std::string s = "tap 512 384\nwait 14.5\n" + wash_script(car) + "wait 4\n";
    if (decorate) {
        s += "tap 964 641\ntap 270 80\n";  // tyres, tyre 3
        s += "tap 960 520\ntap 470 80\n";  // stickers, sticker 5
        s += "tap 975 406\ntap 570 80\n";  // paint, colour 6
        s += "wait 1\n";
    }
    return s + "tap 512 630\nwait 11.2\n";
}

}  // namespace play
