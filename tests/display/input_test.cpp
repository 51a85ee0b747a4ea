// SDL events as the game's input: the mouse as one finger, fingers, the back keys, the
// window going to the background and back, closing, and points scaled from a resized window.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/window.h"
#include "engine/log.h"

namespace display_test {
namespace {

// Feeds hand-built SDL events to an eng::SdlInputTranslator and compares the engine events it puts
// out, worded as short strings, with the expected ones. The events go straight to translate()
// together with a window size, so no window is opened and SDL's event queue is not used. The
// translator carries state from one event to the next (held touches, being in the background, a
// request to quit), so the order of events in a sequence matters and each sequence starts with a
// new translator. Quitting is read from a flag, apart from the list of input events.
SDL_Event mouse_button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
}
SDL_Event left_down(int x, int y) {
    return mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, x, y);
}
SDL_Event left_up(int x, int y) {
    return mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, x, y);
}
// The motion's button state stays zero, so whether a move belongs to a held finger can only come
// from a button event translated earlier.
SDL_Event mouse_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Here x and y are fractions of the window, from 0 to 1, not pixels as for the mouse. The default
// device differs from SDL_MOUSE_TOUCHID, which marks touches SDL makes from the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}
SDL_Event app_event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}
SDL_Event window_event(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Words an event so that whole sequences compare as strings and a failure prints readably. Every
// key but Back gives the same text, so a case can't tell other keys apart.
std::string describe(const eng::InputEvent& e) {
    using K = eng::InputEvent::Kind;
    // %g writes whole coordinates without decimals: a touch down at (100, 200) with id 0 becomes
    // "down 0 100,200".
    const auto at = [&](const char* phase) {
        return eng::format("%s %d %g,%g", phase, e.touch_id, e.view_point.x, e.view_point.y);
    };
    switch (e.kind) {
        case K::TouchDown:
            return at("down");
        case K::TouchMove:
            return at("move");
        case K::TouchUp:
            return at("up");
        case K::TouchCancel:
            return at("cancel");
        case K::Key:
            return e.key == eng::KeyCode::Back ? "key back" : "key other";
        case K::Background:
            return "background";
        case K::Foreground:
            return "foreground";
    }
    // Reached only by a value outside the listed kinds; no case expects "?", so such an event
    // fails the comparison.
    return "?";
}

struct Case {
    const char* what;
    eng::Size window;  // the window's size when the events come; the device frame is 1024 × 768
    std::vector<SDL_Event> events;
    // The exact sequence, in order and with nothing extra; an empty list means the events must
    // produce no input.
    std::vector<std::string> input;
};

TEST(SdlInputTranslator, TurnsSdlEventsIntoTheGamesInput) {
    // Mouse points scale by frame over window: in a 512 × 384 window, (256, 192) becomes
    // 256·1024/512 = 512 and 192·768/384 = 384. Finger fractions scale by the frame alone: (0.5,
    // 0.25) gives 512, 192. The mouse is touch 0, while SDL's finger ids 77 and 99 come out as 1
    // and 2; once 77 is up, its further motion gives nothing. A cancelled touch reports its last
    // point, (150, 120), ahead of "background", and the late button release is then ignored.
    const Case cases[] = {
        {"the left button is one finger: down, moves while held, up",
         {1024, 768},
         {mouse_motion(5, 5), left_down(100, 200), mouse_motion(110, 210), left_up(120, 220),
          mouse_motion(130, 230)},
         {"down 0 100,200", "move 0 110,210", "up 0 120,220"}},
        {"other buttons are no touch",
         {1024, 768},
         {mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10), mouse_motion(20, 20),
          mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 20, 20)},
         {}},
        {"a resized window's points are scaled back into the device frame",
         {512, 384},
         {left_down(256, 192), left_up(512, 384)},
         {"down 0 512,384", "up 0 1024,768"}},
        {"SDL's mouse copies of touches and touch copies of the mouse are dropped",
         {1024, 768},
         {mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID),
          finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)},
         {}},
        {"fingers are touches of their own, at fractions of the window",
         {512, 384},
         {finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 99, 0.25f, 0.5f),
          finger(SDL_FINGERMOTION, 77, 0.75f, 0.25f), finger(SDL_FINGERUP, 77, 0.75f, 0.25f),
          finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f)},
         {"down 1 512,192", "down 2 256,384", "move 1 768,192", "up 1 768,192"}},
        {"Escape, Backspace and the Android back key are the back key, on release",
         {1024, 768},
         {key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYUP, SDLK_ESCAPE),
          key(SDL_KEYUP, SDLK_BACKSPACE), key(SDL_KEYUP, SDLK_AC_BACK), key(SDL_KEYUP, SDLK_a)},
         {"key back", "key back", "key back", "key other"}},
        {"background and foreground are sent once for each change",
         {1024, 768},
         {window_event(SDL_WINDOWEVENT_MINIMIZED), window_event(SDL_WINDOWEVENT_FOCUS_LOST),
          window_event(SDL_WINDOWEVENT_RESTORED), window_event(SDL_WINDOWEVENT_FOCUS_GAINED),
          window_event(SDL_WINDOWEVENT_FOCUS_GAINED), window_event(SDL_WINDOWEVENT_FOCUS_LOST),
          window_event(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {"background", "foreground", "background", "foreground"}},
        {"a phone's app leaving the screen is the background as it goes, and back as it is back",
         {1024, 768},
         {app_event(SDL_APP_WILLENTERBACKGROUND), app_event(SDL_APP_DIDENTERBACKGROUND),
          app_event(SDL_APP_WILLENTERFOREGROUND), app_event(SDL_APP_DIDENTERFOREGROUND),
          window_event(SDL_WINDOWEVENT_FOCUS_LOST), app_event(SDL_APP_WILLENTERBACKGROUND),
          window_event(SDL_WINDOWEVENT_FOCUS_GAINED), app_event(SDL_APP_DIDENTERFOREGROUND)},
         {"background", "foreground", "background", "foreground"}},
        {"a finger held when the app goes is cancelled",
         {1024, 768},
         {left_down(100, 100), mouse_motion(150, 120), window_event(SDL_WINDOWEVENT_FOCUS_LOST),
          left_up(150, 120)},
         {"down 0 100,100", "move 0 150,120", "cancel 0 150,120", "background"}},
    };
    for (const Case& c : cases) {
        eng::SdlInputTranslator translator({1024, 768});
        std::vector<eng::InputEvent> out;
        // Output is gathered over the whole sequence, so an event that should add nothing shows up
        // as an extra entry if it does.
        for (const SDL_Event& e : c.events) translator.translate(e, c.window, &out);
        std::vector<std::string> described;
        for (const eng::InputEvent& e : out) described.push_back(describe(e));
        EXPECT_EQ(described, c.input) << c.what;
        EXPECT_FALSE(translator.quit_requested()) << c.what;
    }
}

