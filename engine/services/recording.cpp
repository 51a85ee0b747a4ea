/*
 * Wraps a store, an audio engine, an HTTP client and a host so that what the game asks of them
 * shows up in the engine's event stream. Each wrapper holds a reference to the engine and to the
 * inner service that does the real work. Most events are recorded before the inner call; where the
 * event depends on the outcome, as with conditional store writes and HTTP answers, it is recorded
 * afterwards. Store reads pass through untraced.
 */
#include "engine/services/recording.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

namespace {

class RecordingStore final : public KeyValueStore {
  public:
    RecordingStore(Engine& engine, KeyValueStore& inner) : engine_(engine), inner_(inner) {}
    int get_int(const std::string& key) override { return inner_.get_int(key); }
    bool get_bool(const std::string& key) override { return inner_.get_bool(key); }
    bool has_int(const std::string& key) override { return inner_.has_int(key); }
    bool has_bool(const std::string& key) override { return inner_.has_bool(key); }
    void set_int(const std::string& key, int value) override {
        // Recorded first, so the write precedes in the trace whatever the inner store may record
        // itself.
        wrote(key, false, value);
        inner_.set_int(key, value);
    }
    void set_bool(const std::string& key, bool value) override {
        wrote(key, true, value ? 1 : 0);
        inner_.set_bool(key, value);
    }
    // Told with the value actually written, which only the store behind knows.
    int raise_int(const std::string& key, int at_least) override {
        const int written = inner_.raise_int(key, at_least);
        wrote(key, false, written);
        return written;
    }
    // Told only when it wrote: a default that found a value leaves the store as it was.
    bool set_int_if_absent(const std::string& key, int value) override {
        const bool written = inner_.set_int_if_absent(key, value);
        if (written) wrote(key, false, value);
        return written;
    }
    bool set_bool_if_absent(const std::string& key, bool value) override {
        const bool written = inner_.set_bool_if_absent(key, value);
        if (written) wrote(key, true, value ? 1 : 0);
        return written;
    }
    void flush() override {
        // Marks where in the sequence of writes the flush was asked for, whatever the inner flush
        // then does.
        engine_.events().record(StoreFlush{});
        inner_.flush();
    }
    // A read: not traced.
    void refresh() override { inner_.refresh(); }
    // Not a write: what it saves was traced when the game wrote it.
    std::vector<std::string> close() override { return inner_.close(); }

  private:
    // Integers and booleans share one event: `set_bool(key, true)` gives the value 1 with
    // `is_bool` true, `set_int(key, 1)` the same value with it false.
    void wrote(const std::string& key, bool is_bool, int value) {
        engine_.events().record(StoreWrite{key, is_bool, value});
    }

    Engine& engine_;
    KeyValueStore& inner_;
};

class RecordingAudio final : public Audio {
  public:
    RecordingAudio(Engine& engine, Audio& inner) : engine_(engine), inner_(inner) {}
    void play_background_music(const std::string& file, bool loop) override {
        note(format("music %s %s", file.c_str(), loop ? "loop" : "once"));
        inner_.play_background_music(file, loop);
    }
    void set_background_music_volume(float volume) override {
        // Two decimals keep the trace short: a volume of 0.256 reads "music-volume 0.26", while
        // the inner engine gets the unrounded value.
        note(format("music-volume %.2f", volume));
        inner_.set_background_music_volume(volume);
    }
    void set_effects_volume(float volume) override {
        note(format("effects-volume %.2f", volume));
        inner_.set_effects_volume(volume);
    }
    unsigned play_effect(const std::string& file, bool loop, float pitch, float pan,
                         float gain) override {
        // Only the file name is traced; loop, pitch, pan and gain reach the inner engine but not
        // the event.
        note("effect " + file);
        return inner_.play_effect(file, loop, pitch, pan, gain);
    }
    void pause_background_music() override {
        note("pause-music");
        inner_.pause_background_music();
    }
    void resume_background_music() override {
        note("resume-music");
        inner_.resume_background_music();
    }
    void pause_all_effects() override {
        note("pause-effects");
        inner_.pause_all_effects();
    }
    void resume_all_effects() override {
        note("resume-effects");
        inner_.resume_all_effects();
    }

