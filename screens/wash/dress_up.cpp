#include "screens/wash/dress_up.h"

#include <algorithm>

#include "app/design.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/store.h"
#include "layout/layout.h"
#include "screens/selection/level_screen.h"
#include "screens/selection/setting_playarea.h"
#include "screens/shared/settings_panel.h"
#include "state/game_state.h"

namespace {

// A node is live at exactly 255; 254 looks the same on screen and means "not now" for a
// button, "soaped" for a bubble and "dried" for a drop.
constexpr int kActive = 255;
constexpr int kMarked = 254;

constexpr int kPanelZ = 5000;

constexpr int kSpotZ = 10;
constexpr int kDustZ = 10;
constexpr int kEffectZ = 15;
constexpr int kStandZ = 19;
constexpr int kButtonZ = 20;
constexpr int kDrawerZ = 100;
constexpr int kHitAreaZ = 200;
constexpr int kDiamondsZ = 250;
constexpr int kNextZ = 500;

constexpr eng::Vec2 kBackgroundPos{512, 384};
// Spare bubbles wait here, too small to see, when the car has fewer spots than the most.
constexpr eng::Vec2 kBubbleParking{90, 107};
constexpr const char* kFirstSticker = "carstiker_1_btn_2_decorate_1.png";

// Below the screen: where a tool's effect waits while the tool is not dragged.
constexpr eng::Vec2 kEffectParking{100, -2000};

constexpr eng::Vec2 kDrawerClosePos{945, 700};
constexpr double kDrawerCloseScale = 0.5;
// Items of a closed category wait far off the screen.
constexpr eng::Vec2 kItemParking{50000, 500};
// The drive-off takes a decoration layer along only once the player put an item on it.
constexpr int kDecoratedTag = 2;

constexpr double kWalkCarDelay = 0.1;
constexpr double kFadeSeconds = 1.0;

eng::Sprite* add_sprite(eng::Node& parent, const char* picture, eng::Vec2 pos, double scale,
                        int z) {
    eng::Sprite* sprite = parent.add_child(eng::Sprite::create(picture), z);
    sprite->set_position(pos);
    sprite->set_scale(scale);
    return sprite;
}

eng::ActionPtr pulse_between(double rest, double peak) {
    return eng::repeat_forever(eng::sequence(eng::scale_to(1, peak), eng::scale_to(1, rest)));
}

void go_to_car_selection() {
    eng::Engine::require().director().replace_scene(&LevelScreen::createScene,
                                                    eng::Transition::Fade, kFadeSeconds);
}

}  // namespace

// ---- building ------------------------------------------------------------------------------

bool Dress_up::init() {
    if (!Screen::init()) return false;
    // The drive-in may have left input off; this scene switches it off itself when it goes.
    set_input_enabled(true);
    set_anchor_point({0.5, 1.0});
    Enable_Keyback();
    add_settings_panel();
    wire_touch();
    background = add_sprite(*this, "level_screen_bg.png", kBackgroundPos, 1, 0);
    // At scale 0 Next can be neither seen nor hit until the wash is complete.
    next_button = add_sprite(*this, "Next-Button.png", wash::kNextPos, 0, kNextZ);
    next_button->set_opacity(kActive);
    build_car();
    build_bubbles_and_drops();
    build_buttons_and_stands();
    build_drawer();
    start_view_scale_polling(0.0, 0.0);
    return true;
}

void Dress_up::add_settings_panel() {
    std::unique_ptr<Setting_Playarea> panel = Setting_Playarea::create();
    if (!panel) return;
    Setting_Playarea_d = panel.get();
    // After the panel's own build step, which sets its default direction.
    setting_panel_open_mode = Setting_Playarea::kFansOutInItsHosts;
    add_child(std::move(panel), kPanelZ)->set_position(layout::kPlayAreaPanelInWash);
}

