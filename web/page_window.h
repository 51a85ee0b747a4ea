#pragma once
// The page's canvas as the runner's platform: SDL's events on it become the game's input and
// the director's frame is drawn on it, stretched to the whole canvas as the window stretches
// it. It never waits: the browser calls the page once a refresh, and the page paces the steps.

#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/platform.h"
#include "engine/sdl/input.h"
#include "engine/sdl/scene_change_release.h"
#include "runner/runner.h"

struct SDL_Renderer;
struct SDL_Window;

namespace eng {
class SdlRenderer;
}  // namespace eng

namespace web {

class PageWindow final : public runner::PlayerWindow {
  public:
    // SDL's window on the page's canvas (#canvas), which the page's style sizes. Null, with a
    // line on the console, when the browser cannot draw (no WebGL).
    static std::unique_ptr<PageWindow> open(eng::Size device_frame);
    ~PageWindow() override;
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    // Adds what the player did since the last frame.
    bool before_frame(eng::Engine& engine, std::vector<eng::InputEvent>* input) override;
    eng::SdlRenderer& renderer() override { return *renderer_; }
    void draw(eng::Engine& engine);

    // The page's own overlay covers the game (or no longer does): the game goes to the
    // background in the next frame (or comes back from it).
    void set_covered(bool covered);
    // Covered, and the game has been told in a frame: no frame need run until uncovered.
    bool holding() const { return covered_ && covered_told_; }
    // The phone's back button, which reaches the page as a step back in its history: the
    // game's back key in the next frame.
    void press_back_key();

  private:
    PageWindow(SDL_Window* window, SDL_Renderer* renderer, eng::Size device_frame);

    SDL_Window* window_;
    SDL_Renderer* sdl_renderer_;
    std::unique_ptr<eng::SdlRenderer> renderer_;
    eng::SdlInputTranslator input_;
    // What the page added for the next frame, after SDL's events.
    std::vector<eng::InputEvent> pending_;
    bool covered_ = false;
    bool covered_told_ = false;
    eng::SceneChangeRelease scene_change_release_;
};

}  // namespace web
