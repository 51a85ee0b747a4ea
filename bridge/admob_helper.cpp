#include "bridge/admob_helper.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/host.h"
#include "state/game_state.h"

bool AdmobHelper::isAdShowing = true;

namespace {

// Looks the method up in the host class and calls it; `found` says whether it was there.
eng::HostResult call_host(const char* method, const char* signature,
                          std::optional<std::int64_t> argument = std::nullopt) {
    eng::Engine* engine = eng::Engine::current();
    if (!engine) return {};
    return engine->host().call_static({AppActivityClassName, method, signature, argument});
}

void call_void(const char* method) {
    call_host(method, "()V");
}

}  // namespace

void AdmobHelper::isDataConnection() {
    call_void("isDataConnection");
}
void AdmobHelper::game1_link() {
    call_void("game1_link");
}
void AdmobHelper::game2_link() {
    call_void("game2_link");
}
void AdmobHelper::game3_link() {
    call_void("game3_link");
}
void AdmobHelper::game4_link() {
    call_void("game4_link");
}

void AdmobHelper::hideAd() {
    if (call_host("hideAd", "()V").found) isAdShowing = false;
}

void AdmobHelper::showAd() {
    if (call_host("showAd", "()V").found) isAdShowing = true;
}

void AdmobHelper::showAdFullScreen() {
    call_void("showFullAd");
    eng::log("Android full screen called");
}

namespace {

bool same_answer(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

void AdmobHelper::getScale_View() {
    getScale_View(nullptr);
}

void AdmobHelper::getScale_View(IgnoredViewScale* ignored) {
    const eng::HostResult answer = call_host("getScaleLevel", "()F");
    if (!answer.found) return;
    const float scale = answer.float_result;
    if (!usable_view_scale(scale)) {
        const bool told = ignored && ignored->any && same_answer(ignored->answer, scale);
        if (ignored) *ignored = {true, scale};
        if (!told)
            eng::log(
                "ignored the host's view scale %g: a factor is more than 0 and at most %g; "
                "the play area stays unscaled",
                scale, kLargestViewScale);
        return;
    }
    scale_view = scale;
    eng::log("Get Scale Height %f", scale_view);
}

void AdmobHelper::hint_enable() {
    call_void("setHintEnable");
    eng::log("Android setHintEnable");
}

void AdmobHelper::hint_rewarded() {
    call_void("callRewardedVideo");
    eng::log("Android callRewardedVideo");
}

void AdmobHelper::Prealod_fullad() {
    call_void("Prealod_fullad");
}
void AdmobHelper::shareApp() {
    call_void("shareApp");
}
void AdmobHelper::rateUs() {
    call_void("rateUs");
}
void AdmobHelper::moreGames() {
    call_void("moreGames");
}
void AdmobHelper::game_desc() {
    call_void("game_desc");
}
void AdmobHelper::playphone_showLederBoard() {
    call_void("playphone_showLederBoard");
}
void AdmobHelper::playphone_submitscore() {
    call_void("playphone_submitscore");
}
// The host spells its exit dialog this way.
void AdmobHelper::exitDialog() {
    call_void("extiDialog");
}

void AdmobHelper::SHOW_CHARTBOOST_FULLSCREEN() {
    call_void("showChartboost_FULLAD");
    eng::log("CHARTBOOST FULLAD CALLED");
}

void AdmobHelper::SHOW_SHARTBOOST_MOREAPP() {
    call_void("showChartboost_MOREAPP");
    eng::log("CHARTBOOST MOREAPP CALLED");
}

// Shares the more-apps method of the host: there is no video method of that name.
void AdmobHelper::SHOW_SHARTBOOST_VIDEO_ADD() {
    call_void("showChartboost_MOREAPP");
    eng::log("CHARTBOOST VIDEO_ADD CALLED");
}

void AdmobHelper::SHOW_SHARTBOOST_REWARDED_VIDEO() {
    call_void("showChartboost_VIDEOADD");
    eng::log("CHARTBOOST REWARDED_VIDEO CALLED");
}

void AdmobHelper::SHOW_ADCOLONY_REWARDED_VIDEO() {
    call_void("Adcolony_V4V_Video");
    eng::log("ADCOLONY REWARDED_VIDEO CALLED");
}

void AdmobHelper::APPNEXT_VIDEO_AD() {
    call_void("APPNEXT_VIDEO_AD");
    eng::log("APPNEXT_VIDEO_AD CALLED");
}

void AdmobHelper::AppLovin_FullAd() {
    call_void("AppLovin_FullAd");
    eng::log("AppLovin_FullAd CALLED");
}

void AdmobHelper::LeaderBoard() {
    call_void("viewBoard");
    eng::log("LeaderBoard CALLED");
}

void AdmobHelper::showVideo() {
    call_void("displayVideoAds");
    eng::log("showVideo");
}

void AdmobHelper::viewBoard() {
    call_void("showLeaderBoard");
    eng::log("showLeaderBoard");
}

void AdmobHelper::shareTwitter() {
    call_void("shareTwitter");
    eng::log("shareTwitter");
}

void AdmobHelper::ShareFb() {
    call_void("shareFb");
    eng::log("ShareFb");
}

bool AdmobHelper::isSignedIn() {
    call_void("isSignedIn");
    eng::log("isSignedIn");
    return false;
}

void AdmobHelper::signIn() {
    call_void("gameServicesSignIn");
    eng::log("signIn leaderboard");
}

void AdmobHelper::signOut() {
    call_void("gameServicesSignOut");
    eng::log("gameServicesSignOut leaderboard");
}

void AdmobHelper::submitScore(long score) {
    call_host("Submit_Score", "(J)V", static_cast<std::int64_t>(score));
    eng::log("Submit_Score leaderboard");
}

// The host's achievement methods take no arguments; the ids stay on this side.
void AdmobHelper::unlockAchievement(char const*) {
    call_void("unlockAchievement");
    eng::log("unlockAchievement leaderboard");
}

void AdmobHelper::incrementAchievement(char const*, int) {
    call_void("incrementAchievement");
    eng::log("incrementAchievement leaderboard");
}

void AdmobHelper::showAchievements() {
    call_void("showAchievements");
    eng::log("showAchievements leaderboard");
}

void AdmobHelper::showLeaderboards() {
    call_void("showLeaderBoard");
    eng::log("showLeaderBoard leaderboard");
}

void AdmobHelper::showLeaderboard(char const*) {
    call_void("showLeaderboard");
    eng::log("showLeaderboard leaderboard");
}
