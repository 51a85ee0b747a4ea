// The wash and dress-up scene: washing in three phases, the progress key, the decoration
// drawer and the drive-off. Most cases run the scene in-process, built as the drive-in builds
// it, with the real asset pack (hit tests need the real picture sizes); one case plays the
// whole way from launch through the real program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/design.h"
#include "engine/director.h"
#include "engine/dump.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/sdl/image_loader.h"
#include "engine/services/store.h"
#include "screens/selection/setting_playarea.h"
#include "screens/wash/dress_up.h"
#include "screens/wash/wash_view.h"
#include "state/game_state.h"
#include "tests/engine/test_support.h"
#include "tests/runner/run_support.h"
#include "tools/play/wash_script.h"

namespace eng {
void PrintTo(const Vec2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
}  // namespace eng

namespace {

using eng::Vec2;

using play::tool_home;
using play::wash_script;
using wash::finger_over;
using wash::kColours;
using wash::kDryer;
using wash::kNextPos;
using wash::kNoTool;
using wash::kShower;
using wash::kSoap;
using wash::kStickers;
using wash::kTyres;
constexpr Vec2 kDriveOff{2000, 0};

Vec2 centre(const eng::Rect& box) {
    return {box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
}

// The scene built in-process, with a recording trace. Window 1024 × 768, so view pixels are
// design units with y turned over.
class WashScene : public ::testing::Test {
  protected:
    // The stand-in host has no activity to call; what the platform log says of that is noise.
    WashScene() {
        eng::set_platform_log_sink([](const std::string&, const std::string&) {});
    }
    ~WashScene() override {
        trace_.set_engine(nullptr);
        app_.reset();
        eng::set_platform_log_sink(nullptr);
    }

    // Builds the scene for `car`, with "car_level" stored as `stored`.
    Dress_up& start(int car, int stored = 1, bool sound_on = true, float view_scale = 1.0f) {
        trace_.set_engine(nullptr);
        app_.reset();
        trace_.clear();
        reset_game_state();
        app_ = std::make_unique<eng::Application>();
        eng::Engine& engine = app_->engine();
        trace_.set_engine(&engine);
        engine.director().set_device_frame_size(kDesignSize);
        engine.director().set_view(eng::GLView::create("wash tests"));
        engine.director().set_design_resolution(kDesignSize, eng::ResolutionPolicy::ExactFit);
        const std::string assets = CARWASH_ASSETS_DIR;
        EXPECT_TRUE(std::filesystem::exists(assets + "/Dress_up_btn_4.png"))
            << "the asset pack is not built in " << assets;
        engine.set_assets_root(assets);
        engine.pictures().set_loader(eng::make_sdl_image_loader());
        engine.raw_store().set_int("car_level", stored);
        car_level = car;
        Music = sound_on;
        scale_view = view_scale;
        director().run_with_scene(Dress_up::createScene());
        Dress_up* layer = dynamic_cast<Dress_up*>(director().running_scene()->children()[0].get());
        EXPECT_NE(layer, nullptr);
        return *layer;
    }

    eng::Director& director() { return app_->engine().director(); }
    int64_t frame() { return director().frame(); }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            trace_.catch_up();
            director().begin_frame();
            director().step(1 / 60.f);
        }
    }
    // One frame with one touch phase at a world point, dispatched as the platform does.
    template <class Phase>
    void touch(Phase phase, Vec2 world) {
        trace_.catch_up();
        director().begin_frame();
        (director().*phase)(0, {world.x, 768 - world.y});
        director().step(1 / 60.f);
    }
    void down(Vec2 p) { touch(&eng::Director::touch_began, p); }
    void move(Vec2 p) { touch(&eng::Director::touch_moved, p); }
    void up(Vec2 p) { touch(&eng::Director::touch_ended, p); }
    void tap(Vec2 p) {
        down(p);
        up(p);
    }
    void back() {
        trace_.catch_up();
        director().begin_frame();
        director().key_released(eng::KeyCode::Back);
        director().step(1 / 60.f);
    }

    // Picks `tool` on its stand and drags it over `spots` of the washed car, one move each.
    void drag_tool(int tool, const std::vector<Vec2>& spots) {
        down(tool_home(tool));
        for (Vec2 s : spots) move(finger_over(tool, s));
        up(spots.empty() ? tool_home(tool) : finger_over(tool, spots.back()));
    }
    static std::vector<Vec2> spots_of(int car, int from = 1, int to = 37) {
        const cars::SpotList& list = cars::row(car).spots;
        std::vector<Vec2> out;
        for (int i = from; i <= std::min(to, list.count); ++i) out.push_back(list.points[i - 1]);
        return out;
    }
    void wash_whole_car(int car) {
        for (int tool = kSoap; tool <= kDryer; ++tool) drag_tool(tool, spots_of(car));
    }

