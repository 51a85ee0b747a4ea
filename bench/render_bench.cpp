// One frame of a 300-sprite scene drawn by our renderer, beside the very same quads sent
// straight to SDL's renderer (vertices made once, one call per run of one picture): the floor.
// The ratio of the two is what the scene graph, the draw list and the batching cost.
// Also: the time from start to the first drawn frame of the game itself.
//
// The software renderer on an offscreen surface is always measured; with an X display the
// window's renderer (SDL's choice) is measured too.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_output.h"
#include "desktop/program_backends.h"
#include "desktop/window.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/layer.h"
#include "engine/pictures.h"
#include "engine/render.h"
#include "engine/sdl/renderer.h"
#include "engine/sprite.h"
#include "runner/options.h"
#include "runner/runner.h"

namespace {

constexpr int kSprites = 300;
constexpr int kPictures = 6;

class GeneratedPictures final : public eng::ImageLoader {
  public:
    std::shared_ptr<const eng::Image> load(const std::string& path, std::size_t) override {
        const std::string name = std::filesystem::path(path).filename().string();
        const int index = name.empty() ? 0 : name[0] - 'a';
        auto image = std::make_shared<eng::Image>();
        image->width = image->height = 48 + 8 * index;
        for (int i = 0; i < image->width * image->height; ++i)
            image->rgba.insert(image->rgba.end(),
                               {static_cast<std::uint8_t>(40 * index), 120, 200,
                                static_cast<std::uint8_t>(i % 7 == 0 ? 0 : 255)});
        return image;
    }
};

// 300 sprites of six pictures, in runs of ten of one picture as a screen's pieces come,
// turned and scaled a little, all over the screen.
std::unique_ptr<eng::Scene> busy_scene() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, 1024), y(0, 768), turn(-30, 30), scale(0.7, 1.4);
    auto scene = eng::Scene::create();
    scene->add_child(eng::ColorLayer::create({90, 160, 220}, 255));
    for (int i = 0; i < kSprites; ++i) {
        const std::string picture(1, static_cast<char>('a' + (i / 10) % kPictures));
        eng::Sprite* sprite = scene->add_child(eng::Sprite::create(picture + ".png"));
        sprite->set_position({x(random), y(random)});
        sprite->set_rotation(turn(random));
        sprite->set_scale(scale(random));
    }
    return scene;
}

struct BenchScene {
    eng::Application app;
    BenchScene() {
        eng::Engine& engine = app.engine();
        engine.pictures().set_loader(std::make_unique<GeneratedPictures>());
        engine.director().set_design_resolution({1024, 768}, eng::ResolutionPolicy::ExactFit);
        engine.director().run_with_scene(busy_scene());
    }
    eng::Director& director() { return app.engine().director(); }
};

