#pragma once
// The wash scene's own numbers: its decoration categories, tools and the six buttons on stands,
// their fixed layout (the same for every car), the drawer and the drive-off. What the scene shows
// of each car is the car's row of the cars' table. The places the tools, their stands and the
// drawer's items are drawn for come from assets/layout.json, by way of layout/layout.h.

#include "engine/math.h"
#include "layout/layout.h"
#include "screens/shared/car_table.h"
#include "screens/wash/wash_view.h"

namespace wash {

// The decoration categories, as `current_category` and `decor_layer` number them; the pictures
// of a category's items carry its number too ("..._btn_%d_decorate_..."). They are the layout's
// numbers, which its tables of places are indexed by.
constexpr int kTyres = layout::kTyres;
constexpr int kStickers = layout::kStickers;
constexpr int kColours = layout::kColours;
constexpr int kCategories = layout::kCategories;
static_assert(kColours == kCategories, "the scene knows every category the layout places");
// The items of each category's drawer, numbered 1..kItems; an item's tag is its number.
constexpr int kItems = layout::kDrawerItems;

constexpr double drawer_item_scale(int category) {
    return layout::kCategoryPlaces[category].item_scale;
}

// The wash tools (kSoap, kShower, kDryer) and where the drawer's items stand are in
// wash_view.h, which readers outside the scene see too.

// The six buttons on stands, as `dress_button`, `stand` and (for the tools) `tool_hit_area`
// number them: the categories' buttons first, at the right edge, then the tools', at the left.
constexpr int kTyresButton = 1;
constexpr int kStickersButton = 2;
constexpr int kColoursButton = 3;
constexpr int kSoapButton = 4;
constexpr int kShowerButton = 5;
constexpr int kDryerButton = 6;
constexpr int kButtons = 6;

// The button of a decoration category, and of a wash tool.
constexpr int category_button(int category) {
    return kTyresButton + (category - kTyres);
}
constexpr int tool_button(int tool) {
    return kSoapButton + (tool - kSoap);
}

// The drive-off: every moving part goes this far right, at an even speed.
constexpr eng::Vec2 kDriveOffDistance{2000, 0};
constexpr double kDriveOffSeconds = 10;

// On the road the colour picture is the car's whole body, and each car's wheels start from
// the car's own row; the body starts where its rear arch sits on the rear wheel, so the wheels
// turn in their arches.
constexpr eng::Vec2 colour_drive_off_start(const cars::CarRow& car) {
    return car.drive_off_wheels.rear - (cars::wash_rear_wheel(car) - car.colour_pos);
}
// A chosen sticker rides where the player saw it on the car in the wash.
constexpr eng::Vec2 sticker_drive_off_start(const cars::CarRow& car) {
    return colour_drive_off_start(car) + (car.sticker_pos - car.colour_pos);
}

// A button on its stand. A tool's button position is its home, where it goes back at the end
// of every touch; so is its hit area's.
struct StandSlot {
    eng::Vec2 button_pos;
    double button_scale;
    bool has_hit_area;
    eng::Vec2 hit_area_pos;
    const char* stand;
    eng::Vec2 stand_pos;
    double stand_scale;
};

// A category's button and its stand wait unseen (at scale 0) until the wash is complete.
constexpr StandSlot category_slot(int category) {
    const layout::CategoryPlaces& at = layout::kCategoryPlaces[category];
    return {at.button, 0, false, {}, "Stand_copy.png", at.stand, 0};
}
constexpr StandSlot tool_slot(int tool) {
    const layout::ToolPlaces& at = layout::kToolPlaces[tool];
    return {at.button, at.scale, true, at.hit_area, "Stand.png", at.stand, 1};
}

// Indexed by button; entry 0 stays empty.
constexpr StandSlot kStandSlots[kButtons + 1] = {
    {},
    category_slot(kTyres),
    category_slot(kStickers),
    category_slot(kColours),
    tool_slot(kSoap),
    tool_slot(kShower),
    tool_slot(kDryer),
};

// A tool: how far its button pulses while it waits to be picked, the effect dragged with it,
// and where its hit area and its effect sit beside the finger while it is dragged (the shower
// and the dryer blow a little beside it, so the water and the air land where the nozzle points).
struct Tool {
    double rest_scale;
    double pulse_scale;
    const char* effect;  // null: the soap has none
    eng::Vec2 hit_offset;
    eng::Vec2 effect_offset;
};

constexpr Tool tool(int number, const char* effect) {
    const layout::ToolPlaces& at = layout::kToolPlaces[number];
    return {at.scale, at.pulse, effect, at.hit_offset, at.effect_offset};
}

// Indexed by tool; entry 0 (no tool) stays empty.
constexpr Tool kTools[kDryer + 1] = {
    {},
    tool(kSoap, nullptr),
    tool(kShower, "shower_particle.plist"),
    tool(kDryer, "Drayer.plist"),
};

}  // namespace wash
