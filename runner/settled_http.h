#pragma once
// Headless runs wait for HTTP answers at the frame's pump, so an answer always lands in the
// first frame after its request and a script gives the same trace however fast the network is.

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "engine/services/http.h"

namespace runner {

class SettledHttp final : public eng::HttpClient {
  public:
    // `limit` bounds the wait for one pump; the transfers' own timeouts are shorter. The limit
    // holds because the inner client's pump itself never waits (CurlHttp speaks only http and
    // https, without blocking; any other address fails at once).
    explicit SettledHttp(std::unique_ptr<eng::HttpClient> inner,
                         std::chrono::milliseconds limit = std::chrono::seconds(20))
        : inner_(std::move(inner)), limit_(limit) {}

    eng::HttpRequestId get(const std::string& url, eng::HttpCallback on_answer) override {
        auto pending = std::make_shared<bool>(true);
        const eng::HttpRequestId id = inner_->get(
            url, [pending, on_answer = std::move(on_answer)](const eng::HttpResponse* response) {
                *pending = false;
                if (on_answer) on_answer(response);
            });
        in_flight_.insert({id, pending});
        return id;
    }

    void cancel(eng::HttpRequestId id) override {
        inner_->cancel(id);
        for (auto it = in_flight_.begin(); it != in_flight_.end(); ++it)
            if (it->id == id) {
                in_flight_.erase(it);
                break;
            }
    }

    void pump() override {
        const auto deadline = std::chrono::steady_clock::now() + limit_;
        for (;;) {
            inner_->pump();
            forget_answered();
            if (in_flight_.empty() || std::chrono::steady_clock::now() >= deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

  private:
    struct InFlight {
        eng::HttpRequestId id;
        std::shared_ptr<bool> pending;
        bool operator<(const InFlight& other) const { return id < other.id; }
    };
    void forget_answered() {
        for (auto it = in_flight_.begin(); it != in_flight_.end();)
            it = *it->pending ? std::next(it) : in_flight_.erase(it);
    }

    std::unique_ptr<eng::HttpClient> inner_;
    std::chrono::milliseconds limit_;
    std::set<InFlight> in_flight_;
};

}  // namespace runner
