// The game in a page: the same runner, game and SDL backend as the desktop's, with the
// browser's store and probe, stepped at the fixed 1/60 s as real time allows, once the browser
// asks for a frame.
//
// What the page's script (web/page_*.js) hands over before main runs: the query's parameters,
// the text of the `script` option when there is one, and the asset pack's state
// (window.carwashPage.pack: whether the next frame's files, and those of each scene it could
// build, have come, and which files are still on their way).
// What it is told back lives in window.carwash: frame, ready, done, stats and, with `trace`,
// the trace's lines; and the host's calls that show something go to window.carwashPage.host.
// After main the page's script calls the exports below with the page main made.
//
// Every call between the game and the page is named by the way it goes: to_page_* the game
// calls and the page answers (declared here, written in web/main_library.js); to_game_* the
// page calls and the game answers (the exports at the end, called as Module._to_game_*).

#include <emscripten.h>

#include <SDL.h>

#include <sys/stat.h>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/design.h"
#include "engine/application.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/dispatcher.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"
#include "engine/frame_stats.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/sdl/audio.h"
#include "engine/sdl/image_loader.h"
#include "engine/sdl/renderer.h"
#include "engine/services/headless_audio.h"
#include "engine/web/fetch_http.h"
#include "engine/web/local_storage_store.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "screens/wash/wash_view.h"
#include "state/game_state.h"
#include "state/title_language.h"
#include "web/arriving_music.h"
#include "web/page_host.h"
#include "web/page_options.h"
#include "web/page_window.h"
#include "web/pictures_ahead.h"
#include "web/sound_at_first_touch.h"

// What the game asks of the page, to_page_*: web/main_library.js, linked with --js-library.
// A text the page hands over is the caller's, to free.
extern "C" {
// The query's parameters, decoded, as "NAME\nVALUE\n" pairs; the caller frees the text.
char* to_page_parameters();
// The `script` option's text as the page fetched it, or null for none; the caller frees it.
// Its length in bytes goes to `length`: the text may hold a NUL, which must not cut it short.
char* to_page_script(int* length);
// Where the probe address `value` goes, read as the browser reads it: its whole address when
// that is on this page's own server or on this machine, else nothing (`why` says what is
// wrong). The caller frees both texts.
char* to_page_probe_place(const char* value, char** why);
// Whether the game may step to frame `frame` now, in the scene `running` and, during a change,
// with `incoming` coming in (null otherwise), playing car `car`: not while files that frame
// may open, or those of a scene it could build, are still on their way.
int to_page_pack_lets_step(double frame, const char* running, const char* incoming, int car);
// Whether the page is still fetching the pack's file `name`.
int to_page_on_its_way(const char* name);
// The size of the picture `name` that the page decoded ahead (web/decoded_pictures.js), or 0.
int to_page_decoded_size(const char* name, int* width, int* height);
// Copies `bytes` bytes of that picture's pixels, from byte `from` on, to `to`; 0 when the page
// no longer holds them. The page lets go of them once their last byte is copied.
int to_page_copy_decoded(const char* name, unsigned char* to, double from, double bytes);
// The pictures the next screens may show, in the order they are wanted, or with `sounds` the
// sound effects they may play, as "NAME\n" lines (web/decoded_pictures.js); the caller frees
// the text. They, or what of them has come, change when `version` does.
int to_page_ahead_version();
char* to_page_ahead_list(int sounds);
// The game keeps the picture now: the page need not hold its pixels.
void to_page_ahead_kept(const char* name);
void to_page_warn(const char* text);
void to_page_log(const char* text);
void to_page_frame(double frame);
void to_page_ready();
void to_page_done();
// `kept`: how many of the most recent lines stay, 0 for all. The oldest go a twentieth at a
// time, so that a full trace is not moved at every line.
void to_page_trace(const char* line, double kept);
// The title's language, 1 to 11 as the title pictures are numbered: the page's own words
// follow it (web/words.js).
void to_page_language(int title_number);
// The page's script runs the frames from here on, with `page` for the exports.
void to_page_started(void* page);
// A scene came in, a wash (1) or not (0): the page keeps the screen awake through a wash.
void to_page_washing(int washing);
// The game found an asset missing: the page says so when it was one it was still fetching.
void to_page_asset_missing(const char* name);
// A host call the page answers by showing something (web/page_host.h); `address` and
// `question` may be null.
void to_page_outward(const char* question, int answer, const char* address);
void to_page_exit_dialog();
// The browser keeps nothing the game writes: the page tells the grown-up.
void to_page_storage_keeps_nothing();
// Whether the sound may open: the page has made its audio context at the player's first touch
// or key, or the browser has no sound to give at all (the device then says so as it opens).
int to_page_sound_may_open();
// The pictures the game's first frame shows, as "NAME\n" lines; the caller frees the text.
char* to_page_first_frame_pictures();
// Has the browser make the canvas's WebGL context now, as the renderer will ask for it: making
// it is one of the longest parts of the start, and the renderer's is then only found.
void to_page_make_drawing_context();
}  // extern "C"

