// The game's scene graph (app/scene_graph.h) against the game: launch runs its first screen,
// its screens are the screens' own classes in the loop's order, and a finger that takes every
// way between screens takes exactly the graph's changes, no more and no fewer. What plays the
// game by the graph (the web build's pack order, the soak) relies on all three.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/scene_graph.h"
#include "engine/log.h"
#include "layout/layout.h"
#include "screens/drive/walk_car.h"
#include "screens/front/loading_screen.h"
#include "screens/front/main_screen.h"
#include "screens/selection/level_screen.h"
#include "screens/shared/settings_panel.h"
#include "screens/wash/dress_up.h"
#include "tests/runner/run_support.h"

namespace {

using Change = std::pair<std::string, std::string>;

std::string tap(eng::Vec2 p) {
    return eng::format("tap %.0f %.0f\n", p.x, p.y);
}

// The graph's changes of scene, as (from, to).
std::set<Change> changes_in_the_graph() {
    std::set<Change> all;
    for (const scenes::ScreenChanges& row : scenes::scene_graph().loop)
        for (const char* next : row.builds) all.insert({row.screen, next});
    return all;
}

// The changes of scene a run made, as (from, to): each request the director accepted, from the
// scene entered last.
std::set<Change> changes_made(const std::vector<std::string>& trace) {
    std::set<Change> made;
    std::string running;
    for (const std::string& payload : runner_test::events_of(trace, "scene")) {
        std::istringstream words(payload);
        std::string what, screen;
        words >> what >> screen;
        if (what == "entered" || what == "run") running = screen;
        if (what == "replace") made.insert({running, screen});
    }
    return made;
}

TEST(SceneGraph, NamesEveryScreenOnceByItsOwnClassInTheLoopsOrder) {
    const scenes::SceneGraph& graph = scenes::scene_graph();
    struct Place {
        scenes::LoopPlace place;
        const char* screen;
    };
    const Place places[] = {
        {scenes::kLoading, Loading_Screen::kClassName}, {scenes::kTitle, MainScreen::kClassName},
        {scenes::kSelection, LevelScreen::kClassName},  {scenes::kDriveIn, Walk_car::kClassName},
        {scenes::kWash, Dress_up::kClassName},
    };
    ASSERT_EQ(graph.loop.size(), static_cast<size_t>(scenes::kLoopScreens));
    for (const Place& p : places) EXPECT_STREQ(graph.loop[p.place].screen, p.screen);
    EXPECT_STREQ(graph.first, Loading_Screen::kClassName);
    std::set<std::string> screens;
    for (const scenes::ScreenChanges& row : graph.loop) screens.insert(row.screen);
    EXPECT_EQ(screens.size(), graph.loop.size()) << "each screen once";
    for (const auto& [from, to] : changes_in_the_graph())
        EXPECT_EQ(screens.count(to), 1u) << from << " builds " << to << ", which has no row";
    EXPECT_TRUE(graph.builds("Car_wash").empty()) << "a name that is no screen's builds nothing";
}

TEST(SceneGraph, LaunchRunsTheFirstScreenAndEveryWayBetweenScreensIsOneOfTheGraphs) {
    const eng::Vec2 play = layout::kTitlePlay;
    const eng::Vec2 car = layout::kSelectionCar;
    std::string script = "wait 11\n";
    // The title's language popup builds the title again.
    script += tap(layout::kTitleLanguageButton) + "wait 2.2\n" + tap(layout::kLanguageButtons[0]) +
              "wait 1\n";
    script += tap(play) + "wait 1.5\n";
    // Car selection's settings panel builds a fresh car selection; its home button, and the
    // back key, go back to the title.
    script += tap(LevelScreen::settings_panel_button(SettingsPanel::kSettings)) + "wait 1.5\n" +
              tap(LevelScreen::settings_panel_button(SettingsPanel::kHome)) + "wait 2\n";
    script += tap(layout::kSelectionHome) + "wait 1.5\n" + tap(play) + "wait 1.5\n";
    script += "back\nwait 1.5\n" + tap(play) + "wait 1.5\n";
    // The drive-in goes back to the title with the back key, or on to the wash.
    script += tap(car) + "wait 3\nback\nwait 1.5\n" + tap(play) + "wait 1.5\n";
    script += tap(car) + "wait 14.5\n";
    // The wash's settings panel goes back to car selection.
    script += tap(Dress_up::settings_panel_button(SettingsPanel::kSettings)) + "wait 1.5\n" +
              tap(Dress_up::settings_panel_button(SettingsPanel::kHome)) + "wait 2\n";

    const runner_test::RunResult run = runner_test::run_carwash(script);
    ASSERT_EQ(run.exit_status, 0) << run.stderr_text;
    const std::vector<std::string> scenes = runner_test::events_of(run.trace, "scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.front(), std::string("run ") + scenes::scene_graph().first);
    EXPECT_EQ(changes_made(run.trace), changes_in_the_graph());
}

}  // namespace
