// The host's call into the game may come on any thread, any number of times, while the game
// thread reads the same keys every frame. Built and run under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/game_state.h"
#include "bridge/call_cpp_method.h"
#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/services/store.h"
#include "engine/task_queue.h"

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

}  // namespace
