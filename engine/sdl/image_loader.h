#pragma once
// Decodes pictures with SDL_image. Used in the window and headless alike, so every size the
// game sees is the picture's own.

#include <memory>

#include "engine/pictures.h"

namespace eng {

std::unique_ptr<ImageLoader> make_sdl_image_loader();

// Writes RGBA pixels as a PNG; false (and a log line) when it cannot.
bool save_png(const Image& image, const std::string& path);

}  // namespace eng
