/*
 * Keeps the window's size and full-screen state in a small KEY=VALUE text file in the store's
 * folder, and works out from it how the window should open. On the way in, the file's text is read
 * under a byte limit, parsed line by line, merged with the command line's wishes and finally
 * turned into a position and size within the usable screen area. On the way out, the settings are
 * formatted in the same KEY=VALUE form and swapped in through a temporary file. Trouble with the
 * file costs a message on stderr and the affected settings, and does not stop the program.
 */
#include "desktop/window_settings.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <istream>
#include <sstream>

#include "desktop/program_backends.h"
#include "engine/asset_file.h"
#include "engine/excerpt.h"
#include "runner/script.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

// A settings file is a few dozen bytes; more than this is not one, and is not read to the end.
constexpr std::size_t kMostBytesRead = 64 * 1024;

// Drops blanks at both ends; the carriage return is among them, so files with CRLF line ends parse
// too. For " width \r" the first kept index is 1 and the last is 5, giving 5 characters. All-blank
// text must return early, since there is no first index to count from.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Empty for text that is no whole number, for zero and negatives, and for anything above the
// largest side, so a caller holding a value need not check its range again.
std::optional<long> window_side(const std::string& text) {
    long value = 0;
    if (!runner::parse_whole_number(text, &value) || value <= 0 ||
        value > runner::kLargestWindowSide)
        return std::nullopt;
    return value;
}

// Only these exact lower-case words count: "True" or "1" gives no value, which the parser can
// report instead of taking it for false.
std::optional<bool> yes_or_no(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

}  // namespace

// A store named on the command line takes its settings file along into the same folder; a bare
// file name has an empty parent, so the settings path is then relative too. Empty when there is no
// store place, as nothing is kept then.
std::string window_settings_path(const runner::Options& options) {
    const fs::path store =
        options.store.empty() ? fs::path(default_store_place()) : fs::path(options.store);
    if (store.empty()) return {};
    return (store.parent_path() / kWindowSettingsFile).string();
}

// Reads what it can: a bad line adds to `problems` and leaves the settings gathered so far
// untouched. `problems` must not be null, and is appended to, not cleared. When a key is repeated
// the last valid value wins, so "width=800" followed by "width=abc" still gives 800.
WindowSettings parse_window_settings(std::istream& in, std::vector<std::string>* problems) {
    WindowSettings settings;
    std::optional<long> width, height;
    const auto problem = [problems](int line, const std::string& what) {
        problems->push_back("line " + std::to_string(line) + ": " + what);
    };
    std::string text(kMostBytesRead, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Cut to the bytes that really came, or the unused zero bytes of the buffer would be parsed as
    // a line of their own.
    text.resize(static_cast<std::size_t>(in.gcount()));
    // A full buffer alone proves nothing, as the text may end exactly at the limit; only a further
    // byte waiting in the stream means something was left out.
    const bool cut_short = text.size() == kMostBytesRead && in.peek() != EOF;
    std::istringstream lines(text);
    int number = 0;
    for (std::string raw; std::getline(lines, raw);) {
        // Counted before blank and comment lines are skipped, so that the number in a message is
        // the one an editor shows.
        ++number;
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first equals sign: "a=b=c" has the key "a" and the value "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            problem(number, eng::quoted_excerpt(line) + " is not KEY=VALUE; ignored");
            continue;
        }
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "width" || key == "height") {
            const std::optional<long> side = window_side(value);
            if (!side) {
                problem(number,
                        key + " " + eng::quoted_excerpt(value) + " is not a size from 1 to " +
                            std::to_string(runner::kLargestWindowSide) + " pixels; ignored");
                continue;
            }
            (key == "width" ? width : height) = side;
        } else if (key == "fullscreen") {
            const std::optional<bool> full = yes_or_no(value);
            if (!full) {
                problem(number, "fullscreen " + eng::quoted_excerpt(value) +
                                    " is neither true nor false; ignored");
                continue;
            }
            settings.full_screen = *full;
        } else {
            problem(number, "unknown setting " + eng::quoted_excerpt(key) + "; ignored");
        }
    }
    if (cut_short)
        problems->push_back("the file is longer than a settings file can be; the rest is ignored");
    // Checked after the last line because the two may come in either order. Half a size is
    // dropped, but the full-screen state is still kept.
    if (width && height) {
        settings.size = eng::Size{static_cast<double>(*width), static_cast<double>(*height)};
    } else if (width || height) {
        problems->push_back("a width needs a height and a height a width; the size is ignored");
    }
    return settings;
}

// The inverse of parse_window_settings, which skips the heading for its '#'. Sides are written as
// whole pixels, 800.7 as 800. Without a size both lines are left out, which the parser accepts
// without a complaint.
std::string format_window_settings(const WindowSettings& settings) {
    std::string text =
        "# The Car Wash window as it was last left; written when the window closes.\n";
    if (settings.size) {
        text += "width=" + std::to_string(static_cast<long>(settings.size->width)) + "\n";
        text += "height=" + std::to_string(static_cast<long>(settings.size->height)) + "\n";
    }
    text += std::string("fullscreen=") + (settings.full_screen ? "true" : "false") + "\n";
    return text;
}

