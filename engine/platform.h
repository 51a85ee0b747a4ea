#pragma once
// What a platform hands the engine each frame: plain input events, then one step. The
// headless platform steps a fixed 1/60 s; a window (the desktop's, the page's canvas) fills
// the same events from SDL.

#include <vector>

#include "engine/clock.h"
#include "engine/dispatcher.h"
#include "engine/math.h"

namespace eng {

class Application;

struct InputEvent {
    enum class Kind { TouchDown, TouchMove, TouchUp, TouchCancel, Key, Background, Foreground };
    Kind kind = Kind::TouchDown;
    Vec2 view_point;  // window pixels, top-left origin
    int touch_id = 0;
    KeyCode key = KeyCode::Back;
};

// Feeds the game its frames: launch, then each frame's input and step. It does not pace them:
// the runner that calls it, headless or in a window, decides when a frame is due.
class GameStepper {
  public:
    explicit GameStepper(Application& app) : app_(app) {}
    // Frame 0: asks for the context attributes, then finishes launching. False when the game
    // refused to start.
    bool launch();
    // One frame: the frame count moves on, the input is dispatched, then the step runs.
    void run_frame(const std::vector<InputEvent>& input, float dt = kFixedStep);
    void dispatch(const InputEvent& event);

  private:
    Application& app_;
};

}  // namespace eng
