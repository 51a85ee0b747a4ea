/*
 * Draws button state and clicks out of touch phases. A touch that begins on a usable button is
 * claimed and the button is held; moves keep the held flag and `selected_` in step with the
 * finger, and the end of the touch releases the button and fires it if the finger is still there.
 * The menu refers to its button through weak handles, because the tree owns it and a callback may
 * remove it.
 */
#include "engine/menu.h"

#include "engine/engine.h"
#include "engine/sprite.h"

namespace eng {

// ---- ImageButton ----------------------------------------------------------------------------

std::unique_ptr<ImageButton> ImageButton::create(const std::string& normal,
                                                 const std::string& pressed,
                                                 ButtonCallback callback) {
    return std::make_unique<ImageButton>(normal, pressed, std::move(callback));
}

ImageButton::ImageButton(const std::string& normal, const std::string& pressed,
                         ButtonCallback callback)
    : callback_(std::move(callback)) {
    set_anchor_point({0.5, 0.5});
    set_normal_picture(normal);
    set_pressed_picture(pressed);
}

void ImageButton::set_normal_picture(const std::string& picture) {
    normal_name_ = picture;
    normal_ = load_picture(picture);
    // The content size is also the touch area, so changing the normal picture changes where the
    // button can be hit. The pressed picture leaves the size alone.
    set_content_size(picture_size(normal_));
}

void ImageButton::set_pressed_picture(const std::string& picture) {
    pressed_name_ = picture;
    pressed_ = load_picture(picture);
}

const std::shared_ptr<const Image>& ImageButton::current_image() const {
    // Both branches are members of the same type, so the returned reference is to the member
    // itself and lasts no longer than the button.
    return held_ && pressed_ ? pressed_ : normal_;
}

bool ImageButton::contains_world_point(Vec2 world) const {
    // Tested in the button's own space, where its area is a plain rectangle from the origin. A
    // point that cannot be converted counts as a miss.
    const std::optional<Vec2> local = convert_to_node_space(world);
    if (!local) return false;
    const Size s = content_size();
    return Rect{0, 0, s.width, s.height}.contains_point(*local);
}

void ImageButton::activate() {
    if (!enabled_) return;
    // The callback may remove this button; keep it alive as a copy.
    ButtonCallback callback = callback_;
    // Running the copy lets the callback call set_callback on this button without replacing the
    // function being executed.
    if (callback) callback(this);
}

// ---- Menu -------------------------------------------------------------------------------------

std::unique_ptr<Menu> Menu::create(std::unique_ptr<ImageButton> button) {
    auto menu = std::make_unique<Menu>();
    if (button) {
        button->set_position({0, 0});
        // The handle comes from what add_child returns, as `button` has been moved from by then.
        menu->button_ = menu->add_child(std::move(button))->weak<ImageButton>();
    }
    return menu;
}

Menu::Menu() {
    set_ignore_anchor_for_position(true);
    set_anchor_point({0.5, 0.5});
    const Size visible = visible_size_or_default();
    set_content_size(visible);
    set_position({visible.width / 2, visible.height / 2});
    TouchListener listener;
    listener.swallow = true;
    listener.on_began = [this](const Touch& t) { return on_began(t); };
    listener.on_moved = [this](const Touch& t) { on_moved(t); };
    listener.on_ended = [this](const Touch& t) { on_ended(t); };
    listener.on_cancelled = [this](const Touch& t) { on_cancelled(t); };
    Engine::require().dispatcher().add_touch_listener(this, std::move(listener));
}

Menu::~Menu() = default;

ImageButton* Menu::button_under(Vec2 world) const {
    ImageButton* button = button_.get();
    // Checked afresh on each phase that asks: a button disabled or hidden in mid-touch stops
    // counting as under the finger, so a move lets go of it and an end does not fire it.
    if (!button || !button->is_enabled() || !button->visible_in_tree()) return nullptr;
    return button->contains_world_point(world) ? button : nullptr;
}

bool Menu::on_began(const Touch& touch) {
    if (!enabled_ || !visible_in_tree()) return false;
    ImageButton* hit = button_under(touch.location);
    if (!hit) return false;
    hit->set_held(true);
    selected_ = hit->weak<ImageButton>();
    return true;
}

void Menu::on_moved(const Touch& touch) {
    ImageButton* now = button_under(touch.location);
    ImageButton* before = selected_.get();
    // Only a change matters. Sliding off the button makes `now` null and releases it; sliding back
    // on holds it again, so the same touch can still fire it.
    if (now == before) return;
    if (before) before->set_held(false);
    if (now) now->set_held(true);
    selected_ = now ? now->weak<ImageButton>() : Weak<ImageButton>();
}

void Menu::on_ended(const Touch& touch) {
    ImageButton* before = selected_.get();
    // The selection and the held flag are cleared before the callback runs. activate comes last
    // because the callback may remove the button or the menu, and no member is touched after it.
    selected_ = Weak<ImageButton>();
    if (!before) return;
    before->set_held(false);
    if (button_under(touch.location) == before) before->activate();
}

void Menu::on_cancelled(const Touch&) {
    // A cancelled touch releases the button without firing it.
    if (ImageButton* before = selected_.get()) before->set_held(false);
    selected_ = Weak<ImageButton>();
}

}  // namespace eng
