#include "web/page_window.h"

#include <emscripten/html5.h>

#include <SDL.h>

#include <cstdio>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/sdl/renderer.h"
#include "web/drawing_buffer.h"

namespace web {

namespace {

constexpr const char* kCanvas = "#canvas";

}  // namespace

std::unique_ptr<PageWindow> PageWindow::open(eng::Size device_frame, eng::Size pack_pixels) {
    eng::SurfaceSettings settings;
    settings.title = "Car Wash";
    settings.x = SDL_WINDOWPOS_UNDEFINED;
    settings.y = SDL_WINDOWPOS_UNDEFINED;
    settings.width = static_cast<int>(device_frame.width);
    settings.height = static_cast<int>(device_frame.height);
    // Resizable: SDL follows the canvas's box when the browser's window changes, and the
    // drawing buffer is fitted to it then. The window is an OpenGL one from the start, so
    // that the renderer need not make it anew (which would size the canvas four more times).
    // No high-DPI flag: SDL would size the buffer at the screen's pixel ratio.
    settings.window_flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL;
    settings.renderer_flags = {SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE};
    eng::SurfaceProblem problem;
    std::unique_ptr<eng::SdlSurface> surface = eng::SdlSurface::open_window(settings, &problem);
    if (!surface) {
        std::fprintf(stderr, "carwash: the page cannot show the game (%s)\n", problem.why.c_str());
        return nullptr;
    }
    std::unique_ptr<PageWindow> window(
        new PageWindow(std::move(surface), device_frame, pack_pixels));
    window->fit_drawing_buffer();
    // Making the window told of its showing and size: nothing the player did.
    SDL_FlushEvent(SDL_WINDOWEVENT);
    return window;
}

PageWindow::PageWindow(std::unique_ptr<eng::SdlSurface> surface, eng::Size device_frame,
                       eng::Size pack_pixels)
    : surface_(std::move(surface)), input_(device_frame), pack_pixels_(pack_pixels) {
    input_.set_hidden_is_background(true);
}

bool PageWindow::make_renderer() {
    eng::SurfaceProblem problem;
    if (!surface_->make_renderer(&problem)) {
        std::fprintf(stderr, "carwash: the page cannot draw (%s): this browser needs WebGL\n",
                     problem.why.c_str());
        return false;
    }
    SDL_FlushEvent(SDL_WINDOWEVENT);
    return true;
}

void PageWindow::fit_drawing_buffer() {
    double box_width = 0, box_height = 0;
    if (emscripten_get_element_css_size(kCanvas, &box_width, &box_height) !=
        EMSCRIPTEN_RESULT_SUCCESS)
        return;
    const eng::Size buffer = drawing_buffer_size({box_width, box_height},
                                                 emscripten_get_device_pixel_ratio(), pack_pixels_);
    const int width = static_cast<int>(buffer.width), height = static_cast<int>(buffer.height);
    int now_width = 0, now_height = 0;
    SDL_GetWindowSize(surface_->window(), &now_width, &now_height);
    if (now_width != width || now_height != height)
        SDL_SetWindowSize(surface_->window(), width, height);
}

bool PageWindow::take_input(eng::Engine& engine, std::vector<eng::InputEvent>* input) {
    surface_->release_after_scene_change(engine);
    // What the page said came before SDL's events are read: both go through the one input
    // translator, which keeps the order it was told things in.
    input->insert(input->end(), pending_.begin(), pending_.end());
    pending_.clear();
    // SDL sizes the drawing buffer as the canvas's box when the browser's window changes;
    // it is fitted again before the frame is drawn.
    bool resized = false;
    surface_->pump(input_, input, [&resized](const SDL_Event& event) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_RESIZED)
            resized = true;
        return false;
    });
    if (resized) fit_drawing_buffer();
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