void Dress_up::build_car() {
    if (is_car(car_level)) {
        car_ = car_level;
    } else {
        eng::log("Dress_up: car_level %d is not a car from %d to %d; washing car %d instead",
                 car_level, kFirstCar, kLastCar, kFirstCar);
        car_ = kFirstCar;
    }
    const cars::CarRow& row = car_row();
    car_body = add_sprite(*this, row.body, row.body_pos, 1, 0);
    dust[car_] = add_sprite(*this, row.dust, row.dust_pos, 1, kDustZ);
    decor_layer[wash::kColours] = add_sprite(*this, row.colour, row.colour_pos, 1, 0);
    // Unseen until the player chooses a sticker.
    decor_layer[wash::kStickers] = add_sprite(*this, kFirstSticker, row.sticker_pos, 0, 0);
    decor_layer[wash::kTyres] = add_sprite(*this, row.tyre, row.tyre_pos, 1, 0);
}

void Dress_up::build_bubbles_and_drops() {
    for (int i = 1; i <= cars::kMostSpots; ++i) {
        bubble[i] = add_sprite(*this, "wash_bubble.png", kBubbleParking, 0, kSpotZ);
        water_drop[i] = add_sprite(*this, "Water_Drop.png", {0, 0}, 0, 0);
    }
    const cars::SpotList& spots = car_row().spots;
    for (int i = 1; i <= spots.count; ++i) {
        bubble[i]->set_position(spots.points[i - 1]);
        water_drop[i]->set_position(spots.points[i - 1]);
    }
}

void Dress_up::build_buttons_and_stands() {
    for (int i = 1; i <= wash::kButtons; ++i) {
        const wash::StandSlot& slot = wash::kStandSlots[i];
        if (slot.has_hit_area) {
            tool_hit_area[i] = add_sprite(*this, "green_btn.png", slot.hit_area_pos, 1, kHitAreaZ);
            tool_hit_area[i]->set_opacity(0);
        }
        dress_button[i] = add_sprite(*this, eng::format("Dress_up_btn_%d.png", i).c_str(),
                                     slot.button_pos, slot.button_scale, kButtonZ);
        dress_button[i]->set_opacity(kMarked);
    }
    // The soap is where every wash begins. Its scale is set before its pulse starts, as the
    // pulse runs from the scale it finds.
    dress_button[wash::kSoapButton]->set_opacity(kActive);
    start_pulse(wash::kSoap);
    for (int i = 1; i <= wash::kButtons; ++i) {
        const wash::StandSlot& slot = wash::kStandSlots[i];
        stand[i] = add_sprite(*this, slot.stand, slot.stand_pos, slot.stand_scale, kStandZ);
    }
}

void Dress_up::build_drawer() {
    decor_drawer = add_child(eng::ColorLayer::create({0, 0, 0}, 0, kDesignSize), kDrawerZ);
    decor_drawer->set_position({0, 0});
    decor_drawer->set_scale(0);
    auto close = eng::ImageButton::create("Setting_Close_new.png", "Setting_Close_new.png",
                                          [this](eng::Node* sender) { close_clicked(sender); });
    close->set_scale(kDrawerCloseScale);
    drawer_close_item = close.get();
    auto close_menu = eng::Menu::create(std::move(close));
    close_menu->set_position(kDrawerClosePos);
    drawer_close_menu = decor_drawer->add_child(std::move(close_menu), kDrawerZ);
    // The drawer pictures carry car 1 for every car: the same thirty items serve all cars.
    for (int c = wash::kTyres; c <= wash::kColours; ++c) {
        for (int k = 1; k <= wash::kItems; ++k) {
            const std::string picture = eng::format("car_1_btn_%d_decorate_%d.png", c, k);
            auto item = eng::ImageButton::create(
                picture, picture, [this](eng::Node* sender) { object_clicked(sender); });
            item->set_scale(wash::drawer_item_scale(c));
            item->set_tag(k);
            decor_item[c][k] = item.get();
            auto menu = eng::Menu::create(std::move(item));
            menu->set_position(kItemParking);
            decor_menu[c][k] = decor_drawer->add_child(std::move(menu), 0);
        }
    }
}

// ---- touches -------------------------------------------------------------------------------

bool Dress_up::is_hit(const eng::Node* node) const {
    if (!node || node->opacity() != kActive) return false;
    // A node at scale 0 has a box that is a single point: it is not on the screen, so a
    // finger landing exactly there must not find it.
    const eng::Rect box = node->bounding_box();
    return box.size.width > 0 && box.size.height > 0 && box.contains_point(touch_point);
}

