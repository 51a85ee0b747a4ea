#pragma once
// The game in a real window: SDL events become the game's input, frames are paced in real
// time at the fixed step, and the frame is drawn and presented between steps.

#include <signal.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/full_screen.h"
#include "desktop/window_settings.h"
#include "engine/frame_pacer.h"
#include "engine/math.h"
#include "engine/platform.h"
#include "engine/sdl/input.h"
#include "engine/sdl/scene_change_release.h"
#include "runner/runner.h"
#include "runner/scene_frame_stats.h"

struct SDL_Renderer;
struct SDL_Window;

namespace eng {
class SdlRenderer;
}  // namespace eng

namespace desktop {

class Window final : public runner::PlayerWindow {
  public:
    // Opens a resizable window titled "Car Wash" with the game's icon, of the size and
    // full-screen state of `start` (the --window size, windowed, when it has no size). Null,
    // with a message on stderr, when there is no display or SDL cannot draw in it.
    static std::unique_ptr<Window> open(const runner::Options& options,
                                        const WindowSettings& start = {});
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool before_frame(eng::Engine& engine, std::vector<eng::InputEvent>* input) override;
    eng::SdlRenderer& renderer() override { return *renderer_; }
    // Plays on, frame after frame, until the player closes the window, the program is asked to
    // end (SIGTERM, SIGINT) or the game ends.
    void play_until_closed(runner::Runner& runner);
    // Seconds from opening the window to the first frame shown; negative before it.
    double seconds_to_first_frame() const { return first_frame_seconds_; }
    SDL_Window* sdl_window() const { return window_; }
    // The windowed size and full-screen state now, as the next start should open.
    WindowSettings settings() const { return full_screen_.settings(); }
    // The interval between frames shown goes into `stats` (not owned; it outlives the window's
    // frames; null: none is kept).
    void set_stats(runner::SceneFrameStats* stats) { stats_ = stats; }

  private:
    Window(SDL_Window* window, SDL_Renderer* renderer, eng::Size device_frame,
           eng::Size windowed_size);
    void pump_events();
    void draw(eng::Engine& engine);
    // Until the next step is due, or a step at most.
    void wait_for_next_step();
    // From now until the window goes, SIGTERM and SIGINT close it.
    void catch_termination_signals();

    SDL_Window* window_;
    SDL_Renderer* sdl_renderer_;
    std::unique_ptr<eng::SdlRenderer> renderer_;
    eng::SdlInputTranslator input_;
    FullScreenSwitch full_screen_;
    std::vector<eng::InputEvent> pending_;
    std::uint64_t opened_at_ = 0;
    eng::FramePacer pacer_;
    bool started_ = false;
    double first_frame_seconds_ = -1;
    runner::SceneFrameStats* stats_ = nullptr;
    double last_shown_ = -1;
    eng::SceneChangeRelease scene_change_release_;
    // The handlers of SIGTERM and SIGINT before the window's, put back when it goes.
    struct sigaction previous_handlers_[2] = {};
    bool catching_signals_ = false;
};

}  // namespace desktop
