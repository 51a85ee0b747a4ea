#pragma once
// The game in a real window: the frame loop's platform on the desktop. SDL events become the
// game's input, the loop's frames are drawn and shown, and the window waits between them, never
// longer than a step, so that a closed window or a signal ends the game within a step.

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/full_screen.h"
#include "desktop/window_settings.h"
#include "engine/frame_loop.h"
#include "engine/math.h"
#include "engine/sdl/input.h"
#include "engine/sdl/surface.h"
#include "runner/options.h"
#include "runner/runner.h"

struct SDL_Window;

namespace eng {
class SdlRenderer;
}  // namespace eng

namespace desktop {

class Window final : public eng::FramePlatform {
  public:
    // Opens a resizable window titled "Car Wash" with the game's icon, of the size and
    // full-screen state of `start` (the --window size, windowed, when it has no size). Null,
    // with a message on stderr, when there is no display or SDL cannot draw in it.
    static std::unique_ptr<Window> open(const runner::Options& options,
                                        const WindowSettings& start = {});
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // From now on the run's frames take their input from this window and are shown in it, and
    // its shots are this window's.
    void show(runner::Runner& runner);
    bool take_input(eng::Engine& engine, std::vector<eng::InputEvent>* input) override;
    void present(eng::Engine& engine) override;
    // Plays on, frame after frame as real time makes them due, until the player closes the
    // window, the program is asked to end (SIGTERM, SIGINT) or the game ends.
    void play(eng::FrameLoop& loop);

    eng::SdlRenderer& renderer() { return surface_->renderer(); }
    // Seconds from opening the window to the first frame shown; negative before it.
    double seconds_to_first_frame() const { return first_frame_seconds_; }
    SDL_Window* sdl_window() const { return surface_->window(); }
    // The windowed size and full-screen state now, as the next start should open.
    WindowSettings settings() const { return full_screen_.settings(); }

  private:
    Window(std::unique_ptr<eng::SdlSurface> surface, eng::Size device_frame,
           eng::Size windowed_size);
    // From now until the window goes, SIGTERM and SIGINT close it.
    void catch_termination_signals();

    std::unique_ptr<eng::SdlSurface> surface_;
    eng::SdlInputTranslator input_;
    FullScreenSwitch full_screen_;
    double opened_at_ = 0;
    double first_frame_seconds_ = -1;
    // The handlers of SIGTERM and SIGINT before the window's, put back when it goes.
    struct sigaction previous_handlers_[2] = {};
    bool catching_signals_ = false;
};

}  // namespace desktop
