#pragma once
// The game's printf-style log, and the platform log for what the engine itself reports.

#include <functional>
#include <string>

namespace eng {

// Formats like printf, in the C locale.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The game's diagnostic lines: to the current engine's log sink (and trace), or stderr when
// no engine runs.
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The platform's own log under a tag (stderr here): engine problems such as missing assets,
// host lookups that failed, and the start hook's line.
void platform_log(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Where platform log lines go; stderr unless replaced (tests capture them).
using PlatformLogSink = std::function<void(const std::string& tag, const std::string& line)>;
void set_platform_log_sink(PlatformLogSink sink);

}  // namespace eng
