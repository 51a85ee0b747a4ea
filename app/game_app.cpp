/*
 * Starts the game and ties its pausing to the platform's background and foreground events.
 * start_application hands its caller ownership of a GameApp; the launch step then readies the
 * view, the stored defaults, the design resolution and the music, and runs the first scene last,
 * so that scene is built with all of them in place.
 */
#include "app/game_app.h"

#include "app/design.h"
#include "app/screen.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/audio.h"
#include "screens/front/loading_screen.h"
#include "state/game_state.h"

namespace {

// Only the frame's exact size matters here: two phone sizes are named in the log.
void log_device_lines(eng::Size frame) {
    if (frame.width == 320 && frame.height == 568) {
        eng::log("iphone");
    } else if (frame.width == 640 && frame.height == 1136) {
        eng::log("iphone1");
    }
    eng::log("iphone1");
}

}  // namespace

void GameApp::init_context_attributes() {
    set_context_attributes({8, 8, 8, 8, 24, 8});
}

bool GameApp::application_did_finish_launching() {
    eng::Director& director = engine().director();
    // A view the director already has is kept; one is created only when there is none.
    if (!director.view()) director.set_view(eng::GLView::create("FirstGame"));
    // Before the design resolution: this is still the device's frame size.
    log_device_lines(director.window_size());
    write_first_run_defaults(engine().store());
    director.set_display_stats(false);
    director.set_animation_interval(1.0f / 60);
    director.set_design_resolution(kDesignSize, eng::ResolutionPolicy::ExactFit);
    eng::Audio& audio = engine().audio();
    audio.play_background_music("celebrity_mainsound.mp3", true);
    audio.set_background_music_volume(0.5f);
    audio.set_effects_volume(1.0f);
    director.run_with_scene(Loading_Screen::createScene());
    return true;
}

// Each pause here has its matching resume in application_will_enter_foreground, so a service added
// to one needs its partner in the other.
void GameApp::application_did_enter_background() {
    engine().director().pause();
    engine().audio().pause_background_music();
    engine().audio().pause_all_effects();
}

void GameApp::application_will_enter_foreground() {
    engine().director().resume();
    engine().audio().resume_background_music();
    engine().audio().resume_all_effects();
}

namespace eng {

std::unique_ptr<Application> start_application() {
    platform_log("main", "the game's native code is loaded; starting GameApp");
    return std::make_unique<GameApp>();
}

}  // namespace eng
