// The director: one running scene, changes requested with a factory (first request wins),
// transitions and their input gate, pause and resume.

#include "engine/director.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/task_queue.h"
#include "tests/engine/test_support.h"

namespace eng {
namespace {

using Lines = std::vector<std::string>;
using test::screen_scene;
using test::ScreenLayer;

// Tests request scene changes through factory() and then read three things: built_ tells whether a
// request ran its factory at all, last_built_ points to the newest screen, and trace_ gives the
// order and frame of what the director did. The layer behind last_built_ belongs to its scene, so
// the pointer is good only while that scene lives.
class DirectorTest : public test::EngineTest {
  protected:
    // A factory that counts its runs and logs while it builds, as the game's screens do.
    SceneFactory factory(const std::string& name) {
        // The name is captured by copy, since the factory can be called after the argument of
        // factory() is gone.
        return [this, name] {
            ++built_;
            // Puts the build itself into the trace, so tests can check that it comes before the
            // replace line.
            log("building %s", name.c_str());
            return screen_scene(name, &last_built_);
        };
    }
    int built_ = 0;
    ScreenLayer* last_built_ = nullptr;
};

TEST_F(DirectorTest, RunsTheFirstSceneInFrameZero) {
    ScreenLayer* screen = run_screen("Loading_Screen");
    EXPECT_EQ(trace_.stamped("scene"),
              (Lines{"0: scene run Loading_Screen", "0: scene entered Loading_Screen"}));
    EXPECT_TRUE(screen->is_running());
    EXPECT_EQ(director().running_scene(), screen->scene());
    EXPECT_FALSE(director().change_in_progress());
}

TEST_F(DirectorTest, SceneClassIsItsFirstScreenLayer) {
    auto scene = Scene::create();
    scene->add_child(Sprite::create("background.png"));
    scene->add_child(std::make_unique<ScreenLayer>("MainScreen"));
    // A higher z does not make this the screen's class; the layer added first decides.
    scene->add_child(std::make_unique<ScreenLayer>("LanguageSelection"), 10);
    EXPECT_EQ(scene->screen_class(), "MainScreen");
    // A scene without a ScreenLayer falls back to the plain name.
    EXPECT_EQ(Scene::create()->screen_class(), "Scene");
}

TEST_F(DirectorTest, ReplaceAtOnce) {
    ScreenLayer* old_screen = run_screen("MainScreen");
    // The weak handle turns false once the node is destroyed, which lets the test observe
    // destruction without touching a dead pointer.
    const Weak<Node> old_handle = old_screen->weak();
    step_frames(5);
    trace_.clear();
    EXPECT_TRUE(director().replace_scene(factory("LevelScreen"), Transition::None, 0));
    // The whole change happens inside the call, still in frame 5. The unfiltered trace also shows
    // that an immediate replacement never switches input off.
    EXPECT_EQ(trace_.stamped(),
              (Lines{"5: log building LevelScreen", "5: scene replace LevelScreen none 0.00",
                     "5: scene entered LevelScreen"}));
    EXPECT_TRUE(last_built_->is_running());
    EXPECT_FALSE(old_screen->is_running());
    EXPECT_EQ(director().running_scene(), last_built_->scene());
    EXPECT_FALSE(director().change_in_progress());
    step_frame();
    EXPECT_FALSE(old_handle) << "the old scene is destroyed at the end of the frame";
}

TEST_F(DirectorTest, TransitionLastsItsDurationAndGatesInput) {
    struct Case {
        Transition kind;
        double seconds;
        const char* replace_line;
        int frames;
    };
    // Lengths round to whole frames and the trace prints two decimals. 0.125 s is 7.5 frames and
    // takes 8, printed as 0.12; 1/60 s takes one frame and is printed as 0.02.
    const Case kCases[] = {
        {Transition::Fade, 1.0, "scene replace Next fade 1.00", 60},
        {Transition::CrossFade, 0.5, "scene replace Next crossfade 0.50", 30},
        {Transition::FlipX, 2.0, "scene replace Next flip-x 2.00", 120},
        {Transition::FlipAngular, 0.3, "scene replace Next flip-angular 0.30", 18},
        {Transition::FadeDownTiles, 1 / 60.0, "scene replace Next fade-down-tiles 0.02", 1},
        {Transition::RadialCW, 0.125, "scene replace Next radial-cw 0.12", 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.replace_line);
        ScreenLayer* old_screen = run_screen("Before");
        const Weak<Node> old_handle = old_screen->scene()->weak();
        step_frames(3);
        trace_.clear();
        const int64_t k = director().frame();
        // An ASSERT, because the next line follows last_built_, which would be null or stale if
        // the request were refused.
        ASSERT_TRUE(director().replace_scene(factory("Next"), c.kind, c.seconds));
        Scene* incoming = last_built_->scene();
        // Input goes off only after the new scene has been built and the change is certain.
        EXPECT_EQ(trace_.texts(), (Lines{"log building Next", c.replace_line, "input off"}));
        EXPECT_TRUE(director().change_in_progress());
        // From the first moment the incoming scene counts as the running one, and the old scene is
        // reachable only as the leaving one.
        EXPECT_EQ(director().running_scene(), incoming);
        EXPECT_EQ(director().leaving_scene(), old_handle.get());
        EXPECT_TRUE(incoming->is_running()) << "the incoming scene runs from the start";

        trace_.clear();
        // Stops one frame short of the end. The one-frame case steps nothing here and expects a
        // fraction of 0.
        step_frames(c.frames - 1);
        EXPECT_TRUE(trace_.texts().empty());
        EXPECT_TRUE(old_screen->is_running()) << "the leaving scene runs to the end";
        EXPECT_NEAR(director().transition_progress().fraction,
                    static_cast<double>(c.frames - 1) / c.frames, 1e-12);
        step_frame();
        // Input comes back before the scene is reported as entered, both in the last frame.
        EXPECT_EQ(trace_.stamped(), (Lines{std::to_string(k + c.frames) + ": input on",
                                           std::to_string(k + c.frames) + ": scene entered Next"}));
        EXPECT_FALSE(director().change_in_progress());
        EXPECT_EQ(director().leaving_scene(), nullptr);
        EXPECT_FALSE(old_handle) << "the leaving scene is gone once it ends";
        EXPECT_TRUE(engine().dispatcher().enabled());
    }
}

TEST_F(DirectorTest, TouchesDuringATransitionReachNobody) {
    int old_touches = 0, new_touches = 0;
    ScreenLayer* old_screen = run_screen("Before");
    TouchListener old_listener;
    // The count is at least 1 after the increment, so the listener claims the touch as well as
    // counting it.
    old_listener.on_began = [&](const Touch&) { return ++old_touches > 0; };
    engine().dispatcher().add_touch_listener(old_screen, old_listener);
    ASSERT_TRUE(director().replace_scene(
        [&] {
            ScreenLayer* layer = nullptr;
            auto scene = screen_scene("After", &layer);
            TouchListener listener;
            listener.on_began = [&](const Touch&) { return ++new_touches > 0; };
            // Registered while the scene is being built, before it runs. The last check shows that
            // such a listener works once the transition is over.
            engine().dispatcher().add_touch_listener(layer, listener);
            return scene;
        },
        Transition::CrossFade, 0.5));
    // Half a second is 30 frames. In the last of them the touch comes before the step that ends
    // the transition, so it is still dropped.
    for (int frame = 0; frame < 30; ++frame) {
        director().begin_frame();
        director().touch_began(0, {100, 100});
        director().touch_ended(0, {100, 100});
        director().step(1 / 60.f);
    }
    EXPECT_EQ(old_touches, 0);
    EXPECT_EQ(new_touches, 0);
    // The first frame after the end: the same kind of touch now reaches the new scene.
    director().begin_frame();
    director().touch_began(0, {100, 100});
    director().step(1 / 60.f);
    EXPECT_EQ(new_touches, 1);
    EXPECT_EQ(old_touches, 0);
}

TEST_F(DirectorTest, FirstRequestWins) {
    run_screen("Walk_car");
    ASSERT_TRUE(director().replace_scene(factory("Dress_up"), Transition::Fade, 1));
    ASSERT_EQ(built_, 1);
    trace_.clear();
    // While the change runs, later requests are dropped and build nothing.
    for (int frame = 0; frame < 59; ++frame) {
        EXPECT_FALSE(director().replace_scene(factory("LevelScreen"), Transition::None, 0));
        step_frame();
    }
    EXPECT_EQ(built_, 1);
    EXPECT_EQ(trace_.texts("scene"), Lines{});
    step_frame();
    EXPECT_EQ(trace_.texts("scene"), Lines{"scene entered Dress_up"});
    // Once it has ended, the next request is accepted.
    EXPECT_TRUE(director().replace_scene(factory("LevelScreen"), Transition::None, 0));
    EXPECT_EQ(built_, 2);
}

TEST_F(DirectorTest, RequestFromInsideTheFactoryIsDropped) {
    run_screen("MainScreen");
    // Starts as true, so the test also fails if the inner request is never made.
    bool nested_accepted = true;
    int nested_built = 0;
    ASSERT_TRUE(director().replace_scene(
        [&] {
            nested_accepted = director().replace_scene(
                [&] {
                    ++nested_built;
                    return screen_scene("Nested");
                },
                Transition::None, 0);
            return screen_scene("LevelScreen");
        },
        Transition::None, 0));
    EXPECT_FALSE(nested_accepted);
    EXPECT_EQ(nested_built, 0);
    EXPECT_EQ(director().running_scene()->screen_class(), "LevelScreen");
    // The refused inner request leaves no trace of its own, neither before nor after the outer
    // one.
    EXPECT_EQ(trace_.texts("scene replace"), Lines{"scene replace LevelScreen none 0.00"});
}

TEST_F(DirectorTest, LeavingScenesRequestsDuringTheTransitionAreDropped) {
    // The back key and a pending timed change both ask; the later one must build nothing.
    ScreenLayer* leaving = run_screen("Dress_up");
    int accepted = 0;
    // Both callbacks fire in the first step. The timed one gets its request in and the repeating
    // one is refused, then and during the fade.
    leaving->schedule_once(
        "timed",
        [&](float) {
            if (director().replace_scene(factory("Walk_car"), Transition::Fade, 1)) ++accepted;
        },
        0);
    leaving->schedule("every", [&](float) {
        if (director().replace_scene(factory("MainScreen"), Transition::None, 0)) ++accepted;
    });
    // Goes past the 60 frames of the fade. The repeating callback must have gone with its scene by
    // then, or its next request would be accepted and the count would be 2.
    step_frames(70);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(built_, 1);
    EXPECT_EQ(director().running_scene()->screen_class(), "Walk_car");
}

TEST_F(DirectorTest, AFailedBuildChangesNothing) {
    run_screen("MainScreen");
    EXPECT_FALSE(
        director().replace_scene([] { return std::unique_ptr<Scene>(); }, Transition::Fade, 1));
    // An empty factory is refused like one that returns no scene, and it must not be called.
    EXPECT_FALSE(director().replace_scene(SceneFactory(), Transition::Fade, 1));
    EXPECT_FALSE(director().change_in_progress());
    EXPECT_EQ(trace_.texts("scene replace"), Lines{});
    EXPECT_EQ(trace_.texts("input"), Lines{});
    // A failed build leaves no change pending that would block this request.
    EXPECT_TRUE(director().replace_scene(factory("LevelScreen"), Transition::Fade, 1));
}

TEST_F(DirectorTest, ReplacingFromTheLeavingScenesOwnCallbackIsSafe) {
    ScreenLayer* screen = run_screen("Loading_Screen");
    Sprite* logo = screen->add_child(Sprite::create("logo.png"));
    // Set on a child of the screen, so the node whose callback is running belongs to the scene
    // being replaced. It fires after 6 frames, within the 10 stepped below.
    logo->schedule_once(
        "go",
        [&, logo](float) {
            director().replace_scene(factory("MainScreen"), Transition::None, 0);
            // Still alive until the frame ends, although its scene has been replaced.
            logo->set_position({1, 2});
            // Adding an action and a callback to a node of the replaced scene, in the middle of
            // its own callback, must not upset the step in progress.
            logo->run_action(move_by(1, {5, 5}));
            logo->schedule("every", [](float) {});
        },
        0.1);
    step_frames(10);
    ASSERT_EQ(built_, 1);
    ASSERT_EQ(director().running_scene()->screen_class(), "MainScreen");

    // The same from one of the scene's own actions.
    ScreenLayer* main_screen = last_built_;
    main_screen->run_action(sequence(delay(0.1), call([&, main_screen] {
                                         director().replace_scene(factory("Other"),
                                                                  Transition::None, 0);
                                         // Drops the very sequence that is making this call, so
                                         // the move behind it never starts.
                                         main_screen->stop_all_actions();
                                     }),
                                     move_by(1, {1, 1})));
    step_frames(10);
    EXPECT_EQ(built_, 2);
    EXPECT_EQ(director().running_scene()->screen_class(), "Other");
}

TEST_F(DirectorTest, PauseFreezesCallbacksActionsAndTransitionsButNotTasks) {
    ScreenLayer* screen = run_screen("Dress_up");
    Node* car = screen->add_child(std::make_unique<Node>());
    int64_t fired_in = -1;
    screen->schedule_once(
        "later", [&](float) { fired_in = director().frame(); }, 1.0);
    car->run_action(move_to(1, {600, 0}));
    step_frames(30);
    EXPECT_NEAR(car->position().x, 300, 1e-9);

    director().pause();
    EXPECT_TRUE(director().is_paused());
    int tasks_run = 0;
    for (int i = 0; i < 100; ++i) {
        // One task is posted in each paused frame, so the final count of 100 shows that none
        // waited for resume.
        engine().tasks().post([&] { ++tasks_run; });
        step_frame();
    }
    EXPECT_EQ(tasks_run, 100) << "posted work runs while paused";
    EXPECT_NEAR(car->position().x, 300, 1e-9);
    EXPECT_EQ(fired_in, -1);
    director().resume();
    step_frames(30);
    // Frames go on being counted while paused: 30 before, 100 paused and 30 after make 160, though
    // only 60 counted towards the callback's one second.
    EXPECT_EQ(fired_in, 160);
    EXPECT_EQ(car->position().x, 600);

    // A transition resumes where it stood.
    trace_.clear();
    ASSERT_TRUE(director().replace_scene(factory("Walk_car"), Transition::Fade, 0.5));
    const int64_t k = director().frame();
    step_frames(10);
    director().pause();
    step_frames(40);
    director().resume();
    step_frames(20);
    // The 30-frame fade ran 10 frames, stood still for 40 and needed 20 more, so it ends 70 frames
    // after the request.
    EXPECT_EQ(trace_.stamped("input on"), Lines{std::to_string(k + 70) + ": input on"});
    EXPECT_EQ(trace_.texts("director"), (Lines{"director pause", "director resume"}));
}

}  // namespace
}  // namespace eng