WindowSettings read_window_settings(const std::string& path) {
    const std::string shown = eng::quoted_excerpt(path);
    std::error_code error;
    // The first windowed start: nothing kept yet.
    if (fs::status(path, error).type() == fs::file_type::not_found) return {};
    // Opened as every file the game is given is, so a fifo or a device put in its place can
    // never hold the program before its window shows.
    std::string text, why;
    if (!eng::read_asset_file(path, kMostBytesRead, &text, &why)) {
        std::fprintf(stderr,
                     "carwash: cannot read the window settings %s (%s); the window opens at "
                     "its default size\n",
                     shown.c_str(), why.c_str());
        return {};
    }
    std::istringstream in(text);
    std::vector<std::string> problems;
    WindowSettings settings = parse_window_settings(in, &problems);
    // The parser knows only line numbers, so the file's name is put in front here. Settings from
    // the good lines are returned all the same.
    for (const std::string& p : problems)
        std::fprintf(stderr, "carwash: %s, %s\n", shown.c_str(), p.c_str());
    return settings;
}

// True only once the new file stands under `path`. Each failure before that returns false with a
// message, and the steps after the temporary file's creation remove it again, leaving the old
// settings in place.
bool write_window_settings(const std::string& path, const WindowSettings& settings) {
    const std::string text = format_window_settings(settings);
    // A name of its own: two windows closing at once must not write into each other's file.
    std::string temporary = path + ".XXXXXX";
    // Takes the error number as an argument because the clean-up calls before it, close and
    // unlink, may overwrite errno.
    const auto failed = [&](const char* step, int error) {
        std::fprintf(stderr,
                     "carwash: cannot keep the window's size in %s (%s: %s); the next start "
                     "opens the window as this one did\n",
                     eng::quoted_excerpt(path).c_str(), step, std::strerror(error));
        return false;
    };
    // What stands there and is no file (a fifo, a device, a folder) was put there on purpose,
    // and is never replaced.
    std::error_code ignored;
    const fs::file_status there = fs::status(path, ignored);
    // A status that could not be had (none) is let through: the steps below then fail by
    // themselves and name the reason.
    if (there.type() != fs::file_type::not_found && there.type() != fs::file_type::none &&
        !fs::is_regular_file(there)) {
        std::fprintf(stderr,
                     "carwash: the window's size is not kept in %s: it is not a regular file, "
                     "and is left as it is\n",
                     eng::quoted_excerpt(path).c_str());
        return false;
    }
    // mkstemp replaces the X's in `temporary` itself, so from here on it holds the real name for
    // unlink and rename. Being in the same folder as `path`, the file can be renamed over it in
    // one step.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return failed("creating a temporary file", errno);
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so a full disk is reported in its place;
            // without this the message could show a stale error.
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(temporary.c_str());
            return failed("writing", error);
        }
        // write may take fewer bytes than offered; the loop goes on from where it stopped.
        written += static_cast<std::size_t>(n);
    }
    // On disk before it takes the old file's name, so that a crash leaves one or the other.
    const bool synced = ::fsync(fd) == 0;
    // Saved before close, which may set errno itself. The file is closed even when the sync
    // failed, so the descriptor is not leaked, and the sync's error is the one reported if both
    // fail.
    const int sync_error = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        const int error = synced ? errno : sync_error;
        ::unlink(temporary.c_str());
        return failed("writing", error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failed("replacing the old file", error);
    }
    return true;
}

// A size given on the command line wins over the saved settings altogether, and opens windowed
// even if the last window was full-screen. Otherwise a missing saved size is filled in from the
// options, so the result has a size in every case.
WindowSettings window_at_start(const runner::Options& options, const WindowSettings& saved) {
    if (options.window_given) return {options.window, false};
    WindowSettings start = saved;
    if (!start.size) start.size = options.window;
    return start;
}

namespace {

// `value` within [low, high]; `high` wins where the two cross.
int bounded(int value, int low, int high) {
    // The upper bound is applied last, which is what lets it win: value 100 with low 320 and high
    // 200 goes to 320, then to 200.
    return std::min(std::max(value, low), high);
}

// Where a window side of `side` starts in an area side from `start` of `length`: centred,
// never before the start.
int centred(int side, int start, int length) {
    // In an area from 100 of length 1000, a side of 600 starts at 100 + 200 = 300. A side of 1200
    // would give -100, which is raised to 0, so it starts at 100 and runs over the far end only.
    return start + std::max(0, (length - side) / 2);
}

}  // namespace

WindowPlace place_on_screen(eng::Size size, bool given_on_command_line, const ScreenArea& usable) {
    WindowPlace place;
    place.width = static_cast<int>(size.width);
    place.height = static_cast<int>(size.height);
    // A size asked for on the command line is used as it is, even if larger than the screen; a
    // saved or default one is fitted to the usable area. This comes before the centring, which
    // needs the final size.
    if (!given_on_command_line) {
        place.width =
            bounded(place.width, static_cast<int>(kSmallestKeptWindow.width), usable.width);
        place.height =
            bounded(place.height, static_cast<int>(kSmallestKeptWindow.height), usable.height);
    }
    place.x = centred(place.width, usable.x, usable.width);
    place.y = centred(place.height, usable.y, usable.height);
    return place;
}

}  // namespace desktop
