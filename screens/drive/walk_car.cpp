#include "screens/drive/walk_car.h"

#include "app/game_state.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "screens/front/main_screen.h"
#include "screens/wash/dress_up.h"

namespace {

// One row per car: where its pictures sit on the drive layer as it drives in. Each car stands
// 1000 units left of where the wash scene will show it.
struct DriveInCar {
    const char* body;
    const char* dirt;
    eng::Vec2 body_pos, dirt_pos, rear_wheel, front_wheel;
};

constexpr DriveInCar kDriveInCars[9] = {
    {},
    {"Level_screen_car_1.png", "dust_1-2.png", {-488, 364}, {-534, 378}, {-712, 235}, {-361, 235}},
    {"Level_screen_car_2.png", "dust_2-2.png", {-488, 364}, {-505, 385}, {-713, 234}, {-278, 233}},
    {"Level_screen_car_3.png", "dust_3-2.png", {-488, 364}, {-494, 351}, {-709, 235}, {-291, 235}},
    {"Level_screen_car_4.png", "dust_4-2.png", {-488, 364}, {-488, 346}, {-710, 233}, {-293, 233}},
    {"Level_screen_car_5.png", "dust_5-2.png", {-488, 364}, {-501, 372}, {-711, 233}, {-284, 233}},
    {"Level_screen_car_6.png", "dust_6-2.png", {-488, 364}, {-504, 378}, {-712, 235}, {-282, 235}},
    {"Level_screen_car_7.png", "dust_7-2.png", {-488, 382}, {-490, 400}, {-711, 258}, {-263, 257}},
    {"Level_screen_car_8.png", "dust_8-2.png", {-488, 364}, {-474, 381}, {-714, 235}, {-291, 235}},
};

constexpr const char* kWheel = "car_1_btn_1_decorate_1.png";
constexpr double kWheelScale = 1.6;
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
    drive_layer = add_child(eng::ColorLayer::create({0, 0, 0}, 0, {8192, 786}), 0);
    drive_layer->set_position({0, 0});
    if (car_level >= 1 && car_level <= 8) build_car(car_level);
    start_view_scale_polling(0.0, 0.0);
    return true;
}

void Walk_car::build_car(int car_number) {
    const DriveInCar& row = kDriveInCars[car_number];
    car = drive_layer->add_child(eng::Sprite::create(row.body), 0);
    car->set_position(row.body_pos);
    dirt[car_number] = drive_layer->add_child(eng::Sprite::create(row.dirt), 10);
    dirt[car_number]->set_position(row.dirt_pos);
    const eng::Vec2 wheels[3] = {{}, row.rear_wheel, row.front_wheel};
    for (int w = 1; w <= 2; ++w) {
        wheel_pic[w] = drive_layer->add_child(eng::Sprite::create(kWheel), 0);
        wheel_pic[w]->set_position(wheels[w]);
        wheel_pic[w]->set_scale(kWheelScale);
        wheel_pic[w]->run_action(eng::repeat_forever(eng::rotate_by(0.5, 45)));
    }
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
