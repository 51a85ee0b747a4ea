// What reaches the game from outside and once could crash or hang it: the host's view scale.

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

#include "app/game_state.h"
#include "desktop/options.h"
#include "desktop/runner.h"
#include "desktop/script.h"
#include "engine/application.h"
#include "engine/log.h"
#include "tests/runner/run_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- the view scale ------------------------------------------------------------------------

constexpr const char* kIgnored = "log ignored the host's view scale ";

// Plays `script` in this process with the host answering `scale`; every event as "KIND
// PAYLOAD".
std::vector<std::string> play_with_host_answering(float scale, const std::string& script) {
    std::istringstream in(script);
    desktop::ScriptError error;
    const auto commands = desktop::parse_script(in, &error);
    EXPECT_TRUE(commands) << error.message;
    desktop::Options options;
    options.headless = true;
    options.store = runner_test::fresh_dir("scale") + "/store.sqlite";
    options.probe_url = "http://127.0.0.1:9/";
    options.host_scale = scale;
    std::vector<std::string> events;
    // The factor lives for the process; each run starts from a fresh one.
    reset_game_state();
    eng::set_platform_log_sink([](const std::string&, const std::string&) {});
    {
        desktop::Runner runner(options, eng::start_application());
        runner.set_event_observer([&](std::string_view kind, std::string_view payload) {
            events.push_back(std::string(kind) + " " + std::string(payload));
        });
        EXPECT_TRUE(runner.launch());
        if (commands) runner.play(*commands);
    }
    eng::set_platform_log_sink(nullptr);
    return events;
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

}  // namespace
