// Sprites from picture names: real sizes, swapped pictures, and missing or broken pictures that
// show nothing and are reported once.

#include "engine/sprite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/engine/test_support.h"

namespace eng {
namespace {

using Lines = std::vector<std::string>;

// Creates sprites from picture files written for the test and checks the size, place and image
// they end up with. The fixture writes two real PNGs and runs a screen that owns the sprites; a
// test adds broken files of its own to the same folder. A picture that cannot be loaded leaves a
// sprite with no image and no size, and the trace tells which names were reported.
class SpriteTest : public test::EngineTest {
  protected:
    void SetUp() override {
        use_pictures({{"car_body.png", 40, 30}, {"car_clean.png", 64, 16}});
        screen_ = run_screen();
    }
    test::ScreenLayer* screen_ = nullptr;
};

TEST_F(SpriteTest, TakesThePicturesSize) {
    Sprite* car = screen_->add_child(Sprite::create("car_body.png"));
    EXPECT_EQ(car->content_size(), Size(40, 30));
    ASSERT_NE(car->image(), nullptr);
    // Four bytes for each pixel, so 40 by 30 gives 4800.
    EXPECT_EQ(car->image()->rgba.size(), 40u * 30u * 4u);
    car->set_position({100, 100});
    const Rect box = car->bounding_box();  // centred on its position
    // Half the size to either side of the centre: 100 - 40 / 2 = 80, and 100 - 30 / 2 = 85 for the
    // lower edge.
    EXPECT_EQ(box.min_x(), 80);
    EXPECT_EQ(box.min_y(), 85);
    EXPECT_TRUE(trace_.texts("asset-missing").empty());
}

TEST_F(SpriteTest, ASwappedPictureKeepsThePlaceAndTakesTheNewSize) {
    Sprite* car = screen_->add_child(Sprite::create("car_body.png"));
    car->set_position({300, 200});
    car->set_scale(2);
    car->set_picture("car_clean.png");
    EXPECT_EQ(car->picture_name(), "car_clean.png");
    EXPECT_EQ(car->content_size(), Size(64, 16));
    EXPECT_EQ(car->position(), Vec2(300, 200));
    EXPECT_EQ(car->scale_x(), 2);
    const Rect box = car->bounding_box();
    // The scale set before the swap applies to the new picture: 64 wide at scale 2 makes 128, so
    // the left edge lies 64 from the centre.
    EXPECT_EQ(box.min_x(), 300 - 64);
    EXPECT_EQ(box.size.width, 128);

    // A failed swap does not keep the old picture, but the sprite and its place stay, and a later
    // good name brings it back.
    car->set_picture("no_such_car.png");
    EXPECT_EQ(car->content_size(), Size(0, 0));
    EXPECT_EQ(car->image(), nullptr);
    EXPECT_EQ(car->position(), Vec2(300, 200));
    car->set_picture("car_body.png");
    EXPECT_EQ(car->content_size(), Size(40, 30));
}

TEST_F(SpriteTest, AMissingOrBrokenPictureShowsNothingAndIsReportedOnce) {
    write_asset("not_a_png.png", "this is text, not a picture");
    write_asset("empty.png", "");
    // A real picture cut off in the middle of its pixels.
    std::ifstream in(assets_dir() + "/car_body.png", std::ios::binary);
    // The extra parentheses around the first iterator matter: without them the line would declare
    // a function instead of reading the file.
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The front half keeps a valid PNG start, so the loader fails only while decoding and not at
    // the first look at the file.
    write_asset("truncated.png", whole.substr(0, whole.size() / 2));
    const std::vector<std::string> kNames = {"Getfree.png", "not_a_png.png", "empty.png",
                                             "truncated.png", ""};
    for (int round = 0; round < 3; ++round) {
        for (const std::string& name : kNames) {
            SCOPED_TRACE(name);
            // A new sprite each time, so reporting once cannot rest on the sprite remembering: the
            // name itself has to be known as missing.
            Sprite* sprite = screen_->add_child(Sprite::create(name));
            EXPECT_EQ(sprite->content_size(), Size(0, 0));
            EXPECT_EQ(sprite->image(), nullptr);
            // The sprite keeps the name it was asked for even though nothing was loaded.
            EXPECT_EQ(sprite->picture_name(), name);
        }
    }
    // Runs frames with the empty sprites on screen, which must add no further reports.
    step_frames(2);
    EXPECT_EQ(trace_.texts("asset-missing"),
              (Lines{"asset-missing Getfree.png", "asset-missing not_a_png.png",
                     "asset-missing empty.png", "asset-missing truncated.png", "asset-missing "}));
    EXPECT_NE(all_platform_logged().find("Getfree.png"), std::string::npos)
        << all_platform_logged();
}

}  // namespace
}  // namespace eng
