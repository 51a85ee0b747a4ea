#pragma once
// The application: the one object the platform starts, owner of the engine, with the entry
// points a game overrides.

#include <functional>
#include <memory>
#include <string>

#include "engine/math.h"

namespace eng {

class Engine;

// What the game asks of the drawing surface.
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
  public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The running application: the engine's one registered object. Null before start and
    // after the application is gone. Game thread only.
    static Application* instance();
    // Any thread: hands `task` to the running game's thread, to run at the start of its next
    // frame. False, and the task dropped, when no game runs: before the start, or once the
    // application has begun to go. This is the one way in from another thread.
    static bool post_to_game_thread(std::function<void()> task);
    Engine& engine() { return *engine_; }
    // Null while the engine is being built or torn down.
    Engine* engine_if_running() const { return engine_alive_ ? engine_.get() : nullptr; }

    // ---- the entry points the platform calls, in this order at launch -----------------------
    // Asks for the drawing surface's attributes (set_context_attributes).
    virtual void init_context_attributes() {}
    // Sets up the first scene. False stops the launch.
    virtual bool application_did_finish_launching() { return true; }
    // The app leaves the foreground / comes back to it.
    virtual void application_did_enter_background() {}
    virtual void application_will_enter_foreground() {}

    // Kept as the game asks, and read by nothing: SDL's renderer sets up its own surface. A
    // platform that makes a GL context itself would hand these to it.
    void set_context_attributes(const ContextAttributes& attributes) { attributes_ = attributes; }
    const ContextAttributes& context_attributes() const { return attributes_; }

    // Hands the interval to the director, which keeps it as asked. No platform paces by it:
    // the window, the page and a headless run all step the fixed 1/60 s (clock.h), since
    // another step would change when every timed thing happens.
    void set_animation_interval(double seconds);

  private:
    std::unique_ptr<Engine> engine_;
    bool engine_alive_ = false;
    ContextAttributes attributes_;
};

// The start hook: written by the game, called once by the platform. Returns the game's one
// application object.
std::unique_ptr<Application> start_application();

}  // namespace eng
