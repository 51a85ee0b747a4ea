#include "web/page_window.h"

#include <SDL.h>

#include <cstdio>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/sdl/renderer.h"

namespace web {

std::unique_ptr<PageWindow> PageWindow::open(eng::Size device_frame) {
    eng::SurfaceSpec spec;
    spec.title = "Car Wash";
    spec.x = SDL_WINDOWPOS_UNDEFINED;
    spec.y = SDL_WINDOWPOS_UNDEFINED;
    spec.width = static_cast<int>(device_frame.width);
    spec.height = static_cast<int>(device_frame.height);
    // The canvas's size is the page's style's (the whole window); SDL follows it, at the
    // screen's own pixel density.
    spec.window_flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    spec.renderer_flags = {SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE};
    eng::SurfaceProblem problem;
    std::unique_ptr<eng::SdlSurface> surface = eng::SdlSurface::open(spec, &problem);
    if (!surface) {
        if (problem.stage == eng::SurfaceProblem::Stage::Renderer)
            std::fprintf(stderr, "carwash: the page cannot draw (%s): this browser needs WebGL\n",
                         problem.why.c_str());
        else
            std::fprintf(stderr, "carwash: the page cannot show the game (%s)\n",
                         problem.why.c_str());
        return nullptr;
    }
    // Making the renderer made the window anew, hidden and shown again: nothing the player did.
    SDL_FlushEvent(SDL_WINDOWEVENT);
    return std::unique_ptr<PageWindow>(new PageWindow(std::move(surface), device_frame));
}

PageWindow::PageWindow(std::unique_ptr<eng::SdlSurface> surface, eng::Size device_frame)
    : surface_(std::move(surface)), input_(device_frame) {
    input_.set_hidden_is_background(true);
}

bool PageWindow::take_input(eng::Engine& engine, std::vector<eng::InputEvent>* input) {
    surface_->release_after_scene_change(engine);
    // What the page said came before SDL's events are read: both go through the one input
    // translator, which keeps the order it was told things in.
    input->insert(input->end(), pending_.begin(), pending_.end());
    pending_.clear();
    surface_->pump(input_, input);
    covered_told_ = covered_;
    return true;
}

void PageWindow::set_covered(bool covered) {
    covered_ = covered;
    if (!covered) covered_told_ = false;
    input_.set_covered(covered, &pending_);
}

void PageWindow::press_back_key() {
    eng::InputEvent e;
    e.kind = eng::InputEvent::Kind::Key;
    e.key = eng::KeyCode::Back;
    pending_.push_back(e);
}

void PageWindow::draw(eng::Engine& engine) {
    surface_->present(engine.director());
}

}  // namespace web
