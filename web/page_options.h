#pragma once
// The page's options: query parameters named like the command line's options, read into the
// same Options the command line fills. A parameter with a bad value is said on the console and
// left out; the page plays on as if it had not been given.
//
// Anyone can send a parent an address, so what an address may do is narrower than what the
// command line may: `set` takes only the game's own keys and only for a store other than the
// player's, a `script` plays only on a store other than the player's too, `trace` on the
// player's store keeps only its most recent lines, and the probe goes only to the page's own
// server or to this machine.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runner/options.h"

namespace web {

struct PageOptions {
    runner::Options options;  // options.store holds the store's name
    bool trace = false;       // collect the trace in window.carwash.trace
    // Play the `script` the page fetched (web/page_script.js), when there is one.
    bool play_script = false;
    // How many of the trace's most recent lines are kept; 0 keeps them all.
    std::size_t trace_lines_kept = 0;
};

// The store's name when the page names none: the player's own progress.
constexpr const char* kDefaultStoreName = "carwash";

// The trace of a page on the player's store keeps this many recent lines: a tab left open on
// the title collects about two lines a frame, which would grow without end, while this keeps
// a few minutes of play to look at (about a megabyte).
constexpr std::size_t kPlayerStoreTraceLines = 20000;

// Where a probe address from the page's options would go: the address to use (the browser's
// own reading of it) when that is the page's own server or this machine; otherwise false, with
// what is wrong in `why`.
using ProbePlace =
    std::function<bool(const std::string& value, std::string* address, std::string* why)>;

// `parameters`: the query's name and value pairs, decoded, in order. Every problem is one line
// in `warnings`.
PageOptions parse_page_options(const std::vector<std::pair<std::string, std::string>>& parameters,
                               const ProbePlace& place_probe, std::vector<std::string>* warnings);

}  // namespace web
