#pragma once
// The settings panel of car selection and the dress-up screen: a row of buttons that fans out
// beside the settings button (home, sound, more games, share), which turns half a turn.

#include <memory>

#include "app/screen.h"
#include "screens/shared/settings_panel.h"

class Setting_Playarea : public SettingsPanel {
  public:
    static std::unique_ptr<Setting_Playarea> create() { return create_screen<Setting_Playarea>(); }
    static std::unique_ptr<eng::Scene> scene() { return scene_with<Setting_Playarea>(); }
    ~Setting_Playarea() override;

    bool init();
    const char* class_name() const override { return "Setting_Playarea"; }

    // Opens a fresh car selection screen; the float is ignored.
    void goto_levelScreen(float dt);

    // The direction car selection and the wash have the row fan out in, once they have built
    // the panel (its own build sets `kFanDown`).
    static constexpr int kFansOutInItsHosts = kFanLeft;
    // Where button `tag` stands in a host that placed the panel at `panel`, once the row is out
    // (window factors 1).
    static constexpr eng::Vec2 fanned_out_button(eng::Vec2 panel, int tag) {
        return panel + fanned_out(layout::kPlayAreaPanel, kFansOutInItsHosts, tag);
    }

  protected:
    void on_settings_tapped() override;
    void on_button_tapped(int tag) override;

  private:
    // The base scale of every button: (W/1024 + H/768) / 2.
    double s() const { return (factor_x() + factor_y()) / 2; }
    void pulse(int tag);
};
