#pragma once
// A stand-in for the phone's host activity wherever the game runs without one (the desktop,
// Node, the page): it answers the host's methods (bridge/host_methods.h) in-process, as a
// phone's activity would.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bridge/host_methods.h"
#include "engine/clock.h"
#include "engine/services/host.h"

namespace runner {

class StandInHost final : public eng::HostCalls {
  public:
    // `class_path` is the host class the game looks its methods up in.
    explicit StandInHost(std::string class_path) : class_path_(std::move(class_path)) {}

    bool find(const eng::HostCall& call) override;
    eng::HostResult call_static(const eng::HostCall& call) override;

    // What "getScaleLevel" answers from now on.
    void set_scale(float scale) { scale_.store(scale); }
    // The frame the game is in, so that rewards fall a fixed number of frames after the ask.
    void set_current_frame(std::int64_t frame) { frame_ = frame; }
    // Rewards whose time has come by `frame`; each is granted once.
    int take_rewards_due(std::int64_t frame);
    // What the exit dialog does; empty: nothing to show (headless).
    void set_exit_dialog(std::function<void()> show) { exit_dialog_ = std::move(show); }
    // What a call that a phone would answer by showing something does instead of a line on
    // stderr; told the method's row, which says what a phone would show. Empty: the line on
    // stderr.
    using WouldOpen = std::function<void(const bridge::HostMethod& method)>;
    void set_would_open(WouldOpen show) { would_open_ = std::move(show); }

    // Frames between asking for an advert and its reward: a second of game time.
    static constexpr int kRewardDelayFrames = eng::kFramesPerSecond;

  private:
    // The row of the method `call` names in this host's class; null: the host has none.
    const bridge::HostMethod* method_of(const eng::HostCall& call) const;

    std::string class_path_;
    std::atomic<float> scale_{1.0f};
    std::int64_t frame_ = 0;
    std::vector<std::int64_t> rewards_due_;
    std::function<void()> exit_dialog_;
    WouldOpen would_open_;
};

}  // namespace runner
