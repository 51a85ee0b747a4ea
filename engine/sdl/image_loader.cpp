#include "engine/sdl/image_loader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/log.h"

namespace eng {

namespace {

class SdlImageLoader final : public ImageLoader {
  public:
    SdlImageLoader() { IMG_Init(IMG_INIT_PNG); }
    ~SdlImageLoader() override { IMG_Quit(); }

    std::shared_ptr<const Image> load(const std::string& path) override {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) {
            platform_log("assets", "cannot decode %s: %s", path.c_str(), IMG_GetError());
            return nullptr;
        }
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!rgba) {
            platform_log("assets", "cannot convert %s: %s", path.c_str(), SDL_GetError());
            return nullptr;
        }
        auto image = std::make_shared<Image>();
        image->width = rgba->w;
        image->height = rgba->h;
        image->rgba.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(
                image->rgba.data() + static_cast<size_t>(y) * rgba->w * 4,
                static_cast<const Uint8*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                static_cast<size_t>(rgba->w) * 4);
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        return image;
    }
};

}  // namespace

std::unique_ptr<ImageLoader> make_sdl_image_loader() {
    return std::make_unique<SdlImageLoader>();
}

bool save_png(const Image& image, const std::string& path) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
        image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        platform_log("shots", "cannot make a surface for %s: %s", path.c_str(), SDL_GetError());
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok) platform_log("shots", "cannot write %s: %s", path.c_str(), IMG_GetError());
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace eng
