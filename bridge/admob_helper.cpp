/*
 * Each operation goes through `run`, which finds its row in the operations table, calls the host
 * method that row names, and then writes the row's log line. The names on the two sides often
 * differ, so the table, not the function name, tells which host method is reached. Results are
 * dropped except in three places: hiding and showing the advert update `isAdShowing` when the
 * method was found, and the scale query checks the returned factor before storing it in the shared
 * `scale_view`.
 */
#include "bridge/admob_helper.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "bridge/host_methods.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/services/host.h"
#include "state/game_state.h"

bool AdmobHelper::isAdShowing = true;

namespace {

using bridge::Operation;

// Looks the method up in the host class and calls it; `found` says whether it was there.
eng::HostResult call_host(const bridge::HostMethod& method, std::optional<std::int64_t> argument) {
    // The engine is looked up on every call and not kept, so a call made while there is none
    // returns a default result and never reaches a host.
    eng::Engine* engine = eng::Engine::current();
    if (!engine) return {};
    // The method's signature and `argument` must agree: "(J)V" goes with a value, "()V" and "()F"
    // with nullopt. `submitScore` is the one operation that passes a value.
    return engine->host().call_static(
        {AppActivityClassName, method.name, method.signature, argument});
}

// Calls the operation's host method, then writes the operation's log line, if it has one.
eng::HostResult run(Operation operation, std::optional<std::int64_t> argument = std::nullopt) {
    const bridge::OperationRow& row = bridge::operation_row(operation);
    const eng::HostResult result = call_host(bridge::host_method(row.method), argument);
    // The text goes through "%s", so a percent sign in a table row would be printed and not read
    // as a format.
    if (row.log_line) eng::log("%s", row.log_line);
    return result;
}

}  // namespace

void AdmobHelper::isDataConnection() {
    run(Operation::isDataConnection);
}

void AdmobHelper::game1_link() {
    run(Operation::game1_link);
}

void AdmobHelper::game2_link() {
    run(Operation::game2_link);
}

void AdmobHelper::game3_link() {
    run(Operation::game3_link);
}

void AdmobHelper::game4_link() {
    run(Operation::game4_link);
}

void AdmobHelper::hideAd() {
    // When the method is not found the flag keeps its value, since the host was never asked to
    // change anything.
    if (run(Operation::hideAd).found) isAdShowing = false;
}

void AdmobHelper::showAd() {
    if (run(Operation::showAd).found) isAdShowing = true;
}

void AdmobHelper::showAdFullScreen() {
    run(Operation::showAdFullScreen);
}

namespace {

// NaN compares unequal even to itself, so with == alone a host that answers NaN every frame would
// be logged every frame.
bool same_answer(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

void AdmobHelper::getScale_View() {
    getScale_View(nullptr);
}

void AdmobHelper::getScale_View(IgnoredViewScale* ignored) {
    const eng::HostResult answer = run(Operation::getScale_View);
    // Without a call there is no answer, so `float_result` must not be read; `scale_view` and
    // `ignored` both stay as they were.
    if (!answer.found) return;
    const float scale = answer.float_result;
    if (!usable_view_scale(scale)) {
        // Compared before the next line overwrites the remembered answer; swapped, every ignored
        // answer would look already told. With `ignored` null, each one is logged. A usable answer
        // does not clear the memory: 0, then a usable factor, then 0 again logs the ignored 0
        // once.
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
    run(Operation::hint_enable);
}

void AdmobHelper::hint_rewarded() {
    run(Operation::hint_rewarded);
}

void AdmobHelper::Prealod_fullad() {
    run(Operation::Prealod_fullad);
}

void AdmobHelper::shareApp() {
    run(Operation::shareApp);
}

void AdmobHelper::rateUs() {
    run(Operation::rateUs);
}

void AdmobHelper::moreGames() {
    run(Operation::moreGames);
}

void AdmobHelper::game_desc() {
    run(Operation::game_desc);
}

void AdmobHelper::playphone_showLederBoard() {
    run(Operation::playphone_showLederBoard);
}

void AdmobHelper::playphone_submitscore() {
    run(Operation::playphone_submitscore);
}

void AdmobHelper::exitDialog() {
    run(Operation::exitDialog);
}

void AdmobHelper::SHOW_CHARTBOOST_FULLSCREEN() {
    run(Operation::SHOW_CHARTBOOST_FULLSCREEN);
}

void AdmobHelper::SHOW_SHARTBOOST_MOREAPP() {
    run(Operation::SHOW_SHARTBOOST_MOREAPP);
}

void AdmobHelper::SHOW_SHARTBOOST_VIDEO_ADD() {
    run(Operation::SHOW_SHARTBOOST_VIDEO_ADD);
}

void AdmobHelper::SHOW_SHARTBOOST_REWARDED_VIDEO() {
    run(Operation::SHOW_SHARTBOOST_REWARDED_VIDEO);
}

void AdmobHelper::SHOW_ADCOLONY_REWARDED_VIDEO() {
    run(Operation::SHOW_ADCOLONY_REWARDED_VIDEO);
}

void AdmobHelper::APPNEXT_VIDEO_AD() {
    run(Operation::APPNEXT_VIDEO_AD);
}

void AdmobHelper::AppLovin_FullAd() {
    run(Operation::AppLovin_FullAd);
}

// The names cross here: this reaches the host's `viewBoard`, while `AdmobHelper::viewBoard`
// reaches the host's `showLeaderBoard`.
void AdmobHelper::LeaderBoard() {
    run(Operation::LeaderBoard);
}

// Reaches the host's `displayVideoAds`, one of the two rows marked as granting a reward; the other
// is `AppLovin_FullAd`.
void AdmobHelper::showVideo() {
    run(Operation::showVideo);
}

void AdmobHelper::viewBoard() {
    run(Operation::viewBoard);
}

void AdmobHelper::shareTwitter() {
    run(Operation::shareTwitter);
}

void AdmobHelper::ShareFb() {
    run(Operation::ShareFb);
}

bool AdmobHelper::isSignedIn() {
    run(Operation::isSignedIn);
    // The host method is declared "()V", so it hands back no answer that could be returned here.
    return false;
}

void AdmobHelper::signIn() {
    run(Operation::signIn);
}

void AdmobHelper::signOut() {
    run(Operation::signOut);
}

void AdmobHelper::submitScore(long score) {
    // `long` is 32 bits on some platforms and 64 on others; the cast gives the host's "(J)V"
    // method its 64-bit value on both.
    run(Operation::submitScore, static_cast<std::int64_t>(score));
}

// The host's achievement methods take no arguments; the ids stay on this side.
void AdmobHelper::unlockAchievement(char const*) {
    run(Operation::unlockAchievement);
}

// The step count is dropped along with the id, so a call with 5 steps makes the same host call as
// one with 1.
void AdmobHelper::incrementAchievement(char const*, int) {
    run(Operation::incrementAchievement);
}

void AdmobHelper::showAchievements() {
    run(Operation::showAchievements);
}

// Calls the same host method as `viewBoard`; only the log line differs.
void AdmobHelper::showLeaderboards() {
    run(Operation::showLeaderboards);
}

void AdmobHelper::showLeaderboard(char const*) {
    run(Operation::showLeaderboard);
}
