#include "app/screen.h"

#include "app/design.h"
#include "bridge/admob_helper.h"
#include "engine/actions.h"
#include "engine/director.h"
#include "engine/dispatcher.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/store.h"
#include "state/game_state.h"

void set_input_enabled(bool enabled) {
    eng::Engine::require().dispatcher().set_enabled(enabled);
}

eng::Vec2 centre_on_screen(const eng::Node& node) {
    const eng::Size size = node.content_size();
    return node.convert_to_world_space({size.width / 2, size.height / 2});
}

bool Screen::init() {
    // Another copy of the game (a second window, another tab) may have moved on since this
    // one last looked: what a new screen shows starts from the store as it is now.
    eng::Engine::require().store().refresh();
    // Every scale of the screen keeps its top edge where it is: the view scale squeezes the
    // play area towards the top.
    set_anchor_point({0.5, 1.0});
    return true;
}

void Screen::wire_touch(bool with_cancel) {
    eng::TouchListener listener;
    listener.swallow = false;
    listener.on_began = [this](const eng::Touch& t) { return on_touch_began(t); };
    listener.on_moved = [this](const eng::Touch& t) { on_touch_moved(t); };
    listener.on_ended = [this](const eng::Touch& t) { on_touch_ended(t); };
    if (with_cancel) listener.on_cancelled = [this](const eng::Touch& t) { on_touch_cancelled(t); };
    eng::Engine::require().dispatcher().add_touch_listener(this, std::move(listener));
}

void Screen::Enable_Keyback() {
    eng::KeyListener listener;
    listener.on_released = [this](eng::KeyCode key) { on_key_released(key); };
    eng::Engine::require().dispatcher().add_key_listener(this, std::move(listener));
}

void Screen::store_touch_point(const eng::Touch& touch) {
    // A screen squashed to nothing finds no point; the last one stands.
    if (std::optional<eng::Vec2> local = convert_to_node_space(touch.location))
        touch_point = *local;
}

bool Screen::on_touch_began(const eng::Touch& touch) {
    store_touch_point(touch);
    return true;
}

void Screen::on_touch_moved(const eng::Touch& touch) {
    store_touch_point(touch);
}

void Screen::on_touch_ended(const eng::Touch& touch) {
    store_touch_point(touch);
    log_touch_point();
}

void Screen::on_touch_cancelled(const eng::Touch&) {
    eng::log("touch cancelled");
}

void Screen::log_touch_point() const {
    eng::log("X=%3.0f y=%3.0f", touch_point.x, touch_point.y);
}

void Screen::start_view_scale_polling(double first_delay, double scale_seconds) {
    view_scale_seconds_ = scale_seconds;
    schedule_once(
        "delay_5_second", [this](float dt) { delay_5_second(dt); }, first_delay);
}

void Screen::delay_5_second(float) {
    schedule("getscale_method", [this](float dt) { getscale_method(dt); });
}

void Screen::getscale_method(float) {
    // Exact comparisons: 1.0 is the host's "nothing to report".
    if (scale_view == 1.0f) {
        AdmobHelper::getScale_View(&ignored_view_scale_);
        eng::log("continues call= %f", scale_view);
        return;
    }
    use_known_view_scale();
}

void Screen::use_known_view_scale() {
    unschedule("getscale_method");
    eng::log("not zero call= %f", scale_view);
    schedule("view_scale", [this](float dt) { view_scale(dt); });
}

void Screen::view_scale(float) {
    if (scale_y() != 1.0) return;
    const eng::Vec2 factors = window_factors();
    const double sx = factors.x;
    const double sy = factors.y * scale_view;
    run_action(eng::sequence(eng::scale_to(view_scale_seconds_, sx, sy)));
    unschedule("view_scale");
    eng::log("velkor_VIEW_SCALE= %f", scale_view);
}
