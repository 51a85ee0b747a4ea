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
#include "engine/sdl/surface.h"

namespace desktop {

namespace {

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
    WindowPlace place;
    eng::SurfaceSettings settings;
    settings.title = "Car Wash";
    // Without a desktop SDL falls back to drivers that show nothing; a player would wait in
    // front of an empty screen. Asked for by name (SDL_VIDEODRIVER), they are fine. The place
    // on the screen is known only once SDL's video is up.
    settings.video_ready = [&](eng::SurfaceSettings* ready, std::string* why) {
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        if (!std::getenv("SDL_VIDEODRIVER") && driver != "x11" && driver != "wayland") {
            *why = driver;
            return false;
        }
        place = place_on_the_screen(options, start);
        ready->x = place.x;
        ready->y = place.y;
        ready->width = place.width;
        ready->height = place.height;
        return true;
    };
    // Shown only once it can be drawn in: SDL makes a new window when its renderer needs
    // another visual, and a shown first one would flash up and vanish.
    settings.window_flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                            (start.full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // SDL picks the renderer: the GPU's where there is one, its software one otherwise.
    settings.renderer_flags = {SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE, 0};
    eng::SurfaceProblem problem;
    std::unique_ptr<eng::SdlSurface> surface = eng::SdlSurface::open(settings, &problem);
    if (!surface) {
        switch (problem.stage) {
            case eng::SurfaceProblem::Stage::Refused:
                std::fprintf(stderr,
                             "carwash: no display to open a window on (video driver \"%s\"); "
                             "use --headless\n",
                             problem.why.c_str());
                break;
            case eng::SurfaceProblem::Stage::Renderer:
                std::fprintf(stderr, "carwash: cannot draw in the window (%s); use --headless\n",
                             problem.why.c_str());
                break;
            default:
                std::fprintf(stderr, "carwash: cannot open a window (%s); use --headless\n",
                             problem.why.c_str());
                break;
        }
        return nullptr;
    }
    set_window_icon(surface->window(), runner::pack_to_play(options, packs_beside_program()));
    SDL_ShowWindow(surface->window());
    const eng::Size size{static_cast<double>(place.width), static_cast<double>(place.height)};
    auto opened = std::unique_ptr<Window>(new Window(std::move(surface), options.window, size));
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

Window::Window(std::unique_ptr<eng::SdlSurface> surface, eng::Size device_frame,
               eng::Size windowed_size)
    : surface_(std::move(surface)),
      input_(device_frame),
      full_screen_(surface_->window(), windowed_size),
      opened_at_(seconds_now()) {}

Window::~Window() {
    if (catching_signals_)
        for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i)
            sigaction(kTerminationSignals[i], &previous_handlers_[i], nullptr);
}

void Window::show(runner::Runner& runner) {
    runner.loop().set_platform(this);
    runner.set_shot_renderer(&renderer());
}

bool Window::take_input(eng::Engine& engine, std::vector<eng::InputEvent>* input) {
    surface_->release_after_scene_change(engine);
    surface_->pump(input_, input,
                   [this](const SDL_Event& event) { return full_screen_.handle(event); });
    return !input_.quit_requested() && !termination_asked.load();
}

void Window::present(eng::Engine& engine) {
    if (SDL_GetWindowFlags(surface_->window()) & SDL_WINDOW_MINIMIZED) return;
    surface_->present(engine.director());
    if (first_frame_seconds_ < 0) first_frame_seconds_ = seconds_now() - opened_at_;
}

void Window::play(eng::FrameLoop& loop) {
    for (;;) {
        // Never longer than a step: SDL_Delay sleeps on through a signal, and the loop must
        // see a closed window or the termination flag within a step.
        const double wait = loop.tick(seconds_now());
        if (wait < 0) return;
        const auto ms = static_cast<Uint32>(wait * 1000);
        // Sleep a little short of the mark: a sleep may overrun, a second look costs nothing.
        SDL_Delay(ms > 1 ? ms - 1 : 0);
    }
}

}  // namespace desktop
