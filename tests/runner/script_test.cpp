// The runner's script language: what each command does to the frame count, and how a mistake
// stops the run before the game starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "runner/script.h"
#include "tests/runner/run_support.h"

namespace {

using runner::Command;

TEST(Script, FramesEachCommandSpans) {
    struct Case {
        const char* line;
        long frames;
    };
    const Case cases[] = {
        {"wait 1", 60},
        {"wait 0.01", 1},
        {"wait 0", 0},
        {"frames 7", 7},
        {"tap 1 2", 2},
        {"down 1 2", 1},
        {"move 1 2", 1},
        {"up 1 2", 1},
        {"cancel", 1},
        {"drag 0.5 0 0 10 10", 32},
        {"drag 0 0 0 10 10", 3},
        {"back", 1},
        {"key menu", 1},
        {"background", 1},
        {"foreground", 1},
        {"reward", 1},
        {"host-scale 0.5", 0},
        {"shot a", 0},
        {"dump", 0},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.line);
        runner::ScriptError error;
        auto commands = runner::parse_script(in, &error);
        ASSERT_TRUE(commands) << c.line << ": " << error.message;
        ASSERT_EQ(commands->size(), 1u);
        EXPECT_EQ(runner::frames_of(commands->front()), c.frames) << c.line;
    }
}

TEST(Script, MistakesNameTheLineAndTheCommand) {
    struct Case {
        std::string script;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"wait 1\ntapp 3 4\n", 2, "unknown command \"tapp\""},
        {"# comment\n\ntap 3 x\n", 3, "tap: bad number \"x\""},
        {"wait -1\n", 1, "wait:"},
        {"tap 1\n", 1, "tap: takes 2 arguments"},
        {"drag 1 0 0\n", 1, "drag:"},
        {"frames 1.5\n", 1, "frames:"},
        {"shot ../escape\n", 1, "shot:"},
        {"wait nan\n", 1, "wait: bad number"},
        {"wait 1e300\n", 1, "wait: waits longer than a year"},
        {"drag 1e9 0 0 1 1\n", 1, "drag: lasts longer than an hour"},
        {"wait 1\n# " + std::string(1023, 'x') + "\n", 2,
         "the line is longer than 1024 bytes, the most a line may hold: \"# xxx"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.script);
        runner::ScriptError error;
        EXPECT_FALSE(runner::parse_script(in, &error)) << c.script;
        EXPECT_EQ(error.line, c.line) << c.script;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    }
}

