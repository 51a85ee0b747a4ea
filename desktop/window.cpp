#include "desktop/window.h"

#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/program_backends.h"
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

// The platform's one process-wide flag: set from the signal handler, read by the frame loop.
// A signal can only set a flag; the loop, which never waits longer than a step, ends the game
// as closing the window does.
std::atomic<bool> termination_asked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may only touch this");

extern "C" void ask_termination(int) {
    termination_asked.store(true);
}

// SIGTERM (the desktop logging out, `kill`) and SIGINT (Ctrl-C in the terminal that started
// the game) end the game like the window's close button.
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT};

double seconds_now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Where the window opens on the first screen. Should SDL not know the screen's usable area,
// the whole screen's is the next best; knowing neither, SDL centres the size as it is.
WindowPlace place_on_the_screen(const runner::Options& options, const WindowSettings& start) {
    const eng::Size size = start.size.value_or(options.window);
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) == 0 || SDL_GetDisplayBounds(0, &area) == 0)
        return place_on_screen(size, options.window_given, {area.x, area.y, area.w, area.h});
    return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(size.width),
            static_cast<int>(size.height)};
}

}  // namespace

// ---- the window ---------------------------------------------------------------------------

std::unique_ptr<Window> Window::open(const runner::Options& options, const WindowSettings& start) {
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
    const WindowPlace place = place_on_the_screen(options, start);
    const eng::Size size{static_cast<double>(place.width), static_cast<double>(place.height)};
    // Shown only once it can be drawn in: SDL makes a new window when its renderer needs
    // another visual, and a shown first one would flash up and vanish.
    SDL_Window* window =
        SDL_CreateWindow("Car Wash", place.x, place.y, place.width, place.height,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                             (start.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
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
    set_window_icon(window, runner::pack_to_play(options, packs_beside_program()));
    SDL_ShowWindow(window);
    auto opened = std::unique_ptr<Window>(new Window(window, renderer, options.window, size));
    opened->catch_termination_signals();
    return opened;
}

void Window::catch_termination_signals() {
    static_assert(std::size(kTerminationSignals) == std::size(decltype(previous_handlers_){}));
    termination_asked.store(false);
    struct sigaction action {};
    action.sa_handler = ask_termination;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i)
        sigaction(kTerminationSignals[i], &action, &previous_handlers_[i]);
    catching_signals_ = true;
}

Window::Window(SDL_Window* window, SDL_Renderer* renderer, eng::Size device_frame,
               eng::Size windowed_size)
    : window_(window),
      sdl_renderer_(renderer),
      renderer_(std::make_unique<eng::SdlRenderer>(renderer)),
      input_(device_frame),
      full_screen_(window, windowed_size),
      opened_at_(SDL_GetPerformanceCounter()),
      pacer_(eng::kFixedStep, kMostStepsPerDraw, kMostStepsBehind) {}

Window::~Window() {
    if (catching_signals_)
        for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i)
            sigaction(kTerminationSignals[i], &previous_handlers_[i], nullptr);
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
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) return;
    renderer_->draw_frame(engine.director());
    SDL_RenderPresent(sdl_renderer_);
    const double shown = seconds_now();
    if (stats_ && last_shown_ >= 0) stats_->add(engine.director(), (shown - last_shown_) * 1000);
    last_shown_ = shown;
    if (first_frame_seconds_ < 0)
        first_frame_seconds_ = static_cast<double>(SDL_GetPerformanceCounter() - opened_at_) /
                               static_cast<double>(SDL_GetPerformanceFrequency());
}

void Window::wait_for_next_step() {
    // At most a step: SDL_Delay sleeps on through a signal, and the loop must see the
    // termination flag (and a clock that went back) within a step.
    const auto ms = static_cast<Uint32>(pacer_.wait_seconds(seconds_now()) * 1000);
    // Sleep a little short of the mark: a sleep may overrun, a second look costs nothing.
    SDL_Delay(ms > 1 ? ms - 1 : 0);
}

bool Window::before_frame(eng::Engine& engine, std::vector<eng::InputEvent>* input) {
    scene_change_release_.release_after_scene_change(engine, *renderer_);
    if (!started_) {
        started_ = true;
        // Frame 0 (the launch) is drawn first; frame 1 is due one step later.
        pacer_.start(seconds_now());
    }
    for (;;) {
        pump_events();
        if (input_.quit_requested() || termination_asked.load()) return false;
        const eng::FramePacer::Action action = pacer_.next(seconds_now());
        if (action == eng::FramePacer::Action::Step) break;
        if (action == eng::FramePacer::Action::Draw) {
            draw(engine);
        } else {
            wait_for_next_step();
        }
    }
    // Real time paces the frames; each frame is still one fixed step of game time.
    input->insert(input->end(), pending_.begin(), pending_.end());
    pending_.clear();
    return true;
}

void Window::play_until_closed(runner::Runner& runner) {
    while (!runner.finished()) runner.frame({});
}

}  // namespace desktop
