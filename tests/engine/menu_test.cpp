// A menu holding one image button: which touches it claims and swallows, and when it fires.

#include "engine/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform.h"
#include "tests/engine/test_support.h"

namespace eng {
namespace {

// Fixture for a screen with one menu at z 10 and a listener on the screen itself behind it. A
// touch travels from view pixels through the director to the menu first; what the menu claims
// raises fired_ on release inside the button, and what it declines raises below_heard_. Each tap
// therefore shows up in one of the two records, or in neither when it was claimed and then slid
// away.
class MenuTest : public test::EngineTest {
  protected:
    void SetUp() override {
        // Pictures must be known before the button is created, because it takes its 100 × 60 size
        // from them.
        use_pictures({{"home.png", 100, 60}, {"home_pressed.png", 100, 60}});
        screen_ = run_screen();
        // Below the menu: whatever the menu lets through reaches the screen.
        TouchListener below;
        // Just the start of a touch is counted, so one tap adds at most 1 here, however many moves
        // and ends follow.
        below.on_began = [this](const Touch&) {
            ++below_heard_;
            return true;
        };
        engine().dispatcher().add_touch_listener(screen_, below);
        menu_ = screen_->add_child(Menu::create(ImageButton::create(
                                       "home.png", "home_pressed.png",
                                       [this](Node* sender) { fired_.push_back(sender->tag()); })),
                                   10);
        // Callbacks record the sender's tag, so a 7 in fired_ proves that this button was the one
        // passed to the callback.
        menu_->button()->set_tag(7);
        // The button is centred on the screen: 462..562 × 354..414.
    }

    // A frame with one phase of the touch at a world point, fed in view pixels.
    void touch(InputEvent::Kind kind, Vec2 world) {
        // Every phase gets a whole frame of its own: input goes in between begin_frame and step,
        // so the effects of a press are settled before the move or release that follows it.
        director().begin_frame();
        // Tests speak in world points, but the director takes view pixels with y running down, so
        // the point is converted on the way in.
        const Vec2 view = director().world_to_view(world);
        switch (kind) {
            case InputEvent::Kind::TouchDown:
                director().touch_began(0, view);
                break;
            case InputEvent::Kind::TouchMove:
                director().touch_moved(0, view);
                break;
            case InputEvent::Kind::TouchUp:
                director().touch_ended(0, view);
                break;
            // TouchCancel lands here, as does any other kind, so a mistaken kind acts as a cancel.
            default:
                director().touch_cancelled(0, view);
                break;
        }
        director().step(1 / 60.f);
    }
    // The press and the release take two frames. With different points this is a slide without any
    // move in between, so the release point alone must decide whether the button fires.
    void tap(Vec2 down, Vec2 up) {
        touch(InputEvent::Kind::TouchDown, down);
        touch(InputEvent::Kind::TouchUp, up);
    }
    void tap(Vec2 at) { tap(at, at); }

