// The random-input soak: the same seed gives the same run, and a violation stops it with a
// script that replays the failure, or says that it could not be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/runner/run_support.h"

namespace {

namespace fs = std::filesystem;
using runner_test::events_of;
using runner_test::run_carwash;
using runner_test::run_carwash_args;

// The pictures of car selection's cars, which the soak's violation test takes away.
std::string pack_without_car_pictures() {
    const std::string pack = runner_test::fresh_dir("pack");
    for (const auto& entry : fs::directory_iterator(CARWASH_ASSETS_DIR))
        if (entry.path().filename().string().rfind("Level_screen_car_", 0) != 0)
            fs::copy(entry.path(), pack + "/" + entry.path().filename().string());
    return pack;
}

TEST(Monkey, SameSeedSameRunOtherSeedOtherRun) {
    const auto first = run_carwash_args({"--monkey", "3000", "--seed", "7"});
    const auto again = run_carwash_args({"--monkey", "3000", "--seed", "7"});
    const auto other = run_carwash_args({"--monkey", "3000", "--seed", "8"});
    ASSERT_EQ(first.exit_status, 0) << first.stderr_text;
    EXPECT_NE(first.stderr_text.find("3000 events"), std::string::npos) << first.stderr_text;
    EXPECT_EQ(first.trace, again.trace);
    EXPECT_NE(first.trace, other.trace);
    // Half the touches are aimed at what is drawn: the game gets past the title.
    bool reached_selection = false;
    for (const std::string& s : events_of(first.trace, "scene"))
        reached_selection = reached_selection || s == "entered LevelScreen";
    EXPECT_TRUE(reached_selection);
}

TEST(Monkey, AViolationStopsTheRunAndLeavesAReplayableScript) {
    // A pack without the car pictures: the first visit to car selection breaks the run.
    const std::string pack = pack_without_car_pictures();
    const auto run = run_carwash_args({"--monkey", "20000", "--seed", "3", "--assets", pack});
    ASSERT_EQ(run.exit_status, 1) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("a missing asset: Level_screen_car_"), std::string::npos)
        << run.stderr_text;
    const std::string script = run.dir + "/monkey-failure-seed3.script";
    ASSERT_TRUE(fs::exists(script)) << run.stderr_text;

    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    const auto replay = run_carwash(text.str(), {"--assets", pack});
    ASSERT_EQ(replay.exit_status, 0) << replay.stderr_text;
    // The replay ends where the soak stopped, with the same missing picture at the same time.
    std::string soak_missing, replay_missing;
    for (const std::string& line : run.trace)
        if (line.find(" asset-missing ") != std::string::npos && soak_missing.empty())
            soak_missing = line;
    for (const std::string& line : replay.trace)
        if (line.find(" asset-missing ") != std::string::npos && replay_missing.empty())
            replay_missing = line;
    EXPECT_FALSE(soak_missing.empty());
    EXPECT_EQ(soak_missing, replay_missing);
}

TEST(Monkey, AFailureScriptThatCannotBeWrittenIsNotAnnouncedAsWritten) {
    const std::string pack = pack_without_car_pictures();
    struct Case {
        const char* name;
        void (*block)(const std::string& path);
        const char* why;
    };
    const Case cases[] = {
        {"the disk is full", [](const std::string& path) { fs::create_symlink("/dev/full", path); },
         "(No space left on device)"},
        {"a folder stands there", [](const std::string& path) { fs::create_directory(path); },
         "(Is a directory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = runner_test::fresh_dir("monkey-blocked");
        c.block(dir + "/monkey-failure-seed3.script");
        const auto run = runner_test::run_carwash_in(
            dir, {"--monkey", "20000", "--seed", "3", "--assets", pack});
        EXPECT_EQ(run.exit_status, 1) << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("a missing asset: Level_screen_car_"), std::string::npos);
        EXPECT_EQ(run.stderr_text.find("the events so far are in"), std::string::npos)
            << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("could not be written to monkey-failure-seed3.script " +
                                       std::string(c.why)),
                  std::string::npos)
            << run.stderr_text;
    }
}

}  // namespace
