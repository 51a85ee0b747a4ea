#pragma once
// The window's icon: the game's own, from the asset pack.

#include <string>

struct SDL_Window;

namespace desktop {

// The icon the window shows, in the pack's icon folder.
constexpr const char* kWindowIcon = "icons/icon-64.png";

// Gives `window` the pack's icon. Without one (an older pack, a damaged file) the window
// keeps the desktop's default icon, and stderr says why.
void set_window_icon(SDL_Window* window, const std::string& pack);

}  // namespace desktop
