#include "runner/stand_in_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace runner {

namespace {

struct HostMethod {
    const char* name;
    const char* signature;
    // What a phone would show, for the console; null for methods that show nothing here.
    const char* would_open;
};

// Every static method the host activity offers the game.
constexpr HostMethod kMethods[] = {
    {"isDataConnection", "()V", nullptr},
    {"game1_link", "()V", "the store page of the first other game"},
    {"game2_link", "()V", "the store page of the second other game"},
    {"game3_link", "()V", "the store page of the third other game"},
    {"game4_link", "()V", "the store page of the fourth other game"},
    {"hideAd", "()V", nullptr},
    {"showAd", "()V", nullptr},
    {"showFullAd", "()V", "a full-screen advert"},
    {"getScaleLevel", "()F", nullptr},
    {"setHintEnable", "()V", nullptr},
    {"callRewardedVideo", "()V", "a rewarded video"},
    {"Prealod_fullad", "()V", nullptr},
    {"shareApp", "()V", "the share sheet"},
    {"rateUs", "()V", "the game's rating page"},
    {"moreGames", "()V", "the more-games page"},
    {"game_desc", "()V", nullptr},
    {"playphone_showLederBoard", "()V", nullptr},
    {"playphone_submitscore", "()V", nullptr},
    {"extiDialog", "()V", nullptr},
    {"showChartboost_FULLAD", "()V", "a full-screen advert"},
    {"showChartboost_MOREAPP", "()V", "the more-apps page"},
    {"showChartboost_VIDEOADD", "()V", "a rewarded video"},
    {"Adcolony_V4V_Video", "()V", "a rewarded video"},
    {"APPNEXT_VIDEO_AD", "()V", "a video advert"},
    {"AppLovin_FullAd", "()V", "a full-screen advert"},
    {"viewBoard", "()V", "the leaderboard"},
    {"displayVideoAds", "()V", "a video advert"},
    {"showLeaderBoard", "()V", "the leaderboards"},
    {"shareTwitter", "()V", "sharing on a social network"},
    {"shareFb", "()V", "sharing on a social network"},
    {"isSignedIn", "()V", nullptr},
    {"gameServicesSignIn", "()V", nullptr},
    {"gameServicesSignOut", "()V", nullptr},
    {"Submit_Score", "(J)V", nullptr},
    {"unlockAchievement", "()V", nullptr},
    {"incrementAchievement", "()V", nullptr},
    {"showAchievements", "()V", "the achievements"},
    {"showLeaderboard", "()V", "a leaderboard"},
};

const HostMethod* method_of(const eng::HostCall& call) {
    for (const HostMethod& m : kMethods)
        if (call.method == m.name && call.signature == m.signature) return &m;
    return nullptr;
}

bool grants_reward(const std::string& method) {
    return method == "displayVideoAds" || method == "AppLovin_FullAd";
}

}  // namespace

bool StandInHost::find(const eng::HostCall& call) {
    return call.class_path == class_path_ && method_of(call) != nullptr;
}

eng::HostResult StandInHost::call_static(const eng::HostCall& call) {
    if (!find(call)) return {};
    eng::HostResult result;
    result.found = true;
    const HostMethod& m = *method_of(call);
    if (call.method == "getScaleLevel") result.float_result = scale_.load();
    // An advert service grants its reward a while after the advert, from a thread of its own.
    if (grants_reward(call.method)) rewards_due_.push_back(frame_ + kRewardDelayFrames);
    if (call.method == "extiDialog" && exit_dialog_) exit_dialog_();
    if (m.would_open && would_open_) {
        would_open_(call.method, m.would_open);
    } else if (m.would_open) {
        std::fprintf(stderr, "host: a phone would open %s\n", m.would_open);
    }
    return result;
}

int StandInHost::take_rewards_due(std::int64_t frame) {
    const auto due = [frame](std::int64_t f) { return f <= frame; };
    const int n = static_cast<int>(std::count_if(rewards_due_.begin(), rewards_due_.end(), due));
    rewards_due_.erase(std::remove_if(rewards_due_.begin(), rewards_due_.end(), due),
                       rewards_due_.end());
    return n;
}

}  // namespace runner
