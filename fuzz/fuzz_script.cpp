// Input scripts from arbitrary bytes: the parser either gives commands the runner can play
// or names the line and the mistake, and never crashes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runner/script.h"

namespace {

// Enough moves to cross every segment of a drag's polyline; the runner's own count follows
// the drag's duration and may be anything the script asks for.
constexpr long kMaxMoves = 512;
// The longest command word, an excerpt of every byte escaped, and what the message says.
constexpr std::size_t kLongestMessage = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    runner::ScriptError error;
    const auto commands = runner::parse_script(in, &error);
    if (!commands) {
        FUZZ_REQUIRE(error.line >= 1 && !error.message.empty());
        // A message quotes a short excerpt of the bad text, in printable ASCII, however long
        // the line and whatever its bytes.
        FUZZ_REQUIRE(error.message.size() <= kLongestMessage);
        FUZZ_REQUIRE(std::all_of(error.message.begin(), error.message.end(),
                                 [](char c) { return c >= 0x20 && c < 0x7f; }));
        return 0;
    }
    using K = runner::Command::Kind;
    for (const runner::Command& c : *commands) {
        FUZZ_REQUIRE(c.line >= 1);
        const long frames = runner::frames_of(c);
        switch (c.kind) {
            case K::Down:
            case K::Move:
            case K::Up:
            case K::Tap:
                FUZZ_REQUIRE(c.points.size() == 1);
                break;
            case K::Drag: {
                FUZZ_REQUIRE(c.points.size() >= 2);
                FUZZ_REQUIRE(frames >= 3);
                const long n = std::min(frames - 2, kMaxMoves);
                const auto moves = runner::drag_moves(c.points, n);
                FUZZ_REQUIRE(moves.size() == static_cast<std::size_t>(n));
                FUZZ_REQUIRE(moves.back().x == c.points.back().x &&
                             moves.back().y == c.points.back().y);
                break;
            }
            case K::Frames:
                FUZZ_REQUIRE(frames >= 0);
                break;
            default:
                break;
        }
    }
    return 0;
}
