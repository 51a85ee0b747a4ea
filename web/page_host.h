#pragma once
// What the page does with the host's calls that a phone answers by showing something. A call
// that a tap asked for and that would take the player out of the game (rating, more games,
// sharing, the other games' pages) waits behind the grown-up gate, then opens its address, a
// setting of the build, or the share sheet. The same calls made by the game itself open
// nothing, and neither does any advert: a rewarded one says the car is ready instead.

#include "bridge/host_methods.h"

namespace web {

enum class PageAnswer {
    Log,       // nothing to show: a line on the console
    OpenLink,  // behind the gate, then the address in a new tab
    Share,     // behind the gate, then the share sheet, or the address in a new tab
    CarReady,  // a rewarded advert: the page says the car is ready, and the reward follows
};

struct OutwardCall {
    PageAnswer answer = PageAnswer::Log;
    const char* address = nullptr;  // OpenLink and Share: the build's setting
    // OpenLink and Share: what the gate asks the grown-up, as the name of one of the page's
    // words (web/words.js).
    const char* question = nullptr;
};

// The page's answer to the host method `method`; `by_tap`: a tap asked for it, not one of the
// game's own schedules.
OutwardCall page_answer(const bridge::HostMethod& method, bool by_tap);

}  // namespace web
