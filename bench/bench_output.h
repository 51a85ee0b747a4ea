#pragma once
// Where a benchmark draws its frames: an offscreen software renderer, which is always there,
// or, with an X display, the GPU renderer of a hidden window.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/sdl/renderer.h"

namespace bench {

class Output {
  public:
    // Null when this machine has no such renderer.
    static std::unique_ptr<Output> make(bool in_window, const char* title) {
        auto out = std::make_unique<Output>();
        if (!in_window) {
            out->renderer_ = eng::SdlRenderer::create_offscreen(1024, 768);
            return out->renderer_ ? std::move(out) : nullptr;
        }
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
        out->window_ = SDL_CreateWindow(title, 0, 0, 1024, 768, SDL_WINDOW_HIDDEN);
        if (out->window_)
            out->window_renderer_ =
                SDL_CreateRenderer(out->window_, -1, SDL_RENDERER_TARGETTEXTURE);
        if (!out->window_renderer_) return nullptr;
        out->renderer_ = std::make_unique<eng::SdlRenderer>(out->window_renderer_);
        return out;
    }
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        renderer_.reset();
        if (window_renderer_) SDL_DestroyRenderer(window_renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }
    eng::SdlRenderer& renderer() { return *renderer_; }
    // Waits for the frame to be drawn: a GPU renderer only queues until asked for pixels.
    void finish() {
        Uint32 pixel;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer_->sdl_renderer(), &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        benchmark::DoNotOptimize(pixel);
    }

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* window_renderer_ = nullptr;
    std::unique_ptr<eng::SdlRenderer> renderer_;
};

}  // namespace bench
