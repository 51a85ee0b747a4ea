#pragma once
// What the wash and dress-up scene shows to a reader outside it (the soak, the scripts that
// play it): where a finger goes that never moves, and, while the scene runs, what it waits for
// and where. The scene's own code answers, from its own state; nothing here changes it.

#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "layout/layout.h"
#include "state/game_state.h"

namespace wash {

// The wash tools, as the scene numbers them, in the order they are used: the layout's numbers,
// which its tables of places are indexed by.
constexpr int kNoTool = 0;
constexpr int kSoap = layout::kSoap;
constexpr int kShower = layout::kShower;
constexpr int kDryer = layout::kDryer;
static_assert(kDryer == layout::kTools, "the scene knows every tool the layout places");

// Where, in the scene's layer, a finger holding `tool` puts the tool's hit area on `spot`. The
// soap's hit area is under the finger; the shower and the dryer blow a little beside it, so
// the water and the air land where the nozzle points (layout.json's hit offsets).
constexpr eng::Vec2 finger_over(int tool, eng::Vec2 spot) {
    return spot - layout::kToolPlaces[tool].hit_offset;
}

// Where Next stands in the layer; it can be hit only once the car is washed.
constexpr eng::Vec2 kNextPos{512, 630};

// Where item `item` (from 1) of the decoration drawer stands while its category is open: in
// one row along the bottom of the stage.
constexpr eng::Vec2 drawer_item_pos(int item) {
    return {layout::kDrawerFirstX + layout::kDrawerSpacing * (item - 1), layout::kDrawerRowY};
}

// The progress the wash stores once `car` is washed: the next car is reached. After the last
// car it is one past every car, the most "car_level" ever holds.
constexpr int progress_after_washing(int car) {
    return car + 1;
}
constexpr int kMostProgress = progress_after_washing(kLastCar);

// The turn of the tool to be used now.
struct ToolTurn {
    // Where a finger puts the tool on a spot: in the scene's layer, and that point on the
    // screen. They are the same point at view scale 1.
    struct Aim {
        eng::Vec2 in_layer;
        eng::Vec2 on_screen;
    };
    int tool = kNoTool;
    // Where the tool rests on the screen, for the finger to pick it up.
    eng::Vec2 pick_up;
    // One for each spot of the car still waiting for this tool, in the order of its spots.
    std::vector<Aim> spots;
};

// Where a wash tool is in the scene's layer.
struct ToolPlace {
    // Its button: on its stand, or under the finger while it is dragged.
    eng::Vec2 button;
    // Where it acts: a spot is done when this overlaps the spot's bubble or drop.
    eng::Rect reach;
    // Its effect (the shower's water, the dryer's air), parked below the screen while the tool
    // is not dragged; none for the soap, nor before the tool's first pick.
    std::optional<eng::Vec2> effect;
};

// One decoration layer of the car: its category's pick, or what the car came with.
struct Decoration {
    std::string picture;
    // In the scene's layer.
    eng::Vec2 position;
    // Seen on the car: a sticker only once one is chosen; tyres not once the wheels turn.
    bool shown = false;
    // The player chose it from the drawer.
    bool chosen = false;
};

// The two turning wheels of a car that drives off, in the scene's layer.
struct TurningWheels {
    eng::Vec2 rear;
    eng::Vec2 front;
    // The drawer's picture of the chosen tyre.
    std::string picture;
};

// Offered by the scene's layer while it runs; a reader finds it on the running scene's layer
// without knowing the scene's class.
class WashView {
  public:
    // Next was hit: the car is about to drive off, or drives off. Nothing waits for a finger.
    virtual bool leaving() const = 0;
    // The car drives off along the road; car selection follows.
    virtual bool driving_off() const = 0;
    // The tool whose turn it is; none once the car is washed.
    virtual std::optional<ToolTurn> tool_turn() const = 0;
    // Where the open drawer's items are on the screen, from the first; none while the drawer is
    // closed, opening or closing.
    virtual std::vector<eng::Vec2> drawer_items() const = 0;
    // Where each decoration category's button is on the screen, from the first category; none
    // for a button that has not grown in (they grow in once the car is washed).
    virtual std::vector<std::optional<eng::Vec2>> category_buttons() const = 0;
    // Where Next is on the screen; none until it can be hit.
    virtual std::optional<eng::Vec2> next_on_screen() const = 0;

    // The car washed: `car_level`, or the first car when that names none.
    virtual int car() const = 0;
    // How many of the car's spots the tool whose turn it is has done so far: its phase ends
    // when they are all of the car's spots. Once the car is washed, all of them.
    virtual int spots_done() const = 0;
    // The dust is still on the car: it goes with the first rinsed spot.
    virtual bool dusty() const = 0;
    // The tool picked last, which a drag moves; kNoTool before the first pick.
    virtual int tool_in_hand() const = 0;
    // Where tool `tool` is now.
    virtual ToolPlace tool_place(int tool) const = 0;
    // The category whose items the drawer holds: the one opened last; 0 before any.
    virtual int drawer_category() const = 0;
    // How far the drawer has grown in: 0 closed, 1 open.
    virtual double drawer_shown() const = 0;
    // The car's decoration layers, by category from the first.
    virtual std::vector<Decoration> decorations() const = 0;
    // The car's turning wheels on the road; none before it drives off.
    virtual std::optional<TurningWheels> turning_wheels() const = 0;

  protected:
    ~WashView() = default;
};

}  // namespace wash
