#pragma once
// HTTP through libcurl's multi interface: transfers move on only when the game pumps them.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/http.h"

namespace eng {

// How long a request may take before it counts as no answer (tests shorten them).
struct CurlHttpTimeouts {
    long connect_ms = kHttpConnectTimeoutMs;
    long total_ms = kHttpTotalTimeoutMs;
};

// Game thread only. Speaks http and https only (any other address gets no answer), and
// follows no redirects: for a probe a 3xx already is an answer. Reads the status and stops at
// the body (curl bounds the headers before it); sends no cookies and no headers beyond curl's
// own, with the program's name as its User-Agent. pump() never waits on the network.
class CurlHttp final : public HttpClient {
  public:
    explicit CurlHttp(std::string user_agent, CurlHttpTimeouts timeouts = {});
    // Drops every transfer still running; their callbacks never run.
    ~CurlHttp() override;
    CurlHttp(const CurlHttp&) = delete;
    CurlHttp& operator=(const CurlHttp&) = delete;

    // The callback runs from a later pump(), never from inside get().
    HttpRequestId get(const std::string& url, HttpCallback on_answer) override;
    void cancel(HttpRequestId id) override;
    // Never waits. Callbacks may call get() and cancel(); what they start is answered by a
    // later pump.
    void pump() override;

  private:
    struct CleanupEasy {
        void operator()(void* easy) const;
    };
    struct CleanupMulti {
        void operator()(void* multi) const;
    };
    using EasyHandle = std::unique_ptr<void, CleanupEasy>;

    struct Transfer {
        EasyHandle easy;  // null once finished, or when it never started
        HttpCallback callback;
        bool finished = false;
        std::optional<HttpResponse> answer;  // empty: no answer came
    };

    EasyHandle start(const std::string& url, Transfer* transfer);
    void stop(Transfer& transfer);
    void collect_finished();
    void deliver_finished();

    CurlHttpTimeouts timeouts_;
    std::string user_agent_;
    // Declared before the transfers so it is cleaned up after their handles.
    std::unique_ptr<void, CleanupMulti> multi_;
    std::map<HttpRequestId, Transfer> transfers_;
    HttpRequestId next_id_ = 1;
};

}  // namespace eng
