#include "web/page_window.h"

#include <SDL.h>

#include <cstdio>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/pictures.h"
#include "engine/sdl/renderer.h"

namespace web {

std::unique_ptr<PageWindow> PageWindow::open(eng::Size device_frame) {
    // Every finger is its own touch and never also a mouse click, as in the window.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "carwash: the page cannot show the game (%s)\n", SDL_GetError());
        return nullptr;
    }
    // The canvas's size is the page's style's (the whole window); SDL follows it, at the
    // screen's own pixel density.
    SDL_Window* window = SDL_CreateWindow(
        "Car Wash", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
        static_cast<int>(device_frame.width), static_cast<int>(device_frame.height),
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer =
        window
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
            : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "carwash: the page cannot draw (%s): this browser needs WebGL\n",
                     SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    // Making the renderer made the window anew, hidden and shown again: nothing the player did.
    SDL_FlushEvent(SDL_WINDOWEVENT);
    return std::unique_ptr<PageWindow>(new PageWindow(window, renderer, device_frame));
}

PageWindow::PageWindow(SDL_Window* window, SDL_Renderer* renderer, eng::Size device_frame)
    : window_(window),
      sdl_renderer_(renderer),
      renderer_(std::make_unique<eng::SdlRenderer>(renderer)),
      input_(device_frame) {
    input_.set_hidden_is_background(true);
}

PageWindow::~PageWindow() {
    // Textures go before the renderer that made them.
    renderer_.reset();
    SDL_DestroyRenderer(sdl_renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool PageWindow::before_frame(eng::Engine& engine, std::vector<eng::InputEvent>* input) {
    scene_change_release_.release_after_scene_change(engine, *renderer_);
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    // What the page said came before SDL's events are read: both go through the one input
    // translator, which keeps the order it was told things in.
    input->insert(input->end(), pending_.begin(), pending_.end());
    pending_.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        input_.translate(event, {double(width), double(height)}, input);
    }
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
    renderer_->draw_frame(engine.director());
    SDL_RenderPresent(sdl_renderer_);
}

}  // namespace web
