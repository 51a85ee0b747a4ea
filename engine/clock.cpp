/*
 * Stateless conversions between seconds and whole frames.
 */
#include "engine/clock.h"

#include <cmath>

namespace eng {

int frames_for(double seconds) {
    // The negated test also turns NaN into 0 frames.
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::lround(seconds * kFramesPerSecond));
}

double seconds_at(std::int64_t frame) {
    return static_cast<double>(frame) / kFramesPerSecond;
}

}  // namespace eng
