// The game in a real window ends when SIGTERM (logging out, `kill`) or SIGINT (Ctrl-C in its
// terminal) asks it to, as closing its window does: within a step, whatever it was waiting
// for, with its store whole and holding everything the game wrote. (The window once slept until
// the next step was due, and read the signal's flag only when the sleep ended.) Runs the real
// program under the display the tests were given, else an Xvfb they start.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "tests/display/display_support.h"

namespace display_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The store's rows, key to value, read with a connection of its own; empty while it has none.
std::map<std::string, long long> rows_of(const std::string& store) {
    std::map<std::string, long long> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &select, nullptr) == SQLITE_OK)
            while (sqlite3_step(select) == SQLITE_ROW)
                rows[reinterpret_cast<const char*>(sqlite3_column_text(select, 0))] =
                    sqlite3_column_int64(select, 1);
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return rows;
}

std::string integrity_of(const std::string& store) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return answer;
}

// The window's program on `store`, playing `script` in real time; its pid.
pid_t start_windowed_program(const std::string& store, const std::string& script) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The X and D-Bus libraries keep what they allocate until the process ends.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ::execl(CARWASH_EXE, CARWASH_EXE, "--store", store.c_str(), "--script", script.c_str(),
                "--probe-url", "http://127.0.0.1:9/", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits for `pid` to end, up to `seconds`; false (and it is killed) when it does not.
bool ended_within(pid_t pid, double seconds, int* status) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        if (::waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, status, 0);
    return false;
}

TEST(WindowedProgram, SigtermAndSigintEndTheGameKeepingItsStore) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    struct Case {
        const char* what;
        int signal;
    };
    const Case kCases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string folder = fresh_folder("termination");
        const std::string store = folder + "/store.sqlite";
        const std::string script = folder + "/script.txt";
        // The title's language popup, the first language chosen: the game writes it; then the
        // game plays on by itself until asked to end.
        std::ofstream(script) << "wait 11\ntap 60 90\nwait 2.2\ntap 310 650\nwait 1\n";
        const pid_t pid = start_windowed_program(store, script);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(wait_for_window_of(pid, 30)) << "the program showed no window";
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (rows_of(store).count("set_language") == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Between two frames it waits; a signal lands in one of those waits or in a frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto asked = Clock::now();
        ASSERT_EQ(::kill(pid, c.signal), 0);
        int status = 0;
        ASSERT_TRUE(ended_within(pid, 30, &status)) << "it did not end when asked";
        // Under the sanitizers a frame and the game's end take longer than a step; not timed
        // here (that is the pacer's unit test), but told.
        RecordProperty(std::string(c.what) + "_seconds",
                       std::to_string(std::chrono::duration<double>(Clock::now() - asked).count()));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // It ended as closing the window does: the window's size is kept beside the store,
        // and the store holds what the game wrote, whole.
        EXPECT_TRUE(fs::exists(folder + "/window.conf"));
        EXPECT_EQ(integrity_of(store), "ok");
        const std::map<std::string, long long> rows = rows_of(store);
        EXPECT_EQ(rows.count("temp") ? rows.at("temp") : -1, 1);
        EXPECT_EQ(rows.count("set_language") ? rows.at("set_language") : -1, 1);
        fs::remove_all(folder);
    }
}

}  // namespace
}  // namespace display_test
