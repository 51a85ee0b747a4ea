// Per-node scheduled callbacks, counted in frames, and everything a node starts ending with it.

#include "engine/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/action_manager.h"
#include "engine/actions.h"
#include "tests/engine/test_support.h"

namespace eng {
namespace {

// Drives callbacks through whole frames and compares what ran, and in which frame, with exact
// lists. The fixture runs one screen; nodes hung under it register callbacks with a key and
// sometimes a delay, and those made by note() append to the shared calls_ as the frames are
// stepped. The frame count is 0 when a test starts and goes up before each step, so a callback
// registered before the first step first shows as "@1". The later tests remove or destroy nodes,
// some of them while a frame is running, and check that their callbacks, actions and listeners go
// with them.
class SchedulerTest : public test::EngineTest {
  protected:
    void SetUp() override { screen_ = run_screen(); }

    // A callback that writes "NAME@FRAME" into calls_.
    ScheduleCallback note(const std::string& name) {
        // The name is captured by value because the callback outlives this call. The frame is read
        // when the callback runs, not when it is made, so the text tells when the scheduler called
        // it.
        return [this, name](float) {
            calls_.push_back(name + "@" + std::to_string(director().frame()));
        };
    }

    // The screen owns the node, so the pointer is only borrowed and is dead once the node has been
    // removed and that frame has ended.
    Node* add_node() { return screen_->add_child(std::make_unique<Node>()); }

