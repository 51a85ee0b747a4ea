#include "app/scene_graph.h"

#include "screens/drive/walk_car.h"
#include "screens/front/loading_screen.h"
#include "screens/front/main_screen.h"
#include "screens/selection/level_screen.h"
#include "screens/wash/dress_up.h"

namespace scenes {

const std::vector<const char*>& SceneGraph::builds(std::string_view screen) const {
    static const std::vector<const char*> kNone;
    for (const ScreenChanges& row : loop)
        if (screen == row.screen) return row.builds;
    return kNone;
}

const SceneGraph& scene_graph() {
    // Each screen's row lists the scenes its code asks the director for: the loading screen's
    // fade, the title's Play and its language popup's choice, car selection's home button,
    // back key, settings panel and a started car, the drive-in's arrival and back key, and the
    // wash's drive-off, back key and settings panel.
    static const SceneGraph kGraph{
        Loading_Screen::kClassName,
        {
            {Loading_Screen::kClassName, {MainScreen::kClassName}},
            {MainScreen::kClassName, {MainScreen::kClassName, LevelScreen::kClassName}},
            {LevelScreen::kClassName,
             {LevelScreen::kClassName, MainScreen::kClassName, Walk_car::kClassName}},
            {Walk_car::kClassName, {Dress_up::kClassName, MainScreen::kClassName}},
            {Dress_up::kClassName, {LevelScreen::kClassName}},
        },
    };
    return kGraph;
}

}  // namespace scenes
