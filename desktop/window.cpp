#include "desktop/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/pictures.h"
#include "engine/sdl/renderer.h"

namespace desktop {

namespace {

using Kind = eng::InputEvent::Kind;

// Steps run back to back, without a frame drawn between them, when real time has run ahead.
constexpr int kMostStepsPerDraw = 3;
// Real time further ahead than this many steps (a stall, the window being dragged) is let go
// rather than raced through.
constexpr int kMostStepsBehind = 4;

bool is_back_key(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

}  // namespace

// ---- input --------------------------------------------------------------------------------

eng::Vec2 InputTranslator::from_window(double x, double y, eng::Size window_size) const {
    if (window_size.width <= 0 || window_size.height <= 0) return {x, y};
    return {x * device_frame_.width / window_size.width,
            y * device_frame_.height / window_size.height};
}

void InputTranslator::push_touch(Kind kind, int id, eng::Vec2 at,
                                 std::vector<eng::InputEvent>* out) {
    eng::InputEvent e;
    e.kind = kind;
    e.touch_id = id;
    e.view_point = at;
    out->push_back(e);
}

int InputTranslator::finger_id(std::int64_t sdl_finger, bool create) {
    auto it = fingers_.find(sdl_finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    return fingers_[sdl_finger] = next_finger_++;
}

void InputTranslator::set_window_state(bool minimised, bool focused,
                                       std::vector<eng::InputEvent>* out) {
    const bool was_background = in_background();
    minimised_ = minimised;
    focused_ = focused;
    if (in_background() == was_background) return;
    eng::InputEvent e;
    if (in_background()) {
        // A finger on the glass when the app goes is lost to it, as on a phone.
        if (mouse_held_) push_touch(Kind::TouchCancel, 0, last_mouse_, out);
        mouse_held_ = false;
        fingers_.clear();
        e.kind = Kind::Background;
    } else {
        e.kind = Kind::Foreground;
    }
    out->push_back(e);
}

void InputTranslator::translate(const SDL_Event& event, eng::Size window_size,
                                std::vector<eng::InputEvent>* out) {
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID)
                break;
            mouse_held_ = true;
            last_mouse_ = from_window(event.button.x, event.button.y, window_size);
            push_touch(Kind::TouchDown, 0, last_mouse_, out);
            break;
        case SDL_MOUSEMOTION:
            if (!mouse_held_ || event.motion.which == SDL_TOUCH_MOUSEID) break;
            last_mouse_ = from_window(event.motion.x, event.motion.y, window_size);
            push_touch(Kind::TouchMove, 0, last_mouse_, out);
            break;
        case SDL_MOUSEBUTTONUP:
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
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            // Finger positions are fractions of the window, so the frame size is all it takes.
            const eng::Vec2 at{event.tfinger.x * device_frame_.width,
                               event.tfinger.y * device_frame_.height};
            const int id = finger_id(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (id < 0) break;
            if (event.type == SDL_FINGERDOWN) {
                push_touch(Kind::TouchDown, id, at, out);
            } else if (event.type == SDL_FINGERMOTION) {
                push_touch(Kind::TouchMove, id, at, out);
            } else {
                push_touch(Kind::TouchUp, id, at, out);
                fingers_.erase(event.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYUP: {
            eng::InputEvent e;
            e.kind = Kind::Key;
            e.key = is_back_key(event.key.keysym.sym) ? eng::KeyCode::Back : eng::KeyCode::Other;
            out->push_back(e);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    quit_ = true;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    set_window_state(true, focused_, out);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    set_window_state(false, focused_, out);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    set_window_state(minimised_, false, out);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    set_window_state(minimised_, true, out);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

// ---- the window ---------------------------------------------------------------------------

std::unique_ptr<Window> Window::open(const Options& options) {
    // Touches stay touches and the mouse stays the mouse: no made-up copies of either.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "carwash: cannot open a window (%s); use --headless\n",
                     SDL_GetError());
        return nullptr;
    }
    // Without a desktop SDL falls back to drivers that show nothing; a player would wait in
    // front of an empty screen. Asked for by name (SDL_VIDEODRIVER), they are fine.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!std::getenv("SDL_VIDEODRIVER") && driver != "x11" && driver != "wayland") {
        std::fprintf(stderr,
                     "carwash: no display to open a window on (video driver \"%s\"); "
                     "use --headless\n",
                     driver.c_str());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    const int width = static_cast<int>(options.window.width);
    const int height = static_cast<int>(options.window.height);
    SDL_Window* window =
        SDL_CreateWindow("Car Wash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::fprintf(stderr, "carwash: cannot open a window (%s); use --headless\n",
                     SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // SDL picks the renderer: the GPU's where there is one, its software one otherwise.
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) {
        std::fprintf(stderr, "carwash: cannot draw in the window (%s); use --headless\n",
                     SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(window, renderer, options.window));
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, eng::Size device_frame)
    : window_(window),
      sdl_renderer_(renderer),
      renderer_(std::make_unique<eng::SdlRenderer>(renderer)),
      input_(device_frame),
      opened_at_(SDL_GetPerformanceCounter()),
      ticks_per_step_(SDL_GetPerformanceFrequency() / 60) {}

Window::~Window() {
    // Textures go before the renderer that made them.
    renderer_.reset();
    SDL_DestroyRenderer(sdl_renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::pump_events() {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    SDL_Event event;
    while (SDL_PollEvent(&event))
        input_.translate(event, {double(width), double(height)}, &pending_);
}

void Window::draw(eng::Engine& engine) {
    steps_since_draw_ = 0;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) return;
    renderer_->draw_frame(engine.director());
    SDL_RenderPresent(sdl_renderer_);
    if (first_frame_seconds_ < 0)
        first_frame_seconds_ = static_cast<double>(SDL_GetPerformanceCounter() - opened_at_) /
                               static_cast<double>(SDL_GetPerformanceFrequency());
}

void Window::wait_until(std::uint64_t tick) {
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (now >= tick) return;
    const std::uint64_t ms = (tick - now) * 1000 / SDL_GetPerformanceFrequency();
    // Sleep a little short of the mark: a sleep may overrun, a second look costs nothing.
    SDL_Delay(ms > 1 ? static_cast<Uint32>(ms - 1) : 0);
}

void Window::release_pictures_after_scene_change(eng::Engine& engine) {
    const eng::Director& director = engine.director();
    const bool in_transition = director.transition_active();
    const bool changed =
        director.running_scene() != last_scene_ || in_transition != was_in_transition_;
    last_scene_ = director.running_scene();
    was_in_transition_ = in_transition;
    // Once one scene is left, the pictures only the old scene showed can go.
    if (!changed || in_transition) return;
    engine.pictures().release_unused();
    renderer_->release_unused_textures();
}

bool Window::before_frame(eng::Engine& engine, std::vector<eng::InputEvent>* input) {
    release_pictures_after_scene_change(engine);
    if (!started_) {
        started_ = true;
        // Frame 0 (the launch) is drawn first; frame 1 is due one step later.
        next_step_due_ = SDL_GetPerformanceCounter() + ticks_per_step_;
        steps_since_draw_ = 1;
    }
    for (;;) {
        pump_events();
        if (input_.quit_requested()) return false;
        const std::uint64_t now = SDL_GetPerformanceCounter();
        const bool due = now >= next_step_due_;
        if (steps_since_draw_ > 0 && (!due || steps_since_draw_ >= kMostStepsPerDraw)) {
            draw(engine);
            continue;
        }
        if (due) {
            if (now - next_step_due_ > kMostStepsBehind * ticks_per_step_) next_step_due_ = now;
            break;
        }
        wait_until(next_step_due_);
    }
    // Real time paces the frames; each frame is still one fixed step of game time.
    next_step_due_ += ticks_per_step_;
    ++steps_since_draw_;
    input->insert(input->end(), pending_.begin(), pending_.end());
    pending_.clear();
    return true;
}

void Window::play_until_closed(Runner& runner) {
    while (!runner.finished()) runner.frame({});
}

}  // namespace desktop
