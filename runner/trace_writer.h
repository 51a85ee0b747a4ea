#pragma once
// The event trace: one event a line, "T KIND PAYLOAD", T being the frame's game time. One
// reader of the frames' events among others; it writes to a file, to a program's own sink of
// lines (a page keeps them), or both.

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/frame_loop.h"

namespace runner {

class TraceWriter final : public eng::FrameReader {
  public:
    using LineSink = std::function<void(const std::string& line)>;
    // Writes to `out` (not owned; may be null to write nothing) and hands every line, without
    // its line break, to `lines` when it is set.
    explicit TraceWriter(std::FILE* out, LineSink lines = {})
        : out_(out), lines_(std::move(lines)) {}
    // Line by line as the game goes: the trace stays in step with the log and with anything
    // else the program writes, and a program stopped mid-frame leaves every line so far.
    bool reads_as_it_happens() const override { return true; }
    void read(std::int64_t frame, const std::vector<eng::GameEvent>& events) override;
    void read_one(std::int64_t frame, const eng::GameEvent& event) override;
    // Whether it writes anywhere at all.
    bool writes() const { return out_ || lines_; }
    // The errno of the first line that could not be written, 0 while every line was. Nothing
    // is written after it, so the file holds the trace up to where it failed, with no gaps.
    int write_error() const { return write_error_; }

  private:
    std::FILE* out_;
    LineSink lines_;
    int write_error_ = 0;
};

// "%.3f" of frame k's time k/60, from the integer k.
std::string frame_time(long long frame);

}  // namespace runner
