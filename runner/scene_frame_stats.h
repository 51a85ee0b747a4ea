#pragma once
// What --stats prints at exit: each scene's frame times, in the order the scenes first ran.
// In a window a frame time is the interval between two frames shown; headless nothing is
// shown, and it is the time one frame's step took (its input, schedules, actions and
// transition).

#include <string>
#include <utility>
#include <vector>

#include "engine/frame_loop.h"
#include "engine/frame_stats.h"

namespace eng {
class Director;
}

namespace runner {

// What a window's frame times measure, and a headless run's.
constexpr const char* kShownIntervals = "the interval between frames shown";
constexpr const char* kStepTimes = "the time each frame's step took (headless: nothing is shown)";

class SceneFrameStats final : public eng::FrameTimes {
  public:
    // `measure` (kShownIntervals or kStepTimes) says which of the loop's times are kept, and
    // what they are in the report's first line.
    explicit SceneFrameStats(std::string measure) : measure_(std::move(measure)) {}
    void step_took(const eng::Director& director, double ms) override {
        if (measure_ == kStepTimes) add(director, ms);
    }
    void shown_after(const eng::Director& director, double ms) override {
        if (measure_ == kShownIntervals) add(director, ms);
    }
    // A frame time of the scene running now ("-" when none runs).
    void add(const eng::Director& director, double ms);
    // The report, one line a scene after a heading, each line ending in a line break.
    std::string report() const;

  private:
    std::string measure_;
    std::vector<std::pair<std::string, eng::FrameTimeHistogram>> scenes_;
};

}  // namespace runner
