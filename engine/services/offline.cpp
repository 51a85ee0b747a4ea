/*
 * Holds requests in a list until a pump hands their callbacks a null response.
 */
#include "engine/services/http.h"

namespace eng {

HttpRequestId OfflineHttp::get(const std::string&, HttpCallback on_answer) {
    pending_.push_back({next_id_, std::move(on_answer)});
    return next_id_++;
}

void OfflineHttp::cancel(HttpRequestId id) {
    for (auto& p : pending_)
        if (p.id == id) p.callback = nullptr;
}

void OfflineHttp::pump() {
    // Emptied before the loop, since a callback may call get() and grow pending_; that new request
    // waits for the next pump.
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& p : due)
        if (p.callback) p.callback(nullptr);
}

}  // namespace eng
