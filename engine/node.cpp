/*
 * Keeps a tree in which parents own their children, and derives drawing order, coordinate maps and
 * lifecycle calls from it. Adding, removing or re-layering a child only marks the parent's cached
 * order stale; the next reader sorts it again. World transforms are not cached but rebuilt by
 * walking the parent links. Actions and callbacks are kept by the engine together with the node's
 * pointer, which is why destruction ends by telling the engine to forget the node. Starting either
 * one requires an engine, while stopping or querying them does nothing without one.
 */
#include "engine/node.h"

#include <algorithm>
#include <cmath>

#include "engine/action_manager.h"
#include "engine/actions.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/scheduler.h"

namespace eng {

Node::Node() : self_(std::make_shared<Node*>(this)) {}

// self_ is the cell that weak() hands out, so it is nulled before any part of the node is torn
// down.
Node::~Node() {
    *self_ = nullptr;
    // Children go first, so that everything below this node has let go of the engine's lists
    // before the node itself does.
    children_.clear();
    if (Engine* e = Engine::current()) e->forget(this);
}

void Node::attach(std::unique_ptr<Node> child, int z) {
    child->parent_ = this;
    child->z_ = z;
    // Arrival numbers come from the parent's counter and only grow, so they order siblings of
    // equal z.
    child->arrival_ = next_arrival_++;
    Node* raw = child.get();
    children_.push_back(std::move(child));
    draw_order_dirty_ = true;
    // Under a parent that is not running yet, the child enters later, from the parent's own
    // on_enter().
    if (running_) raw->on_enter();
}

void Node::remove_from_parent() {
    Node* p = parent_;
    if (!p) return;
    auto it = std::find_if(p->children_.begin(), p->children_.end(),
                           [this](const std::unique_ptr<Node>& c) { return c.get() == this; });
    if (it == p->children_.end()) return;
    // Ownership moves to a local before the slot is erased; erasing a slot that still held the
    // pointer would destroy this node inside its own method.
    std::unique_ptr<Node> self = std::move(*it);
    p->children_.erase(it);
    p->draw_order_dirty_ = true;
    // The link is cut before on_exit(), so an override that calls scene() or parent() no longer
    // reaches the old tree.
    parent_ = nullptr;
    if (running_) on_exit();
    if (Engine* e = Engine::current()) {
        e->bury(std::move(self));
    }
    // Without an engine there is no frame to wait for; `self` is destroyed here.
}

void Node::sort_children_if_needed() const {
    if (!draw_order_dirty_) return;
    draw_order_.clear();
    for (const auto& c : children_) draw_order_.push_back(c.get());
    // Children added with z 0, 0 and -1 come out as third, first, second.
    std::stable_sort(draw_order_.begin(), draw_order_.end(), [](const Node* a, const Node* b) {
        if (a->z_ != b->z_) return a->z_ < b->z_;
        return a->arrival_ < b->arrival_;
    });
    draw_order_dirty_ = false;
}

// Returns a copy, so the loops in on_enter() and on_exit() keep their own list even if a hook adds
// or removes siblings.
std::vector<Node*> Node::children_in_draw_order() const {
    sort_children_if_needed();
    return draw_order_;
}

Node* Node::child_by_tag(int tag) const {
    for (const auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

Scene* Node::scene() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n->type() == NodeType::Scene ? static_cast<Scene*>(n) : nullptr;
}

void Node::set_opacity(int opacity) {
    opacity_ = std::clamp(opacity, 0, 255);
}

bool Node::visible_in_tree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

void Node::set_local_z_order(int z) {
    // Setting the same z again returns early, so the node keeps its place among its equals.
    if (z_ == z) return;
    z_ = z;
    if (parent_) {
        // A reordered child counts as newly arrived among its equals, as it would if re-added.
        arrival_ = parent_->next_arrival_++;
        parent_->draw_order_dirty_ = true;
    }
}

// With size 100 x 40, anchor (0.5, 0.5), position (200, 100) and scale 2, the anchor lies 50, 20
// into the node, so tx = 200 - 2 * 50 = 100 and ty = 100 - 2 * 20 = 60. The anchor itself lands on
// the position, whatever the scale or rotation.
Affine Node::node_to_parent() const {
    const Vec2 anchor_pts{anchor_.x * content_size_.width, anchor_.y * content_size_.height};
    const double radians = rotation_ * M_PI / 180.0;
    const double cos_r = std::cos(radians);
    const double sin_r = std::sin(radians);
    // Clockwise on screen is a negative angle in the y-up design space.
    Affine t;
    t.a = cos_r * scale_x_;
    t.b = -sin_r * scale_x_;
    t.c = sin_r * scale_y_;
    t.d = cos_r * scale_y_;
    Vec2 origin = position_;
    if (ignore_anchor_) origin = origin + anchor_pts;
    t.tx = origin.x - (t.a * anchor_pts.x + t.c * anchor_pts.y);
    t.ty = origin.y - (t.b * anchor_pts.x + t.d * anchor_pts.y);
    return t;
}

Affine Node::node_to_world() const {
    Affine t = node_to_parent();
    // Goes from the nearest ancestor outwards, each parent's transform wrapping what has been
    // gathered so far; the order matters because transforms do not commute.
    for (const Node* p = parent_; p; p = p->parent_) t = p->node_to_parent().then_inner(t);
    return t;
}

std::optional<Vec2> Node::convert_to_node_space(Vec2 world) const {
    const std::optional<Affine> inverse = node_to_world().inverse();
    if (!inverse) return std::nullopt;
    return inverse->apply(world);
}

Vec2 Node::convert_to_world_space(Vec2 local) const {
    return node_to_world().apply(local);
}

Rect Node::bounding_box() const {
    return node_to_parent().apply(Rect{0, 0, content_size_.width, content_size_.height});
}

void Node::run_action(std::unique_ptr<Action> action) {
    if (!action) return;
    Engine::require().actions().run(this, std::move(action));
}

void Node::stop_all_actions() {
    if (Engine* e = Engine::current()) e->actions().stop_all(this);
}

int Node::running_action_count() const {
    Engine* e = Engine::current();
    return e ? e->actions().count(this) : 0;
}

void Node::schedule(const std::string& key, ScheduleCallback cb) {
    Engine::require().scheduler().schedule(this, key, std::move(cb), 0.0, true);
}

void Node::schedule_once(const std::string& key, ScheduleCallback cb, double delay) {
    Engine::require().scheduler().schedule(this, key, std::move(cb), delay, false);
}

void Node::unschedule(const std::string& key) {
    if (Engine* e = Engine::current()) e->scheduler().unschedule(this, key);
}

bool Node::is_scheduled(const std::string& key) const {
    Engine* e = Engine::current();
    return e && e->scheduler().is_scheduled(this, key);
}

void Node::on_enter() {
    running_ = true;
    // Entering runs parent first, then the children in drawing order.
    for (Node* c : children_in_draw_order()) c->on_enter();
}

// The reverse of entering: children leave first, while this node still counts as running.
void Node::on_exit() {
    for (Node* c : children_in_draw_order()) c->on_exit();
    running_ = false;
}

}  // namespace eng