  public:  // for the table of changes below
    // These are public because the table's lambdas take a MenuTest&. A test body is a class
    // derived from the fixture, and C++ does not let it reach protected members through a
    // reference to the base.
    test::ScreenLayer* screen_ = nullptr;
    Menu* menu_ = nullptr;
    std::vector<int> fired_;
    int below_heard_ = 0;
};

// Claiming is decided by the press and firing by the release, so the two are listed apart. Edges
// count as inside: (462, 354) is the exact corner and fires, while x = 461.5 is half a unit out
// and goes to the screen. Sliding from (512, 300) onto the button does nothing, as the press was
// not claimed.
TEST_F(MenuTest, FiresWhenTheTouchEndsOnTheButton) {
    struct Case {
        const char* name;
        Vec2 down, up;
        bool claimed, fires;
    };
    const Case kCases[] = {
        {"tap in the middle", {512, 384}, {512, 384}, true, true},
        {"tap on the corner", {462, 354}, {462, 354}, true, true},
        {"tap on the top edge", {530, 414}, {530, 414}, true, true},
        {"slide within the button", {470, 360}, {555, 410}, true, true},
        {"slide off before lifting", {512, 384}, {600, 384}, true, false},
        {"just outside", {461.5, 384}, {461.5, 384}, false, false},
        {"slide onto the button", {512, 300}, {512, 384}, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so both records start afresh for each.
        fired_.clear();
        below_heard_ = 0;
        tap(c.down, c.up);
        EXPECT_EQ(below_heard_, c.claimed ? 0 : 1) << "a claimed touch is swallowed";
        EXPECT_EQ(fired_, c.fires ? std::vector<int>{7} : std::vector<int>{});
        // A release must drop the held state even when it lands off the button, or the next case
        // would begin with a pressed picture.
        EXPECT_FALSE(menu_->button()->is_held());
    }
}

// One touch, four phases: x = 700 is beyond the right edge at 562, so the hold is dropped, and
// coming back to (520, 390) restores it because the touch is still claimed. The cancel then
// happens on the button, where a lift would have fired.
TEST_F(MenuTest, HoldShowsThePressedPictureUntilTheFingerLeaves) {
    ImageButton* button = menu_->button();
    touch(InputEvent::Kind::TouchDown, {512, 384});
    EXPECT_TRUE(button->is_held());
    touch(InputEvent::Kind::TouchMove, {700, 384});
    EXPECT_FALSE(button->is_held());
    touch(InputEvent::Kind::TouchMove, {520, 390});
    EXPECT_TRUE(button->is_held());
    touch(InputEvent::Kind::TouchCancel, {520, 390});
    EXPECT_FALSE(button->is_held());
    EXPECT_TRUE(fired_.empty());
}

// Every case spoils one condition on the path from the screen to the button, and the tap in the
// middle must then fall through to the screen.
TEST_F(MenuTest, ClaimsNothingUnlessEnabledAndVisibleAllTheWayUp) {
    struct Case {
        const char* name;
        void (*change)(MenuTest&);
    };
    const Case kCases[] = {
        {"menu disabled", [](MenuTest& t) { t.menu_->set_enabled(false); }},
        {"button disabled", [](MenuTest& t) { t.menu_->button()->set_enabled(false); }},
        {"button hidden", [](MenuTest& t) { t.menu_->button()->set_visible(false); }},
        {"menu hidden", [](MenuTest& t) { t.menu_->set_visible(false); }},
        {"screen hidden", [](MenuTest& t) { t.screen_->set_visible(false); }},
        {"button at scale 0", [](MenuTest& t) { t.menu_->button()->set_scale(0); }},
        {"menu squashed flat", [](MenuTest& t) { t.menu_->set_scale_y(0); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Undo whatever the previous case changed; otherwise the changes would pile up and a later
        // case would pass for an earlier case's reason.
        menu_->set_enabled(true);
        menu_->set_visible(true);
        menu_->set_scale(1);
        menu_->button()->set_enabled(true);
        menu_->button()->set_visible(true);
        menu_->button()->set_scale(1);
        screen_->set_visible(true);
        c.change(*this);
        fired_.clear();
        below_heard_ = 0;
        tap({512, 384});
        EXPECT_EQ(below_heard_, 1);
        EXPECT_TRUE(fired_.empty());
    }
}

TEST_F(MenuTest, AButtonInADrawerAtScaleZeroIsNeverHit) {
    // The decoration drawer waits at scale 0 until it is opened.
    auto* drawer = screen_->add_child(ColorLayer::create({0, 0, 0}, 0), 100);
    drawer->set_scale(0);
    int closed = 0;
    Menu* close_menu = drawer->add_child(
        Menu::create(ImageButton::create("home.png", "home.png", [&](Node*) { ++closed; })), 100);
    close_menu->set_position({945, 700});
    close_menu->button()->set_scale(0.5);
    // The points are the screen's middle, the place the button takes once the drawer opens, and
    // the origin. A collapsed drawer squeezes its whole subtree into one point, so a hit test that
    // ignored the zero scale could match at one of them.
    for (Vec2 at : {Vec2{512, 384}, Vec2{945, 700}, Vec2{0, 0}}) tap(at);
    EXPECT_EQ(closed, 0);

    drawer->set_scale(1);
    // At half scale the button covers 920..970 × 685..715, so (970, 715) is its top-right corner
    // and still counts. This also shows that the earlier misses came from the drawer's scale
    // alone.
    tap({945 + 25, 700 + 15});  // the half-size button's corner
    EXPECT_EQ(closed, 1);
}

TEST_F(MenuTest, OfMenusStackedAtOneSpotOnlyTheLastAddedFires) {
    // A settings panel keeps its folded buttons under the settings button, added last.
    std::vector<int> fired;
    // All five menus share z 100 and one position, so just the order of adding can separate them,
    // and tag 1 comes last.
    for (int tag : {2, 3, 5, 4, 1}) {
        auto button = ImageButton::create(
            "home.png", "home.png", [&fired](Node* sender) { fired.push_back(sender->tag()); });
        button->set_tag(tag);
        Menu* menu = screen_->add_child(Menu::create(std::move(button)), 100);
        menu->set_position({920, 680});
    }
    tap({920, 680});
    EXPECT_EQ(fired, std::vector<int>{1});
    EXPECT_EQ(below_heard_, 0);
}

TEST_F(MenuTest, ACallbackMayRemoveItsOwnMenuOrChangeTheScene) {
    // The callback runs inside the button it removes, which works because a removed node lives on
    // until the end of the frame. From the second tap on, menu_ must not be used.
    menu_->button()->set_callback([this](Node* sender) {
        fired_.push_back(sender->tag());
        menu_->remove_from_parent();
        director().replace_scene([] { return test::screen_scene("Next"); }, Transition::None, 0);
    });
    tap({512, 384});
    // By now the old menu is gone, so this tap must add nothing to fired_.
    tap({512, 384});
    EXPECT_EQ(fired_, std::vector<int>{7});
    EXPECT_EQ(director().running_scene()->screen_class(), "Next");
}

TEST_F(MenuTest, AButtonWithAMissingPictureHasNoSize) {
    auto button = ImageButton::create("missing.png", "missing_pressed.png", nullptr);
    EXPECT_EQ(button->content_size(), Size(0, 0));
    EXPECT_EQ(button->current_image(), nullptr);
    // Both pictures are looked up at creation, the normal one first, and each is reported by name.
    EXPECT_EQ(trace_.texts("asset-missing"),
              (std::vector<std::string>{"asset-missing missing.png",
                                        "asset-missing missing_pressed.png"}));
    // Firing a button without a callback does nothing.
    button->activate();
}

}  // namespace
}  // namespace eng
