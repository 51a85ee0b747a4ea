/*
 * Hands touches and keys to listeners, the front-most owner first. The start of a touch asks the
 * listeners in turn and keeps the ids of those that claim it in claimed_; its moves, end and
 * cancellation go to those ids alone. Handlers may change the listener list while it is being
 * walked, so each delivery walks a list of ids and looks every entry up again. Removal only marks
 * an entry dead, and compact() erases it later.
 */
#include "engine/dispatcher.h"

#include "engine/events.h"

#include <algorithm>
#include <unordered_map>

#include "engine/layer.h"
#include "engine/node.h"

namespace eng {

namespace {

// Numbers every node of the scene in drawing order: a node's negative-z children draw before
// it, the rest after it.
void number_in_draw_order(Node& node, std::unordered_map<const Node*, int>& order, int& next) {
    // Relies on the children being sorted by z. With next at 0, a node with one child at z -1 and
    // one at z 0 gives the first child 0, itself 1 and the second child 2, so touches are offered
    // in the order 2, 1, 0.
    const std::vector<Node*> children = node.children_in_draw_order();
    size_t i = 0;
    for (; i < children.size() && children[i]->local_z_order() < 0; ++i)
        number_in_draw_order(*children[i], order, next);
    order[&node] = next++;
    for (; i < children.size(); ++i) number_in_draw_order(*children[i], order, next);
}

}  // namespace

std::uint64_t EventDispatcher::add_touch_listener(Node* owner, TouchListener listener) {
    entries_.push_back(Entry{next_id_, owner, std::move(listener), {}, true, false});
    return next_id_++;
}

std::uint64_t EventDispatcher::add_key_listener(Node* owner, KeyListener listener) {
    entries_.push_back(Entry{next_id_, owner, {}, std::move(listener), false, false});
    return next_id_++;
}

void EventDispatcher::remove_listener(std::uint64_t id) {
    // The mark takes effect at once, since find() returns null for a dead entry, but size() still
    // counts it until compact().
    for (Entry& e : entries_)
        if (e.id == id) e.dead = true;
}

void EventDispatcher::remove_listeners_of(const Node* owner) {
    for (Entry& e : entries_)
        if (e.owner == owner) e.dead = true;
}

void EventDispatcher::set_enabled(bool enabled) {
    enabled_ = enabled;
    events_.record(Happening{"input", enabled ? "on" : "off"});
}

EventDispatcher::Entry* EventDispatcher::find(std::uint64_t id) {
    // The pointer holds only until entries_ grows or is compacted, so callers fetch it afresh for
    // each id.
    for (Entry& e : entries_)
        if (e.id == id) return e.dead ? nullptr : &e;
    return nullptr;
}

std::vector<std::uint64_t> EventDispatcher::in_priority_order(Scene& scene, bool touch) {
    std::unordered_map<const Node*, int> order;
    int next = 0;
    number_in_draw_order(scene, order, next);
    struct Ranked {
        int rank;
        std::uint64_t id;
    };
    std::vector<Ranked> ranked;
    for (const Entry& e : entries_) {
        if (e.dead || e.is_touch != touch || !e.owner->is_running()) continue;
        auto it = order.find(e.owner);
        // A running owner may belong to another tree, such as the scene being left during a
        // transition; it has no rank here and is skipped.
        if (it == order.end()) continue;
        ranked.push_back({it->second, e.id});
    }
    // Front-most first; listeners of one node in the order they were added.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.rank > b.rank; });
    std::vector<std::uint64_t> ids;
    for (const Ranked& r : ranked) ids.push_back(r.id);
    return ids;
}

void EventDispatcher::touch_began(Scene& scene, const Touch& touch) {
    // Cleared before the switch is checked, so a touch that starts while input is off cannot
    // inherit the claims of an earlier one.
    claimed_.clear();
    if (!enabled_) return;
    const Delivering delivering(delivering_);
    for (std::uint64_t id : in_priority_order(scene, true)) {
        if (!enabled_) break;  // a handler switched input off: nobody else hears this touch
        Entry* e = find(id);
        // An earlier handler may have removed this owner from the scene during this touch.
        if (!e || !e->owner->is_running() || !e->touch.on_began) continue;
        const bool swallow = e->touch.swallow;
        // The handler may add or remove listeners; `e` is not used after it.
        auto handler = e->touch.on_began;
        if (!handler(touch)) continue;
        claimed_.push_back(id);
        if (swallow) break;
    }
}

template <class F>
void EventDispatcher::deliver_to_claimed(F&& handler_of, const Touch& touch, bool end_of_touch) {
    // Even with input off, the end of a touch forgets its claims, though no handler hears of it.
    if (!enabled_) {
        if (end_of_touch) claimed_.clear();
        return;
    }
    // Copied and cleared before the handlers run, because a handler may start another delivery
    // that changes claimed_.
    const std::vector<std::uint64_t> claimed = claimed_;
    if (end_of_touch) claimed_.clear();
    const Delivering delivering(delivering_);
    for (std::uint64_t id : claimed) {
        Entry* e = find(id);
        if (!e || !e->owner->is_running()) continue;
        // A copy of the function, since a handler that adds a listener can make entries_
        // reallocate and destroy the stored one while it runs.
        auto handler = handler_of(*e);
        if (handler) handler(touch);
    }
}

void EventDispatcher::touch_moved(Scene&, const Touch& touch) {
    deliver_to_claimed([](Entry& e) { return e.touch.on_moved; }, touch, false);
}

void EventDispatcher::touch_ended(Scene&, const Touch& touch) {
    deliver_to_claimed([](Entry& e) { return e.touch.on_ended; }, touch, true);
}

void EventDispatcher::touch_cancelled(Scene&, const Touch& touch) {
    deliver_to_claimed([](Entry& e) { return e.touch.on_cancelled; }, touch, true);
}

void EventDispatcher::key_released(Scene& scene, KeyCode key) {
    if (!enabled_) return;
    const Delivering delivering(delivering_);
    for (std::uint64_t id : in_priority_order(scene, false)) {
        // Keys are not claimed or swallowed: each listener in turn hears the release unless a
        // handler switches input off.
        if (!enabled_) break;
        Entry* e = find(id);
        if (!e || !e->owner->is_running() || !e->key.on_released) continue;
        auto handler = e->key.on_released;
        handler(key);
    }
}

void EventDispatcher::compact() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
        entries_.end());
}

}  // namespace eng
