#pragma once
// The wash and dress-up scene: the chosen car, dusty, is soaped, rinsed and dried with three
// tools dragged over its wash spots; then it is given tyres, a sticker and a paint colour
// from a drawer, and drives off along the road back to car selection.

#include <memory>
#include <optional>
#include <vector>

#include "app/screen.h"
#include "engine/layer.h"
#include "engine/menu.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "layout/layout.h"
#include "screens/selection/setting_playarea.h"
#include "screens/wash/wash_tables.h"
#include "screens/wash/wash_view.h"
#include "state/game_state.h"

class Dress_up : public Screen, public wash::WashView {
  public:
    static std::unique_ptr<Dress_up> create() { return create_screen<Dress_up>(); }
    static std::unique_ptr<eng::Scene> createScene() { return scene_with<Dress_up>(); }

    bool init() override;
    // The class name the trace's scene lines and the scene graph (app/scene_graph.h) know it by.
    static constexpr const char* kClassName = "Dress_up";
    const char* class_name() const override { return kClassName; }

    bool on_touch_began(const eng::Touch& touch) override;
    void on_touch_moved(const eng::Touch& touch) override;
    void on_touch_ended(const eng::Touch& touch) override;
    void on_key_released(eng::KeyCode key) override;

    // What the scene shows to a reader outside it (wash_view.h).
    bool leaving() const override;
    bool driving_off() const override;
    std::optional<wash::ToolTurn> tool_turn() const override;
    std::vector<eng::Vec2> drawer_items() const override;
    std::vector<std::optional<eng::Vec2>> category_buttons() const override;
    std::optional<eng::Vec2> next_on_screen() const override;
    int car() const override { return car_; }
    int spots_done() const override { return wash_count; }
    bool dusty() const override;
    int tool_in_hand() const override { return current_tool; }
    wash::ToolPlace tool_place(int tool) const override;
    int drawer_category() const override { return current_category; }
    double drawer_shown() const override;
    std::vector<wash::Decoration> decorations() const override;
    std::optional<wash::TurningWheels> turning_wheels() const override;

    // Where button `tag` of the settings panel stands once its row is out, at view scale 1 in a
    // window of the design size.
    static constexpr eng::Vec2 settings_panel_button(int tag) {
        return Setting_Playarea::fanned_out_button(layout::kPlayAreaPanelInWash, tag);
    }

  private:
    // The scene's own state; what a reader may see of it, the view answers. Node handles never
    // own: the scene graph does. Tables are indexed from 1.
    eng::Sprite* background = nullptr;
    eng::Sprite* car_body = nullptr;
    eng::Sprite* water_drop[cars::kMostSpots + 1] = {};
    // By button (wash_tables.h); the tools' buttons only.
    eng::Sprite* tool_hit_area[wash::kButtons + 1] = {};
    // By button (wash_tables.h): the three categories', then the three tools'.
    eng::Sprite* dress_button[wash::kButtons + 1] = {};
    // By category: tyres, sticker, paint colour.
    eng::Sprite* decor_layer[wash::kCategories + 1] = {};
    // By car; only the washed car's entry is built.
    eng::Sprite* dust[kLastCar + 1] = {};
    // By button: the stand under each.
    eng::Sprite* stand[wash::kButtons + 1] = {};
    eng::Sprite* next_button = nullptr;
    eng::Sprite* rear_wheel = nullptr;
    eng::Sprite* front_wheel = nullptr;
    int selected_tyre = 1;
    eng::ColorLayer* decor_drawer = nullptr;
    // [category][item]
    eng::Menu* decor_menu[wash::kCategories + 1][wash::kItems + 1] = {};
    eng::ParticleSystem* shower_particle = nullptr;
    eng::ParticleSystem* dryer_particle = nullptr;
    // The category whose drawer was opened last; 0 before any.
    int current_category = 0;
    // The tool last picked (wash_view.h); none before the first pick.
    int current_tool = wash::kNoTool;
    int wash_count = 0;
    int spot_count = 0;

    // The callback of the thirty drawer items; the sender's tag is the item number.
    void object_clicked(eng::Node* sender);
    // The drawer's close button; the sender is not used.
    void close_clicked(eng::Node* sender);
    // Starts the drive-off; the float is the scheduler's and ignored.
    void walk_car(float dt);
    // Back to car selection once the car has driven off; the float is ignored.
    void moveto_levelscreen(float dt);

    // The row of the car being washed.
    const cars::CarRow& car_row() const { return cars::row(car_); }

    void add_settings_panel();
    void build_car();
    void build_bubbles_and_drops();
    void build_buttons_and_stands();
    void build_drawer();

    // A node reacts only at exactly 255 and only where it can be seen.
    bool is_hit(const eng::Node* node) const;
    void pick_tool(int tool);
    void open_category(int category);

    void move_soap();
    void move_shower();
    void move_dryer();
    void start_pulse(int tool);
    void soap_done();
    void shower_done();
    void wash_complete();
    void store_progress();
    void park_effect(eng::ParticleSystem* effect);
    void send_tools_home();

    eng::Sprite* add_wheel(eng::Vec2 start);

    // Whether spot i still waits for `tool`.
    bool spot_waits_for(int tool, int i) const;
    // At the live opacity and grown into view: a finger can find it.
    static bool is_live(const eng::Node& node);

    // Node handles, as above.
    eng::Sprite* bubble[cars::kMostSpots + 1] = {};
    eng::ImageButton* drawer_close_item = nullptr;
    eng::Menu* drawer_close_menu = nullptr;
    // [category][item]
    eng::ImageButton* decor_item[wash::kCategories + 1][wash::kItems + 1] = {};
    eng::ParticleSystem* diamonds_particle = nullptr;

    // The car shown: `car_level`, or the first car when that is not a car.
    int car_ = kFirstCar;
};
