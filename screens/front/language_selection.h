#pragma once
// The language popup: a dark full-screen background that takes every tap, a board sliding
// in, eleven pulsing language buttons and a close button.

#include <memory>

#include "app/screen.h"
#include "engine/menu.h"
#include "state/title_language.h"

class LanguageSelection : public eng::Layer {
  public:
    static std::unique_ptr<LanguageSelection> create() {
        return create_screen<LanguageSelection>();
    }
    static std::unique_ptr<eng::Scene> scene() { return scene_with<LanguageSelection>(); }

    bool init();
    const char* class_name() const override { return "LanguageSelection"; }

    // The one callback of all thirteen buttons; acts on the sender's tag.
    void Button_TouchMethod(eng::Node* sender);

    eng::Size win_size;
    float factor_x = 0;
    float factor_y = 0;
    eng::ImageButton* bg_item = nullptr;
    eng::Menu* bg_menu = nullptr;
    eng::ImageButton* close_item = nullptr;
    eng::Menu* close_menu = nullptr;
    // Indexed by tag 0..10 (language k = tag + 1).
    eng::ImageButton* language_item[kTitles] = {};
    eng::Menu* language_menu[kTitles] = {};

  private:
    eng::ImageButton* make_button(const std::string& picture, int tag);
    void build_background();
    void build_close_button();
    void build_language_buttons();
    void choose_language(int tag);
};
