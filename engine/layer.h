#pragma once
// Full-screen nodes: the scene at the root of a tree, layers and colour layers.

#include <cstdint>

#include "engine/dispatcher.h"
#include "engine/node.h"

namespace eng {

// The root of what the director runs. Sized to the visible area; placed by its bottom-left
// corner.
class Scene : public Node {
  public:
    Scene();
    static std::unique_ptr<Scene> create() { return std::make_unique<Scene>(); }
    NodeType type() const override { return NodeType::Scene; }
    // The screen layer this scene holds: its first child in drawing order that names its
    // class; null when none does.
    const Node* screen() const;
    // The class of the screen this scene holds, for the trace ("Scene" when none).
    std::string screen_class() const;
};

// A full-screen layer: sized to the visible area, placed by its bottom-left corner, scaled and
// turned about its anchor.
class Layer : public Node {
  public:
    Layer();
    NodeType type() const override { return NodeType::Layer; }
    std::string dump_name() const override;

    // The layer's built-in key switch: a released key reaches on_key_released.
    void set_keypad_enabled(bool enabled);
    // The layer's built-in touch switch: touches reach on_touch_began and, when it claims,
    // the later phases. By itself it claims nothing.
    void set_touch_enabled(bool enabled);

    virtual bool on_touch_began(const Touch&) { return false; }
    virtual void on_touch_moved(const Touch&) {}
    virtual void on_touch_ended(const Touch&) {}
    virtual void on_touch_cancelled(const Touch&) {}
    virtual void on_key_released(KeyCode) {}

  private:
    std::uint64_t keypad_listener_ = 0;  // 0: switched off
    std::uint64_t touch_listener_ = 0;
};

struct Color3 {
    std::uint8_t r = 0, g = 0, b = 0;
};

// A layer filled with one colour at its own opacity; it does not fade its children.
class ColorLayer : public Layer {
  public:
    ColorLayer(Color3 color, int opacity);
    ColorLayer(Color3 color, int opacity, Size size);
    static std::unique_ptr<ColorLayer> create(Color3 color, int opacity) {
        return std::make_unique<ColorLayer>(color, opacity);
    }
    static std::unique_ptr<ColorLayer> create(Color3 color, int opacity, Size size) {
        return std::make_unique<ColorLayer>(color, opacity, size);
    }
    NodeType type() const override { return NodeType::ColorLayer; }
    std::string dump_name() const override { return "-"; }
    Color3 color() const { return color_; }

  private:
    Color3 color_;
};

// The size every full-screen node takes: the engine's visible size; none while no engine runs.
Size visible_size_or_default();

}  // namespace eng
