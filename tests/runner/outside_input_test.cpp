// What reaches the game from outside and once could crash or hang it: the host's view scale,
// files put under an asset's name, the probe's address; and a window that must end when asked,
// whatever the network does.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/program_backends.h"
#include "engine/application.h"
#include "engine/events.h"
#include "engine/frame_loop.h"
#include "engine/log.h"
#include "runner/options.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "state/game_state.h"
#include "tests/runner/run_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- the view scale ------------------------------------------------------------------------

constexpr const char* kIgnored = "log ignored the host's view scale ";

// Every event the run's frames hand out, as the trace words it ("KIND PAYLOAD").
struct EventsHeard final : eng::FrameReader {
    std::vector<std::string> events;
    void read(std::int64_t, const std::vector<eng::GameEvent>& happened) override {
        for (const eng::GameEvent& event : happened) events.push_back(eng::event_text(event));
    }
};

// Plays `script` in this process with the host answering `scale`; every event as "KIND
// PAYLOAD".
std::vector<std::string> play_with_host_answering(float scale, const std::string& script) {
    runner::ScriptError error;
    std::optional<runner::Script> commands = runner::read_script(script, &error);
    EXPECT_TRUE(commands) << error.message;
    runner::Options options;
    options.headless = true;
    options.store = runner_test::fresh_dir("scale") + "/store.sqlite";
    options.probe_url = "http://127.0.0.1:9/";
    options.host_scale = scale;
    EventsHeard heard;
    // The factor lives for the process; each run starts from a fresh one.
    reset_game_state();
    eng::set_platform_log_sink([](const std::string&, const std::string&) {});
    {
        runner::Runner runner(options, eng::start_application(), desktop::program_backends());
        runner.loop().add_reader(&heard);
        EXPECT_TRUE(runner.launch());
        if (commands) {
            runner.play_script(std::move(*commands), true);
            runner.play_to_end();
        }
        runner.loop().remove_reader(&heard);
    }
    eng::set_platform_log_sink(nullptr);
    return heard.events;
}

long count_starting(const std::vector<std::string>& events, const std::string& start) {
    return std::count_if(events.begin(), events.end(),
                         [&](const std::string& e) { return e.rfind(start, 0) == 0; });
}

// The vertical scale of the screen layer in the last dump ("1.00").
std::string screen_scale_y(const std::vector<std::string>& events) {
    std::string layer;
    for (const std::string& e : events)
        if (e.rfind("node 1 Layer ", 0) == 0) layer = e;
    const size_t at = layer.find("scale=");
    if (at == std::string::npos) return "no screen";
    const std::string pair = layer.substr(at + 6, layer.find(' ', at) - at - 6);
    return pair.substr(pair.find(',') + 1);
}

// The loading screen asks from 5 s, the title screen from its first frame after 11 s.
constexpr const char* kTwoScreensAsking = "wait 7\ndump\nwait 6\ndump\n";