void BM_OurRenderer(benchmark::State& state) {
    auto output = bench::Output::make(state.range(0) != 0, "render bench");
    if (!output) return state.SkipWithError("no such renderer here");
    BenchScene scene;
    eng::SdlRenderer& renderer = output->renderer();
    renderer.draw_frame(scene.director());  // textures are made once, before timing
    for (auto _ : state) {
        renderer.draw_frame(scene.director());
        output->finish();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

// Our share alone: the draw list of the scene, walked from the scene graph.
void BM_BuildDrawList(benchmark::State& state) {
    BenchScene scene;
    eng::DrawList list;
    for (auto _ : state) {
        list.clear();
        eng::append_to_draw_list(*scene.director().running_scene(), &list);
        benchmark::DoNotOptimize(list.quads.data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

// The same frame with nothing of ours in the way: the quads' vertices, batches and textures
// made beforehand, then cleared and sent to SDL as they are.
void BM_SdlFloor(benchmark::State& state) {
    auto output = bench::Output::make(state.range(0) != 0, "render bench");
    if (!output) return state.SkipWithError("no such renderer here");
    BenchScene scene;
    SDL_Renderer* sdl = output->renderer().sdl_renderer();
    eng::DrawList list;
    eng::append_to_draw_list(*scene.director().running_scene(), &list);

    struct Run {
        SDL_Texture* texture = nullptr;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    std::vector<Run> runs;
    std::vector<SDL_Texture*> textures;
    const eng::Image* last = reinterpret_cast<const eng::Image*>(1);
    constexpr SDL_FPoint kUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const eng::Quad& quad : list.quads) {
        if (quad.image.get() != last) {
            Run run;
            if (quad.image) {
                run.texture =
                    SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                      quad.image->width, quad.image->height);
                SDL_UpdateTexture(run.texture, nullptr, quad.image->rgba.data(),
                                  quad.image->width * 4);
                SDL_SetTextureBlendMode(run.texture, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(run.texture, SDL_ScaleModeLinear);
                textures.push_back(run.texture);
            }
            runs.push_back(std::move(run));
            last = quad.image.get();
        }
        Run& run = runs.back();
        const int first = static_cast<int>(run.vertices.size());
        const SDL_Color color{quad.color.r, quad.color.g, quad.color.b, quad.color.a};
        for (int i = 0; i < 4; ++i)
            run.vertices.push_back({{static_cast<float>(quad.corners[i].x),
                                     static_cast<float>(768 - quad.corners[i].y)},
                                    color,
                                    kUv[i]});
        run.indices.insert(run.indices.end(),
                           {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
        SDL_RenderClear(sdl);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        for (const Run& run : runs)
            SDL_RenderGeometry(sdl, run.texture, run.vertices.data(),
                               static_cast<int>(run.vertices.size()), run.indices.data(),
                               static_cast<int>(run.indices.size()));
        output->finish();
    }
    for (SDL_Texture* texture : textures) SDL_DestroyTexture(texture);
    state.SetItemsProcessed(state.iterations() * kSprites);
}

BENCHMARK(BM_OurRenderer)->ArgName("window")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlFloor)->ArgName("window")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One picture over the frame's centre blown up by 10^N: past the frame it is cut down to it, so
// a frame costs about what a full-screen picture does however large the scale.
void BM_PictureBlownUp(benchmark::State& state) {
    auto output = bench::Output::make(false, "render bench");
    if (!output) return state.SkipWithError("no offscreen renderer");
    eng::Application app;
    app.engine().pictures().set_loader(std::make_unique<GeneratedPictures>());
    app.engine().director().set_design_resolution({1024, 768}, eng::ResolutionPolicy::ExactFit);
    auto scene = eng::Scene::create();
    eng::Sprite* sprite = scene->add_child(eng::Sprite::create("f.png"));
    sprite->set_position({512, 384});
    sprite->set_rotation(20);
    sprite->set_scale(std::pow(10.0, static_cast<double>(state.range(0))));
    app.engine().director().run_with_scene(std::move(scene));
    eng::SdlRenderer& renderer = output->renderer();
    renderer.draw_frame(app.engine().director());
    for (auto _ : state) {
        renderer.draw_frame(app.engine().director());
        output->finish();
    }
}
BENCHMARK(BM_PictureBlownUp)
    ->ArgName("scale_log10")
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(30)
    ->Unit(benchmark::kMicrosecond);

// From nothing to the game's first frame on screen: the application and its services, the
// launch (store, first scene, its pictures decoded from the asset pack), and the first frame
// drawn, its textures made. Headless draws offscreen; the window run opens a real window.
void BM_StartToFirstFrame(benchmark::State& state) {
    const bool in_window = state.range(0) != 0;
    const char* display = std::getenv("DISPLAY");
    if (in_window && (!display || !*display)) return state.SkipWithError("no X display");
    const std::string folder = std::filesystem::temp_directory_path() /
                               ("carwash-render-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    runner::Options options;
    options.headless = !in_window;
    options.no_host = true;
    options.probe_url = "http://127.0.0.1:9/";
    for (auto _ : state) {
        std::filesystem::remove(folder + "/store.sqlite");
        options.store = folder + "/store.sqlite";
        std::unique_ptr<desktop::Window> window;
        std::unique_ptr<eng::SdlRenderer> offscreen;
        if (in_window) {
            window = desktop::Window::open(options);
            if (!window) return state.SkipWithError("no window");
        } else {
            offscreen = eng::SdlRenderer::create_offscreen(1024, 768);
        }
        {
            runner::Runner runner(options, eng::start_application(), desktop::program_backends());
            if (window) window->show(runner);
            runner.launch();
            if (window) {
                runner.loop().present_if_undrawn();  // frame 0, drawn and shown
            } else {
                offscreen->draw_frame(runner.app().engine().director());
            }
            state.PauseTiming();
        }
        window.reset();
        offscreen.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StartToFirstFrame)
    ->ArgName("window")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
