// A small stand-in for the game until its screens land: two screens that exercise the engine
// (pictures, a button, touches, the back key, timed changes with transitions).

#include "engine/actions.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/sprite.h"

namespace {

using namespace eng;

// One screen that serves as both pages: `page_`, 1 or 2, picks the background colour and the car
// picture. The button, the timer and the back key all leave through `next_page`, each with its own
// transition.
class DemoScreen : public Layer {
public:
    explicit DemoScreen(int page) : page_(page) {}
    const char* class_name() const override { return "DemoScreen"; }

    static std::unique_ptr<Scene> scene(int page) {
        auto scene = Scene::create();
        auto layer = std::make_unique<DemoScreen>(page);
        // The layer is built before it is moved into the scene, because `layer` is null after the
        // move.
        layer->build();
        scene->add_child(std::move(layer));
        return scene;
    }

    void build() {
        // Order -1 puts the colour behind the car, and the menu's 10 below puts the button in
        // front of it.
        add_child(ColorLayer::create(page_ == 1 ? Color3{40, 140, 220} : Color3{250, 180, 60}, 255),
                  -1);
        car_ = add_child(Sprite::create("Level_screen_car_" + std::to_string(page_) + ".png"));
        // The middle of the 1024 by 768 design area set in `DemoApp`; a change there means a
        // change here.
        car_->set_position({512, 384});
        // Half a second up to 1.05 and half a second back to 1.0, so the car pulses once a second.
        car_->run_action(repeat_forever(sequence(scale_to(0.5, 1.05), scale_to(0.5, 1.0))));
        auto button = ImageButton::create("home.png", "home.png", [this](Node* sender) {
            log("demo button %d", sender->tag());
            next_page(Transition::CrossFade);
        });
        // The tag must be set before the button is moved into the menu; the click handler logs it,
        // here as 7.
        button->set_tag(7);
        Menu* menu = add_child(Menu::create(std::move(button)), 10);
        menu->set_position({80, 80});
        set_touch_enabled(true);
        set_keypad_enabled(true);
        schedule_once("next_page", [this](float) { next_page(Transition::Fade); }, 5.0);
    }

    bool on_touch_began(const Touch& touch) override {
        log("x= %f  y = %f", touch.location.x, touch.location.y);
        return true;
    }
    void on_touch_ended(const Touch& touch) override {
        log("X=%3.0f y=%3.0f", touch.location.x, touch.location.y);
    }
    void on_key_released(KeyCode key) override {
        // Acts on release, and leaves every other key alone.
        if (key != KeyCode::Back) return;
        log("You pressed back button");
        next_page(Transition::RadialCW);
    }

private:
    void next_page(Transition kind) {
        // Alternates the pages: 1 % 2 + 1 is 2, and 2 % 2 + 1 is 1.
        const int next = page_ % 2 + 1;
        // The director gets a function that builds the scene. It captures only the number, not
        // `this`, so it does not depend on this screen still existing when it runs.
        Engine::require().director().replace_scene([next] { return scene(next); }, kind, 1.0);
    }

    int page_;
    Sprite* car_ = nullptr;
};

class DemoApp : public Application {
public:
    bool application_did_finish_launching() override {
        Director& director = engine().director();
        // A view that is already set is kept; a new one is created only when there is none.
        if (!director.view()) director.set_view(GLView::create("Demo"));
        director.set_animation_interval(1.0 / 60.0);
        director.set_design_resolution({1024, 768}, ResolutionPolicy::ExactFit);
        director.run_with_scene(DemoScreen::scene(1));
        return true;
    }
};

}  // namespace

namespace eng {

// Defined outside the unnamed namespace so that code in other source files can link to it;
// `DemoApp` itself stays private to this one.
std::unique_ptr<Application> start_application() {
    platform_log("main", "starting the engine demo");
    return std::make_unique<DemoApp>();
}

}  // namespace eng
