#pragma once
// F11 switches the window between a window and the whole screen. The windowed size is
// remembered meanwhile, so that it is what the window returns to and what is kept for the
// next start.

#include "desktop/window_settings.h"
#include "engine/math.h"

struct SDL_Window;
union SDL_Event;

namespace desktop {

class FullScreenSwitch {
  public:
    // `window` is not owned and outlives the switch; `windowed_size` is what it opened with.
    FullScreenSwitch(SDL_Window* window, eng::Size windowed_size)
        : window_(window), windowed_size_(windowed_size) {}

    // True when `event` was the switch's key, which is the window's own and never the game's.
    bool handle(const SDL_Event& event);
    void toggle();
    bool full_screen() const;
    // The windowed size and whether the window is full screen now.
    WindowSettings settings() const;

  private:
    SDL_Window* window_;
    eng::Size windowed_size_;
};

}  // namespace desktop
