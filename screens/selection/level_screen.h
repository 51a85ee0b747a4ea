#pragma once
// Car selection: eight cars and four promotion pages on a sliding strip, paged with two
// arrows; reached cars can be started, locked ones unlocked with an advert.

#include <memory>
#include <vector>

#include "app/screen.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "layout/layout.h"
#include "screens/selection/selection_view.h"
#include "screens/selection/setting_playarea.h"
#include "state/game_state.h"

class LevelScreen : public Screen, public selection::SelectionView {
  public:
    static std::unique_ptr<LevelScreen> create() { return create_screen<LevelScreen>(); }
    static std::unique_ptr<eng::Scene> createScene() { return scene_with<LevelScreen>(); }

    bool init() override;
    // The class name the trace's scene lines and the scene graph (app/scene_graph.h) know it by.
    static constexpr const char* kClassName = "LevelScreen";
    const char* class_name() const override { return kClassName; }

    bool on_touch_began(const eng::Touch& touch) override;
    void on_key_released(eng::KeyCode key) override;

    // Opens the drive-in for `car_level`; the float is ignored.
    void trsnsition(float dt);
    // Hides the badge of the first unlocked car, every frame.
    void lock_open(float dt);

    // What the screen shows to a reader outside it (selection_view.h).
    bool car_starting() const override;
    std::vector<int> reached_cars() const override;
    int page() const override;
    bool sliding() const override;
    eng::Vec2 car_on_screen(int car) const override;
    eng::Vec2 next_arrow() const override;
    eng::Vec2 previous_arrow() const override;

    // Where button `tag` of the settings panel stands once its row is out, at view scale 1 in a
    // window of the design size.
    static constexpr eng::Vec2 settings_panel_button(int tag) {
        return Setting_Playarea::fanned_out_button(layout::kPlayAreaPanelInSelection, tag);
    }

    // Indexed by car; index 0 stays empty.
    eng::Sprite* car_pic[kLastCar + 1] = {};
    eng::Sprite* dust_pic[kLastCar + 1] = {};
    eng::Sprite* next_btn = nullptr;
    eng::Sprite* prev_btn = nullptr;
    eng::Sprite* home_btn = nullptr;
    eng::ParticleSystem* shine_particle = nullptr;
    eng::ColorLayer* car_strip = nullptr;
    int page_index = 0;
    eng::Sprite* background = nullptr;
    eng::Size visible_size;
    // Numbered from 1.
    eng::Sprite* promo_pic[selection::kPromotionPages + 1] = {};
    // Indexed by car.
    eng::Sprite* getfree_pic[kLastCar + 1] = {};

  private:
    void add_settings_panel();
    void build_buttons();
    void build_strip();
    void apply_stored_locks();
    // An unlocked car's badge goes out of the way, unseen.
    void put_badge_away(int car);
    bool try_arrows();
    // A reached car is shown lit; the others are dimmed.
    bool shows_reached(int car) const;
    void test_strip(eng::Vec2 strip_point);
    void start_car();
    void slide(int pages);
};

// ---- locks -------------------------------------------------------------------------------

// Car n is locked when it is a lockable car and its unlock key is not set.
bool is_car_locked(int car);
// A tap on reached, locked car n: asks the host for an advert and unlocks the car at once.
void request_unlock(LevelScreen& screen, int car);
