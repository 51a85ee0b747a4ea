// Car selection, its locks and its settings panel, and the drive-in, through the real program.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "screens/drive/walk_car.h"
#include "state/game_state.h"
#include "tests/runner/run_support.h"

namespace {

using runner_test::at;
using runner_test::events_of;
using runner_test::kToCarSelection;
using runner_test::last_dump;
using runner_test::node_line;
using runner_test::run_carwash;

// Arrow and car centres on the screen.
constexpr const char* kNext = "tap 930 406\n";
constexpr const char* kPrev = "tap 90 406\n";
// A page is 1024 wide, so once a slide has ended this same point hits the car of whichever page is
// showing.
constexpr const char* kCar = "tap 512 384\n";

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Counts whole lines equal to `want`; a line that merely contains it does not count.
int count(const std::vector<std::string>& lines, const std::string& want) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), want));
}

// The dump's car pictures' opacities, car 1 to 8.
std::vector<int> car_opacities(const std::vector<std::string>& dump) {
    std::vector<int> out;
    for (int n = 1; n <= 8; ++n) {
        const std::string line =
            node_line(dump, "Sprite Level_screen_car_" + std::to_string(n) + ".png");
        const size_t at = line.find("opacity=");
        // -1 tells a picture missing from the dump from one that is fully transparent. The number
        // starts 8 characters on, after "opacity=", and std::stoi stops at the first character
        // that is no digit.
        out.push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + 8)));
    }
    return out;
}

std::string strip_position(const std::vector<std::string>& dump) {
    // The strip is the only colour layer directly on the screen.
    for (const std::string& line : dump) {
        if (line.rfind("2 ColorLayer", 0) != 0) continue;
        const size_t pos = line.find("pos=");
        // Keeps the text from "pos=" up to the next space, such as "pos=-1024.00,0.00", so the
        // tests compare the printed form.
        return line.substr(pos, line.find(' ', pos) - pos);
    }
    return "";
}

// The trace from the first time car selection is entered.
std::vector<std::string> on_car_selection(const std::vector<std::string>& trace) {
    // The way to car selection logs events of its own; cutting them off lets a test count only
    // what happens from this screen on. A trace that never gets there gives an empty list.
    auto first = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
        return line.find(" scene entered LevelScreen") != std::string::npos;
    });
    return {first, trace.end()};
}

