// The services as the game sees them: every store write, sound and host call is traced, and
// work from other threads runs on the game thread.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/services/audio.h"
#include "engine/services/headless_audio.h"
#include "engine/services/host.h"
#include "engine/services/http.h"
#include "engine/services/store.h"
#include "engine/task_queue.h"
#include "tests/engine/test_support.h"

namespace eng {
namespace {

using Lines = std::vector<std::string>;

// Calls the engine's store, audio, HTTP, host and task queue the way a game would and compares the
// recorded trace with exact lines. The tracing sits in front of the services: a test may put in
// its own audio, host or HTTP client, and calls made through the engine still leave their lines.
// Answers and posted work are delivered by stepping a frame, so those tests ask first, check that
// nothing has happened yet, then step. The frame stamps in the trace show when each part took
// place.
class ServicesTest : public test::EngineTest {};

TEST_F(ServicesTest, StoreWritesAndFlushesAreTracedReadsAreNot) {
    KeyValueStore& store = engine().store();
    store.set_int("car_level", 3);
    store.set_int("wash_count", -12);
    store.set_bool("Music", true);
    store.set_bool("IS_LANG_CHANGED", false);
    store.flush();
    EXPECT_EQ(store.get_int("car_level"), 3);
    EXPECT_EQ(store.get_int("wash_count"), -12);
    EXPECT_TRUE(store.get_bool("Music"));
    EXPECT_FALSE(store.get_bool("IS_LANG_CHANGED"));
    // A key that was never written reads as 0, and the read leaves no line.
    EXPECT_EQ(store.get_int("never_written"), 0);
    EXPECT_EQ(engine().raw_store().get_int("car_level"), 3) << "writes reach the real store";
    // The whole trace is compared without a prefix, so a line written by any of the reads above
    // would make this fail.
    EXPECT_EQ(trace_.texts(), (Lines{"store set car_level int 3", "store set wash_count int -12",
                                     "store set Music bool true",
                                     "store set IS_LANG_CHANGED bool false", "store flush"}));
}

TEST_F(ServicesTest, EverySoundCallIsTraced) {
    Audio& audio = engine().audio();
    audio.play_background_music("background.mp3", true);
    audio.play_background_music("jingle.mp3", false);
    audio.set_background_music_volume(0.5f);
    audio.set_effects_volume(1.0f);
    audio.set_effects_volume(0.0f);
    // The sound's id comes back, and 0 is kept for a sound that could not be played.
    EXPECT_NE(audio.play_effect("click.mp3", false, 1, 0, 1), 0u);
    audio.pause_background_music();
    audio.resume_background_music();
    audio.pause_all_effects();
    audio.resume_all_effects();
    EXPECT_EQ(trace_.texts(),
              (Lines{"audio music background.mp3 loop", "audio music jingle.mp3 once",
                     "audio music-volume 0.50", "audio effects-volume 1.00",
                     "audio effects-volume 0.00", "audio effect click.mp3", "audio pause-music",
                     "audio resume-music", "audio pause-effects", "audio resume-effects"}));
}

TEST_F(ServicesTest, HeadlessAudioReportsAMissingOrBrokenSoundOnce) {
    // Starting with ID3, the mark of an MP3 tag, is enough for the headless player to take this as
    // a sound. The plain text in the other file is turned down.
    write_asset("click.mp3", "ID3 and then some frames");
    write_asset("broken.mp3", "plain text");
    engine().set_audio(std::make_unique<HeadlessAudio>(engine()));
    Audio& audio = engine().audio();
    // Three rounds ask for the same names again, so a report made per call would give six missing
    // lines instead of two.
    for (int round = 0; round < 3; ++round) {
        EXPECT_NE(audio.play_effect("click.mp3", false, 1, 0, 1), 0u);
        EXPECT_EQ(audio.play_effect("broken.mp3", false, 1, 0, 1), 0u);
        audio.play_background_music("missing.mp3", true);
    }
    EXPECT_EQ(trace_.texts("asset-missing"),
              (Lines{"asset-missing broken.mp3", "asset-missing missing.mp3"}));
    // Three rounds of two effects give 6. The music lines begin with "audio music" and do not
    // match this prefix.
    EXPECT_EQ(trace_.texts("audio effect").size(), 6u) << "the attempts are traced all the same";
}

// A host with one method, which notes what the trace held when it ran.
class OneMethodHost final : public HostCalls {
  public:
    // Keeps only a reference to the trace, which therefore has to outlive the host. The fixture
    // sees to that by dropping the application before its own members go.
    explicit OneMethodHost(test::RecordingTrace& trace) : trace_(trace) {}
    // Goes by class and signature and never looks at the method's name: anything on this class is
    // found unless it takes nothing and returns an int. That gives the test two ways to miss, a
    // wrong signature and a wrong class.
    bool find(const HostCall& call) override {
        return call.class_path == "org/game/AppActivity" && call.signature != "()I";
    }
    HostResult call_static(const HostCall& call) override {
        ran.push_back(call.method);
        // The newest trace line at the moment of the call. If the line were written only after the
        // call, this would hold the previous one, or nothing for the first call.
        trace_when_run.push_back(trace_.lines().empty() ? "" : trace_.lines().back().text);
        return {true, 1.5f};
    }
    std::vector<std::string> ran;
    std::vector<std::string> trace_when_run;

