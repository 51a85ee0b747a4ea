#pragma once
// The event trace: one event a line, "T KIND PAYLOAD", T being the frame's game time.

#include <cstdio>
#include <functional>
#include <string>

#include "engine/trace.h"

namespace eng {
class Director;
}

namespace runner {

class TraceWriter final : public eng::TraceSink {
  public:
    // Writes to `out` (not owned; may be null to write nothing).
    TraceWriter(std::FILE* out, const eng::Director& director) : out_(out), director_(director) {}
    void event(std::string_view kind, std::string_view payload) override;
    using Observer = std::function<void(std::string_view kind, std::string_view payload)>;
    // Also told of every event, whether or not it is written anywhere.
    void set_observer(Observer observer) { observer_ = std::move(observer); }
    // The errno of the first line that could not be written, 0 while every line was. Nothing
    // is written after it, so the file holds the trace up to where it failed, with no gaps.
    int write_error() const { return write_error_; }

  private:
    std::FILE* out_;
    const eng::Director& director_;
    Observer observer_;
    int write_error_ = 0;
};

// "%.3f" of frame k's time k/60, from the integer k.
std::string frame_time(long long frame);

}  // namespace runner
