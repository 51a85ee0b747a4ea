#include "engine/curl/curl_http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"

namespace eng {
namespace {

constexpr const char* kUserAgent = "carwash-tests";

// A socket bound to a free port of 127.0.0.1; listening only when asked.
int bind_loopback(int* port, bool listening) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (listening && listen(fd, 16) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return -1;
    *port = ntohs(address.sin_port);
    return fd;
}

// A tiny HTTP server: GET /<status> answers that status line, /hangup closes without a word,
// /hold keeps the connection open and silent until the client goes or the server stops,
// /gate/<status> answers only once the gate is opened, and /endless-body and /endless-headers
// answer 200 and then send a body or headers without end.
class LocalServer {
  public:
    LocalServer() : listener_(bind_loopback(&port_, true)), acceptor_([this] { accept_loop(); }) {}
    ~LocalServer() {
        stopping_ = true;
        acceptor_.join();
        for (auto& connection : connections_) connection.join();
        close(listener_);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // How many /hold requests have arrived, and how many of those the client has dropped.
    int holds_seen() const { return holds_seen_; }
    int holds_dropped() const { return holds_dropped_; }
    // How many gated requests have arrived, and how many have been answered.
    int gated_seen() const { return gated_seen_; }
    int gated_answered() const { return gated_answered_; }
    void open_gate() { gate_open_ = true; }

  private:
    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 10) > 0;
    }

    void accept_loop() {
        while (!stopping_) {
            if (!readable(listener_)) continue;
            int fd = accept(listener_, nullptr, nullptr);
            if (fd >= 0) connections_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string request;
        char buffer[1024];
        while (!stopping_ && request.find("\r\n\r\n") == std::string::npos) {
            if (!readable(fd)) continue;
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, n);
        }
        std::string path = request.substr(4, request.find(' ', 4) - 4);
        const bool gated = path.rfind("/gate/", 0) == 0;
        if (gated) {
            ++gated_seen_;
            while (!stopping_ && !gate_open_)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            path = path.substr(5);
        }
        if (path == "/endless-body" || path == "/endless-headers") {
            send_without_end(fd, path == "/endless-body");
        } else if (path == "/hold") {
            ++holds_seen_;
            while (!stopping_) {
                if (readable(fd) && recv(fd, buffer, sizeof buffer, 0) <= 0) {
                    ++holds_dropped_;
                    break;
                }
            }
        } else if (path != "/hangup") {
            const std::string body(20000, 'x');  // more than one write callback's worth
            std::string answer = "HTTP/1.1 " + path.substr(1) + " Fixed\r\nConnection: close\r\n" +
                                 "Content-Length: " + std::to_string(body.size()) + "\r\n";
            if (path == "/302") answer += "Location: /200\r\n";
            answer += "\r\n" + body;
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            if (gated) ++gated_answered_;
        }
        close(fd);
    }

    // Until the client goes or the server stops.
    void send_without_end(int fd, bool body) {
        const std::string head =
            body ? "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" : "HTTP/1.1 200 OK\r\n";
        const std::string more =
            body ? std::string(4096, 'x') : "X-Filler: " + std::string(80, 'x') + "\r\n";
        if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
        while (!stopping_)
            if (send(fd, more.data(), more.size(), MSG_NOSIGNAL) < 0) return;
    }

    int port_ = 0;
    int listener_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> holds_seen_{0};
    std::atomic<int> holds_dropped_{0};
    std::atomic<bool> gate_open_{false};
    std::atomic<int> gated_seen_{0};
    std::atomic<int> gated_answered_{0};
    std::vector<std::thread> connections_;  // only the acceptor thread adds to it
    std::thread acceptor_;
};

// What one callback saw.
struct Answer {
    int calls = 0;
    std::optional<long> status;  // empty: null response
    bool succeeded = false;
    bool inside_pump = false;
    bool on_game_thread = false;
};

class CurlHttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_platform_log_sink([](const std::string&, const std::string&) {});
    }
    void TearDown() override { set_platform_log_sink(nullptr); }

    // A callback that records into answer what it saw.
    HttpCallback record(Answer* answer) {
        return [this, answer](const HttpResponse* response) {
            ++answer->calls;
            answer->inside_pump = pumping_;
            answer->on_game_thread = std::this_thread::get_id() == game_thread_;
            if (response) answer->status = response->status;
            answer->succeeded = response && response->succeeded();
        };
    }

    // Pumps until done() holds or the deadline passes; false on the deadline.
    bool pump_until(HttpClient& http, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pump(http);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void pump(HttpClient& http) {
        pumping_ = true;
        http.pump();
        pumping_ = false;
        ++pumps_;
    }

    LocalServer server_;
    bool pumping_ = false;
    int pumps_ = 0;
    const std::thread::id game_thread_ = std::this_thread::get_id();
};

