#pragma once
// What happened in the game, as typed values: the engine records each as it happens, in
// order, and after each step hands the frame's list to whoever reads it (the trace writer is
// one reader; a page, a soak, a test are others). A reader looks at the values, never at text
// it would have to parse again.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

// A scene runs as the first one: `screen` is the class of its screen layer.
struct SceneRun {
    std::string screen;
};
// A scene change was accepted: the incoming scene is built and its transition starts.
struct SceneAsked {
    std::string screen;
    std::string transition;  // none, fade, crossfade, flip-x, flip-angular, ...
    double seconds = 0;
};
// A scene runs alone, its transition over.
struct SceneEntered {
    std::string screen;
};
// A write the game made to its store, with the value written.
struct StoreWrite {
    std::string key;
    bool is_bool = false;
    int value = 0;  // a boolean as 0 or 1
};
struct StoreFlush {};
// A picture, particle file or sound that could not be loaded (once a name).
struct AssetMissing {
    std::string name;
};
// A call into the host, before it runs; `argument` when the call carries one.
struct HostCalled {
    std::string method;
    std::string signature;
    std::optional<std::int64_t> argument;
};
// A host method the game looked for and did not find.
struct HostMissing {
    std::string method;
    std::string signature;
};
// Anything else, as one of the trace's kinds and its words: "log", "audio", "input",
// "director", "http", "node".
struct Happening {
    std::string kind;
    std::string text;
};

using GameEvent = std::variant<Happening, SceneRun, SceneAsked, SceneEntered, StoreWrite,
                               StoreFlush, AssetMissing, HostCalled, HostMissing>;

// The event as the trace words it, without the time: "KIND PAYLOAD" ("scene entered
// MainScreen", "store set car_level int 3").
std::string event_text(const GameEvent& event);

// The events of the frame being made, in the order they happened.
class FrameEvents {
  public:
    using Live = std::function<void(const GameEvent& event)>;
    void record(GameEvent event) {
        if (live_) live_(event);
        if (kept_) events_.push_back(std::move(event));
    }
    // Whether anyone hears events at all: when no one does, whoever records one need not
    // even make it.
    bool wanted() const { return kept_ || live_; }
    // Also told of each event the moment it is recorded (null: no one).
    void set_live(Live live) { live_ = std::move(live); }
    // Whether events are kept for a reader of the frame's list (else only told as they come).
    void set_kept(bool kept) {
        kept_ = kept;
        if (!kept_) events_.clear();
    }
    // What happened since the last take, in order; the list starts empty again.
    std::vector<GameEvent> take() {
        std::vector<GameEvent> taken;
        taken.swap(events_);
        return taken;
    }
    bool empty() const { return events_.empty(); }

  private:
    std::vector<GameEvent> events_;
    Live live_;
    bool kept_ = false;
};

}  // namespace eng
