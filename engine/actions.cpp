/*
 * Changes a node's properties over a whole number of frames and combines such changes into larger
 * ones. An interval action notes the node's state in capture, then each step hands update the
 * fraction of its frames that has passed. Sequences, spawns and repeats drive their children
 * through the same start, step and done calls, so they can hold one another. Callers build
 * everything through the functions at the end, which hand back owning pointers.
 */
#include "engine/actions.h"

#include <algorithm>
#include <cmath>

#include "engine/clock.h"
#include "engine/node.h"
#include "engine/sprite.h"

namespace eng {

IntervalAction::IntervalAction(double seconds) : frames_(frames_for(seconds)) {}

void IntervalAction::start(Node& target) {
    elapsed_ = 0;
    capture(target);
    // Without frames no step would ever reach the end, so the final state is applied at once.
    if (frames_ == 0) update(1.0);
}

void IntervalAction::step() {
    if (done()) return;
    ++elapsed_;
    // Counted before the update, so an action of 4 frames shows 0.25 on its first step and exactly
    // 1 on its last.
    update(static_cast<double>(elapsed_) / frames_);
}

// Runs from 0 to 1 but passes the goal on the way: 0.5 gives about 1.088, then the value settles
// back. What it drives must accept fractions above 1.
double ease_back_out_curve(double t) {
    constexpr double overshoot = 1.70158;
    t -= 1;
    return t * t * ((overshoot + 1) * t + overshoot) + 1;
}

// Starts slowly and ends fast: half the time covers 0.125 of the way.
double ease_cubic_in_curve(double t) {
    return t * t * t;
}

namespace {

class MoveTo final : public IntervalAction {
  public:
    MoveTo(double s, Vec2 to) : IntervalAction(s), to_(to) {}
    void capture(Node& n) override {
        IntervalAction::capture(n);
        from_ = n.position();
    }
    // Computed from the captured start each time, so whatever else moved the node since the last
    // frame is overwritten, unlike in MoveBy.
    void update(double t) override { target_->set_position(from_ + (to_ - from_) * t); }

  private:
    Vec2 from_, to_;
};

class MoveBy final : public IntervalAction {
  public:
    MoveBy(double s, Vec2 delta) : IntervalAction(s), delta_(delta) {}
    void capture(Node& n) override {
        IntervalAction::capture(n);
        start_ = previous_ = n.position();
    }
    void update(double t) override {
        // Whatever else moved the node since the last frame (another relative move, say) is
        // carried along, so concurrent relative moves add up.
        start_ = start_ + (target_->position() - previous_);
        // With a delta of 10 from 0, half way sets 5. If another move makes that 8, the start
        // becomes 3 and the end 13.
        previous_ = start_ + delta_ * t;
        target_->set_position(previous_);
    }

  private:
    Vec2 delta_, start_, previous_;
};

class ScaleTo final : public IntervalAction {
  public:
    ScaleTo(double s, double sx, double sy) : IntervalAction(s), to_x_(sx), to_y_(sy) {}
    void capture(Node& n) override {
        IntervalAction::capture(n);
        from_x_ = n.scale_x();
        from_y_ = n.scale_y();
    }
    void update(double t) override {
        target_->set_scale_x(from_x_ + (to_x_ - from_x_) * t);
        target_->set_scale_y(from_y_ + (to_y_ - from_y_) * t);
    }

  private:
    double to_x_, to_y_, from_x_ = 1, from_y_ = 1;
};

class RotateTo final : public IntervalAction {
  public:
    RotateTo(double s, double degrees) : IntervalAction(s), to_(degrees) {}
    void capture(Node& n) override {
        IntervalAction::capture(n);
        from_ = n.rotation();
        // Drops whole turns and keeps the sign: 730 becomes 10 and -370 becomes -10.
        double start = std::fmod(from_, 360.0);
        double diff = to_ - start;
        // Takes the shorter way round: from 350 to 10 the difference of -340 becomes 20, so the
        // node ends at 370, which looks the same as 10.
        if (diff > 180) diff -= 360;
        if (diff < -180) diff += 360;
        from_ = start;
        diff_ = diff;
    }
    void update(double t) override { target_->set_rotation(from_ + diff_ * t); }

