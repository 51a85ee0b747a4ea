/*
 * Builds a settings panel's buttons, routes their taps and slides them in and out, leaving the
 * meaning of each tap to the derived class. All the menus start stacked on one point, and
 * open_or_close spreads them by tag order. The sound state lives in Music, which build_buttons
 * reads and toggle_sound flips, so a panel built later starts in the state last chosen.
 */
#include "screens/shared/settings_panel.h"

#include "app/design.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/services/audio.h"
#include "state/game_state.h"

void play_effect_once(const char* file) {
    eng::Engine::require().audio().play_effect(file, false, 1.0f, 0.0f, 1.0f);
}

void play_tap() {
    play_effect_once("Tap.mp3");
}

namespace {
eng::Audio& audio() {
    return eng::Engine::require().audio();
}
}  // namespace

double SettingsPanel::factor_x() const {
    return window_factors().x;
}

double SettingsPanel::factor_y() const {
    return window_factors().y;
}

// Each button gets a menu of its own, so it can slide and be disabled separately. The raw pointers
// are taken before ownership moves on, button to menu and menu to panel.
void SettingsPanel::add_button(int tag, const char* picture, const Layout& layout) {
    auto button = eng::ImageButton::create(picture, picture,
                                           [this](eng::Node* sender) { panel_clicked(sender); });
    button->set_scale(layout.button_scale);
    button->set_tag(tag);
    panel_item[tag] = button.get();
    auto menu = eng::Menu::create(std::move(button));
    menu->set_position({layout.stack.x * factor_x(), layout.stack.y * factor_y()});
    panel_menu[tag] = add_child(std::move(menu), 100);
}

void SettingsPanel::build_buttons(const Layout& layout) {
    add_button(kOwn, layout.own_picture, layout);
    // The sound button shows, and sets, the state the player left the sound in.
    if (!Music) {
        audio().set_effects_volume(0);
        audio().set_background_music_volume(0);
        add_button(kSound, "Setting_Sound-Off.png", layout);
    } else {
        add_button(kSound, "Setting_Sound-On.png", layout);
        audio().set_background_music_volume(0.3f);
        audio().set_effects_volume(1.0f);
        audio().resume_background_music();
    }
    add_button(kShare, "Setting_Share.png", layout);
    add_button(kMoreGames, "Setting_More.png", layout);
    add_button(kSettings, "Setting_Setting.png", layout);
}

void SettingsPanel::panel_desable(float) {
    // Covers tags 1 to panel_count, so the count has to be set before taps arrive; empty slots are
    // passed over.
    for (int tag = 1; tag <= panel_count; ++tag)
        if (panel_menu[tag]) panel_menu[tag]->set_enabled(false);
}

void SettingsPanel::panel_enable(float) {
    for (int tag = 1; tag <= panel_count; ++tag)
        if (panel_menu[tag]) panel_menu[tag]->set_enabled(true);
}

void SettingsPanel::panel_clicked(eng::Node* sender) {
    const int tag = sender->tag();
    panel_desable(0);
    // The menus go off before the tap is handled and come back after a second, which keeps a
    // double tap from running an action twice.
    schedule_once(
        "panel_enable", [this](float dt) { panel_enable(dt); }, 1.0);
    play_tap();
    if (tag == kSettings) {
        on_settings_tapped();
    } else if (tag > kSettings && tag <= kButtons) {
        on_button_tapped(tag);
    }
}

// Tag 1 stays put and each later tag goes one step further: with a step of 100, k runs 0, 100, 200
// on opening and 0, -100, -200 on closing, over 0.5, 0.7 and 0.9 seconds. The moves are relative,
// so closing needs the same mode and step as opening. An empty slot still uses up its place.
void SettingsPanel::open_or_close(int mode, int step) {
    const bool opening = !panel_open;
    panel_open = opening;
    float d = 0.5f;
    int k = 0;
    for (int i = 1; i <= panel_count; ++i) {
        const eng::Vec2 by = fan_offset(mode, k * factor_x(), k * factor_y());
        if (panel_menu[i] && mode >= kFanDown && mode <= kFanLeft)
            panel_menu[i]->run_action(
                eng::sequence(eng::delay(0), eng::ease_back_out(eng::move_by(d, by))));
        k += opening ? step : -step;
        // Grown in double and stored back in single precision, as the durations are kept.
        d = static_cast<float>(d + 0.2);
    }
}

void SettingsPanel::toggle_sound() {
    eng::ImageButton* sound = panel_item[kSound];
    const auto show = [sound](const char* picture) {
        if (!sound) return;
        sound->set_normal_picture(picture);
        sound->set_pressed_picture(picture);
    };
    if (!Music) {
        Music = true;
        show("Setting_Sound-On.png");
        audio().set_effects_volume(1.0f);
        audio().set_background_music_volume(0.3f);
        // The tap played by panel_clicked came while the effects volume was still 0, so it is
        // repeated now that it can be heard.
        play_tap();
    } else {
        Music = false;
        show("Setting_Sound-Off.png");
        audio().set_effects_volume(0);
        audio().set_background_music_volume(0);
    }
}
