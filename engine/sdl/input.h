#pragma once
// SDL's events as the game's input, for every program that shows the game through SDL.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/math.h"
#include "engine/platform.h"

union SDL_Event;

namespace eng {

// SDL events as the game's input: the left mouse button is one finger, SDL fingers are
// fingers, Escape, Backspace and the Android back key are the back key, and the window being
// minimised (or a page's tab hidden), losing focus, or a phone's app leaving the screen is the
// app going to the background.
class SdlInputTranslator {
  public:
    // `device_frame` is the frame size the director knows (the --window size); the window may
    // since have been resized, and touches are scaled back into that frame.
    explicit SdlInputTranslator(Size device_frame) : device_frame_(device_frame) {}
    // A page's tab put away is a hidden window, and the app in the background. (A desktop
    // window is hidden and shown again when SDL makes it anew for its renderer: no trip to
    // the background, so there only minimising counts.)
    void set_hidden_is_background(bool yes) { hidden_is_background_ = yes; }
    // Appends what `event` means to the game; `window_size` is the window's size now, in the
    // units of mouse coordinates.
    void translate(const SDL_Event& event, Size window_size, std::vector<InputEvent>* out);
    // Something of the platform's own covers the game (a page's overlay that asks a grown-up):
    // as far as the game can tell, it is in the background until uncovered.
    void set_covered(bool covered, std::vector<InputEvent>* out);
    // The player closed the window.
    bool quit_requested() const { return quit_; }
    bool in_background() const { return minimised_ || !focused_ || covered_ || app_away_; }

  private:
    Vec2 from_window(double x, double y, Size window_size) const;
    void push_touch(InputEvent::Kind kind, int id, Vec2 at, std::vector<InputEvent>* out);
    void set_window_state(bool minimised, bool focused, bool covered, std::vector<InputEvent>* out);
    void set_app_away(bool away, std::vector<InputEvent>* out);
    // Says the app went to the background or came back, when it did since `was_background`.
    void tell_if_changed(bool was_background, std::vector<InputEvent>* out);
    int finger_id(std::int64_t sdl_finger, bool create);

    Size device_frame_;
    bool mouse_held_ = false;
    Vec2 last_mouse_;
    // SDL's finger ids are large numbers; the game gets small ones, after the mouse's 0.
    std::map<std::int64_t, int> fingers_;
    int next_finger_ = 1;
    bool minimised_ = false;
    bool hidden_is_background_ = false;
    bool focused_ = true;
    bool covered_ = false;
    // A phone's app between leaving the screen and coming back.
    bool app_away_ = false;
    bool quit_ = false;
};

}  // namespace eng