  private:
    double to_, from_ = 0, diff_ = 0;
};

class RotateBy final : public IntervalAction {
  public:
    RotateBy(double s, double degrees) : IntervalAction(s), delta_(degrees) {}
    void capture(Node& n) override {
        IntervalAction::capture(n);
        start_ = previous_ = n.rotation();
    }
    // Carries along outside turns as MoveBy does with moves. The angle is not reduced, so 720
    // degrees makes two full turns.
    void update(double t) override {
        start_ += target_->rotation() - previous_;
        previous_ = start_ + delta_ * t;
        target_->set_rotation(previous_);
    }

  private:
    double delta_, start_ = 0, previous_ = 0;
};

// Leaves the node alone; its use is the frames it counts, which hold back the next action of a
// sequence.
class Delay final : public IntervalAction {
  public:
    using IntervalAction::IntervalAction;
    void update(double) override {}
};

class Animate final : public IntervalAction {
  public:
    // The base is set up before the members, so the pictures are counted before they are moved
    // away.
    Animate(std::vector<std::string> pictures, double per_frame)
        : IntervalAction(per_frame * static_cast<double>(pictures.size())),
          pictures_(std::move(pictures)) {}
    void update(double t) override {
        if (pictures_.empty()) return;
        const auto count = static_cast<long>(pictures_.size());
        // With 4 pictures, 0.5 gives index 2, while 1 gives 4 and is held to 3. An easing curve
        // may also pass a fraction above 1.
        const long index = std::clamp(static_cast<long>(std::floor(t * count)), 0L, count - 1);
        if (index == shown_) return;
        shown_ = index;
        // A target that is not a Sprite is left unchanged.
        if (auto* sprite = dynamic_cast<Sprite*>(target_)) {
            sprite->set_picture(pictures_[static_cast<size_t>(index)]);
        }
    }
    void capture(Node& n) override {
        IntervalAction::capture(n);
        // No index equals -1, so the first update after every start sets a picture, even when the
        // action is repeated.
        shown_ = -1;
    }

  private:
    std::vector<std::string> pictures_;
    long shown_ = -1;
};

class Ease final : public IntervalAction {
  public:
    // Takes its length from the inner action as a frame count. The base reads it before `inner_`
    // takes the pointer over.
    Ease(IntervalPtr inner, double (*curve)(double))
        : IntervalAction(Frames{inner->frames()}), inner_(std::move(inner)), curve_(curve) {}
    void capture(Node& n) override {
        IntervalAction::capture(n);
        // The inner action is only captured, never started or stepped: this class counts the
        // frames and passes on the bent fraction.
        inner_->capture(n);
    }
    void update(double t) override { inner_->update(curve_(t)); }

  private:
    IntervalPtr inner_;
    double (*curve_)(double);
};

// Does all its work in start and is always done, so the action manager never stores it and a
// sequence runs through it within the same frame.
class Instant final : public Action {
  public:
    explicit Instant(std::function<void(Node&)> apply) : apply_(std::move(apply)) {}
    void start(Node& target) override { apply_(target); }
    void step() override {}
    bool done() const override { return true; }

  private:
    std::function<void(Node&)> apply_;
};

class Sequence final : public Action {
  public:
    explicit Sequence(std::vector<ActionPtr> actions) : actions_(std::move(actions)) {}
    void start(Node& target) override {
        target_ = &target;
        index_ = 0;
        start_from_current();
    }
    // When a child ends, the next is started in the same frame but first stepped in the following
    // one, so two moves of 3 frames take 6. An empty sequence is done from the start.
    void step() override {
        if (done()) return;
        actions_[index_]->step();
        if (actions_[index_]->done()) {
            ++index_;
            start_from_current();
        }
    }
    bool done() const override { return index_ >= actions_.size(); }
    void apply_start_state() override {
        if (!done()) actions_[index_]->apply_start_state();
    }