TEST(Script, DragMovesFollowThePolylineByLength) {
    // Two legs of length 10 and 30: four moves land at 10, 20, 30 and 40 units along.
    const auto moves = runner::drag_moves({{0, 0}, {10, 0}, {10, 30}}, 4);
    ASSERT_EQ(moves.size(), 4u);
    const eng::Vec2 expected[] = {{10, 0}, {10, 10}, {10, 20}, {10, 30}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(moves[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(moves[i].y, expected[i].y, 1e-9) << i;
    }
}

// Every number the runner reads (a script's, an option's, the window settings file's) is
// written one way: plain decimal. Forms that strtod and strtol would also take are refused, so
// ` 5`, `+5` or `0x10` never mean something their writer did not see.
TEST(Numbers, OnlyThePlainDecimalFormIsANumber) {
    struct Case {
        const char* text;
        bool number;  // parse_number takes it
        bool whole;   // parse_whole_number takes it
        double value;
    };
    const Case kCases[] = {
        {"3", true, true, 3},
        {"-3", true, true, -3},
        {"0", true, true, 0},
        {"007", true, true, 7},
        {"0.5", true, false, 0.5},
        {".5", true, false, 0.5},
        {"-.5", true, false, -0.5},
        {"2.", true, false, 2},
        {"1e3", true, false, 1000},
        {"1E3", true, false, 1000},
        {"2.5e-1", true, false, 0.25},
        // How printf writes a large number with %g.
        {"1e+30", true, false, 1e30},
        {"", false, false, 0},
        {"-", false, false, 0},
        {".", false, false, 0},
        {"-.", false, false, 0},
        {" 5", false, false, 0},
        {"5 ", false, false, 0},
        {"	5", false, false, 0},
        {"+5", false, false, 0},
        {"+.5", false, false, 0},
        {"--5", false, false, 0},
        {"0x10", false, false, 0},
        {"0X1p3", false, false, 0},
        {"inf", false, false, 0},
        {"-inf", false, false, 0},
        {"infinity", false, false, 0},
        {"nan", false, false, 0},
        {"NaN", false, false, 0},
        {"1e", false, false, 0},
        {"1e+", false, false, 0},
        {"e3", false, false, 0},
        {"1.2.3", false, false, 0},
        {"1,5", false, false, 0},
        {"5x", false, false, 0},
        {"1e3.5", false, false, 0},
        {"1e999", false, false, 0},
        // Past what a long holds: no whole number, though a double holds it.
        {"99999999999999999999", true, false, 1e20},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        double number = -42;
        EXPECT_EQ(runner::parse_number(c.text, &number), c.number);
        if (c.number) {
            EXPECT_EQ(number, c.value);
        }
        long whole = -42;
        EXPECT_EQ(runner::parse_whole_number(c.text, &whole), c.whole);
        if (c.whole) {
            EXPECT_EQ(whole, static_cast<long>(c.value));
        }
    }
    // A NUL ends no number early.
    double number = 0;
    EXPECT_FALSE(runner::parse_number(std::string("5\0", 2), &number));
    long whole = 0;
    EXPECT_FALSE(runner::parse_whole_number(std::string("5\0", 2), &whole));
}

// A host scale is any finite number on the command line or in a script; what reaches the game is
// what a host's float could hold, with no undefined cast on the way.
TEST(Script, HostScalesBecomeWhatAFloatCanHold) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        double given;
        float held;
    };
    const Case kCases[] = {{0.9, 0.9f},
                           {-2, -2.0f},
                           {1e300, kInf},
                           {-1e300, -kInf},
                           {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(runner::as_host_float(c.given), c.held);
    }
}

TEST(Runner, ScriptErrorStopsBeforeLaunchWithStatus2) {
    const auto run = runner_test::run_carwash("wait 1\nbogus 3\n");
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.stderr_text.find("2: unknown command \"bogus\""), std::string::npos)
        << run.stderr_text;
    EXPECT_TRUE(run.trace.empty());
}

bool printable_lines(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); });
}

// Whatever a script is read from, no more than its bounds is read: an endless line, random
// bytes, a file far larger than any script, a pipe that never ends. Each was once read whole,
// until memory ran out.
TEST(Runner, AScriptPastItsBoundsIsRefusedWithStatus2) {
    // Takes no room on the disk: it is all a hole.
    const std::string sparse = runner_test::fresh_dir("sparse") + "/4gb.script";
    { std::ofstream make(sparse); }
    std::filesystem::resize_file(sparse, std::uintmax_t{4} << 30);
    struct Case {
        const char* source;
        std::string script;
        const char* fed_by;  // a shell command whose output is the script on stdin
        const char* says;
    };
    const Case kCases[] = {
        {"/dev/zero: one endless line", "/dev/zero", "",
         "1: the line is longer than 1024 bytes, the most a line may hold: "
         "\"\\x00\\x00\\x00"},
        {"a sparse file of 4 GB", sparse, "",
         "1: the line is longer than 1024 bytes, the most a line may hold: "},
        {"/dev/urandom", "/dev/urandom", "", ": "},
        {"stdin: a pipe of commands that never ends", "-", "yes back",
         "1048577: the script goes on past 1048576 lines, the most a script may hold"},
        {"stdin: a pipe of blank lines that never ends", "-", "yes ''",
         "1048577: the script goes on past 1048576 lines"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.source);
        const std::string dir = runner_test::fresh_dir("bounds");
        const auto run = runner_test::run_carwash_in(dir, {"--script", c.script}, "", c.fed_by);
        EXPECT_EQ(run.exit_status, 2) << run.stderr_text;
        EXPECT_NE(run.stderr_text.find(c.says), std::string::npos) << run.stderr_text;
        // The message quotes at most 48 bytes of the bad text, escaped.
        EXPECT_LT(run.stderr_text.size(), 400u) << run.stderr_text;
        EXPECT_TRUE(printable_lines(run.stderr_text)) << run.stderr_text;
        EXPECT_TRUE(run.trace.empty()) << "refused before the game started";
    }
    std::filesystem::remove(sparse);
}