bool Dress_up::on_touch_began(const eng::Touch& touch) {
    store_touch_point(touch);
    bool picked = false;
    for (int tool = wash::kSoap; tool <= wash::kDryer && !picked; ++tool) {
        if (is_hit(dress_button[wash::tool_button(tool)])) {
            pick_tool(tool);
            picked = true;
        }
    }
    // Pending already when tapped again, so a second tap adds no second drive-off.
    if (!picked && is_hit(next_button))
        schedule_once(
            "walk_car", [this](float dt) { walk_car(dt); }, kWalkCarDelay);
    for (int c = wash::kTyres; c <= wash::kColours; ++c)
        if (is_hit(dress_button[wash::category_button(c)])) open_category(c);
    return true;
}

void Dress_up::pick_tool(int tool) {
    current_tool = tool;
    eng::Sprite* button = dress_button[wash::tool_button(tool)];
    button->stop_all_actions();
    const char* effect = wash::kTools[tool].effect;
    if (!effect) return;
    // Every pick brings a fresh effect; an earlier one stays parked below the screen.
    eng::ParticleSystem* system = add_child(eng::ParticleSystem::create(effect), kEffectZ);
    system->set_position(button->position());
    if (tool == wash::kShower) {
        shower_particle = system;
    } else {
        dryer_particle = system;
    }
}

void Dress_up::on_touch_moved(const eng::Touch& touch) {
    store_touch_point(touch);
    if (current_tool < wash::kSoap || current_tool > wash::kDryer) return;
    // A tool whose phase is over stays under the finger, inactive, until the touch ends.
    if (dress_button[wash::tool_button(current_tool)]->opacity() != kActive) return;
    spot_count = car_row().spots.count;
    switch (current_tool) {
        case wash::kSoap:
            move_soap();
            break;
        case wash::kShower:
            move_shower();
            break;
        case wash::kDryer:
            move_dryer();
            break;
    }
}

// The soap goes where the finger is in the layer; each spot it covers gets a bubble.
void Dress_up::move_soap() {
    dress_button[wash::kSoapButton]->set_position(touch_point);
    tool_hit_area[wash::kSoapButton]->set_position(touch_point);
    const eng::Rect hit = tool_hit_area[wash::kSoapButton]->bounding_box();
    for (int i = 1; i <= spot_count; ++i) {
        if (!hit.intersects(bubble[i]->bounding_box())) continue;
        // Every touching move starts the growth again: full size 1.5 s after the last one.
        bubble[i]->run_action(eng::scale_to(1.5, 1));
        if (bubble[i]->opacity() == kActive) ++wash_count;
        bubble[i]->set_opacity(kMarked);
        if (wash_count == spot_count) soap_done();
    }
}

// The shower's button, its water and where the water lands all follow the finger in the
// layer, as the soap does: under a view scale the world point is elsewhere on the car.
void Dress_up::move_shower() {
    dress_button[wash::kShowerButton]->set_position(touch_point);
    const wash::Tool& shower = wash::kTools[wash::kShower];
    tool_hit_area[wash::kShowerButton]->set_position(touch_point + shower.hit_offset);
    shower_particle->set_position(touch_point + shower.effect_offset);
    const eng::Rect hit = tool_hit_area[wash::kShowerButton]->bounding_box();
    for (int i = 1; i <= spot_count; ++i) {
        if (!hit.intersects(water_drop[i]->bounding_box())) continue;
        bubble[i]->run_action(eng::scale_to(2, 0));
        water_drop[i]->run_action(eng::scale_to(1, 1));
        if (bubble[i]->opacity() == kMarked) ++wash_count;
        // Back at 255: rinsed.
        bubble[i]->set_opacity(kActive);
        // All of the dust goes with the first rinsed spot.
        if (wash_count == 1) dust[car_]->set_visible(false);
        if (wash_count == spot_count) shower_done();
    }
}

