// The event dispatcher: the global switch, touch phases, claiming and swallowing, scene-graph
// priority, key listeners, the layer's switches, and handlers that change the scene.

#include "engine/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/test_support.h"

namespace eng {
namespace {

using Heard = std::vector<std::string>;
using test::ScreenLayer;

// The helpers listen() and listen_keys() attach listeners that write what they hear into heard_,
// and down, move, up, cancel and key feed one input per frame. Tests compare heard_ as a whole, so
// both the order of the listeners and the silence of the others are checked.
class DispatcherTest : public test::EngineTest {
  protected:
    void SetUp() override { screen_ = run_screen(); }

    EventDispatcher& dispatcher() { return engine().dispatcher(); }

    // A listener on `owner` that writes "NAME PHASE" for each phase it hears.
    std::uint64_t listen(Node* owner, const std::string& name, bool claims = true,
                         bool swallows = false) {
        TouchListener l;
        l.swallow = swallows;
        // The return value is the claim. It is separate from the swallow flag, which has an effect
        // only together with a claim.
        l.on_began = [this, name, claims](const Touch&) {
            heard_.push_back(name + " began");
            return claims;
        };
        l.on_moved = [this, name](const Touch&) { heard_.push_back(name + " moved"); };
        l.on_ended = [this, name](const Touch&) { heard_.push_back(name + " ended"); };
        l.on_cancelled = [this, name](const Touch&) { heard_.push_back(name + " cancelled"); };
        // The returned id is what remove_listener needs later.
        return dispatcher().add_touch_listener(owner, std::move(l));
    }
    std::uint64_t listen_keys(Node* owner, const std::string& name) {
        KeyListener l;
        l.on_released = [this, name](KeyCode key) {
            heard_.push_back(name + (key == KeyCode::Back ? " back" : " other"));
        };
        return dispatcher().add_key_listener(owner, std::move(l));
    }

    Node* add(Node* parent, int z = 0) { return parent->add_child(std::make_unique<Node>(), z); }

    // Frame by frame, as the platform feeds a touch: one phase, then the step.
    void down() {
        phase([this] { director().touch_began(0, {1024, 768}); });
    }
    void move() {
        phase([this] { director().touch_moved(0, {1030, 760}); });
    }
    // Lifts at view pixel (1030, 760). The layer test expects this as (515, 388) in world
    // coordinates: x is halved, and y is halved and counted from the other edge, 768 - 380.
    void up() {
        phase([this] { director().touch_ended(0, {1030, 760}); });
    }
    void cancel() {
        phase([this] { director().touch_cancelled(0, {1030, 760}); });
    }
    void key(KeyCode k = KeyCode::Back) {
        phase([this, k] { director().key_released(k); });
    }
    // The input is handed over before the step, so its handlers run ahead of the callbacks and
    // actions of the same frame.
    template <class F>
    void phase(F&& dispatch) {
        director().begin_frame();
        dispatch();
        director().step(1 / 60.f);
    }

