#include "web/page_host.h"

#if !defined(CARWASH_WEB_RATE_URL) || !defined(CARWASH_WEB_MORE_GAMES_URL) || \
    !defined(CARWASH_WEB_SHARE_URL) || !defined(CARWASH_WEB_GAME1_URL) ||     \
    !defined(CARWASH_WEB_GAME2_URL) || !defined(CARWASH_WEB_GAME3_URL) ||     \
    !defined(CARWASH_WEB_GAME4_URL)
#error "the page's addresses are set by the build (web/CMakeLists.txt)"
#endif

namespace web {

namespace {

using bridge::HostMethodId;

struct LeavingCall {
    HostMethodId method;
    PageAnswer answer;
    const char* address;
    const char* question;
};

// The calls that take the player out of the game, where each goes and what the gate asks.
constexpr LeavingCall kLeavingCalls[] = {
    {HostMethodId::rateUs, PageAnswer::OpenLink, CARWASH_WEB_RATE_URL, "askRate"},
    {HostMethodId::moreGames, PageAnswer::OpenLink, CARWASH_WEB_MORE_GAMES_URL, "askMoreGames"},
    {HostMethodId::shareApp, PageAnswer::Share, CARWASH_WEB_SHARE_URL, "askShare"},
    {HostMethodId::game1_link, PageAnswer::OpenLink, CARWASH_WEB_GAME1_URL, "askOtherGame"},
    {HostMethodId::game2_link, PageAnswer::OpenLink, CARWASH_WEB_GAME2_URL, "askOtherGame"},
    {HostMethodId::game3_link, PageAnswer::OpenLink, CARWASH_WEB_GAME3_URL, "askOtherGame"},
    {HostMethodId::game4_link, PageAnswer::OpenLink, CARWASH_WEB_GAME4_URL, "askOtherGame"},
};

}  // namespace

OutwardCall page_answer(const bridge::HostMethod& method, bool by_tap) {
    // The host stand-in grants an advert's reward a second after it.
    if (method.grants_reward) return {PageAnswer::CarReady, nullptr, nullptr};
    for (const LeavingCall& call : kLeavingCalls)
        if (method.id == call.method && by_tap) return {call.answer, call.address, call.question};
    return {};
}

}  // namespace web
