// Timed actions: each at its start, middle and end; frame timing; actions running side by side.

#include "engine/actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/sprite.h"
#include "tests/engine/test_support.h"

namespace eng {
namespace {

// Half-way values come from fractions such as 1/60 that binary floating point can't hold exactly,
// so they are compared within this margin. Several tests check the end value with EXPECT_EQ
// instead, because an action must land on its target and not merely near it.
constexpr double kTolerance = 1e-9;

// What an action can change on a node.
struct Look {
    Vec2 position;
    double scale_x, scale_y, rotation;
    bool visible;
};

// Copies the values out of the node, so a Look taken now can still be compared after further
// frames, as the stop_all_actions test does.
Look look_of(const Node& n) {
    return {n.position(), n.scale_x(), n.scale_y(), n.rotation(), n.visible()};
}

// A failure is reported at a line inside this helper, so callers that loop over cases set a
// SCOPED_TRACE to show which case it was.
void expect_look(const Look& actual, const Look& expected) {
    EXPECT_NEAR(actual.position.x, expected.position.x, kTolerance);
    EXPECT_NEAR(actual.position.y, expected.position.y, kTolerance);
    EXPECT_NEAR(actual.scale_x, expected.scale_x, kTolerance);
    EXPECT_NEAR(actual.scale_y, expected.scale_y, kTolerance);
    EXPECT_NEAR(actual.rotation, expected.rotation, kTolerance);
    EXPECT_EQ(actual.visible, expected.visible);
}

// Gives tests a plain node at (100, 100) on a running screen. Tests start actions on it and move
// time with step_frames, 60 frames to the second. The screen's add_child takes over the node, so
// node_ is a borrowed pointer and must not be deleted.
class ActionsTest : public test::EngineTest {
  protected:
    void SetUp() override {
        screen_ = run_screen();
        node_ = screen_->add_child(std::make_unique<Node>());
        node_->set_position({100, 100});
    }
    test::ScreenLayer* screen_ = nullptr;
    Node* node_ = nullptr;
};

// The cases share one node. It is put back to rest, the action is started, and the node is
// compared before the first frame, after 30 frames and after 60.
TEST_F(ActionsTest, EachActionAtItsStartMiddleAndEnd) {
    const Look rest{{100, 100}, 1, 1, 0, true};
    struct Case {
        const char* name;
        std::function<ActionPtr()> make;  // each lasts 1 s: 60 frames
        Look middle;
        Look end;
    };
    // At half time the node stands at 100 + 1000 * 1.0876975 = 1187.6975, past its target of 1100,
    // and it is back on the target at the end.
    const double back_out_half = 1.0876975;  // the curve overshoots on its way to 1
    const Case kCases[] = {
        {"move to",
         [] {
             return move_to(1, {300, 500});
         },
         {{200, 300}, 1, 1, 0, true},
         {{300, 500}, 1, 1, 0, true}},
        {"move by",
         [] {
             // The offset is added to the starting point: half-way x is 100 - 512 = -412 and y is
             // 100 + 25 = 125.
             return move_by(1, {-1024, 50});
         },
         {{-412, 125}, 1, 1, 0, true},
         {{-924, 150}, 1, 1, 0, true}},
        {"scale to",
         [] { return scale_to(1, 3); },
         {{100, 100}, 2, 2, 0, true},
         {{100, 100}, 3, 3, 0, true}},
        {"scale to per axis",
         [] { return scale_to(1, 2, 0); },
         {{100, 100}, 1.5, 0.5, 0, true},
         {{100, 100}, 2, 0, 0, true}},
        {"rotate to",
         [] { return rotate_to(1, 90); },
         {{100, 100}, 1, 1, 45, true},
         {{100, 100}, 1, 1, 90, true}},
        {"rotate to, the short way back",
         [] { return rotate_to(1, -90); },
         {{100, 100}, 1, 1, -45, true},
         {{100, 100}, 1, 1, -90, true}},
        {"rotate by",
         [] { return rotate_by(1, 90); },
         {{100, 100}, 1, 1, 45, true},
         {{100, 100}, 1, 1, 90, true}},
        {"rotate by, two turns back, not reduced",
         [] { return rotate_by(1, -720); },
         {{100, 100}, 1, 1, -360, true},
         {{100, 100}, 1, 1, -720, true}},
        {"delay", [] { return delay(1); }, rest, rest},
        {"back-out easing",
         [] {
             return ease_back_out(move_to(1, {1100, 100}));
         },
         {{100 + 1000 * back_out_half, 100}, 1, 1, 0, true},
         {{1100, 100}, 1, 1, 0, true}},
        {"cubic-in easing",
         [] {
             // Half time gives 0.5 cubed, 0.125 of the 1000 units, so the node stands at 225.
             return ease_cubic_in(move_to(1, {1100, 100}));
         },
         {{225, 100}, 1, 1, 0, true},
         {{1100, 100}, 1, 1, 0, true}},
        {"sequence",
         [] {
             // Frame 30 ends the first move and the second has not moved yet, so y is still 100.
             // The second then starts from x 500, not from the node's original place.
             return sequence(move_to(0.5, {500, 100}), move_to(0.5, {500, 700}));
         },
         {{500, 100}, 1, 1, 0, true},
         {{500, 700}, 1, 1, 0, true}},
        {"sequence ending hidden",
         [] { return sequence(scale_to(1, 2), hide()); },
         {{100, 100}, 1.5, 1.5, 0, true},
         {{100, 100}, 2, 2, 0, false}},
        {"spawn",
         [] {
             // The shorter scale is done at half time and its result must hold while the move goes
             // on.
             return spawn(move_to(1, {300, 100}), scale_to(0.5, 2));
         },
         {{200, 100}, 2, 2, 0, true},
         {{300, 100}, 2, 2, 0, true}},
        {"repeat forever",
         [] { return repeat_forever(rotate_by(0.5, 180)); },
         {{100, 100}, 1, 1, 180, true},
         {{100, 100}, 1, 1, 360, true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        node_->set_position({100, 100});
        // The resets keep cases apart: the per-axis case leaves scales of 2 and 0, the two turns
        // back leave -720 degrees, and the hidden case leaves the node invisible, each of which
        // would fail the next case.
        node_->set_scale(1);
        node_->set_rotation(0);
        node_->set_visible(true);
        node_->run_action(c.make());
        // Starting an action of some length changes nothing until the next frame steps.
        expect_look(look_of(*node_), rest);
        step_frames(30);
        expect_look(look_of(*node_), c.middle);
        step_frames(30);
        expect_look(look_of(*node_), c.end);
        // The repeating action never ends by itself. Without this it would go on turning the node
        // under a case added after it.
        node_->stop_all_actions();
    }
}

TEST(Easing, CurvesAtTheirKeyPoints) {
    struct Case {
        double t, back_out, cubic_in;
    };
    // The back-out curve is already above 1 at 0.5 and comes down to 1 from there, while cubic-in
    // is t cubed, for example 0.75 gives 0.421875.
    const Case kCases[] = {{0, 0, 0},
                           {0.25, 0.8174096875, 0.015625},
                           {0.5, 1.0876975, 0.125},
                           {0.75, 1.0641365625, 0.421875},
                           {1, 1, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(ease_back_out_curve(c.t), c.back_out, 1e-12);
        EXPECT_NEAR(ease_cubic_in_curve(c.t), c.cubic_in, 1e-12);
    }
}

TEST_F(ActionsTest, StartedInFrameKFirstAdvancesInKPlusOneAndEndsRoundedFramesLater) {
    struct Case {
        double seconds;
        int frames;
    };
    // The length is rounded to the nearest frame: 0.02 s is 1.2 frames and becomes 1, 0.0125 s is
    // 0.75 of a frame and also becomes 1.
    const Case kCases[] = {{1.0, 60},     {0.5, 30}, {0.3, 18},   {0.25, 15},
                           {1 / 60.0, 1}, {0.02, 1}, {0.0125, 1}, {2.5, 150}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seconds);
        step_frames(3);  // start somewhere past frame 0
        node_->set_position({0, 0});
        node_->run_action(move_to(c.seconds, {600, 0}));
        const int64_t started = director().frame();
        int64_t first_move = -1;
        // The limit of 1000 frames lies far above the longest case of 150, so an action that never
        // ends fails the checks below instead of hanging the test.
        while (node_->running_action_count() > 0 && director().frame() < started + 1000) {
            step_frame();
            if (first_move < 0 && node_->position().x != 0) first_move = director().frame();
        }
        EXPECT_EQ(first_move, started + 1);
        // The loop stops right after the step in which the action count drops to zero, so the
        // current frame is the one the action ended in.
        EXPECT_EQ(director().frame(), started + c.frames);
        EXPECT_EQ(node_->position().x, 600);
    }
}

TEST_F(ActionsTest, StartedByACallbackDuringTheStepWaitsForTheNextFrame) {
    // Callbacks run before actions in a step: an action they start must not advance at once.
    node_->set_position({0, 0});
    // With a delay of 0 the callback fires in the very next step.
    node_->schedule_once(
        "start",
        [this](float) {
            node_->run_action(move_to(10 / 60.0, {100, 0}));
        },
        0);
    step_frame();
    // Read after the step, so this is the frame in which the callback ran and started the move.
    const int64_t started = director().frame();
    EXPECT_EQ(node_->position().x, 0);
    step_frame();
    // Ten frames for 100 units make 10 units a frame, and only one frame has counted so far.
    EXPECT_NEAR(node_->position().x, 10, kTolerance);
    step_frames(9);
    EXPECT_EQ(director().frame(), started + 10);
    EXPECT_EQ(node_->position().x, 100);
    EXPECT_EQ(node_->running_action_count(), 0);
}

TEST_F(ActionsTest, ZeroSecondActionsApplyAtOnce) {
    node_->run_action(scale_to(0, 0.5));
    EXPECT_EQ(node_->scale_x(), 0.5);
    EXPECT_EQ(node_->scale_y(), 0.5);
    EXPECT_EQ(node_->running_action_count(), 0);

    // The zero-length parts run through inside run_action, one after another, until the delay
    // stops the sequence. show() has to wait behind it.
    node_->run_action(sequence(scale_to(0, 0), hide(), move_to(0, {7, 8}), delay(1), show()));
    EXPECT_EQ(node_->scale_x(), 0);
    EXPECT_FALSE(node_->visible());
    EXPECT_EQ(node_->position(), Vec2(7, 8));
    step_frames(59);
    EXPECT_FALSE(node_->visible());
    // The 60th frame ends the delay, and show() runs in that same frame rather than one later.
    step_frame();
    EXPECT_TRUE(node_->visible());

    node_->run_action(ease_back_out(scale_to(0, 3)));
    EXPECT_EQ(node_->scale_x(), 3);
}

TEST_F(ActionsTest, AbsoluteActionsAdvanceInTheOrderStarted) {
    node_->run_action(move_to(1, {900, 100}));
    // Both moves write the whole position, and this one writes last. It goes from x 100 to x 100,
    // so x stays at 100 although the first move alone would have it at 500.
    node_->run_action(move_to(1, {100, 700}));
    step_frames(30);
    EXPECT_NEAR(node_->position().x, 100, kTolerance);
    EXPECT_NEAR(node_->position().y, 400, kTolerance);
    step_frames(30);
    EXPECT_EQ(node_->position(), Vec2(100, 700));

    // Started later, it wins from the frame it first advances in.
    node_->run_action(scale_to(1, 3));
    step_frames(10);
    // Runs from frame 10 to frame 40 of the first scale, which lasts until frame 60.
    node_->run_action(scale_to(0.5, 0));
    step_frames(30);
    EXPECT_EQ(node_->scale_x(), 0);
    step_frames(20);
    EXPECT_EQ(node_->scale_x(), 3) << "the first one runs on alone once the second has ended";
}

TEST_F(ActionsTest, RelativeActionsRunningAtOnceAddUp) {
    // Two quick swipes of the car strip: each slides it one screen to the left.
    struct Case {
        const char* name;
        double first_seconds, second_seconds;
        int frames_between;
    };
    const Case kCases[] = {
        {"together", 0.5, 0.5, 0},
        {"second swipe mid-slide", 0.5, 0.5, 7},
        {"different lengths", 0.3, 0.7, 3},
        {"odd lengths", 0.35, 0.45, 11},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        node_->set_position({-3072, 0});
        node_->run_action(move_by(c.first_seconds, {-1024, 0}));
        // For the "together" case this steps no frames, so both slides start in the same frame.
        step_frames(c.frames_between);
        node_->run_action(move_by(c.second_seconds, {-1024, 0}));
        // The longest second slide is 0.7 s or 42 frames, so both have ended well before this
        // returns.
        step_frames(60);
        EXPECT_EQ(node_->running_action_count(), 0);
        // Compared exactly: the overlapping fractional steps must leave no remainder, or the strip
        // would drift off whole screens as swipes add up.
        EXPECT_EQ(node_->position().x, -3072 - 2048);
        EXPECT_EQ(node_->position().y, 0);
    }

    node_->set_rotation(0);
    node_->run_action(rotate_by(0.5, 90));
    step_frames(13);
    // Starts 13 frames into a 30-frame turn, so the two overlap for 17 frames. The result is 90 -
    // 30 = 60 degrees.
    node_->run_action(rotate_by(0.4, -30));
    step_frames(60);
    EXPECT_NEAR(node_->rotation(), 60, kTolerance);
}

TEST_F(ActionsTest, RepeatForeverRestartsFromWhereItEnded) {
    node_->set_position({0, 0});
    node_->run_action(repeat_forever(sequence(move_by(0.5, {10, 0}), move_by(0.5, {-10, 0}))));
    // Twenty full cycles of 60 frames, enough for a small error at each restart to add up and
    // show.
    step_frames(60 * 20);
    EXPECT_NEAR(node_->position().x, 0, kTolerance);
    step_frames(30);
    EXPECT_NEAR(node_->position().x, 10, kTolerance);
    EXPECT_EQ(node_->running_action_count(), 1);

    Node* wheel = screen_->add_child(std::make_unique<Node>());
    wheel->run_action(repeat_forever(rotate_by(1, 360)));
    // 150 frames are two and a half turns, and the angle is expected as 900 degrees, not wrapped
    // to 180.
    step_frames(150);
    EXPECT_NEAR(wheel->rotation(), 900, 1e-6);
}

TEST_F(ActionsTest, StopAllActionsLeavesTheNodeWhereItStands) {
    node_->set_position({0, 0});
    node_->run_action(move_to(1, {600, 0}));
    node_->run_action(repeat_forever(rotate_by(1, 360)));
    step_frames(30);
    node_->stop_all_actions();
    EXPECT_EQ(node_->running_action_count(), 0);
    const Look stopped = look_of(*node_);
    EXPECT_NEAR(stopped.position.x, 300, kTolerance);
    step_frames(60);
    expect_look(look_of(*node_), stopped);

    // From inside one of its own actions: the rest of the sequence never runs.
    node_->run_action(
        sequence(delay(0.1), call([this] { node_->stop_all_actions(); }), move_to(0.1, {0, 0})));
    // Started after the sequence, so it advances after it in each frame. The delay ends in the
    // sixth frame and its call stops everything before the slide gets its sixth step.
    node_->run_action(move_by(1, {100, 0}));
    step_frames(60);
    // The sequence that made the call is gone too, although it was in the middle of running.
    EXPECT_EQ(node_->running_action_count(), 0);
    // The slide advanced for the five frames before the stop, not in the frame of it.
    EXPECT_NEAR(node_->position().x, 300 + 100.0 * 5 / 60, kTolerance);
}

// Adds nothing of its own; it groups the picture tests under their own suite name.
class AnimateTest : public ActionsTest {};

TEST_F(AnimateTest, ShowsEachPictureForItsDelay) {
    struct Case {
        int pictures;
        double seconds_per_frame;
        int frames_per_picture;
    };
    const Case kCases[] = {{3, 0.1, 6}, {10, 0.1, 6}, {7, 0.05, 3}, {4, 1 / 60.0, 1}, {5, 0.2, 12}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.pictures << " pictures, " << c.seconds_per_frame);
        // A new sprite per case, showing a picture that isn't in the animation, so the first
        // change can be told from the start.
        Sprite* sprite = screen_->add_child(Sprite::create("still.png"));
        std::vector<std::string> names;
        for (int i = 0; i < c.pictures; ++i) names.push_back("frame_" + std::to_string(i) + ".png");
        sprite->run_action(animate(names, c.seconds_per_frame));
        EXPECT_EQ(sprite->picture_name(), "still.png");
        const int total = c.pictures * c.frames_per_picture;
        for (int elapsed = 1; elapsed <= total; ++elapsed) {
            step_frame();
            // The starting frame counts towards the first picture. With 3 pictures of 6 frames,
            // frame 5 gives 0, frame 6 gives 1 and frame 12 gives 2. The final frame 18 would give
            // 3, so the index is held at the last picture.
            const int expected = std::min(elapsed / c.frames_per_picture, c.pictures - 1);
            ASSERT_EQ(sprite->picture_name(), names[expected]) << "after " << elapsed << " frames";
        }
        EXPECT_EQ(sprite->running_action_count(), 0);
        step_frames(5);
        EXPECT_EQ(sprite->picture_name(), names.back());
    }
}

// A repeating animation: in every cycle, the boundary frames included, each picture is on
// screen for exactly its own time (the loading indicator once showed its last picture for 31
// frames and its first for 29).
TEST_F(AnimateTest, RepeatedShowsEachPictureForItsDelayInEveryCycle) {
    const std::vector<std::string> names = {"Loading-1.png", "Loading-2.png", "Loading-3.png",
                                            "Loading-4.png"};
    Sprite* sprite = screen_->add_child(Sprite::create(names.front()));
    sprite->run_action(repeat_forever(animate(names, 0.5)));
    // Runs of one picture, in the order shown, over four cycles and the frame of the start.
    std::vector<std::pair<std::string, int>> runs = {{sprite->picture_name(), 1}};
    // One cycle is 4 pictures of 30 frames, or 120. The frame of the start is already counted in
    // runs, so 479 steps complete the four cycles.
    for (int frame = 1; frame < 4 * 120; ++frame) {
        step_frame();
        if (sprite->picture_name() == runs.back().first) {
            ++runs.back().second;
        } else {
            runs.push_back({sprite->picture_name(), 1});
        }
    }
    // Four pictures in four cycles. This one is an ASSERT because a wrong count would make the
    // comparisons below meaningless.
    ASSERT_EQ(runs.size(), 16u);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "run " << i);
        EXPECT_EQ(runs[i].first, names[i % 4]);
        EXPECT_EQ(runs[i].second, 30);
    }
}

TEST_F(AnimateTest, TakesEachPicturesSize) {
    // The pictures differ in both width and height, so a size left over from the previous picture
    // is noticed.
    use_pictures({{"wash_1.png", 40, 30}, {"wash_2.png", 64, 16}});
    Sprite* sprite = screen_->add_child(Sprite::create("wash_1.png"));
    sprite->set_position({512, 384});
    sprite->run_action(repeat_forever(animate({"wash_1.png", "wash_2.png"}, 0.5)));
    step_frames(30);
    EXPECT_EQ(sprite->content_size(), Size(64, 16));
    step_frames(30);  // the frame that ends a cycle starts the next one
    EXPECT_EQ(sprite->content_size(), Size(40, 30));
    EXPECT_EQ(sprite->position(), Vec2(512, 384));
}

}  // namespace
}  // namespace eng