TEST_F(CurlHttpTest, AnswersCarryTheStatusAndNoAnswerIsNull) {
    int refused_port = 0;
    // Bound but not listening: connections are refused, and no one else can take the port.
    const int refusing = bind_loopback(&refused_port, false);
    ASSERT_GE(refusing, 0);

    struct Case {
        std::string url;
        std::optional<long> status;  // empty: null response
        bool succeeded;
    };
    const Case kCases[] = {
        {server_.url("/200"), 200, true},
        {server_.url("/302"), 302, true},  // not followed: a redirect is an answer already
        {server_.url("/404"), 404, false},
        {server_.url("/500"), 500, false},
        {server_.url("/hangup"), std::nullopt, false},
        {"http://127.0.0.1:" + std::to_string(refused_port) + "/", std::nullopt, false},
        {"not a url at all", std::nullopt, false},
    };
    CurlHttp http(kUserAgent);
    std::vector<Answer> answers(std::size(kCases));
    for (size_t i = 0; i < answers.size(); ++i) {
        http.get(kCases[i].url, record(&answers[i]));
        EXPECT_EQ(answers[i].calls, 0) << "answered from inside get()";
    }
    ASSERT_TRUE(pump_until(http, [&] {
        for (const Answer& a : answers)
            if (a.calls == 0) return false;
        return true;
    }));
    pump(http);  // a second delivery would show here

    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(kCases[i].url);
        EXPECT_EQ(answers[i].calls, 1);
        EXPECT_EQ(answers[i].status, kCases[i].status);
        EXPECT_EQ(answers[i].succeeded, kCases[i].succeeded);
        EXPECT_TRUE(answers[i].inside_pump);
        EXPECT_TRUE(answers[i].on_game_thread);
    }
    close(refusing);
}

// Ends the test program with a message if the scope still runs after `limit`: where a hang is
// the fault, waiting for it would wait for ever.
class HangWatch {
  public:
    HangWatch(const char* what, std::chrono::seconds limit)
        : watcher_([this, what, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "hung: %s\n", what);
                  std::_Exit(1);
              }
          }) {}
    ~HangWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_one();
        watcher_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread watcher_;
};

// file:///dev/zero once held the game in curl's file reader for ever.
TEST_F(CurlHttpTest, OnlyHttpAndHttpsAreSpokenAndAnythingElseFailsAtOnce) {
    const HangWatch watch("a request by another scheme", std::chrono::seconds(30));
    struct Case {
        std::string url;
        std::optional<long> status;  // empty: null response
    };
    const std::string port = server_.url("").substr(std::string("http://127.0.0.1:").size());
    const Case kCases[] = {
        {"file:///dev/zero", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"FILE:///dev/zero", std::nullopt},
        {"ftp://127.0.0.1:" + port + "/", std::nullopt},
        {"gopher://127.0.0.1:" + port + "/", std::nullopt},
        {"dict://127.0.0.1:" + port + "/", std::nullopt},
        {"127.0.0.1:" + port + "/200", 200},  // no scheme: curl takes it for http
    };
    CurlHttp http(kUserAgent);
    std::vector<Answer> answers(std::size(kCases));
    for (size_t i = 0; i < answers.size(); ++i) http.get(kCases[i].url, record(&answers[i]));
    pump(http);
    for (size_t i = 0; i < answers.size(); ++i) {
        SCOPED_TRACE(kCases[i].url);
        if (kCases[i].status) {
            ASSERT_TRUE(pump_until(http, [&] { return answers[i].calls == 1; }));
        } else {
            EXPECT_EQ(answers[i].calls, 1) << "not answered by the first pump";
        }
        EXPECT_EQ(answers[i].status, kCases[i].status);
    }
}

