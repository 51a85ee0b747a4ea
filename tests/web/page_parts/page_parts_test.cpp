// The page's own small parts that need no browser, built for Node: the drawing buffer's size
// and the sound that opens at the first touch. Each case is a row; a failure names it.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/audio.h"
#include "web/drawing_buffer.h"
#include "web/sound_at_first_touch.h"

namespace {

// Raised by expect and turned into the exit status by main.
int failures = 0;

// Carries on after a failure, so one run reports each broken case and not just the first.
void expect(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::fprintf(stderr, "FAILED: %s\n", what.c_str());
}

std::string size_text(eng::Size s) {
    char text[64];
    // %g drops needless zeros: a width of 1024 reads 1024, while 900.5 would keep its fraction.
    std::snprintf(text, sizeof text, "%gx%g", s.width, s.height);
    return text;
}

// The box times the ratio gives the screen's own pixels. The rows hold the buffer to no more than
// that, and otherwise to the larger of the box and the pictures, with one pixel as the least.
void drawing_buffer_follows_the_pictures() {
    struct Case {
        const char* rule;
        // In CSS pixels.
        eng::Size box;
        // Screen pixels to one CSS pixel; below 1 when the page is zoomed out.
        double ratio;
        eng::Size buffer;
    };
    const eng::Size pack{1024, 768};
    // Two rows share a box of 600x450. At a ratio of 2 the screen has 1200x900 pixels, more than
    // the pictures' 1024x768, so the buffer is 1024x768. At 1.5 it has 900x675, fewer than the
    // pictures, so the buffer is 900x675.
    const Case cases[] = {
        {"at a ratio of 1 the buffer is the box, as before", {1024, 768}, 1, {1024, 768}},
        {"at 2 the pictures' pixels, not the screen's", {1024, 768}, 2, {1024, 768}},
        {"at Lighthouse's 1.75 too", {1024, 768}, 1.75, {1024, 768}},
        {"a box larger than the pictures keeps its CSS pixels", {1280, 800}, 2, {1280, 800}},
        {"a small box on a dense screen gets the pictures' pixels", {600, 450}, 2, {1024, 768}},
        {"never more than the screen's own pixels", {600, 450}, 1.5, {900, 675}},
        {"a page zoomed out has fewer screen pixels than CSS pixels", {1024, 768}, 0.5, {512, 384}},
        {"a box of nothing still gets a pixel", {0, 0}, 3, {1, 1}},
    };
    for (const Case& c : cases) {
        const eng::Size got = web::drawing_buffer_size(c.box, c.ratio, pack);
        // Compared exactly, without a tolerance: the expected sizes are whole numbers, and a
        // buffer has whole pixels.
        expect(got.width == c.buffer.width && got.height == c.buffer.height,
               std::string(c.rule) + ": " + size_text(got) + ", not " + size_text(c.buffer));
    }
}

// Writes each call as the trace's audio lines would say it; effects named "missing…" are not
// there.
class RecordingAudio final : public eng::Audio {
  public:
    // Borrows the list, which must outlive this object. The tests declare their lists before the
    // sound that owns the recorder, so the lists are destroyed after it.
    explicit RecordingAudio(std::vector<std::string>* calls) : calls_(calls) {}
    void play_background_music(const std::string& file, bool loop) override {
        say("music " + file + (loop ? " loop" : " once"));
    }
    void set_background_music_volume(float v) override { say("music-volume " + number(v)); }
    void set_effects_volume(float v) override { say("effects-volume " + number(v)); }
    unsigned play_effect(const std::string& file, bool, float, float, float) override {
        // Returns before say, so a missing effect leaves no line and uses up no id.
        if (file.rfind("missing", 0) == 0) return 0;
        say("effect " + file);
        // Raised before it is returned, so ids start at 1 and 0 is left to mean "not there".
        return ++effects_;
    }
    void pause_background_music() override { say("pause-music"); }
    void resume_background_music() override { say("resume-music"); }
    void pause_all_effects() override { say("pause-effects"); }
    void resume_all_effects() override { say("resume-effects"); }
    // Says yes to any file, so a "no" heard through SoundAtFirstTouch is that class's own answer
    // and not this recorder's.
    bool decode_effect_ahead(const std::string&) override { return true; }

  private:
    static std::string number(float v) {
        char text[16];
        // Two decimals hide float rounding: 0.4f reads 0.40.
        std::snprintf(text, sizeof text, "%.2f", v);
        return text;
    }
    void say(std::string line) { calls_->push_back(std::move(line)); }
    std::vector<std::string>* calls_;
    unsigned effects_ = 0;
};

// An empty list reads [], so a failure message still shows that nothing was heard.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : ", ") + line;
    return "[" + text + "]";
}

