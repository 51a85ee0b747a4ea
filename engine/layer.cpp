/*
 * Sizes and places the full-screen nodes, and joins a layer's key and touch switches to the
 * engine's dispatcher. A layer keeps the id of each listener it added; the dispatcher calls the
 * listener's lambda, which calls the layer's virtual handler, so a subclass overrides only the
 * handlers.
 */
#include "engine/layer.h"

#include "engine/director.h"
#include "engine/engine.h"

namespace eng {

// A node made with no engine running has no screen to fill.
Size visible_size_or_default() {
    if (Engine* e = Engine::current()) return e->director().visible_size();
    return {};
}

Scene::Scene() {
    // The position then names the bottom-left corner, while the anchor set next keeps scaling and
    // turning about the middle.
    set_ignore_anchor_for_position(true);
    set_anchor_point({0.5, 0.5});
    set_content_size(visible_size_or_default());
}

const Node* Scene::screen() const {
    for (const Node* child : children_in_draw_order()) {
        const char* name = child->class_name();
        // A null and an empty class name both count as unnamed.
        if (name && *name) return child;
    }
    return nullptr;
}

std::string Scene::screen_class() const {
    const Node* layer = screen();
    // screen() returns only a child with a name, so class_name() cannot be null here.
    return layer ? layer->class_name() : "Scene";
}

Layer::Layer() {
    set_ignore_anchor_for_position(true);
    set_anchor_point({0.5, 0.5});
    set_content_size(visible_size_or_default());
}

std::string Layer::dump_name() const {
    const char* name = class_name();
    return name && *name ? name : "-";
}

void Layer::set_keypad_enabled(bool enabled) {
    EventDispatcher& dispatcher = Engine::require().dispatcher();
    if (!enabled) {
        if (keypad_listener_) dispatcher.remove_listener(keypad_listener_);
        keypad_listener_ = 0;
        return;
    }
    // Switching on twice must not add a second listener, or one released key would be reported
    // twice.
    if (keypad_listener_) return;
    keypad_listener_ =
        dispatcher.add_key_listener(this, KeyListener{[this](KeyCode k) { on_key_released(k); }});
}

void Layer::set_touch_enabled(bool enabled) {
    EventDispatcher& dispatcher = Engine::require().dispatcher();
    if (!enabled) {
        if (touch_listener_) dispatcher.remove_listener(touch_listener_);
        touch_listener_ = 0;
        return;
    }
    if (touch_listener_) return;
    TouchListener l;
    // The answer goes back to the dispatcher: true claims the touch and brings its later phases.
    l.on_began = [this](const Touch& t) { return on_touch_began(t); };
    l.on_moved = [this](const Touch& t) { on_touch_moved(t); };
    l.on_ended = [this](const Touch& t) { on_touch_ended(t); };
    l.on_cancelled = [this](const Touch& t) { on_touch_cancelled(t); };
    touch_listener_ = dispatcher.add_touch_listener(this, std::move(l));
}

ColorLayer::ColorLayer(Color3 color, int opacity) : color_(color) {
    set_opacity(opacity);
}

ColorLayer::ColorLayer(Color3 color, int opacity, Size size) : color_(color) {
    set_opacity(opacity);
    // Replaces the visible size that the Layer constructor has already set.
    set_content_size(size);
}

}  // namespace eng
