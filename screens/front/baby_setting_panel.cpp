/*
 * Sets the settings panel up to open downwards and answers its buttons: three pass the tap on to
 * AdmobHelper, while the sound button calls toggle_sound. Opening and closing is left to the
 * shared open_or_close.
 */
#include "screens/front/baby_setting_panel.h"

#include "bridge/admob_helper.h"
#include "engine/actions.h"
#include "engine/log.h"
#include "layout/layout.h"

bool Baby_setting_panel::init() {
    panel_count = kButtons;
    panel_open_mode = kFansOut;
    build_buttons({layout::kTitlePanel.stack, 1.0, "Setting_Rate-Us.png"});
    set_touch_enabled(true);
    return true;
}

void Baby_setting_panel::on_settings_tapped() {
    open_or_close(panel_open_mode, layout::kTitlePanel.step);
}

// Dips to half size, overshoots to 1.2 and settles at 1.0, 0.8 s in all; a tag with no button is
// skipped.
void Baby_setting_panel::pulse(int tag) {
    if (!panel_item[tag]) return;
    panel_item[tag]->run_action(
        eng::sequence(eng::scale_to(0.3, 0.5), eng::scale_to(0.3, 1.2), eng::scale_to(0.2, 1.0)));
}

void Baby_setting_panel::on_button_tapped(int tag) {
    switch (tag) {
        case kRateUs:
            pulse(kRateUs);
            eng::log("RATE US");
            AdmobHelper::rateUs();
            break;
        case kSound:
            pulse(kSound);
            toggle_sound();
            break;
        case kMoreGames:
            pulse(kMoreGames);
            eng::log("More_games");
            AdmobHelper::moreGames();
            break;
        case kShare:
            // Share bounces for 0.4 s with no overshoot, so it does not go through pulse.
            play_tap();
            if (eng::ImageButton* share = panel_item[kShare])
                share->run_action(eng::sequence(eng::scale_to(0.2, 0.5), eng::scale_to(0.2, 1.0)));
            AdmobHelper::shareApp();
            break;
    }
}
