/*
 * Turns each SDL event into zero or more game input events appended to the caller's list, in
 * game-frame coordinates. Mouse and finger events become touches, key releases become key events,
 * and window or app events update flags that together decide whether the game is in the
 * background. Every change to those flags goes through one comparison of before and after, so the
 * game hears only real transitions. Going to the background also drops held touches, so the touch
 * and background state depend on each other. Quit requests produce no event; they only set a flag
 * for the caller to poll.
 */
#include "engine/sdl/input.h"

#include <SDL.h>

namespace eng {

namespace {

using Kind = InputEvent::Kind;

bool is_back_key(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

}  // namespace

// Scales by frame size over window size: with a 1000-wide frame shown in a 500-wide window, x =
// 100 becomes 200. A window with no area would mean dividing by zero, so the point is then
// returned unscaled.
Vec2 SdlInputTranslator::from_window(double x, double y, Size window_size) const {
    if (window_size.width <= 0 || window_size.height <= 0) return {x, y};
    return {x * device_frame_.width / window_size.width,
            y * device_frame_.height / window_size.height};
}

void SdlInputTranslator::push_touch(Kind kind, int id, Vec2 at, std::vector<InputEvent>* out) {
    InputEvent e;
    e.kind = kind;
    e.touch_id = id;
    e.view_point = at;
    out->push_back(e);
}

// Returns -1 for an unknown finger unless `create` is set, which only a finger press does. Numbers
// count up from 1 and are not reused: a finger that lifts and presses again gets a new one.
int SdlInputTranslator::finger_id(std::int64_t sdl_finger, bool create) {
    auto it = fingers_.find(sdl_finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    return fingers_[sdl_finger] = next_finger_++;
}

void SdlInputTranslator::set_covered(bool covered, std::vector<InputEvent>* out) {
    set_window_state(minimised_, focused_, covered, out);
}

void SdlInputTranslator::set_window_state(bool minimised, bool focused, bool covered,
                                          std::vector<InputEvent>* out) {
    // Must be read before the flags change, since the transition is found by comparing it with the
    // state afterwards.
    const bool was_background = in_background();
    minimised_ = minimised;
    focused_ = focused;
    covered_ = covered;
    tell_if_changed(was_background, out);
}

void SdlInputTranslator::set_app_away(bool away, std::vector<InputEvent>* out) {
    const bool was_background = in_background();
    app_away_ = away;
    tell_if_changed(was_background, out);
}

// Reports the combined state, not the single flag: minimising and then losing focus gives one
// Background, and Foreground comes only once both are undone. The cancel is appended ahead of
// Background.
void SdlInputTranslator::tell_if_changed(bool was_background, std::vector<InputEvent>* out) {
    if (in_background() == was_background) return;
    InputEvent e;
    if (in_background()) {
        // A finger on the glass when the app goes is lost to it, as on a phone.
        if (mouse_held_) push_touch(Kind::TouchCancel, 0, last_mouse_, out);
        mouse_held_ = false;
        // Later motion or lifting of these fingers finds no number and is dropped until they press
        // anew.
        fingers_.clear();
        e.kind = Kind::Background;
    } else {
        e.kind = Kind::Foreground;
    }
    out->push_back(e);
}

void SdlInputTranslator::translate(const SDL_Event& event, Size window_size,
                                   std::vector<InputEvent>* out) {
    switch (event.type) {
        case SDL_QUIT:
        // A phone's system ends the app: what it wrote must be kept now.
        case SDL_APP_TERMINATING:
            quit_ = true;
            break;
        // A phone's app leaves the screen: it hears so as it goes, before the system stops
        // giving it frames (SDL's pump then waits until it comes back), and again when back.
        case SDL_APP_WILLENTERBACKGROUND:
            set_app_away(true, out);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            set_app_away(false, out);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also report a finger as a mouse; skipping those keeps one touch from
            // arriving twice.
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID)
                break;
            mouse_held_ = true;
            last_mouse_ = from_window(event.button.x, event.button.y, window_size);
            push_touch(Kind::TouchDown, 0, last_mouse_, out);
            break;
        case SDL_MOUSEMOTION:
            // Hovering is no touch, so motion counts only between press and release.
            if (!mouse_held_ || event.motion.which == SDL_TOUCH_MOUSEID) break;
            last_mouse_ = from_window(event.motion.x, event.motion.y, window_size);
            push_touch(Kind::TouchMove, 0, last_mouse_, out);
            break;
        case SDL_MOUSEBUTTONUP:
            // A release after the hold was cancelled by going to the background is ignored, so no
            // TouchUp follows the TouchCancel.
            if (event.button.button != SDL_BUTTON_LEFT || !mouse_held_ ||
                event.button.which == SDL_TOUCH_MOUSEID)
                break;
            mouse_held_ = false;
            last_mouse_ = from_window(event.button.x, event.button.y, window_size);
            push_touch(Kind::TouchUp, 0, last_mouse_, out);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The reverse case: a mouse reported as a finger, already handled by the mouse events.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Finger positions are fractions of the window, so the frame size is all it takes.
            const Vec2 at{event.tfinger.x * device_frame_.width,
                          event.tfinger.y * device_frame_.height};
            const int id = finger_id(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (id < 0) break;
            if (event.type == SDL_FINGERDOWN) {
                push_touch(Kind::TouchDown, id, at, out);
            } else if (event.type == SDL_FINGERMOTION) {
                push_touch(Kind::TouchMove, id, at, out);
            } else {
                push_touch(Kind::TouchUp, id, at, out);
                // Forgotten only after the TouchUp has been given its number.
                fingers_.erase(event.tfinger.fingerId);
            }
            break;
        }
        // Acting on release gives one event per press, as a held key repeats only its key-down.
        case SDL_KEYUP: {
            InputEvent e;
            e.kind = Kind::Key;
            e.key = is_back_key(event.key.keysym.sym) ? KeyCode::Back : KeyCode::Other;
            out->push_back(e);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_SHOWN:
                    // Shares the minimised flag, so being shown again also clears a minimise.
                    if (hidden_is_background_)
                        set_window_state(event.window.event == SDL_WINDOWEVENT_HIDDEN, focused_,
                                         covered_, out);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    set_window_state(true, focused_, covered_, out);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    set_window_state(false, focused_, covered_, out);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    set_window_state(minimised_, false, covered_, out);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    set_window_state(minimised_, true, covered_, out);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace eng
