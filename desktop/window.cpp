#include "desktop/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/window_icon.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/pictures.h"
#include "engine/sdl/renderer.h"

namespace desktop {

namespace {

// Steps run back to back, without a frame drawn between them, when real time has run ahead.
constexpr int kMostStepsPerDraw = 3;
// Real time further ahead than this many steps (a stall, the window being dragged) is let go
// rather than raced through.
constexpr int kMostStepsBehind = 4;

}  // namespace

// ---- the window ---------------------------------------------------------------------------

std::unique_ptr<Window> Window::open(const Options& options, const WindowSettings& start) {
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
    const eng::Size size = start.size.value_or(options.window);
    SDL_Window* window = SDL_CreateWindow(
        "Car Wash", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(size.width),
        static_cast<int>(size.height),
        SDL_WINDOW_RESIZABLE | (start.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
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
    set_window_icon(window, assets_folder(options));
    return std::unique_ptr<Window>(new Window(window, renderer, options.window, size));
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, eng::Size device_frame,
               eng::Size windowed_size)
    : window_(window),
      sdl_renderer_(renderer),
      renderer_(std::make_unique<eng::SdlRenderer>(renderer)),
      input_(device_frame),
      full_screen_(window, windowed_size),
      opened_at_(SDL_GetPerformanceCounter()),
      ticks_per_step_(SDL_GetPerformanceFrequency() / eng::kFramesPerSecond) {}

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
    while (SDL_PollEvent(&event)) {
        if (full_screen_.handle(event)) continue;
        input_.translate(event, {double(width), double(height)}, &pending_);
    }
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
