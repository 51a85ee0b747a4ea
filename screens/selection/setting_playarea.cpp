/*
 * Gives the shared settings panel its play-area form: where the buttons stack, how they animate
 * and what a tap does. The base builds the buttons, takes each tap in panel_clicked and passes it
 * on to on_settings_tapped or on_button_tapped. A host may overwrite setting_panel_open_mode after
 * init, but not while the row is out, because closing undoes the opening by relative moves.
 */
#include "screens/selection/setting_playarea.h"

#include "bridge/admob_helper.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "layout/layout.h"
#include "screens/selection/level_screen.h"
#include "state/game_state.h"

// Each handle is cleared only while it still points here, so one that already names a newer panel
// survives.
Setting_Playarea::~Setting_Playarea() {
    // The hosts' handles must not outlive the panel.
    if (Setting_panel == this) Setting_panel = nullptr;
    if (Setting_Playarea_d == this) Setting_Playarea_d = nullptr;
}

bool Setting_Playarea::init() {
    panel_count = kButtons;
    setting_panel_open_mode = kFanDown;
    build_buttons({layout::kPlayAreaPanel.stack, s(), "Setting_Menu.png"});
    set_touch_enabled(true);
    return true;
}

void Setting_Playarea::on_settings_tapped() {
    // Read before open_or_close flips panel_open: a closed panel turns 180, an open one -180, so
    // two taps restore the angle.
    const double turn = panel_open ? -180 : 180;
    if (eng::ImageButton* settings = panel_item[kSettings])
        settings->run_action(eng::sequence(eng::delay(0), eng::rotate_by(0.5, turn)));
    // The direction is read at every tap: the hosts set it after building the panel.
    open_or_close(setting_panel_open_mode, layout::kPlayAreaPanel.step);
}

void Setting_Playarea::pulse(int tag) {
    if (!panel_item[tag]) return;
    panel_item[tag]->run_action(
        eng::sequence(eng::scale_to(0.2, 0.9 * s()), eng::scale_to(0.2, s())));
}

void Setting_Playarea::on_button_tapped(int tag) {
    switch (tag) {
        case kHome:
            pulse(kHome);
            // The pulse lasts 0.2 + 0.2 = 0.4 seconds, so a 0.5 second wait lets it finish before
            // the scene is replaced.
            schedule_once(
                "goto_levelScreen", [this](float dt) { goto_levelScreen(dt); }, 0.5);
            break;
        case kSound:
            pulse(kSound);
            toggle_sound();
            break;
        case kMoreGames:
            if (eng::ImageButton* more = panel_item[kMoreGames])
                more->run_action(eng::sequence(eng::scale_to(0.3, 0.5 * s()),
                                               eng::scale_to(0.3, s()), eng::scale_to(0.2, s())));
            eng::log("More_games");
            AdmobHelper::moreGames();
            break;
        case kShare:
            if (eng::ImageButton* share = panel_item[kShare])
                share->run_action(
                    eng::sequence(eng::scale_to(0.2, 0.5 * s()), eng::scale_to(0.2, s())));
            eng::log("SHARE IT");
            AdmobHelper::shareApp();
            break;
    }
}

void Setting_Playarea::goto_levelScreen(float) {
    eng::Engine::require().director().replace_scene(&LevelScreen::createScene,
                                                    eng::Transition::RadialCW, 1.0);
}
