#include "desktop/full_screen.h"

#include <SDL.h>

#include <cstdio>

namespace desktop {

bool FullScreenSwitch::handle(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
    if (event.key.keysym.sym != SDLK_F11) return false;
    // A held key repeats; one press is one switch.
    if (event.type == SDL_KEYDOWN && !event.key.repeat) toggle();
    return true;
}

void FullScreenSwitch::toggle() {
    const bool to_full_screen = !full_screen();
    if (to_full_screen) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        if (width > 0 && height > 0) windowed_size_ = {double(width), double(height)};
    }
    // The desktop's own resolution: no mode change, and the frame is scaled to it as to any
    // window size.
    if (SDL_SetWindowFullscreen(window_, to_full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "carwash: cannot %s full screen (%s)\n",
                     to_full_screen ? "go" : "leave", SDL_GetError());
        return;
    }
    // A window manager gives the window its old size back; without one (or when the window
    // opened full screen) nobody would.
    if (!to_full_screen)
        SDL_SetWindowSize(window_, static_cast<int>(windowed_size_.width),
                          static_cast<int>(windowed_size_.height));
}

bool FullScreenSwitch::full_screen() const {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

WindowSettings FullScreenSwitch::settings() const {
    WindowSettings settings;
    settings.full_screen = full_screen();
    settings.size = windowed_size_;
    if (!settings.full_screen) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        if (width > 0 && height > 0) settings.size = eng::Size{double(width), double(height)};
    }
    return settings;
}

}  // namespace desktop
