// The first launch: two copies started at once on one fresh store both end with one good
// store, and a first launch killed between "temp" and "car_level" still leaves car 1 to
// play, as does any stored "car_level" that is not a car.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/sqlite/sqlite_store.h"
#include "state/game_state.h"
#include "tests/runner/run_support.h"
#include "tests/store/store_support.h"

namespace {

using store_test::names_in;
using store_test::rows_of;
using store_test::ScratchDir;

const std::vector<std::string> kFirstRunRows = {
    "car_level 0 1",     "carselection2 1 0", "carselection3 1 0", "carselection4 1 0",
    "carselection5 1 0", "carselection6 1 0", "carselection7 1 0", "temp 0 1",
};

bool anything_set_aside(const std::string& dir) {
    for (const std::string& name : names_in(dir))
        if (name.find(".damaged") != std::string::npos) return true;
    return false;
}

// One launch's store work as the game does it at start, in a child that waits on `go` to
// start with its twin. Exits 0 when the store saved every write without a word in the log.
[[noreturn]] void launch_when_told(const std::string& path, int go) {
    char ignored;
    while (read(go, &ignored, 1) > 0) {
    }
    int complaints = 0;
    eng::set_platform_log_sink([&](const std::string&, const std::string&) { ++complaints; });
    bool saved = false;
    {
        auto store = eng::SqliteStore::open(path);
        write_first_run_defaults(*store);
        auto* on_disk = dynamic_cast<eng::SqliteStore*>(store.get());
        saved = on_disk && on_disk->saving();
    }
    _exit(saved && complaints == 0 ? 0 : 1);
}

TEST(TwoFirstLaunches, OnOneFreshStoreBothEndWithOneGoodStore) {
    // Before trouble and damage were told apart, one round in three to seven set a copy
    // aside; two copies switching one fresh file to WAL clashed about once in a hundred.
    constexpr int kRounds = 200;
    ScratchDir dir("twins");
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        const std::string folder = dir.path() + "/" + std::to_string(round);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        const std::string path = folder + "/store.sqlite";
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t twins[2];
        for (pid_t& twin : twins) {
            twin = fork();
            ASSERT_GE(twin, 0);
            if (twin == 0) {
                close(go[1]);
                launch_when_told(path, go[0]);
            }
        }
        close(go[0]);
        close(go[1]);  // both start now
        for (pid_t twin : twins) {
            int status = 0;
            waitpid(twin, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "a launch did not save, or logged trouble";
        }
        ASSERT_EQ(rows_of(path), kFirstRunRows);
        ASSERT_FALSE(anything_set_aside(folder));
    }
}

TEST(TwoFirstLaunches, OfTheRealProgramBothEndWithOneGoodStore) {
    constexpr int kRounds = 10;
    ScratchDir dir("twin-programs");
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        const std::string path = dir.path() + "/store-" + std::to_string(round) + ".sqlite";
        std::vector<std::string> folders;
        std::vector<int> pids;
        for (const char* twin : {"a", "b"}) {
            folders.push_back(dir.path() + "/" + std::to_string(round) + twin);
            ASSERT_EQ(mkdir(folders.back().c_str(), 0755), 0);
            pids.push_back(
                store_test::start_program(folders.back(), "frames 1\n", {"--store", path}));
        }
        for (size_t i = 0; i < pids.size(); ++i) {
            const auto run = store_test::finish_program(pids[i], folders[i]);
            EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
            EXPECT_EQ(run.stderr_text.find("store"), std::string::npos) << run.stderr_text;
        }
        ASSERT_EQ(rows_of(path), kFirstRunRows);
        ASSERT_FALSE(anything_set_aside(dir.path()));
    }
}

// Forwards to a store, and kills the process the moment `key` is about to be written: a
// first launch cut short at an exact point.
class DiesBeforeWriting final : public eng::KeyValueStore {
  public:
    DiesBeforeWriting(eng::KeyValueStore& store, std::string key)
        : store_(store), key_(std::move(key)) {}
    int get_int(const std::string& key) override { return store_.get_int(key); }
    bool get_bool(const std::string& key) override { return store_.get_bool(key); }
    bool has_int(const std::string& key) override { return store_.has_int(key); }
    bool has_bool(const std::string& key) override { return store_.has_bool(key); }
    void set_int(const std::string& key, int value) override {
        die_at(key);
        store_.set_int(key, value);
    }
    int raise_int(const std::string& key, int at_least) override {
        die_at(key);
        return store_.raise_int(key, at_least);
    }
    bool set_int_if_absent(const std::string& key, int value) override {
        die_at(key);
        return store_.set_int_if_absent(key, value);
    }
    bool set_bool_if_absent(const std::string& key, bool value) override {
        die_at(key);
        return store_.set_bool_if_absent(key, value);
    }
    void refresh() override { store_.refresh(); }
    void set_bool(const std::string& key, bool value) override {
        die_at(key);
        store_.set_bool(key, value);
    }
    void flush() override { store_.flush(); }
    std::vector<std::string> close() override { return store_.close(); }

  private:
    void die_at(const std::string& key) {
        if (key == key_) raise(SIGKILL);
    }
    eng::KeyValueStore& store_;
    std::string key_;
};

