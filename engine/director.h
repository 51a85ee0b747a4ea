#pragma once
// The director: runs exactly one scene (two during a transition), steps the frame, owns the
// view and knows the design resolution.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/clock.h"
#include "engine/dispatcher.h"
#include "engine/layer.h"
#include "engine/math.h"

namespace eng {

class Engine;

enum class Transition { None, Fade, CrossFade, FlipX, FlipAngular, FadeDownTiles, RadialCW };

// The name the trace uses: none fade crossfade flip-x flip-angular fade-down-tiles radial-cw.
const char* transition_name(Transition kind);

// Builds the next scene; null when building failed.
using SceneFactory = std::function<std::unique_ptr<Scene>()>;

// The surface the game draws on, with the device's frame size in pixels.
class GLView {
  public:
    GLView(std::string name, Size frame_size) : name_(std::move(name)), frame_size_(frame_size) {}
    // A view named `name` with the device's frame size.
    static std::unique_ptr<GLView> create(const std::string& name);
    const std::string& name() const { return name_; }
    Size frame_size() const { return frame_size_; }
    void set_frame_size(Size s) { frame_size_ = s; }

  private:
    std::string name_;
    Size frame_size_;
};

enum class ResolutionPolicy { ExactFit };

// A transition in progress, as the renderer needs it.
struct TransitionProgress {
    Transition kind = Transition::None;
    double fraction = 0;  // 0 at the start, 1 at the end
};

class Director {
  public:
    explicit Director(Engine& engine);
    ~Director();

    // ---- scenes ------------------------------------------------------------------------------
    // The first scene (a later call replaces the running one at once).
    void run_with_scene(std::unique_ptr<Scene> scene);
    // Asks for a change of scene. Accepted only while no change is being built or running:
    // then the factory runs now and the new scene comes in by `kind` over `seconds`.
    // A refused request builds nothing. Returns whether it was accepted.
    bool replace_scene(const SceneFactory& make_next, Transition kind, double seconds);
    bool change_in_progress() const { return building_ || transition_active(); }
    // The scene the game is in: during a transition, the incoming one.
    Scene* running_scene() const { return running_.get(); }
    // The scene being left, during a transition; null otherwise.
    Scene* leaving_scene() const { return leaving_.get(); }
    bool transition_active() const { return transition_.kind != Transition::None; }
    TransitionProgress transition_progress() const;
    // Ends every scene; the engine is going.
    void end_all_scenes();

    // ---- time --------------------------------------------------------------------------------
    // Starts frame k + 1 (frame 0 is the launch). Input for the frame is dispatched after this.
    void begin_frame();
    // One step of the frame: posted tasks, HTTP answers, then (unless paused) scheduled
    // callbacks, actions and the transition; last, the frame's removals take effect.
    void step(float dt);
    int64_t frame() const { return frame_; }
    // Game time of the current frame.
    double time() const { return seconds_at(frame_); }
    // Freezes callbacks, actions and transitions where they stand.
    void pause();
    void resume();
    bool is_paused() const { return paused_; }
    // The frame interval the game asks for at launch. Kept as asked, and read by nothing: every
    // platform steps the fixed 1/60 s (clock.h), since another step would change when every
    // timed thing happens.
    void set_animation_interval(double seconds) { animation_interval_ = seconds; }
    double animation_interval() const { return animation_interval_; }
    // The frame-rate statistics overlay the game switches off at launch; no platform draws one.
    void set_display_stats(bool on) { display_stats_ = on; }
    bool display_stats() const { return display_stats_; }

    // ---- view and resolution -------------------------------------------------------------------
    GLView* view() const { return view_.get(); }
    void set_view(std::unique_ptr<GLView> view) { view_ = std::move(view); }
    // The device's frame size, known to the platform before any view exists.
    void set_device_frame_size(Size s);
    Size device_frame_size() const { return device_frame_size_; }
    void set_design_resolution(Size design, ResolutionPolicy policy);
    // The device's frame size until a design resolution is set; then the design size.
    Size window_size() const;
    // What the scenes see: the design size (exact fit shows all of it).
    Size visible_size() const;
    // View pixels (top-left origin) to world design units (bottom-left origin), and back.
    Vec2 view_to_world(Vec2 view_point) const;
    Vec2 world_to_view(Vec2 world_point) const;

    // ---- input from the platform, dispatched to the running scene -----------------------------
    void touch_began(int id, Vec2 view_point);
    void touch_moved(int id, Vec2 view_point);
    void touch_ended(int id, Vec2 view_point);
    void touch_cancelled(int id, Vec2 view_point);
    void key_released(KeyCode key);

  private:
    struct TransitionState {
        Transition kind = Transition::None;
        int frames = 0;
        int elapsed = 0;
        int64_t stamp = 0;
    };
    Touch make_touch(int id, Vec2 view_point) const;
    void announce_entered(const Scene& scene);
    void swap_at_once(std::unique_ptr<Scene> next);
    void start_transition(std::unique_ptr<Scene> next, Transition kind, double seconds);
    void advance_transition();
    void finish_transition();

    Engine& engine_;
    std::unique_ptr<GLView> view_;
    std::unique_ptr<Scene> leaving_;
    std::unique_ptr<Scene> running_;
    TransitionState transition_;
    bool building_ = false;
    int64_t frame_ = 0;
    bool paused_ = false;
    bool display_stats_ = false;
    double animation_interval_ = kFixedStep;
    // Both come from outside: the frame from the platform, the design from the game.
    Size device_frame_size_;
    Size design_size_;
    bool has_design_ = false;
};

}  // namespace eng
