/*
 * Opens an SDL window with a renderer, feeds its events to the game's input and shows frames in
 * it. The window comes first and the renderer second, either together through `open` or in
 * separate calls. Presenting and releasing dereference the renderer, so they need the second step
 * to have succeeded; pumping events needs only the window.
 */
#include "engine/sdl/surface.h"

#include <SDL.h>

#include "engine/sdl/input.h"
#include "engine/sdl/renderer.h"

namespace eng {

namespace {

constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

}  // namespace

std::unique_ptr<SdlSurface> SdlSurface::open(SurfaceSettings settings, SurfaceProblem* problem) {
    std::unique_ptr<SdlSurface> surface = open_window(std::move(settings), problem);
    // When the renderer fails, the surface goes out of scope here and its destructor closes the
    // window and quits the subsystems.
    if (!surface || !surface->make_renderer(problem)) return nullptr;
    return surface;
}

std::unique_ptr<SdlSurface> SdlSurface::open_window(SurfaceSettings settings,
                                                    SurfaceProblem* problem) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const auto fail = [&](SurfaceProblem::Stage stage, std::string why) {
        problem->stage = stage;
        problem->why = std::move(why);
        return nullptr;
    };
    if (SDL_InitSubSystem(kSubsystems) != 0)
        return fail(SurfaceProblem::Stage::Video, SDL_GetError());
    std::string refused;
    // The hook gets this function's own copy of the settings, so a position or size it changes is
    // what the window below is created with.
    if (settings.video_ready && !settings.video_ready(&settings, &refused)) {
        SDL_QuitSubSystem(kSubsystems);
        return fail(SurfaceProblem::Stage::Refused, refused);
    }
    SDL_Window* window = SDL_CreateWindow(settings.title, settings.x, settings.y, settings.width,
                                          settings.height, settings.window_flags);
    if (!window) {
        // Copied before the quit, since SDL's error text lives in a buffer that later SDL calls
        // may overwrite.
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(kSubsystems);
        return fail(SurfaceProblem::Stage::Window, why);
    }
    return std::unique_ptr<SdlSurface>(new SdlSurface(window, std::move(settings.renderer_flags)));
}

bool SdlSurface::make_renderer(SurfaceProblem* problem) {
    // A second call after a success changes nothing.
    if (renderer_) return true;
    // With two entries, the second is tried only if the first yields no renderer; an empty list
    // fails without trying.
    for (std::uint32_t flags : renderer_flags_) {
        sdl_renderer_ = SDL_CreateRenderer(window_, -1, flags);
        if (sdl_renderer_) break;
    }
    if (!sdl_renderer_) {
        problem->stage = SurfaceProblem::Stage::Renderer;
        problem->why = SDL_GetError();
        return false;
    }
    renderer_ = std::make_unique<SdlRenderer>(sdl_renderer_);
    return true;
}

SdlSurface::SdlSurface(SDL_Window* window, std::vector<std::uint32_t> renderer_flags)
    : window_(window), renderer_flags_(std::move(renderer_flags)) {}

SdlSurface::~SdlSurface() {
    // Textures go before the renderer that made them.
    renderer_.reset();
    if (sdl_renderer_) SDL_DestroyRenderer(sdl_renderer_);
    SDL_DestroyWindow(window_);
    // Pairs with the init in `open_window`; SDL counts inits per subsystem.
    SDL_QuitSubSystem(kSubsystems);
}

Size SdlSurface::window_size() const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    return {static_cast<double>(width), static_cast<double>(height)};
}

void SdlSurface::pump(SdlInputTranslator& input, std::vector<InputEvent>* out,
                      const std::function<bool(const SDL_Event&)>& intercept) {
    // Read once, so one size serves all events of this call.
    const Size size = window_size();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (intercept && intercept(event)) continue;
        input.translate(event, size, out);
    }
}

void SdlSurface::release_after_scene_change(Engine& engine) {
    scene_change_release_.release_after_scene_change(engine, *renderer_);
}

void SdlSurface::present(const Director& director) {
    renderer_->draw_frame(director);
    SDL_RenderPresent(sdl_renderer_);
}

}  // namespace eng
