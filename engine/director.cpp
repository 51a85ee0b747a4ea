/*
 * Runs the scenes and the frame, and passes platform input to the running scene. begin_frame()
 * advances the frame number, which step() then uses to run callbacks, actions and the transition.
 * A scene change either swaps running_ directly or parks the old scene in leaving_, with input
 * switched off, until enough steps have passed. Either way the old scene is handed to the engine's
 * bury(), and the apply_changes() that ends step() destroys it.
 */
#include "engine/director.h"

#include <utility>

#include "engine/action_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/services/http.h"
#include "engine/task_queue.h"

namespace eng {

const char* transition_name(Transition kind) {
    switch (kind) {
        case Transition::None:
            return "none";
        case Transition::Fade:
            return "fade";
        case Transition::CrossFade:
            return "crossfade";
        case Transition::FlipX:
            return "flip-x";
        case Transition::FlipAngular:
            return "flip-angular";
        case Transition::FadeDownTiles:
            return "fade-down-tiles";
        case Transition::RadialCW:
            return "radial-cw";
    }
    // Reached only by a value that is no enumerator. With no default case, compilers can warn when
    // a new kind is left out above.
    return "none";
}

std::unique_ptr<GLView> GLView::create(const std::string& name) {
    Engine* e = Engine::current();
    const Size frame = e ? e->director().device_frame_size() : Size{};
    return std::make_unique<GLView>(name, frame);
}

Director::Director(Engine& engine) : engine_(engine) {}

Director::~Director() = default;

// ---- scenes -----------------------------------------------------------------------------------

void Director::announce_entered(const Scene& scene) {
    engine_.events().record(SceneEntered{scene.screen_class()});
}

void Director::run_with_scene(std::unique_ptr<Scene> scene) {
    if (!scene) return;
    if (running_) {
        swap_at_once(std::move(scene));
        return;
    }
    running_ = std::move(scene);
    engine_.events().record(SceneRun{running_->screen_class()});
    running_->on_enter();
    announce_entered(*running_);
}

bool Director::replace_scene(const SceneFactory& make_next, Transition kind, double seconds) {
    if (change_in_progress() || !make_next) return false;
    // While the factory runs, change_in_progress() is true, so a scene that asks for another
    // change while being built is refused.
    building_ = true;
    std::unique_ptr<Scene> next = make_next();
    building_ = false;
    if (!next) {
        platform_log("director", "the next scene could not be built; staying where we are");
        return false;
    }
    engine_.events().record(SceneAsked{next->screen_class(), transition_name(kind), seconds});
    if (kind == Transition::None) {
        swap_at_once(std::move(next));
    } else {
        start_transition(std::move(next), kind, seconds);
    }
    return true;
}

void Director::swap_at_once(std::unique_ptr<Scene> next) {
    std::unique_ptr<Scene> old = std::exchange(running_, std::move(next));
    if (old) {
        old->on_exit();
        // The request may come from one of the old scene's own callbacks.
        engine_.bury(std::move(old));
    }
    running_->on_enter();
    announce_entered(*running_);
}

void Director::start_transition(std::unique_ptr<Scene> next, Transition kind, double seconds) {
    // Until finish_transition() both scenes are held and entered: the new one enters now, while
    // the old one's on_exit() and the SceneEntered event wait for the end.
    leaving_ = std::exchange(running_, std::move(next));
    transition_.kind = kind;
    // At least one frame, so that a zero duration still ends through advance_transition() and
    // transition_progress() does not divide by zero.
    transition_.frames = std::max(1, frames_for(seconds));
    transition_.elapsed = 0;
    transition_.stamp = frame_;
    running_->on_enter();
    // No touch may reach either scene while they change places.
    engine_.dispatcher().set_enabled(false);
}

void Director::advance_transition() {
    // The step of the starting frame does not count. With 3 frames started in frame 10 and no
    // pause, elapsed is 1 in frame 11 and 2 in frame 12, and frame 13 finishes; the fractions
    // reported are 0, 1/3 and 2/3.
    if (!transition_active() || transition_.stamp >= frame_) return;
    if (++transition_.elapsed >= transition_.frames) finish_transition();
}

void Director::finish_transition() {
    transition_ = TransitionState{};
    if (leaving_) {
        leaving_->on_exit();
        engine_.bury(std::move(leaving_));
    }
    engine_.dispatcher().set_enabled(true);
    announce_entered(*running_);
}

TransitionProgress Director::transition_progress() const {
    if (!transition_active()) return {};
    return {transition_.kind,
            static_cast<double>(transition_.elapsed) / static_cast<double>(transition_.frames)};
}

void Director::end_all_scenes() {
    transition_ = TransitionState{};
    // Pointers to the members, since a unique_ptr cannot be copied into the list. The scenes are
    // destroyed here directly instead of being buried, and reset() leaves null, so a second call
    // finds nothing to do.
    for (std::unique_ptr<Scene>* scene : {&leaving_, &running_}) {
        if (!*scene) continue;
        if ((*scene)->is_running()) (*scene)->on_exit();
        scene->reset();
    }
}

// ---- time ---------------------------------------------------------------------------------------

void Director::begin_frame() {
    ++frame_;
    engine_.scheduler().set_current_frame(frame_);
    engine_.actions().set_current_frame(frame_);
}

void Director::step(float dt) {
    engine_.tasks().run_all();
    engine_.http().pump();
    if (!paused_) {
        engine_.scheduler().tick(frame_, leaving_.get(), dt);
        engine_.actions().tick(frame_);
        // Runs before apply_changes(), so a scene whose transition ends in this step is also
        // destroyed in it.
        advance_transition();
    }
    engine_.apply_changes();
}

void Director::pause() {
    // frame_ keeps counting during a pause, but a transition counts its own advances in elapsed,
    // so it goes on where it stopped instead of jumping.
    paused_ = true;
    engine_.events().record(Happening{"director", "pause"});
}

void Director::resume() {
    paused_ = false;
    engine_.events().record(Happening{"director", "resume"});
}

// ---- view and resolution
// --------------------------------------------------------------------------

void Director::set_device_frame_size(Size s) {
    device_frame_size_ = s;
    if (view_) view_->set_frame_size(s);
}

void Director::set_design_resolution(Size design, ResolutionPolicy) {
    // An empty or negative size is ignored and the earlier choice stays, because world_to_view()
    // divides by these values.
    if (design.width <= 0 || design.height <= 0) return;
    design_size_ = design;
    has_design_ = true;
}

Size Director::window_size() const {
    if (has_design_) return design_size_;
    return view_ ? view_->frame_size() : device_frame_size_;
}

Size Director::visible_size() const {
    return window_size();
}

// With a 640x960 frame and a 320x480 design, view point (160, 240) gives x = 160 * 320 / 640 = 80
// and y = 480 - 240 * 480 / 960 = 360.
Vec2 Director::view_to_world(Vec2 p) const {
    const Size frame = view_ ? view_->frame_size() : device_frame_size_;
    const Size world = window_size();
    if (frame.width <= 0 || frame.height <= 0) return {};
    // Exact fit: each axis stretched on its own, and the view's y runs downwards.
    return {p.x * world.width / frame.width, world.height - p.y * world.height / frame.height};
}

Vec2 Director::world_to_view(Vec2 p) const {
    const Size frame = view_ ? view_->frame_size() : device_frame_size_;
    const Size world = window_size();
    // Here the world size is the divisor. In the same example, (80, 360) goes back to (160, 240).
    if (world.width <= 0 || world.height <= 0) return {};
    return {p.x * frame.width / world.width, (world.height - p.y) * frame.height / world.height};
}

// ---- input
// -----------------------------------------------------------------------------------------

Touch Director::make_touch(int id, Vec2 view_point) const {
    return Touch{id, view_to_world(view_point), view_point};
}

void Director::touch_began(int id, Vec2 p) {
    // With no running scene the input is dropped; during a transition running_ is the incoming
    // scene.
    if (running_) engine_.dispatcher().touch_began(*running_, make_touch(id, p));
}

void Director::touch_moved(int id, Vec2 p) {
    if (running_) engine_.dispatcher().touch_moved(*running_, make_touch(id, p));
}

void Director::touch_ended(int id, Vec2 p) {
    if (running_) engine_.dispatcher().touch_ended(*running_, make_touch(id, p));
}

void Director::touch_cancelled(int id, Vec2 p) {
    if (running_) engine_.dispatcher().touch_cancelled(*running_, make_touch(id, p));
}

void Director::key_released(KeyCode key) {
    if (running_) engine_.dispatcher().key_released(*running_, key);
}

}  // namespace eng
