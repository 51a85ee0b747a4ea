#pragma once
// The title screen: background, character, the title in the chosen language, a pulsing Play,
// the language button and the settings panel.

#include <memory>

#include "app/screen.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "screens/front/baby_setting_panel.h"
#include "screens/front/title_view.h"

class MainScreen : public Screen, public title::TitleView {
  public:
    static std::unique_ptr<MainScreen> create() { return create_screen<MainScreen>(); }
    static std::unique_ptr<eng::Scene> createScene() { return scene_with<MainScreen>(); }

    bool init() override;
    // The class name the trace's scene lines and the scene graph (app/scene_graph.h) know it by.
    static constexpr const char* kClassName = "MainScreen";
    const char* class_name() const override { return kClassName; }

    // Builds the title sprite from the stored language (not placed or added here).
    void IS_LANG_CHANGED(float dt);
    void MultiLang_clicked(eng::Node* sender);
    void moreapp(float dt);

    bool on_touch_began(const eng::Touch& touch) override;
    void on_touch_moved(const eng::Touch& touch) override;
    void on_key_released(eng::KeyCode key) override;

    // What the screen shows to a reader outside it (title_view.h).
    eng::Vec2 play_on_screen() const override;

    // Where button `tag` of the settings panel stands once its column is out, at view scale 1
    // in a window of the design size: the panel stands at the screen's corner.
    static constexpr eng::Vec2 settings_panel_button(int tag) {
        return Baby_setting_panel::fanned_out_button(tag);
    }

    eng::Sprite* background = nullptr;
    eng::Sprite* character = nullptr;
    eng::Sprite* title = nullptr;
    eng::Sprite* play = nullptr;
    eng::ImageButton* language_button = nullptr;
    eng::Menu* language_menu = nullptr;
    eng::Size visible_size;
    eng::Vec2 visible_centre;

  private:
    void build_title();
    // The title made by IS_LANG_CHANGED or from the device language, until the build adds it.
    std::unique_ptr<eng::Sprite> new_title_;
    void build_language_button();
};