// Up to its bounds a script plays: a line of 1024 bytes, 1048576 lines; one byte or one line
// more is refused.
TEST(Runner, AScriptAtItsBoundsStillPlays) {
    const auto script = [](std::size_t first_line, long lines) {
        // The first line, then blank ones, then a command as the last line.
        return "# " + std::string(first_line - 2, 'x') + "\n" +
               std::string(static_cast<std::size_t>(lines - 2), '\n') + "wait 0.1\n";
    };
    struct Case {
        const char* what;
        std::string script;
        int exit_status;
        const char* says;
    };
    const Case kCases[] = {
        {"at both bounds", script(1024, 1L << 20), 0, ""},
        {"a byte more on a line", script(1025, 1L << 20), 2,
         "1: the line is longer than 1024 bytes"},
        {"a line more", script(1024, (1L << 20) + 1), 2,
         "1048577: the script goes on past 1048576 lines"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto run = runner_test::run_carwash(c.script);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.stderr_text;
        EXPECT_NE(run.stderr_text.find(c.says), std::string::npos) << run.stderr_text;
        EXPECT_EQ(run.trace.empty(), c.exit_status != 0);
    }
}

TEST(Runner, BadOptionsStopWithStatus2) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--window", "12"}, {"--set", "car_level=7"}, {"--frobnicate"}}) {
        const auto run = runner_test::run_carwash("wait 1\n", args);
        EXPECT_EQ(run.exit_status, 2) << args[0];
    }
}

// One number of each kind of option and of the script in a form only strtod or strtol took.
TEST(Runner, NumbersInAnotherFormStopWithStatus2AndThePlainOnesPlay) {
    struct Case {
        const char* script;
        std::vector<std::string> args;
        const char* says;
    };
    const Case kCases[] = {
        {"wait 0x10\n", {}, "1: wait: bad number \"0x10\""},
        {"wait 1\n", {"--host-scale", " 0.5"}, "--host-scale wants a number, not \" 0.5\""},
        {"wait 1\n", {"--host-scale", "inf"}, "--host-scale wants a number"},
        {"wait 1\n", {"--window", "+800x600"}, "--window wants"},
        {"wait 1\n", {"--set", "car_level=int: 3"}, "--set wants"},
        {"", {"--monkey", "0x10"}, "--monkey wants"},
        {"", {"--monkey", "10", "--seed", "+7"}, "--seed wants"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.says);
        const auto run = *c.script ? runner_test::run_carwash(c.script, c.args)
                                   : runner_test::run_carwash_args(c.args);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_NE(run.stderr_text.find(c.says), std::string::npos) << run.stderr_text;
    }
    const auto plain = runner_test::run_carwash(
        "wait .5\nframes 2.\nhost-scale 1e0\ntap 512. 384\n",
        {"--host-scale", "-.5", "--window", "800x600", "--set", "car_level=int:-3"});
    EXPECT_EQ(plain.exit_status, 0) << plain.stderr_text;
    const auto soak = runner_test::run_carwash_args({"--monkey", "10", "--seed", "007"});
    EXPECT_EQ(soak.exit_status, 0) << soak.stderr_text;
}

TEST(Runner, SameScriptGivesTheSameTrace) {
    const std::string script =
        "wait 0.5\ntap 512 384\ndrag 0.3 100 100 600 500\nback\nwait 3\ndump\n";
    const auto first = runner_test::run_carwash(script);
    const auto second = runner_test::run_carwash(script);
    ASSERT_EQ(first.exit_status, 0) << first.stderr_text;
    EXPECT_FALSE(first.trace.empty());
    EXPECT_EQ(first.trace, second.trace);
}

TEST(Runner, TimeIsTheFrameNumberOverSixty) {
    // Launch is frame 0; a tap after 1 s puts its down in frame 61 and its up in frame 62,
    // where the first screen logs where the touch ended.
    const auto run = runner_test::run_carwash("wait 1\ntap 100 200\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.front().rfind("0.000 ", 0), 0u) << run.trace.front();
    const std::string want = "1.033 log x= 100.000000  y = 200.000000";
    EXPECT_NE(std::find(run.trace.begin(), run.trace.end(), want), run.trace.end());
}

TEST(Runner, WindowSizeOnlyChangesPixelsNotDesignPoints) {
    // The runner turns design units into window pixels and the game turns them back.
    const auto run = runner_test::run_carwash("tap 256 192\n", {"--window", "800x600"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto logs = runner_test::events_of(run.trace, "log");
    EXPECT_NE(std::find(logs.begin(), logs.end(), "x= 256.000000  y = 192.000000"), logs.end());
}

}  // namespace
