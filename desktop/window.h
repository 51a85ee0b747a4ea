#pragma once
// The game in a real window: SDL events become the game's input, frames are paced in real
// time at the fixed step, and the frame is drawn and presented between steps.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/runner.h"
#include "engine/math.h"
#include "engine/platform.h"

struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;

namespace eng {
class Scene;
class SdlRenderer;
}  // namespace eng

namespace desktop {

// SDL events as the game's input: the left mouse button is one finger, SDL fingers are
// fingers, Escape, Backspace and the Android back key are the back key, and the window being
// minimised or losing focus is the app going to the background.
class InputTranslator {
  public:
    // `device_frame` is the frame size the director knows (the --window size); the window may
    // since have been resized, and touches are scaled back into that frame.
    explicit InputTranslator(eng::Size device_frame) : device_frame_(device_frame) {}
    // Appends what `event` means to the game; `window_size` is the window's size now, in the
    // units of mouse coordinates.
    void translate(const SDL_Event& event, eng::Size window_size,
                   std::vector<eng::InputEvent>* out);
    // The player closed the window.
    bool quit_requested() const { return quit_; }
    bool in_background() const { return minimised_ || !focused_; }

  private:
    eng::Vec2 from_window(double x, double y, eng::Size window_size) const;
    void push_touch(eng::InputEvent::Kind kind, int id, eng::Vec2 at,
                    std::vector<eng::InputEvent>* out);
    void set_window_state(bool minimised, bool focused, std::vector<eng::InputEvent>* out);
    int finger_id(std::int64_t sdl_finger, bool create);

    eng::Size device_frame_;
    bool mouse_held_ = false;
    eng::Vec2 last_mouse_;
    // SDL's finger ids are large numbers; the game gets small ones, after the mouse's 0.
    std::map<std::int64_t, int> fingers_;
    int next_finger_ = 1;
    bool minimised_ = false;
    bool focused_ = true;
    bool quit_ = false;
};

class Window final : public FramePlatform {
  public:
    // Opens a resizable window of the --window size titled "Car Wash". Null, with a message on
    // stderr, when there is no display or SDL cannot draw in it.
    static std::unique_ptr<Window> open(const Options& options);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool before_frame(eng::Engine& engine, std::vector<eng::InputEvent>* input) override;
    eng::SdlRenderer& renderer() override { return *renderer_; }
    // Plays on, frame after frame, until the player closes the window or the game ends.
    void play_until_closed(Runner& runner);
    // Seconds from opening the window to the first frame shown; negative before it.
    double seconds_to_first_frame() const { return first_frame_seconds_; }
    SDL_Window* sdl_window() const { return window_; }

  private:
    Window(SDL_Window* window, SDL_Renderer* renderer, eng::Size device_frame);
    void pump_events();
    void draw(eng::Engine& engine);
    void wait_until(std::uint64_t tick);
    void release_pictures_after_scene_change(eng::Engine& engine);

    SDL_Window* window_;
    SDL_Renderer* sdl_renderer_;
    std::unique_ptr<eng::SdlRenderer> renderer_;
    InputTranslator input_;
    std::vector<eng::InputEvent> pending_;
    std::uint64_t opened_at_ = 0;
    std::uint64_t ticks_per_step_ = 0;
    std::uint64_t next_step_due_ = 0;
    bool started_ = false;
    int steps_since_draw_ = 0;
    double first_frame_seconds_ = -1;
    const eng::Scene* last_scene_ = nullptr;
    bool was_in_transition_ = false;
};

}  // namespace desktop
