#pragma once
// The random-input soak: small fingers tapping everywhere, the back key at any moment, the app
// sent to the background mid-animation; and, now and then, a child who knows the game and
// washes the car on the screen, so long soaks go round the whole loop. After every frame it
// checks what must always hold; on a violation it stops and leaves the events so far as a
// script that replays the failure.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/events.h"
#include "engine/frame_loop.h"
#include "runner/runner.h"
#include "state/game_state.h"

namespace selection {
class SelectionView;
}
namespace wash {
class WashView;
}

namespace soak {

// The soak's numbers: the 64-bit Mersenne Twister, whose output the C++ standard fixes bit for
// bit, mapped to ranges here, because the standard distributions differ between standard
// libraries and a seed must give the same run on every build, the web's too.
class SoakRandom {
  public:
    explicit SoakRandom(std::uint64_t seed) : engine_(seed) {}
    // A whole number from 0 to n - 1 (n >= 1), every one equally likely.
    std::uint64_t below(std::uint64_t n);

  private:
    std::mt19937_64 engine_;
};

// What a soak went through.
struct MonkeyCoverage {
    // Scenes entered, by class: the game's five screens in the order of its loop, then any
    // other class in the order first entered. The scene running when the soak began counts.
    std::vector<std::pair<std::string, long>> scenes_entered;
    long washes_completed = 0;
    // Cars whose unlock key went from locked to unlocked during the soak.
    int cars_unlocked = 0;
    long drive_offs = 0;
    // The stored progress when the soak ended.
    int car_level = 0;
};

// One line for the end of a soak: "scenes entered Loading_Screen 1, MainScreen 3, ...;
// washes completed 2; cars unlocked 1; drive-offs 2; \"car_level\" 3".
std::string describe(const MonkeyCoverage& coverage);

struct MonkeyReport {
    long events = 0;
    long long frames = 0;
    bool violated = false;
    std::string violation;    // what broke, and in which frame
    std::string script_path;  // the replayable script, written on a violation
    bool script_written = false;
    std::string script_error;  // why it could not be written
    MonkeyCoverage coverage;
};

class Monkey final : private eng::FrameReader {
  public:
    // On a launched runner; watches its frames and its trace until the monkey goes.
    Monkey(runner::Runner& runner, unsigned long seed);
    ~Monkey() override;
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    // Feeds `events` events; stops at the first violation.
    MonkeyReport run(long events);
    // The commands played so far, one a line.
    const std::vector<std::string>& script() const { return script_; }

  private:
    std::string next_event();
    std::string random_event();
    std::string random_point();
    std::string aimed_point();
    std::vector<eng::Vec2> visible_targets() const;

    // What a player who knows the game does next on the screen shown, as its view tells.
    std::string purposeful_event();
    std::string play_car_selection(const selection::SelectionView& screen);
    std::string play_wash(const wash::WashView& screen);

    // After each hand-out of the frame's events, and after each step.
    void read(std::int64_t frame, const std::vector<eng::GameEvent>& events) override;
    void stepped(std::int64_t) override { check_frame(); }
    void observe(const eng::GameEvent& event);
    void count_entered(const std::string& scene_class);
    void check_frame();
    void count_drive_off();
    void fail(const std::string& what);
    void write_failure_script(MonkeyReport* report) const;

    runner::Runner& runner_;
    unsigned long seed_;
    SoakRandom random_;
    std::vector<std::string> script_;
    bool violated_ = false;
    std::string violation_;
    int last_car_level_ = 0;
    bool unlocked_[kLastLockableCar + 1] = {};

    MonkeyCoverage coverage_;
    long scenes_entered_ = 0;
    // The wash scene running has completed its wash: a second completion is a fault.
    bool washed_in_this_scene_ = false;
    bool driving_off_ = false;
    // The car the player is after on this visit of car selection, chosen afresh on every
    // visit (told apart by the count of scenes entered, never by an address).
    int wanted_car_ = 0;
    long wanted_car_chosen_at_ = -1;
};

}  // namespace soak
