#include "bridge/call_cpp_method.h"

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/store.h"
#include "state/game_state.h"

namespace bridge {

void grant_pending_rewards() {
    eng::Engine* engine = eng::Engine::current();
    if (!engine) return;
    eng::KeyValueStore& store = engine->store();
    for (int car = kFirstLockableCar; car <= kLastLockableCar; ++car) {
        if (*free_car_video_flag(car) != 1) continue;
        store.set_bool(keys::unlock_key(car), true);
        store.flush();
    }
}

void call_cpp_method_from_host() {
    // The store and the flags belong to the game thread: the host's thread only posts, and
    // touches nothing else of the game.
    if (!eng::Application::post_to_game_thread(grant_pending_rewards))
        eng::platform_log("bridge", "callCppMethod while no game runs; ignored");
}

}  // namespace bridge