void Dress_up::move_dryer() {
    dress_button[wash::kDryerButton]->set_position(touch_point);
    const wash::Tool& dryer = wash::kTools[wash::kDryer];
    tool_hit_area[wash::kDryerButton]->set_position(touch_point + dryer.hit_offset);
    dryer_particle->set_position(touch_point + dryer.effect_offset);
    const eng::Rect hit = tool_hit_area[wash::kDryerButton]->bounding_box();
    for (int i = 1; i <= spot_count; ++i) {
        if (!hit.intersects(water_drop[i]->bounding_box())) continue;
        water_drop[i]->run_action(eng::scale_to(2, 0));
        const bool dried_now = water_drop[i]->opacity() == kActive;
        if (dried_now) ++wash_count;
        water_drop[i]->set_opacity(kMarked);
        // The count is not reset after the last phase, so it stays at N while this move goes on
        // over drops already dried: only the drop that brought it to N completes the wash.
        if (dried_now && wash_count == spot_count) wash_complete();
    }
}

void Dress_up::start_pulse(int tool) {
    const wash::Tool& t = wash::kTools[tool];
    eng::Sprite* button = dress_button[wash::tool_button(tool)];
    button->set_scale(t.rest_scale);
    button->run_action(pulse_between(t.rest_scale, t.pulse_scale));
    button->set_opacity(kActive);
}

void Dress_up::soap_done() {
    play_effect_once("Particle_sound.mp3");
    dress_button[wash::kSoapButton]->set_opacity(kMarked);
    start_pulse(wash::kShower);
    wash_count = 0;
}

void Dress_up::shower_done() {
    play_effect_once("Particle_sound.mp3");
    dress_button[wash::kShowerButton]->set_opacity(kMarked);
    start_pulse(wash::kDryer);
    park_effect(shower_particle);
    wash_count = 0;
}

void Dress_up::wash_complete() {
    play_effect_once("Particle_sound.mp3");
    dress_button[wash::kDryerButton]->set_opacity(kMarked);
    park_effect(dryer_particle);
    for (int j = wash::kTyresButton; j <= wash::kColoursButton; ++j) {
        dress_button[j]->run_action(eng::sequence(eng::delay(3), eng::scale_to(1, 1)));
        stand[j]->run_action(eng::sequence(eng::delay(3), eng::scale_to(1, 1)));
        dress_button[j]->set_opacity(kActive);
    }
    for (int j = wash::kSoapButton; j <= wash::kDryerButton; ++j) {
        dress_button[j]->run_action(eng::sequence(eng::delay(2), eng::scale_to(1, 0)));
        stand[j]->run_action(eng::sequence(eng::delay(2), eng::scale_to(1, 0)));
    }
    diamonds_particle =
        add_child(eng::ParticleSystem::create("toolSuccessDiamonds.plist"), kDiamondsZ);
    diamonds_particle->set_position({512, 384});
    store_progress();
    next_button->run_action(pulse_between(1, 0.9));
    next_button->set_opacity(kActive);
}

void Dress_up::store_progress() {
    eng::KeyValueStore& store = eng::Engine::require().store();
    // Never down: washing an early car again must not take reached cars away, nor may a
    // copy of the game that read the key before another copy raised it.
    store.raise_int(keys::kCarLevel, wash::progress_after_washing(car_));
    store.flush();
}

void Dress_up::park_effect(eng::ParticleSystem* effect) {
    if (!effect) return;
    effect->stop_all_actions();
    effect->set_position(kEffectParking);
}

void Dress_up::send_tools_home() {
    for (int i = wash::kSoapButton; i <= wash::kDryerButton; ++i) {
        dress_button[i]->set_position(wash::kStandSlots[i].button_pos);
        tool_hit_area[i]->set_position(wash::kStandSlots[i].hit_area_pos);
    }
}

void Dress_up::on_touch_ended(const eng::Touch& touch) {
    store_touch_point(touch);
    send_tools_home();
    if (current_tool == wash::kShower) {
        park_effect(shower_particle);
    } else if (current_tool == wash::kDryer) {
        park_effect(dryer_particle);
    }
    eng::log("X=%3.0f y=%3.0f", touch.location.x, touch.location.y);
}

void Dress_up::on_key_released(eng::KeyCode key) {
    if (key != eng::KeyCode::Back) return;
    set_input_enabled(false);
    go_to_car_selection();
}

// ---- decoration ----------------------------------------------------------------------------

