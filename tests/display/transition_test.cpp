// Each transition drawn as its name says, from a red scene to a blue one, at a quarter, half
// and three quarters of its time, and the new scene alone once it is over.

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/director.h"
#include "engine/layer.h"
#include "engine/sprite.h"
#include "tests/display/display_support.h"

namespace display_test {
namespace {

using eng::Transition;

struct Probe {
    double x, y;  // design units
    Rgba color;
};

struct Case {
    const char* what;
    Transition kind;
    double seconds;
    int frames;  // stepped since the change was asked for
    std::vector<Probe> probes;
};

const Rgba kHalfRed{128, 0, 0}, kHalfBlue{0, 0, 128};

const Case kCases[] = {
    {"fade: the old scene darkens", Transition::Fade, 1, 15, {{512, 384, kHalfRed}}},
    {"fade: black half-way", Transition::Fade, 1, 30, {{512, 384, kBlack}, {50, 50, kBlack}}},
    {"fade: the new scene comes out of black", Transition::Fade, 1, 45, {{512, 384, kHalfBlue}}},
    {"cross-fade: half of each", Transition::CrossFade, 1, 30, {{512, 384, {128, 0, 128}}}},
    {"cross-fade over 2 s: a quarter in after 0.5 s",
     Transition::CrossFade,
     2,
     30,
     {{512, 384, {191, 0, 64}}}},
    {"horizontal flip: the old scene turns, narrower",
     Transition::FlipX,
     1,
     15,
     {{512, 384, kRed}, {950, 384, kBlack}}},
    {"horizontal flip: edge-on half-way",
     Transition::FlipX,
     1,
     30,
     {{300, 384, kBlack}, {700, 384, kBlack}}},
    {"horizontal flip: the new scene turns in",
     Transition::FlipX,
     1,
     45,
     {{512, 384, kBlue}, {100, 384, kBlack}}},
    {"angular flip: the off-axis corner leaves first",
     Transition::FlipAngular,
     1,
     15,
     {{512, 384, kRed}, {40, 730, kBlack}}},
    {"angular flip: edge-on about the diagonal half-way",
     Transition::FlipAngular,
     1,
     30,
     {{200, 600, kBlack}, {824, 168, kBlack}}},
    {"angular flip: the new scene turns in",
     Transition::FlipAngular,
     1,
     45,
     {{512, 384, kBlue}, {40, 730, kBlack}}},
    {"fade-down tiles: the top row's tiles shrink and fade",
     Transition::FadeDownTiles,
     1,
     15,
     {{32, 736, {96, 0, 159}}, {3, 765, kBlue}, {512, 20, kRed}}},
    {"fade-down tiles: gone from the top, still there at the bottom",
     Transition::FadeDownTiles,
     1,
     30,
     {{512, 740, kBlue}, {512, 20, kRed}}},
    {"radial wipe: to 3 o'clock",
     Transition::RadialCW,
     1,
     15,
     {{800, 600, kBlue}, {200, 600, kRed}, {800, 150, kRed}}},
    {"radial wipe: to 6 o'clock",
     Transition::RadialCW,
     1,
     30,
     {{800, 150, kBlue}, {200, 150, kRed}, {200, 600, kRed}}},
    {"radial wipe: to 9 o'clock",
     Transition::RadialCW,
     1,
     45,
     {{200, 150, kBlue}, {200, 600, kRed}}},
};

class TransitionTest : public DisplayTest {
  protected:
    void start(Transition kind, double seconds) {
        show(color_scene(kRed));
        step(1);
        ASSERT_TRUE(director().replace_scene([] { return color_scene(kBlue); }, kind, seconds));
    }
    void finish() {
        while (director().transition_active()) step(1);
    }
};

TEST_F(TransitionTest, EachTransitionLooksAsItsNameSays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        start(c.kind, c.seconds);
        step(c.frames);
        ASSERT_TRUE(director().transition_active());
        const eng::Image f = frame();
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near_color(color_at(f, p.x, p.y), p.color, 12))
                << "at " << p.x << ", " << p.y;
        finish();
    }
}

