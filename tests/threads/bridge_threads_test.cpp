// The host's call into the game may come on any thread, any number of times, while the game
// thread reads the same keys every frame. Built and run under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bridge/call_cpp_method.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/store.h"
#include "engine/task_queue.h"
#include "state/game_state.h"

namespace {

TEST(HostThreads, CallCppMethodFromManyThreadsWhileTheGameReadsEveryFrame) {
    reset_game_state();
    eng::Application app;
    eng::Engine& engine = app.engine();
    eng::Director& director = engine.director();
    get_free_car3_video = 1;
    get_free_car7_video = 1;

    constexpr int kThreads = 6;
    constexpr int kCallsEach = 200;
    std::atomic<int> finished{0};
    std::vector<std::thread> host_threads;
    for (int t = 0; t < kThreads; ++t)
        host_threads.emplace_back([&finished] {
            for (int i = 0; i < kCallsEach; ++i) bridge::call_cpp_method_from_host();
            finished.fetch_add(1);
        });

    // The game thread: a frame at a time, reading the unlock keys as the lock check does.
    int frames = 0;
    while (finished.load() < kThreads || engine.tasks().pending() > 0) {
        director.begin_frame();
        director.step(1.0f / 60);
        for (int car = 2; car <= 7; ++car) engine.store().get_bool(keys::unlock_key(car));
        ++frames;
    }
    for (std::thread& t : host_threads) t.join();
    director.begin_frame();
    director.step(1.0f / 60);

    EXPECT_GT(frames, 0);
    EXPECT_TRUE(engine.store().get_bool("carselection3"));
    EXPECT_TRUE(engine.store().get_bool("carselection7"));
    for (int car : {2, 4, 5, 6}) EXPECT_FALSE(engine.store().get_bool(keys::unlock_key(car)));
}

// The host may call at any moment, also while a game is starting or going: a call reaches the
// game that runs, or is dropped with a line in the log, and never touches an engine that is
// being built or destroyed.
TEST(HostThreads, CallCppMethodWhileGamesStartAndStop) {
    std::atomic<int> dropped{0};
    eng::set_platform_log_sink([&dropped](const std::string& tag, const std::string&) {
        if (tag == "bridge") dropped.fetch_add(1);
    });
    std::atomic<bool> stop{false};
    std::vector<std::thread> host_threads;
    for (int t = 0; t < 3; ++t)
        host_threads.emplace_back([&stop] {
            while (!stop.load()) bridge::call_cpp_method_from_host();
        });

    // No game runs yet: the first calls have nowhere to go.
    while (dropped.load() == 0) std::this_thread::yield();

    int rounds_granted = 0;
    for (int round = 0; round < 300; ++round) {
        reset_game_state();
        get_free_car5_video = 1;
        eng::Application app;
        eng::Director& director = app.engine().director();
        for (int frame = 0; frame < 3; ++frame) {
            director.begin_frame();
            director.step(1.0f / 60);
        }
        if (app.engine().store().get_bool("carselection5")) ++rounds_granted;
    }
    stop.store(true);
    for (std::thread& t : host_threads) t.join();
    eng::set_platform_log_sink(nullptr);

    EXPECT_GT(rounds_granted, 0);
}

}  // namespace