void Dress_up::open_category(int category) {
    dress_button[wash::category_button(category)]->stop_all_actions();
    play_tap();
    for (int c = wash::kTyres; c <= wash::kColours; ++c)
        for (int k = 1; k <= wash::kItems; ++k) decor_menu[c][k]->set_position(kItemParking);
    current_category = category;
    for (int k = 1; k <= wash::kItems; ++k)
        decor_menu[category][k]->set_position(wash::drawer_item_pos(k));
    decor_drawer->run_action(eng::sequence(eng::ease_cubic_in(eng::scale_to(0.01, 1))));
}

void Dress_up::object_clicked(eng::Node* sender) {
    const int k = sender->tag();
    play_tap();
    std::string picture;
    switch (current_category) {
        case wash::kTyres:
            picture = eng::format("cartire_%d_btn_%d_decorate_%d.png", car_, wash::kTyres, k);
            break;
        case wash::kStickers:
            picture = eng::format("carstiker_1_btn_%d_decorate_%d.png", wash::kStickers, k);
            break;
        case wash::kColours:
            picture = eng::format("carcolor_%d_btn_%d_decorate_%d.png", car_, wash::kColours, k);
            break;
    }
    if (!picture.empty()) {
        eng::Sprite* layer = decor_layer[current_category];
        layer->set_picture(picture);
        layer->set_tag(kDecoratedTag);
        layer->set_scale(1);
        layer->set_visible(true);
        if (current_category == wash::kTyres) selected_tyre = k;
    }
    decor_drawer->run_action(eng::sequence(eng::scale_to(0.01, 0)));
}

void Dress_up::close_clicked(eng::Node*) {
    play_tap();
    decor_drawer->run_action(eng::sequence(eng::scale_to(0.5, 0)));
}

// ---- drive-off -----------------------------------------------------------------------------

void Dress_up::walk_car(float) {
    // No touch and no key from here on; the fade to car selection turns input back on.
    set_input_enabled(false);
    background->set_picture("road.png");
    car_body->set_scale(0);
    // Next may come before the buttons have finished growing in or shrinking away; left
    // running, their actions would bring them back on the road.
    for (int i = 1; i <= wash::kButtons; ++i) {
        dress_button[i]->stop_all_actions();
        dress_button[i]->set_scale(0);
        stand[i]->stop_all_actions();
        stand[i]->set_scale(0);
    }
    // The turning wheels take the tyre layer's place.
    decor_layer[wash::kTyres]->set_scale(0);
    if (Setting_Playarea_d) Setting_Playarea_d->set_scale(0);
    next_button->stop_all_actions();
    next_button->set_scale(0);

    // The colour picture is the whole body of the moving car.
    const eng::Vec2 colour_start = wash::colour_drive_off_start(car_row());
    const eng::Vec2 sticker_start = wash::sticker_drive_off_start(car_row());
    eng::Sprite* colour = decor_layer[wash::kColours];
    colour->set_position(colour_start);
    colour->set_scale(1);
    eng::Sprite* sticker = decor_layer[wash::kStickers];
    if (sticker->tag() == kDecoratedTag) {
        sticker->set_position(sticker_start);
        sticker->set_scale(1);
    }
    const cars::Wheels& wheels = car_row().drive_off_wheels;
    rear_wheel = add_wheel(wheels.rear);
    front_wheel = add_wheel(wheels.front);

    const double t = wash::kDriveOffSeconds;
    const eng::Vec2 d = wash::kDriveOffDistance;
    // Without a chosen sticker the layer still moves, unseen, from where it was.
    sticker->run_action(eng::move_to(t, sticker_start + d));
    colour->run_action(eng::move_to(t, colour_start + d));
    rear_wheel->run_action(eng::move_to(t, wheels.rear + d));
    front_wheel->run_action(eng::move_to(t, wheels.front + d));
    schedule_once(
        "moveto_levelscreen", [this](float dt) { moveto_levelscreen(dt); }, t);
}

eng::Sprite* Dress_up::add_wheel(eng::Vec2 start) {
    // The drawer picture of the chosen tyre; added last, so above the car's layers.
    const std::string picture =
        eng::format("car_1_btn_%d_decorate_%d.png", wash::kTyres, selected_tyre);
    eng::Sprite* wheel = add_sprite(*this, picture.c_str(), start, layout::kWheelScale, 0);
    wheel->run_action(eng::repeat_forever(eng::rotate_by(0.5, 45)));
    return wheel;
}

