#pragma once
// The settings panels' common part: five buttons stacked in one place, a settings button that
// fans the other four out and folds them back, a sound switch, and a second of deafness after
// every tap. Each panel says where it stands, how far apart its buttons go and what its other
// buttons do.

#include "engine/layer.h"
#include "engine/menu.h"
#include "layout/layout.h"

// Plays "Tap.mp3" the way every effect of the game is played.
void play_tap();
// Plays an effect once: no loop, pitch 1, pan 0, gain 1.
void play_effect_once(const char* file);

class SettingsPanel : public eng::Layer {
  public:
    // The five buttons' tags, which are also their indexes in `panel_item` and `panel_menu`
    // (index 0 stays empty). Tag 2 is the one button each panel has of its own.
    static constexpr int kSettings = 1;
    static constexpr int kOwn = 2;
    static constexpr int kHome = kOwn;    // the play-area panel's: a fresh car selection
    static constexpr int kRateUs = kOwn;  // the main-screen panel's
    static constexpr int kSound = 3;
    static constexpr int kMoreGames = 4;
    static constexpr int kShare = 5;
    static constexpr int kButtons = 5;

    // Where the buttons fan out to from the settings button: the values
    // `setting_panel_open_mode` and `panel_open_mode` hold. Any other value leaves them on the
    // settings button.
    static constexpr int kFanDown = 1;
    static constexpr int kFanUp = 2;
    static constexpr int kFanRight = 3;
    static constexpr int kFanLeft = 4;

    // How far a button goes when the panel fans out in direction `mode`: `across` to the side
    // or `along` up or down; nowhere for a value that is no direction.
    static constexpr eng::Vec2 fan_offset(int mode, double across, double along) {
        switch (mode) {
            case kFanDown:
                return {0, -along};
            case kFanUp:
                return {0, along};
            case kFanRight:
                return {across, 0};
            case kFanLeft:
                return {-across, 0};
            default:
                return {};
        }
    }
    // Where button `tag` of a panel placed as `places` stands in the panel once it has fanned
    // out in direction `mode`, at the window's factors 1: each button one step further than the
    // one before it, the settings button where it was.
    static constexpr eng::Vec2 fanned_out(const layout::PanelPlaces& places, int mode, int tag) {
        const double distance = (tag - kSettings) * places.step;
        return places.stack + fan_offset(mode, distance, distance);
    }

    // The one callback of all five buttons; acts on the sender's tag.
    void panel_clicked(eng::Node* sender);
    // Turn the five menus off or on; the float is the scheduler's and ignored.
    void panel_desable(float dt);
    void panel_enable(float dt);

    int panel_count = 0;
    bool panel_open = false;
    // Indexed by tag; index 0 stays empty.
    eng::ImageButton* panel_item[kButtons + 1] = {};
    eng::Menu* panel_menu[kButtons + 1] = {};

  protected:
    struct Layout {
        eng::Vec2 stack;          // where the five menus start, window-relative
        double button_scale;      // every button's scale
        const char* own_picture;  // the picture of the panel's own button, `kOwn`
    };
    // Builds the five buttons in the order own, sound, share, more games, settings: all in one
    // place, the settings button, added last, on top.
    void build_buttons(const Layout& layout);
    // Fans out or folds the buttons in direction `mode` (`kFanDown`...), `step` units apart.
    void open_or_close(int mode, int step);
    // Flips `Music` and the sound button's picture and volumes.
    void toggle_sound();
    // Window-relative factors.
    double factor_x() const;
    double factor_y() const;

    // What happens on a tap of the settings button, and of any other button by its tag, after
    // what every tap does.
    virtual void on_settings_tapped() = 0;
    virtual void on_button_tapped(int tag) = 0;

  private:
    void add_button(int tag, const char* picture, const Layout& layout);
};
