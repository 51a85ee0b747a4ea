#pragma once
// What the desktop program keeps of its window from one windowed run to the next: the size
// and whether it was full screen. They live in a small text file of `key=value` lines beside
// the store, never in the game's store, whose keys and writes are the game's own. Headless
// runs neither read nor write it.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "runner/options.h"

namespace desktop {

struct WindowSettings {
    std::optional<eng::Size> size;  // the windowed size in pixels; none: the --window size
    bool full_screen = false;
};

// The settings file's name, in the store's folder.
constexpr const char* kWindowSettingsFile = "window.conf";

// The settings file beside the store the options name (without --store, the default store);
// empty when the default store has no place to be kept (the user has no home), and then
// nothing of the window is kept either.
std::string window_settings_path(const runner::Options& options);

// The settings in `in`. A line that cannot be used is skipped and said in `problems`, as
// "line N: WHAT"; the rest still counts.
WindowSettings parse_window_settings(std::istream& in, std::vector<std::string>* problems);
std::string format_window_settings(const WindowSettings& settings);

// The settings kept at `path`. No file gives the defaults; a file that cannot be read (one
// that is not a regular file, or longer than a settings file can be, is not even opened) or a
// line that cannot be used is said on stderr and left aside.
WindowSettings read_window_settings(const std::string& path);
// Replaces the file at `path` in one step: the text goes to a temporary file beside it, which
// is then renamed over it, so that a crash or a full disk never leaves half a file. False,
// said on stderr, when it could not; the old file is then kept as it was. Something at `path`
// that is not a regular file (a fifo, a folder) is never replaced.
bool write_window_settings(const std::string& path, const WindowSettings& settings);

// What the window opens with: the saved settings, unless --window gave a size, which then
// opens windowed at that size.
WindowSettings window_at_start(const runner::Options& options, const WindowSettings& saved);

// The smallest size a kept window opens with: the game's buttons stay large enough to touch.
constexpr eng::Size kSmallestKeptWindow{480, 360};

// A part of the desktop in pixels: the screen's usable area (without panels and docks).
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};

// Where the window opens on a screen whose usable area is `usable`.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
};

// A size the command line gave opens as given. Any other (a kept one, perhaps written on a
// larger screen or edited by hand, or the default) opens at least kSmallestKeptWindow and at
// most the usable area, the area winning on a screen smaller than that. Either way the window
// is centred in the usable area, with its top left corner inside it.
WindowPlace place_on_screen(eng::Size size, bool given_on_command_line, const ScreenArea& usable);

}  // namespace desktop
