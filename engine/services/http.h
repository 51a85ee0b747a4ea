#pragma once
// An HTTP client whose answers arrive on the game thread, when the frame pumps it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng {

struct HttpResponse {
    // 0 when there was no answer at all (no network, refused, TLS failure).
    long status = 0;
    // The server answered, but the platform does not show with what status: a page may not
    // read a cross-origin answer. Reaching the server is all a probe can learn there.
    bool opaque = false;
    // An answer with a status from 200 to 399, or an opaque one.
    bool succeeded() const { return opaque || (status >= 200 && status <= 399); }
};

// How long a request may take before it counts as no answer, on every platform: a probe that
// has no connection after this long is taken as offline, and one that has had no answer at
// all by the total would only reach a screen that is leaving.
constexpr int kHttpConnectTimeoutMs = 5000;
constexpr int kHttpTotalTimeoutMs = 10000;

using HttpRequestId = std::uint64_t;
// Null response: the request failed before any answer.
using HttpCallback = std::function<void(const HttpResponse* response)>;

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Starts a GET; the callback runs later, from pump(), on the game thread.
    virtual HttpRequestId get(const std::string& url, HttpCallback on_answer) = 0;
    // The callback of a cancelled request never runs.
    virtual void cancel(HttpRequestId id) = 0;
    // Delivers the answers that have arrived. Called once a frame.
    virtual void pump() = 0;
};

// Answers every request with "no answer" on the next pump: there is no network.
class OfflineHttp final : public HttpClient {
  public:
    HttpRequestId get(const std::string& url, HttpCallback on_answer) override;
    void cancel(HttpRequestId id) override;
    void pump() override;

  private:
    struct Pending {
        HttpRequestId id;
        HttpCallback callback;
    };
    std::vector<Pending> pending_;
    HttpRequestId next_id_ = 1;
};

}  // namespace eng
