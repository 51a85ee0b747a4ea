/*
 * Counts callbacks down in frames and runs them when due. Entries share one list in the order
 * scheduled, and during a tick cancelling only marks them dead, so the indices of the running pass
 * stay valid. A tick sets the frame number, runs its passes and then sweeps out the dead. The
 * count of a node that is not running stands still.
 */
#include "engine/scheduler.h"

#include <algorithm>

#include "engine/layer.h"

namespace eng {

void Scheduler::schedule(Node* node, const std::string& key, ScheduleCallback cb, double delay,
                         bool every_frame) {
    if (is_scheduled(node, key)) return;
    // A count of 3 set in frame 10 fires in frame 13: tick 10 skips the entry by its stamp, then
    // ticks 11 to 13 bring it to 0.
    const int frames = every_frame ? 1 : std::max(1, frames_for(delay));
    entries_.push_back(Entry{node, key, std::move(cb), every_frame, frames, frame_, false});
}

void Scheduler::unschedule(const Node* node, const std::string& key) {
    for (Entry& e : entries_)
        if (!e.dead && e.node == node && e.key == key) e.dead = true;
}

void Scheduler::unschedule_all(const Node* node) {
    for (Entry& e : entries_)
        if (e.node == node) e.dead = true;
    if (!ticking_) compact();
}

bool Scheduler::is_scheduled(const Node* node, const std::string& key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return !e.dead && e.node == node && e.key == key; });
}

void Scheduler::tick(int64_t frame, const Scene* leaving, float dt) {
    frame_ = frame;
    ticking_ = true;
    if (leaving) run_pass(true, leaving, dt);
    run_pass(false, leaving, dt);
    ticking_ = false;
    compact();
}

void Scheduler::run_pass(bool leaving_pass, const Scene* leaving, float dt) {
    // By index: callbacks may schedule more (appended, and skipped by their stamp).
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = entries_[i];
        // `dead` is tested first, so the node pointer of a cancelled entry is not followed.
        if (e.dead || e.stamp >= frame_ || !e.node->is_running()) continue;
        const bool in_leaving = leaving && e.node->scene() == leaving;
        // Comes before the countdown, so an entry outside this pass does not lose a frame to it.
        if (in_leaving != leaving_pass) continue;
        if (--e.remaining_frames > 0) continue;
        ScheduleCallback callback = e.callback;  // the entry may move while it runs
        if (e.every_frame) {
            e.remaining_frames = 1;
        } else {
            e.dead = true;  // so that the callback may schedule its own key again
        }
        callback(dt);
    }
}

void Scheduler::compact() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
        entries_.end());
}

}  // namespace eng
