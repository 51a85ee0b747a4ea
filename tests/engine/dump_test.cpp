// The node tree as text: the line format and the order the runner's dump relies on.

#include "engine/dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/menu.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "tests/engine/test_support.h"

namespace eng {
namespace {

using Lines = std::vector<std::string>;
using test::ScreenLayer;

// Builds small node trees by hand and compares the text of dump_tree with exact strings. Each line
// starts with the node's depth below the node passed in, then its type and name, and a parent
// comes before its children. The first test pins every field of a whole tree, the second only the
// front of a sprite's line while its picture changes.
class DumpTest : public test::EngineTest {};

// Siblings are added with z 0, 0, -10, 20, 15 and expected as -10, 0, 0, 15, 20; the two with
// equal z keep the order they were added in.
TEST_F(DumpTest, LinesInDrawingOrderWithTheirValues) {
    use_pictures({{"Level_screen_car_1.png", 40, 30}, {"home.png", 20, 20}});
    auto scene = Scene::create();
    auto* screen = scene->add_child(std::make_unique<test::ScreenLayer>("LevelScreen"));
    Sprite* car = screen->add_child(Sprite::create("Level_screen_car_1.png"), 0, 3);
    // Two decimals, rounded: 364.006 prints as 364.01.
    car->set_position({-488, 364.006});
    car->set_scale_x(-0.5);
    // Printed as set, not wrapped to 10.
    car->set_rotation(370);
    car->set_opacity(254);
    // Hidden nodes keep their line, and this name is printed though use_pictures does not list it.
    screen->add_child(Sprite::create("missing_badge.png"), 0)->set_visible(false);
    auto* strip = screen->add_child(ColorLayer::create({0, 0, 0}, 0, {11264, 786}), -10);
    strip->set_position({-0.004, 0});  // prints as 0.00, without a minus
    strip->set_rotation(-0.001);
    Menu* menu = screen->add_child(
        Menu::create(ImageButton::create("home.png", "home.png", nullptr)), 20, 8);
    menu->set_position({945, 700});
    menu->button()->set_scale(0.5);
    screen->add_child(ParticleSystem::create("shower.plist"), 15);

    EXPECT_EQ(
        dump_tree(*scene),
        (Lines{
            "0 Scene - pos=0.00,0.00 scale=1.00,1.00 rot=0.00 opacity=255 visible=1 z=0 tag=-1",
            "1 Layer LevelScreen pos=0.00,0.00 scale=1.00,1.00 rot=0.00 opacity=255 visible=1 z=0 "
            "tag=-1",
            "2 ColorLayer - pos=0.00,0.00 scale=1.00,1.00 rot=0.00 opacity=0 visible=1 z=-10 "
            "tag=-1",
            "2 Sprite Level_screen_car_1.png pos=-488.00,364.01 scale=-0.50,1.00 rot=370.00 "
            "opacity=254 visible=1 z=0 tag=3",
            "2 Sprite missing_badge.png pos=0.00,0.00 scale=1.00,1.00 rot=0.00 opacity=255 "
            "visible=0 z=0 tag=-1",
            "2 Particles shower.plist pos=0.00,0.00 scale=1.00,1.00 rot=0.00 opacity=255 "
            "visible=1 z=15 tag=-1",
            "2 Menu - pos=945.00,700.00 scale=1.00,1.00 rot=0.00 opacity=255 visible=1 z=20 "
            "tag=8",
            "3 ImageButton home.png pos=0.00,0.00 scale=0.50,0.50 rot=0.00 opacity=255 visible=1 "
            "z=0 tag=-1",
        }));
}

TEST_F(DumpTest, ASpriteIsNamedByThePictureItShowsNow) {
    ScreenLayer* screen = run_screen();
    Sprite* car = screen->add_child(Sprite::create("car_1.png"));
    car->run_action(animate({"car_1_wash_1.png", "car_1_wash_2.png"}, 0.1));
    // At 60 steps a second 7 steps are about 0.117 s: past the first picture's 0.1 s, short of the
    // second's end at 0.2 s.
    step_frames(7);
    EXPECT_EQ(dump_tree(*car).front().substr(0, 25), "0 Sprite car_1_wash_2.png");
    // No step runs before the next dump, so the unfinished animation gets no turn to change the
    // picture.
    car->set_picture("car_1_clean.png");
    EXPECT_EQ(dump_tree(*car).front().substr(0, 24), "0 Sprite car_1_clean.png");
}

}  // namespace
}  // namespace eng
