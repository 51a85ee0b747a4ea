#pragma once
// The runner's command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/design.h"
#include "engine/math.h"

namespace runner {

// The largest window or device frame side, in pixels, that the program takes.
constexpr long kLargestWindowSide = 16384;

// The most events a soak takes: the script it leaves on a violation (a line of comment, then
// one line an event, each line checked against the script's bounds as it is made) must still
// be read back to replay it.
constexpr long kMostMonkeyEvents = 1000000;

// A key written into the store before launch.
struct PresetKey {
    std::string key;
    bool is_bool = false;
    int int_value = 0;
    bool bool_value = false;
};

struct Options {
    bool headless = false;
    std::string script;       // "-" is stdin; empty: none
    std::string trace;        // "-" is stdout; empty: none
    std::string shots = ".";  // empty: nowhere to save them (a page), `shot` takes none
    std::string store;        // empty: the default in the user's data folder
    std::vector<PresetKey> preset;
    std::string assets;  // empty: the pack beside the program, installed or in its build tree
    std::string lang;    // empty: from the environment
    eng::Size window = kDesignSize;
    bool window_given = false;  // --window was on the command line: it wins over the saved size
    float host_scale = 1.0f;
    bool no_host = false;
    std::string probe_url;  // empty: the build's setting
    std::optional<long> monkey_events;
    unsigned long seed = 1;
    bool stats = false;  // print frame times per scene at exit
    bool help = false;
};

// Parses argv; on a mistake returns nothing and says what in `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string* error);

// The command line's help; `store_option` is what the program says of --store, whole lines
// from "  --store PATH", for the programs keep their store in different places.
std::string usage_text(std::string_view store_option);

// The device language from the environment (LC_ALL, LC_MESSAGES, LANG): two letters, else "en".
std::string language_from_environment();

}  // namespace runner