    // Borrowed from the running scene, which owns the layer.
    test::ScreenLayer* screen_ = nullptr;
    std::vector<std::string> calls_;
};

using Calls = std::vector<std::string>;

TEST_F(SchedulerTest, EveryFrameStartsOnTheNextFrame) {
    // Moving to frame 4 first shows that the start counts from the current frame and not from 0:
    // the first call comes in frame 5.
    step_frames(4);
    Node* node = add_node();
    std::vector<float> steps;
    node->schedule("tick", [&](float dt) {
        steps.push_back(dt);
        note("tick")(dt);
    });
    EXPECT_TRUE(node->is_scheduled("tick"));
    EXPECT_TRUE(calls_.empty());
    step_frames(3);
    EXPECT_EQ(calls_, (Calls{"tick@5", "tick@6", "tick@7"}));
    for (float dt : steps) EXPECT_FLOAT_EQ(dt, 1 / 60.f);

    // Asking again for a key that runs changes nothing: still one call a frame.
    node->schedule("tick", note("second"));
    step_frame();
    EXPECT_EQ(calls_.back(), "tick@8");
    EXPECT_EQ(calls_.size(), 4u);
}

// A delay becomes a whole number of frames, rounded to the nearest and at least one. At 60 frames
// a second 0.0125 s is 0.75 frames and gives 1, 0.025 s is 1.5 and gives 2, and 0, 0.001 and -1
// all end up at 1.
TEST_F(SchedulerTest, OnceAfterADelayRunsInTheRoundedFrame) {
    struct Case {
        double delay;
        int frames;  // after the frame it was scheduled in
    };
    const Case kCases[] = {{0, 1},    {0.001, 1}, {1 / 60.0, 1}, {0.0125, 1}, {0.025, 2}, {0.1, 6},
                           {0.5, 30}, {1.0, 60},  {2.4, 144},    {10, 600},   {-1, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.delay);
        calls_.clear();
        // The frame count runs on from case to case, so the expected frame is worked out from the
        // frame of scheduling and not from a fixed number.
        step_frames(2);
        Node* node = add_node();
        const int64_t scheduled_in = director().frame();
        node->schedule_once("later", note("later"), c.delay);
        // Five frames more than needed, so that a second call of the one-shot would show up in
        // calls_.
        step_frames(c.frames + 5);
        EXPECT_EQ(calls_, (Calls{"later@" + std::to_string(scheduled_in + c.frames)}));
        EXPECT_FALSE(node->is_scheduled("later"));
    }
}

TEST_F(SchedulerTest, ScheduledFromACallbackCountsFromThatFrame) {
    Node* node = add_node();
    node->schedule_once(
        "first",
        [this, node](float) {
            note("first")(0);
            node->schedule_once("second", note("second"), 0.5);
            node->schedule("every", note("every"));
        },
        0.1);
    // 0.1 s puts "first" in frame 6. From there 0.5 s is 30 frames, so "second" falls in frame 36,
    // and the 37 steps go one past it.
    step_frames(31 + 6);
    ASSERT_GE(calls_.size(), 3u);
    EXPECT_EQ(calls_[0], "first@6");
    EXPECT_EQ(calls_[1], "every@7");
    // Counted instead of looked up by position, because "every" writes a line in each of these
    // frames too.
    EXPECT_EQ(std::count(calls_.begin(), calls_.end(), "second@36"), 1);
}

TEST_F(SchedulerTest, APendingOneShotIsNotAddedTwice) {
    Node* node = add_node();
    node->schedule_once("delay_5_second", note("first ask"), 5);
    step_frames(100);
    // Were this ask taken, it would run in frame 160, or replace the first. The expected single
    // call in frame 300 shows that the first ask keeps both its callback and its time.
    node->schedule_once("delay_5_second", note("second ask"), 1);
    step_frames(300);
    EXPECT_EQ(calls_, (Calls{"first ask@300"}));

    // Once it has run, the key is free again, also from inside its own callback.
    int rounds = 0;
    // The function schedules itself through a reference to this local, so the local has to live
    // until the chain has ended.
    std::function<void(float)> again = [&](float) {
        // This works only if the key is given up before the callback is called. Were it still
        // taken, the ask would be ignored and rounds would stay at 1.
        if (++rounds < 3) node->schedule_once("chain", again, 0);
    };
    node->schedule_once("chain", again, 0);
    step_frames(5);
    EXPECT_EQ(rounds, 3);
}

TEST_F(SchedulerTest, UnscheduleStopsACallbackForGood) {
    Node* node = add_node();
    Node* other = add_node();
    node->schedule("every", note("every"));
    node->schedule_once("once", note("once"), 0.5);
    step_frames(2);
    node->unschedule("every");
    node->unschedule("once");
    // Unscheduling a key the node does not have is allowed and changes nothing.
    node->unschedule("never scheduled");
    EXPECT_FALSE(node->is_scheduled("every"));
    // The one-shot was due in frame 30, so stepping on to frame 62 would catch it if it were still
    // pending.
    step_frames(60);
    EXPECT_EQ(calls_, (Calls{"every@1", "every@2"}));

    // From a callback: itself, and one due later in the same frame.
    calls_.clear();
    node->schedule("self", [&](float dt) {
        note("self")(dt);
        // The callback takes itself off while it is running and still uses its captures on the
        // next line, so the scheduler has to keep it alive until it returns.
        node->unschedule("self");
        other->unschedule("later");
    });
    // Scheduled after "self", so it is still waiting in frame 63 when "self" takes it off, and it
    // never runs.
    other->schedule("later", note("later"));
    step_frames(3);
    EXPECT_EQ(calls_, (Calls{"self@63"}));
}

// One order holds across nodes and across both kinds of callback: the one-shots are not gathered
// before or after the repeating ones.
TEST_F(SchedulerTest, CallbacksRunInTheOrderScheduled) {
    Node* a = add_node();
    Node* b = add_node();
    Node* c = screen_->add_child(std::make_unique<Node>(), -5);  // drawing order plays no part
    b->schedule_once("b once", note("b once"), 0);
    a->schedule("a every", note("a every"));
    c->schedule("c every", note("c every"));
    a->schedule_once("a once", note("a once"), 0);
    step_frames(2);
    EXPECT_EQ(calls_,
              (Calls{"b once@1", "a every@1", "c every@1", "a once@1", "a every@2", "c every@2"}));
}

TEST_F(SchedulerTest, LeavingScenesCallbacksRunBeforeTheIncomingScenes) {
    screen_->schedule("old", note("old"));
    step_frame();
    ASSERT_TRUE(director().replace_scene(
        [this] {
            test::ScreenLayer* incoming = nullptr;
            auto scene = test::screen_scene("Incoming", &incoming);
            incoming->schedule("new", note("new"));
            return scene;
        },
        Transition::Fade, 2 / 60.0));
    // Scheduled after the incoming scene's, yet it runs first: it belongs to the leaving scene.
    screen_->schedule("old later", note("old later"));
    // The fade lasts two frames, 2 and 3, in which both scenes run their callbacks. By frame 4 the
    // old scene is gone and only "new" is left.
    step_frames(3);
    EXPECT_EQ(calls_, (Calls{"old@1", "old@2", "old later@2", "new@2", "old@3", "old later@3",
                             "new@3", "new@4"}));
}

// The wheel is never removed itself; it has to go because its parent does. The two nodes start two
// schedules, two actions and two listeners each, which is why each total must drop by 4.
TEST_F(SchedulerTest, EverythingANodeStartedEndsWithIt) {
    Node* car = add_node();
    Node* wheel = car->add_child(std::make_unique<Node>());
    int fired = 0;
    auto count = [&fired](float) { ++fired; };
    for (Node* n : {car, wheel}) {
        n->schedule("every", count);
        n->schedule_once("once", count, 0.5);
        n->run_action(sequence(delay(0.2), call([&fired] { ++fired; })));
        n->run_action(repeat_forever(rotate_by(1, 360)));
        TouchListener listener;
        listener.on_began = [&fired](const Touch&) { return ++fired > 0; };
        engine().dispatcher().add_touch_listener(n, std::move(listener));
        KeyListener keys;
        keys.on_released = [&fired](KeyCode) { ++fired; };
        engine().dispatcher().add_key_listener(n, std::move(keys));
    }
    // The sizes are taken before the removal and compared as differences, so whatever else the
    // engine has registered does not matter.
    const size_t schedules = engine().scheduler().size();
    const size_t actions = engine().actions().size();
    const size_t listeners = engine().dispatcher().size();

    car->remove_from_parent();
    step_frame();  // the frame's end destroys the car and its wheel
    // Counting starts anew once both nodes are destroyed, so only calls made on behalf of dead
    // nodes would be seen.
    fired = 0;
    director().touch_began(0, {1024, 768});
    director().touch_ended(0, {1024, 768});
    director().key_released(KeyCode::Back);
    // Long enough for all that was started: the one-shot was due after 30 frames and the delayed
    // action after 12.
    step_frames(60);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(engine().scheduler().size(), schedules - 4);
    EXPECT_EQ(engine().actions().size(), actions - 4);
    EXPECT_EQ(engine().dispatcher().size(), listeners - 4);
}

TEST_F(SchedulerTest, ANodeMayRemoveItselfOrAnotherFromItsCallback) {
    Node* first = add_node();
    Node* second = add_node();
    first->schedule("go", [&](float dt) {
        note("first")(dt);
        // The node removes itself from inside its own callback and the captures are used again
        // right after, so neither node may be destroyed before the frame ends.
        first->remove_from_parent();
        second->remove_from_parent();
    });
    second->schedule("go", note("second"));
    second->run_action(sequence(delay(1 / 60.0), call([this] { calls_.push_back("action"); })));
    step_frames(3);
    // The second node is still in memory for the rest of frame 1, yet neither its callback nor its
    // action may run once it has left the tree.
    EXPECT_EQ(calls_, (Calls{"first@1"}));
}

TEST_F(SchedulerTest, CallbacksMayAddAndRemoveMuchWhileTheFrameRuns) {
    // Every other frame one callback replaces a crowd of nodes that schedule and act in turn;
    // the lists being walked grow and shrink under the walk.
    std::vector<Node*> crowd;
    int crowd_calls = 0, crowd_actions = 0;
    Node* conductor = add_node();
    conductor->schedule("churn", [&](float) {
        if (director().frame() % 2 == 0) return;
        // The conductor was scheduled before any of the crowd, so in an odd frame it removes the
        // old crowd before their callbacks come up.
        for (Node* n : crowd) n->remove_from_parent();
        crowd.clear();
        for (int i = 0; i < 50; ++i) {
            Node* n = add_node();
            n->schedule("every", [&](float) { ++crowd_calls; });
            n->schedule_once(
                "once", [&](float) { ++crowd_calls; }, 0);
            n->run_action(sequence(delay(1 / 60.0), call([&] { ++crowd_actions; })));
            crowd.push_back(n);
        }
    });
    step_frames(20);
    // Made in frames 1, 3, ..., 19, each crowd has one frame of its own before it goes: one
    // every-frame call, the one-shot and the action; in the frame it goes it runs nothing.
    EXPECT_EQ(crowd_calls, 10 * 50 * 2);
    EXPECT_EQ(crowd_actions, 10 * 50);
    // What is left is the conductor's callback and the repeating ones of the crowd made in frame
    // 19. That crowd's one-shots ran in frame 20 and are gone.
    EXPECT_EQ(engine().scheduler().size(), 1u + 50u);
}

TEST_F(SchedulerTest, ANodeThatNeverJoinedATreeLetsGoWhenDestroyed) {
    int fired = 0;
    {
        // Lives on the stack and has no parent, so no removal from a tree can clear its entries.
        // Its destructor has to do it, or the steps below would call back for a node that no
        // longer exists.
        Node loose;
        loose.schedule("every", [&fired](float) { ++fired; });
        loose.schedule_once(
            "once", [&fired](float) { ++fired; }, 0);
        loose.run_action(move_by(1, {10, 0}));
    }
    step_frames(5);
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace eng
