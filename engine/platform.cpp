/*
 * Drives a game through its application and director. launch comes first; each run_frame then
 * opens the director's frame, passes the events on in list order and steps, so the step finds that
 * frame's input already delivered. Touches and keys go to the director, while background and
 * foreground changes go to the application.
 */
#include "engine/platform.h"

#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"

namespace eng {

bool GameStepper::launch() {
    app_.init_context_attributes();
    return app_.application_did_finish_launching();
}

void GameStepper::run_frame(const std::vector<InputEvent>& input, float dt) {
    Director& director = app_.engine().director();
    director.begin_frame();
    for (const InputEvent& event : input) dispatch(event);
    director.step(dt);
}

void GameStepper::dispatch(const InputEvent& event) {
    Director& director = app_.engine().director();
    switch (event.kind) {
        case InputEvent::Kind::TouchDown:
            director.touch_began(event.touch_id, event.view_point);
            break;
        case InputEvent::Kind::TouchMove:
            director.touch_moved(event.touch_id, event.view_point);
            break;
        case InputEvent::Kind::TouchUp:
            director.touch_ended(event.touch_id, event.view_point);
            break;
        case InputEvent::Kind::TouchCancel:
            director.touch_cancelled(event.touch_id, event.view_point);
            break;
        case InputEvent::Kind::Key:
            director.key_released(event.key);
            break;
        // When this comes through run_frame, the director's step still follows in the same frame.
        case InputEvent::Kind::Background:
            app_.application_did_enter_background();
            break;
        case InputEvent::Kind::Foreground:
            app_.application_will_enter_foreground();
            break;
    }
}

}  // namespace eng
