// The random-input soak: the same seed gives the same run on every build, long soaks play the
// whole game and say what they covered, and a violation stops the run with a script that
// replays the failure, or says that it could not be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "soak/monkey.h"
#include "tests/runner/run_support.h"

namespace {

namespace fs = std::filesystem;
using runner_test::events_of;
using runner_test::run_carwash;
using runner_test::run_carwash_args;

// The figures of the soak's "covered" line on stderr, by name ("Dress_up", "washes completed",
// "cars unlocked", "drive-offs", "\"car_level\"").
std::map<std::string, long> coverage_of(const std::string& stderr_text) {
    std::map<std::string, long> figures;
    const std::string marker = "carwash: monkey: covered scenes entered ";
    const size_t start = stderr_text.find(marker);
    if (start == std::string::npos) return figures;
    std::string line = stderr_text.substr(start + marker.size());
    line = line.substr(0, line.find('\n'));
    // "A 1, B 2; c d 3; ..." : each item ends with its number.
    std::string item;
    std::istringstream items(line);
    while (std::getline(items, item, ';')) {
        std::istringstream parts(item);
        for (std::string part; std::getline(parts, part, ',');) {
            const size_t space = part.find_last_of(' ');
            const size_t first = part.find_first_not_of(' ');
            figures[part.substr(first, space - first)] = std::stol(part.substr(space + 1));
        }
    }
    return figures;
}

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

// Its script, a line of comment and one line an event, must be read back within a script's
// bounds: the soak takes no more events than that allows.
TEST(Monkey, TakesNoMoreEventsThanItsScriptCanReplay) {
    static_assert(runner::kMostMonkeyEvents + 1 <= runner::kMostScriptLines);
    const auto run = run_carwash_args({"--monkey", "1000001", "--seed", "3"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.stderr_text.find("--monkey takes at most 1000000 events, so that the script of "
                                   "its events can be replayed; not \"1000001\""),
              std::string::npos)
        << run.stderr_text;
    EXPECT_TRUE(run.trace.empty());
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

TEST(Monkey, PlaysTheWholeLoopAndSaysWhatItCovered) {
    const auto run = run_carwash_args({"--monkey", "3000", "--seed", "11"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const std::map<std::string, long> covered = coverage_of(run.stderr_text);
    ASSERT_FALSE(covered.empty()) << run.stderr_text;

    // Every screen, and the figures are the trace's own: each entered scene, each wash's
    // progress write (once a wash, in its frame), each car's first unlock.
    std::map<std::string, long> entered;
    for (const std::string& s : events_of(run.trace, "scene"))
        if (s.rfind("entered ", 0) == 0) ++entered[s.substr(8)];
    for (const char* screen :
         {"Loading_Screen", "MainScreen", "LevelScreen", "Walk_car", "Dress_up"}) {
        EXPECT_GE(covered.at(screen), 1) << screen;
        EXPECT_EQ(covered.at(screen), entered[screen]) << screen;
    }
    std::set<std::string> wash_frames, unlocked;
    std::string last_progress;
    for (const std::string& line : run.trace) {
        std::istringstream words(line);
        std::string t, kind, op, key, type, value;
        words >> t >> kind >> op >> key >> type >> value;
        if (kind != "store" || op != "set" || t == "0.000") continue;
        if (key == "car_level") {
            wash_frames.insert(t);
            last_progress = value;
        }
        if (key.rfind("carselection", 0) == 0 && value == "true") unlocked.insert(key);
    }
    EXPECT_GE(covered.at("washes completed"), 1);
    EXPECT_EQ(covered.at("washes completed"), static_cast<long>(wash_frames.size()));
    EXPECT_GE(covered.at("cars unlocked"), 1);
    EXPECT_EQ(covered.at("cars unlocked"), static_cast<long>(unlocked.size()));
    EXPECT_GE(covered.at("drive-offs"), 1);
    EXPECT_LE(covered.at("drive-offs"), covered.at("washes completed"));
    EXPECT_EQ(std::to_string(covered.at("\"car_level\"")), last_progress);
}

TEST(SoakRandom, SameSeedDrawsTheSameNumbersOnEveryStandardLibrary) {
    // The engine's output is fixed by the C++ standard and the mapping to a range is the
    // soak's own, so these are the numbers on every build. A standard distribution in its
    // place would draw others here: 67 3 22 67 ... with libstdc++'s, 54 96 98 81 ... with
    // libc++'s, which the web build uses.
    soak::SoakRandom random(5);
    std::vector<std::uint64_t> drawn;
    for (int i = 0; i < 8; ++i) drawn.push_back(random.below(100));
    for (int i = 0; i < 4; ++i) drawn.push_back(random.below(3));
    // Nearly half the engine's values are drawn again for this range.
    for (int i = 0; i < 4; ++i) drawn.push_back(random.below((std::uint64_t{1} << 63) + 1));
    for (int i = 0; i < 2; ++i) drawn.push_back(random.below(1));
    const std::vector<std::uint64_t> expected = {42,
                                                 28,
                                                 0,
                                                 98,
                                                 44,
                                                 57,
                                                 31,
                                                 89,
                                                 0,
                                                 1,
                                                 1,
                                                 2,
                                                 5159397463411513789u,
                                                 5219275217223161993u,
                                                 5534453278007962153u,
                                                 2717802599851597861u,
                                                 0,
                                                 0};
    EXPECT_EQ(drawn, expected);
}

}  // namespace
