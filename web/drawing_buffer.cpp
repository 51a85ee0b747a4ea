#include "web/drawing_buffer.h"

#include <algorithm>
#include <cmath>

namespace web {

namespace {

double buffer_side(double box, double pixel_ratio, double pack) {
    // A ratio below 1 (a page zoomed out) has fewer screen pixels than CSS pixels: those.
    const double screen = std::floor(box * pixel_ratio + 0.5);
    return std::max(1.0, std::min(screen, std::max(std::floor(box + 0.5), pack)));
}

}  // namespace

eng::Size drawing_buffer_size(eng::Size box, double pixel_ratio, eng::Size pack_pixels) {
    return {buffer_side(box.width, pixel_ratio, pack_pixels.width),
            buffer_side(box.height, pixel_ratio, pack_pixels.height)};
}

}  // namespace web
