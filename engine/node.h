#pragma once
// The scene graph's base node: geometry, visibility, opacity, z-order, tag, children,
// and the node's access to actions and scheduled callbacks.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/math.h"
#include "engine/weak.h"

namespace eng {

class Action;
class Engine;
class Scene;

// What a node is, as the tree dump names it.
enum class NodeType { Node, Scene, Layer, ColorLayer, Sprite, Menu, ImageButton, Particles };

// A scheduled callback; the argument is the frame's time step in seconds.
using ScheduleCallback = std::function<void(float)>;

class Node {
  public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- tree -----------------------------------------------------------------------------
    // Takes ownership; returns the child, which lives until it or its parent is removed.
    // Equal z draws in the order added.
    template <class T>
    T* add_child(std::unique_ptr<T> child, int z = 0) {
        static_assert(std::is_base_of_v<Node, T>, "children are nodes");
        T* raw = child.get();
        if (raw) attach(std::unique_ptr<Node>(child.release()), z);
        return raw;
    }
    template <class T>
    T* add_child(std::unique_ptr<T> child, int z, int tag) {
        T* raw = add_child(std::move(child), z);
        if (raw) raw->set_tag(tag);
        return raw;
    }
    // Detaches this node at once and destroys it at the end of the frame, so that a callback
    // may remove the node that is running it.
    void remove_from_parent();
    Node* parent() const { return parent_; }
    // In the order added.
    const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
    // Siblings by z, then by the order added.
    std::vector<Node*> children_in_draw_order() const;
    Node* child_by_tag(int tag) const;
    // The scene at the root of this node's tree, if any.
    Scene* scene();

    // ---- geometry (setters are absolute) -------------------------------------------------
    void set_position(Vec2 p) { position_ = p; }
    Vec2 position() const { return position_; }
    void set_anchor_point(Vec2 a) { anchor_ = a; }
    Vec2 anchor_point() const { return anchor_; }
    void set_content_size(Size s) { content_size_ = s; }
    Size content_size() const { return content_size_; }
    void set_scale(double s) { scale_x_ = scale_y_ = s; }
    void set_scale_x(double s) { scale_x_ = s; }
    void set_scale_y(double s) { scale_y_ = s; }
    double scale_x() const { return scale_x_; }
    double scale_y() const { return scale_y_; }
    // Degrees; positive turns clockwise on screen.
    void set_rotation(double degrees) { rotation_ = degrees; }
    double rotation() const { return rotation_; }
    // Layers place their bottom-left corner at their position, but still scale and rotate
    // about their anchor.
    void set_ignore_anchor_for_position(bool ignore) { ignore_anchor_ = ignore; }

    // ---- appearance (absolute) -----------------------------------------------------------
    // 0..255, kept exactly: the game uses 254 as a mark that looks like 255. Applies to this
    // node only; children are not faded by their parent.
    void set_opacity(int opacity);
    int opacity() const { return opacity_; }
    void set_visible(bool v) { visible_ = v; }
    bool visible() const { return visible_; }
    // Visible, and so are all its ancestors.
    bool visible_in_tree() const;
    void set_local_z_order(int z);
    int local_z_order() const { return z_; }
    void set_tag(int tag) { tag_ = tag; }
    // -1 until set.
    int tag() const { return tag_; }

    // ---- transforms ------------------------------------------------------------------------
    // Maps this node's space (origin at its bottom-left corner) into its parent's.
    Affine node_to_parent() const;
    Affine node_to_world() const;
    // Empty when the node or an ancestor is at scale 0: such a node finds no point.
    std::optional<Vec2> convert_to_node_space(Vec2 world) const;
    Vec2 convert_to_world_space(Vec2 local) const;
    // The content rectangle in the parent's space after position, anchor, scale and rotation.
    Rect bounding_box() const;

    // ---- actions ---------------------------------------------------------------------------
    // Starts the action now; it first advances on the next frame. A 0 s action applies at once.
    void run_action(std::unique_ptr<Action> action);
    // Stops every action of this node where it stands.
    void stop_all_actions();
    int running_action_count() const;

    // ---- scheduler -------------------------------------------------------------------------
    // Every frame from the next one. A key already scheduled on this node is left as it is.
    void schedule(const std::string& key, ScheduleCallback cb);
    // Once, after `delay` seconds of running game time (0 = the next frame). Scheduling a key
    // that is still pending adds no second call.
    void schedule_once(const std::string& key, ScheduleCallback cb, double delay);
    void unschedule(const std::string& key);
    bool is_scheduled(const std::string& key) const;

    // ---- lifecycle -------------------------------------------------------------------------
    // True while the node is part of a scene the director runs.
    bool is_running() const { return running_; }
    virtual void on_enter();
    virtual void on_exit();

    // ---- identity --------------------------------------------------------------------------
    virtual NodeType type() const { return NodeType::Node; }
    // The name in a tree dump: a screen's class, a picture, a particle file, or "-".
    virtual std::string dump_name() const { return "-"; }
    // The class name of a game screen or panel; empty for plain nodes.
    virtual const char* class_name() const { return ""; }
    template <class T = Node>
    Weak<T> weak() const {
        return Weak<T>(self_);
    }

  private:
    void attach(std::unique_ptr<Node> child, int z);
    void sort_children_if_needed() const;

    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    mutable std::vector<Node*> draw_order_;
    mutable bool draw_order_dirty_ = true;
    long arrival_ = 0;
    long next_arrival_ = 0;

    Vec2 position_;
    Vec2 anchor_;
    Size content_size_;
    double scale_x_ = 1;
    double scale_y_ = 1;
    double rotation_ = 0;
    bool ignore_anchor_ = false;
    int opacity_ = 255;
    bool visible_ = true;
    int z_ = 0;
    int tag_ = -1;
    bool running_ = false;

    std::shared_ptr<Node*> self_;
};

}  // namespace eng