  private:
    test::RecordingTrace& trace_;
};

TEST_F(ServicesTest, HostCallsAreTracedBeforeTheyRunAndMissingOnesSaySo) {
    // Without a host activity every lookup fails, and the caller learns it.
    HostResult result =
        engine().host().call_static({"org/game/AppActivity", "getScaleLevel", "()F", {}});
    EXPECT_FALSE(result.found);
    EXPECT_EQ(trace_.texts(), Lines{"host-missing getScaleLevel ()F"});

    auto host = std::make_unique<OneMethodHost>(trace_);
    // The engine takes ownership of the host, so this pointer is kept to read its notes
    // afterwards. It is good only as long as that host stays set.
    OneMethodHost* raw = host.get();
    engine().set_host(std::move(host));
    // Drops the line of the failed lookup above, so that the full comparison below starts with the
    // new host.
    trace_.clear();
    result = engine().host().call_static({"org/game/AppActivity", "getScaleLevel", "()F", {}});
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.float_result, 1.5f);
    // The argument is traced after the signature, which gives "host Submit_Score (J)V 4200".
    engine().host().call_static({"org/game/AppActivity", "Submit_Score", "(J)V", 4200});
    result = engine().host().call_static({"org/game/AppActivity", "getLevel", "()I", {}});
    EXPECT_FALSE(result.found);
    result = engine().host().call_static({"org/other/Activity", "showAds", "()V", {}});
    EXPECT_FALSE(result.found);
    EXPECT_EQ(trace_.texts(), (Lines{"host getScaleLevel ()F", "host Submit_Score (J)V 4200",
                                     "host-missing getLevel ()I", "host-missing showAds ()V"}));
    // The two calls that find() refused never reached call_static.
    EXPECT_EQ(raw->ran, (Lines{"getScaleLevel", "Submit_Score"}));
    EXPECT_EQ(raw->trace_when_run,
              (Lines{"host getScaleLevel ()F", "host Submit_Score (J)V 4200"}));
}

TEST_F(ServicesTest, OfflineProbeIsTracedAndAnswersOnTheNextStep) {
    int answers = 0;
    // Starts as true so that the false expected below can only come from the callback having run
    // with a null response.
    bool got_response = true;
    engine().http().get("https://example.org/probe", [&](const HttpResponse* r) {
        ++answers;
        got_response = r != nullptr;
    });
    // The answer must not come from inside get(): a caller can finish its own work before the
    // callback runs.
    EXPECT_EQ(answers, 0);
    step_frame();
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(got_response);
    // The request is stamped with frame 0 and the failure with frame 1, the step that delivered
    // it.
    EXPECT_EQ(trace_.stamped("http"),
              (Lines{"0: http get https://example.org/probe", "1: http answer fail"}));
}

// Answers every request at the next pump with what it was given.
class AnsweringHttp final : public HttpClient {
  public:
    explicit AnsweringHttp(HttpResponse answer) : answer_(answer) {}
    HttpRequestId get(const std::string&, HttpCallback on_answer) override {
        pending_.push_back(std::move(on_answer));
        // The size after adding, so an id is never 0.
        return pending_.size();
    }
    void cancel(HttpRequestId) override {}
    void pump() override {
        // The callbacks are handed a pointer to the client's own answer, with nothing copied for
        // them.
        for (auto& callback : pending_) callback(&answer_);
        pending_.clear();
    }

