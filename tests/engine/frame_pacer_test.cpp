// Real time pacing fixed steps: the game runs at 60 steps a second whatever the screen's
// refresh rate, draws between steps, and lets a stall go rather than racing through it.

#include "engine/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/clock.h"

namespace eng {
namespace {

struct PacedRun {
    int steps = 0;
    int draws = 0;
    int most_steps_between_draws = 0;
};

// Calls the pacer the way a browser does: once a refresh, stepping what is due and drawing.
PacedRun refreshes(FramePacer& pacer, double from, double refresh, int count) {
    PacedRun run;
    int steps_since_draw = 0;
    for (int i = 1; i <= count; ++i) {
        const double now = from + i * refresh;
        for (bool done = false; !done;) {
            switch (pacer.next(now)) {
                case FramePacer::Action::Step:
                    ++run.steps;
                    ++steps_since_draw;
                    break;
                case FramePacer::Action::Draw:
                    ++run.draws;
                    run.most_steps_between_draws =
                        std::max(run.most_steps_between_draws, steps_since_draw);
                    steps_since_draw = 0;
                    done = true;
                    break;
                case FramePacer::Action::Wait:
                    done = true;
                    break;
            }
        }
    }
    return run;
}

// Runs the pacer as the window does, on its clock from `from` to `until`: steps what is due,
// draws, and sleeps as long as wait_seconds says.
struct WaitedRun {
    int steps = 0;
    double longest_wait = 0;
    double first_step_at = -1;
};

WaitedRun wait_as_the_window_does(FramePacer& pacer, double from, double until) {
    WaitedRun run;
    for (double now = from; now < until;) {
        switch (pacer.next(now)) {
            case FramePacer::Action::Step:
                if (run.steps++ == 0) run.first_step_at = now;
                break;
            case FramePacer::Action::Draw:
                break;
            case FramePacer::Action::Wait: {
                const double wait = pacer.wait_seconds(now);
                run.longest_wait = std::max(run.longest_wait, wait);
                // Even a sleep of nothing lets the clock move on a little.
                now += std::max(wait, 1e-4);
                break;
            }
        }
    }
    return run;
}

TEST(FramePacer, TheScreensRefreshRateNeverChangesTheGamesSpeed) {
    struct Case {
        const char* screen;
        double hertz;
        int most_steps_between_draws;
    };
    const Case cases[] = {
        {"a 60 Hz screen: one step a refresh", 60, 1},
        {"a 120 Hz screen: a step every other refresh", 120, 1},
        {"a 144 Hz screen", 144, 1},
        {"a 30 Hz screen: two steps a refresh", 30, 2},
        {"a 24 Hz screen: two or three steps a refresh", 24, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        FramePacer pacer(kFixedStep);
        pacer.start(100.0);
        const int ten_seconds = static_cast<int>(10 * c.hertz);
        const PacedRun run = refreshes(pacer, 100.0, 1.0 / c.hertz, ten_seconds);
        EXPECT_NEAR(run.steps, 600, 1) << "ten seconds are 600 steps";
        EXPECT_EQ(run.most_steps_between_draws, c.most_steps_between_draws);
        EXPECT_GE(run.draws, std::min(ten_seconds, 600) - 1);
    }
}

TEST(FramePacer, TheLaunchFrameIsDrawnBeforeTheFirstStep) {
    FramePacer pacer(kFixedStep);
    pacer.start(5.0);
    EXPECT_EQ(pacer.next(5.001), FramePacer::Action::Draw);
    EXPECT_EQ(pacer.next(5.002), FramePacer::Action::Wait);
    EXPECT_DOUBLE_EQ(pacer.next_due(), 5.0 + kFixedStep);
    EXPECT_EQ(pacer.next(5.0 + kFixedStep), FramePacer::Action::Step);
}

TEST(FramePacer, AStallIsLetGoNotRacedThrough) {
    FramePacer pacer(kFixedStep);
    pacer.start(0.0);
    refreshes(pacer, 0.0, 1.0 / 60, 60);
    // Two seconds without a refresh (a tab put away, a slow machine): a few steps, not 120.
    const PacedRun after_stall = refreshes(pacer, 3.0, 1.0 / 60, 1);
    EXPECT_LE(after_stall.steps, 3);
    const PacedRun next_second = refreshes(pacer, 3.0 + 1.0 / 60, 1.0 / 60, 60);
    EXPECT_NEAR(next_second.steps, 60, 1) << "and then the pace is the step rate again";
}

TEST(FramePacer, LeewayKeepsAScreenAtTheStepRateToOneStepEveryRefresh) {
    // Refreshes at the step rate whose times wobble by up to 3 ms either side of each step's
    // time, as a busy page's do: with half a step's leeway every refresh shows one new step.
    struct Case {
        const char* screen;
        double early;
        bool every_refresh_steps_once;
    };
    const Case cases[] = {
        {"no leeway: a refresh a hair early shows nothing new", 0, false},
        {"half a step's leeway", kFixedStep / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        FramePacer pacer(kFixedStep, 3, 4, c.early);
        pacer.start(0.0);
        pacer.next(0.0);
        int steps = 0, refreshes_not_stepping_once = 0;
        for (int i = 1; i <= 600; ++i) {
            const double wobble = ((i * 7919) % 13 - 6) * 0.0005;
            const double now = i * kFixedStep + wobble;
            int here = 0;
            while (pacer.next(now) == FramePacer::Action::Step) ++here;
            steps += here;
            if (here != 1) ++refreshes_not_stepping_once;
        }
        EXPECT_NEAR(steps, 600, 1) << "the game's speed is the step rate all the same";
        EXPECT_EQ(refreshes_not_stepping_once == 0, c.every_refresh_steps_once)
            << refreshes_not_stepping_once << " refreshes did not step exactly once";
    }
}

TEST(FramePacer, AClockThatGoesBackHoldsNoWaitAndNoStepLongerThanAStep) {
    struct Case {
        const char* clock;
        double back;
    };
    const Case cases[] = {
        {"set back a day (a faked clock): the window once slept for the day", 86400},
        {"set back a second", 1},
        {"set back one step", kFixedStep},
        {"set back a millisecond", 0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        FramePacer pacer(kFixedStep);
        pacer.start(1000.0);
        const WaitedRun before = wait_as_the_window_does(pacer, 1000.0, 1001.0);
        EXPECT_NEAR(before.steps, 60, 1);
        const double set_back = 1001.0 - c.back;
        const WaitedRun after = wait_as_the_window_does(pacer, set_back, set_back + 1.0);
        EXPECT_LE(after.longest_wait, kFixedStep) << "a wait is at most a step";
        ASSERT_GE(after.first_step_at, set_back) << "no step came in the second after";
        EXPECT_LE(after.first_step_at - set_back, kFixedStep + 1e-9)
            << "the next step comes within a step";
        EXPECT_NEAR(after.steps, 60, 1) << "and then the pace is the step rate again";
    }
}

TEST(FramePacer, AWaitIsUntilTheNextStepAndNeverLongerThanAStep) {
    FramePacer pacer(kFixedStep);
    pacer.start(5.0);
    EXPECT_EQ(pacer.next(5.001), FramePacer::Action::Draw);
    EXPECT_DOUBLE_EQ(pacer.wait_seconds(5.001), 5.0 + kFixedStep - 5.001);
    EXPECT_DOUBLE_EQ(pacer.wait_seconds(5.0 + kFixedStep), 0.0);
    EXPECT_DOUBLE_EQ(pacer.wait_seconds(7.0), 0.0) << "a step overdue waits for nothing";
    EXPECT_DOUBLE_EQ(pacer.wait_seconds(-3.0), kFixedStep) << "a clock read far behind";
}

TEST(FramePacer, AtMostThreeStepsRunBetweenTwoDraws) {
    FramePacer pacer(kFixedStep);
    pacer.start(0.0);
    EXPECT_EQ(pacer.next(0.0), FramePacer::Action::Draw);
    // 4 steps behind, just within what is caught up.
    const double now = 4 * kFixedStep + 0.001;
    int steps = 0;
    while (pacer.next(now) == FramePacer::Action::Step) ++steps;
    EXPECT_EQ(steps, 3);
}

}  // namespace
}  // namespace eng
