/*
 * Drives one run of the game from set-up to its closing report. The services go into the engine
 * once, through launch() or an earlier set_up(), and from then on the frame loop asks feed() for a
 * frame's input. feed() takes that input from the current command and moves on through the script
 * as commands use up their frames; commands without frames act in between. run_command() puts a
 * command in the same place by hand and steps the loop itself. finish() takes the run apart in a
 * fixed order, because the trace, the game and the loop refer to one another, and collects what
 * output was lost.
 */
#include "runner/runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "bridge/call_cpp_method.h"
#include "engine/director.h"
#include "engine/dump.h"
#include "engine/engine.h"
#include "engine/excerpt.h"
#include "engine/log.h"
#include "engine/pictures.h"
#include "engine/sdl/audio.h"
#include "engine/sdl/image_loader.h"
#include "engine/sdl/renderer.h"
#include "engine/services/headless_audio.h"
#include "engine/services/store.h"
#include "runner/trace_writer.h"
#include "state/game_state.h"

namespace runner {

namespace fs = std::filesystem;

std::string pack_to_play(const Options& options,
                         const std::vector<std::string>& packs_beside_program) {
    if (!options.assets.empty()) return options.assets;
    // With an error code, a path that is missing or cannot be read counts as no folder instead of
    // throwing. The pack given by --assets is returned above without any such look.
    std::error_code ec;
    for (const std::string& pack : packs_beside_program)
        if (fs::is_directory(pack, ec)) return pack;
    return {};
}

// The loop is built from the member app_, not from the parameter, which has been moved from by
// then; this works because app_ is declared before loop_. `app` must not be null, as it is
// dereferenced here. The loop also keeps a pointer to this runner as its feed.
Runner::Runner(const Options& options, std::unique_ptr<eng::Application> app, Backends backends)
    : options_(options),
      app_(std::move(app)),
      backends_(std::move(backends)),
      loop_(std::make_unique<eng::FrameLoop>(*app_)) {
    loop_->set_feed(this);
}

Runner::~Runner() {
    // The game goes before the trace it writes to, and its frames before the game.
    loop_.reset();
    // After finish() the loop and the game are already gone, and close_trace() then finds no file
    // and does nothing.
    app_.reset();
    close_trace();
}

// Forgets the file whether or not it closed well, so a second call returns 0. ferror() also brings
// up a write that failed long before; errno is cleared first because it may say nothing about that
// old failure, and EIO then stands in for the reason.
int Runner::close_trace() {
    if (!trace_file_) return 0;
    int error = 0;
    errno = 0;
    if (std::fflush(trace_file_) != 0 || std::ferror(trace_file_)) error = errno ? errno : EIO;
    // The close comes before the test of `error` in this condition, so an owned file is closed
    // even when the flush failed, and the first error is the one returned. stdout is flushed but
    // left open.
    if (owns_trace_file_ && std::fclose(trace_file_) != 0 && !error) error = errno;
    trace_file_ = nullptr;
    owns_trace_file_ = false;
    return error;
}

std::string Runner::trace_name() const {
    return options_.trace == "-" ? "stdout" : eng::quoted_excerpt(options_.trace);
}

// A second call finds no game and returns an empty list, so the losses are told once.
std::vector<std::string> Runner::finish() {
    if (!app_) return {};
    // Taken now because frames_run() reads the count from the director, which goes with the game;
    // later calls answer from this copy.
    frames_at_finish_ = frames_run();
    // The store's last chance comes while the game is still there to own it; what it cannot
    // keep even now is progress the player loses.
    const std::vector<std::string> unsaved = app_->engine().raw_store().close();
    // The game's scenes end first: their last words go into the trace too.
    app_->engine().shutdown();
    if (loop_) {
        loop_->hand_out();
        loop_->finish();
    }
    loop_.reset();
    app_.reset();
    closed_ = true;
    // The earliest cause wins: a file that could not be opened, then a failed write, then a failed
    // flush or close. close_trace() is called in any case, so that an earlier error does not leave
    // the file open.
    int error = trace_error_;
    if (!error && trace_) error = trace_->write_error();
    const int close_error = close_trace();
    if (!error) error = close_error;
    // launch() may have given the loop a plain pointer to this writer, so it goes after the loop.
    trace_.reset();
    std::vector<std::string> lost;
    if (error)
        lost.push_back(eng::format("the trace could not be written to %s (%s)",
                                   trace_name().c_str(), std::strerror(error)));
    if (!unsaved.empty()) {
        std::string writes;
        // The separator goes in front of all but the first, so "a" and "b" become "a, b".
        for (const std::string& write : unsaved) writes += (writes.empty() ? "" : ", ") + write;
        lost.push_back(eng::format("the store %s did not keep %s: that progress is lost",
                                   eng::quoted_excerpt(options_.store).c_str(), writes.c_str()));
    }
    if (shots_lost_ > 0)
        lost.push_back(eng::format("%d of %d shots could not be saved (first %s)", shots_lost_,
                                   shots_taken_, eng::quoted_excerpt(first_lost_shot_).c_str()));
    return lost;
}

void Runner::keep_what_is_written() {
    if (!app_) return;
    const std::vector<std::string> unsaved = app_->engine().raw_store().close();
    if (!unsaved.empty()) {
        std::string writes;
        for (const std::string& write : unsaved) writes += (writes.empty() ? "" : ", ") + write;
        eng::platform_log("store",
                          "the store %s does not keep %s yet; they are tried again with "
                          "the next write",
                          eng::quoted_excerpt(options_.store).c_str(), writes.c_str());
    }
    // The result is not looked at here: a failed flush leaves the stream's error mark set, and
    // close_trace() reports it at the end of the run.
    if (trace_file_) std::fflush(trace_file_);
}

// Puts the services into the engine one by one. Most entries of backends_ are optional and have a
// fallback here, but open_store and make_http are called without a test, so a program has to
// supply both. A missing store stops the set-up before the sound, the probe and the host are set.
bool Runner::set_up_services() {
    eng::Engine& engine = app_->engine();
    eng::Director& director = engine.director();
    if (!options_.trace.empty()) {
        if (options_.trace == "-") {
            trace_file_ = stdout;
        } else {
            trace_file_ = std::fopen(options_.trace.c_str(), "w");
            // stdout and a file that failed to open are not owned, which keeps close_trace() from
            // closing them.
            owns_trace_file_ = trace_file_ != nullptr;
            if (!trace_file_) {
                trace_error_ = errno;
                std::fprintf(stderr,
                             "carwash: cannot write the trace to %s (%s); running without it\n",
                             trace_name().c_str(), std::strerror(trace_error_));
            }
        }
    }
    // Made even when there is no file: trace_lines_ may still want the lines, and launch() asks
    // the writer whether it writes without testing for null.
    trace_ = std::make_unique<TraceWriter>(trace_file_, trace_lines_);
    // The game's log (as a phone's system log would show it) on stdout when asked for: the
    // view-scale polling alone writes a line a frame.
    if (!options_.headless && std::getenv("CARWASH_LOG")) engine.set_log_echo(stdout);

    if (backends_.make_files) engine.set_files(backends_.make_files());
    // --lang wins over the device's language, and the environment is asked only when the program
    // offers no device language.
    const std::string language = !options_.lang.empty()      ? options_.lang
                                 : backends_.device_language ? backends_.device_language()
                                                             : language_from_environment();
    engine.set_device_language(language);
    const std::vector<std::string> packs_beside_program = backends_.packs_beside_program
                                                              ? backends_.packs_beside_program()
                                                              : std::vector<std::string>{};
    std::string pack = pack_to_play(options_, packs_beside_program);
    // An empty pack is no mistake when the program carries its pack inside its package, so nothing
    // is said then.
    if (pack.empty() && !backends_.pack_in_package) {
        std::string looked;
        for (const std::string& p : packs_beside_program)
            looked += (looked.empty() ? "" : " and ") + eng::quoted_excerpt(p);
        std::fprintf(stderr,
                     "carwash: no asset pack beside the program (looked in %s); give one "
                     "with --assets DIR\n",
                     looked.empty() ? "no folder: /proc/self/exe cannot be read" : looked.c_str());
        // Every picture and sound is then reported missing, and the game goes on without.
    }
    engine.set_assets_root(pack);
    engine.pictures().set_loader(backends_.make_image_loader ? backends_.make_image_loader()
                                                             : eng::make_sdl_image_loader());
    director.set_device_frame_size(options_.window);

    std::unique_ptr<eng::KeyValueStore> store = backends_.open_store(options_.store);
    if (!store) return false;
    engine.set_store(std::move(store));
    // Presets are the tester's, not the game's: written past the trace.
    for (const PresetKey& p : options_.preset) {
        if (p.is_bool) {
            engine.raw_store().set_bool(p.key, p.bool_value);
        } else {
            engine.raw_store().set_int(p.key, p.int_value);
        }
    }
    // Headless comes first, so a headless run gets the silent sound even when the program brings a
    // sound of its own.
    if (options_.headless) {
        engine.set_audio(std::make_unique<eng::HeadlessAudio>(engine));
    } else if (backends_.make_audio) {
        engine.set_audio(backends_.make_audio(engine));
    } else {
        engine.set_audio(eng::make_sdl_audio(engine));
    }
    engine.set_http(backends_.make_http(options_.headless));
    if (!options_.probe_url.empty()) engine.set_setting("probe-url", options_.probe_url);
    if (options_.no_host) {
        engine.set_host(std::make_unique<eng::MissingHost>());
    } else if (backends_.make_host) {
        engine.set_host(backends_.make_host());
    } else {
        auto host = std::make_unique<StandInHost>(AppActivityClassName);
        host->set_scale(options_.host_scale);
        // The pointer is taken before the engine becomes the owner. In the two branches above
        // host_ stays null, and then feed() looks for no due rewards and the host-scale command
        // does nothing.
        host_ = host.get();
        engine.set_host(std::move(host));
    }
    return true;
}

// The outcome is remembered, so launch() after an explicit set_up() gets the same answer without
// opening the trace and the store twice. A failure is final: the loop is ended and a later call
// does not try again.
bool Runner::set_up() {
    if (!set_up_done_) {
        set_up_done_ = true;
        set_up_ok_ = set_up_services();
        if (!set_up_ok_) loop_->finish();
    }
    return set_up_ok_;
}

bool Runner::launch() {
    if (!set_up()) return false;
    // A trace that goes nowhere has nothing to hear.
    if (trace_->writes()) loop_->add_reader(trace_.get());
    return loop_->launch();
}

long long Runner::frames_run() const {
    return app_ ? app_->engine().director().frame() : frames_at_finish_;
}

bool Runner::finished() const {
    return closed_ || !loop_ || loop_->finished();
}

// For `shot a` and then `tap 10 20`, the first call saves the shot, finds that it has 0 frames and
// goes on to the tap, whose frame 0 is the touch down. The second call gives frame 1, the lift. On
// the third, command_frame_ is 2, no longer below the tap's 2 frames, and the next command is
// fetched.
bool Runner::feed(std::int64_t frame, std::vector<eng::InputEvent>* input) {
    // The command whose frame this is; the commands of no frame (a shot, a dump) run on the
    // way to it, and those after the script's last frame before it ends.
    while (!command_ || command_frame_ >= frames_of(*command_)) {
        command_ = script_.next(&script_at_);
        command_frame_ = 0;
        // When the game plays on, command_ stays empty and the next frame asks the script again,
        // which finds nothing left. A script handed to play_script() meanwhile is picked up that
        // way.
        if (!command_) {
            if (script_ends_run_) return false;
            break;
        }
        run_frameless(*command_);
    }
    // A command's input replaces what the caller had put in `input`, even when the command is a
    // wait and has none. Without a command the caller's own events are left as they are.
    if (command_) *input = frame_input(*command_, command_frame_++);
    // Remembered in window pixels, from scripted and other touches alike, because a `cancel`
    // command carries no point and is sent at the last one.
    for (const eng::InputEvent& e : *input)
        if (e.kind == eng::InputEvent::Kind::TouchDown ||
            e.kind == eng::InputEvent::Kind::TouchMove || e.kind == eng::InputEvent::Kind::TouchUp)
            last_touch_ = e.view_point;
    if (host_) {
        // Rewards granted by the host stand-in land at the start of their frame, exactly as
        // the runner's own `reward` does.
        for (int n = host_->take_rewards_due(frame); n > 0; --n) call_cpp_method_as_the_host();
        host_->set_current_frame(frame);
    }
    return true;
}

void Runner::call_cpp_method_as_the_host() {
    if (backends_.host_thread) {
        backends_.host_thread(bridge::call_cpp_method_from_host);
    } else {
        bridge::call_cpp_method_from_host();
    }
}

eng::InputEvent Runner::touch(eng::InputEvent::Kind kind, eng::Vec2 design_point) const {
    // Scripts speak design units; the game gets window pixels, as from a real screen, so that
    // its own conversion is what runs.
    eng::InputEvent e;
    e.kind = kind;
    e.view_point = app_->engine().director().world_to_view(design_point);
    return e;
}

// Starts from the script's first line. A command still being played is dropped with the rest of
// its frames.
void Runner::play_script(Script script, bool ends_run) {
    script_ = std::move(script);
    script_at_ = {};
    script_ends_run_ = ends_run;
    command_.reset();
    command_frame_ = 0;
}

void Runner::play_to_end() {
    while (loop_ && loop_->step()) {
    }
}

// Sets command_ itself instead of fetching it from the script, so that feed() finds it and hands
// out its frames as the loop steps. A tap makes two steps, a shot none. The loop may end midway;
// the command is then cleared so that its remaining frames are not played later.
void Runner::run_command(const Command& c) {
    if (finished()) return;
    command_ = c;
    command_frame_ = 0;
    run_frameless(c);
    const long frames = frames_of(c);
    for (long i = 0; i < frames && loop_->step(); ++i) {
    }
    command_.reset();
}

void Runner::run_script(const Script& script) {
    script.play([this](const Command& c) {
        run_command(c);
        return !finished();
    });
}

// Called once per command, before the first of its frames. Kinds that have only frames fall
// through to the default.
void Runner::run_frameless(const Command& c) {
    // After finish() the game is gone: nothing is left to dump or shoot.
    if (!app_) return;
    switch (c.kind) {
        case Command::Kind::HostScale:
            if (host_) host_->set_scale(as_host_float(c.value));
            break;
        case Command::Kind::Shot:
            save_shot(c.name);
            break;
        case Command::Kind::Dump:
            write_dump();
            break;
        default:
            break;
    }
}

// `index` runs from 0 to frames_of(c) - 1, so the cases here must agree with the counts in
// frames_of(). An empty result, as for `wait`, is a frame without input.
std::vector<eng::InputEvent> Runner::frame_input(const Command& c, long index) {
    using K = Command::Kind;
    using IK = eng::InputEvent::Kind;
    const auto event = [](IK kind) {
        eng::InputEvent e;
        e.kind = kind;
        return e;
    };
    switch (c.kind) {
        case K::Down:
            return {touch(IK::TouchDown, c.points[0])};
        case K::Move:
            return {touch(IK::TouchMove, c.points[0])};
        case K::Up:
            return {touch(IK::TouchUp, c.points[0])};
        case K::Cancel: {
            eng::InputEvent e = event(IK::TouchCancel);
            e.view_point = last_touch_;
            return {e};
        }
        case K::Tap:
            return {touch(index == 0 ? IK::TouchDown : IK::TouchUp, c.points[0])};
        case K::Drag: {
            // The first and last frames are the touch down and the lift. A drag of 5 frames has 3
            // moves: index 0 presses, 1 to 3 take drag_moves_[0] to [2], and 4 lifts at the last
            // point.
            const long moves = frames_of(c) - 2;
            // Every drag is played from its first frame, where its moves are worked out once.
            if (index == 0) {
                drag_moves_ = drag_moves(c.points, moves);
                return {touch(IK::TouchDown, c.points.front())};
            }
            if (index > moves) return {touch(IK::TouchUp, c.points.back())};
            return {touch(IK::TouchMove, drag_moves_[static_cast<std::size_t>(index - 1)])};
        }
        case K::Back:
        case K::Key: {
            eng::InputEvent e = event(IK::Key);
            // Any `key` command reaches the game as Other, whatever name the script gave it.
            e.key = c.kind == K::Back ? eng::KeyCode::Back : eng::KeyCode::Other;
            return {e};
        }
        case K::Background:
            return {event(IK::Background)};
        case K::Foreground:
            return {event(IK::Foreground)};
        case K::Reward:
            // The call is made while the frame's input is being gathered, so it comes ahead of the
            // frame. The command still takes that one frame, without input.
            call_cpp_method_as_the_host();
            return {};
        default:
            return {};
    }
}

// Each line of the tree is recorded as an event of its own among the engine's events. Without a
// running scene nothing is recorded.
void Runner::write_dump() {
    eng::Scene* scene = app_->engine().director().running_scene();
    if (!scene) return;
    for (const std::string& line : eng::dump_tree(*scene))
        app_->engine().events().record(eng::Happening{"node", line});
}

void Runner::save_shot(const std::string& name) {
    // A page has no folder to save into; whoever drives it takes its pictures (the DevTools
    // protocol), and reading the frame back would only stall it.
    if (options_.shots.empty() || !backends_.save_picture) return;
    eng::SdlRenderer* renderer = shot_renderer_;
    if (!renderer) {
        // A shot is the whole design space, whatever the window's size.
        const eng::Size design = app_->engine().director().visible_size();
        // Kept for later shots. If it could not be made, the pointer stays null, this shot counts
        // as lost, and the next one tries again.
        if (!offscreen_)
            offscreen_ = eng::SdlRenderer::create_offscreen(static_cast<int>(design.width),
                                                            static_cast<int>(design.height));
        renderer = offscreen_.get();
    }
    // A folder that cannot be made needs no message of its own: saving into it then fails and is
    // reported below.
    std::error_code ignored;
    fs::create_directories(options_.shots, ignored);
    const std::string path = (fs::path(options_.shots) / (name + ".png")).string();
    ++shots_taken_;
    if (!renderer || !save_frame(*renderer, path)) {
        std::fprintf(stderr, "carwash: the shot %s was not saved\n",
                     eng::quoted_excerpt(path).c_str());
        // Only the first lost path is kept, for the sentence finish() makes; the count covers the
        // others.
        if (shots_lost_++ == 0) first_lost_shot_ = path;
    }
}

// False when no frame could be captured or the picture was not saved. save_picture must be set,
// which save_shot() has checked.
bool Runner::save_frame(eng::SdlRenderer& renderer, const std::string& path) {
    // A shot is the whole design space, whatever the window's size.
    const eng::Director& director = app_->engine().director();
    const eng::Size design = director.visible_size();
    const std::optional<eng::Image> frame =
        renderer.capture_frame(director, static_cast<int>(std::lround(design.width)),
                               static_cast<int>(std::lround(design.height)));
    return frame && backends_.save_picture(*frame, path);
}

}  // namespace runner
