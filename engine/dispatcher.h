#pragma once
// The one event dispatcher: touch and key listeners, with one global on/off switch.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"

namespace eng {

class Node;
class Scene;
class FrameEvents;

struct Touch {
    int id = 0;
    Vec2 location;       // world: bottom-left origin, design units
    Vec2 view_location;  // view: top-left origin, window pixels
};

enum class KeyCode { Back, Other };

// One listener per touch-handling node, asked one touch at a time. Handlers left empty do
// nothing; a missing `on_began` claims nothing.
struct TouchListener {
    std::function<bool(const Touch&)> on_began;
    std::function<void(const Touch&)> on_moved;
    std::function<void(const Touch&)> on_ended;
    std::function<void(const Touch&)> on_cancelled;
    // A claiming listener that swallows keeps the touch from the listeners below it.
    bool swallow = false;
};

struct KeyListener {
    std::function<void(KeyCode)> on_released;
};

class EventDispatcher {
  public:
    explicit EventDispatcher(FrameEvents& events) : events_(events) {}

    // Listeners have scene-graph priority: the front-most owner in drawing order is asked
    // first. They hear nothing while their owner is not running, and go with it.
    // Returns the listener's id.
    std::uint64_t add_touch_listener(Node* owner, TouchListener listener);
    std::uint64_t add_key_listener(Node* owner, KeyListener listener);
    void remove_listener(std::uint64_t id);
    void remove_listeners_of(const Node* owner);
    size_t size() const { return entries_.size(); }

    // The global switch; every call is reported, even when it changes nothing.
    void set_enabled(bool enabled);
    bool enabled() const { return enabled_; }

    // From the platform, in the running scene's world.
    void touch_began(Scene& scene, const Touch& touch);
    void touch_moved(Scene& scene, const Touch& touch);
    void touch_ended(Scene& scene, const Touch& touch);
    void touch_cancelled(Scene& scene, const Touch& touch);
    void key_released(Scene& scene, KeyCode key);

    // Drops the listeners removed since the last call; done once a frame.
    void compact();

    // Whether a touch or a key is being handed to listeners at this moment: what a listener
    // does then, the player asked for (a host told of a call can tell a tap's from the game's
    // own schedules).
    bool delivering_input() const { return delivering_ > 0; }

  private:
    struct Entry {
        std::uint64_t id;
        Node* owner;
        TouchListener touch;
        KeyListener key;
        bool is_touch;
        bool dead;
    };
    // Live listeners of running owners, front-most first.
    std::vector<std::uint64_t> in_priority_order(Scene& scene, bool touch);
    Entry* find(std::uint64_t id);
    template <class F>
    void deliver_to_claimed(F&& handler_of, const Touch& touch, bool end_of_touch);
    // Counts the deliveries under way for as long as it lives (a handler may deliver again).
    class Delivering {
      public:
        explicit Delivering(int& depth) : depth_(depth) { ++depth_; }
        ~Delivering() { --depth_; }
        Delivering(const Delivering&) = delete;
        Delivering& operator=(const Delivering&) = delete;

      private:
        int& depth_;
    };

    FrameEvents& events_;
    std::vector<Entry> entries_;
    std::vector<std::uint64_t> claimed_;
    std::uint64_t next_id_ = 1;
    bool enabled_ = true;
    int delivering_ = 0;
};

}  // namespace eng
