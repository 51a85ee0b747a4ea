#pragma once
// The running actions of all nodes, advanced once a frame in the order they were started, so
// that of several absolute actions on one node the one started last sets the value.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/actions.h"

namespace eng {

class Node;

class ActionManager {
  public:
    void run(Node* node, ActionPtr action);
    void stop_all(const Node* node);
    int count(const Node* node) const;
    // Advances every action of a running node that was started before `frame`.
    void tick(int64_t frame);
    void set_current_frame(int64_t frame) { frame_ = frame; }
    size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        Node* node;
        ActionPtr action;
        int64_t stamp;
        bool dead;
    };
    void compact();

    std::vector<Entry> entries_;
    int64_t frame_ = 0;
    bool ticking_ = false;
};

}  // namespace eng
