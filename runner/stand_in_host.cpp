/*
 * Answers the game's static host calls from a method table, and turns a request for a reward into
 * a frame at which it falls due. The due frame is counted from the last set_current_frame(), so
 * that has to keep pace with the game; take_rewards_due() then collects what is ripe.
 */
#include "runner/stand_in_host.h"

#include <algorithm>
#include <cstdio>

namespace runner {

const bridge::HostMethod* StandInHost::method_of(const eng::HostCall& call) const {
    if (call.class_path != class_path_) return nullptr;
    return bridge::find_host_method(call.method, call.signature);
}

bool StandInHost::find(const eng::HostCall& call) {
    return method_of(call) != nullptr;
}

eng::HostResult StandInHost::call_static(const eng::HostCall& call) {
    const bridge::HostMethod* method = method_of(call);
    if (!method) return {};
    eng::HostResult result;
    result.found = true;
    if (method->id == bridge::HostMethodId::getScaleLevel) result.float_result = scale_.load();
    if (method->grants_reward) rewards_due_.push_back(frame_ + kRewardDelayFrames);
    if (method->id == bridge::HostMethodId::extiDialog && exit_dialog_) exit_dialog_();
    if (method->would_open && would_open_) {
        would_open_(*method);
    } else if (method->would_open) {
        std::fprintf(stderr, "host: a phone would open %s\n", method->would_open);
    }
    return result;
}

int StandInHost::take_rewards_due(std::int64_t frame) {
    const auto due = [frame](std::int64_t f) { return f <= frame; };
    // Counted before the erase, which loses the number. With 60 frames a second, a request at
    // frame 100 is due at 160, and a later call still finds it.
    const int n = static_cast<int>(std::count_if(rewards_due_.begin(), rewards_due_.end(), due));
    rewards_due_.erase(std::remove_if(rewards_due_.begin(), rewards_due_.end(), due),
                       rewards_due_.end());
    return n;
}

}  // namespace runner
