#pragma once
// The game's clock: time runs in frames of one fixed step, 60 a second, whatever the screen's
// refresh rate, so that the same input always gives the same frames.

#include <cstdint>

namespace eng {

// Frames a second of game time.
constexpr int kFramesPerSecond = 60;
// One frame's step of game time, in seconds.
constexpr float kFixedStep = 1.0f / kFramesPerSecond;

// Frames that a duration of `seconds` spans: round(60·s); 0 for no time, or less.
int frames_for(double seconds);
// The game time at frame `frame`: frame / 60, in seconds.
double seconds_at(std::int64_t frame);

}  // namespace eng
