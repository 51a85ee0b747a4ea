#pragma once
// Input scripts: one command a line, '#' starts a comment, coordinates in design units.

#include <istream>
#include <optional>
#include <string>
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

// Reads the whole script; the first mistake stops it.
std::optional<std::vector<Command>> parse_script(std::istream& in, ScriptError* error);

// Frames a command spans.
long frames_of(const Command& command);

// The points of a drag's n moves: move i at fraction i/n of the polyline's length.
std::vector<eng::Vec2> drag_moves(const std::vector<eng::Vec2>& polyline, long n);

}  // namespace runner