  private:
    // Skips building and recording the event when nobody wants events. The payload itself is
    // already formatted by then, as the callers pass it in ready-made.
    void note(const std::string& payload) {
        if (engine_.events().wanted()) engine_.events().record(Happening{"audio", payload});
    }
    Engine& engine_;
    Audio& inner_;
};

class RecordingHttp final : public HttpClient {
  public:
    RecordingHttp(Engine& engine, HttpClient& inner) : engine_(engine), inner_(inner) {}
    HttpRequestId get(const std::string& url, HttpCallback on_answer) override {
        engine_.events().record(Happening{"http", "get " + url});
        // The callback captures the engine pointer rather than `this`, so an answer arriving after
        // this wrapper is gone does not touch it. The engine itself must still exist whenever the
        // inner client delivers.
        Engine* engine = &engine_;
        return inner_.get(url, [engine, on_answer = std::move(on_answer)](const HttpResponse* r) {
            // Null is tested before any field is read, and `opaque` before the status, which means
            // nothing for such an answer. A 404 is thus traced as "answer 404", a request that got
            // no response as "answer fail".
            engine->events().record(Happening{"http", !r ? std::string("answer fail")
                                                      : r->opaque
                                                          ? std::string("answer opaque")
                                                          : format("answer %ld", r->status)});
            // The answer is recorded before the game hears of it, so events its callback causes
            // follow it in the trace. A null response is passed on as it is, and a request made
            // with an empty callback is still traced.
            if (on_answer) on_answer(r);
        });
    }
    // Leaves no event: a cancelled request shows in the trace as a "get" without an answer, since
    // its callback never runs.
    void cancel(HttpRequestId id) override { inner_.cancel(id); }
    void pump() override { inner_.pump(); }

  private:
    Engine& engine_;
    HttpClient& inner_;
};

class RecordingHost final : public HostCalls {
  public:
    RecordingHost(Engine& engine, HostCalls& inner) : engine_(engine), inner_(inner) {}
    bool find(const HostCall& call) override { return inner_.find(call); }
    HostResult call_static(const HostCall& call) override {
        // Looked up first so that a missing method is told apart before anything is called. The
        // default result returned then has `found` false, and the inner `call_static` is not
        // reached.
        if (!inner_.find(call)) {
            // The JNI utility's own complaint goes to the platform log; the event says which.
            platform_log("JniHelper", "Failed to find static method id of %s %s in class %s",
                         call.method.c_str(), call.signature.c_str(), call.class_path.c_str());
            engine_.events().record(HostMissing{call.method, call.signature});
            return {};
        }
        // A call that carries an argument shows it: the engine knows no method by name.
        if (engine_.events().wanted())
            engine_.events().record(HostCalled{call.method, call.signature, call.long_argument});
        return inner_.call_static(call);
    }

  private:
    Engine& engine_;
    HostCalls& inner_;
};

}  // namespace

// The four factories hand out the wrappers by interface only. Each wrapper keeps plain references
// and owns neither argument, so the engine and the inner service must outlive it.
std::unique_ptr<KeyValueStore> record_store(Engine& engine, KeyValueStore& inner) {
    return std::make_unique<RecordingStore>(engine, inner);
}
std::unique_ptr<Audio> record_audio(Engine& engine, Audio& inner) {
    return std::make_unique<RecordingAudio>(engine, inner);
}
std::unique_ptr<HttpClient> record_http(Engine& engine, HttpClient& inner) {
    return std::make_unique<RecordingHttp>(engine, inner);
}
std::unique_ptr<HostCalls> record_host(Engine& engine, HostCalls& inner) {
    return std::make_unique<RecordingHost>(engine, inner);
}

}  // namespace eng