    std::vector<std::string> dump() { return eng::dump_tree(*director().running_scene()); }
    // The sprites of the wash's scene that show `picture`, in the order they were added: the
    // scene runs on during the fade that follows the drive-off.
    static std::vector<const eng::Sprite*> sprites_showing(const Dress_up& wash,
                                                           const std::string& picture) {
        std::vector<const eng::Sprite*> found;
        const auto visit = [&](const eng::Node& node, const auto& self) -> void {
            const auto* sprite = dynamic_cast<const eng::Sprite*>(&node);
            if (sprite && sprite->picture_name() == picture) found.push_back(sprite);
            for (const auto& child : node.children()) self(*child, self);
        };
        visit(*wash.parent(), visit);
        return found;
    }
    // The six buttons on stands, then their stands: the categories' first, then the tools'.
    static std::vector<const eng::Sprite*> buttons_and_stands(const Dress_up& wash) {
        std::vector<const eng::Sprite*> all;
        for (int i = 1; i <= wash::kButtons; ++i) {
            const auto button = sprites_showing(wash, eng::format("Dress_up_btn_%d.png", i));
            all.insert(all.end(), button.begin(), button.end());
        }
        for (const char* stand : {"Stand_copy.png", "Stand.png"}) {
            const auto stands = sprites_showing(wash, stand);
            all.insert(all.end(), stands.begin(), stands.end());
        }
        EXPECT_EQ(all.size(), 2u * wash::kButtons);
        return all;
    }
    static bool on_the_road(const Dress_up& wash) {
        return sprites_showing(wash, "road.png").size() == 1;
    }
    // The tool whose turn it is; none once the car is washed.
    static int tool_in_turn(const wash::WashView& wash) {
        const std::optional<wash::ToolTurn> turn = wash.tool_turn();
        return turn ? turn->tool : wash::kNoTool;
    }
    // How many of the car's spots still wait for the tool whose turn it is.
    static int spots_waiting(const wash::WashView& wash) {
        const std::optional<wash::ToolTurn> turn = wash.tool_turn();
        return turn ? static_cast<int>(turn->spots.size()) : 0;
    }
    static wash::Decoration decoration(const wash::WashView& wash, int category) {
        return wash.decorations().at(category - 1);
    }
    int count_in_dump(const std::string& type_and_name, const std::string& part = "") {
        int n = 0;
        for (const std::string& line : dump())
            if (line.find(" " + type_and_name + " ") != std::string::npos &&
                line.find(part) != std::string::npos)
                ++n;
        return n;
    }
    std::vector<std::string> lines(const std::string& prefix) { return trace_.texts(prefix); }
    int count_lines(const std::string& text) {
        const auto all = trace_.texts();
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
    // The frame of the first trace line equal to `text`, or -1.
    int64_t frame_of(const std::string& text) {
        for (const auto& line : trace_.lines())
            if (line.text == text) return line.frame;
        return -1;
    }

    eng::test::RecordingTrace trace_;
    std::unique_ptr<eng::Application> app_;
};

TEST_F(WashScene, EveryCarWashesInThreePhasesAndDrivesOffToCarSelection) {
    // On the road the colour picture is the whole body: each car's starts where its rear arch
    // is on that car's rear wheel, and the sticker keeps the place it had on the colour layer
    // in the wash.
    struct Case {
        int car;
        int spots;
        Vec2 body, rear_wheel, front_wheel, colour_start, sticker_start;
    };
    const Case cases[] = {
        {1, 27, {512, 364}, {-712, 235}, {-361, 235}, {-491, 385}, {-544, 297}},
        {2, 36, {512, 364}, {-713, 235}, {-278, 235}, {-490, 384}, {-463, 286}},
        {3, 33, {512, 364}, {-709, 235}, {-291, 235}, {-486, 373}, {-463, 290}},
        {4, 33, {512, 364}, {-710, 235}, {-293, 235}, {-486, 382}, {-473, 292}},
        {5, 33, {512, 364}, {-712, 235}, {-282, 235}, {-486, 378}, {-562, 288}},
        {6, 27, {512, 364}, {-711, 235}, {-284, 235}, {-488, 378}, {-513, 296}},
        {7, 37, {512, 382}, {-711, 235}, {-263, 235}, {-490, 382}, {-480, 276}},
        {8, 27, {512, 364}, {-714, 235}, {-291, 235}, {-488, 381}, {-465, 250}},
    };
    // The node line `dump` writes of a sprite of the scene's layer at `pos`, scale 1.
    auto on_the_layer = [](const std::string& picture, Vec2 pos) {
        return eng::format("2 Sprite %s pos=%.2f,%.2f scale=1.00,1.00", picture.c_str(), pos.x,
                           pos.y);
    };
    // Whether the dump of the wash's scene, which runs on during the fade, holds `line`.
    auto shown = [](const Dress_up& wash, const std::string& line) {
        const std::vector<std::string> all = eng::dump_tree(*wash.parent());
        return std::any_of(all.begin(), all.end(), [&](const std::string& l) {
            return l.compare(0, line.size(), line) == 0;
        });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("car " + std::to_string(c.car));
        Dress_up& d = start(c.car);
        EXPECT_EQ(lines("input").front(), "input on") << "building turns input back on";
        ASSERT_EQ(sprites_showing(d, cars::row(c.car).body).size(), 1u);
        EXPECT_EQ(sprites_showing(d, cars::row(c.car).body)[0]->position(), c.body);
        // Spare bubbles and drops stay unseen off the car.
        EXPECT_EQ(count_in_dump("Sprite wash_bubble.png", "pos=90.00,107.00 scale=0.00"),
                  37 - c.spots);
        EXPECT_EQ(count_in_dump("Sprite Water_Drop.png", "pos=0.00,0.00 scale=0.00"), 37 - c.spots);

        // Next sits at scale 0 until the wash is done: not even its exact centre finds it.
        tap(kNextPos);
        step(10);
        EXPECT_FALSE(d.leaving());
        EXPECT_FALSE(on_the_road(d));

        const std::vector<Vec2> spots = spots_of(c.car);
        ASSERT_EQ(static_cast<int>(spots.size()), c.spots);
        drag_tool(kSoap, spots);
        EXPECT_EQ(count_lines("audio effect Particle_sound.mp3"), 1);
        EXPECT_EQ(tool_in_turn(d), kShower);
        EXPECT_EQ(d.spots_done(), 0);
        // Every spot is soaped and waits for the shower.
        const std::optional<wash::ToolTurn> rinse =
            static_cast<const wash::WashView&>(d).tool_turn();
        ASSERT_TRUE(rinse.has_value());
        EXPECT_EQ(rinse->tool, kShower);
        EXPECT_EQ(static_cast<int>(rinse->spots.size()), c.spots);

        // The dust goes all at once, at the first rinsed spot.
        down(tool_home(kShower));
        EXPECT_TRUE(d.dusty());
        move(finger_over(kShower, spots[0]));
        EXPECT_FALSE(d.dusty());
        EXPECT_GE(d.spots_done(), 1);
        for (Vec2 s : spots) move(finger_over(kShower, s));
        up(finger_over(kShower, spots.back()));
        EXPECT_EQ(count_lines("audio effect Particle_sound.mp3"), 2);
        EXPECT_EQ(tool_in_turn(d), kDryer);
        EXPECT_TRUE(lines("store").empty());

        drag_tool(kDryer, spots);
        EXPECT_EQ(count_lines("audio effect Particle_sound.mp3"), 3);
        EXPECT_EQ(tool_in_turn(d), kNoTool) << "washed";
        EXPECT_EQ(lines("store"),
                  (std::vector<std::string>{"store set car_level int " + std::to_string(c.car + 1),
                                            "store flush"}));
        EXPECT_EQ(count_in_dump("Particles toolSuccessDiamonds.plist", "pos=512.00,384.00"), 1);

        // A sticker, once the category buttons have grown in.
        step(4 * 60);
        tap(*d.category_buttons().at(kStickers - 1));
        tap({470, 80});
        const std::string colour = decoration(d, kColours).picture;
        const std::string sticker = "carstiker_1_btn_2_decorate_5.png";
        const Vec2 sticker_on_colour =
            decoration(d, kStickers).position - decoration(d, kColours).position;

        tap(kNextPos);
        const int64_t tapped = frame() - 1;
        step(5);
        EXPECT_TRUE(on_the_road(d));
        EXPECT_TRUE(shown(d, on_the_layer(colour, c.colour_start))) << colour;
        EXPECT_TRUE(shown(d, on_the_layer(sticker, c.sticker_start))) << sticker;
        EXPECT_EQ(decoration(d, kStickers).position - decoration(d, kColours).position,
                  sticker_on_colour);
        ASSERT_TRUE(d.turning_wheels().has_value());
        EXPECT_EQ(d.turning_wheels()->rear, c.rear_wheel);
        EXPECT_EQ(d.turning_wheels()->front, c.front_wheel);
        EXPECT_EQ(frame_of("input off"), tapped + 6);

        step(600);
        // The leaving scene runs on during the fade: the car has just reached its end.
        EXPECT_TRUE(shown(d, on_the_layer(colour, c.colour_start + kDriveOff))) << colour;
        EXPECT_TRUE(shown(d, on_the_layer(sticker, c.sticker_start + kDriveOff))) << sticker;
        EXPECT_EQ(d.turning_wheels()->rear, c.rear_wheel + kDriveOff);
        EXPECT_EQ(d.turning_wheels()->front, c.front_wheel + kDriveOff);
        EXPECT_EQ(frame_of("scene replace LevelScreen fade 1.00"), tapped + 606)
            << "the fade starts 10.1 s after the tap on Next";
        EXPECT_EQ(count_lines("store set car_level int " + std::to_string(c.car + 1)), 1);
    }
}

TEST_F(WashScene, ProgressKeyNeverGoesDown) {
    struct Case {
        int car, stored, written;
    };
    const Case cases[] = {{3, 1, 4}, {2, 6, 6}, {5, 5, 6}, {8, 3, 9}, {8, 9, 9}};
    for (const Case& c : cases) {
        start(c.car, c.stored);
        wash_whole_car(c.car);
        EXPECT_EQ(lines("store"),
                  (std::vector<std::string>{"store set car_level int " + std::to_string(c.written),
                                            "store flush"}))
            << "car " << c.car << " stored " << c.stored;
        EXPECT_EQ(car_level, c.car) << "the car being played stays what it was";
    }
}

TEST_F(WashScene, TheWashCompletesOnceWhenTheLastDropsMoveGoesOnOverDriedDrops) {
    // Every drop but one is dried with the dryer's hit area centred on it; the one left lies
    // apart, so none of those moves touched it. The last move catches it at the edge of the hit
    // area together with drops numbered after it, which are dried already.
    struct Case {
        int car, last;
        Vec2 caught_at;  // the hit area's centre in the last move
    };
    const Case cases[] = {
        {1, 3, {364, 394}}, {2, 2, {223, 491}},  {3, 11, {655, 244}}, {4, 1, {234, 411}},
        {5, 5, {538, 413}}, {7, 16, {417, 279}}, {8, 3, {363, 261}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("car " + std::to_string(c.car) + ", drop " + std::to_string(c.last) + " last");
        Dress_up& d = start(c.car);
        drag_tool(kSoap, spots_of(c.car));
        drag_tool(kShower, spots_of(c.car));
        step(60);  // the drops have grown to full size
        std::vector<Vec2> others = spots_of(c.car);
        others.erase(others.begin() + (c.last - 1));
        down(tool_home(kDryer));
        for (Vec2 s : others) move(finger_over(kDryer, s));

        // The premise: the last drop alone is still wet, and the last move's hit area also
        // covers dried drops numbered after it.
        const int spots = cars::row(c.car).spots.count;
        ASSERT_EQ(spots_waiting(d), 1);
        ASSERT_EQ(d.tool_turn()->spots[0].in_layer,
                  finger_over(kDryer, spots_of(c.car)[c.last - 1]));
        ASSERT_EQ(d.spots_done(), spots - 1);
        const eng::Size hit = d.tool_place(kDryer).reach.size;
        const eng::Rect last_hit(c.caught_at.x - hit.width / 2, c.caught_at.y - hit.height / 2,
                                 hit.width, hit.height);
        // The car's drops, in the order of its spots.
        const std::vector<const eng::Sprite*> drops = sprites_showing(d, "Water_Drop.png");
        ASSERT_TRUE(last_hit.intersects(drops.at(c.last - 1)->bounding_box()));
        int dried_after = 0;
        for (int j = c.last + 1; j <= spots; ++j)
            if (last_hit.intersects(drops.at(j - 1)->bounding_box())) ++dried_after;
        ASSERT_GE(dried_after, 2);

        trace_.clear();
        move(finger_over(kDryer, c.caught_at));
        EXPECT_EQ(tool_in_turn(d), kNoTool) << "washed";
        EXPECT_EQ(lines("audio effect"),
                  std::vector<std::string>{"audio effect Particle_sound.mp3"});
        EXPECT_EQ(lines("store"),
                  (std::vector<std::string>{"store set car_level int " + std::to_string(c.car + 1),
                                            "store flush"}));
        EXPECT_EQ(count_in_dump("Particles toolSuccessDiamonds.plist"), 1);
        EXPECT_EQ(sprites_showing(d, "Next-Button.png").at(0)->running_action_count(), 1)
            << "one pulse of Next";
        for (const eng::Sprite* on_a_stand : buttons_and_stands(d))
            EXPECT_EQ(on_a_stand->running_action_count(), 1) << on_a_stand->picture_name();
        up(finger_over(kDryer, c.caught_at));
    }
}

TEST_F(WashScene, NothingOnTheStandsGrowsBackDuringTheDriveOff) {
    // After the wash the tools shrink away from 2 s to 3 s and the decoration buttons grow in
    // from 3 s to 4 s; Next can be tapped at any time of it.
    struct Case {
        const char* when;
        int frames_after_wash;
    };
    const Case cases[] = {{"before anything moves", 6},
                          {"while the tools shrink", 150},
                          {"while the decoration buttons grow", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Dress_up& d = start(3);
        wash_whole_car(3);
        step(c.frames_after_wash);
        tap(kNextPos);
        step(5);
        ASSERT_TRUE(on_the_road(d));
        step(600);
        for (const eng::Sprite* on_a_stand : buttons_and_stands(d)) {
            EXPECT_EQ(on_a_stand->scale_x(), 0) << on_a_stand->picture_name();
            EXPECT_EQ(on_a_stand->running_action_count(), 0) << on_a_stand->picture_name();
        }
    }
}

TEST_F(WashScene, DoneSpotsDoNotCountAgainAndProgressSurvivesLiftingTheFinger) {
    Dress_up& d = start(1);
    // Spots 2 to 5 lie apart: the soap covers one at a time there.
    const std::vector<Vec2> first = spots_of(1, 2, 4);
    drag_tool(kSoap, first);
    EXPECT_EQ(d.spots_done(), 3);
    EXPECT_EQ(d.tool_place(kSoap).button, tool_home(kSoap)) << "home at the end of the touch";
    EXPECT_EQ(centre(d.tool_place(kSoap).reach), Vec2(48, 650));

    // The soap stays picked: a drag that starts anywhere moves it.
    down({600, 700});
    for (Vec2 s : first) move(s);
    EXPECT_EQ(d.spots_done(), 3);
    const Vec2 fifth = spots_of(1, 5, 5)[0];
    move(fifth);
    EXPECT_EQ(d.spots_done(), 4);
    EXPECT_EQ(d.tool_place(kSoap).button, fifth);
    up(fifth);

    // The shower and dryer wait for their turn: touching them picks nothing.
    down(tool_home(kShower));
    move({300, 300});
    up({300, 300});
    down(tool_home(kDryer));
    up(tool_home(kDryer));
    EXPECT_EQ(d.tool_in_hand(), kSoap);
    EXPECT_FALSE(d.tool_place(kShower).effect.has_value());
    EXPECT_FALSE(d.tool_place(kDryer).effect.has_value());
    EXPECT_EQ(d.tool_place(kShower).button, tool_home(kShower));

    // A car with 37 spots needs every one of them.
    Dress_up& seven = start(7);
    drag_tool(kSoap, spots_of(7, 1, 36));
    EXPECT_EQ(seven.spots_done(), 36);
    EXPECT_EQ(tool_in_turn(seven), kSoap);
    drag_tool(kSoap, spots_of(7, 37, 37));
    EXPECT_EQ(tool_in_turn(seven), kShower);
}

TEST_F(WashScene, PhaseEndingMidDragLeavesTheToolInactiveUnderTheFinger) {
    Dress_up& d = start(6);
    const std::vector<Vec2> spots = spots_of(6);
    down(tool_home(kSoap));
    for (Vec2 s : spots) move(s);
    EXPECT_EQ(tool_in_turn(d), kShower) << "the soap's phase is over";
    move({700, 700});
    move({100, 100});
    EXPECT_EQ(d.tool_place(kSoap).button, spots.back()) << "the finished soap stays put";
    EXPECT_EQ(d.tool_place(kShower).button, tool_home(kShower)) << "the shower is not picked yet";
    EXPECT_EQ(d.spots_done(), 0);
    up({100, 100});
    EXPECT_EQ(d.tool_place(kSoap).button, tool_home(kSoap));

    // Once picked, the shower's water comes back from below the screen with the next drag.
    drag_tool(kShower, spots_of(6, 1, 2));
    const auto water = [&d] { return d.tool_place(kShower).effect; };
    ASSERT_TRUE(water().has_value());
    EXPECT_EQ(*water(), Vec2(100, -2000));
    down({500, 600});
    move({520, 610});
    EXPECT_EQ(*water(), Vec2(485, 630));
    EXPECT_EQ(centre(d.tool_place(kShower).reach), Vec2(485, 635));
    EXPECT_EQ(d.tool_place(kShower).button, Vec2(520, 610));
    up({520, 610});
    EXPECT_EQ(*water(), Vec2(100, -2000));
    EXPECT_EQ(d.spots_done(), 2);

    // Each pick brings a fresh effect: the one before stays parked.
    drag_tool(kShower, {});
    EXPECT_EQ(count_in_dump("Particles shower_particle.plist"), 2);
}

TEST_F(WashScene, NextStartsOneDriveOffAndTheBackKeyIsDeafDuringIt) {
    Dress_up& d = start(2);
    wash_whole_car(2);
    step(60);
    tap(kNextPos);
    const int64_t tapped = frame() - 1;
    tap(kNextPos);  // still within the 0.1 s before the drive-off
    step(10);
    EXPECT_EQ(count_in_dump("Sprite car_1_btn_1_decorate_1.png"), 2) << "two wheels, not four";
    back();
    step(600);
    EXPECT_EQ(lines("scene replace"),
              std::vector<std::string>{"scene replace LevelScreen fade 1.00"});
    EXPECT_EQ(frame_of("scene replace LevelScreen fade 1.00"), tapped + 606);
    // During the drive-off the panel is out of reach and the car body is not shown.
    ASSERT_NE(Setting_Playarea_d, nullptr);
    EXPECT_EQ(Setting_Playarea_d->scale_x(), 0);
    EXPECT_EQ(sprites_showing(d, "Level_screen_car_2.png").at(0)->scale_x(), 0);
}

TEST_F(WashScene, BackKeyBeforeTheDriveOffFadesToCarSelection) {
    struct Case {
        const char* when;
        bool washed;
    };
    for (const Case& c : {Case{"mid-wash", false}, Case{"while decorating", true}}) {
        start(4);
        if (c.washed) {
            wash_whole_car(4);
        } else {
            drag_tool(kSoap, spots_of(4, 1, 5));
        }
        trace_.clear();
        back();
        std::vector<std::string> gate_and_scene;
        for (const std::string& line : trace_.stamped())
            if (line.find(": input") != std::string::npos ||
                line.find(": scene") != std::string::npos)
                gate_and_scene.push_back(line);
        const std::string now = std::to_string(frame()) + ": ";
        EXPECT_EQ(gate_and_scene, (std::vector<std::string>{
                                      now + "input off",
                                      now + "scene replace LevelScreen fade 1.00",
                                      now + "input off",
                                  }))
            << c.when;
        EXPECT_EQ(count_lines("store set car_level int 5"), 0) << c.when;
    }
}

TEST_F(WashScene, DecorationsGoOnTheCarAndDriveOffWithIt) {
    Dress_up& d = start(4);
    wash_whole_car(4);
    step(4 * 60);  // the category buttons grow in after 3 s, over 1 s

    // The drawer's items of the other categories wait far off the screen.
    const auto parked_items = [this] { return count_in_dump("Menu -", "pos=50000.00,500.00"); };
    std::vector<Vec2> row_of_items;
    for (int k = 1; k <= 10; ++k) row_of_items.push_back(Vec2(70 + 100 * (k - 1), 80));
    tap({964, 641});  // tyres
    EXPECT_EQ(d.drawer_category(), kTyres);
    EXPECT_EQ(d.drawer_shown(), 1);
    EXPECT_EQ(d.drawer_items(), row_of_items);
    EXPECT_EQ(parked_items(), 20) << "stickers and paint";
    tap({960, 520});  // stickers, while the drawer is open
    EXPECT_EQ(d.drawer_category(), kStickers);
    EXPECT_EQ(d.drawer_items(), row_of_items);
    EXPECT_EQ(parked_items(), 20) << "tyres and paint";
    EXPECT_EQ(d.drawer_shown(), 1);
    tap({470, 80});  // sticker 5
    step();
    EXPECT_EQ(d.drawer_shown(), 0) << "an item closes the drawer within 0.01 s";
    const wash::Decoration sticker = decoration(d, kStickers);
    EXPECT_EQ(sticker.picture, "carstiker_1_btn_2_decorate_5.png");
    EXPECT_TRUE(sticker.shown);
    EXPECT_TRUE(sticker.chosen);

    tap({964, 641});
    tap({270, 80});  // tyre 3
    EXPECT_EQ(decoration(d, kTyres).picture, "cartire_4_btn_1_decorate_3.png");
    EXPECT_EQ(decoration(d, kTyres).position, Vec2(496, 235)) << "a new picture keeps its place";
    EXPECT_FALSE(decoration(d, kColours).chosen) << "the paint is still the car's own";

    tap({975, 406});  // paint
    tap({945, 700});  // close
    step(29);
    EXPECT_GT(d.drawer_shown(), 0) << "the close button takes 0.5 s";
    step();
    EXPECT_EQ(d.drawer_shown(), 0);
    EXPECT_EQ(count_lines("audio effect Tap.mp3"), 7);

    tap(kNextPos);
    step(5);
    ASSERT_TRUE(d.turning_wheels().has_value());
    EXPECT_EQ(d.turning_wheels()->picture, "car_1_btn_1_decorate_3.png") << "the tyre chosen";
    EXPECT_EQ(decoration(d, kStickers).position, Vec2(-473, 292));
    EXPECT_EQ(decoration(d, kColours).picture, "carcolor_4_btn_3_decorate_2.png");
    EXPECT_FALSE(decoration(d, kTyres).shown) << "the turning wheels take the tyres' place";
}

TEST_F(WashScene, PanelIsBuiltWithTheSoundTheCarSelectionLeft) {
    Dress_up& d = start(1, 1, /*sound_on=*/false);
    ASSERT_NE(Setting_Playarea_d, nullptr);
    EXPECT_EQ(Setting_Playarea_d->parent(), &d);
    EXPECT_EQ(Setting_Playarea_d->position(), Vec2(700, 550));
    EXPECT_EQ(Setting_Playarea_d->local_z_order(), 5000);
    EXPECT_EQ(setting_panel_open_mode, 4);
    EXPECT_EQ(count_in_dump("ImageButton Setting_Sound-Off.png"), 1);
    const auto audio = lines("audio");
    EXPECT_NE(std::find(audio.begin(), audio.end(), "audio effects-volume 0.00"), audio.end());
    EXPECT_NE(std::find(audio.begin(), audio.end(), "audio music-volume 0.00"), audio.end());
}

TEST_F(WashScene, UnderAViewScaleTheWaterAndTheAirLandAtTheNozzle) {
    // The layer is squeezed towards its top edge, so a finger over a point of the car is
    // lower on the screen than that point: at 0.8 it is up to 115 units lower at the bottom.
    constexpr float kScale = 0.8f;
    auto on_screen = [](Vec2 layer) { return Vec2{layer.x, 768 - (768 - layer.y) * kScale}; };
    // Points back in the layer carry the float rounding of the squeeze.
    auto expect_near = [](Vec2 actual, Vec2 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-3);
        EXPECT_NEAR(actual.y, expected.y, 1e-3);
    };
    struct Offsets {
        int tool;
        Vec2 hit_area, effect;  // from the tool's button
    };
    const Offsets tools[] = {{kShower, {-35, 25}, {-35, 20}}, {kDryer, {-75, 0}, {-55, -10}}};
    Dress_up& d = start(2, 1, true, kScale);
    step(3);
    ASSERT_EQ(d.scale_y(), kScale);
    const std::vector<Vec2> spots = spots_of(2);
    down(on_screen(tool_home(kSoap)));
    for (Vec2 s : spots) move(on_screen(s));
    up(on_screen(spots.back()));
    ASSERT_EQ(tool_in_turn(d), kShower);

    for (const Offsets& t : tools) {
        SCOPED_TRACE("tool " + std::to_string(t.tool));
        down(on_screen(tool_home(t.tool)));
        for (Vec2 s : spots) {
            move(on_screen(finger_over(t.tool, s)));
            if (tool_in_turn(d) != t.tool) break;  // the phase is done
            const wash::ToolPlace place = d.tool_place(t.tool);
            expect_near(place.button, finger_over(t.tool, s));
            expect_near(centre(place.reach) - place.button, t.hit_area);
            ASSERT_TRUE(place.effect.has_value());
            expect_near(*place.effect - place.button, t.effect);
        }
        const Vec2 lifted = on_screen(finger_over(t.tool, spots.back()));
        up(lifted);
        // The touch's own log line still gives the screen's point.
        EXPECT_EQ(lines("log").back(), eng::format("log X=%3.0f y=%3.0f", lifted.x, lifted.y));
    }
    // Every spot was reached with the tool held over it: the wash is complete.
    EXPECT_EQ(count_lines("store set car_level int 3"), 1);

    trace_.catch_up();
    director().begin_frame();
    director().touch_began(1, {10, 10});
    director().touch_cancelled(1, {10, 10});
    director().step(1 / 60.f);
    EXPECT_EQ(lines("log").back(), "log touch cancelled");
}

TEST_F(WashScene, AFingerThatGoesWhereTheViewSaysWashesDecoratesAndDrivesOff) {
    // What a reader outside the scene learns of it (the soak plays by it), at view scale 1
    // and squeezed towards the top edge, where the layer's points are not the screen's.
    for (const float scale : {1.0f, 0.8f}) {
        SCOPED_TRACE("view scale " + std::to_string(scale));
        Dress_up& d = start(5, 1, true, scale);
        step(3);
        ASSERT_EQ(d.scale_y(), scale);
        const wash::WashView& view = d;
        const std::vector<Vec2> spots = spots_of(5);
        EXPECT_FALSE(view.leaving());
        EXPECT_FALSE(view.next_on_screen().has_value());
        EXPECT_TRUE(view.drawer_items().empty());
        for (const std::optional<Vec2>& button : view.category_buttons())
            EXPECT_FALSE(button.has_value());

        // Part of the soap's turn, then the rest: only the spots left wait.
        std::optional<wash::ToolTurn> turn = view.tool_turn();
        ASSERT_TRUE(turn.has_value());
        EXPECT_EQ(turn->tool, kSoap);
        ASSERT_EQ(turn->spots.size(), spots.size());
        down(turn->pick_up);
        for (int i = 0; i < 3; ++i) move(turn->spots[i].on_screen);
        up(turn->spots[2].on_screen);
        turn = view.tool_turn();
        ASSERT_TRUE(turn.has_value());
        EXPECT_EQ(turn->tool, kSoap);
        ASSERT_EQ(turn->spots.size(), spots.size() - 3);
        EXPECT_EQ(turn->spots[0].in_layer, spots[3]);

        for (int tool = kSoap; tool <= kDryer; ++tool) {
            ASSERT_TRUE(turn.has_value()) << "tool " << tool;
            EXPECT_EQ(turn->tool, tool);
            EXPECT_EQ(turn->spots.front().in_layer,
                      finger_over(tool, spots[tool == kSoap ? 3 : 0]));
            down(turn->pick_up);
            for (const wash::ToolTurn::Aim& aim : turn->spots) move(aim.on_screen);
            up(turn->spots.back().on_screen);
            turn = view.tool_turn();
        }
        EXPECT_FALSE(turn.has_value()) << "washed";
        EXPECT_EQ(count_lines("store set car_level int 6"), 1);
        ASSERT_TRUE(view.next_on_screen().has_value()) << "Next can be hit at once";

        step(4 * 60);  // the category buttons grow in
        const std::vector<std::optional<Vec2>> categories = view.category_buttons();
        ASSERT_EQ(categories.size(), 3u);
        for (const std::optional<Vec2>& button : categories) ASSERT_TRUE(button.has_value());
        tap(*categories[kTyres - 1]);
        const std::vector<Vec2> items = view.drawer_items();
        ASSERT_EQ(items.size(), 10u);
        tap(items[3 - 1]);
        EXPECT_EQ(decoration(d, kTyres).picture, "cartire_5_btn_1_decorate_3.png");
        step();
        EXPECT_TRUE(view.drawer_items().empty()) << "an item closes the drawer";

        tap(*view.next_on_screen());
        EXPECT_TRUE(view.leaving());
        EXPECT_FALSE(view.driving_off()) << "the drive-off starts 0.1 s after the tap";
        step(6);
        EXPECT_TRUE(view.driving_off());
        EXPECT_TRUE(on_the_road(d));
    }
}

TEST_F(WashScene, ACarNumberOutOfRangeWashesCarOne) {
    for (int car : {0, 9}) {
        Dress_up& d = start(car);
        EXPECT_EQ(lines("log").front(), "log Dress_up: car_level " + std::to_string(car) +
                                            " is not a car from 1 to 8; washing car 1 instead");
        EXPECT_EQ(d.car(), 1);
        EXPECT_EQ(sprites_showing(d, "Level_screen_car_1.png").size(), 1u);
        wash_whole_car(1);
        EXPECT_EQ(lines("store").front(), "store set car_level int 2");
    }
}

// ---- through the real program ----------------------------------------------------------------

int frame_at(const std::string& line) {
    return static_cast<int>(std::lround(std::stod(line.substr(0, line.find(' '))) * 60));
}

TEST(WashFromLaunch, FirstCarWashedOpensTheSecond) {
    const std::string script = std::string(runner_test::kToCarSelection) +
                               "tap 512 384\nwait 14.5\n" + wash_script(1) +
                               "wait 1\ntap 512 630\nwait 11.2\ndump\n";
    const auto run = runner_test::run_carwash(script);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;

    std::vector<std::string> wash_lines;
    int tap_frame = -1, replace_frame = -1;
    for (const std::string& line : run.trace) {
        if (line.find(" audio effect Particle_sound.mp3") != std::string::npos ||
            line.find(" store set car_level") != std::string::npos ||
            line.find(" scene ") != std::string::npos)
            wash_lines.push_back(line.substr(line.find(' ') + 1));
        if (line.find(" log X=512 y=630") != std::string::npos) tap_frame = frame_at(line) - 1;
        if (line.find(" scene replace LevelScreen") != std::string::npos)
            replace_frame = frame_at(line);
    }
    const std::vector<std::string> from_wash(
        std::find(wash_lines.begin(), wash_lines.end(), "scene entered Dress_up"),
        wash_lines.end());
    EXPECT_EQ(from_wash, (std::vector<std::string>{
                             "scene entered Dress_up",
                             "audio effect Particle_sound.mp3",
                             "audio effect Particle_sound.mp3",
                             "audio effect Particle_sound.mp3",
                             "store set car_level int 2",
                             "scene replace LevelScreen fade 1.00",
                             "scene entered LevelScreen",
                         }));
    ASSERT_NE(tap_frame, -1);
    EXPECT_EQ(replace_frame, tap_frame + 606);
    const auto shown = runner_test::last_dump(run.trace);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_NE(shown[1].find("Layer LevelScreen"), std::string::npos) << shown[1];
    EXPECT_NE(runner_test::node_line(shown, "Sprite Level_screen_car_2.png").find("opacity=255"),
              std::string::npos);
}

}  // namespace