namespace {

std::string take_text(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

bool probe_place(const std::string& value, std::string* address, std::string* why) {
    char* reason = nullptr;
    char* place = to_page_probe_place(value.c_str(), &reason);
    *why = take_text(reason);
    if (!place) return false;
    *address = take_text(place);
    return true;
}

std::vector<std::pair<std::string, std::string>> page_parameters() {
    std::vector<std::pair<std::string, std::string>> parameters;
    std::istringstream in(take_text(to_page_parameters()));
    std::string name, value;
    while (std::getline(in, name) && std::getline(in, value)) parameters.emplace_back(name, value);
    return parameters;
}

// What the page wants decoded ahead: pictures, or with `sounds` effects.
std::vector<std::string> ahead_list(bool sounds) {
    std::vector<std::string> names;
    std::istringstream in(take_text(to_page_ahead_list(sounds ? 1 : 0)));
    for (std::string name; std::getline(in, name);)
        if (!name.empty()) names.push_back(name);
    return names;
}

void warn(const std::string& text) {
    to_page_warn(("carwash: " + text).c_str());
}

bool on_its_way(const std::string& file) {
    return to_page_on_its_way(file.c_str()) != 0;
}

double seconds_now() {
    return emscripten_get_now() / 1000.0;
}

// Where the page puts the asset pack it fetches, in the game's file system (web/page_pack.js).
constexpr const char* kPackFolder = "/assets";

// A refresh that comes up to half a step before a step's time runs it: a 60 Hz screen's
// refreshes land on either side of the steps' times, and each should show one new step.
constexpr double kEarlySeconds = eng::kFixedStep / 2.0;
// How much of a refresh may go to taking pictures ahead, counted from its start.
constexpr double kAheadSeconds = 0.006;
// A picture is taken over a strip at a time, each copied out of the page and uploaded in a
// refresh of its own if need be: a screen-sized one whole would cost a slow tablet's refresh
// 20 ms.
constexpr std::size_t kStripBytes = 256 * 1024;
// What decoding an effect takes a slow tablet, guessed: a part whatever its length (the mixer's
// set-up of the conversion) and a part a byte of its file. Each decode timed here scales the
// guess to this device.
constexpr double kEffectSetUpMs = 4.0;
constexpr double kEffectMsPerByte = 0.0005;
// What a part of the game's start that is done in slices (the first scene's uploads) may take:
// a quarter of a 60 Hz refresh at most each.
constexpr double kStartPartSeconds = 0.004;
// window.carwash.stats covers this many seconds.
constexpr double kStatsSeconds = 5.0;

// The page as the frame loop's platform, and a reader of what happened in each frame.
class Page final : public eng::FramePlatform, private eng::FrameReader {
  public:
    // Null, with a line on the console, when the game cannot start in this browser. The game
    // itself starts over the refreshes that follow.
    static std::unique_ptr<Page> start();
    // The next part of the game's start, each in a task of its own: 1 while parts are left, 0
    // once the game has started, -1 when it could not.
    int start_next_part();
    // One refresh of the screen at `now` (seconds): the steps that are due, then the frame
    // drawn. True when it drew.
    bool refresh(double now);
    bool take_input(eng::Engine& engine, std::vector<eng::InputEvent>* input) override;
    // Whether the next frame may run now: not while the page's overlay holds the game, nor
    // while the frame may open files the page is still fetching or build a scene whose files
    // it is.
    bool may_step() override;
    void present(eng::Engine& engine) override;
    // The tab was hidden or shown.
    void visibility_changed(bool hidden);
    // The page's thread has nothing to do for `ms` milliseconds: an effect that the next
    // screens may play is decoded now, if it is guessed to take no longer.
    void idle(double ms);
    // The page's own overlay covers the game, or no longer does.
    void set_covered(bool covered);
    void press_back_key() {
        if (window_) window_->press_back_key();
    }
    // window.carwash.stats, as JSON.
    const std::string& stats_json();
    // window.carwash.textures, as JSON.
    const std::string& textures_json();

  private:
    Page(web::PageOptions options, std::optional<runner::Script> script);
    // The browser's store, probe and sound, whose music may start before its file has come.
    runner::Backends backends();
    // The game's start, a part a call: each part is a task of its own for the browser, so that
    // a slow tablet's page never stops answering for long. False once it failed.
    bool start_part();
    bool launch();
    // Starts the music that has come in a task of its own: opening it decodes its start, which
    // a slow tablet's frame has no room for.
    void start_music_apart();
    // Opens the sound, once the page lets it, in a task of its own.
    void open_sound_apart();
    // Uploads the running scene's pictures, so that the frames that show it upload none.
    void prepare_scene();
    // The same for a part of the start: as many as fit in a start part, at least one; true
    // once none is left.
    bool prepare_scene_part();
    // Takes over, until `until` (seconds), pictures of the screens that may come next that
    // the page has decoded, and uploads them, so that building one copies and uploads nothing.
    void bring_ahead(double until);
    // Where taking a picture over stands after a strip of it.
    enum class Taking { NotDecoded, Going, Done };
    // Takes the next strip of the picture `name` over: its pixels copied out of the page, or
    // uploaded.
    Taking take_strip(const std::string& name);
    // Reads what the page wants ahead when it changed (then a pass of bring_ahead goes over
    // it); true when it did.
    bool follow_wanted_pictures();
    // Takes over, until `until` (seconds), the pictures of the first frame that the page has
    // decoded, so that launch copies and uploads none; true once it has looked at each.
    bool take_first_pictures(double until);
    // Says what the host stand-in's calls do in a page.
    void answer_host_calls(runner::StandInHost& host);
    void read(std::int64_t frame, const std::vector<eng::GameEvent>& events) override;
    void stepped(std::int64_t frame) override;
    // Tells the page's words the title's language when it is not the one last told.
    void tell_language();
    void end_script();

    web::PageOptions options_;
    std::unique_ptr<web::PageWindow> window_;
    std::unique_ptr<runner::Runner> runner_;
    // Owned by the game's engine, which the runner owns.
    web::ArrivingMusic* music_ = nullptr;
    web::SoundAtFirstTouch* sound_ = nullptr;
    web::PicturesAhead* pictures_ahead_ = nullptr;
    // The pictures the screens that may come next show, and those of them taken over so far:
    // held here so that they live until those screens use them or go out of reach.
    int ahead_version_ = -1;
    std::vector<std::string> wanted_ahead_;
    std::vector<std::string> sounds_ahead_;
    // Effects decoded ahead, or found not to be had: the sound keeps what it decodes.
    std::set<std::string> sounds_tried_;
    // What decoding an effect took the last time against the guess for a slow tablet.
    double effect_time_against_guess_ = 1.0;
    std::map<std::string, std::shared_ptr<const eng::Image>> held_ahead_;
    // The pictures the first frame shows, and how many of them the start has looked at.
    std::vector<std::string> first_pictures_;
    std::size_t next_first_picture_ = 0;
    // The last pass stopped before its end, for time, or what is wanted changed since: the
    // next one goes on.
    bool ahead_left_ = false;
    bool stopped_ = false;
    // The game's start, a part a task, none long: the window, the browser's drawing context,
    // the renderer, its shader programs and the transitions' targets one a part, the services,
    // the first scene's pictures, launch, and what pictures of the first scene are left
    // uploaded. Those that go in slices come again until they are done.
    enum class StartPart {
        Window,
        DrawingContext,
        Renderer,
        WarmUp,
        Services,
        FirstPictures,
        Launch,
        FirstScene
    };
    StartPart start_part_ = StartPart::Window;
    // Covered before the window was there.
    bool covered_ = false;
    bool started_ = false;
    // A scene came in during the last step: its pictures go up before it is drawn.
    bool scene_came_ = false;
    bool music_starting_ = false;
    bool sound_opening_ = false;
    // The refresh being run: when it began, and whether it drew.
    double now_ = 0;
    bool drew_ = false;
    double last_drawn_ = -1;
    int told_language_ = 0;
    eng::RecentFrameTimes intervals_{kStatsSeconds};
    eng::RecentFrameTimes work_{kStatsSeconds};
    std::string stats_json_;
    std::string textures_json_;
};

std::optional<runner::Script> read_script() {
    int length = 0;
    char* text = to_page_script(&length);
    if (!text) return std::nullopt;
    const std::string whole(text, static_cast<std::size_t>(length));
    std::free(text);
    runner::ScriptError error;
    std::optional<runner::Script> script = runner::read_script(whole, &error);
    if (!script)
        warn("the script stops at line " + std::to_string(error.line) + ": " + error.message +
             "; the page plays without it");
    return script;
}

std::unique_ptr<Page> Page::start() {
    std::vector<std::string> warnings;
    web::PageOptions options = web::parse_page_options(page_parameters(), probe_place, &warnings);
    for (const std::string& w : warnings) warn(w);
    options.options.assets = kPackFolder;
    auto script = options.play_script ? read_script() : std::nullopt;
    return std::unique_ptr<Page>(new Page(std::move(options), std::move(script)));
}

Page::Page(web::PageOptions options, std::optional<runner::Script> script)
    : options_(std::move(options)) {
    runner_ =
        std::make_unique<runner::Runner>(options_.options, eng::start_application(), backends());
    if (options_.trace) {
        const double kept = static_cast<double>(options_.trace_lines_kept);
        runner_->set_trace_lines(
            [kept](const std::string& line) { to_page_trace(line.c_str(), kept); });
    }
    eng::FrameLoop& loop = runner_->loop();
    loop.set_early_seconds(kEarlySeconds);
    loop.add_reader(this);
    // The page stops stepping at a script's end: the canvas keeps its last frame.
    if (script) runner_->play_script(std::move(*script), true);
}

runner::Backends Page::backends() {
    runner::Backends b;
    b.open_store = [](const std::string& name) {
        return eng::LocalStorageStore::open(name.empty() ? web::kDefaultStoreName : name,
                                            to_page_storage_keeps_nothing);
    };
    b.make_http = [](bool) -> std::unique_ptr<eng::HttpClient> {
        return std::make_unique<eng::FetchHttp>();
    };
    b.make_image_loader = [this]() -> std::unique_ptr<eng::ImageLoader> {
        auto loader = std::make_unique<web::PicturesAhead>(
            kPackFolder, eng::make_sdl_image_loader(),
            [](const std::string& name, int* width, int* height) {
                return to_page_decoded_size(name.c_str(), width, height) != 0;
            },
            [](const std::string& name, std::uint8_t* to, std::size_t from, std::size_t bytes) {
                return to_page_copy_decoded(name.c_str(), to, static_cast<double>(from),
                                            static_cast<double>(bytes)) != 0;
            });
        pictures_ahead_ = loader.get();
        return loader;
    };
    b.make_audio = [this](eng::Engine& engine) -> std::unique_ptr<eng::Audio> {
        auto sound = std::make_unique<web::SoundAtFirstTouch>(
            [&engine] { return eng::make_sdl_audio(engine); },
            std::make_unique<eng::HeadlessAudio>(engine));
        sound_ = sound.get();
        auto music = std::make_unique<web::ArrivingMusic>(std::move(sound), on_its_way);
        music_ = music.get();
        return music;
    };
    return b;
}

void Page::read(std::int64_t, const std::vector<eng::GameEvent>& events) {
    for (const eng::GameEvent& event : events) {
        if (std::holds_alternative<eng::SceneAsked>(event)) scene_came_ = true;
        if (std::holds_alternative<eng::SceneEntered>(event)) {
            const eng::Scene* scene = runner_->app().engine().director().running_scene();
            const eng::Node* screen = scene ? scene->screen() : nullptr;
            to_page_washing(dynamic_cast<const wash::WashView*>(screen) ? 1 : 0);
        }
        if (const auto* missing = std::get_if<eng::AssetMissing>(&event))
            to_page_asset_missing(missing->name.c_str());
        // The language may change with a write (the popup's) or with a screen (built after
        // another tab's write).
        if (std::holds_alternative<eng::StoreWrite>(event) ||
            std::holds_alternative<eng::SceneRun>(event) ||
            std::holds_alternative<eng::SceneAsked>(event) ||
            std::holds_alternative<eng::SceneEntered>(event))
            tell_language();
    }
}

void Page::stepped(std::int64_t frame) {
    // A scene came in: its pictures go up before it is drawn.
    if (scene_came_) prepare_scene();
    scene_came_ = false;
    to_page_frame(static_cast<double>(frame));
}

void Page::tell_language() {
    eng::Engine& engine = runner_->app().engine();
    // The store behind the trace: the page's own look must not add to the game's trace.
    const int number =
        title_number(engine.raw_store().get_int(keys::kSetLanguage), engine.device_language());
    if (number == told_language_) return;
    told_language_ = number;
    to_page_language(number);
}

bool Page::start_part() {
    switch (start_part_) {
        case StartPart::Window:
            // No drawing yet, so sizing its canvas costs nothing.
            window_ = web::PageWindow::open(options_.options.window, kDesignSize);
            if (!window_) return false;
            window_->set_covered(covered_);
            break;
        case StartPart::DrawingContext:
            to_page_make_drawing_context();
            break;
        case StartPart::Renderer:
            if (!window_->make_renderer()) return false;
            runner_->loop().set_platform(this);
            runner_->set_shot_renderer(&window_->renderer());
            break;
        case StartPart::WarmUp: {
            // The shaders link while nothing waits on them.
            int width = 0, height = 0;
            SDL_GetRendererOutputSize(window_->renderer().sdl_renderer(), &width, &height);
            if (window_->renderer().warm_up_next(width, height)) return true;
            break;
        }
        case StartPart::Services:
            if (!runner_->set_up()) {
                warn("the game did not start");
                return false;
            }
            break;
        case StartPart::FirstPictures:
            if (!take_first_pictures(seconds_now() + kStartPartSeconds)) return true;
            break;
        case StartPart::Launch:
            if (!launch()) return false;
            break;
        case StartPart::FirstScene:
            if (!prepare_scene_part()) return true;
            started_ = true;
            return true;
    }
    start_part_ = static_cast<StartPart>(static_cast<int>(start_part_) + 1);
    return true;
}

int Page::start_next_part() {
    if (stopped_) return -1;
    if (started_) return 0;
    if (!start_part()) {
        stopped_ = true;
        return -1;
    }
    return started_ ? 0 : 1;
}

bool Page::follow_wanted_pictures() {
    const int version = to_page_ahead_version();
    if (version == ahead_version_) return false;
    ahead_version_ = version;
    ahead_left_ = true;
    wanted_ahead_ = ahead_list(false);
    sounds_ahead_.clear();
    for (std::string& name : ahead_list(true))
        if (!sounds_tried_.count(name)) sounds_ahead_.push_back(std::move(name));
    // What is out of reach now goes, unless a screen shows it.
    const std::set<std::string> wanted(wanted_ahead_.begin(), wanted_ahead_.end());
    for (auto it = held_ahead_.begin(); it != held_ahead_.end();)
        it = wanted.count(it->first) ? std::next(it) : held_ahead_.erase(it);
    if (pictures_ahead_) {
        const eng::Pictures& pictures = runner_->app().engine().pictures();
        std::set<std::string> paths;
        for (const std::string& name : wanted_ahead_) paths.insert(pictures.path_of(name));
        pictures_ahead_->keep_partly_copied(paths);
    }
    return true;
}

void Page::bring_ahead(double until) {
    if (!pictures_ahead_) return;
    // A pass that ended with nothing left to take looks again only once the page has more.
    follow_wanted_pictures();
    if (!ahead_left_) return;
    for (const std::string& name : wanted_ahead_) {
        if (held_ahead_.count(name)) continue;
        for (Taking taking = Taking::Going; taking == Taking::Going;) {
            if (seconds_now() >= until) return;
            taking = take_strip(name);
        }
    }
    ahead_left_ = false;
}

Page::Taking Page::take_strip(const std::string& name) {
    eng::Pictures& pictures = runner_->app().engine().pictures();
    std::shared_ptr<const eng::Image> image = pictures.held(name);
    if (!image) {
        bool partly = false;
        image = pictures_ahead_->copy_part(pictures.path_of(name), eng::kPictureBudgetBytes,
                                           kStripBytes, &partly);
        if (!image) return partly ? Taking::Going : Taking::NotDecoded;
        if (!pictures.adopt(name, image)) return Taking::NotDecoded;
        return Taking::Going;
    }
    if (!window_->renderer().prepare_texture_part(image, kStripBytes)) return Taking::Going;
    held_ahead_.emplace(name, std::move(image));
    to_page_ahead_kept(name.c_str());
    return Taking::Done;
}

void Page::idle(double ms) {
    // An effect is decoded by the open sound: before the first touch there is none.
    if (!started_ || stopped_ || !music_ || !sound_ || !sound_->is_open()) return;
    follow_wanted_pictures();
    for (auto it = sounds_ahead_.begin(); it != sounds_ahead_.end(); ++it) {
        if (on_its_way(*it)) continue;
        const std::string path = runner_->app().engine().pictures().path_of(*it);
        struct stat file {};
        const double bytes = stat(path.c_str(), &file) == 0 ? double(file.st_size) : 0.0;
        const double guess = kEffectSetUpMs + bytes * kEffectMsPerByte;
        // Too long for now: another idle moment may be longer.
        if (guess * effect_time_against_guess_ > ms) return;
        const std::string name = *it;
        sounds_ahead_.erase(it);
        if (!sounds_tried_.insert(name).second) return;
        const double started = emscripten_get_now();
        if (music_->decode_effect_ahead(name))
            effect_time_against_guess_ = (emscripten_get_now() - started) / guess;
        return;
    }
}

bool Page::take_first_pictures(double until) {
    if (!pictures_ahead_) return true;
    if (first_pictures_.empty() && next_first_picture_ == 0) {
        std::istringstream in(take_text(to_page_first_frame_pictures()));
        for (std::string name; std::getline(in, name);)
            if (!name.empty()) first_pictures_.push_back(name);
    }
    while (next_first_picture_ < first_pictures_.size()) {
        const std::string& name = first_pictures_[next_first_picture_];
        // A strip at least each time, so that every part moves the start on.
        for (Taking taking = held_ahead_.count(name) ? Taking::Done : Taking::Going;
             taking == Taking::Going;) {
            taking = take_strip(name);
            if (taking == Taking::Going && seconds_now() >= until) return false;
        }
        ++next_first_picture_;
        if (seconds_now() >= until) break;
    }
    return next_first_picture_ >= first_pictures_.size();
}

void Page::start_music_apart() {
    if (music_starting_) return;
    music_starting_ = true;
    // The page lives as long as the tab (main keeps it), so the call always finds it.
    emscripten_async_call(
        [](void* self) {
            Page& page = *static_cast<Page*>(self);
            page.music_starting_ = false;
            page.music_->start_what_has_come();
        },
        this, 0);
}

void Page::open_sound_apart() {
    if (sound_opening_) return;
    sound_opening_ = true;
    // The page lives as long as the tab (main keeps it), so the call always finds it.
    emscripten_async_call(
        [](void* self) {
            Page& page = *static_cast<Page*>(self);
            page.sound_->open();
        },
        this, 0);
}

void Page::set_covered(bool covered) {
    covered_ = covered;
    if (window_) window_->set_covered(covered);
}

void Page::prepare_scene() {
    if (eng::Scene* scene = runner_->app().engine().director().running_scene())
        window_->renderer().prepare_textures(*scene, std::numeric_limits<int>::max());
}

bool Page::prepare_scene_part() {
    eng::Scene* scene = runner_->app().engine().director().running_scene();
    if (!scene) return true;
    const double until = seconds_now() + kStartPartSeconds;
    for (;;) {
        if (window_->renderer().prepare_textures(*scene, 1)) return true;
        if (seconds_now() >= until) return false;
    }
}

bool Page::launch() {
    if (!runner_->launch()) {
        warn("the game did not start");
        return false;
    }
    if (runner::StandInHost* host = runner_->host()) answer_host_calls(*host);
    tell_language();
    return true;
}

void Page::answer_host_calls(runner::StandInHost& host) {
    eng::Engine& engine = runner_->app().engine();
    host.set_would_open([&engine](const bridge::HostMethod& method) {
        const bool by_tap = engine.dispatcher().delivering_input();
        const web::OutwardCall call = web::page_answer(method, by_tap);
        if (call.answer == web::PageAnswer::Log) {
            to_page_log(eng::format("carwash: host: a phone would open %s; a page opens "
                                    "nothing %s",
                                    method.would_open,
                                    by_tap ? "like it" : "that the game asks for by itself")
                            .c_str());
            return;
        }
        to_page_outward(call.question, static_cast<int>(call.answer), call.address);
    });
    host.set_exit_dialog([] { to_page_exit_dialog(); });
}

bool Page::may_step() {
    if (window_->holding()) return false;
    // During a change the director runs the incoming scene and keeps the leaving one.
    const eng::Director& director = runner_->app().engine().director();
    const eng::Scene* leaving = director.leaving_scene();
    const eng::Scene* running = leaving ? leaving : director.running_scene();
    const std::string running_class = running ? running->screen_class() : "";
    const eng::Scene* incoming = leaving ? director.running_scene() : nullptr;
    const std::string incoming_class = incoming ? incoming->screen_class() : "";
    return to_page_pack_lets_step(static_cast<double>(runner_->frames_run() + 1),
                                  running_class.c_str(),
                                  incoming ? incoming_class.c_str() : nullptr, car_level) != 0;
}

bool Page::take_input(eng::Engine& engine, std::vector<eng::InputEvent>* input) {
    return window_->take_input(engine, input);
}

bool Page::refresh(double now) {
    if (stopped_ || !started_) return false;
    const double started = seconds_now();
    if (sound_ && !sound_->is_open() && to_page_sound_may_open()) open_sound_apart();
    if (music_ && music_->has_come()) start_music_apart();
    now_ = now;
    drew_ = false;
    if (runner_->loop().tick(now) < 0) {
        end_script();
        return true;
    }
    // What the next screens show goes up in what is left of a short refresh, at least one
    // picture a refresh: uploading them all at a scene change would stall it.
    bring_ahead(started + kAheadSeconds);
    if (drew_) work_.add(now, (seconds_now() - started) * 1000.0);
    return drew_;
}

void Page::present(eng::Engine& engine) {
    window_->draw(engine);
    drew_ = true;
    if (last_drawn_ >= 0) intervals_.add(now_, (now_ - last_drawn_) * 1000.0);
    last_drawn_ = now_;
    to_page_ready();
}

void Page::end_script() {
    // The canvas keeps the script's last frame, so that it can be looked at.
    runner_->loop().present_if_undrawn();
    stopped_ = true;
    to_page_done();
}

void Page::visibility_changed(bool hidden) {
    // The browser stops asking for frames in a hidden tab: the game is told at once, in a
    // frame of its own, so that it pauses its music there and then. Shown again, it is told
    // in the next frame the browser asks for.
    if (!hidden || !started_ || stopped_ || !may_step()) return;
    if (!runner_->loop().step()) end_script();
}

const std::string& Page::textures_json() {
    // Asked for from the page's first refresh on, which may come before the renderer is made.
    const bool drawing = window_ && window_->has_renderer();
    const std::size_t bytes = drawing ? window_->renderer().texture_bytes() : 0;
    const std::size_t count = drawing ? window_->renderer().texture_count() : 0;
    textures_json_ = eng::format("{\"bytes\":%zu,\"count\":%zu}", bytes, count);
    return textures_json_;
}

const std::string& Page::stats_json() {
    const double now = seconds_now();
    const eng::FrameTimeSummary shown = intervals_.summary(now);
    const eng::FrameTimeSummary work = work_.summary(now);
    stats_json_ = eng::format(
        "{\"seconds\":%g,\"frames\":%ld,\"p50\":%.2f,\"p95\":%.2f,\"p99\":%.2f,\"worst\":%.2f,"
        "\"work\":{\"p50\":%.2f,\"p95\":%.2f,\"p99\":%.2f,\"worst\":%.2f}}",
        kStatsSeconds, shown.frames, shown.p50, shown.p95, shown.p99, shown.worst, work.p50,
        work.p95, work.p99, work.worst);
    return stats_json_;
}

}  // namespace

// What the page's script calls, to_game_*, with the page main handed it (to_page_started).
extern "C" {

// The next part of the game's start (Page::start_next_part).
EMSCRIPTEN_KEEPALIVE int to_game_start_part(void* page) {
    return static_cast<Page*>(page)->start_next_part();
}

// One refresh at the browser's frame time `now_ms`; 1 when a frame was drawn.
EMSCRIPTEN_KEEPALIVE int to_game_refresh(void* page, double now_ms) {
    return static_cast<Page*>(page)->refresh(now_ms / 1000.0) ? 1 : 0;
}

// The page's thread is idle for `ms` milliseconds (Page::idle).
EMSCRIPTEN_KEEPALIVE void to_game_idle(void* page, double ms) {
    static_cast<Page*>(page)->idle(ms);
}

// The tab was hidden (1) or shown (0); the page's script hears it after SDL has.
EMSCRIPTEN_KEEPALIVE void to_game_visibility(void* page, int hidden) {
    static_cast<Page*>(page)->visibility_changed(hidden != 0);
}

// The page's overlay (the grown-up gate, the goodbye, the hint to turn the tablet) covers the
// game (1) or no longer does (0).
EMSCRIPTEN_KEEPALIVE void to_game_cover(void* page, int covered) {
    static_cast<Page*>(page)->set_covered(covered != 0);
}

// The phone's back button: a step back in the page's history.
EMSCRIPTEN_KEEPALIVE void to_game_back(void* page) {
    static_cast<Page*>(page)->press_back_key();
}

// The textures the renderer holds now, as JSON ({"bytes":…,"count":…}), valid until the next
// call.
EMSCRIPTEN_KEEPALIVE const char* to_game_textures(void* page) {
    return static_cast<Page*>(page)->textures_json().c_str();
}

// The frame times of the last seconds as JSON, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* to_game_stats(void* page) {
    return static_cast<Page*>(page)->stats_json().c_str();
}

}  // extern "C"

int main() {
    // Log lines and numbers are written in the C locale whatever the browser's is.
    std::setlocale(LC_ALL, "C");
    // The one object the browser's callbacks reach: the running page, for the page's life.
    static std::unique_ptr<Page> page = Page::start();
    if (!page) return 1;
    to_page_started(page.get());
    return 0;
}
