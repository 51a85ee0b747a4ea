#include "desktop/window_icon.h"

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/excerpt.h"
#include "engine/pictures.h"
#include "engine/sdl/image_loader.h"

namespace desktop {

void set_window_icon(SDL_Window* window, const std::string& pack) {
    const std::string path = (std::filesystem::path(pack) / kWindowIcon).string();
    // The engine's own decoder: it refuses a damaged file instead of trusting its header.
    // An icon is small: a file that would decode to more than a big one is no icon.
    constexpr std::size_t kMostIconBytes = 1024 * 1024 * 4;
    const std::shared_ptr<const eng::Image> icon =
        eng::make_sdl_image_loader()->load(path, kMostIconBytes);
    if (!icon) {
        std::fprintf(stderr, "carwash: no window icon in %s; the window shows the desktop's\n",
                     eng::quoted_excerpt(path).c_str());
        return;
    }
    // SDL copies the pixels: the surface only lends them for the call.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(icon->rgba.data()), icon->width, icon->height, 32,
        icon->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        std::fprintf(stderr, "carwash: cannot make the window icon (%s)\n", SDL_GetError());
        return;
    }
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace desktop
