#include "screens/front/baby_setting_panel.h"

#include "bridge/admob_helper.h"
#include "engine/actions.h"
#include "engine/log.h"

namespace {
// Buttons drop this far apart.
constexpr int kStep = 140;
}  // namespace

bool Baby_setting_panel::init() {
    panel_count = 5;
    panel_open_mode = 1;
    build_buttons({{920, 680}, 1.0, "Setting_Rate-Us.png"});
    set_touch_enabled(true);
    return true;
}

void Baby_setting_panel::on_settings_tapped() {
    open_or_close(panel_open_mode, kStep);
}

void Baby_setting_panel::pulse(int tag) {
    if (!panel_item[tag]) return;
    panel_item[tag]->run_action(
        eng::sequence(eng::scale_to(0.3, 0.5), eng::scale_to(0.3, 1.2), eng::scale_to(0.2, 1.0)));
}

void Baby_setting_panel::on_button_tapped(int tag) {
    switch (tag) {
        case 2:
            pulse(2);
            eng::log("RATE US");
            AdmobHelper::rateUs();
            break;
        case 3:
            pulse(3);
            toggle_sound();
            break;
        case 4:
            pulse(4);
            eng::log("More_games");
            AdmobHelper::moreGames();
            break;
        case 5:
            play_tap();
            if (panel_item[5])
                panel_item[5]->run_action(
                    eng::sequence(eng::scale_to(0.2, 0.5), eng::scale_to(0.2, 1.0)));
            AdmobHelper::shareApp();
            break;
    }
}
