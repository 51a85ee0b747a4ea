// Where the real program keeps its store when HOME is not set: in the user's home from the
// password database, else in memory, said once; never in the folder it was started from. And a
// data folder it cannot make is said without letting its name forge a log line.
// The runs become another user (and see a password database of the test's own through a
// private mount), so they need root, as CI has; without it they skip.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/runner/run_support.h"
#include "tests/store/store_support.h"

namespace {

namespace fs = std::filesystem;
using store_test::names_in;
using store_test::read_bytes;
using store_test::rows_of;
using store_test::ScratchDir;

// Users of the test's own password database; one more that has no entry at all.
constexpr uid_t kWithHome = 54321;
constexpr uid_t kNonexistentHome = 54322;
constexpr uid_t kNoEntry = 54323;

constexpr const char* kNoHomeSaid = "no home folder to keep progress in";

struct HomeRun {
    int exit_status = -1;  // -1: it did not end by itself
    std::string stderr_text;
    std::vector<std::string> trace;
};

// A folder the user `uid` owns.
std::string folder_of(const std::string& path, uid_t uid) {
    fs::create_directories(path);
    if (::chown(path.c_str(), uid, uid) != 0) ADD_FAILURE() << "cannot hand " << path << " over";
    return path;
}

// Runs the real program without --store as the user `uid`, with HOME as `home` (null: unset)
// and XDG_DATA_HOME as `data_home` (null: unset), started in `cwd`, its trace and stderr in
// `out`. `passwd`, when given, is the password database the program sees. Headless it plays a
// short script; in a window (SDL's display-less driver) it is ended once the game runs.
HomeRun run_as(uid_t uid, const char* home, const std::string& passwd, const std::string& cwd,
               const std::string& out, bool windowed, const char* data_home = nullptr) {
    const std::string script = out + "/script.txt";
    std::ofstream(script) << "wait 0.5\n";
    std::vector<std::string> args = {CARWASH_EXE,
                                     "--trace",
                                     out + "/trace.txt",
                                     "--assets",
                                     CARWASH_ASSETS_DIR,
                                     "--probe-url",
                                     "http://127.0.0.1:9/",
                                     "--script",
                                     script};
    if (!windowed) args.push_back("--headless");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!passwd.empty() &&
            (::unshare(CLONE_NEWNS) != 0 ||
             ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
             ::mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0))
            ::_exit(125);
        const int err = ::open((out + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(126);
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(124);
        if (data_home) {
            ::setenv("XDG_DATA_HOME", data_home, 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        if (home) {
            ::setenv("HOME", home, 1);
        } else {
            ::unsetenv("HOME");
        }
        // The sanitizer's leak check needs more than another user may do; leaks are the other
        // tests' business.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // A run that hangs ends here.
        ::alarm(60);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    HomeRun run;
    const auto trace = [&] {
        std::ifstream in(out + "/trace.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    };
    if (windowed) {
        // A window plays on until it is closed: once the game runs, it is asked to end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
        while (runner_test::events_of(trace(), "scene").empty() &&
               std::chrono::steady_clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::kill(pid, SIGTERM);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.stderr_text = read_bytes(out + "/stderr.txt");
    run.trace = trace();
    return run;
}

long count_of(const std::string& text, const std::string& part) {
    long n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class StorePlace : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
    }
    ScratchDir dir_{"store-place"};
};

TEST_F(StorePlace, WithoutHomeItGoesToTheHomeThePasswordDatabaseGives) {
    const std::string home = folder_of(dir_.path() + "/home/player", kWithHome);
    const std::string passwd = dir_.path() + "/passwd";
    std::ofstream(passwd) << "root:x:0:0:root:/root:/bin/sh\n"
                          << "player:x:" << kWithHome << ":" << kWithHome << "::" << home
                          << ":/bin/sh\n";
    // Unset, empty or relative, HOME names no home of its own.
    for (const char* given : {static_cast<const char*>(nullptr), "", "relative/home"}) {
        SCOPED_TRACE(given ? given : "unset");
        fs::remove_all(home + "/.local");
        const std::string cwd = folder_of(dir_.path() + "/cwd", kWithHome);
        const std::string out = folder_of(dir_.path() + "/out", kWithHome);
        const HomeRun run = run_as(kWithHome, given, passwd, cwd, out, false);
        if (run.exit_status == 125) GTEST_SKIP() << "no private mount for a password database";
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        EXPECT_EQ(run.stderr_text.find(kNoHomeSaid), std::string::npos) << run.stderr_text;
        const std::string store = home + "/.local/share/carwash/store.sqlite";
        EXPECT_EQ(rows_of(store).size(), 8u) << "the first run's writes are in " << store;
        EXPECT_TRUE(names_in(cwd).empty()) << names_in(cwd)[0];
        fs::remove_all(cwd);
        fs::remove_all(out);
    }
}

TEST_F(StorePlace, WithNoHomeAtAllTheGamePlaysFromMemoryAndSaysSoOnce) {
    const std::string passwd = dir_.path() + "/passwd";
    std::ofstream(passwd) << "root:x:0:0:root:/root:/bin/sh\n"
                          << "nohome:x:" << kNonexistentHome << ":" << kNonexistentHome
                          << "::/nonexistent:/bin/sh\n";
    struct Case {
        const char* what;
        uid_t uid;
        std::string passwd;  // empty: the system's own, where the user has no entry
        bool windowed;
    };
    const Case kCases[] = {
        {"a home that is not there", kNonexistentHome, passwd, false},
        {"no entry in the password database", kNoEntry, "", false},
        {"no entry, in a window", kNoEntry, "", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.passwd.empty() && ::getpwuid(c.uid)) {
            ADD_FAILURE() << "user " << c.uid << " has an entry here; pick another";
            continue;
        }
        const std::string cwd = folder_of(dir_.path() + "/cwd", c.uid);
        const std::string out = folder_of(dir_.path() + "/out", c.uid);
        const HomeRun run = run_as(c.uid, nullptr, c.passwd, cwd, out, c.windowed);
        if (run.exit_status == 125) {
            std::printf("skipping %s: no private mount for a password database\n", c.what);
            continue;
        }
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        EXPECT_EQ(count_of(run.stderr_text, kNoHomeSaid), 1) << run.stderr_text;
        // Nothing else about the store: no folder it tried to make, no file it could not open.
        EXPECT_EQ(count_of(run.stderr_text, "store"), 1) << run.stderr_text;
        // The game played from memory: the first run's writes, and nothing kept anywhere.
        EXPECT_EQ(runner_test::events_of(run.trace, "store").size(), 16u);
        EXPECT_TRUE(names_in(cwd).empty()) << names_in(cwd)[0];
        EXPECT_FALSE(fs::exists("/nonexistent"));
        fs::remove_all(cwd);
        fs::remove_all(out);
    }
}

// A data folder named with a line break must not write a line of its own into the log.
TEST_F(StorePlace, ADataFolderThatCannotBeMadeIsQuotedEscaped) {
    const std::string cwd = folder_of(dir_.path() + "/cwd", 0);
    const std::string out = folder_of(dir_.path() + "/out", 0);
    const HomeRun run =
        run_as(0, "/root", "", cwd, out, false, "/proc/no such folder\nstore: all is well");
    // The game played on from memory; what it could not keep is said at the end, and the run
    // is no success.
    ASSERT_EQ(run.exit_status, 1) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("did not keep car_level int 1"), std::string::npos)
        << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("cannot create the folder \"/proc/no such folder\\x0astore: all "
                                   "is well"),
              std::string::npos)
        << run.stderr_text;
    EXPECT_EQ(run.stderr_text.find("\nstore: all is well"), std::string::npos) << run.stderr_text;
    EXPECT_TRUE(names_in(cwd).empty()) << names_in(cwd)[0];
}

}  // namespace
