/*
 * Passes each event to the observer, then writes it as a line stamped with the director's current
 * frame. A failed write stops the writing but not the observer.
 */
#include "runner/trace_writer.h"

#include <cerrno>

#include "engine/clock.h"
#include "engine/director.h"
#include "engine/log.h"

namespace runner {

std::string frame_time(long long frame) {
    return eng::format("%.3f", eng::seconds_at(frame));
}

void TraceWriter::event(std::string_view kind, std::string_view payload) {
    if (observer_) observer_(kind, payload);
    if (!out_ || write_error_) return;
    const std::string t = frame_time(director_.frame());
    // Cleared first so that a failure which sets no errno is recorded as EIO and not as an older
    // error.
    errno = 0;
    if (std::fprintf(out_, "%s %.*s %.*s\n", t.c_str(), static_cast<int>(kind.size()), kind.data(),
                     static_cast<int>(payload.size()), payload.data()) < 0)
        write_error_ = errno ? errno : EIO;
}

}  // namespace runner
