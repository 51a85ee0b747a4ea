#pragma once
// Image buttons and the menus that hold them: a menu takes a touch that begins on one of its
// enabled, visible buttons, keeps it from everything below, and fires the button when the
// touch ends on it.

#include <functional>
#include <memory>
#include <string>

#include "engine/layer.h"
#include "engine/node.h"
#include "engine/pictures.h"

namespace eng {

class ImageButton;
// Told which button fired; the game branches on the sender's tag.
using ButtonCallback = std::function<void(Node* sender)>;

class ImageButton : public Node {
  public:
    static std::unique_ptr<ImageButton> create(const std::string& normal,
                                               const std::string& pressed, ButtonCallback callback);
    ImageButton(const std::string& normal, const std::string& pressed, ButtonCallback callback);

    // The picture shown at rest; the button takes its size.
    void set_normal_picture(const std::string& picture);
    // The picture shown while a finger holds the button.
    void set_pressed_picture(const std::string& picture);
    // What to draw now: the pressed picture while held (when it loaded), else the normal one.
    const std::shared_ptr<const Image>& current_image() const;
    void set_callback(ButtonCallback callback) { callback_ = std::move(callback); }
    void set_enabled(bool enabled) { enabled_ = enabled; }
    bool is_enabled() const { return enabled_; }
    bool is_held() const { return held_; }
    void set_held(bool held) { held_ = held; }
    // Whether a world point lies on the button (its edges included).
    bool contains_world_point(Vec2 world) const;
    // Fires the callback.
    void activate();

    NodeType type() const override { return NodeType::ImageButton; }
    std::string dump_name() const override { return normal_name_; }

  private:
    std::string normal_name_;
    std::string pressed_name_;
    std::shared_ptr<const Image> normal_;
    std::shared_ptr<const Image> pressed_;
    ButtonCallback callback_;
    bool enabled_ = true;
    bool held_ = false;
};

class Menu : public Node {
  public:
    // A full-screen menu placed at the screen's centre, holding `button` at its origin.
    static std::unique_ptr<Menu> create(std::unique_ptr<ImageButton> button);
    Menu();
    ~Menu() override;

    // The button this menu holds (null if none).
    ImageButton* button() const { return button_.get(); }
    // A disabled menu claims no touch.
    void set_enabled(bool enabled) { enabled_ = enabled; }
    bool is_enabled() const { return enabled_; }

    NodeType type() const override { return NodeType::Menu; }

  private:
    ImageButton* button_under(Vec2 world) const;
    bool on_began(const Touch& touch);
    void on_moved(const Touch& touch);
    void on_ended(const Touch& touch);
    void on_cancelled(const Touch& touch);

    Weak<ImageButton> button_;
    // Which button the finger is on; a handle, as a handler may remove it mid-touch.
    Weak<ImageButton> selected_;
    bool enabled_ = true;
};

}  // namespace eng