// The opacities of car 1 to 8 in the last dump of car selection.
std::vector<int> car_opacities(const std::vector<std::string>& trace) {
    const auto dump = runner_test::last_dump(trace);
    std::vector<int> out;
    for (int n = 1; n <= 8; ++n) {
        const std::string line =
            runner_test::node_line(dump, "Sprite Level_screen_car_" + std::to_string(n) + ".png");
        const size_t at = line.find("opacity=");
        out.push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + 8)));
    }
    return out;
}

const std::vector<int> kOnlyCarOne = {255, 150, 150, 150, 150, 150, 150, 150};

// Car selection, its dump, then a tap on car 1 and the second until the drive-in.
const std::string kPickCarOne =
    std::string(runner_test::kToCarSelection) + "dump\ntap 512 384\nwait 1.1\n";

TEST(InterruptedFirstLaunch, KilledBetweenTempAndCarLevelStillLeavesCarOneToPlay) {
    ScratchDir dir("killed");
    const std::string path = dir.path() + "/store.sqlite";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        eng::set_platform_log_sink([](const std::string&, const std::string&) {});
        auto store = eng::SqliteStore::open(path);
        DiesBeforeWriting dies(*store, "car_level");
        write_first_run_defaults(dies);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(rows_of(path), std::vector<std::string>{"temp 0 1"});

    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE("later launch " + std::to_string(launch));
        const auto run = runner_test::run_carwash(kPickCarOne, {"--store", path});
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        EXPECT_EQ(car_opacities(run.trace), kOnlyCarOne);
        const auto scenes = runner_test::events_of(run.trace, "scene");
        EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "replace Walk_car fade-down-tiles 1.00"),
                  1)
            << "car 1 starts";
        EXPECT_TRUE(runner_test::events_of(run.trace, "store").empty());
        EXPECT_EQ(rows_of(path), std::vector<std::string>{"temp 0 1"})
            << "the stored value is left as it is until the next write";
    }
}

TEST(InterruptedFirstLaunch, StoredProgressThatIsNotACarCountsAsCarOne) {
    struct Case {
        const char* stored;
        const char* row;  // the "car_level" row as SQL; null: none
        bool said;        // a log line names the key
    };
    const Case kCases[] = {
        {"missing", nullptr, false},
        {"0", "('car_level', 0, 0)", false},
        {"below 1", "('car_level', 0, -3)", false},
        {"a boolean", "('car_level', 1, 1)", false},
        {"not a whole number", "('car_level', 0, 2.5)", true},
        {"2^32 + 3, which narrowing would turn into 3", "('car_level', 0, 4294967299)", true},
        {"text", "('car_level', 0, 'three')", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        ScratchDir dir("progress");
        const std::string path = dir.path() + "/store.sqlite";
        store_test::make_store(
            path, std::string("('temp', 0, 1)") + (c.row ? ", " : "") + (c.row ? c.row : ""));
        const auto rows = rows_of(path);
        const auto run = runner_test::run_carwash(kPickCarOne, {"--store", path});
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        EXPECT_EQ(car_opacities(run.trace), kOnlyCarOne);
        const auto scenes = runner_test::events_of(run.trace, "scene");
        EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "replace Walk_car fade-down-tiles 1.00"),
                  1);
        EXPECT_EQ(run.stderr_text.find("\"car_level\"") != std::string::npos, c.said)
            << run.stderr_text;
        EXPECT_EQ(rows_of(path), rows) << "left as it is until the next write";
    }
}

// A marker that went missing or was damaged (the app's data half cleared, a file edited by
// hand) makes the launch a first run, but the first run fills only what the game cannot read:
// progress and unlocks it can still read stay.
TEST(DamagedMarker, TheFirstRunFillsOnlyWhatIsAbsentOrUnreadable) {
    struct Case {
        const char* marker;
        const char* row;  // the "temp" row as SQL; null: none
    };
    const Case kCases[] = {
        {"missing", nullptr},
        {"text", "('temp', 0, 'one')"},
        {"another number", "('temp', 0, 2)"},
        {"a boolean", "('temp', 1, 1)"},
    };
    // Car 4 reached and car 3 unlocked; car 5's key holds an integer and car 6's text, neither
    // of which the game can read as an unlock.
    const std::string kProgress =
        "('car_level', 0, 4), ('carselection3', 1, 1), ('carselection5', 0, 1), "
        "('carselection6', 1, 'yes')";
    const std::vector<std::string> kFilled = {
        "set temp int 1",
        "flush",
        "set carselection2 bool false",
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
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("temp ") + c.marker);
        ScratchDir dir("marker");
        const std::string path = dir.path() + "/store.sqlite";
        store_test::make_store(path, kProgress + (c.row ? std::string(", ") + c.row : ""));
        const auto run = runner_test::run_carwash(
            std::string(runner_test::kToCarSelection) + "dump\n", {"--store", path});
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        EXPECT_EQ(runner_test::events_of(run.trace, "store"), kFilled);
        EXPECT_EQ(car_opacities(run.trace),
                  (std::vector<int>{255, 255, 255, 255, 150, 150, 150, 150}));
        EXPECT_EQ(rows_of(path), (std::vector<std::string>{"car_level 0 4", "carselection2 1 0",
                                                           "carselection3 1 1", "carselection4 1 0",
                                                           "carselection5 1 0", "carselection6 1 0",
                                                           "carselection7 1 0", "temp 0 1"}));
    }
}

}  // namespace
