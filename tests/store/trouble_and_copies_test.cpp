// Where trouble and a second copy of the game meet: a copy held at its start while another
// plays on, a copy locked out of the file while another plays on, a home too small for a log
// left to grow, and a store still locked when the game ends. Every copy is the real program,
// every lock another process's, every disk a real one.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/sqlite/sqlite_store.h"
#include "tests/runner/run_support.h"
#include "tests/store/store_support.h"
#include "tools/play/wash_script.h"

namespace {

using store_test::HeldSound;
using store_test::KilledUnlessReaped;
using store_test::LockHolder;
using store_test::rows_of;
using store_test::ScratchDir;
using store_test::trace_so_far;
using store_test::wait_until;

// From launch: car 1 washed, car 2 unlocked on car selection, car 2 washed; car 3 is reached.
std::string to_car_three() {
    return std::string(runner_test::kToCarSelection) + play::car_loop(1, false) +
           "tap 930 406\nwait 1\ntap 512 384\nwait 0.5\n" + play::car_loop(2, false);
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool has_row(const std::string& store, const std::string& row) {
    return has(rows_of(store), row);
}

// Whether a copy has set the store up, looked at without making the file.
bool has_table(const std::string& store) {
    std::error_code ignored;
    return std::filesystem::file_size(store, ignored) > 0 &&
           store_test::raw_query(store, "SELECT count(*) FROM sqlite_master WHERE name = 'kv'") ==
               "1";
}

// Ends a windowed copy as the desktop does (SIGTERM) and collects what it left.
store_test::ProgramRun close_window(KilledUnlessReaped& window, const std::string& dir) {
    kill(window.pid, SIGTERM);
    window.reaped = true;
    return store_test::finish_program(window.pid, dir);
}

// The opacity of car n and whether car n's lock shows, in the last dump of car selection.
std::string car_in_last_dump(const std::vector<std::string>& trace, int n) {
    const auto dump = runner_test::last_dump(trace);
    const std::string car =
        runner_test::node_line(dump, "Sprite Level_screen_car_" + std::to_string(n) + ".png");
    const size_t at = car.find("opacity=");
    return at == std::string::npos ? "none" : car.substr(at + 8, 3);
}

TEST(TroubleAndCopies, AFirstRunHeldAtItsStartLeavesWhatAnotherCopyReached) {
    ScratchDir dir("held-first-run");
    const std::string store = dir.path() + "/store.sqlite";
    const std::string window_dir = runner_test::fresh_dir("held-window");
    const std::string other_dir = runner_test::fresh_dir("other-copy");

    // The window opens the fresh store, then waits for its sound device.
    HeldSound sound(window_dir);
    KilledUnlessReaped window{store_test::start_window(
        window_dir, std::string("wait 0.5\n") + runner_test::kToCarSelection + "dump\n",
        {"--store", store}, sound.environment())};
    ASSERT_TRUE(wait_until([&] { return has_table(store); }, 30))
        << "the window did not open its store";
    ASSERT_TRUE(rows_of(store).empty());

    // Meanwhile another copy starts on the same store and reaches car 3, unlocking car 2.
    const int other = store_test::start_program(other_dir, to_car_three(), {"--store", store});
    const auto other_run = store_test::finish_program(other, other_dir);
    ASSERT_EQ(other_run.exit_status, 0) << other_run.stderr_text;
    ASSERT_TRUE(has_row(store, "car_level 0 3"));
    ASSERT_TRUE(has_row(store, "carselection2 1 1"));

    // The window launches now, from what it read before the other copy played.
    sound.let_go();
    ASSERT_TRUE(
        wait_until([&] { return !runner_test::last_dump(trace_so_far(window_dir)).empty(); }, 60))
        << "the window never reached car selection";
    const auto run = close_window(window, window_dir);
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_TRUE(has_row(store, "car_level 0 3"));
    EXPECT_TRUE(has_row(store, "carselection2 1 1"));
    EXPECT_EQ(rows_of(store).size(), 8u);
    // The trace says the one write the first run made: every other key it found present.
    const auto writes = runner_test::events_of(run.trace, "store");
    EXPECT_EQ(writes, (std::vector<std::string>{"set temp int 1", "flush"}));
    EXPECT_EQ(car_in_last_dump(run.trace, 3), "255") << "car 3 is reached in the window too";
}

TEST(TroubleAndCopies, AWindowLockedOutAtStartNeverLowersAnotherCopysProgress) {
    ScratchDir dir("locked-out");
    const std::string store = dir.path() + "/store.sqlite";
    // A store as the game sets one up, with nothing in it yet.
    eng::SqliteStore::open(store);
    const std::string window_dir = runner_test::fresh_dir("locked-window");
    const std::string other_dir = runner_test::fresh_dir("other-copy");

    // Another connection holds the write lock while the window starts and runs its first run.
    LockHolder lock(store, "BEGIN IMMEDIATE");
    ASSERT_TRUE(lock.holding());
    // The window plays on the title, then washes car 1 (and stops at car 1's completion).
    const std::string window_script = std::string("wait 1\n") + runner_test::kToCarSelection +
                                      "tap 512 384\nwait 14.5\n" + play::wash_script(1) +
                                      "wait 0.5\ndump\n";
    KilledUnlessReaped window{
        store_test::start_window(window_dir, window_script, {"--store", store})};
    ASSERT_TRUE(wait_until(
        [&] {
            return has(runner_test::events_of(trace_so_far(window_dir), "store"),
                       "set carselection7 bool false");
        },
        60))
        << "the window did not ask for its first-run writes";
    EXPECT_TRUE(rows_of(store).empty()) << "they wait behind the lock";
    // Held while the lock goes and the other copy plays: the window writes nothing meanwhile.
    ASSERT_EQ(kill(window.pid, SIGSTOP), 0);
    lock.let_go();

    // The other copy reaches car 3 and unlocks car 2 before the window's wash.
    const int other = store_test::start_program(other_dir, to_car_three(), {"--store", store});
    const auto other_run = store_test::finish_program(other, other_dir);
    ASSERT_EQ(other_run.exit_status, 0) << other_run.stderr_text;
    ASSERT_TRUE(has_row(store, "car_level 0 3"));
    ASSERT_FALSE(has(runner_test::events_of(trace_so_far(window_dir), "scene"), "entered Dress_up"))
        << "the window washed too early for this test to mean anything";
    ASSERT_EQ(kill(window.pid, SIGCONT), 0);

    ASSERT_TRUE(
        wait_until([&] { return !runner_test::last_dump(trace_so_far(window_dir)).empty(); }, 90))
        << "the window never finished its wash";
    const auto run = close_window(window, window_dir);
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_TRUE(has_row(store, "car_level 0 3"));
    EXPECT_TRUE(has_row(store, "carselection2 1 1"));
    EXPECT_TRUE(has_row(store, "carselection3 1 0"));
    EXPECT_TRUE(has_row(store, "temp 0 1"));
    EXPECT_TRUE(has(runner_test::events_of(run.trace, "store"), "set car_level int 3"))
        << "the wash writes the larger of what the file holds and its own";
    EXPECT_NE(run.stderr_text.find("takes writes again"), std::string::npos) << run.stderr_text;
}

TEST(TroubleAndCopies, OnAHomeOfAHundredKilobytesAWholeGamesProgressIsKept) {
    store_test::SmallDisk home(100 * 1024);
    if (!home.problem().empty()) GTEST_SKIP() << home.problem();
    const std::string run_dir = runner_test::fresh_dir("small-home");
    // No --store: the player's own store, in the small home.
    const std::string script = to_car_three() + "dump\n";
    std::vector<std::pair<std::string, std::string>> environment = {{"HOME", home.path()},
                                                                    {"XDG_DATA_HOME", ""}};
    const int pid = store_test::start_program(run_dir, script, {}, environment);
    const auto run = store_test::finish_program(pid, run_dir);
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(run.stderr_text.find("store:"), std::string::npos) << run.stderr_text;
    const std::string store = home.path() + "/.local/share/carwash/store.sqlite";
    EXPECT_TRUE(has_row(store, "car_level 0 3"));
    EXPECT_TRUE(has_row(store, "carselection2 1 1"));
}

TEST(TroubleAndCopies, AWriteStillNotKeptWhenTheGameEndsIsSaidAndTheRunFails) {
    ScratchDir dir("lost-at-end");
    const std::string store = dir.path() + "/store.sqlite";
    const std::string run_dir = runner_test::fresh_dir("lost-run");
    // The copy, with car 2 reached, waits on the title long enough to be stopped, then
    // unlocks car 2.
    const std::string script = std::string("wait 3000\ntap 564 247\nwait 1.1\n") +
                               "tap 930 406\nwait 1\ntap 512 384\nwait 0.5\n";
    KilledUnlessReaped copy{store_test::start_program(
        run_dir, script, {"--store", store, "--set", "temp=int:1", "--set", "car_level=int:2"})};
    ASSERT_TRUE(wait_until([&] { return has_row(store, "car_level 0 2"); }, 30));
    ASSERT_EQ(kill(copy.pid, SIGSTOP), 0);
    // Another connection takes the write lock, and keeps it past the copy's end.
    LockHolder lock(store, "BEGIN IMMEDIATE");
    ASSERT_TRUE(lock.holding());
    ASSERT_EQ(kill(copy.pid, SIGCONT), 0);
    copy.reaped = true;
    const auto run = store_test::finish_program(copy.pid, run_dir);
    EXPECT_EQ(run.exit_status, 1) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("did not keep carselection2 bool true: that progress is lost"),
              std::string::npos)
        << run.stderr_text;
    EXPECT_FALSE(has_row(store, "carselection2 1 1"));
}

}  // namespace
