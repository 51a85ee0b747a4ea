#include "screens/selection/level_screen.h"

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/sprite.h"
#include "screens/front/main_screen.h"

bool LevelScreen::init() {
    if (!Screen::init()) return false;
    Enable_Keyback();
    eng::Sprite* background = add_child(eng::Sprite::create("level_screen_bg.png"));
    background->set_position({512, 384});
    return true;
}

void LevelScreen::on_key_released(eng::KeyCode key) {
    if (key != eng::KeyCode::Back) return;
    set_input_enabled(false);
    eng::Engine::require().director().replace_scene(&MainScreen::createScene,
                                                    eng::Transition::Fade, 1.0);
}