  private:
    HttpResponse answer_;
    std::vector<HttpCallback> pending_;
};

TEST_F(ServicesTest, AnAnswerWhoseStatusThePlatformHidesIsTracedOpaque) {
    HttpResponse opaque;
    // The only field set. There is no status to judge by, and succeeded() still has to count the
    // answer as a success.
    opaque.opaque = true;
    engine().set_http(std::make_unique<AnsweringHttp>(opaque));
    bool succeeded = false;
    engine().http().get("http://127.0.0.1:9/",
                        [&](const HttpResponse* r) { succeeded = r && r->succeeded(); });
    step_frame();
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(trace_.stamped("http"),
              (Lines{"0: http get http://127.0.0.1:9/", "1: http answer opaque"}));
}

TEST_F(ServicesTest, WorkPostedFromAnotherThreadRunsOnTheGameThreadAtTheNextStep) {
    run_screen();
    const std::thread::id game_thread = std::this_thread::get_id();
    std::vector<int> order;
    std::atomic<bool> wrong_thread{false};
    std::thread host_thread([&] {
        for (int i = 0; i < 3; ++i) {
            // The number is copied because the loop has moved on by the time the task runs. The
            // rest is taken by reference and outlives the task, as the test steps the frame before
            // it returns.
            engine().tasks().post([&, i] {
                if (std::this_thread::get_id() != game_thread) wrong_thread = true;
                // The vector needs no lock, since the tasks run on the thread that also reads it.
                // Only the flag is atomic, for the case where a task does run elsewhere.
                order.push_back(i);
                engine().store().set_int("get_free_car2_video", i);
            });
        }
    });
    // Joining first makes sure that all three posts are in the queue before it is looked at.
    host_thread.join();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(engine().tasks().pending(), 3u);
    step_frame();
    EXPECT_FALSE(wrong_thread);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(trace_.stamped("store"), (Lines{"1: store set get_free_car2_video int 0",
                                              "1: store set get_free_car2_video int 1",
                                              "1: store set get_free_car2_video int 2"}));

    // Work a task posts waits for the frame after.
    engine().tasks().post([&] { engine().tasks().post([&] { order.push_back(9); }); });
    // Runs the outer task in frame 2, which only posts the inner one. The queue must not go on to
    // new work in the same step, so the order still has three entries, and 9 follows in frame 3.
    step_frame();
    EXPECT_EQ(order.size(), 3u);
    step_frame();
    EXPECT_EQ(order.back(), 9);
}

// The text is formatted as printf does it, so %f gives six decimals and 12.5 becomes 12.500000.
TEST_F(ServicesTest, GameLogLinesGoToTheTrace) {
    log("x= %f  y = %f", 12.5, 300.0);
    log("%s", "You pressed back button");
    EXPECT_EQ(trace_.texts("log"),
              (Lines{"log x= 12.500000  y = 300.000000", "log You pressed back button"}));
}

}  // namespace
}  // namespace eng
