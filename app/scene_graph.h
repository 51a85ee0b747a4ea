#pragma once
// The game's scene graph: the screen launch runs, the screens in the order of the loop a player
// goes round, and which screens each one can build (its changes of scene and its ways back).
// A screen is named by the class name its layer gives (`class_name()`), the name the trace's
// scene lines carry; the screens say their names themselves. Whatever knows the game by its
// screens (the soak, the scripts that play it, the web build's pack order) reads them here.

#include <string_view>
#include <vector>

namespace scenes {

// One screen, and the screens it can build: changing scene, or rebuilt by a layer over it (the
// title by its language popup, car selection by its settings panel).
struct ScreenChanges {
    const char* screen;
    std::vector<const char*> builds;
};

// The screens' places in the loop, which leads from the wash back to car selection.
enum LoopPlace { kLoading, kTitle, kSelection, kDriveIn, kWash, kLoopScreens };

struct SceneGraph {
    // The screen launch runs.
    const char* first;
    // Every screen once, in the order of the loop (LoopPlace).
    std::vector<ScreenChanges> loop;

    // The screens `screen` can build; none for a name that is no screen's.
    const std::vector<const char*>& builds(std::string_view screen) const;
};

// The one scene graph of the game.
const SceneGraph& scene_graph();

}  // namespace scenes
