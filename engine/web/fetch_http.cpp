#include "engine/web/fetch_http.h"

#include <emscripten.h>

#include <vector>

#include "engine/excerpt.h"
#include "engine/log.h"

namespace eng {

namespace {

// What a finished request left for the pump: the status, or one of these.
constexpr int kStillRunning = -2;
constexpr int kOpaque = -1;
constexpr int kNoAnswer = 0;

// clang-format off
// Starts a fetch whose outcome waits in Module.carwashFetches until carwash_fetch_take reads
// it. No cookies, no referrer, nothing cached: the probe says nothing about the player.
EM_JS(double, carwash_fetch_start, (const char* url_text, int timeout_ms), {
    var fetches = Module.carwashFetches || (Module.carwashFetches = { next: 1, done: {} });
    var id = fetches.next++;
    var controller = typeof AbortController === "function" ? new AbortController() : null;
    var timer = controller ? setTimeout(function() { controller.abort(); }, timeout_ms) : 0;
    var settle = function(outcome) {
        clearTimeout(timer);
        if (id in fetches.done) fetches.done[id] = outcome;
    };
    fetches.done[id] = -2;
    var url = UTF8ToString(url_text);
    if (!url) {
        settle(0);
        return id;
    }
    try {
        fetch(url, {
            mode: "no-cors", credentials: "omit", cache: "no-store", referrerPolicy: "no-referrer",
            signal: controller ? controller.signal : undefined
        }).then(function(response) {
            settle(response.type === "opaque" || response.status === 0 ? -1 : response.status);
        }, function() { settle(0); });
    } catch (e) {
        settle(0);
    }
    return id;
});

// The outcome of fetch `id` once it has one (and then forgets it), else -2.
EM_JS(int, carwash_fetch_take, (double id), {
    var fetches = Module.carwashFetches;
    if (!fetches || !(id in fetches.done) || fetches.done[id] === -2) return -2;
    var outcome = fetches.done[id];
    delete fetches.done[id];
    return outcome;
});

// The fetch's outcome is no longer wanted.
EM_JS(void, carwash_fetch_forget, (double id), {
    if (Module.carwashFetches) delete Module.carwashFetches.done[id];
});

// One GET through Node's http or https module, waited for: the status, or 0 for no answer.
// A child Node makes the request, so that this frame can wait without stopping the event
// loop the answer would need; the address travels as an argument, never as code.
EM_JS(int, carwash_node_get, (const char* url_text, const char* agent_text, int connect_ms,
                              int total_ms), {
    if (typeof process !== "object" || !process.versions || !process.versions.node) return 0;
    var child = require("child_process");
    var script =
        "const [u, agent, connectMs, totalMs] = process.argv.slice(1);" +
        "const url = new URL(u);" +
        "const lib = require(url.protocol === 'https:' ? 'https' : 'http');" +
        "const done = (s) => { process.stdout.write(String(s)); process.exit(0); };" +
        "setTimeout(() => done(0), Number(totalMs));" +
        "const req = lib.get(url, { headers: { 'User-Agent': agent }, timeout: Number(connectMs) }," +
        "  (res) => done(res.statusCode));" +
        "req.on('timeout', () => done(0));" +
        "req.on('error', () => done(0));";
    var result = child.spawnSync(process.execPath,
        ["-e", script, UTF8ToString(url_text), UTF8ToString(agent_text), String(connect_ms),
         String(total_ms)],
        { encoding: "utf8", timeout: total_ms + 5000 });
    var status = parseInt(result.stdout, 10);
    return status > 0 && status < 1000 ? status : 0;
});
// clang-format on

// Delivers one outcome the way every client of the game does: null for no answer.
void deliver(const HttpCallback& callback, int outcome) {
    if (!callback) return;
    if (outcome == kNoAnswer) {
        callback(nullptr);
        return;
    }
    HttpResponse response;
    if (outcome == kOpaque) {
        response.opaque = true;
    } else {
        response.status = outcome;
    }
    callback(&response);
}

}  // namespace

bool is_web_address(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// ---- FetchHttp ----------------------------------------------------------------------------

FetchHttp::~FetchHttp() {
    for (const auto& [id, callback] : pending_) carwash_fetch_forget(static_cast<double>(id));
}

HttpRequestId FetchHttp::get(const std::string& url, HttpCallback on_answer) {
    if (!is_web_address(url)) {
        platform_log("http", "the probe speaks only http and https, not %s; no answer",
                     quoted_excerpt(url).c_str());
        // Asking for no address fails at once; the outcome waits for the pump like any other.
        const auto id = static_cast<HttpRequestId>(carwash_fetch_start("", 0));
        pending_[id] = std::move(on_answer);
        return id;
    }
    const auto id =
        static_cast<HttpRequestId>(carwash_fetch_start(url.c_str(), kHttpTotalTimeoutMs));
    pending_[id] = std::move(on_answer);
    return id;
}

void FetchHttp::cancel(HttpRequestId id) {
    if (pending_.erase(id)) carwash_fetch_forget(static_cast<double>(id));
}

void FetchHttp::pump() {
    std::vector<std::pair<HttpCallback, int>> due;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const int outcome = carwash_fetch_take(static_cast<double>(it->first));
        if (outcome == kStillRunning) {
            ++it;
            continue;
        }
        due.emplace_back(std::move(it->second), outcome);
        it = pending_.erase(it);
    }
    // Callbacks may ask again or cancel: they run once the map is settled.
    for (const auto& [callback, outcome] : due) deliver(callback, outcome);
}

// ---- NodeHttp -----------------------------------------------------------------------------

HttpRequestId NodeHttp::get(const std::string& url, HttpCallback on_answer) {
    pending_[next_id_] = {url, std::move(on_answer)};
    return next_id_++;
}

void NodeHttp::cancel(HttpRequestId id) {
    pending_.erase(id);
}

void NodeHttp::pump() {
    auto due = std::move(pending_);
    pending_.clear();
    for (const auto& [id, request] : due) {
        int outcome = kNoAnswer;
        if (is_web_address(request.url)) {
            outcome = carwash_node_get(request.url.c_str(), user_agent_.c_str(),
                                       kHttpConnectTimeoutMs, kHttpTotalTimeoutMs);
        } else {
            platform_log("http", "the probe speaks only http and https, not %s; no answer",
                         quoted_excerpt(request.url).c_str());
        }
        deliver(request.callback, outcome);
    }
}

}  // namespace eng