TEST(SdlInputTranslator, CoveredIsOneMoreWayToTheBackground) {
    // A page's grown-up gate covers the game: the game is in the background until it goes,
    // whatever the window does meanwhile, and each change is said once.
    eng::SdlInputTranslator translator({1024, 768});
    std::vector<eng::InputEvent> out;
    translator.translate(left_down(10, 10), {1024, 768}, &out);
    translator.set_covered(true, &out);
    translator.set_covered(true, &out);
    translator.translate(window_event(SDL_WINDOWEVENT_FOCUS_LOST), {1024, 768}, &out);
    translator.translate(window_event(SDL_WINDOWEVENT_FOCUS_GAINED), {1024, 768}, &out);
    // Focus is back by now, so only the cover still holds the game in the background.
    EXPECT_TRUE(translator.in_background());
    translator.set_covered(false, &out);
    std::vector<std::string> described;
    for (const eng::InputEvent& e : out) described.push_back(describe(e));
    EXPECT_EQ(described, (std::vector<std::string>{"down 0 10,10", "cancel 0 10,10", "background",
                                                   "foreground"}));
}

TEST(SdlInputTranslator, APhonesSystemEndingTheAppAsksToQuit) {
    eng::SdlInputTranslator translator({1024, 768});
    std::vector<eng::InputEvent> out;
    translator.translate(app_event(SDL_APP_TERMINATING), {1024, 768}, &out);
    EXPECT_TRUE(translator.quit_requested());
    EXPECT_TRUE(out.empty());
}

TEST(SdlInputTranslator, ClosingTheWindowAsksToQuit) {
    // The lambda is called on the spot to build the SDL_QUIT event inside the list.
    for (const SDL_Event& close : {window_event(SDL_WINDOWEVENT_CLOSE), [] {
                                       SDL_Event e{};
                                       e.type = SDL_QUIT;
                                       return e;
                                   }()}) {
        // Made inside the loop, so the flag set by the first event can't satisfy the check for the
        // second.
        eng::SdlInputTranslator translator({1024, 768});
        std::vector<eng::InputEvent> out;
        translator.translate(close, {1024, 768}, &out);
        EXPECT_TRUE(translator.quit_requested());
        EXPECT_TRUE(out.empty());
    }
}

}  // namespace
}  // namespace display_test
