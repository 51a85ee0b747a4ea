#include "state/game_state.h"

#include <algorithm>

#include "engine/services/store.h"

#ifndef CARWASH_HOST_CLASS
#error "CARWASH_HOST_CLASS (the host activity's class path) is set by the build"
#endif

// Not the stored key of the same name: this 0 is no car, while reached_car_level answers at least
// 1.
int car_level = 0;
float scale_view = 1.0f;
bool Music = true;
int setting_panel_open_mode = 0;
Setting_Playarea* Setting_panel = nullptr;
Setting_Playarea* Setting_Playarea_d = nullptr;
eng::KeyValueStore* set_language = nullptr;
int LanguageID = 0;
int get_free_car2_video = 0;
int get_free_car3_video = 0;
int get_free_car4_video = 0;
int get_free_car5_video = 0;
int get_free_car6_video = 0;
int get_free_car7_video = 0;
const char* const AppActivityClassName = CARWASH_HOST_CLASS;

void reset_game_state() {
    car_level = 0;
    scale_view = 1.0f;
    Music = true;
    setting_panel_open_mode = 0;
    Setting_panel = nullptr;
    Setting_Playarea_d = nullptr;
    set_language = nullptr;
    LanguageID = 0;
    // The loop's bounds are those of is_lockable_car, so the pointer is not null here.
    for (int car = kFirstLockableCar; car <= kLastLockableCar; ++car) *free_car_video_flag(car) = 0;
}

bool usable_view_scale(float scale) {
    // Written so that NaN, which fails every comparison, is not usable.
    return scale > 0.0f && scale <= kLargestViewScale;
}

int* free_car_video_flag(int car) {
    static int* const kFlags[kLastLockableCar + 1] = {nullptr,
                                                      nullptr,
                                                      &get_free_car2_video,
                                                      &get_free_car3_video,
                                                      &get_free_car4_video,
                                                      &get_free_car5_video,
                                                      &get_free_car6_video,
                                                      &get_free_car7_video};
    // The range check must come before the indexing: the table ends at index 7, so car 8 would
    // read past it.
    return is_lockable_car(car) ? kFlags[car] : nullptr;
}

namespace keys {
const char* unlock_key(int car) {
    static const char* const kKeys[kLastLockableCar + 1] = {
        nullptr,        nullptr,        kCarSelection2, kCarSelection3,
        kCarSelection4, kCarSelection5, kCarSelection6, kCarSelection7};
    return is_lockable_car(car) ? kKeys[car] : nullptr;
}
}  // namespace keys

void write_first_run_defaults(eng::KeyValueStore& store) {
    if (store.get_int(keys::kTemp) == 1) return;
    store.set_int(keys::kTemp, 1);
    store.flush();
    // A marker that went missing or was damaged never takes away progress the game can still
    // read: only what is absent or unreadable gets its first-run value. Each key is decided by
    // the store as it is at its write, not as this copy read it at start: another copy may
    // have played on meanwhile.
    if (store.set_int_if_absent(keys::kCarLevel, kFirstCar)) store.flush();
    for (int car = kFirstLockableCar; car <= kLastLockableCar; ++car)
        if (store.set_bool_if_absent(keys::unlock_key(car), false)) store.flush();
}

int reached_car_level(eng::KeyValueStore& store) {
    // A stored 0 or -3 gives 1 and a stored 5 gives 5; there is no upper limit here, so callers
    // get a stored 12 as 12.
    return std::max(1, store.get_int(keys::kCarLevel));
}
