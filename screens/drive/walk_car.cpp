/*
 * Plays the drive-in: a car with turning wheels is carried along a still road for 11 seconds, then
 * a cross-fade leads to Dress_up. build_car() sets up both the movement and the timed scene
 * change, so init() schedules neither when car_level is not a car. The Back key leaves early, to
 * MainScreen.
 */
#include "screens/drive/walk_car.h"

#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "layout/layout.h"
#include "screens/front/main_screen.h"
#include "screens/shared/car_table.h"
#include "screens/wash/dress_up.h"
#include "state/game_state.h"

namespace {

constexpr const char* kWheel = "car_1_btn_1_decorate_1.png";
constexpr double kDriveSeconds = 11;
constexpr eng::Vec2 kDriveTo{1924, 0};

}  // namespace

bool Walk_car::init() {
    if (!Screen::init()) return false;
    // Input comes back when the incoming transition ends.
    set_input_enabled(false);
    set_anchor_point({0.5, 1.0});
    Enable_Keyback();
    wire_touch();
    visible_size = eng::Engine::require().director().visible_size();
    road = add_child(eng::Sprite::create("road.png"), 0);
    road->set_position({visible_size.width / 2, visible_size.height / 2});
    // The car, its dust and its wheels are children of this layer, so one move action carries them
    // all together.
    drive_layer = add_child(eng::ColorLayer::create({0, 0, 0}, 0, {8192, 786}), 0);
    drive_layer->set_position({0, 0});
    if (is_car(car_level)) build_car(car_level);
    start_view_scale_polling(0.0, 0.0);
    return true;
}

void Walk_car::build_car(int car_number) {
    // The wash's body and dust, still dirty, on the road.
    const cars::CarRow& row = cars::row(car_number);
    car = drive_layer->add_child(eng::Sprite::create(row.body), 0);
    car->set_position(row.body_pos + cars::kDriveInLeftOfTheWash);
    dirt[car_number] = drive_layer->add_child(eng::Sprite::create(row.dust), 10);
    dirt[car_number]->set_position(row.dust_pos + cars::kDriveInLeftOfTheWash +
                                   row.drive_in_dirt_offset);
    // Slot 0 is filler, so that 1 is the rear wheel and 2 the front one, as in wheel_pic.
    const eng::Vec2 wheels[3] = {{}, row.drive_in_wheels.rear, row.drive_in_wheels.front};
    for (int w = 1; w <= 2; ++w) {
        wheel_pic[w] = drive_layer->add_child(eng::Sprite::create(kWheel), 0);
        wheel_pic[w]->set_position(wheels[w]);
        wheel_pic[w]->set_scale(layout::kWheelScale);
        wheel_pic[w]->run_action(eng::repeat_forever(eng::rotate_by(0.5, 45)));
    }
    // The move and the timer below share kDriveSeconds, so the scene changes as the layer arrives.
    // Its speed is 1924 / 11, about 175 units a second, and changes with either constant.
    drive_layer->run_action(eng::move_to(kDriveSeconds, kDriveTo));
    schedule_once(
        "replace_scene", [this](float dt) { replace_scene(dt); }, kDriveSeconds);
}

void Walk_car::replace_scene(float) {
    eng::Engine::require().director().replace_scene(&Dress_up::createScene,
                                                    eng::Transition::CrossFade, 1.0);
}

void Walk_car::on_key_released(eng::KeyCode key) {
    if (key != eng::KeyCode::Back) return;
    set_input_enabled(false);
    eng::Engine::require().director().replace_scene(&MainScreen::createScene, eng::Transition::Fade,
                                                    1.0);
}
