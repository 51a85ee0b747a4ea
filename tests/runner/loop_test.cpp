// The whole game from a fresh launch: title, car selection, the drive-in, a wash with
// decorations, the drive-off and back, twice over; then a restart that keeps it all. And the
// same loop played in one process, whose every allocation must be given back (LeakSanitizer
// checks at exit).

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "desktop/program_backends.h"
#include "engine/application.h"
#include "engine/log.h"
#include "runner/options.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "tests/runner/run_support.h"
#include "tools/play/wash_script.h"

namespace {

using play::car_loop;
using play::wash_script;
using runner_test::events_of;
using runner_test::last_dump;
using runner_test::node_line;
using runner_test::run_carwash;

// Gives the three characters after "opacity=" (itself 8 long) on the car's sprite line, so "255"
// and "150" come back whole, while a shorter value would bring along the character that follows
// it. "none" stands for a line without the field, so the comparison fails with a readable word
// instead of substr throwing.
std::string opacity_of(const std::vector<std::string>& dump, int car) {
    const std::string line =
        node_line(dump, "Sprite Level_screen_car_" + std::to_string(car) + ".png");
    const size_t at = line.find("opacity=");
    return at == std::string::npos ? "none" : line.substr(at + 8, 3);
}

TEST(WholeGame, TwoCarsWashedFromAFreshLaunchAndKeptAcrossARestart) {
    const std::string dir = runner_test::fresh_dir("whole-game");
    const std::vector<std::string> store = {"--store", dir + "/store.sqlite"};
    const std::string script = std::string(runner_test::kToCarSelection) + car_loop(1, true) +
                               "dump\n"
                               "tap 930 406\nwait 1\n"
                               "tap 512 384\nwait 0.5\n" +  // car 2 is locked: ask for it
                               car_loop(2, false) +
                               "dump\n";
    const auto run = run_carwash(script, store);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_TRUE(events_of(run.trace, "asset-missing").empty())
        << events_of(run.trace, "asset-missing").front();

    const auto writes = events_of(run.trace, "store");
    // Keeps just the two keys under test, in the order they were written, so writes to other keys
    // don't disturb the comparison below. rfind with position 0 is a prefix test: any value of
    // car_level passes, but carselection2 passes only as true.
    const std::vector<std::string> progress = [&] {
        std::vector<std::string> out;
        for (const std::string& w : writes)
            if (w.rfind("set car_level", 0) == 0 || w.rfind("set carselection2 bool true", 0) == 0)
                out.push_back(w);
        return out;
    }();
    // Car 2's key is written at the tap, and again when the host grants the advert's reward.
    EXPECT_EQ(progress,
              (std::vector<std::string>{"set car_level int 1", "set car_level int 2",
                                        "set carselection2 bool true",
                                        "set carselection2 bool true", "set car_level int 3"}));
    const auto scenes = events_of(run.trace, "scene");
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "entered Dress_up"), 2);
    EXPECT_EQ(scenes.back(), "entered LevelScreen");
    // The script dumps twice; this is the later one, taken after the second wash. With car_level
    // at 3, car 3 must be fully opaque and car 4 still dimmed at 150.
    const auto back_on_selection = last_dump(run.trace);
    EXPECT_EQ(opacity_of(back_on_selection, 3), "255");
    EXPECT_EQ(opacity_of(back_on_selection, 4), "150");

    // The same store arguments go to a second process, so what it shows can come only from what
    // the first one saved.
    const auto restart = run_carwash(std::string(runner_test::kToCarSelection) + "dump\n", store);
    ASSERT_EQ(restart.exit_status, 0) << restart.stderr_text;
    EXPECT_TRUE(events_of(restart.trace, "store").empty()) << "a later launch writes nothing";
    const auto dump = last_dump(restart.trace);
    EXPECT_EQ(opacity_of(dump, 2), "255");
    EXPECT_EQ(opacity_of(dump, 3), "255");
    EXPECT_EQ(opacity_of(dump, 4), "150");
    // The position is part of the text searched for, which ties the check to the lock at that spot
    // and not to any sprite with the same picture.
    EXPECT_NE(node_line(dump, "Sprite Getfree.png pos=2000.00,2000.00").find("visible=0"),
              std::string::npos)
        << "car 2's lock stays off";
}

TEST(WholeGame, ThreeLoopsInOneProcessGiveEverythingBack) {
    std::string script = runner_test::kToCarSelection;
    // The flag is true only for loop 1, so the loops run false, true, false and the last one
    // follows a differently played wash in the same process.
    for (int loop = 0; loop < 3; ++loop) script += car_loop(1, loop == 1);
    runner::ScriptError error;
    std::optional<runner::Script> commands = runner::read_script(script, &error);
    ASSERT_TRUE(commands) << error.message;

    runner::Options options;
    options.headless = true;
    options.store = runner_test::fresh_dir("loops") + "/store.sqlite";
    options.probe_url = "http://127.0.0.1:9/";
    // The sink is set for the whole process, hence the reset to nullptr at the end.
    eng::set_platform_log_sink([](const std::string&, const std::string&) {});
    {
        // The inner block destroys the Runner before the sink is reset, so anything logged during
        // its teardown still lands in the silent one.
        runner::Runner runner(options, eng::start_application(), desktop::program_backends());
        ASSERT_TRUE(runner.launch());
        // The script is moved out here; commands must not be read afterwards.
        runner.play_script(std::move(*commands), true);
        runner.play_to_end();
        // More than 4500 frames must have run, so a script that stopped early can't pass for a
        // leak-free one.
        EXPECT_GT(runner.frames_run(), 3 * 1500);
    }
    eng::set_platform_log_sink(nullptr);
}

}  // namespace
