#include "engine/frame_pacer.h"

#include <algorithm>

namespace eng {

FramePacer::FramePacer(double step_seconds, int most_steps_per_draw, int most_steps_behind,
                       double early_seconds)
    : step_(step_seconds),
      most_steps_per_draw_(most_steps_per_draw),
      most_steps_behind_(most_steps_behind),
      early_(early_seconds) {}

void FramePacer::start(double now) {
    next_due_ = now + step_;
    steps_since_draw_ = 1;
}

FramePacer::Action FramePacer::next(double now) {
    // A step is never due further ahead than a step (and the leeway) from a clock that only
    // goes forward.
    if (next_due_ - now > step_ + early_) next_due_ = now + step_;
    const bool due = now + early_ >= next_due_;
    // A frame made and not yet shown is drawn as soon as nothing else is due, and after a few
    // steps in a row even if more are, so a slow machine still shows frames.
    if (steps_since_draw_ > 0 && (!due || steps_since_draw_ >= most_steps_per_draw_)) {
        steps_since_draw_ = 0;
        return Action::Draw;
    }
    if (!due) return Action::Wait;
    if (now - next_due_ > most_steps_behind_ * step_) next_due_ = now;
    next_due_ += step_;
    ++steps_since_draw_;
    return Action::Step;
}

double FramePacer::wait_seconds(double now) const {
    return std::clamp(next_due_ - now, 0.0, step_);
}

}  // namespace eng
