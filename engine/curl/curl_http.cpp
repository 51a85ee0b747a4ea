#include "engine/curl/curl_http.h"

#include <curl/curl.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/excerpt.h"
#include "engine/log.h"

namespace eng {

namespace {

// curl_global_init is not thread-safe and must run before any handle exists.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            platform_log("http", "curl could not initialise; every request will get no answer");
    });
}

// A probe needs the status and nothing else: the first byte of a body ends the transfer (curl
// reports a write error, but the status is already known), so no server can keep the game
// reading.
size_t stop_at_body(char*, size_t, size_t, void*) {
    return 0;
}

// The schemes a probe may use, also after a redirect: an address of the build or the command
// line must not make the game open a file (file:///dev/zero never ends, and the file protocol
// reads it in one go, holding the frame) or speak anything else.
constexpr const char* kProbeProtocols = "http,https";

// The scheme of an address, as curl would read it ("http" when there is none); empty when it
// is no address at all.
std::string scheme_of(const std::string& url) {
    std::string scheme;
    CURLU* parsed = curl_url();
    char* part = nullptr;
    if (parsed &&
        curl_url_set(parsed, CURLUPART_URL, url.c_str(),
                     CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK)
        scheme = part;
    curl_free(part);
    curl_url_cleanup(parsed);
    return scheme;
}

bool probe_scheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

// Only the host goes into log lines: a path or query may carry what the log should not.
std::string host_of(const char* url) {
    std::string host = "?";
    CURLU* parsed = curl_url();
    char* part = nullptr;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK)
        host = part;
    curl_free(part);
    curl_url_cleanup(parsed);
    return host;
}

// The host a finished easy handle asked.
std::string asked_host(CURL* easy) {
    char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    return url ? host_of(url) : "?";
}

}  // namespace

void CurlHttp::CleanupEasy::operator()(void* easy) const {
    curl_easy_cleanup(easy);
}

void CurlHttp::CleanupMulti::operator()(void* multi) const {
    curl_multi_cleanup(multi);
}

CurlHttp::CurlHttp(std::string user_agent, CurlHttpTimeouts timeouts)
    : timeouts_(timeouts), user_agent_(std::move(user_agent)) {
    init_curl_once();
    multi_.reset(curl_multi_init());
    if (!multi_) platform_log("http", "curl_multi_init failed; every request will get no answer");
}

CurlHttp::~CurlHttp() {
    for (auto& entry : transfers_) stop(entry.second);
}

HttpRequestId CurlHttp::get(const std::string& url, HttpCallback on_answer) {
    const HttpRequestId id = next_id_++;
    Transfer& transfer = transfers_[id];
    transfer.callback = std::move(on_answer);
    transfer.easy = start(url, &transfer);
    // Answered "no answer" by the next pump, like any other failure.
    if (!transfer.easy) transfer.finished = true;
    return id;
}

CurlHttp::EasyHandle CurlHttp::start(const std::string& url, Transfer* transfer) {
    if (!multi_) return nullptr;
    if (const std::string scheme = scheme_of(url); !probe_scheme(scheme)) {
        // The path is left out, as for every address logged here.
        if (scheme.empty()) {
            platform_log("http", "the request's address is not one; it gets no answer");
        } else {
            platform_log("http",
                         "a request by %s is not made, only http and https are; it gets "
                         "no answer",
                         quoted_excerpt(scheme).c_str());
        }
        return nullptr;
    }
    EasyHandle easy(curl_easy_init());
    if (!easy) {
        platform_log("http", "curl_easy_init failed for %s; the request gets no answer",
                     quoted_excerpt(host_of(url.c_str())).c_str());
        return nullptr;
    }
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kProbeProtocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kProbeProtocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeouts_.connect_ms);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeouts_.total_ms);
    // The game has other threads; curl must not time name lookups with signals.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent_.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, stop_at_body);
    // A name lookup still running when the request is dropped (the game closing, the screen
    // gone) is left to finish on its own: curl would otherwise wait for it, however long the
    // network takes.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    // Map nodes never move, so the transfer's address stays valid while it runs.
    curl_easy_setopt(e, CURLOPT_PRIVATE, static_cast<void*>(transfer));
    if (curl_multi_add_handle(multi_.get(), e) != CURLM_OK) {
        platform_log("http", "curl could not start a request to %s; it gets no answer",
                     quoted_excerpt(host_of(url.c_str())).c_str());
        return nullptr;
    }
    return easy;
}

void CurlHttp::stop(Transfer& transfer) {
    if (!transfer.easy) return;
    curl_multi_remove_handle(multi_.get(), transfer.easy.get());
    transfer.easy.reset();
}

void CurlHttp::cancel(HttpRequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    stop(it->second);
    transfers_.erase(it);
}

void CurlHttp::pump() {
    if (multi_) {
        int running = 0;
        curl_multi_perform(multi_.get(), &running);
        collect_finished();
    }
    deliver_finished();
}

void CurlHttp::collect_finished() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        char* priv = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &priv);
        Transfer& transfer = *reinterpret_cast<Transfer*>(priv);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // A status means a server answered, even if the body was cut short afterwards.
        if (status != 0) {
            transfer.answer = HttpResponse{status};
        } else {
            platform_log("http", "no answer from %s (%s)", quoted_excerpt(asked_host(easy)).c_str(),
                         curl_easy_strerror(result));
        }
        transfer.finished = true;
        stop(transfer);
    }
}

void CurlHttp::deliver_finished() {
    std::vector<HttpRequestId> due;
    for (const auto& entry : transfers_)
        if (entry.second.finished) due.push_back(entry.first);
    for (HttpRequestId id : due) {
        // An earlier callback may have cancelled this one.
        auto it = transfers_.find(id);
        if (it == transfers_.end()) continue;
        HttpCallback callback = std::move(it->second.callback);
        const std::optional<HttpResponse> answer = it->second.answer;
        transfers_.erase(it);
        if (callback) callback(answer ? &*answer : nullptr);
    }
}

}  // namespace eng
