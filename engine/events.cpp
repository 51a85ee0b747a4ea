/*
 * Turns a recorded event into its one line of trace text. event_text visits the variant, and the
 * TraceWords overload for the type it holds builds the words. A type added to GameEvent needs an
 * overload here too, or the visit does not compile.
 */
#include "engine/events.h"

#include "engine/log.h"

namespace eng {

namespace {

// Each kind of event in the trace's words.
struct TraceWords {
    std::string operator()(const Happening& e) const { return e.kind + " " + e.text; }
    std::string operator()(const SceneRun& e) const { return "scene run " + e.screen; }
    std::string operator()(const SceneAsked& e) const {
        // Seconds always get two decimals: half a second prints as 0.50.
        return format("scene replace %s %s %.2f", e.screen.c_str(), e.transition.c_str(),
                      e.seconds);
    }
    std::string operator()(const SceneEntered& e) const { return "scene entered " + e.screen; }
    std::string operator()(const StoreWrite& e) const {
        // The same value 1 is worded "bool true" with the flag and "int 1" without it.
        if (e.is_bool)
            return format("store set %s bool %s", e.key.c_str(), e.value ? "true" : "false");
        return format("store set %s int %d", e.key.c_str(), e.value);
    }
    std::string operator()(const StoreFlush&) const { return "store flush"; }
    std::string operator()(const AssetMissing& e) const { return "asset-missing " + e.name; }
    std::string operator()(const HostCalled& e) const {
        std::string text = "host " + e.method + " " + e.signature;
        // Tests presence, not value, so an argument of 0 is still printed.
        if (e.argument) text += format(" %lld", static_cast<long long>(*e.argument));
        return text;
    }
    std::string operator()(const HostMissing& e) const {
        return "host-missing " + e.method + " " + e.signature;
    }
};

}  // namespace

std::string event_text(const GameEvent& event) {
    return std::visit(TraceWords{}, event);
}

}  // namespace eng
