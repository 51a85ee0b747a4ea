#pragma once
// The drive-in: the chosen car, still dirty, drives along the road for eleven seconds, then
// the wash scene cross-fades in.

#include <memory>

#include "app/screen.h"
#include "engine/sprite.h"
#include "state/game_state.h"

class Walk_car : public Screen {
  public:
    static std::unique_ptr<Walk_car> create() { return create_screen<Walk_car>(); }
    static std::unique_ptr<eng::Scene> createScene() { return scene_with<Walk_car>(); }

    bool init() override;
    // The class name the trace's scene lines and the scene graph (app/scene_graph.h) know it by.
    static constexpr const char* kClassName = "Walk_car";
    const char* class_name() const override { return kClassName; }

    // Touches are claimed and change nothing: the screen's shared handlers.
    void on_key_released(eng::KeyCode key) override;

    // Opens the wash scene; the float is ignored.
    void replace_scene(float dt);

    eng::ColorLayer* drive_layer = nullptr;
    eng::Sprite* road = nullptr;
    eng::Sprite* car = nullptr;
    // Indexed by car; only the chosen car's entry is filled.
    eng::Sprite* dirt[kLastCar + 1] = {};
    // 1 = rear wheel (left), 2 = front wheel (right).
    eng::Sprite* wheel_pic[3] = {};
    eng::Size visible_size;

  private:
    // Builds the car of `car_number` from its row of the cars' table.
    void build_car(int car_number);
};
