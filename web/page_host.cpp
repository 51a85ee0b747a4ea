#include "web/page_host.h"

#if !defined(CARWASH_WEB_RATE_URL) || !defined(CARWASH_WEB_MORE_GAMES_URL) || \
    !defined(CARWASH_WEB_SHARE_URL) || !defined(CARWASH_WEB_GAME1_URL) ||     \
    !defined(CARWASH_WEB_GAME2_URL) || !defined(CARWASH_WEB_GAME3_URL) ||     \
    !defined(CARWASH_WEB_GAME4_URL)
#error "the page's addresses are set by the build (web/CMakeLists.txt)"
#endif

namespace web {

namespace {

struct LeavingCall {
    const char* method;
    PageAnswer answer;
    const char* address;
};

// The calls that take the player out of the game, and where each goes.
constexpr LeavingCall kLeavingCalls[] = {
    {"rateUs", PageAnswer::OpenLink, CARWASH_WEB_RATE_URL},
    {"moreGames", PageAnswer::OpenLink, CARWASH_WEB_MORE_GAMES_URL},
    {"shareApp", PageAnswer::Share, CARWASH_WEB_SHARE_URL},
    {"game1_link", PageAnswer::OpenLink, CARWASH_WEB_GAME1_URL},
    {"game2_link", PageAnswer::OpenLink, CARWASH_WEB_GAME2_URL},
    {"game3_link", PageAnswer::OpenLink, CARWASH_WEB_GAME3_URL},
    {"game4_link", PageAnswer::OpenLink, CARWASH_WEB_GAME4_URL},
};

// The adverts whose reward unlocks a car; the host stand-in grants it a second later.
constexpr const char* kRewardedAdverts[] = {"displayVideoAds", "AppLovin_FullAd"};

}  // namespace

OutwardCall page_answer(const std::string& method, bool by_tap) {
    for (const char* advert : kRewardedAdverts)
        if (method == advert) return {PageAnswer::CarReady, nullptr};
    for (const LeavingCall& call : kLeavingCalls)
        if (method == call.method && by_tap) return {call.answer, call.address};
    return {};
}

}  // namespace web