  private:
    // Starts the current action and runs on through every one that takes no time.
    void start_from_current() {
        while (index_ < actions_.size()) {
            actions_[index_]->start(*target_);
            if (!actions_[index_]->done()) break;
            ++index_;
        }
    }
    std::vector<ActionPtr> actions_;
    size_t index_ = 0;
    Node* target_ = nullptr;
};

class Spawn final : public Action {
  public:
    explicit Spawn(std::vector<ActionPtr> actions) : actions_(std::move(actions)) {}
    void start(Node& target) override {
        for (auto& a : actions_) a->start(target);
    }
    // Children that have ended are skipped while longer ones go on, so the whole lasts as long as
    // its longest child.
    void step() override {
        for (auto& a : actions_)
            if (!a->done()) a->step();
    }
    bool done() const override {
        return std::all_of(actions_.begin(), actions_.end(),
                           [](const ActionPtr& a) { return a->done(); });
    }
    void apply_start_state() override {
        for (auto& a : actions_)
            if (!a->done()) a->apply_start_state();
    }

  private:
    std::vector<ActionPtr> actions_;
};

class RepeatForever final : public Action {
  public:
    explicit RepeatForever(ActionPtr inner) : inner_(std::move(inner)) {}
    void start(Node& target) override {
        target_ = &target;
        inner_->start(target);
    }
    void step() override {
        // An inner action that takes no time is applied once on each step, since it is restarted
        // only once here.
        inner_->step();
        if (!inner_->done()) return;
        // The frame that ends one cycle is the first of the next: without showing its start
        // here, the last state of every cycle would last a frame longer than the others.
        inner_->start(*target_);
        inner_->apply_start_state();
    }
    // Never done, so anything placed after it in a sequence is not reached, and it runs until its
    // node's actions are stopped.
    bool done() const override { return false; }
    void apply_start_state() override { inner_->apply_start_state(); }

  private:
    ActionPtr inner_;
    Node* target_ = nullptr;
};

}  // namespace

// No node is read when an action is built: where the move begins is settled when it starts, which
// in a sequence may be much later.
IntervalPtr move_to(double s, Vec2 to) {
    return std::make_unique<MoveTo>(s, to);
}
IntervalPtr move_by(double s, Vec2 delta) {
    return std::make_unique<MoveBy>(s, delta);
}
IntervalPtr scale_to(double s, double scale) {
    return std::make_unique<ScaleTo>(s, scale, scale);
}
IntervalPtr scale_to(double s, double sx, double sy) {
    return std::make_unique<ScaleTo>(s, sx, sy);
}
IntervalPtr rotate_to(double s, double degrees) {
    return std::make_unique<RotateTo>(s, degrees);
}
IntervalPtr rotate_by(double s, double degrees) {
    return std::make_unique<RotateBy>(s, degrees);
}
IntervalPtr delay(double s) {
    return std::make_unique<Delay>(s);
}
IntervalPtr animate(std::vector<std::string> pictures, double seconds_per_frame) {
    return std::make_unique<Animate>(std::move(pictures), seconds_per_frame);
}
IntervalPtr ease_back_out(IntervalPtr inner) {
    return std::make_unique<Ease>(std::move(inner), ease_back_out_curve);
}
IntervalPtr ease_cubic_in(IntervalPtr inner) {
    return std::make_unique<Ease>(std::move(inner), ease_cubic_in_curve);
}
ActionPtr show() {
    return std::make_unique<Instant>([](Node& n) { n.set_visible(true); });
}
ActionPtr hide() {
    return std::make_unique<Instant>([](Node& n) { n.set_visible(false); });
}
// The function is given no node; whatever it needs must be captured in it and still exist when the
// action starts.
ActionPtr call(std::function<void()> fn) {
    return std::make_unique<Instant>([fn = std::move(fn)](Node&) { fn(); });
}
ActionPtr sequence(std::vector<ActionPtr> actions) {
    return std::make_unique<Sequence>(std::move(actions));
}
ActionPtr spawn(std::vector<ActionPtr> actions) {
    return std::make_unique<Spawn>(std::move(actions));
}
ActionPtr repeat_forever(ActionPtr action) {
    return std::make_unique<RepeatForever>(std::move(action));
}

}  // namespace eng