void Dress_up::moveto_levelscreen(float) {
    go_to_car_selection();
}

// ---- what the scene shows --------------------------------------------------------------------

bool Dress_up::is_live(const eng::Node& node) {
    return node.opacity() == kActive && node.scale_x() > 0;
}

bool Dress_up::spot_waits_for(int tool, int i) const {
    switch (tool) {
        case wash::kSoap:  // not soaped yet
            return bubble[i]->opacity() == kActive;
        case wash::kShower:  // soaped, not rinsed yet
            return bubble[i]->opacity() == kMarked;
        default:  // not dried yet
            return water_drop[i]->opacity() == kActive;
    }
}

bool Dress_up::leaving() const {
    return is_scheduled("walk_car") || driving_off();
}

bool Dress_up::driving_off() const {
    return is_scheduled("moveto_levelscreen");
}

std::optional<wash::ToolTurn> Dress_up::tool_turn() const {
    for (int tool = wash::kSoap; tool <= wash::kDryer; ++tool) {
        const eng::Sprite& button = *dress_button[wash::tool_button(tool)];
        if (!is_live(button)) continue;
        wash::ToolTurn turn;
        turn.tool = tool;
        turn.pick_up = centre_on_screen(button);
        for (int i = 1; i <= car_row().spots.count; ++i) {
            if (!spot_waits_for(tool, i)) continue;
            const eng::Vec2 finger = wash::finger_over(tool, water_drop[i]->position());
            turn.spots.push_back({finger, convert_to_world_space(finger)});
        }
        return turn;
    }
    return std::nullopt;
}

std::vector<eng::Vec2> Dress_up::drawer_items() const {
    std::vector<eng::Vec2> items;
    const bool open = decor_drawer->scale_x() >= 1 && current_category >= wash::kTyres &&
                      current_category <= wash::kColours;
    if (!open) return items;
    for (int k = 1; k <= wash::kItems; ++k)
        items.push_back(centre_on_screen(*decor_item[current_category][k]));
    return items;
}

std::vector<std::optional<eng::Vec2>> Dress_up::category_buttons() const {
    std::vector<std::optional<eng::Vec2>> buttons;
    for (int c = wash::kTyres; c <= wash::kColours; ++c) {
        const eng::Sprite& button = *dress_button[wash::category_button(c)];
        buttons.push_back(button.scale_x() >= 1 ? std::optional(centre_on_screen(button))
                                                : std::nullopt);
    }
    return buttons;
}

std::optional<eng::Vec2> Dress_up::next_on_screen() const {
    if (!is_live(*next_button)) return std::nullopt;
    return centre_on_screen(*next_button);
}

bool Dress_up::dusty() const {
    return dust[car_]->visible();
}

wash::ToolPlace Dress_up::tool_place(int tool) const {
    const int button = wash::tool_button(tool);
    wash::ToolPlace place;
    place.button = dress_button[button]->position();
    place.reach = tool_hit_area[button]->bounding_box();
    const eng::ParticleSystem* effect = tool == wash::kShower  ? shower_particle
                                        : tool == wash::kDryer ? dryer_particle
                                                               : nullptr;
    if (effect) place.effect = effect->position();
    return place;
}

double Dress_up::drawer_shown() const {
    return decor_drawer->scale_x();
}

std::vector<wash::Decoration> Dress_up::decorations() const {
    std::vector<wash::Decoration> all;
    for (int c = wash::kTyres; c <= wash::kColours; ++c) {
        const eng::Sprite& layer = *decor_layer[c];
        all.push_back({layer.picture_name(), layer.position(),
                       layer.visible() && layer.scale_x() > 0, layer.tag() == kDecoratedTag});
    }
    return all;
}

std::optional<wash::TurningWheels> Dress_up::turning_wheels() const {
    if (!rear_wheel || !front_wheel) return std::nullopt;
    return wash::TurningWheels{rear_wheel->position(), front_wheel->position(),
                               rear_wheel->picture_name()};
}
