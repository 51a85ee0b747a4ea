/*
 * Builds the popup's buttons and acts on their taps. Each button comes from make_button, which
 * routes it to Button_TouchMethod, where the sender's tag alone decides what happens. Closing only
 * moves the layer away; choosing a language writes it to the store and then replaces the scene
 * with MainScreen, which picks its title by that same store key. init must measure the window
 * before the build steps, since they scale and place by its size and factors.
 */
#include "screens/front/language_selection.h"

#include "app/design.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/store.h"
#include "engine/sprite.h"
#include "layout/layout.h"
#include "screens/front/main_screen.h"
#include "screens/shared/settings_panel.h"
#include "state/game_state.h"

namespace {

// These two tags must stay outside 0 to kTitles - 1, the range that stands for languages.
constexpr int kBackgroundTag = 1000;
constexpr int kCloseTag = 420;

// Centres of language buttons k = 1..11 (index k - 1), window-relative.
constexpr const eng::Vec2 (&kLanguageGrid)[kTitles] = layout::kLanguageButtons;

// Where a closed popup goes: out of sight, still in the scene.
constexpr eng::Vec2 kOutOfSight{564654592, 56456456};

}  // namespace

bool LanguageSelection::init() {
    set_anchor_point({0.5, 1.0});
    set_input_enabled(true);
    const eng::Size window = eng::Engine::require().director().window_size();
    win_size = window;
    factor_x = static_cast<float>(window_factors().x);
    factor_y = static_cast<float>(window_factors().y);
    build_background();
    build_close_button();
    build_language_buttons();
    return true;
}

// Each button gets a menu of its own, which callers reach by casting the button's parent(). The
// raw pointer is taken before the move, which empties `button`.
eng::ImageButton* LanguageSelection::make_button(const std::string& picture, int tag) {
    auto button = eng::ImageButton::create(
        picture, picture, [this](eng::Node* sender) { Button_TouchMethod(sender); });
    button->set_tag(tag);
    eng::ImageButton* raw = button.get();
    add_child(eng::Menu::create(std::move(button)));
    return raw;
}

void LanguageSelection::build_background() {
    bg_item = make_button("black_bg.png", kBackgroundTag);
    bg_menu = static_cast<eng::Menu*>(bg_item->parent());
    bg_item->set_scale_x(factor_x);
    bg_item->set_scale_y(factor_y);
    bg_menu->set_position({win_size.width / 2, win_size.height / 2});
    // The board slides in from the left onto the background's centre.
    const eng::Size bg = bg_item->content_size();
    eng::Sprite* board = bg_item->add_child(eng::Sprite::create("popup.png"));
    // The board is a child of the background button, so its position is in that button's own units
    // and scales with it.
    board->set_position({bg.width / 2 - 500, bg.height / 2});
    board->run_action(eng::move_to(1.0, {bg.width / 2, bg.height / 2}));
}

void LanguageSelection::build_close_button() {
    close_item = make_button("PopUp_Close.png", kCloseTag);
    close_menu = static_cast<eng::Menu*>(close_item->parent());
    close_item->set_scale((factor_x + factor_y) / 2);
    close_menu->set_visible(false);
    // It slides in from as far left of the screen as it ends up right of its left edge.
    const float x = static_cast<float>(layout::kLanguageClose.x) * factor_x;
    const float y = static_cast<float>(layout::kLanguageClose.y) * factor_y;
    close_menu->set_position({-x, y});
    // Hidden while it moves, the button shows two seconds in: one for the move, one for the delay.
    close_menu->run_action(eng::sequence(eng::move_to(1.0, {x, y}), eng::delay(1.0), eng::show()));
}

void LanguageSelection::build_language_buttons() {
    const double big = 0.6 * (factor_x + factor_y) / 2;
    const double small = 0.5 * (factor_x + factor_y) / 2;
    for (int tag = 0; tag < kTitles; ++tag) {
        eng::ImageButton* button = make_button(eng::format("Language_%d.png", tag + 1), tag);
        language_item[tag] = button;
        language_menu[tag] = static_cast<eng::Menu*>(button->parent());
        button->set_scale(big);
        button->set_visible(false);
        // Spawned side by side because the pulse never ends: the button already pulses while
        // hidden and is shown one second in. With both factors 1 it swings between 0.6 and 0.5.
        button->run_action(eng::spawn(eng::sequence(eng::delay(1.0), eng::show()),
                                      eng::repeat_forever(eng::sequence(
                                          eng::scale_to(1.0, big), eng::scale_to(1.0, small)))));
        const eng::Vec2 at = kLanguageGrid[tag];
        language_menu[tag]->set_position({at.x * factor_x, at.y * factor_y});
    }
}

// The background's tag matches neither branch, so a tap on it makes the sound and does nothing
// more.
void LanguageSelection::Button_TouchMethod(eng::Node* sender) {
    const int tag = sender->tag();
    play_tap();
    if (tag == kCloseTag) {
        set_position(kOutOfSight);
    } else if (tag >= 0 && tag < kTitles) {
        choose_language(tag);
    }
}

// LanguageID counts from 0 and the store from 1: the button with tag 3 shows Language_4.png, sets
// LanguageID to 3 and stores 4.
void LanguageSelection::choose_language(int tag) {
    LanguageID = tag;
    eng::log("lang_id%d", LanguageID);
    set_language = &eng::Engine::require().store();
    set_language->set_int(keys::kSetLanguage, tag + 1);
    set_language->flush();
    set_language = nullptr;
    eng::Engine::require().director().replace_scene(&MainScreen::createScene, eng::Transition::None,
                                                    0);
}