// Reached cars show at opacity 255 and the others at 150. A fresh store has reached car 1 alone,
// and a level of 9, past the last car, lights all eight.
TEST(CarSelection, ReachedCarsFollowTheStoredProgress) {
    struct Case {
        const char* car_level;
        std::vector<int> opacities;
    };
    const Case cases[] = {
        {nullptr, {255, 150, 150, 150, 150, 150, 150, 150}},
        {"car_level=int:3", {255, 255, 255, 150, 150, 150, 150, 150}},
        {"car_level=int:9", {255, 255, 255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        if (c.car_level) args = {"--set", "temp=int:1", "--set", c.car_level};
        const auto run = run_carwash(std::string(kToCarSelection) + "dump\n", args);
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        const auto dump = last_dump(run.trace);
        ASSERT_FALSE(dump.empty());
        // The line after the root names the screen, which proves that the dump was taken on car
        // selection before the opacities are judged.
        EXPECT_NE(dump[1].find("Layer LevelScreen"), std::string::npos) << dump[1];
        EXPECT_EQ(car_opacities(dump), c.opacities) << (c.car_level ? c.car_level : "fresh");
    }
}

TEST(CarSelection, PagingStopsAtBothEndsAndQuickTapsAddUp) {
    struct Case {
        std::string taps;
        const char* strip;
    };
    // The strip moves by 1024 a page. Thirteen taps end at 11 * 1024 = 11264. In the last case the
    // twelfth tap is lost at the end, so two taps back lead from page 11 to page 9, at 9 * 1024 =
    // 9216.
    const Case cases[] = {
        {kNext, "pos=-1024.00,0.00"},
        {std::string(kNext) + kNext, "pos=-2048.00,0.00"},  // the second slide starts mid-first
        {kPrev, "pos=0.00,0.00"},                           // dimmed on page 0
        {repeat(kNext, 13), "pos=-11264.00,0.00"},          // stops at page 11
        {repeat(kNext, 12) + kPrev + kPrev, "pos=-9216.00,0.00"},
    };
    // The last slide needs the second of waiting to end; an earlier dump would show the strip
    // between two pages.
    for (const Case& c : cases) {
        const auto run = run_carwash(std::string(kToCarSelection) + c.taps + "wait 1\ndump\n");
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        EXPECT_EQ(strip_position(last_dump(run.trace)), c.strip) << c.taps;
    }
}

TEST(CarSelection, LockedReachedCarAsksForAnAdvertAndUnlocksWithoutStarting) {
    // Two steps forward show car 3. The dump comes between the two taps on the car, so it shows
    // the screen after the unlock but before the start.
    const std::string script = std::string(kToCarSelection) + kNext + kNext + "wait 1\n" + kCar +
                               "wait 1.5\ndump\n" + kCar + "wait 1.2\n";
    const auto run = run_carwash(script, {"--set", "temp=int:1", "--set", "car_level=int:3"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto logs = events_of(run.trace, "log");
    // One request over both taps on the car: the second finds it unlocked and does not ask again.
    EXPECT_EQ(count(logs, "videos3"), 1);
    EXPECT_EQ(count(events_of(run.trace, "host"), "AppLovin_FullAd ()V"), 1);
    const auto store = events_of(run.trace, "store");
    EXPECT_EQ(count(store, "set carselection3 bool true"), 2)
        << "written at the tap, and by the reward";
    const auto scenes = events_of(run.trace, "scene");
    // The script ends 1.2 s after the second tap, with the scene change as its last scene event.
    // Together with the count of one below, this shows that the first tap started nothing.
    EXPECT_EQ(scenes.back(), "replace Walk_car fade-down-tiles 1.00");
    EXPECT_EQ(count(scenes, "replace Walk_car fade-down-tiles 1.00"), 1);
    // The badge went at the tap, and the car did not start until the second tap.
    const auto dump = last_dump(run.trace);
    // Car 3 is on page 2, so its badge belongs at x = 2 * 1024 + 512 = 2560. The badge may also
    // stand at 2000,2000; in either place it has to be invisible.
    bool badge_hidden = false;
    for (const std::string& line : dump)
        if (line.find("Sprite Getfree.png pos=2560.00,384.00") != std::string::npos ||
            line.find("Sprite Getfree.png pos=2000.00,2000.00") != std::string::npos)
            badge_hidden = badge_hidden || line.find("visible=0") != std::string::npos;
    EXPECT_TRUE(badge_hidden);
}

TEST(CarSelection, CarsTwoAndSevenAskForAVideo) {
    for (const char* car : {"2", "7"}) {
        // Car 1 is on page 0, so car 7 takes six taps on the arrow.
        const int pages = std::stoi(car) - 1;
        // Level 8 makes both cars reached, so what the tap meets is the lock and not missing
        // progress.
        const auto run =
            run_carwash(std::string(kToCarSelection) + repeat(kNext, pages) + "wait 1\n" + kCar,
                        {"--set", "temp=int:1", "--set", "car_level=int:8"});
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        // These two cars go to the host through displayVideoAds, where car 3 in the test above
        // goes through AppLovin_FullAd.
        EXPECT_EQ(count(events_of(run.trace, "host"), "displayVideoAds ()V"), 1) << car;
        EXPECT_EQ(count(events_of(run.trace, "log"), std::string("videos") + car), 1);
    }
}

TEST(CarSelection, RewardRewritesEveryRequestedKey) {
    // Asks for car 2, moves two pages on to car 4 and asks for that too, so two requests are open
    // when the reward arrives.
    const std::string script = std::string(kToCarSelection) + kNext + "wait 1\n" + kCar + kNext +
                               kNext + "wait 1\n" + kCar + "reward\n";
    const auto run = run_carwash(script, {"--set", "temp=int:1", "--set", "car_level=int:4"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto store = events_of(run.trace, "store");
    // The taps write these keys as well, so only the last four store events are compared: the
    // reward's own writes, each followed by its flush.
    const std::vector<std::string> tail(store.end() - 4, store.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"set carselection2 bool true", "flush",
                                              "set carselection4 bool true", "flush"}));
}

TEST(CarSelection, TwoStartsWithinASecondChangeTheSceneOnceToTheLastCar) {
    // The taps and the wait between the two starts take 2 + 2 + 36 frames, about 0.67 s, so the
    // second start comes while the first is still pending.
    const std::string script =
        std::string(kToCarSelection) + kCar + kNext + "wait 0.6\n" + kCar + "wait 1\ndump\n";
    // Car 2 is reached and already unlocked, so the tap on it starts the car instead of asking for
    // a video.
    const auto run = run_carwash(script, {"--set", "temp=int:1", "--set", "car_level=int:2",
                                          "--set", "carselection2=bool:true"});
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto scenes = events_of(run.trace, "scene");
    EXPECT_EQ(count(scenes, "replace Walk_car fade-down-tiles 1.00"), 1);
    // The sound plays for both taps, which shows that the second was taken as a start and not
    // ignored.
    EXPECT_EQ(count(events_of(run.trace, "audio"), "effect Particle_sound.mp3"), 2);
    EXPECT_NE(node_line(last_dump(run.trace), "Sprite Level_screen_car_2.png"), "");
}

TEST(CarSelection, LeavingWithinTheSecondOfAStartGivesExactlyOneScene) {
    // The back key and a tap on the screen are two ways out, and both have to cancel the pending
    // start.
    for (const char* leave : {"back\n", "tap 85 695\n"}) {
        const auto run =
            run_carwash(std::string(kToCarSelection) + kCar + leave + "wait 3\ndump\n");
        // Three seconds of waiting outlast the second a start is pending, so a drive-in that was
        // not cancelled would show up in the trace.
        ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
        const auto scenes = events_of(on_car_selection(run.trace), "scene");
        int replaces = 0;
        // Counts a change to whatever scene, so a drive-in following the way out would make it
        // two.
        for (const std::string& s : scenes) replaces += s.rfind("replace ", 0) == 0;
        EXPECT_EQ(replaces, 1) << leave << ": the pending drive-in must not follow";
        EXPECT_EQ(scenes.back(), "entered MainScreen") << leave;
    }
}

TEST(SettingsPanel, FansOutLeftAndFoldsBackEvenMidMove) {
    // The settings button stands at (900, 720): the panel at (800, 620), the stack at (100, 100).
    const std::string open = std::string(kToCarSelection) + "tap 900 720\nwait 1.5\ndump\n";
    const auto opened = run_carwash(open);
    ASSERT_EQ(opened.exit_status, 0) << opened.stderr_text;
    const auto dump = last_dump(opened.trace);
    // The longest expected text, "pos=-140.00,100.00", has 18 characters. Shorter positions take
    // the following space along, which is why some of the expected strings below end in one.
    std::vector<std::string> menus;
    for (const std::string& line : dump)
        if (line.rfind("3 Menu", 0) == 0) menus.push_back(line.substr(line.find("pos="), 18));
    ASSERT_EQ(menus.size(), 5u);
    // Built in the order home, sound, share, more games, settings.
    EXPECT_EQ(menus, (std::vector<std::string>{"pos=-20.00,100.00 ", "pos=-140.00,100.00",
                                               "pos=-380.00,100.00", "pos=-260.00,100.00",
                                               "pos=100.00,100.00 "}));

    // The second tap comes 1.1 s after the first: late enough to be past the one-second lockout,
    // and earlier than the 1.5 s after which the other run looks at the open panel.
    const std::string fold =
        std::string(kToCarSelection) + "tap 900 720\nwait 1.1\ntap 900 720\nwait 2\ndump\n";
    const auto folded = run_carwash(fold);
    ASSERT_EQ(folded.exit_status, 0) << folded.stderr_text;
    for (const std::string& line : last_dump(folded.trace))
        if (line.rfind("3 Menu", 0) == 0) {
            // Folded means that all the buttons lie on the settings button's own place again, with
            // nothing left halfway.
            EXPECT_NE(line.find("pos=100.00,100.00"), std::string::npos) << line;
        }
}

TEST(SettingsPanel, LockedOutForASecondAfterEveryTap) {
    // A tap takes two frames, so the second one falls well inside the locked second.
    const auto run =
        run_carwash(std::string(kToCarSelection) + "tap 900 720\ntap 900 720\nwait 1.5\ndump\n");
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    // The second tap fell through the disabled panel: the column stays out.
    EXPECT_EQ(count(events_of(on_car_selection(run.trace), "audio"), "effect Tap.mp3"), 1);
}

TEST(SettingsPanel, SoundOffCarriesToTheMainScreensPanel) {
    // The sound button stands at -140 in the panel, and the panel at 800, so its place on the
    // screen is 800 - 140 = 660.
    const std::string script =
        std::string(kToCarSelection) +
        "tap 900 720\nwait 1.5\ntap 660 720\nwait 1.1\nback\nwait 1.5\ndump\n";
    const auto run = run_carwash(script);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto audio = events_of(run.trace, "audio");
    EXPECT_EQ(count(audio, "effects-volume 0.00"), 2) << "the switch, then the next panel's build";
    // The dump is taken 1.5 s after the back key, so this picture belongs to the next screen's
    // panel, which was built with the sound already off.
    EXPECT_NE(node_line(last_dump(run.trace), "ImageButton Setting_Sound-Off.png"), "");
}

TEST(SettingsPanel, HomeReloadsCarSelection) {
    // Home stands at -20 in the open panel, which is 800 - 20 = 780 on the screen. The 1.5 s
    // before that tap let the panel open and its lockout pass.
    const std::string script =
        std::string(kToCarSelection) + "tap 900 720\nwait 1.5\ntap 780 720\nwait 2\n";
    const auto run = run_carwash(script);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto scenes = events_of(run.trace, "scene");
    EXPECT_EQ(count(scenes, "replace LevelScreen radial-cw 1.00"), 1);
    // The wait of 2 s is longer than the change, so the trace gets as far as the new screen being
    // entered.
    EXPECT_EQ(scenes.back(), "entered LevelScreen");
}

TEST(DriveIn, CarDrivesElevenSecondsThenTheWashCrossFadesIn) {
    // The waits add up to 12.1 s after the tap on the car: one second until the start, eleven for
    // the drive, and a little more so that the next change is still logged.
    const std::string script =
        std::string(kToCarSelection) + kCar + "wait 1\ndump\nwait 5.5\ndump\nwait 5.6\n";
    const auto run = run_carwash(script);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto scenes = events_of(run.trace, "scene");
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(std::count(scenes.begin(), scenes.end(), "replace Dress_up crossfade 1.00"), 1);
    // The drive-in starts running when its transition starts: 11 s later it moves on.
    std::string started, moved_on;
    // The first word of a trace line is its time, so both moments come from the program's own
    // clock and do not depend on how fast the test runs.
    for (const std::string& line : run.trace) {
        if (line.find("scene replace Walk_car") != std::string::npos)
            started = line.substr(0, line.find(' '));
        if (line.find("scene replace Dress_up") != std::string::npos)
            moved_on = line.substr(0, line.find(' '));
    }
    ASSERT_FALSE(started.empty());
    ASSERT_FALSE(moved_on.empty());
    // Eleven seconds are 660 whole frames, so both times have the same decimals and the difference
    // is exact but for the rounding of doubles.
    EXPECT_NEAR(std::stod(moved_on) - std::stod(started), 11.0, 1e-9);
}

TEST(DriveIn, BackKeyIsDeafDuringTheIncomingTransitionThenFadesToTheMainScreen) {
    // The first back key comes 1.1 s after the tap on the car, just after the change has begun;
    // the second comes 2 s later, when it is over.
    const std::string script =
        std::string(kToCarSelection) + kCar + "wait 1.1\nback\nwait 2\nback\nwait 2\n";
    const auto run = run_carwash(script);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const auto scenes = events_of(on_car_selection(run.trace), "scene");
    // Two presses but one change: the first press was dropped, not kept until the transition
    // ended.
    EXPECT_EQ(count(scenes, "replace MainScreen fade 1.00"), 1);
    EXPECT_EQ(scenes.back(), "entered MainScreen");
}

}  // namespace

// ---- in-process ---------------------------------------------------------------------------

namespace {

// Builds the drive-in inside the test program, where its nodes can be read directly. No frame is
// stepped, so the table holds the places before anything has moved.
TEST(DriveIn, EachCarRidesInWithItsOwnPicturesAndWheels) {
    struct Case {
        int car;
        const char* body;  // where the body, the dirt and the two wheels stand on the drive layer
        const char* dirt;
        const char* rear_wheel;
        const char* front_wheel;
    };
    const Case cases[] = {
        {1, "-488,364", "-534,378", "-712,235", "-361,235"},
        {2, "-488,364", "-505,385", "-713,234", "-278,233"},
        {3, "-488,364", "-494,351", "-709,235", "-291,235"},
        {4, "-488,364", "-488,346", "-710,233", "-293,233"},
        {5, "-488,364", "-501,372", "-711,233", "-284,233"},
        {6, "-488,364", "-504,378", "-712,235", "-282,235"},
        {7, "-488,382", "-490,400", "-711,258", "-263,257"},
        {8, "-488,364", "-474,381", "-714,235", "-291,235"},
    };
    // Rounds to whole points, so the table needs no fractions and a difference too small to change
    // the rounding does not fail the test.
    const auto where = [](const eng::Node* node) {
        return eng::format("%.0f,%.0f", node->position().x, node->position().y);
    };
    // An empty sink keeps the engine's log lines out of the test output.
    eng::set_platform_log_sink([](const std::string&, const std::string&) {});
    for (const Case& c : cases) {
        SCOPED_TRACE("car " + std::to_string(c.car));
        reset_game_state();
        // The car number is global state that the scene takes up when it is built, so it is set
        // after the reset and before createScene.
        car_level = c.car;
        eng::Application app;
        app.engine().director().run_with_scene(Walk_car::createScene());
        // The cast is unchecked and relies on createScene putting the Walk_car first in its scene.
        // The pointer owns nothing and is good only while `app` lives.
        const auto* screen = static_cast<const Walk_car*>(
            app.engine().director().running_scene()->children().front().get());
        ASSERT_NE(screen->car, nullptr);
        EXPECT_EQ(screen->car->picture_name(), eng::format("Level_screen_car_%d.png", c.car));
        EXPECT_EQ(where(screen->car), c.body);
        // `dirt` is indexed by car number, and exactly one entry may be set: the one of the car
        // being driven.
        for (int n = kFirstCar; n <= kLastCar; ++n)
            EXPECT_EQ(screen->dirt[n] != nullptr, n == c.car) << n;
        ASSERT_NE(screen->dirt[c.car], nullptr);
        EXPECT_EQ(screen->dirt[c.car]->picture_name(), eng::format("dust_%d-2.png", c.car));
        EXPECT_EQ(where(screen->dirt[c.car]), c.dirt);
        EXPECT_EQ(screen->dirt[c.car]->local_z_order(), 10);
        EXPECT_EQ(where(screen->wheel_pic[1]), c.rear_wheel);
        EXPECT_EQ(where(screen->wheel_pic[2]), c.front_wheel);
        // The wheels are numbered from 1, rear then front, and all eight cars share one wheel
        // picture at one scale; only the places differ.
        for (int w = 1; w <= 2; ++w) {
            EXPECT_EQ(screen->wheel_pic[w]->picture_name(), "car_1_btn_1_decorate_1.png");
            EXPECT_EQ(screen->wheel_pic[w]->scale_x(), 1.6);
        }
    }
    eng::set_platform_log_sink(nullptr);
}

TEST(DriveIn, ACarNumberOutsideOneToEightLeavesTheEmptyRoad) {
    // One number just below the range, one just above it and a negative one.
    for (int car : {0, 9, -3}) {
        reset_game_state();
        car_level = car;
        eng::set_platform_log_sink([](const std::string&, const std::string&) {});
        eng::Application app;
        eng::Director& director = app.engine().director();
        director.run_with_scene(Walk_car::createScene());
        // 13 * 60 frames are 13 s, longer than the 11 s after which a drive with a car moves on,
        // so a change that was merely late would be seen too.
        for (int frame = 0; frame < 13 * 60; ++frame) {
            director.begin_frame();
            director.step(1.0f / 60);
        }
        // Fetched after the frames have run, so the checks below see whichever scene is running by
        // then.
        const auto* screen =
            static_cast<const Walk_car*>(director.running_scene()->children().front().get());
        EXPECT_EQ(screen->car, nullptr) << car;
        EXPECT_TRUE(screen->drive_layer->children().empty()) << car;
        EXPECT_FALSE(director.change_in_progress()) << car << ": the road does not move on";
        // The class name is asked of the object itself, so it shows that the drive-in is still the
        // running scene, which the cast above does not prove.
        EXPECT_STREQ(screen->class_name(), "Walk_car");
        eng::set_platform_log_sink(nullptr);
    }
}

}  // namespace