    ScreenLayer* screen_ = nullptr;
    Heard heard_;
};

TEST_F(DispatcherTest, EveryCallOfTheSwitchIsTracedAndOffSilencesEverything) {
    listen(screen_, "screen");
    listen_keys(screen_, "screen");
    trace_.clear();
    dispatcher().set_enabled(false);
    dispatcher().set_enabled(false);
    dispatcher().set_enabled(true);
    dispatcher().set_enabled(true);
    // A call that changes nothing is traced like the others, so the trace shows calls and not just
    // changes of state.
    EXPECT_EQ(trace_.texts(), (Heard{"input off", "input off", "input on", "input on"}));

    dispatcher().set_enabled(false);
    down();
    move();
    up();
    key();
    EXPECT_EQ(heard_, Heard{});
    dispatcher().set_enabled(true);
    down();
    key();
    EXPECT_EQ(heard_, (Heard{"screen began", "screen back"}));
}

TEST_F(DispatcherTest, LaterPhasesGoOnlyToListenersThatClaimed) {
    // At equal z the node added later is in front, which is why "passes" is asked before this one.
    listen(add(screen_), "claims", true);
    listen(add(screen_), "passes", false);
    down();
    move();
    up();
    move();  // the touch is over: nobody hears this
    EXPECT_EQ(heard_, (Heard{"passes began", "claims began", "claims moved", "claims ended"}));

    heard_.clear();
    down();
    // Cancelling ends the touch just as lifting does, so the up that follows reaches nobody.
    cancel();
    up();
    EXPECT_EQ(heard_, (Heard{"passes began", "claims began", "claims cancelled"}));
}

TEST_F(DispatcherTest, ASwallowingClaimStopsTheTouch) {
    struct Case {
        const char* name;
        bool top_claims, top_swallows;
        Heard heard;
    };
    // Swallowing needs a claim: "middle" swallows without claiming in all the cases and never
    // keeps the touch from "bottom". Only a top that does both ends the search.
    const Case kCases[] = {
        {"claims and swallows", true, true, {"top began", "top ended"}},
        {"claims, shares",
         true,
         false,
         {"top began", "middle began", "bottom began", "top ended", "bottom ended"}},
        {"swallows without claiming",
         false,
         true,
         {"top began", "middle began", "bottom began", "bottom ended"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new screen per case, so the listeners of the previous case are no longer in the
        // running scene.
        ScreenLayer* screen = run_screen();
        listen(add(screen), "bottom", true, true);
        listen(add(screen), "middle", false, true);
        listen(add(screen), "top", c.top_claims, c.top_swallows);
        heard_.clear();
        down();
        up();
        EXPECT_EQ(heard_, c.heard);
    }
}

TEST_F(DispatcherTest, TheFrontMostNodeInDrawingOrderIsAskedFirst) {
    Node* top = add(screen_, 5);  // added first, but highest
    Node* a = add(screen_);
    Node* a1 = add(a);
    Node* a_under = add(a, -1);  // drawn below its parent
    Node* a3 = add(a);           // added after a1 at equal z: above it
    Node* b = add(screen_);      // after a at equal z: above all of a
    Node* bottom = add(screen_, -2);
    for (auto [node, name] :
         {std::pair{bottom, "bottom"}, std::pair{a_under, "a_under"}, std::pair{a3, "a3"},
          std::pair{top, "top"}, std::pair{a1, "a1"}, std::pair{b, "b"}, std::pair{a, "a"},
          std::pair{static_cast<Node*>(screen_), "screen"}}) {
        // Listeners are registered in an order unlike the drawing order, so the result can come
        // only from the scene graph.
        listen(node, name, false);
    }
    // Two listeners on one node have the same place in the drawing order and are asked in the
    // order they were registered.
    listen(a, "a second listener", false);
    down();
    // The exact reverse of drawing. Children at z 0 or higher are asked before their parent, and
    // those with a negative z after it, as "a_under" after "a" and "bottom" after "screen".
    EXPECT_EQ(heard_,
              (Heard{"top began", "b began", "a3 began", "a1 began", "a began",
                     "a second listener began", "a_under began", "screen began", "bottom began"}));

    // A change of z takes effect on the next touch.
    heard_.clear();
    // Drops b below "bottom" at -2, so it goes from second place to last.
    b->set_local_z_order(-3);
    down();
    EXPECT_EQ(heard_.front(), "top began");
    EXPECT_EQ(heard_.back(), "b began");
}

TEST_F(DispatcherTest, OnlyNodesOfTheRunningSceneHear) {
    Node loose;
    listen(&loose, "loose");
    listen_keys(&loose, "loose");
    Node* removed = add(screen_);
    listen(removed, "removed");
    // The listener was added while the node was in the scene; leaving the tree is enough to
    // silence it, without a call to remove_listener.
    removed->remove_from_parent();
    listen(screen_, "screen", false);
    down();
    key();
    EXPECT_EQ(heard_, (Heard{"screen began"}));
}

TEST_F(DispatcherTest, KeyListenersAllHearTheReleasedKey) {
    listen_keys(add(screen_), "below");
    // Added second but higher, so it hears the key first. Keys have no claim, so the lower
    // listener hears them too.
    listen_keys(add(screen_, 3), "above");
    key(KeyCode::Back);
    key(KeyCode::Other);
    EXPECT_EQ(heard_, (Heard{"above back", "below back", "above other", "below other"}));
}

// A screen that writes what its built-in handlers hear.
class NotingLayer : public ScreenLayer {
  public:
    // Keeps a reference to the caller's list, which must therefore outlive the layer's use of it.
    NotingLayer(Heard& heard, bool claims) : heard_(heard), claims_(claims) {}
    bool on_touch_began(const Touch&) override {
        heard_.push_back("layer began");
        return claims_;
    }
    void on_touch_moved(const Touch&) override { heard_.push_back("layer moved"); }
    void on_touch_ended(const Touch& t) override {
        heard_.push_back("layer ended");
        // Kept so the test can check the coordinates after they have passed through the director.
        last_ended_ = t.location;
    }
    void on_key_released(KeyCode) override { heard_.push_back("layer key"); }
    Vec2 last_ended_;

  private:
    Heard& heard_;
    bool claims_;
};

TEST_F(DispatcherTest, LayerSwitchesForTouchAndKeys) {
    // Three levels: the noting layer at 2, this plain one at 1 and the listening node at 0. A
    // touch heard by the node has passed both layers.
    auto* plain = screen_->add_child(std::make_unique<ScreenLayer>("Plain"), 1);
    plain->set_touch_enabled(true);  // claims nothing by itself: the touch goes on below
    listen(add(screen_), "below");
    auto* layer = screen_->add_child(std::make_unique<NotingLayer>(heard_, true), 2);
    layer->set_touch_enabled(true);
    layer->set_touch_enabled(true);  // twice is once
    layer->set_keypad_enabled(true);
    layer->set_keypad_enabled(true);
    down();
    move();
    up();
    key();
    // One "began" and one "key" from the layer, although both its switches were turned on twice.
    EXPECT_EQ(heard_, (Heard{"layer began", "below began", "layer moved", "below moved",
                             "layer ended", "below ended", "layer key"}));
    // The touch arrives in world coordinates, converted from the view's pixels.
    EXPECT_EQ(layer->last_ended_, Vec2(515, 388));

    heard_.clear();
    // A single call turns it off again, so the repeated enabling was not counted.
    layer->set_touch_enabled(false);
    layer->set_keypad_enabled(false);
    down();
    key();
    EXPECT_EQ(heard_, (Heard{"below began"}));
}

TEST_F(DispatcherTest, HandlersMayRemoveNodesIncludingThemselves) {
    Node* front = add(screen_, 3);
    Node* middle = add(screen_, 2);
    Node* back = add(screen_, 1);
    TouchListener remover;
    remover.on_began = [&](const Touch&) {
        heard_.push_back("front began");
        // Takes away the node whose handler is running. Its claim below then leads nowhere: it
        // never hears the touch end.
        front->remove_from_parent();
        // This node is next in line for the same touch and must be passed over.
        middle->remove_from_parent();
        return true;
    };
    remover.on_ended = [&](const Touch&) { heard_.push_back("front ended"); };
    dispatcher().add_touch_listener(front, remover);
    listen(middle, "middle");
    listen(back, "back");
    down();
    up();
    // The removed nodes hear nothing more, the rest of the touch goes on.
    EXPECT_EQ(heard_, (Heard{"front began", "back began", "back ended"}));
    heard_.clear();
    down();
    EXPECT_EQ(heard_, (Heard{"back began"}));
}

TEST_F(DispatcherTest, KeyHandlerThatClosesAPanelIsTheOnlyOneToHearTheKey) {
    // The back key closes the settings panel; the screen below must not act on it as well.
    Node* panel = add(screen_, 5);
    KeyListener closer;
    closer.on_released = [&](KeyCode) {
        heard_.push_back("screen back");
        panel->remove_from_parent();
    };
    // At z 10 it is asked before the panel at 5, so the panel is gone by the time its turn comes.
    dispatcher().add_key_listener(add(screen_, 10), closer);
    listen_keys(panel, "panel");
    key();
    EXPECT_EQ(heard_, (Heard{"screen back"}));
}

TEST_F(DispatcherTest, HandlersMayAddAndRemoveListeners) {
    Node* front = add(screen_, 2);
    Node* back = add(screen_, 1);
    std::uint64_t back_id = listen(back, "back", false);
    TouchListener changer;
    changer.on_began = [&](const Touch&) {
        heard_.push_back("front began");
        // The back node's listener has not been asked yet for this touch, and removing it now must
        // still keep it from hearing it.
        dispatcher().remove_listener(back_id);
        // Enough new listeners to move the dispatcher's storage.
        for (int i = 0; i < 64; ++i) listen(back, "new " + std::to_string(i), false);
        return false;
    };
    dispatcher().add_touch_listener(front, changer);
    down();
    // Neither the removed listener nor the 64 new ones take part in the touch during which they
    // were changed.
    EXPECT_EQ(heard_, (Heard{"front began"}));
    heard_.clear();
    down();
    // The front listener and the 64 added during the first touch. The handler adds 64 more this
    // time, which again have to wait.
    ASSERT_EQ(heard_.size(), 65u);
    EXPECT_EQ(heard_[1], "new 0 began");
}

TEST_F(DispatcherTest, AHandlerMayReplaceTheScene) {
    Node* button = add(screen_, 1);
    TouchListener changer;
    changer.on_began = [](const Touch&) { return true; };
    changer.on_ended = [&](const Touch&) {
        heard_.push_back("button ended");
        // Replaces the scene that the touch is being delivered to, and the next line then removes
        // the button from that old scene.
        director().replace_scene([] { return test::screen_scene("Next"); }, Transition::None, 0);
        button->remove_from_parent();
    };
    dispatcher().add_touch_listener(button, changer);
    listen(screen_, "screen");
    listen_keys(screen_, "screen");
    down();
    up();
    key();
    // The screen claimed the touch as well, but its scene was replaced before its turn to hear the
    // end. The key comes after the change and finds none of the old listeners.
    EXPECT_EQ(heard_, (Heard{"screen began", "button ended"}));
    EXPECT_EQ(director().running_scene()->screen_class(), "Next");
}

TEST_F(DispatcherTest, WhatHandlersDoIsTheInputsWhatSchedulesDoIsNot) {
    // A host told of a call asks this to tell a tap's request from the game's own.
    Heard asked;
    const auto note = [&](const std::string& who) {
        // Asks at the moment of the call, since the answer is true only while a handler is being
        // run for an input.
        asked.push_back(who + (dispatcher().delivering_input() ? " by input" : " by itself"));
    };
    TouchListener l;
    l.on_began = [&](const Touch&) {
        note("began");
        return true;
    };
    l.on_moved = [&](const Touch&) { note("moved"); };
    l.on_ended = [&](const Touch&) { note("ended"); };
    dispatcher().add_touch_listener(screen_, l);
    KeyListener k;
    k.on_released = [&](KeyCode) { note("key"); };
    dispatcher().add_key_listener(screen_, k);
    // With a delay of 0 it fires in the step of the first frame, right after the touch began, so
    // the flag must already be down again within that frame.
    screen_->schedule_once(
        "later", [&](float) { note("schedule"); }, 0);
    down();
    move();
    up();
    key();
    EXPECT_FALSE(dispatcher().delivering_input());
    EXPECT_EQ(asked, (Heard{"began by input", "schedule by itself", "moved by input",
                            "ended by input", "key by input"}));
}

}  // namespace
}  // namespace eng
