#pragma once
// The random-input soak: small fingers tapping everywhere, the back key at any moment, the app
// sent to the background mid-animation. After every frame it checks what must always hold;
// on a violation it stops and leaves the events so far as a script that replays the failure.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "desktop/runner.h"

namespace desktop {

struct MonkeyReport {
    long events = 0;
    long long frames = 0;
    bool violated = false;
    std::string violation;    // what broke, and in which frame
    std::string script_path;  // the replayable script, written on a violation
    bool script_written = false;
    std::string script_error;  // why it could not be written
};

class Monkey {
  public:
    // On a launched runner; watches its frames and its trace until the monkey goes.
    Monkey(Runner& runner, unsigned long seed);
    ~Monkey();
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;
    // Feeds `events` random events; stops at the first violation.
    MonkeyReport run(long events);
    // The commands played so far, one a line.
    const std::vector<std::string>& script() const { return script_; }

  private:
    std::string next_event();
    std::string random_point();
    std::string aimed_point();
    std::vector<eng::Vec2> visible_targets() const;
    void check_frame();
    void fail(const std::string& what);
    void write_failure_script(MonkeyReport* report) const;
    double uniform(double lo, double hi);
    int below(int n);

    Runner& runner_;
    unsigned long seed_;
    std::mt19937_64 random_;
    std::vector<std::string> script_;
    bool violated_ = false;
    std::string violation_;
    int last_car_level_ = 0;
    bool unlocked_[8] = {};
};

}  // namespace desktop
