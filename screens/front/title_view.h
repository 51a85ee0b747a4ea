#pragma once
// What the title screen shows to a reader outside it: where Play is (for the soak), and the
// language its title is in (the page's own words follow it). The screen's own code answers;
// nothing here changes it.

#include <string>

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

// The title picture's number for a device language: ar zh en fr de ja ko ru es map to
// 1 2 3 4 5 8 9 10 11; anything else to 3.
int title_number_for_language(const std::string& code);

// Whether a stored "set_language" names a title picture: the popup's choice, which wins over
// the device language.
bool is_chosen_title(int stored_language);

// The title's language as the title screen picks it: the chosen one, else the device's. The
// page's own words follow it.
int title_number(int stored_language, const std::string& device_language);