// The old scene, a full-screen picture, stays whole where the hand has not yet been.
TEST_F(TransitionTest, TheOldScenesPictureIsWholeWhereItStillShows) {
    add_picture("screen.png", quadrant_picture(1024, 768));
    auto old_scene = eng::Scene::create();
    old_scene->add_child(eng::Sprite::create("screen.png"))->set_position({512, 384});
    show(std::move(old_scene));
    step(1);
    ASSERT_TRUE(
        director().replace_scene([] { return color_scene(kBlack); }, Transition::RadialCW, 1));
    step(15);  // the hand at 3 o'clock: the top-right quarter is the new scene's
    const eng::Image f = frame();
    for (double x = 64; x < 1024; x += 128) {
        for (double y = 48; y < 768; y += 96) {
            if (x > 512 && y > 384) continue;
            EXPECT_TRUE(near_color(color_at(f, x, y), expected_quadrant(x, y)))
                << "at " << x << ", " << y;
        }
    }
}

TEST_F(TransitionTest, OnceOverOnlyTheNewSceneIsDrawn) {
    for (Transition kind :
         {Transition::Fade, Transition::CrossFade, Transition::FlipX, Transition::FlipAngular,
          Transition::FadeDownTiles, Transition::RadialCW}) {
        SCOPED_TRACE(eng::transition_name(kind));
        start(kind, 1);
        step(59);
        EXPECT_TRUE(director().transition_active());
        step(1);
        ASSERT_FALSE(director().transition_active());
        const eng::Image f = frame();
        for (const Probe& p : {Probe{5, 5, kBlue}, Probe{512, 384, kBlue}, Probe{1019, 763, kBlue},
                               Probe{5, 763, kBlue}, Probe{1019, 5, kBlue}})
            EXPECT_TRUE(near_color(color_at(f, p.x, p.y), p.color)) << "at " << p.x << ", " << p.y;
    }
}

// A scene's texture is kept while the scene looks the same, and drawn again as soon as it
// does not, in either direction: a change undone shows undone.
TEST_F(TransitionTest, AChangedSceneIsDrawnAfreshAndAStillOneOnce) {
    struct Changing {
        Transition kind;
        bool leaving;  // change the old scene, else the new one
        int frames;
        Rgba before, changed;
    };
    const Changing cases[] = {
        {Transition::CrossFade, false, 30, {128, 0, 128}, {128, 128, 0}},
        {Transition::FlipX, true, 15, kRed, kGreen},
        {Transition::FadeDownTiles, true, 30, kRed, kGreen},  // at the bottom, still old
        {Transition::RadialCW, false, 15, kBlue, kGreen},     // at the top right, new
    };
    for (const Changing& c : cases) {
        SCOPED_TRACE(eng::transition_name(c.kind));
        start(c.kind, 1);
        step(c.frames);
        const double x = c.kind == Transition::RadialCW ? 800 : 512;
        const double y = c.kind == Transition::FadeDownTiles ? 20 : 600;
        EXPECT_TRUE(near_color(color_at(frame(), x, y), c.before, 12));
        // Drawn again unchanged, only the captured frame itself changes the render target.
        const long long switches = renderer_->render_target_switches();
        EXPECT_TRUE(near_color(color_at(frame(), x, y), c.before, 12));
        EXPECT_EQ(renderer_->render_target_switches() - switches, 2);

        eng::Scene* changed = c.leaving ? director().leaving_scene() : director().running_scene();
        ASSERT_NE(changed, nullptr);
        eng::Node* green = changed->add_child(eng::ColorLayer::create({0, 255, 0}, 255));
        EXPECT_TRUE(near_color(color_at(frame(), x, y), c.changed, 12));
        green->set_visible(false);
        EXPECT_TRUE(near_color(color_at(frame(), x, y), c.before, 12));
        finish();
    }
}

// A driver that lost what its render targets held (a device reset) has them drawn afresh,
// however still the scenes.
TEST_F(TransitionTest, ScenesAreDrawnAfreshAfterTheDriverLostItsTargets) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    start(Transition::CrossFade, 1);
    step(30);
    long long switches = renderer_->render_target_switches();
    frame();
    const long long first_frames = renderer_->render_target_switches() - switches;
    switches = renderer_->render_target_switches();
    frame();
    EXPECT_EQ(renderer_->render_target_switches() - switches, 2) << "only the capture's own";
    SDL_Event reset{};
    reset.type = SDL_RENDER_TARGETS_RESET;
    SDL_PushEvent(&reset);
    switches = renderer_->render_target_switches();
    EXPECT_TRUE(near_color(color_at(frame(), 512, 384), {128, 0, 128}, 12));
    EXPECT_EQ(renderer_->render_target_switches() - switches, first_frames);
    SDL_FlushEvent(SDL_RENDER_TARGETS_RESET);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    finish();
}

}  // namespace
}  // namespace display_test
