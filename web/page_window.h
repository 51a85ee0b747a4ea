#pragma once
// The page's canvas, through SDL: its events become the game's input and the director's frame
// is drawn on it, stretched to the whole canvas as the window stretches it. It never waits:
// the browser calls the page once a refresh, and the frame loop paces the steps.
//
// The canvas's box is the page's style's (the whole window); its drawing buffer holds as many
// pixels as the game's pictures can show there (web/drawing_buffer.h), and the browser
// stretches it over the box.

#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/platform.h"
#include "engine/sdl/input.h"
#include "engine/sdl/surface.h"

namespace eng {
class Engine;
class SdlRenderer;
}  // namespace eng

namespace web {

class PageWindow {
  public:
    // SDL's window on the page's canvas (#canvas), its drawing buffer sized for pictures of
    // `pack_pixels` across the frame. Null, with a line on the console, when the page cannot
    // show anything. Its renderer is made apart (make_renderer): making it makes the browser's
    // WebGL context, one of the longest parts of the game's start.
    static std::unique_ptr<PageWindow> open(eng::Size device_frame, eng::Size pack_pixels);

    // False, with a line on the console, when the browser cannot draw (no WebGL).
    bool make_renderer();
    // Adds what the player did since the last frame.
    bool take_input(eng::Engine& engine, std::vector<eng::InputEvent>* input);
    bool has_renderer() const { return surface_->has_renderer(); }
    // Only once make_renderer has made it.
    eng::SdlRenderer& renderer() { return surface_->renderer(); }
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
    PageWindow(std::unique_ptr<eng::SdlSurface> surface, eng::Size device_frame,
               eng::Size pack_pixels);
    // Sizes the drawing buffer for the canvas's box and the screen as they are now.
    void fit_drawing_buffer();

    std::unique_ptr<eng::SdlSurface> surface_;
    eng::SdlInputTranslator input_;
    eng::Size pack_pixels_;
    // What the page added for the next frame, after SDL's events.
    std::vector<eng::InputEvent> pending_;
    bool covered_ = false;
    bool covered_told_ = false;
};

}  // namespace web
