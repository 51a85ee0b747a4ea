#pragma once
// Input scripts: one command a line, '#' starts a comment, coordinates in design units.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace runner {

struct Command {
    enum class Kind {
        Wait,
        Frames,
        Down,
        Move,
        Up,
        Cancel,
        Tap,
        Drag,
        Back,
        Key,
        Background,
        Foreground,
        Reward,
        HostScale,
        Shot,
        Dump
    };
    Kind kind = Kind::Wait;
    int line = 0;
    double seconds = 0;             // wait, drag
    long frames = 0;                // frames
    std::vector<eng::Vec2> points;  // down/move/up/tap: one; drag: two or more
    double value = 0;               // host-scale
    std::string name;               // key, shot
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// The numbers of scripts, options and the window's settings file are plain decimal numbers:
// an optional '-', digits with at most one '.' among them (`-3`, `0.5`, `.5`, `2.`), and an
// optional exponent (`1e3`, `1e-3`, `1e+30` as printf writes it). Nothing else passes: no
// spaces around it, no leading '+', no hexadecimal, no `inf` or `nan`, so a number means the
// same to the runner as to whoever wrote it.

// A finite number in that form; false for anything else, and for what a double cannot hold.
bool parse_number(const std::string& text, double* out);
// A whole number in that form with neither '.' nor exponent, within a long; false otherwise.
bool parse_whole_number(const std::string& text, long* out);

// What a host's float answer would hold for `value`: the nearest float, and infinity beyond a
// float's range (a cast there would be undefined). The game decides what it can use.
float as_host_float(double value);

// The most a script may hold, whatever it is read from (a file, a device, a pipe, stdin):
// /dev/zero is one endless line and a pipe may never end. Reading stops at the first line
// longer than kLongestScriptLine bytes (its newline not counted) or the first line past
// kMostScriptLines, and the script is refused: at most about 1 GiB is ever read. A soak's
// script, one line an event after one line of comment, stays within both (options.h).
constexpr std::size_t kLongestScriptLine = 1024;
constexpr long kMostScriptLines = 1L << 20;

// Reads the whole script; the first mistake, or the first line past a bound, stops it.
std::optional<std::vector<Command>> parse_script(std::istream& in, ScriptError* error);

// A script read whole and checked, kept as the text of its lines: a parsed command takes
// several times the bytes of its line, so each command is parsed again as it is played.
class Script {
  public:
    // Where playing has got to: the script's start, then past each command taken.
    struct Position {
        std::size_t offset = 0;
        int line = 1;
    };
    // The command at `at`, moving `at` past it; nothing once the script has ended.
    std::optional<Command> next(Position* at) const;
    // Each command in order, while `play` returns true.
    void play(const std::function<bool(const Command&)>& play) const;
    long commands() const { return commands_; }

    // A script from what `read_some` gives (up to the size asked for, 0 at the end), checked
    // line by line within the bounds above.
    static std::optional<Script> read(
        const std::function<std::size_t(char*, std::size_t)>& read_some, ScriptError* error);

  private:
    std::string lines_;  // every line without its comment, each ended by '\n'
    long commands_ = 0;
};

// Reads a script from `in` to its end, within the bounds above, checking every line as it
// comes. Nothing at the first mistake or bound passed (`error` says where and what), or when
// reading failed (`read_error` is then its errno, else 0).
std::optional<Script> read_script(std::FILE* in, ScriptError* error, int* read_error);

// The script `file` names ('-' is stdin), read whole within the bounds above and checked.
// Nothing when it cannot be played, with the line that says why in `why` ("LINE: MESSAGE"
// for a mistake in it).
std::optional<Script> read_script_file(const std::string& file, std::string* why);

// The same from a text in memory (a page fetched it); it may hold any byte.
std::optional<Script> read_script(std::string_view text, ScriptError* error);

// Frames a command spans.
long frames_of(const Command& command);

// The points of a drag's n moves: move i at fraction i/n of the polyline's length.
std::vector<eng::Vec2> drag_moves(const std::vector<eng::Vec2>& polyline, long n);

}  // namespace runner
