// The loading screen, the title screen, its language popup and its settings panel, through
// the real program; the probe's answer against a screen that is gone, in-process.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <optional>

#include <algorithm>
#include <string>
#include <thread>

#include "app/design.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/events.h"
#include "engine/services/http.h"
#include "screens/front/loading_screen.h"
#include "screens/front/main_screen.h"
#include "state/game_state.h"
#include "tests/runner/run_support.h"

namespace {

using runner_test::at;
using runner_test::events_of;
using runner_test::last_dump;
using runner_test::node_line;
using runner_test::run_carwash;

// The loading screen asks for MainScreen at 10.000 with a one-second fade, so eleven seconds is
// where MainScreen is entered. Scripts that start with this can tap the title screen straight
// away.
constexpr const char* kToMainScreen = "wait 11\n";

// Compares whole strings, so an event with the wanted text plus anything more is not counted.
int count(const std::vector<std::string>& lines, const std::string& want) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), want));
}

// Answers one HTTP request on 127.0.0.1 with a fixed status line.
class OneShotServer {
  public:
    // The socket is bound, listening and has its port read back before the thread starts, so url()
    // is valid as soon as the constructor returns. A client that connects before accept() runs
    // waits in the listen backlog instead of being refused.
    explicit OneShotServer(const char* status_line) : status_(status_line) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The braces zero sin_port as well, and binding to port 0 lets the kernel pick a free
        // port, so parallel runs do not collide on a fixed one.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 4);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // If no client ever came, the thread still sits in accept(). On Linux, shutting the listening
    // socket down makes that call fail, serve() returns, and join() can finish. A std::thread
    // destroyed while still joinable would terminate the test program.
    ~OneShotServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    // Handles a single connection and ends. What the request says is read and ignored, since the
    // reply is the same for any request.
    void serve() {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        char buffer[2048];
        (void)::recv(client, buffer, sizeof buffer, 0);
        // status_ comes without a line ending, so the first CRLF here closes it. Content-Length: 0
        // tells the client that no body follows, so it does not wait for one.
        const std::string reply = status_ + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::send(client, reply.data(), reply.size(), 0);
        ::close(client);
    }
    std::string status_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(LoadingScreen, MovesToTheMainScreenAfterTenSeconds) {
    const auto run = run_carwash("wait 12\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(at(run.trace, "10.000", "scene"),
              std::vector<std::string>{"replace MainScreen fade 1.00"});
    // Entry is traced when the fade ends, not when the replacement is asked for: 10.000 + 1.00 =
    // 11.000.
    EXPECT_EQ(at(run.trace, "11.000", "scene"), std::vector<std::string>{"entered MainScreen"});
}

TEST(LoadingScreen, ProbeSaysWhetherTheNetworkAnswered) {
    struct Case {
        const char* status;  // null: nothing listens
        const char* says;
    };
    // A redirect counts as a working network just as a 200 does, while a 503 counts as none even
    // though a server did answer.
    const Case cases[] = {
        {nullptr, "No internet connection"},
        {"HTTP/1.1 200 OK", "Internet available"},
        {"HTTP/1.1 302 Found", "Internet available"},
        {"HTTP/1.1 503 Service Unavailable", "No internet connection"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that the server outlives the run that probes it and its
        // thread is joined before the next case.
        std::unique_ptr<OneShotServer> server;
        std::vector<std::string> args;
        if (c.status) {
            server = std::make_unique<OneShotServer>(c.status);
            args = {"--probe-url", server->url()};
        }
        const auto run = run_carwash("wait 1\n", args);
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        const auto logs = events_of(run.trace, "log");
        EXPECT_EQ(count(logs, c.says), 1) << (c.status ? c.status : "nothing listening");
    }
}

TEST(LoadingScreen, BackKeyAsksForTheExitDialogAndStays) {
    // The second key press comes at about 11.5 s, after MainScreen was entered at 11.000, so the
    // two dialog requests counted below come one from each screen.
    const auto run = run_carwash("wait 2\nback\nwait 9.5\nback\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    // The key is handled one frame after the two-second wait: 2 + 1/60 = 2.017.
    EXPECT_EQ(at(run.trace, "2.017", "log"), std::vector<std::string>{"You pressed back button"});
    EXPECT_EQ(count(events_of(run.trace, "host"), "extiDialog ()V"), 2);
    EXPECT_EQ(at(run.trace, "10.000", "scene"),
              std::vector<std::string>{"replace MainScreen fade 1.00"});
}

TEST(MainScreen, TitleFollowsTheStoredThenTheDeviceLanguage) {
    struct Case {
        const char* lang;
        const char* stored;  // null: none
        const char* title;
    };
    // A stored 7 wins over the device's German. A stored 12 or -1 is ignored, giving the same
    // titles as the rows with nothing stored: 5 for de and 8 for ja.
    const Case cases[] = {
        {"de", nullptr, "Language_title_5.png"}, {"it", nullptr, "Language_title_3.png"},
        {"ja", nullptr, "Language_title_8.png"}, {"de", "7", "Language_title_7.png"},
        {"de", "12", "Language_title_5.png"},    {"ja", "-1", "Language_title_8.png"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--lang", c.lang};
        if (c.stored)
            args.insert(args.end(), {"--set", std::string("set_language=int:") + c.stored});
        const auto run = run_carwash(std::string(kToMainScreen) + "dump\n", args);
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        EXPECT_NE(node_line(last_dump(run.trace), std::string("Sprite ") + c.title), "")
            << c.lang << " " << (c.stored ? c.stored : "-");
    }
}

TEST(LanguagePopup, ChoosingALanguageRebuildsTheTitleAndOutlivesARestart) {
    const std::string dir = runner_test::fresh_dir("lang");
    // Both runs name the same store file, which is how the choice reaches the second process. The
    // device language stays en in both, so only the store can carry the change over.
    const std::vector<std::string> store = {"--store", dir + "/store.sqlite", "--lang", "en"};
    // The first tap opens the popup, the wait passes the one second after which the language
    // buttons show, and the second tap picks a language.
    const auto first =
        run_carwash(std::string(kToMainScreen) + "tap 60 90\nwait 1.1\ntap 510 510\ndump\n", store);
    ASSERT_EQ(first.exit_status, 0) << first.stderr_text;
    // The logged index counts from zero while the stored value and the title's number count from
    // one: button 4 stores 5 and shows Language_title_5.png.
    EXPECT_EQ(count(events_of(first.trace, "log"), "lang_id4"), 1);
    const auto writes = events_of(first.trace, "store");
    // Only the last two store events matter here, and in this order: the flush has to follow the
    // set for the new value to be part of it.
    EXPECT_EQ(std::vector<std::string>(writes.end() - 2, writes.end()),
              (std::vector<std::string>{"set set_language int 5", "flush"}));
    // The rebuild replaces MainScreen with itself without a fade. The loading screen's own
    // replacement reads "fade 1.00", so it is not counted here.
    EXPECT_EQ(count(events_of(first.trace, "scene"), "replace MainScreen none 0.00"), 1);
    EXPECT_NE(node_line(last_dump(first.trace), "Sprite Language_title_5.png"), "");

    const auto again = run_carwash(std::string(kToMainScreen) + "dump\n", store);
    ASSERT_EQ(again.exit_status, 0) << again.stderr_text;
    EXPECT_NE(node_line(last_dump(again.trace), "Sprite Language_title_5.png"), "");
    // A new process: the last touched index is forgotten.
    const auto logs = events_of(again.trace, "log");
    EXPECT_EQ(count(logs, "lockopen"), 1);
    EXPECT_EQ(count(logs, "ID0"), 1);
}

TEST(LanguagePopup, ButtonsCannotBeTappedBeforeTheyShow) {
    // Language buttons show after 1 s, the close button after 2 s; before that the tap lands on
    // the background, which only plays the tap sound.
    const auto run =
        run_carwash(std::string(kToMainScreen) +
                    "tap 60 90\ntap 510 510\ntap 815 725\nwait 1.2\ntap 815 725\ndump\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    // With a start position of 0, rfind matches only at the beginning of the line, so npos means
    // the log does not start with lang_id.
    for (const std::string& log : events_of(run.trace, "log"))
        EXPECT_EQ(log.rfind("lang_id", 0), std::string::npos);
    const auto dump = last_dump(run.trace);
    // At the last tap the popup is about 1.2 s old: the language buttons show by then, the close
    // button does not. A popup still at 0,0 was therefore not closed by either tap at 815 725.
    const std::string popup = node_line(dump, "Layer LanguageSelection");
    EXPECT_NE(popup.find("pos=0.00,0.00"), std::string::npos) << popup;
}

TEST(LanguagePopup, ClosedPopupsStayOutOfSightUntilTheScreenGoes) {
    std::string script = kToMainScreen;
    // Each round opens a popup, waits just past the two seconds the close button needs, and closes
    // it.
    for (int i = 0; i < 3; ++i) script += "tap 60 90\nwait 2.1\ntap 815 725\n";
    script += "dump\n";
    const auto run = run_carwash(script);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    int closed = 0;
    // Closing moves a popup to this far-off position and leaves it in the tree, so three rounds
    // leave three such layers in the dump.
    for (const std::string& line : last_dump(run.trace))
        if (line.find("Layer LanguageSelection pos=564654592.00,56456456.00") != std::string::npos)
            ++closed;
    EXPECT_EQ(closed, 3);
}

TEST(MainPanel, ColumnDropsDownAndSoundOnPlaysTheTapTwice) {
    // The tap at 920 680 opens the settings column, and the dump is taken once it has dropped. The
    // two taps at 920 400 hit the sound button, switching sound off and then on again.
    const std::string script = std::string(kToMainScreen) +
                               "tap 920 680\nwait 1.5\ndump\ntap 920 400\nwait 1.1\ntap 920 400\n";
    const auto run = run_carwash(script);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    std::vector<std::string> menus;
    // Keeps the dump lines that begin with "3 Menu" and cuts each from "pos=" up to " scale",
    // which leaves text such as "pos=920.00,540.00".
    for (const std::string& line : last_dump(run.trace))
        if (line.rfind("3 Menu", 0) == 0)
            menus.push_back(
                line.substr(line.find("pos="), line.find(" scale") - line.find("pos=")));
    // Built in the order rate us, sound, share, more games, settings.
    EXPECT_EQ(menus, (std::vector<std::string>{"pos=920.00,540.00", "pos=920.00,400.00",
                                               "pos=920.00,120.00", "pos=920.00,260.00",
                                               "pos=920.00,680.00"}));
    // The last tap turned sound back on: the tap sound before the switch, and once more after.
    std::string last_time;
    // Each match overwrites the one before, so the loop ends with the time of the last tap sound,
    // which is the text before the line's first space.
    for (const std::string& line : run.trace)
        if (line.find("audio effect Tap.mp3") != std::string::npos)
            last_time = line.substr(0, line.find(' '));
    const auto audio = at(run.trace, last_time, "audio");
    EXPECT_EQ(audio, (std::vector<std::string>{"effect Tap.mp3", "effects-volume 1.00",
                                               "music-volume 0.30", "effect Tap.mp3"}));
}

TEST(MainScreen, BackKeyAsksForTheExitDialogAndStays) {
    const auto run = run_carwash(std::string(kToMainScreen) + "back\nwait 1\ndump\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(count(events_of(run.trace, "log"), "You pressed back button"), 1);
    EXPECT_EQ(count(events_of(run.trace, "host"), "extiDialog ()V"), 1);
    EXPECT_NE(last_dump(run.trace)[1].find("Layer MainScreen"), std::string::npos);
}

// ---- in-process: the probe's answer and the screen's lifetime -------------------------------

// Answers only when the test says so; keeps answering requests that were cancelled if asked
// to, so the screen's own guard is what gets tested.
class HeldHttp final : public eng::HttpClient {
  public:
    explicit HeldHttp(bool honour_cancel) : honour_cancel_(honour_cancel) {}
    // Only stores the callback. The id is the position counted from one: the first request gets 1
    // and sits in slot 0.
    eng::HttpRequestId get(const std::string&, eng::HttpCallback cb) override {
        pending_.push_back(std::move(cb));
        return pending_.size();
    }
    void cancel(eng::HttpRequestId id) override {
        // The slot is emptied, not erased, so the ids of the other requests still point at their
        // own callbacks.
        if (honour_cancel_ && id <= pending_.size()) pending_[id - 1] = nullptr;
    }
    void pump() override {}
    void answer(long status) {
        // Lives on the stack, so callbacks may use the pointer only while they are being called.
        eng::HttpResponse response{status};
        answer_with(&response);
    }
    // Null: no answer came.
    void answer_with(const eng::HttpResponse* response) {
        for (auto& cb : pending_)
            if (cb) cb(response);
        // Requests are forgotten once answered, so a later answer reaches only those made since.
        pending_.clear();
    }

  private:
    bool honour_cancel_;
    std::vector<eng::HttpCallback> pending_;
};

// The game's log lines among the engine's events, taken whenever they are looked at.
struct Lines {
    eng::Engine* engine = nullptr;
    // Moves newly arrived log lines into logs_ and returns the whole collection by reference.
    // Calling clear() on the result therefore also drops lines that were still waiting in the
    // engine.
    std::vector<std::string>& logs() {
        for (const eng::GameEvent& event : engine->events().take())
            if (const auto* line = std::get_if<eng::Happening>(&event))
                if (line->kind == "log") logs_.push_back(line->text);
        return logs_;
    }

  private:
    std::vector<std::string> logs_;
};

class ProbeLifetime : public testing::Test {
  protected:
    void SetUp() override {
        // The game state is global and outlives the fixture, so a scale_view set by one test would
        // otherwise leak into the next.
        reset_game_state();
        lines_.engine = &app_.engine();
        app_.engine().events().set_kept(true);
        // As the platform and the launch would have it.
        app_.engine().director().set_device_frame_size(kDesignSize);
        app_.engine().director().set_design_resolution(kDesignSize,
                                                       eng::ResolutionPolicy::ExactFit);
    }
    // Advances the game by n sixtieths of a second, so 60 frames make one second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            app_.engine().director().begin_frame();
            app_.engine().director().step(1.0f / 60);
        }
    }
    HeldHttp& install(bool honour_cancel) {
        auto http = std::make_unique<HeldHttp>(honour_cancel);
        // Taken before the move, which leaves http null. The engine owns the client from then on,
        // and the reference must not be used after another install() replaces it.
        HeldHttp& raw = *http;
        app_.engine().set_http(std::move(http));
        return raw;
    }
    eng::Application app_;
    Lines lines_;
};

TEST_F(ProbeLifetime, AnswerWithTheFactorKnownAppliesTheScaleEarly) {
    HeldHttp& http = install(true);
    app_.engine().director().run_with_scene(Loading_Screen::createScene());
    frames(60);
    scale_view = 0.9f;  // the host reported before the probe came back
    http.answer(200);
    EXPECT_EQ(lines_.logs(),
              (std::vector<std::string>{"Internet available", "not zero call= 0.900000"}));
    frames(1);
    EXPECT_EQ(lines_.logs().back(), "velkor_VIEW_SCALE= 0.900000");
    frames(61);
    const eng::Node* screen = app_.engine().director().running_scene()->children().front().get();
    // Compared with 0.9f because the float widens to about 0.89999998, which does not equal the
    // double 0.9.
    EXPECT_DOUBLE_EQ(screen->scale_y(), 0.9f);
}

TEST_F(ProbeLifetime, ReachingTheServerIsSuccessEvenWhenItsStatusCannotBeRead) {
    struct Case {
        const char* what;
        // An empty value is passed on as a null pointer, which is how the client reports that no
        // answer came.
        std::optional<eng::HttpResponse> answer;  // empty: no answer
        const char* logged;
    };
    eng::HttpResponse opaque;
    opaque.opaque = true;
    const Case cases[] = {
        {"a 200", eng::HttpResponse{200}, "Internet available"},
        {"a redirect", eng::HttpResponse{302}, "Internet available"},
        {"an opaque answer (a page's cross-origin fetch)", opaque, "Internet available"},
        {"a 404", eng::HttpResponse{404}, "No internet connection"},
        {"no answer", std::nullopt, "No internet connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so lines left by the previous case have to go first.
        lines_.logs().clear();
        HeldHttp& http = install(true);
        app_.engine().director().run_with_scene(Loading_Screen::createScene());
        frames(1);
        http.answer_with(c.answer ? &*c.answer : nullptr);
        EXPECT_EQ(lines_.logs(), (std::vector<std::string>{c.logged}));
    }
}

TEST_F(ProbeLifetime, AnswerAfterTheScreenIsGoneReachesNothing) {
    // With true, cancelling drops the callback. With false, the callback is still called after the
    // screen is gone, and the screen's own guard has to keep it quiet.
    for (bool honour_cancel : {true, false}) {
        HeldHttp& http = install(honour_cancel);
        app_.engine().director().run_with_scene(Loading_Screen::createScene());
        app_.engine().director().replace_scene(&MainScreen::createScene, eng::Transition::None, 0);
        frames(2);
        // Starting the two screens may log lines of its own. Dropping them here means anything
        // found below was caused by the late answer.
        lines_.logs().clear();
        http.answer(200);
        EXPECT_TRUE(lines_.logs().empty()) << "honour_cancel=" << honour_cancel;
    }
}

}  // namespace
