/*
 * Turns printf-style arguments into one finished string before handing it on. Game lines go to the
 * current engine, or to stderr without one; platform lines go to the installed sink, or to the
 * system log. The sink and its mutex form one shared state, so replacing the sink waits for a line
 * being written.
 */
#include "engine/log.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/engine.h"

namespace eng {

namespace {

std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // Measures first, on a copy because reading uses up the list: "%d" with 42 gives 2, so the
    // buffer takes 3 with the terminator, then shrinks to 2.
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// The platform log may be written from the host's threads as well as the game's.
struct PlatformLog {
    std::mutex mutex;
    PlatformLogSink sink;
};

PlatformLog& platform_log_state() {
    // Built on first use, so logging during static initialisation finds it ready.
    static PlatformLog state;
    return state;
}

}  // namespace

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = vformat(fmt, args);
    va_end(args);
    return s;
}

namespace {

// The platform's own log: a phone's, where its tools read it (a debug line under its tag);
// stderr everywhere else.
void write_to_the_system_log(const char* tag, const std::string& line) {
#ifdef __ANDROID__
    __android_log_print(ANDROID_LOG_DEBUG, tag, "%s", line.c_str());
#else
    std::fprintf(stderr, "%s: %s\n", tag, line.c_str());
#endif
}

}  // namespace

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string line = vformat(fmt, args);
    va_end(args);
    if (Engine* e = Engine::current()) {
        e->log_line(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void platform_log(const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string line = vformat(fmt, args);
    va_end(args);
    PlatformLog& state = platform_log_state();
    // Held while the sink runs, so a sink must not call back into platform_log or
    // set_platform_log_sink.
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.sink) {
        state.sink(tag, line);
    } else {
        write_to_the_system_log(tag, line);
    }
}

void set_platform_log_sink(PlatformLogSink sink) {
    PlatformLog& state = platform_log_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    // An empty sink brings the system log back.
    state.sink = std::move(sink);
}

}  // namespace eng
