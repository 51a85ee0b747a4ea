#pragma once
// The first scene: ten seconds of an animated outdoor picture while the network is probed
// once, then a fade to the main screen.

#include <memory>

#include "app/screen.h"
#include "engine/services/http.h"
#include "engine/sprite.h"

class Loading_Screen : public Screen {
  public:
    static std::unique_ptr<Loading_Screen> create() { return create_screen<Loading_Screen>(); }
    static std::unique_ptr<eng::Scene> createScene() { return scene_with<Loading_Screen>(); }
    ~Loading_Screen() override;

    bool init() override;
    // The class name the trace's scene lines and the scene graph (app/scene_graph.h) know it by.
    static constexpr const char* kClassName = "Loading_Screen";
    const char* class_name() const override { return kClassName; }

    bool on_touch_began(const eng::Touch& touch) override;
    void on_touch_moved(const eng::Touch& touch) override;
    void on_touch_ended(const eng::Touch& touch) override;
    void on_key_released(eng::KeyCode key) override;

    void Replace_scene(float dt);
    // The probe's answer; null when there was none.
    void onHttpRequestCompleted(eng::HttpClient& client, const eng::HttpResponse* response);

  private:
    // This screen's layout rule: (X · W / 768, Y · H / 1024).
    eng::Vec2 place(double x, double y) const;
    eng::Sprite* add_sprite(const char* picture, double x, double y);
    void build_sprites();
    void probe_network();

    double W = 0, H = 0;
    double sx = 0, sy = 0;
    eng::Sprite* background = nullptr;
    eng::Sprite* cloud[4] = {};
    eng::Sprite* tree[4] = {};
    eng::Sprite* bird[4] = {};
    eng::Sprite* title = nullptr;
    eng::Sprite* loading = nullptr;
    eng::Sprite* boy = nullptr;
    eng::Sprite* girl = nullptr;
    eng::HttpRequestId probe_request_ = 0;
};
