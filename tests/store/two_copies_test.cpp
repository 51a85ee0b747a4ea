// Two copies of the game on one store, as a second window would be: one is stopped on the
// title while the other plays, then goes on. It never takes back the other's progress, and
// the screen it builds afterwards shows that progress.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/runner/run_support.h"
#include "tests/store/store_support.h"
#include "tools/play/wash_script.h"

namespace {

using store_test::KilledUnlessReaped;
using store_test::rows_of;

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The opacity of car n in a dump of car selection.
std::string opacity_of(const std::vector<std::string>& dump, int n) {
    const std::string line =
        runner_test::node_line(dump, "Sprite Level_screen_car_" + std::to_string(n) + ".png");
    const size_t at = line.find("opacity=");
    return at == std::string::npos ? "none" : line.substr(at + 8, 3);
}

// The node lines of the first dump in a trace.

std::vector<std::string> first_dump(const std::vector<std::string>& trace) {
    std::vector<std::string> dump;
    for (const std::string& line : trace) {
        const size_t kind = line.find(' ');
        if (line.compare(kind + 1, 5, "node ") == 0) {
            dump.push_back(line.substr(kind + 6));
        } else if (!dump.empty()) {
            break;
        }
    }
    return dump;
}

TEST(TwoCopies, ACopyLeftOnTheTitleNeverLowersTheOthersProgress) {
    store_test::ScratchDir dir("copies");
    const std::string store = dir.path() + "/store.sqlite";
    const std::string first_dir = runner_test::fresh_dir("first-copy");
    const std::string second_dir = runner_test::fresh_dir("second-copy");

    // The first copy starts on a fresh store and waits on the title far longer than the test
    // needs to stop it; then it opens car selection and washes car 1.
    const std::string first_script =
        "wait 3000\ntap 564 247\nwait 1.1\ndump\n" + play::car_loop(1, false) + "dump\n";
    const int first = store_test::start_program(first_dir, first_script, {"--store", store});
    KilledUnlessReaped first_guard{first};
    // Its first-run writes are in the file: its store is open and read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!has(rows_of(store), "carselection7 1 0") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the first copy ended before it was stopped";

    // Meanwhile the second copy washes car 1, then car 2 (unlocking it first).
    const std::string second_script =
        std::string(runner_test::kToCarSelection) + play::car_loop(1, false) +
        "tap 930 406\nwait 1\ntap 512 384\nwait 0.5\n" + play::car_loop(2, false);
    const int second = store_test::start_program(second_dir, second_script, {"--store", store});
    const auto second_run = store_test::finish_program(second, second_dir);
    ASSERT_EQ(second_run.exit_status, 0) << second_run.stderr_text;
    ASSERT_TRUE(has(rows_of(store), "car_level 0 3"));

    ASSERT_EQ(kill(first, SIGCONT), 0);
    first_guard.reaped = true;
    const auto first_run = store_test::finish_program(first, first_dir);
    ASSERT_EQ(first_run.exit_status, 0) << first_run.stderr_text;

    // Car selection, built after the other copy's washes, shows them and car 2's unlock.
    const auto selection = first_dump(first_run.trace);
    EXPECT_EQ(opacity_of(selection, 3), "255");
    EXPECT_EQ(opacity_of(selection, 4), "150");
    EXPECT_NE(runner_test::node_line(selection, "Sprite Getfree.png pos=2000.00,2000.00")
                  .find("visible=0"),
              std::string::npos)
        << "car 2's lock is off";
    // Washing car 1 writes the larger of the stored 3 and 2, and the trace says what it wrote.
    const auto writes = runner_test::events_of(first_run.trace, "store");
    EXPECT_TRUE(has(writes, "set car_level int 3"));
    EXPECT_FALSE(has(writes, "set car_level int 2"));
    EXPECT_TRUE(has(rows_of(store), "car_level 0 3"));
    EXPECT_EQ(opacity_of(runner_test::last_dump(first_run.trace), 3), "255");
}

}  // namespace
