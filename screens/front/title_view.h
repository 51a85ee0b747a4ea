#pragma once
// What the title screen shows to a reader outside it: where Play is (for the soak). The
// screen's own code answers; nothing here changes it. The language its title is in is the
// game state's rule (state/title_language.h).

#include "engine/math.h"

namespace title {

// Offered by the screen's layer while it runs; a reader finds it on the running scene's layer
// without knowing the screen's class.
class TitleView {
  public:
    // Where Play is on the screen.
    virtual eng::Vec2 play_on_screen() const = 0;

  protected:
    ~TitleView() = default;
};

}  // namespace title