void sound_before_the_touch_is_given_at_it() {
    using Call = void (*)(eng::Audio&);
    // Each call in before is a lambda without captures, which converts to the plain function
    // pointer Call.
    struct Case {
        const char* rule;
        std::vector<Call> before;
        // All that the device may hear when the sound opens, in this order; an extra call fails
        // the case as a missing one does.
        std::vector<std::string> at_open;
    };
    // What the device hears is not a plain replay. In the first row the music is asked for before
    // its volume, yet the volume comes first, so the music starts at 0.50. In the row on effects,
    // pause, resume and pause between two effects become one pause, and the volumes 0.3 and 0.2
    // become 0.20 alone.
    const Case cases[] = {
        {"the music asked for starts at the touch, at the volume set",
         {[](eng::Audio& a) { a.play_background_music("title.mp3", true); },
          [](eng::Audio& a) { a.set_background_music_volume(0.5f); }},
         {"music-volume 0.50", "music title.mp3 loop"}},
        {"only the last music plays, and a new music is not paused",
         {[](eng::Audio& a) { a.play_background_music("title.mp3", true); },
          [](eng::Audio& a) { a.pause_background_music(); },
          [](eng::Audio& a) { a.play_background_music("wash.mp3", false); }},
         {"music wash.mp3 once"}},
        {"a music paused stays paused",
         {[](eng::Audio& a) { a.play_background_music("title.mp3", true); },
          [](eng::Audio& a) { a.pause_background_music(); }},
         {"music title.mp3 loop", "pause-music"}},
        {"pausing no music and effects that do not play changes nothing",
         {[](eng::Audio& a) { a.pause_background_music(); },
          [](eng::Audio& a) { a.pause_all_effects(); },
          [](eng::Audio& a) { a.resume_all_effects(); }},
         {}},
        {"effects keep their order among pauses and volumes, repeats left out",
         {[](eng::Audio& a) { a.set_effects_volume(0.4f); },
          [](eng::Audio& a) { a.play_effect("tap.mp3", false, 1, 0, 1); },
          [](eng::Audio& a) { a.pause_all_effects(); },
          [](eng::Audio& a) { a.resume_all_effects(); },
          [](eng::Audio& a) { a.pause_all_effects(); },
          [](eng::Audio& a) { a.play_effect("soap.mp3", true, 1, 0, 1); },
          [](eng::Audio& a) { a.set_effects_volume(0.3f); },
          [](eng::Audio& a) { a.set_effects_volume(0.2f); }},
         {"effects-volume 0.40", "effect tap.mp3", "pause-effects", "effect soap.mp3",
          "effects-volume 0.20"}},
        {"an effect that is not there is not played at the touch",
         {[](eng::Audio& a) { a.play_effect("missing.mp3", false, 1, 0, 1); }},
         {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> device_calls, checker_calls;
        bool opened = false;
        web::SoundAtFirstTouch sound(
            [&] {
                // Tells the moment the device is made, which must not come before open.
                opened = true;
                return std::make_unique<RecordingAudio>(&device_calls);
            },
            std::make_unique<RecordingAudio>(&checker_calls));
        for (Call call : c.before) call(sound);
        // Checks both the factory and the sound's own word, as either could be wrong alone.
        expect(!opened && !sound.is_open(), std::string(c.rule) + ": opened before the touch");
        expect(!sound.decode_effect_ahead("tap.mp3"),
               std::string(c.rule) + ": decoded ahead with no device");
        sound.open();
        expect(device_calls == c.at_open,
               std::string(c.rule) + ": " + joined(device_calls) + ", not " + joined(c.at_open));
        device_calls.clear();
        // A second open must change nothing. If it made another device or repeated the kept calls,
        // their lines would show up in the list just cleared.
        sound.open();
        sound.play_effect("tap.mp3", false, 1, 0, 1);
        // Reaches the device even in the rows where no music plays: once open, the sound passes
        // calls on without weighing them.
        sound.pause_background_music();
        expect(device_calls == std::vector<std::string>{"effect tap.mp3", "pause-music"},
               std::string(c.rule) + ": once open, calls go straight to the device, " +
                   joined(device_calls));
    }
}

// The sound is never opened here, so the answers can come from the checker alone: 0 for a missing
// effect, an id for one that is there.
void a_missing_effect_is_told_before_the_touch() {
    std::vector<std::string> device_calls, checker_calls;
    web::SoundAtFirstTouch sound([&] { return std::make_unique<RecordingAudio>(&device_calls); },
                                 std::make_unique<RecordingAudio>(&checker_calls));
    expect(sound.play_effect("missing.mp3", false, 1, 0, 1) == 0,
           "a missing effect says 0 before the touch, as the device would");
    expect(sound.play_effect("tap.mp3", false, 1, 0, 1) != 0, "an effect there says an id");
    // The missing effect was asked about as well, but the recorder writes no line for it.
    expect(checker_calls == std::vector<std::string>{"effect tap.mp3"},
           "the checker heard the effects: " + joined(checker_calls));
}

}  // namespace

// Plain checks without a test framework; Node reports the outcome through the exit status.
int main() {
    drawing_buffer_follows_the_pictures();
    sound_before_the_touch_is_given_at_it();
    a_missing_effect_is_told_before_the_touch();
    if (failures == 0) std::printf("page parts: all cases pass\n");
    // Gives 1 for any number of failures; the count itself could wrap to 0, as a status of 256
    // does on many systems.
    return failures == 0 ? 0 : 1;
}
