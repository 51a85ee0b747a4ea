#include "phone/phone_screen.h"

#include <SDL.h>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace phone {

namespace {

double seconds_now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

std::unique_ptr<PhoneScreen> PhoneScreen::open(eng::Size device_frame) {
    // SDL's Android pump would otherwise stop inside the frame that hears the app leave, before
    // the game could pause; the screen waits for the app's return itself.
    SDL_SetHint(SDL_HINT_ANDROID_BLOCK_ON_PAUSE, "0");
    eng::SurfaceSettings settings;
    settings.title = "Car Wash";
    settings.width = static_cast<int>(device_frame.width);
    settings.height = static_cast<int>(device_frame.height);
    settings.window_flags = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_ALLOW_HIGHDPI;
    settings.renderer_flags = {SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE, 0};
    eng::SurfaceProblem problem;
    std::unique_ptr<eng::SdlSurface> surface = eng::SdlSurface::open(settings, &problem);
    if (!surface) {
        eng::platform_log("main", "cannot show the game on this screen (%s)", problem.why.c_str());
        return nullptr;
    }
    return std::unique_ptr<PhoneScreen>(new PhoneScreen(std::move(surface), device_frame));
}

PhoneScreen::PhoneScreen(std::unique_ptr<eng::SdlSurface> surface, eng::Size device_frame)
    : surface_(std::move(surface)), input_(device_frame) {}

void PhoneScreen::pump() {
    surface_->pump(input_, &pending_);
    const bool away = input_.in_background();
    if (away != was_away_ && on_away_) on_away_(away);
    was_away_ = away;
}

bool PhoneScreen::take_input(eng::Engine& engine, std::vector<eng::InputEvent>* input) {
    surface_->release_after_scene_change(engine);
    pump();
    input->insert(input->end(), pending_.begin(), pending_.end());
    pending_.clear();
    away_told_ = input_.in_background();
    return !input_.quit_requested();
}

bool PhoneScreen::may_step() {
    if (!away_told_) return true;
    // Away, and the game knows: only coming back (or being ended) runs a frame again.
    pump();
    return !input_.in_background() || input_.quit_requested();
}

void PhoneScreen::present(eng::Engine& engine) {
    // Away from the screen there is no surface to draw on.
    if (input_.in_background()) return;
    surface_->present(engine.director());
}

void PhoneScreen::play(eng::FrameLoop& loop) {
    for (;;) {
        const double wait = loop.tick(seconds_now());
        if (wait < 0) return;
        const auto ms = static_cast<int>(wait * 1000);
        if (away_told_) {
            // Woken by SDL's next event (the app coming back), or a step later to look again.
            SDL_WaitEventTimeout(nullptr, ms > 1 ? ms : 1);
        } else {
            // A little short of the mark: a sleep may overrun, a second look costs nothing.
            SDL_Delay(ms > 1 ? static_cast<Uint32>(ms - 1) : 0);
        }
    }
}

}  // namespace phone
