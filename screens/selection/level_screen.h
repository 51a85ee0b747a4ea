#pragma once
// Car selection. For now a plain stand-in: a background and the back key to the main screen.

#include <memory>

#include "app/screen.h"

class LevelScreen : public Screen {
public:
    static std::unique_ptr<LevelScreen> create() { return create_screen<LevelScreen>(); }
    static std::unique_ptr<eng::Scene> createScene() { return scene_with<LevelScreen>(); }

    bool init() override;
    const char* class_name() const override { return "CarSelectionStandIn"; }
    void on_key_released(eng::KeyCode key) override;
};
