#pragma once
// What car selection shows to a reader outside it (the soak): which cars can be started, the
// page the strip shows and where the cars and the arrows are. The screen's own code answers,
// from its own state; nothing here changes it.

#include <vector>

#include "engine/math.h"
#include "state/game_state.h"

namespace selection {

// The strip's pages are numbered from 0, one a car from the first, then the promotions.
constexpr int page_of_car(int car) {
    return car - kFirstCar;
}
// The promotion pages, after the last car's; and every page of the strip.
constexpr int kPromotionPages = 4;
constexpr int kPages = page_of_car(kLastCar) + 1 + kPromotionPages;

// Offered by the screen's layer while it runs; a reader finds it on the running scene's layer
// without knowing the screen's class.
class SelectionView {
  public:
    // A car was started: the drive-in follows within the second.
    virtual bool car_starting() const = 0;
    // The cars reached, in order: a tap on one starts it, or, while it is locked, asks for the
    // advert that unlocks it.
    virtual std::vector<int> reached_cars() const = 0;
    // The page the strip shows, or slides to.
    virtual int page() const = 0;
    // The strip is sliding: the cars are not yet where they stand.
    virtual bool sliding() const = 0;
    // Where car `car` is on the screen now.
    virtual eng::Vec2 car_on_screen(int car) const = 0;
    // Where the arrows are on the screen: the one to the next page, and the one back.
    virtual eng::Vec2 next_arrow() const = 0;
    virtual eng::Vec2 previous_arrow() const = 0;

  protected:
    ~SelectionView() = default;
};

}  // namespace selection
