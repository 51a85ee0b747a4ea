/*
 * Keeps the running actions in one list and steps each at most once a tick. Stopping only marks
 * entries dead; they are erased at once outside a tick, or at its end during one, so that
 * positions hold while callbacks run.
 */
#include "engine/action_manager.h"

#include <algorithm>

#include "engine/node.h"

namespace eng {

void ActionManager::run(Node* node, ActionPtr action) {
    action->start(*node);
    if (action->done()) return;  // took no time: already applied
    entries_.push_back(Entry{node, std::move(action), frame_, false});
}

void ActionManager::stop_all(const Node* node) {
    for (Entry& e : entries_)
        if (e.node == node) e.dead = true;
    if (!ticking_) compact();
}

int ActionManager::count(const Node* node) const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.dead && e.node == node;
    }));
}

void ActionManager::tick(int64_t frame) {
    frame_ = frame;
    ticking_ = true;
    // Actions added by a callback land past this count and wait for a later tick. Entries are
    // reached by index afterwards, since growth may move them.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.dead || e.stamp >= frame || !e.node->is_running()) continue;
        // An action's own callback may start more actions and move the vector.
        Action* action = e.action.get();
        action->step();
        if (action->done()) entries_[i].dead = true;
    }
    ticking_ = false;
    compact();
}

void ActionManager::compact() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
        entries_.end());
}

}  // namespace eng
