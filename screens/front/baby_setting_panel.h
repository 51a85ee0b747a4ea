#pragma once
// The main screen's settings panel: a column of buttons that drops down from the settings
// button (rate us, sound, more games, share).

#include <memory>

#include "app/screen.h"
#include "screens/shared/settings_panel.h"

class Baby_setting_panel : public SettingsPanel {
  public:
    static std::unique_ptr<Baby_setting_panel> create() {
        return create_screen<Baby_setting_panel>();
    }
    static std::unique_ptr<eng::Scene> scene() { return scene_with<Baby_setting_panel>(); }

    bool init();
    const char* class_name() const override { return "Baby_setting_panel"; }

    // The column comes out downwards.
    static constexpr int kFansOut = kFanDown;
    // Always `kFansOut`.
    int panel_open_mode = 0;

    // Where button `tag` stands in the panel once the column is out (window factors 1).
    static constexpr eng::Vec2 fanned_out_button(int tag) {
        return fanned_out(layout::kTitlePanel, kFansOut, tag);
    }

  protected:
    void on_settings_tapped() override;
    void on_button_tapped(int tag) override;

  private:
    void pulse(int tag);
};
