#pragma once
// An SDL window and its renderer, made, kept and torn down in one place for every program that
// shows the game through SDL (the desktop's window, the page's canvas, a phone's surface).
// Touches stay touches and the mouse stays the mouse: no made-up copies of either.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/platform.h"
#include "engine/sdl/scene_change_release.h"

struct SDL_Renderer;
struct SDL_Window;
union SDL_Event;

namespace eng {

class Director;
class Engine;
class SdlInputTranslator;
class SdlRenderer;

struct SurfaceSettings {
    const char* title = "";
    int x = 0, y = 0, width = 0, height = 0;
    std::uint32_t window_flags = 0;
    // Tried in order until SDL makes one.
    std::vector<std::uint32_t> renderer_flags;
    // Run once SDL's video is up, before any window: it may place the window (SDL knows the
    // screens only then); false, with why, refuses to show anything.
    std::function<bool(SurfaceSettings* settings, std::string* why)> video_ready;
};

// Why a surface could not be made: where it stopped, and SDL's words.
struct SurfaceProblem {
    enum class Stage { Video, Refused, Window, Renderer } stage = Stage::Video;
    std::string why;
};

class SdlSurface {
  public:
    // Null, with the problem, when SDL cannot show anything here.
    static std::unique_ptr<SdlSurface> open(SurfaceSettings settings, SurfaceProblem* problem);
    // The window alone: its renderer comes with make_renderer, so that a program whose
    // platform gives it time in short slices (a page) can make the two in slices of their own.
    static std::unique_ptr<SdlSurface> open_window(SurfaceSettings settings,
                                                   SurfaceProblem* problem);
    // The renderer of a surface made by open_window, tried with the flags the settings give in
    // order; false, with the problem, when SDL can make none.
    bool make_renderer(SurfaceProblem* problem);
    ~SdlSurface();
    SdlSurface(const SdlSurface&) = delete;
    SdlSurface& operator=(const SdlSurface&) = delete;

    SDL_Window* window() const { return window_; }
    bool has_renderer() const { return renderer_ != nullptr; }
    // Only once it has one.
    SdlRenderer& renderer() { return *renderer_; }
    // The window's size now, in the units of mouse coordinates.
    Size window_size() const;
    // SDL's events since the last call, each first offered to `intercept` (true: taken), the
    // rest as the game's input.
    void pump(SdlInputTranslator& input, std::vector<InputEvent>* out,
              const std::function<bool(const SDL_Event&)>& intercept = {});
    // Once a frame: what only the scene just left held goes, once its transition is over.
    void release_after_scene_change(Engine& engine);
    // Draws the director's frame and shows it.
    void present(const Director& director);

  private:
    SdlSurface(SDL_Window* window, std::vector<std::uint32_t> renderer_flags);

    SDL_Window* window_;
    std::vector<std::uint32_t> renderer_flags_;
    SDL_Renderer* sdl_renderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    SceneChangeRelease scene_change_release_;
};

}  // namespace eng