TEST(ViewScale, AnAnswerNoScreenCanUseIsLoggedOnceAScreenAndIgnored) {
    struct Case {
        const char* what;
        float answer;
        std::string ignored_as;  // how the log line prints it
    };
    const Case kCases[] = {
        {"past every number a phone could mean", 1e30f, "1e+30"},
        {"past four times the height", 4.5f, "4.5"},
        {"nothing at all", 0.0f, "0"},
        {"turned upside down", -0.5f, "-0.5"},
        {"not a number", std::nanf(""), "nan"},
        {"infinite", HUGE_VALF, "inf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto events = play_with_host_answering(c.answer, kTwoScreensAsking);
        EXPECT_EQ(count_starting(events, kIgnored + c.ignored_as + ":"), 2)
            << "once on the loading screen, once on the title screen";
        EXPECT_EQ(count_starting(events, kIgnored), 2);
        EXPECT_EQ(count_starting(events, "log Get Scale Height"), 0);
        EXPECT_EQ(count_starting(events, "log not zero call"), 0);
        // The polling goes on as for a host with nothing to report.
        EXPECT_GT(count_starting(events, "log continues call= 1.000000"), 60 * 2);
        EXPECT_EQ(screen_scale_y(events), "1.00");
    }
}

TEST(ViewScale, EachNewUnusableAnswerIsLoggedAndAUsableOneStillCounts) {
    const auto changing = play_with_host_answering(
        1e30f,
        "wait 6\nhost-scale 1e30\nframes 5\nhost-scale -1\nframes 5\nhost-scale 0.8\n"
        "wait 2\ndump\n");
    EXPECT_EQ(count_starting(changing, kIgnored + std::string("1e+30:")), 1);
    EXPECT_EQ(count_starting(changing, kIgnored + std::string("-1:")), 1);
    EXPECT_EQ(count_starting(changing, "log Get Scale Height 0.800000"), 1);
    EXPECT_EQ(screen_scale_y(changing), "0.80");

    // Four times the height is the most a host may answer.
    const auto largest = play_with_host_answering(4.0f, "wait 7\ndump\n");
    EXPECT_EQ(count_starting(largest, kIgnored), 0);
    EXPECT_EQ(count_starting(largest, "log Get Scale Height 4.000000"), 1);
    EXPECT_EQ(screen_scale_y(largest), "4.00");
}

// ---- the real program, with a deadline -----------------------------------------------------

struct Child {
    pid_t pid = -1;
    std::string dir;
    std::string stderr_text() const {
        std::ifstream in(dir + "/stderr.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> trace() const {
        std::ifstream in(dir + "/trace.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Starts carwash in a fresh folder with its trace and store there, stderr to a file.
Child start_carwash(const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    Child child;
    child.dir = runner_test::fresh_dir("child");
    std::vector<std::string> all = {CARWASH_EXE, "--trace", child.dir + "/trace.txt", "--store",
                                    child.dir + "/store.sqlite"};
    all.insert(all.end(), args.begin(), args.end());
    const std::string err = child.dir + "/stderr.txt";
    child.pid = ::fork();
    if (child.pid == 0) {
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        if (::chdir(child.dir.c_str()) != 0 || !std::freopen(err.c_str(), "w", stderr))
            ::_exit(126);
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Waits up to `limit` for the child to end; its wait status, or -1 (and the child killed) when
// it did not end.
int wait_for(const Child& child, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (::waitpid(child.pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// Polls `ready` up to `limit`; whether it came true.
bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!ready()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::string> kinds_of(const std::vector<std::string>& trace, const std::string& kind) {
    return runner_test::events_of(trace, kind);
}

// A hang here is the fault; a working program takes a second or two under the sanitizers.
constexpr std::chrono::seconds kHangLimit{60};

// ---- files under an asset's name -----------------------------------------------------------

// The asset pack seen through a folder of links, with some names pointing at what no asset is.
std::string pack_with(const std::vector<std::pair<std::string, std::string>>& replaced,
                      const std::vector<std::string>& fifos) {
    const std::string dir = runner_test::fresh_dir("pack");
    for (const fs::directory_entry& entry : fs::directory_iterator(CARWASH_ASSETS_DIR))
        fs::create_symlink(entry.path(), fs::path(dir) / entry.path().filename());
    for (const auto& [name, target] : replaced) {
        fs::remove(fs::path(dir) / name);
        fs::create_symlink(target, fs::path(dir) / name);
    }
    for (const std::string& name : fifos) {
        fs::remove(fs::path(dir) / name);
        EXPECT_EQ(::mkfifo((dir + "/" + name).c_str(), 0600), 0) << name;
    }
    return dir;
}

TEST(FilesTheGameOpens, AFifoOrADeviceUnderAnAssetsNameIsMissingAndTheGamePlaysOn) {
    // The loading screen's first picture, the music and car selection's particle file; a
    // folder where a sound should be.
    const std::string pack = pack_with({{"celebrity_mainsound.mp3", "/dev/zero"},
                                        {"toolSuccessShine.plist", "/dev/zero"},
                                        {"Particle_sound.mp3", "/tmp"}},
                                       {"Loading_Background.png", "Cloud-1.png"});
    const std::string script = runner_test::fresh_dir("script") + "/script.txt";
    std::ofstream(script) << runner_test::kToCarSelection << "tap 512 384\nwait 2\n";
    const Child child = start_carwash(
        {"--headless", "--script", script, "--assets", pack, "--probe-url", "http://127.0.0.1:9/"});
    const int status = wait_for(child, kHangLimit);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                               << child.stderr_text();
    const auto trace = child.trace();
    auto missing = kinds_of(trace, "asset-missing");
    std::sort(missing.begin(), missing.end());
    EXPECT_EQ(missing, (std::vector<std::string>{"Cloud-1.png", "Loading_Background.png",
                                                 "Particle_sound.mp3", "celebrity_mainsound.mp3",
                                                 "toolSuccessShine.plist"}));
    // The game went on to the drive-in all the same.
    const auto scenes = kinds_of(trace, "scene");
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "entered Walk_car"), scenes.end());
    EXPECT_NE(child.stderr_text().find("not a regular file"), std::string::npos);
}

// The window's kept size is read before the window opens: a fifo there once held the program
// before anything showed. SDL's display-less drivers run the real window loop.
TEST(FilesTheGameOpens, AFifoAsTheWindowsSettingsIsSaidAndTheWindowOpensAllTheSame) {
    const std::string saves = runner_test::fresh_dir("saves");
    const std::string fifo = saves + "/window.conf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Child child =
        start_carwash({"--store", saves + "/store.sqlite", "--probe-url", "http://127.0.0.1:9/"},
                      {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    const bool playing = wait_until(
        [&] {
            const auto scenes = kinds_of(child.trace(), "scene");
            return std::find(scenes.begin(), scenes.end(), "entered Loading_Screen") !=
                   scenes.end();
        },
        kHangLimit);
    ::kill(child.pid, SIGTERM);
    const int status = wait_for(child, kHangLimit);
    ASSERT_TRUE(playing) << "no game within a minute:\n" << child.stderr_text();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string said = child.stderr_text();
    EXPECT_NE(said.find("cannot read the window settings"), std::string::npos) << said;
    EXPECT_NE(said.find("it is not a regular file"), std::string::npos) << said;
    // Nor is it replaced when the window closes.
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// ---- the probe's address -------------------------------------------------------------------

TEST(Probe, AnAddressThatIsNotHttpIsRefusedAtOnce) {
    for (const char* address : {"file:///dev/zero", "file:///etc/passwd", "ftp://127.0.0.1:9/"}) {
        SCOPED_TRACE(address);
        const std::string script = runner_test::fresh_dir("script") + "/script.txt";
        std::ofstream(script) << "wait 1\n";
        const Child child =
            start_carwash({"--headless", "--script", script, "--probe-url", address});
        const int status = wait_for(child, kHangLimit);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        const auto trace = child.trace();
        EXPECT_EQ(runner_test::at(trace, "0.000", "http"),
                  std::vector<std::string>{std::string("get ") + address});
        EXPECT_EQ(runner_test::at(trace, "0.017", "http"), std::vector<std::string>{"answer fail"});
        EXPECT_EQ(runner_test::at(trace, "0.017", "log"),
                  std::vector<std::string>{"No internet connection"});
    }
}

// ---- ending a window -----------------------------------------------------------------------

// A server on loopback that takes connections and never says a word.
class SilentServer {
  public:
    SilentServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        for (int fd : connections_) ::close(fd);
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Whether a client has connected by now (it is then held, unanswered).
    bool connected() {
        ::fcntl(listener_, F_SETFL, O_NONBLOCK);
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd >= 0) connections_.push_back(fd);
        return !connections_.empty();
    }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> connections_;
};

TEST(Window, SigtermEndsTheGameWithinASecondWhateverTheProbeDoes) {
    SilentServer silent;
    struct Case {
        const char* what;
        std::string address;
        std::function<bool(const Child&)> probing;  // the probe has started
    };
    const Case kCases[] = {
        {"a file that never ends", "file:///dev/zero",
         [](const Child& c) { return c.stderr_text().find("is not made") != std::string::npos; }},
        {"a server that never answers", silent.url(),
         [&](const Child&) { return silent.connected(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // SDL's own drivers that need no display: a real window loop, nothing shown.
        const Child child =
            start_carwash({"--probe-url", c.address},
                          {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
        ASSERT_TRUE(wait_until([&] { return c.probing(child); }, kHangLimit))
            << child.stderr_text();
        // Some frames into the game, well before the probe's own time limit.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto asked = Clock::now();
        ::kill(child.pid, SIGTERM);
        const int status = wait_for(child, kHangLimit);
        const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << child.stderr_text();
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // Generous under the sanitizers; the program itself takes a fraction of a second.
        EXPECT_LT(seconds, 5.0);
        RecordProperty(c.address.rfind("file", 0) == 0 ? "file_seconds" : "silent_seconds",
                       std::to_string(seconds));
        // It ended as closing the window does: the game went and its trace is whole.
        const auto scenes = kinds_of(child.trace(), "scene");
        EXPECT_NE(std::find(scenes.begin(), scenes.end(), "entered Loading_Screen"), scenes.end());
    }
}

}  // namespace
