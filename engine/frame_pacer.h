#pragma once
// Real time pacing fixed steps: a platform whose screen refreshes at its own rate asks, at each
// clock reading, whether a step of game time is due, whether to draw, or whether to wait. The
// game's speed is the step rate whatever the refresh rate; a stall is let go, not raced through.

namespace eng {

class FramePacer {
  public:
    enum class Action {
        Step,  // run one frame of game time now
        Draw,  // draw the frame the steps so far have made
        Wait,  // nothing to do before next_due()
    };

    // Steps run back to back, without a frame drawn between them, when real time has run
    // ahead: a slow machine still shows frames.
    static constexpr int kMostStepsPerDraw = 3;
    // Real time further ahead than this many steps (a stall, a window being dragged, a tab
    // held) is let go rather than raced through.
    static constexpr int kMostStepsBehind = 4;

    // `step_seconds`: one frame of game time. At most `most_steps_per_draw` steps run between
    // two draws; real time more than `most_steps_behind` steps ahead is let go. A step may run
    // up to `early_seconds` before it is due: a screen that refreshes at the step rate itself
    // calls a little before or after each step's time, and without that leeway a refresh that
    // comes a hair early shows nothing new and the next one two steps at once.
    explicit FramePacer(double step_seconds, int most_steps_per_draw = kMostStepsPerDraw,
                        int most_steps_behind = kMostStepsBehind, double early_seconds = 0);

    // The launch frame is made at `now` and wants drawing; the first step is due one step later.
    void start(double now);
    // What to do at the clock reading `now` (seconds, any origin). A Step answer counts the
    // step as run. A clock that went back (set back, or faked) would hold every step until it
    // came round again: the next step is then due one step from `now`.
    Action next(double now);
    // When the next step is due, on the clock of `now`.
    double next_due() const { return next_due_; }
    // How long to wait at `now` after a Wait answer: until the next step is due, and never
    // longer than a step, so whoever waits looks round (a signal, a closed window) at least
    // once a step whatever the clock does.
    double wait_seconds(double now) const;

  private:
    double step_;
    int most_steps_per_draw_;
    int most_steps_behind_;
    double early_;
    double next_due_ = 0;
    int steps_since_draw_ = 0;
};

}  // namespace eng