// A probe needs the status: however much a server sends after it, the answer comes at once,
// long before the transfer's time limit.
TEST_F(CurlHttpTest, OnlyTheStatusIsReadHoweverMuchFollows) {
    CurlHttp http(kUserAgent, CurlHttpTimeouts{5000, 60000});
    for (const char* path : {"/endless-body", "/endless-headers"}) {
        SCOPED_TRACE(path);
        Answer answer;
        http.get(server_.url(path), record(&answer));
        ASSERT_TRUE(pump_until(http, [&] { return answer.calls == 1; }));
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.succeeded);
    }
}

TEST_F(CurlHttpTest, CancelledRequestNeverAnswersAndIsDropped) {
    CurlHttp http(kUserAgent);
    auto token = std::make_shared<int>(0);
    Answer before_pump, in_flight, control;
    http.cancel(http.get(server_.url("/200"), record(&before_pump)));
    const HttpRequestId held = http.get(
        server_.url("/hold"), [token, &in_flight](const HttpResponse*) { ++in_flight.calls; });
    ASSERT_TRUE(pump_until(http, [&] { return server_.holds_seen() == 1; }));

    http.cancel(held);
    EXPECT_EQ(token.use_count(), 1) << "the cancelled callback is still kept";
    http.get(server_.url("/200"), record(&control));
    ASSERT_TRUE(pump_until(http, [&] { return control.calls == 1; }));
    ASSERT_TRUE(pump_until(http, [&] { return server_.holds_dropped() == 1; }))
        << "the cancelled connection was left open";
    EXPECT_EQ(before_pump.calls, 0);
    EXPECT_EQ(in_flight.calls, 0);
    http.cancel(held);  // cancelling again, or after the answer, is harmless
}

TEST_F(CurlHttpTest, CallbacksMayCancelAndStartRequests) {
    CurlHttp http(kUserAgent);
    Answer first, second, started;
    int started_at_pump = -1, first_at_pump = -1;
    HttpRequestId ids[2];
    // Whichever answers first cancels the other, which may be finished in the same pump.
    auto cancel_other = [&](int mine, Answer* answer) {
        return [&, mine, answer](const HttpResponse* response) {
            record(answer)(response);
            http.cancel(ids[1 - mine]);
            first_at_pump = pumps_;
            http.get(server_.url("/404"), [&](const HttpResponse* r) {
                record (&started)(r);
                started_at_pump = pumps_;
            });
        };
    };
    ids[0] = http.get(server_.url("/gate/200"), cancel_other(0, &first));
    ids[1] = http.get(server_.url("/gate/500"), cancel_other(1, &second));
    // Both answers wait in their sockets before the next pump, so it finishes both at once.
    ASSERT_TRUE(pump_until(http, [&] { return server_.gated_seen() == 2; }));
    server_.open_gate();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (server_.gated_answered() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pump(http);
    EXPECT_EQ(first.calls + second.calls, 1);

    ASSERT_TRUE(pump_until(http, [&] { return started.calls == 1; }));
    pump(http);
    EXPECT_EQ(first.calls + second.calls, 1);
    EXPECT_EQ(started.status, 404);
    EXPECT_GT(started_at_pump, first_at_pump) << "a request started in a callback answered "
                                                 "in the same pump";
}

TEST_F(CurlHttpTest, TimeoutIsNoAnswer) {
    CurlHttp http(kUserAgent, CurlHttpTimeouts{1000, 200});
    Answer answer;
    http.get(server_.url("/hold"), record(&answer));
    ASSERT_TRUE(pump_until(http, [&] { return answer.calls == 1; }));
    EXPECT_EQ(answer.status, std::nullopt);
}

TEST_F(CurlHttpTest, DestroyingTheClientDropsRequestsInFlight) {
    auto token = std::make_shared<int>(0);
    int calls = 0;
    {
        CurlHttp http(kUserAgent);
        http.get(server_.url("/hold"), [token, &calls](const HttpResponse*) { ++calls; });
        http.get(server_.url("/hold"), [token, &calls](const HttpResponse*) { ++calls; });
        ASSERT_TRUE(pump_until(http, [&] { return server_.holds_seen() == 2; }));
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace eng
