#pragma once
// Timed actions on nodes. Durations are in seconds and run in whole frames of the fixed
// 1/60 s step: an action started in frame k first advances in frame k + 1 and ends
// round(60·duration) frames later; a 0 s action applies the moment it is run.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

class Node;

class Action {
  public:
    virtual ~Action() = default;
    // Takes the target's current values as the start; applies at once what takes no time.
    virtual void start(Node& target) = 0;
    // Advances one frame.
    virtual void step() = 0;
    virtual bool done() const = 0;
    // Puts the target in the state of the action's first moment (progress 0). A repeat calls
    // it when it starts a new cycle, so the boundary frame already shows that cycle's start.
    virtual void apply_start_state() {}
};

// An action with a fixed length that maps its progress 0..1 to the target.
class IntervalAction : public Action {
  public:
    explicit IntervalAction(double seconds);
    // An action of exactly `frames` frames.
    struct Frames {
        int count;
    };
    explicit IntervalAction(Frames frames) : frames_(frames.count) {}
    void start(Node& target) override;
    void step() override;
    bool done() const override { return elapsed_ >= frames_; }
    int frames() const { return frames_; }
    void apply_start_state() override {
        if (frames_ > 0) update(0.0);
    }
    // Sets the target for progress t (0 at the start, 1 at the end; easing may overshoot).
    virtual void update(double t) = 0;
    // Takes the start values from the target.
    virtual void capture(Node& target) { target_ = &target; }

  protected:
    Node* target_ = nullptr;

  private:
    int frames_;
    int elapsed_ = 0;
};

using ActionPtr = std::unique_ptr<Action>;
using IntervalPtr = std::unique_ptr<IntervalAction>;

// Absolute: ends at `to`.
IntervalPtr move_to(double seconds, Vec2 to);
// Relative: moves by `delta`; relative moves running at once add up.
IntervalPtr move_by(double seconds, Vec2 delta);
// Absolute, both axes.
IntervalPtr scale_to(double seconds, double scale);
// Absolute, each axis.
IntervalPtr scale_to(double seconds, double scale_x, double scale_y);
// Absolute, degrees clockwise, the short way round.
IntervalPtr rotate_to(double seconds, double degrees);
// Relative, degrees clockwise; rotations running at once add up.
IntervalPtr rotate_by(double seconds, double degrees);
IntervalPtr delay(double seconds);
// Shows the pictures in turn, `seconds_per_frame` each; the target must be a Sprite.
IntervalPtr animate(std::vector<std::string> pictures, double seconds_per_frame);
// Easing of another timed action: overshoots slightly and settles back.
IntervalPtr ease_back_out(IntervalPtr inner);
// Easing of another timed action: starts slowly, ends fast (t³).
IntervalPtr ease_cubic_in(IntervalPtr inner);

ActionPtr show();
ActionPtr hide();
ActionPtr call(std::function<void()> fn);
// Runs the actions one after the other.
ActionPtr sequence(std::vector<ActionPtr> actions);
// Runs the actions side by side; done when the longest is.
ActionPtr spawn(std::vector<ActionPtr> actions);
// Restarts the action each time it ends, from the target's values at that moment.
ActionPtr repeat_forever(ActionPtr action);

template <class... A>
ActionPtr sequence(A&&... actions) {
    std::vector<ActionPtr> list;
    (list.push_back(ActionPtr(std::forward<A>(actions))), ...);
    return sequence(std::move(list));
}
template <class... A>
ActionPtr spawn(A&&... actions) {
    std::vector<ActionPtr> list;
    (list.push_back(ActionPtr(std::forward<A>(actions))), ...);
    return spawn(std::move(list));
}

// The easing curves, exposed for tests: t in 0..1.
double ease_back_out_curve(double t);
double ease_cubic_in_curve(double t);

}  // namespace eng
