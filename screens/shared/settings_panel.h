#pragma once
// The settings panels' common part: five buttons stacked in one place, a settings button that
// fans the other four out and folds them back, a sound switch, and a second of deafness after
// every tap. Each panel says where it stands, how far apart its buttons go and what its other
// buttons do.

#include "engine/layer.h"
#include "engine/menu.h"

// Plays "Tap.mp3" the way every effect of the game is played.
void play_tap();
// Plays an effect once: no loop, pitch 1, pan 0, gain 1.
void play_effect_once(const char* file);

class SettingsPanel : public eng::Layer {
  public:
    // The one callback of all five buttons; acts on the sender's tag.
    void panel_clicked(eng::Node* sender);
    // Turn the five menus off or on; the float is the scheduler's and ignored.
    void panel_desable(float dt);
    void panel_enable(float dt);

    int panel_count = 0;
    bool panel_open = false;
    // Indexed by tag 1..5; index 0 stays empty.
    eng::ImageButton* panel_item[6] = {};
    eng::Menu* panel_menu[6] = {};

  protected:
    struct Layout {
        eng::Vec2 stack;      // where the five menus start, window-relative
        double button_scale;  // every button's scale
        const char* tag2_picture;
    };
    // Builds the five buttons in the order 2, 3, 5, 4, 1, so the settings button is on top.
    void build_buttons(const Layout& layout);
    // Fans out or folds the buttons in `mode` (1 down, 2 up, 3 right, 4 left, else still),
    // `step` units apart.
    void open_or_close(int mode, int step);
    // Flips `Music` and the sound button's picture and volumes.
    void toggle_sound();
    // Window-relative factors.
    double factor_x() const;
    double factor_y() const;

    // What happens on a tap, by tag, after the shared part; tag 1 and the sound switch of tag
    // 3 are handled here unless overridden.
    virtual void on_settings_tapped() = 0;
    virtual void on_button_tapped(int tag) = 0;

  private:
    void add_button(int tag, const char* picture, const Layout& layout);
};
