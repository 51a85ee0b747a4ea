// What a scene looks like when drawn headless: placement and orientation of pictures, each
// node's own opacity and visibility, drawing order, buttons, animations, particles' blend,
// the exact-fit stretch, and textures shared between sprites.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/actions.h"
#include "engine/layer.h"
#include "engine/menu.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "engine/sprite.h"
#include "tests/display/display_support.h"

namespace display_test {
namespace {

class RenderTest : public DisplayTest {
  protected:
    RenderTest() {
        add_picture("quadrants.png", quadrant_picture(100, 100));
        add_picture("red.png", solid_picture(100, 100, kRed));
        add_picture("green.png", solid_picture(100, 100, kGreen));
        add_picture("blue.png", solid_picture(100, 100, kBlue));
        add_picture("dot.png", solid_picture(8, 8, kWhite));
    }
    // A scene on a dark grey ground, so black shows as a mistake.
    eng::Scene* ground_scene(Rgba ground = {40, 40, 40}) { return show(color_scene(ground)); }
    eng::Sprite* sprite_at(eng::Node* parent, const char* picture, eng::Vec2 at, int z = 0) {
        eng::Sprite* sprite = parent->add_child(eng::Sprite::create(picture), z);
        sprite->set_position(at);
        return sprite;
    }
};

// Where each quarter of the picture lands, 30 units from the sprite's centre at (300, 300).
TEST_F(RenderTest, PicturesAreTurnedScaledAndMirroredAsTheirNodesSay) {
    struct Case {
        const char* what;
        double rotation, scale_x, scale_y;
        Rgba top_left, top_right, bottom_left, bottom_right;
    };
    const Case cases[] = {
        {"as drawn", 0, 1, 1, kRed, kGreen, kBlue, kWhite},
        {"a quarter turn clockwise", 90, 1, 1, kBlue, kRed, kWhite, kGreen},
        {"a half turn", 180, 1, 1, kWhite, kBlue, kGreen, kRed},
        {"mirrored left to right", 0, -1, 1, kGreen, kRed, kWhite, kBlue},
        {"upside down", 0, 1, -1, kBlue, kWhite, kRed, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Scene* scene = ground_scene();
        eng::Sprite* sprite = sprite_at(scene, "quadrants.png", {300, 300});
        sprite->set_rotation(c.rotation);
        sprite->set_scale_x(c.scale_x);
        sprite->set_scale_y(c.scale_y);
        const eng::Image f = frame();
        EXPECT_TRUE(near_color(color_at(f, 270, 330), c.top_left));
        EXPECT_TRUE(near_color(color_at(f, 330, 330), c.top_right));
        EXPECT_TRUE(near_color(color_at(f, 270, 270), c.bottom_left));
        EXPECT_TRUE(near_color(color_at(f, 330, 270), c.bottom_right));
    }
}

TEST_F(RenderTest, AnchorScaleAndParentTransformPlaceThePicture) {
    eng::Scene* scene = ground_scene();
    eng::Node* holder = scene->add_child(std::make_unique<eng::Node>());
    holder->set_position({500, 400});
    holder->set_scale(2);
    // Anchored at its bottom-left corner, 10 units from the holder's origin: at the
    // holder's scale it covers 520..720 × 420..620 of the world.
    eng::Sprite* sprite = sprite_at(holder, "red.png", {10, 10});
    sprite->set_anchor_point({0, 0});
    const eng::Image f = frame();
    EXPECT_TRUE(near_color(color_at(f, 525, 425), kRed));
    EXPECT_TRUE(near_color(color_at(f, 715, 615), kRed));
    EXPECT_TRUE(near_color(color_at(f, 515, 500), {40, 40, 40}));
    EXPECT_TRUE(near_color(color_at(f, 725, 500), {40, 40, 40}));
}

TEST_F(RenderTest, OpacityIsEachNodesOwnAndHiddenNodesTakeTheirChildren) {
    eng::Scene* scene = ground_scene({0, 0, 0});
    sprite_at(scene, "red.png", {100, 600});
    eng::Sprite* clear = sprite_at(scene, "red.png", {300, 600});
    clear->set_opacity(0);
    eng::Sprite* half = sprite_at(scene, "red.png", {500, 600});
    half->set_opacity(128);
    // A see-through colour layer carries a picture that is not faded with it.
    eng::ColorLayer* panel = scene->add_child(eng::ColorLayer::create({0, 0, 255}, 0, {200, 200}));
    panel->set_position({600, 100});
    sprite_at(panel, "green.png", {100, 100});
    // A hidden parent takes its visible child with it.
    eng::Node* hidden = scene->add_child(std::make_unique<eng::Node>());
    hidden->set_visible(false);
    sprite_at(hidden, "green.png", {100, 200});

    const eng::Image f = frame();
    EXPECT_TRUE(near_color(color_at(f, 100, 600), kRed));
    EXPECT_TRUE(near_color(color_at(f, 300, 600), kBlack));
    EXPECT_TRUE(near_color(color_at(f, 500, 600), {128, 0, 0}));
    EXPECT_TRUE(near_color(color_at(f, 700, 200), kGreen));
    EXPECT_TRUE(near_color(color_at(f, 610, 110), kBlack)) << "the transparent layer itself";
    EXPECT_TRUE(near_color(color_at(f, 100, 200), kBlack));

    panel->set_opacity(255);
    EXPECT_TRUE(near_color(color_at(frame(), 610, 110), kBlue));
}

TEST_F(RenderTest, ChildrenDrawByZThenOrderAddedAroundTheirParent) {
    eng::Scene* scene = ground_scene();
    // Each parent is red; overlapping children at the parent's centre show which is on top.
    struct Case {
        const char* what;
        int first_z, second_z;
        Rgba on_top;
    };
    const Case cases[] = {
        {"behind the parent", -1, -2, kRed},
        {"in front, equal z: the later one", 1, 1, kBlue},
        {"in front, lower z first", 2, 1, kGreen},
        {"one behind, one in front", -1, 1, kBlue},
    };
    double x = 150;
    for (const Case& c : cases) {
        eng::Sprite* parent = sprite_at(scene, "red.png", {x, 400});
        sprite_at(parent, "green.png", {50, 50}, c.first_z);
        sprite_at(parent, "blue.png", {50, 50}, c.second_z);
        x += 220;
    }
    const eng::Image f = frame();
    x = 150;
    for (const Case& c : cases) {
        EXPECT_TRUE(near_color(color_at(f, x, 400), c.on_top)) << c.what;
        x += 220;
    }
}

TEST_F(RenderTest, AHeldButtonShowsItsPressedPicture) {
    eng::Scene* scene = ground_scene();
    eng::Menu* menu =
        scene->add_child(eng::Menu::create(eng::ImageButton::create("red.png", "green.png", {})));
    EXPECT_TRUE(near_color(color_at(frame(), 512, 384), kRed));
    menu->button()->set_held(true);
    EXPECT_TRUE(near_color(color_at(frame(), 512, 384), kGreen));
}

TEST_F(RenderTest, AFrameAnimationChangesTheDrawnPicture) {
    eng::Scene* scene = ground_scene();
    eng::Sprite* sprite = sprite_at(scene, "red.png", {512, 384});
    sprite->run_action(eng::animate({"green.png", "blue.png"}, 0.5));
    step(1);
    EXPECT_TRUE(near_color(color_at(frame(), 512, 384), kGreen));
    step(30);
    EXPECT_TRUE(near_color(color_at(frame(), 512, 384), kBlue));
}

// A picture as large as the screen, at every point of a grid: large triangles are where a
// software rasteriser's sums run out.
TEST_F(RenderTest, AFullScreenPictureIsDrawnWhole) {
    add_picture("screen.png", quadrant_picture(1024, 768));
    sprite_at(ground_scene(), "screen.png", {512, 384});
    const eng::Image f = frame();
    for (double x = 64; x < 1024; x += 128)
        for (double y = 48; y < 768; y += 96)
            EXPECT_TRUE(near_color(color_at(f, x, y), expected_quadrant(x, y)))
                << "at " << x << ", " << y;
}

// A phone's drawing device is made anew when its app comes back: the textures made before are
// gone, and the next frame makes each picture's again.
TEST_F(RenderTest, TexturesAreMadeAgainAfterTheDrawingDeviceIsReset) {
    sprite_at(ground_scene(), "red.png", {512, 384});
    EXPECT_TRUE(near_color(color_at(frame(), 512, 384), kRed));
    const std::size_t textures = renderer_->texture_count();
    ASSERT_GT(textures, 0u);
    const long long made = renderer_->textures_made();
    frame();
    EXPECT_EQ(renderer_->textures_made(), made) << "a picture's texture is made once";
    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&reset);
    EXPECT_TRUE(near_color(color_at(frame(), 512, 384), kRed)) << "drawn from new textures";
    EXPECT_EQ(renderer_->textures_made(), made + static_cast<long long>(textures));
    EXPECT_EQ(renderer_->texture_count(), textures);
}

TEST_F(RenderTest, MissingPicturesDrawNothing) {
    eng::Scene* scene = ground_scene();
    sprite_at(scene, "no-such-picture.png", {512, 384});
    EXPECT_TRUE(near_color(color_at(frame(), 512, 384), {40, 40, 40}));
}

// One particle a frame at one spot, grey (51) on a grey (100) ground: blended it covers the
// ground with its own grey, added it lightens it.
TEST_F(RenderTest, ParticlesDrawWithTheBlendOfTheirFile) {
    const auto definition = [](int destination) {
        return "<plist><dict>"
               "<key>maxParticles</key><real>60</real>"
               "<key>particleLifespan</key><real>1</real>"
               "<key>startParticleSize</key><real>64</real>"
               "<key>startColorRed</key><real>0.2</real><key>startColorGreen</key><real>0.2</real>"
               "<key>startColorBlue</key><real>0.2</real><key>startColorAlpha</key><real>1</real>"
               "<key>finishColorRed</key><real>0.2</real><key>finishColorGreen</key><real>0.2</"
               "real>"
               "<key>finishColorBlue</key><real>0.2</real><key>finishColorAlpha</key><real>1</real>"
               "<key>blendFuncSource</key><integer>770</integer>"
               "<key>blendFuncDestination</key><integer>" +
               std::to_string(destination) +
               "</integer>"
               "<key>textureFileName</key><string>dot.png</string>"
               "</dict></plist>";
    };
    write_asset("blended.plist", definition(771));
    write_asset("added.plist", definition(1));
    eng::Scene* scene = ground_scene({100, 100, 100});
    scene->add_child(eng::ParticleSystem::create("blended.plist"))->set_position({300, 384});
    scene->add_child(eng::ParticleSystem::create("added.plist"))->set_position({700, 384});
    step(10);
    const eng::Image f = frame();
    EXPECT_TRUE(near_color(color_at(f, 300, 384), {51, 51, 51}));
    EXPECT_GT(color_at(f, 700, 384).r, 140);
    EXPECT_TRUE(near_color(color_at(f, 500, 384), {100, 100, 100}));
}

TEST_F(RenderTest, TheDesignSpaceIsStretchedToTheWholeOutputOnEachAxis) {
    eng::Scene* scene = ground_scene();
    sprite_at(scene, "quadrants.png", {50, 718});  // the top-left corner
    sprite_at(scene, "blue.png", {974, 50});       // the bottom-right corner
    const std::optional<eng::Image> f = renderer_->capture_frame(director(), 300, 600);
    ASSERT_TRUE(f.has_value());
    ASSERT_EQ(f->width, 300);
    ASSERT_EQ(f->height, 600);
    // 100 units become 100·300/1024 ≈ 29 pixels across and 100·600/768 ≈ 78 down.
    EXPECT_TRUE(near_color(color_at(*f, 5, 763), kRed));
    EXPECT_TRUE(near_color(color_at(*f, 95, 673), kWhite));
    EXPECT_TRUE(near_color(color_at(*f, 1019, 5), kBlue));
    EXPECT_TRUE(near_color(color_at(*f, 512, 384), {40, 40, 40}));
}

TEST_F(RenderTest, PicturesShareOneTextureUntilNoSceneHoldsThem) {
    eng::Scene* scene = ground_scene();
    for (int i = 0; i < 5; ++i) sprite_at(scene, "red.png", {100.0 + 150 * i, 384});
    frame();
    EXPECT_EQ(renderer_->texture_count(), 1u);

    show(color_scene(kBlack));
    step(1);  // the old scene goes at the end of the frame
    engine().pictures().release_unused();
    renderer_->release_unused_textures();
    EXPECT_EQ(renderer_->texture_count(), 0u);
}

// A scene's pictures, hidden ones too, can go up before its first frame, a few at a time, and
// that frame then makes no texture of its own.
TEST_F(RenderTest, APreparedSceneIsDrawnWithTheTexturesMadeAhead) {
    eng::Scene* scene = ground_scene();
    sprite_at(scene, "red.png", {100, 100});
    sprite_at(scene, "green.png", {300, 100});
    sprite_at(scene, "blue.png", {500, 100})->set_visible(false);
    sprite_at(scene, "red.png", {700, 100});
    EXPECT_FALSE(renderer_->prepare_textures(*scene, 2)) << "one is left";
    EXPECT_EQ(renderer_->texture_count(), 2u);
    EXPECT_TRUE(renderer_->prepare_textures(*scene, 2));
    EXPECT_EQ(renderer_->texture_count(), 3u);
    frame();
    EXPECT_EQ(renderer_->texture_count(), 3u);
    EXPECT_TRUE(renderer_->prepare_textures(*scene, 0)) << "nothing left to make";
}

// Whatever a node's transform, a frame is drawn with bounded work: what lies off the frame or
// cannot be placed is left out, and a picture blown up past the frame is cut down to it (a
// scale of 1e8 once asked the software renderer's splitting for 15 GB, 1e30 overflowed the
// stack).
TEST_F(RenderTest, AnyTransformDrawsAFrameAndShowsWhatIsOnIt) {
    const double kNaN = std::nan("");
    const double kInfinity = HUGE_VAL;
    struct Case {
        const char* what;
        eng::Vec2 position;
        double scale, rotation;
        bool covers_the_frame;  // else only the ground shows
    };
    const Case cases[] = {
        {"a hundred million times over the centre", {512, 384}, 1e8, 0, true},
        {"1e30 times, turned", {512, 384}, 1e30, 30, true},
        {"1e300 times, a corner off the frame", {-40, 900}, 1e300, 0, true},
        {"ten million times, its edge just past the frame", {512, -5e8}, 1e7, 0, false},
        {"far off the frame", {1e30, -1e30}, 1, 0, false},
        {"scaled past what a number holds", {512, 384}, 1e308, 0, false},
        {"scaled by not a number", {512, 384}, kNaN, 0, false},
        {"turned by not a number", {512, 384}, 2, kNaN, false},
        {"at an infinite place", {kInfinity, 384}, 1, 0, false},
    };
    const Rgba ground{40, 40, 40};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Scene* scene = ground_scene(ground);
        eng::Sprite* sprite = sprite_at(scene, "red.png", c.position);
        sprite->set_scale(c.scale);
        sprite->set_rotation(c.rotation);
        const eng::Image f = frame();
        for (const eng::Vec2 at : {eng::Vec2{512, 384}, eng::Vec2{3, 3}, eng::Vec2{1020, 765}})
            EXPECT_TRUE(near_color(color_at(f, at.x, at.y), c.covers_the_frame ? kRed : ground))
                << "at " << at.x << "," << at.y;
    }
}

TEST(DrawList, ParticleFilesBlendFactorsNameTheBlend) {
    struct Case {
        int source, destination;
        eng::BlendMode blend;
    };
    const Case cases[] = {
        {770, 771, eng::BlendMode::Alpha},  {1, 771, eng::BlendMode::Alpha},
        {770, 1, eng::BlendMode::Additive}, {1, 1, eng::BlendMode::Additive},
        {774, 0, eng::BlendMode::Multiply}, {0, 768, eng::BlendMode::Multiply},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::blend_mode_from_gl(c.source, c.destination), c.blend)
            << c.source << "/" << c.destination;
}

}  // namespace
}  // namespace display_test
