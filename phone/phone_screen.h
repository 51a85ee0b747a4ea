#pragma once
// The phone's screen, as SDL's Android side gives it: the frame loop's platform on a phone.
// Touches, the back key and the app's trips away from the screen become the game's input;
// frames are drawn on the whole screen. While the app is away (told to the game in the frame
// it left in) no step runs and nothing is drawn: the screen waits for SDL to say it is back.

#include <memory>
#include <vector>

#include "engine/frame_loop.h"
#include "engine/math.h"
#include "engine/sdl/input.h"
#include "engine/sdl/surface.h"

namespace eng {
class SdlRenderer;
}

namespace phone {

class PhoneScreen final : public eng::FramePlatform {
  public:
    // The whole screen, `device_frame` pixels (the frame the director knows). Null, with the
    // reason in the platform log, when SDL cannot show anything.
    static std::unique_ptr<PhoneScreen> open(eng::Size device_frame);

    bool take_input(eng::Engine& engine, std::vector<eng::InputEvent>* input) override;
    bool may_step() override;
    void present(eng::Engine& engine) override;
    // Plays `loop` frame after frame as real time makes them due, until the app is ended or
    // the loop is.
    void play(eng::FrameLoop& loop);
    // Told once the app went away from the screen or came back (`on_away(true)` / false).
    void set_on_away(std::function<void(bool away)> on_away) { on_away_ = std::move(on_away); }
    eng::SdlRenderer& renderer() { return surface_->renderer(); }

  private:
    PhoneScreen(std::unique_ptr<eng::SdlSurface> surface, eng::Size device_frame);
    // SDL's events since the last look, as input for the next frame.
    void pump();

    std::unique_ptr<eng::SdlSurface> surface_;
    eng::SdlInputTranslator input_;
    std::vector<eng::InputEvent> pending_;
    // The game has had the frame that told it the app is away.
    bool away_told_ = false;
    bool was_away_ = false;
    std::function<void(bool away)> on_away_;
};

}  // namespace phone
