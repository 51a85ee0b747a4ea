/*
 * Builds the main scene and routes its taps. A touch on the play picture leaves for LevelScreen,
 * the language button lays a new LanguageSelection over the scene, and Back calls for the exit
 * dialog. The title follows the stored language number: when that is a chosen title,
 * IS_LANG_CHANGED makes the sprite, otherwise build_title works out a number with the device's
 * language. Either way the sprite waits in new_title_ until build_title adds it.
 */
#include "screens/front/main_screen.h"

#include "app/design.h"
#include "bridge/admob_helper.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/store.h"
#include "layout/layout.h"
#include "screens/front/baby_setting_panel.h"
#include "screens/front/language_selection.h"
#include "screens/selection/level_screen.h"
#include "screens/shared/settings_panel.h"
#include "state/game_state.h"
#include "state/title_language.h"

bool MainScreen::init() {
    if (!Screen::init()) return false;
    if (auto panel = Baby_setting_panel::create()) add_child(std::move(panel), 5);
    set_anchor_point({0.5, 1.0});
    // One second after the build the more-games call goes out once, without a tap.
    schedule_once(
        "moreapp", [this](float dt) { moreapp(dt); }, 1.0);
    Enable_Keyback();
    wire_touch();
    visible_size = eng::Engine::require().director().visible_size();
    visible_centre = {visible_size.width / 2, visible_size.height / 2};

    background = add_child(eng::Sprite::create("main-scrn_BG.png"), 0);
    background->set_position(visible_centre);
    build_title();
    build_language_button();
    character = add_child(eng::Sprite::create("main_screen_char.png"), 0);
    character->set_position({512, 270});
    play = add_child(eng::Sprite::create("Main_scren_Play.png"), 0);
    play->set_position(layout::kTitlePlay);
    play->run_action(
        eng::repeat_forever(eng::sequence(eng::scale_to(0.7, 0.7), eng::scale_to(0.7, 0.8))));
    start_view_scale_polling(0.0, 0.0);
    return true;
}

void MainScreen::build_title() {
    const int stored = eng::Engine::require().store().get_int(keys::kSetLanguage);
    if (is_chosen_title(stored)) {
        IS_LANG_CHANGED(0.1f);
    } else {
        const int number = title_number(stored, eng::Engine::require().device_language());
        new_title_ = eng::Sprite::create(eng::format("Language_title_%d.png", number));
    }
    // new_title_ is only a hand-over slot: the move below empties it, and with no sprite made the
    // scene goes on without a title.
    if (!new_title_) return;
    title = add_child(std::move(new_title_), 0);
    title->set_position({300, 624});
    title->set_scale(1);
    // A one-second loop: to 0.68 with rotation -3, then to 0.7 and upright. Only the first shrink
    // starts from 1.
    title->run_action(eng::repeat_forever(
        eng::sequence(eng::spawn(eng::scale_to(0.5, 0.68), eng::rotate_to(0.5, -3)),
                      eng::spawn(eng::scale_to(0.5, 0.7), eng::rotate_to(0.5, 0)))));
}

// The stored number goes straight into the picture's name, so build_title calls this only once
// is_chosen_title has accepted it. The float is ignored.
void MainScreen::IS_LANG_CHANGED(float) {
    eng::log("lockopen");
    eng::log("ID%d", LanguageID);
    const int stored = eng::Engine::require().store().get_int(keys::kSetLanguage);
    new_title_ = eng::Sprite::create(eng::format("Language_title_%d.png", stored));
}

void MainScreen::build_language_button() {
    const eng::Vec2 factors = window_factors();
    auto button =
        eng::ImageButton::create("Multi_Button.png", "Multi_Button.png",
                                 [this](eng::Node* sender) { MultiLang_clicked(sender); });
    button->set_scale((factors.x + factors.y) / 2);
    // The raw pointer is taken here because the move into the menu below empties `button`.
    language_button = button.get();
    auto menu = eng::Menu::create(std::move(button));
    menu->set_position(
        {factors.x * layout::kTitleLanguageButton.x, factors.y * layout::kTitleLanguageButton.y});
    language_menu = add_child(std::move(menu), 500);
}

void MainScreen::MultiLang_clicked(eng::Node*) {
    play_tap();
    if (auto popup = LanguageSelection::create()) {
        // 5000 puts the popup above the language button's 500 and the settings panel's 5.
        eng::Node* added = add_child(std::move(popup), 5000);
        added->set_position({0, 0});
    }
}

void MainScreen::moreapp(float) {
    AdmobHelper::moreGames();
}

bool MainScreen::on_touch_began(const eng::Touch& touch) {
    // Comes first because the hit test below reads touch_point.
    store_touch_point(touch);
    if (play && play->bounding_box().contains_point(touch_point)) {
        play_tap();
        play->run_action(eng::sequence(eng::scale_to(0.5, 0.7), eng::scale_to(0.5, 0.8)));
        eng::Engine::require().director().replace_scene(&LevelScreen::createScene,
                                                        eng::Transition::FlipX, 1.0);
    }
    // Claimed even when it misses the play picture, so that the finger's later moves still reach
    // this screen.
    return true;
}

// A moving finger is logged as an ending one is.
void MainScreen::on_touch_moved(const eng::Touch& touch) {
    Screen::on_touch_ended(touch);
}

void MainScreen::on_key_released(eng::KeyCode key) {
    if (key != eng::KeyCode::Back) return;
    eng::log("You pressed back button");
    AdmobHelper::exitDialog();
}

eng::Vec2 MainScreen::play_on_screen() const {
    return centre_on_screen(*play);
}
