#pragma once
// HTTP clients for the wasm builds, whose answers arrive on the game thread at a later pump.
//
// FetchHttp, in a page: the browser's fetch in no-cors mode. A page may not read the status
// of a cross-origin answer, so a server that answers at all gives an opaque answer; one the
// page may read (same origin) gives its status; no answer (refused, unreachable, timed out)
// gives none.
//
// NodeHttp, in the desktop program built for Node: Node's own http and https modules, asked
// synchronously at the pump after the request, so the answer lands in the first frame after
// it, as the desktop's headless runs have it. Follows no redirects.

#include <map>
#include <string>

#include "engine/services/http.h"

namespace eng {

class FetchHttp final : public HttpClient {
  public:
    FetchHttp() = default;
    // Answers still on their way are dropped: their callbacks never run.
    ~FetchHttp() override;
    FetchHttp(const FetchHttp&) = delete;
    FetchHttp& operator=(const FetchHttp&) = delete;

    HttpRequestId get(const std::string& url, HttpCallback on_answer) override;
    void cancel(HttpRequestId id) override;
    void pump() override;

  private:
    // Ids are the page's own numbers for its fetches, unique for the page's life.
    std::map<HttpRequestId, HttpCallback> pending_;
};

class NodeHttp final : public HttpClient {
  public:
    // `user_agent` is sent as the User-Agent, as the desktop's client sends its name.
    explicit NodeHttp(std::string user_agent) : user_agent_(std::move(user_agent)) {}

    HttpRequestId get(const std::string& url, HttpCallback on_answer) override;
    void cancel(HttpRequestId id) override;
    void pump() override;

  private:
    struct Pending {
        std::string url;
        HttpCallback callback;
    };
    std::string user_agent_;
    std::map<HttpRequestId, Pending> pending_;
    HttpRequestId next_id_ = 1;
};

// Whether `url` is one the probe may ask: http or https, nothing else.
bool is_web_address(const std::string& url);

}  // namespace eng
