#pragma once
// Scheduled callbacks of all nodes, counted in frames of running game time.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/node.h"

namespace eng {

class Scene;

class Scheduler {
  public:
    // `delay` is the one-shot's delay, or ignored for every-frame callbacks. A key that is
    // already pending on the node is left as it is.
    void schedule(Node* node, const std::string& key, ScheduleCallback cb, double delay,
                  bool every_frame);
    void unschedule(const Node* node, const std::string& key);
    void unschedule_all(const Node* node);
    bool is_scheduled(const Node* node, const std::string& key) const;

    // Runs what is due in `frame`: the leaving scene's callbacks first, then every other
    // running node's, each group in the order scheduled. Callbacks added during the frame
    // wait for the next one.
    void tick(int64_t frame, const Scene* leaving, float dt);
    void set_current_frame(int64_t frame) { frame_ = frame; }
    size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        Node* node;
        std::string key;
        ScheduleCallback callback;
        bool every_frame;
        int remaining_frames;
        int64_t stamp;  // the frame it was scheduled in
        bool dead;
    };
    void run_pass(bool leaving_pass, const Scene* leaving, float dt);
    void compact();

    std::vector<Entry> entries_;
    int64_t frame_ = 0;
    bool ticking_ = false;
};

}  // namespace eng
