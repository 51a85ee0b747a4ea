// Launch, the first-run defaults, the background/foreground pair and the polling of the
// host's view scale, seen through the real program's trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/runner/run_support.h"

namespace {

using runner_test::events_of;
using runner_test::run_carwash;

using runner_test::at;

// The match is on the whole string, so a line that merely contains `want` does not count.
bool has_line(const std::vector<std::string>& lines, const std::string& want) {
    return std::find(lines.begin(), lines.end(), want) != lines.end();
}

// Order and flushes are both part of the check: each of the eight keys is flushed before the next
// is set. The --help test removes the car_level pair by its index, so a key added or moved near
// the top has to be followed there.
const std::vector<std::string> kFirstRunWrites = {
    "set temp int 1",
    "flush",
    "set car_level int 1",
    "flush",
    "set carselection2 bool false",
    "flush",
    "set carselection3 bool false",
    "flush",
    "set carselection4 bool false",
    "flush",
    "set carselection5 bool false",
    "flush",
    "set carselection6 bool false",
    "flush",
    "set carselection7 bool false",
    "flush",
};

TEST(Launch, FirstRunDefaultsUnlessTempIsOne) {
    struct Case {
        std::vector<std::string> args;
        bool writes_defaults;
    };
    const Case cases[] = {
        {{}, true},                           // fresh store
        {{"--set", "temp=int:1"}, false},     // a later launch
        {{"--set", "temp=int:2"}, true},      // anything but 1 is a first run
        {{"--set", "temp=bool:true"}, true},  // a boolean is not the integer 1
    };
    for (const Case& c : cases) {
        const auto run = run_carwash("frames 1\n", c.args);
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        const auto writes = events_of(run.trace, "store");
        // The whole list is compared, so a later launch must cause no store event at all, not even
        // a lone flush.
        EXPECT_EQ(writes, c.writes_defaults ? kFirstRunWrites : std::vector<std::string>{})
            << (c.args.empty() ? "fresh" : c.args[1]);
    }
}

TEST(Launch, HelpsPresetExampleReachesEveryCarOnAFreshStore) {
    // --help's own example, taken from its text and played on a fresh store: the first run
    // writes its marker and the locks, and leaves the preset progress alone, so all eight cars
    // are reached.
    const std::string dir = runner_test::fresh_dir("help");
    const auto help = runner_test::run_carwash_in(dir, {"--help"}, dir + "/help.txt");
    ASSERT_EQ(help.exit_status, 0) << help.stderr_text;
    std::ifstream in(dir + "/help.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The same text is passed as arguments below. If the example in the help changes, both places
    // have to change, or the test no longer plays what the help promises.
    const std::string example = "--set car_level=int:9";
    ASSERT_NE(text.find(example), std::string::npos) << text;

    const auto run = run_carwash(std::string(runner_test::kToCarSelection) + "dump\n",
                                 {"--set", "car_level=int:9"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    std::vector<std::string> without_progress = kFirstRunWrites;
    // Erases the half-open range 2 to 4, which is "set car_level int 1" and its flush, and leaves
    // 14 of the 16 lines. A preset car_level must not be reset to 1.
    without_progress.erase(without_progress.begin() + 2, without_progress.begin() + 4);
    EXPECT_EQ(events_of(run.trace, "store"), without_progress);
    const std::string car8 =
        runner_test::node_line(runner_test::last_dump(run.trace), "Sprite Level_screen_car_8.png");
    EXPECT_NE(car8.find("opacity=255"), std::string::npos) << car8;
}

TEST(Launch, AnUnusableStoreStillStartsTheGame) {
    const std::string dir = runner_test::fresh_dir("store-dir");
    // A directory under the store's own name cannot be opened as a database file, which makes the
    // store fail without touching permissions.
    std::filesystem::create_directories(dir + "/store.sqlite");
    const auto run = run_carwash("wait 1\n", {"--store", dir + "/store.sqlite"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    // The game finds no temp value, so it goes through the first-run writes although nothing can
    // be kept.
    EXPECT_EQ(events_of(run.trace, "store"), kFirstRunWrites);
    EXPECT_NE(run.stderr_text.find("store"), std::string::npos) << "nothing said about the store";
    // What stands in the store's place is not a file: it is left exactly where it is.
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/store.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/store.sqlite.damaged-1"));
}

TEST(Launch, StepsInOrder) {
    const auto run = run_carwash("frames 1\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    std::vector<std::string> frame0;
    // Keeps what happened at time zero. rfind with position 0 is a prefix test, and "0.000 " is
    // six characters, hence substr(6). Store lines are dropped because the first-run test covers
    // them, and asset-missing lines so that the result does not hang on which pictures are
    // present.
    for (const std::string& line : run.trace)
        if (line.rfind("0.000 ", 0) == 0 && line.find(" store ") == std::string::npos &&
            line.find(" asset-missing ") == std::string::npos)
            frame0.push_back(line.substr(6));
    const std::vector<std::string> expected = {
        "log iphone1",
        "audio music celebrity_mainsound.mp3 loop",
        "audio music-volume 0.50",
        "audio effects-volume 1.00",
        "input on",
        "http get http://127.0.0.1:9/",
        "scene run Loading_Screen",
        "scene entered Loading_Screen",
    };
    // Comparing the whole vector makes an extra, missing or swapped step fail, not just a wrong
    // one.
    EXPECT_EQ(frame0, expected);
}

TEST(Launch, DeviceLinesFollowTheFrameSize) {
    struct Case {
        const char* window;
        std::vector<std::string> lines;
    };
    // Only the two portrait sizes log a first line of their own; "iphone1" ends the list for each
    // size, so 640x1136 has it twice.
    const Case cases[] = {
        {"320x568", {"iphone", "iphone1"}},
        {"640x1136", {"iphone1", "iphone1"}},
        {"1024x768", {"iphone1"}},
        {"568x320", {"iphone1"}},
    };
    for (const Case& c : cases) {
        const auto run = run_carwash("frames 1\n", {"--window", c.window});
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        EXPECT_EQ(at(run.trace, "0.000", "log"), c.lines) << c.window;
    }
}

TEST(Lifecycle, BackgroundPausesEverythingAndForegroundResumesInTheSameOrder) {
    // Steps are 1/60 s. The first wait ends at frame 60, background takes frame 61 (1.017), the
    // long wait covers frames 62 to 1261, and foreground takes frame 1262 (21.033).
    const auto run = run_carwash("wait 1\nbackground\nwait 20\nforeground\nwait 1\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(at(run.trace, "1.017", "director"), std::vector<std::string>{"pause"});
    std::vector<std::string> order;
    // The leading hyphen matters: "-music" finds pause-music and resume-music but not the launch's
    // "music-volume", and "-effects" likewise passes over "effects-volume".
    for (const std::string& line : run.trace)
        if (line.find(" director ") != std::string::npos ||
            line.find("-music") != std::string::npos || line.find("-effects") != std::string::npos)
            order.push_back(line);
    const std::vector<std::string> expected = {
        "1.017 director pause",   "1.017 audio pause-music",   "1.017 audio pause-effects",
        "21.033 director resume", "21.033 audio resume-music", "21.033 audio resume-effects",
    };
    EXPECT_EQ(order, expected);
    // Twenty seconds in the background do not count: the loading screen is still there, and
    // its change to the main screen comes 10 s of running time after launch.
    EXPECT_TRUE(at(run.trace, "10.000", "scene").empty());
    // The two events are the launch's own "run" and "entered" for the loading screen; a third
    // would mean that paused time had been counted.
    EXPECT_TRUE(events_of(run.trace, "scene").size() == 2u) << "the screen changed while paused";
}

TEST(ViewScale, HostAnsweringOneKeepsPollingEveryFrame) {
    const auto run = run_carwash("wait 6\ndump\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto hosts = events_of(run.trace, "host");
    // Polling starts 5 s in (frame 301) and asks once a frame up to frame 360.
    EXPECT_EQ(std::count(hosts.begin(), hosts.end(), "getScaleLevel ()F"), 60);
    // Frame 301 is 301/60 = 5.017 s. The check at 5.000 pins the other side: frame 300 must not
    // ask yet.
    EXPECT_TRUE(has_line(at(run.trace, "5.017", "log"), "continues call= 1.000000"));
    EXPECT_TRUE(at(run.trace, "5.000", "host").empty());
    // A factor of 1 never leads on to the scaling step, so its log line must not appear anywhere
    // in the run.
    for (const std::string& log : events_of(run.trace, "log"))
        EXPECT_EQ(log.find("velkor_VIEW_SCALE"), std::string::npos);
}

TEST(ViewScale, FactorKnownAtTheFirstPollScalesTheLoadingScreenOverOneSecond) {
    // The scaling starts at 5.050 and lasts one second, so a dump at 7.5 s shows its end value and
    // not a point on the way.
    const auto run = run_carwash("wait 7.5\ndump\n", {"--host-scale", "0.9"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    // The factor moves through three frames in a row: fetched in 301, found to be non-zero in 302
    // (5.033), applied in 303 (5.050).
    EXPECT_EQ(at(run.trace, "5.017", "log"),
              (std::vector<std::string>{"Get Scale Height 0.900000", "continues call= 0.900000"}));
    EXPECT_EQ(at(run.trace, "5.033", "log"), std::vector<std::string>{"not zero call= 0.900000"});
    EXPECT_EQ(at(run.trace, "5.050", "log"),
              std::vector<std::string>{"velkor_VIEW_SCALE= 0.900000"});
    // The layer is the second node of the dump, so the size check has to come before nodes[1].
    // Only the vertical scale changes.
    const auto nodes = events_of(run.trace, "node");
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_NE(nodes[1].find("Layer Loading_Screen pos=0.00,0.00 scale=1.00,0.90"),
              std::string::npos)
        << nodes[1];
}

TEST(ViewScale, FactorArrivingLaterIsTakenAtThatFrame) {
    const auto run = run_carwash("wait 6\nhost-scale 0.9\nwait 1\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    // Frame 360 is the last poll to get the old answer; frame 361 gets the new one, and the same
    // three-frame sequence follows from there.
    EXPECT_EQ(at(run.trace, "6.000", "log"),
              (std::vector<std::string>{"Get Scale Height 1.000000", "continues call= 1.000000"}));
    EXPECT_EQ(at(run.trace, "6.017", "log"),
              (std::vector<std::string>{"Get Scale Height 0.900000", "continues call= 0.900000"}));
    EXPECT_EQ(at(run.trace, "6.033", "log"), std::vector<std::string>{"not zero call= 0.900000"});
    EXPECT_EQ(at(run.trace, "6.050", "log"),
              std::vector<std::string>{"velkor_VIEW_SCALE= 0.900000"});
}

TEST(ViewScale, NextScreenTakesAKnownFactorOnItsFirstPollWithoutAskingTheHost) {
    // The main screen's scaling starts at 10.050 and needs a second, so 11.1 s is just past its
    // end.
    const auto run = run_carwash("wait 11.1\ndump\n", {"--host-scale", "0.9"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto hosts = events_of(run.trace, "host");
    // The single call is the loading screen's. The factor outlives that screen, which is why the
    // log at 10.033 has no "Get Scale Height" line.
    EXPECT_EQ(std::count(hosts.begin(), hosts.end(), "getScaleLevel ()F"), 1);
    // The main screen runs from 10 s: its 0 s delay fires the next frame, the poll it
    // schedules the frame after, and the scale one frame later.
    EXPECT_EQ(at(run.trace, "10.033", "log"), std::vector<std::string>{"not zero call= 0.900000"});
    EXPECT_EQ(at(run.trace, "10.050", "log"),
              std::vector<std::string>{"velkor_VIEW_SCALE= 0.900000"});
    const auto nodes = events_of(run.trace, "node");
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_NE(nodes[1].find("Layer MainScreen pos=0.00,0.00 scale=1.00,0.90"), std::string::npos)
        << nodes[1];
}

TEST(Host, NoHostMeansEveryLookupFailsAndTheGameGoesOn) {
    // 5.1 s is 306 frames, just past the first poll at frame 301, so the scale lookup has been
    // tried; the back key then brings the dialog lookup.
    const auto run = run_carwash("wait 5.1\nback\n", {"--no-host"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    // A failed lookup is traced as "host-missing", a separate kind from "host", so the one list
    // must be empty while the other holds both calls.
    EXPECT_TRUE(events_of(run.trace, "host").empty());
    const auto missing = events_of(run.trace, "host-missing");
    EXPECT_TRUE(has_line(missing, "getScaleLevel ()F"));
    EXPECT_TRUE(has_line(missing, "extiDialog ()V"));
    for (const std::string& log : events_of(run.trace, "log"))
        EXPECT_EQ(log.find("Get Scale Height"), std::string::npos);
}

TEST(Stats, EachScenesStepTimesAtExitAndTheTraceAsWithout) {
    const std::string script = "wait 11\n";
    const auto plain = run_carwash(script);
    const auto with_stats = run_carwash(script, {"--stats"});
    ASSERT_EQ(with_stats.exit_status, 0) << with_stats.stderr_text;
    // Equality of the full traces relies on the simulated clock: the same script gives the same
    // times, however long the steps really took.
    EXPECT_EQ(with_stats.trace, plain.trace) << "--stats only adds what it prints";
    const std::string& said = with_stats.stderr_text;
    EXPECT_NE(said.find("per scene, the time each frame's step took"), std::string::npos) << said;
    // Every frame after the launch is counted once, under the scene that ran it.
    long frames = 0;
    for (const char* scene : {"Loading_Screen", "MainScreen"}) {
        const size_t line = said.find(std::string("carwash: stats:   ") + scene);
        ASSERT_NE(line, std::string::npos) << scene << " has a line:\n" << said;
        // The count follows the 18 characters of "carwash: stats:   " and a name column 16 wide.
        // stol skips the padding and stops after the digits. A change to the column width in the
        // printout must be made here too.
        frames += std::stol(said.substr(line + 18 + 16));
    }
    // 11 s at 60 frames a second. Summing over both scenes leaves open which of them the frame of
    // the change at 10 s is counted under.
    EXPECT_EQ(frames, 660);
}

}  // namespace
