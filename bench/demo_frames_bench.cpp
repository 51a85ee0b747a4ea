// The demo played with every frame drawn, as a window or the page draws it: how often the
// renderer changes its render target (on a GL renderer each change waits for the GPU), and the
// time a frame takes to draw during transitions and outside them. Drawn offscreen by SDL's
// software renderer, and with an X display in a hidden window by SDL's choice of renderer.
//
// With CARWASH_FRAME_HASHES=FILE it also writes a hash of every frame's pixels to
// FILE.offscreen and FILE.window, one line a frame, so two builds' frames can be compared whole.

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_output.h"
#include "desktop/program_backends.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/sdl/renderer.h"
#include "runner/options.h"
#include "runner/runner.h"
#include "runner/script.h"

namespace {

std::optional<runner::Script> demo_script() {
    std::ifstream in(CARWASH_DEMO_SCRIPT);
    std::stringstream text;
    text << in.rdbuf();
    runner::ScriptError error;
    return runner::read_script(text.str(), &error);
}

// Draws every frame the run steps, as the window would show it, timing each.
struct DrawEveryFrame final : eng::FrameReader {
    std::function<void()> draw;
    void stepped(std::int64_t) override { draw(); }
};

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

void BM_DemoEveryFrameDrawn(benchmark::State& state) {
    const std::optional<runner::Script> demo = demo_script();
    if (!demo || demo->commands() == 0) return state.SkipWithError("no demo script");
    const char* hashes_file = std::getenv("CARWASH_FRAME_HASHES");
    const std::string folder = std::filesystem::temp_directory_path() /
                               ("carwash-demo-frames-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    runner::Options options;
    options.headless = true;
    options.no_host = true;
    options.shots = "";
    options.probe_url = "http://127.0.0.1:9/";
    double frames = 0, transition_frames = 0, switches = 0;
    double transition_seconds = 0, still_seconds = 0;
    for (auto _ : state) {
        std::filesystem::remove(folder + "/store.sqlite");
        options.store = folder + "/store.sqlite";
        std::unique_ptr<bench::Output> output =
            bench::Output::make(state.range(0) != 0, "demo bench");
        if (!output) return state.SkipWithError("no such renderer here");
        eng::SdlRenderer* renderer = &output->renderer();
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> hashes(
            hashes_file
                ? std::fopen((hashes_file + std::string(state.range(0) ? ".window" : ".offscreen"))
                                 .c_str(),
                             "w")
                : nullptr,
            &std::fclose);
        std::vector<std::uint8_t> pixels(1024 * 768 * 4);
        runner::Runner runner(options, eng::start_application(), desktop::program_backends());
        const eng::Director& director = runner.app().engine().director();
        DrawEveryFrame drawer;
        drawer.draw = [&] {
            const bool in_transition = director.transition_active();
            const auto start = std::chrono::steady_clock::now();
            renderer->draw_frame(director);
            output->finish();
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            (in_transition ? transition_seconds : still_seconds) += took;
            frames += 1;
            transition_frames += in_transition;
            if (hashes) {
                SDL_RenderReadPixels(renderer->sdl_renderer(), nullptr, SDL_PIXELFORMAT_RGBA32,
                                     pixels.data(), 1024 * 4);
                std::fprintf(hashes.get(), "%d %016llx\n", in_transition,
                             static_cast<unsigned long long>(fnv1a(pixels)));
            }
        };
        runner.loop().add_reader(&drawer);
        if (!runner.launch()) return state.SkipWithError("the game did not start");
        runner.run_script(*demo);
        runner.finish();
        switches += static_cast<double>(renderer->render_target_switches());
    }
    std::filesystem::remove_all(folder);
    const double runs = static_cast<double>(state.iterations());
    state.counters["frames"] = frames / runs;
    state.counters["transition_frames"] = transition_frames / runs;
    state.counters["target_switches"] = switches / runs;
    state.counters["transition_frame_ms"] = 1000 * transition_seconds / transition_frames;
    state.counters["other_frame_ms"] = 1000 * still_seconds / (frames - transition_frames);
}
BENCHMARK(BM_DemoEveryFrameDrawn)
    ->ArgName("window")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
