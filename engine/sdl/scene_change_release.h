#pragma once
// A window's textures and decoded pictures for the scene it has left: kept through the
// transition, which still draws the old scene, and let go once the new scene runs alone.

namespace eng {

class Engine;
class Scene;
class SdlRenderer;

class SceneChangeRelease {
  public:
    // Called once a frame; releases what nothing holds when a scene change has just finished.
    void release_after_scene_change(Engine& engine, SdlRenderer& renderer);

  private:
    const Scene* last_scene_ = nullptr;
    bool was_in_transition_ = false;
};

}  // namespace eng
