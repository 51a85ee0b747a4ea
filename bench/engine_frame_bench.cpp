// One frame of a busy scene: 1,000 nodes each running a repeat-forever action, stepped and
// then walked for their world transforms as drawing would. Beside it, a flat array doing the
// same arithmetic with no engine at all, so the engine's overhead reads as a ratio.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/actions.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/node.h"

namespace {

constexpr int kNodes = 1000;

// Keeps the compiler from dropping the transform walk.
double sum_world_transforms(const eng::Node& node, const eng::Affine& parent) {
    const eng::Affine world = parent.then_inner(node.node_to_parent());
    double sum = world.tx + world.ty;
    for (const auto& child : node.children()) sum += sum_world_transforms(*child, world);
    return sum;
}

void BM_EngineFrame(benchmark::State& state) {
    eng::Application app;
    eng::Director& director = app.engine().director();
    auto scene = eng::Scene::create();
    for (int i = 0; i < kNodes; ++i) {
        auto node = std::make_unique<eng::Node>();
        node->set_content_size({64, 64});
        node->set_anchor_point({0.5, 0.5});
        node->set_position({static_cast<double>(i % 32) * 32, static_cast<double>(i / 32) * 24});
        node->run_action(eng::repeat_forever(
            eng::sequence(eng::move_by(1.0, {40, 0}), eng::move_by(1.0, {-40, 0}))));
        scene->add_child(std::move(node));
    }
    eng::Scene* running = scene.get();
    director.run_with_scene(std::move(scene));
    for (auto _ : state) {
        director.begin_frame();
        director.step(1.0f / 60.0f);
        benchmark::DoNotOptimize(sum_world_transforms(*running, eng::Affine{}));
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_EngineFrame);

struct FlatNode {
    double x, y, start_x, anchor_x, anchor_y, scale, rotation;
    int frame;
};

void BM_FlatArrayFrame(benchmark::State& state) {
    std::vector<FlatNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i)
        nodes[i] = {static_cast<double>(i % 32) * 32,
                    static_cast<double>(i / 32) * 24,
                    static_cast<double>(i % 32) * 32,
                    32,
                    32,
                    1,
                    0,
                    0};
    // The root's transform, composed with each node's as the scene graph does.
    const eng::Affine root{};
    for (auto _ : state) {
        double sum = 0;
        for (FlatNode& n : nodes) {
            // The same back-and-forth slide: 60 frames out, 60 frames back.
            n.frame = (n.frame + 1) % 120;
            const double t = n.frame < 60 ? n.frame / 60.0 : 2.0 - n.frame / 60.0;
            n.x = n.start_x + 40 * t;
            const double r = n.rotation * M_PI / 180.0;
            const double a = std::cos(r) * n.scale, b = -std::sin(r) * n.scale;
            const double c = std::sin(r) * n.scale, d = std::cos(r) * n.scale;
            const eng::Affine local{a,
                                    b,
                                    c,
                                    d,
                                    n.x - (a * n.anchor_x + c * n.anchor_y),
                                    n.y - (b * n.anchor_x + d * n.anchor_y)};
            const eng::Affine world = root.then_inner(local);
            sum += world.tx + world.ty;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_FlatArrayFrame);

}  // namespace

BENCHMARK_MAIN();
