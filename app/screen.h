#pragma once
// What every screen of the game shares: the factories, the touch and back-key wiring, the
// touch point, the input gate and the polling of the host's view scale.

#include <memory>

#include "bridge/admob_helper.h"
#include "engine/layer.h"
#include "engine/math.h"

// Builds a screen, panel or popup: constructs it, then runs its build step. Null when the build
// step fails, so a half-built screen never reaches the scene graph.
template <class T>
std::unique_ptr<T> create_screen() {
    auto screen = std::make_unique<T>();
    if (!screen->init()) return nullptr;
    return screen;
}

// A new scene holding one instance of the screen at z-order 0; null when the screen failed.
template <class T>
std::unique_ptr<eng::Scene> scene_with() {
    std::unique_ptr<T> screen = T::create();
    if (!screen) return nullptr;
    auto scene = eng::Scene::create();
    scene->add_child(std::move(screen));
    return scene;
}

// The input gate: the one dispatcher switch shared by every touch and key listener.
void set_input_enabled(bool enabled);

// Where the middle of a node's picture is on the screen: what a screen's view tells a finger
// to aim at, and where the soak's fingers find what is drawn.
eng::Vec2 centre_on_screen(const eng::Node& node);

// The base of the five full screens.
class Screen : public eng::Layer {
  public:
    // The build step: false when the layer could not be set up.
    virtual bool init();

    // The handlers most screens share: every phase stores the touch point and the touch is
    // claimed; an ended touch logs where it ended, a cancelled one says so.
    bool on_touch_began(const eng::Touch& touch) override;
    void on_touch_moved(const eng::Touch& touch) override;
    void on_touch_ended(const eng::Touch& touch) override;
    void on_touch_cancelled(const eng::Touch& touch) override;

  protected:
    // One touch listener for the screen, not swallowing, with the screen's own handlers;
    // `with_cancel` false leaves touch cancelled unwired.
    void wire_touch(bool with_cancel = true);
    // One key listener whose key-released handler is the screen's own.
    void Enable_Keyback();
    // The touch in this layer's own space: through the layer's transform, so hit tests hold
    // after the view scale is applied. Stored in `touch_point`.
    void store_touch_point(const eng::Touch& touch);
    // "X=%3.0f y=%3.0f" with the touch point.
    void log_touch_point() const;
    // The view-scale polling: `delay_5_second` after `first_delay` seconds, then
    // `getscale_method` every frame until the host's factor is known, then `view_scale`,
    // which scales the screen about its top edge over `scale_seconds`.
    void start_view_scale_polling(double first_delay, double scale_seconds);
    void delay_5_second(float dt);
    void getscale_method(float dt);
    void view_scale(float dt);
    // The host's factor is known: stop asking and scale the screen from the next frame.
    void use_known_view_scale();

    // The last touch, in this layer's space.
    eng::Vec2 touch_point;

  private:
    double view_scale_seconds_ = 0;
    // A host answering nonsense every frame is logged once a screen, not once a frame.
    IgnoredViewScale ignored_view_scale_;
};
