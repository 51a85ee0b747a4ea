/*
 * Turns game events into lines stamped with their frame's time, handing each to the sink first and
 * then to the file until a write fails.
 */
#include "runner/trace_writer.h"

#include <cerrno>

#include "engine/clock.h"
#include "engine/log.h"

namespace runner {

std::string frame_time(long long frame) {
    return eng::format("%.3f", eng::seconds_at(frame));
}

void TraceWriter::read(std::int64_t frame, const std::vector<eng::GameEvent>& events) {
    for (const eng::GameEvent& event : events) read_one(frame, event);
}

void TraceWriter::read_one(std::int64_t frame, const eng::GameEvent& event) {
    if ((!out_ || write_error_) && !lines_) return;
    const std::string line = frame_time(frame) + " " + eng::event_text(event);
    if (lines_) lines_(line);
    if (!out_ || write_error_) return;
    // Cleared first so that an old errno is not blamed; EIO keeps the error nonzero when fprintf
    // sets none.
    errno = 0;
    if (std::fprintf(out_, "%s\n", line.c_str()) < 0) write_error_ = errno ? errno : EIO;
}

}  // namespace runner
