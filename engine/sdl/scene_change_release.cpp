/*
 * Releases once per scene change, on the first call that finds the new state with no transition
 * active.
 */
#include "engine/sdl/scene_change_release.h"

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/sdl/renderer.h"

namespace eng {

void SceneChangeRelease::release_after_scene_change(Engine& engine, SdlRenderer& renderer) {
    const Director& director = engine.director();
    const bool in_transition = director.transition_active();
    const bool changed =
        director.running_scene() != last_scene_ || in_transition != was_in_transition_;
    last_scene_ = director.running_scene();
    was_in_transition_ = in_transition;
    if (!changed || in_transition) return;
    // The renderer refers to pictures weakly, so this must come first for their textures to go
    // too.
    engine.pictures().release_unused();
    renderer.release_unused_textures();
}

}  // namespace eng
