/*
 * Sets up the engine's services from the options and then runs the game one frame at a time.
 * Launching must come first, since it makes the trace, the host and the frame driver that the
 * later calls use. Script commands are turned into input events and go through a single frame
 * function, where a platform, if there is one, can add its own input or end the run. After that
 * end, further frames do nothing.
 */
#include "desktop/runner.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/game_state.h"
#include "bridge/call_cpp_method.h"
#include "desktop/settled_http.h"
#include "engine/curl/curl_http.h"
#include "engine/director.h"
#include "engine/dump.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/pictures.h"
#include "engine/sdl/audio.h"
#include "engine/sdl/image_loader.h"
#include "engine/sdl/renderer.h"
#include "engine/services/headless_audio.h"
#include "engine/sqlite/sqlite_store.h"

// The program's name, as the store's folder and the probe's User-Agent: set by the build.
#ifndef CARWASH_PROGRAM_NAME
#error "CARWASH_PROGRAM_NAME is set by the build"
#endif

// Where the pack is, relative to the program's own folder; set by the build. Installed, the
// program is <prefix>/bin/carwash and its pack <prefix>/share/carwash/assets; in the build
// tree, the pack is the build's assets folder.
#if !defined(CARWASH_INSTALLED_PACK) || !defined(CARWASH_BUILT_PACK)
#error "CARWASH_INSTALLED_PACK and CARWASH_BUILT_PACK are set by the build"
#endif

namespace desktop {

namespace fs = std::filesystem;

namespace {

// Where the pack may be, in the order looked at; none when the program cannot find itself.
std::vector<fs::path> packs_beside_program() {
    std::error_code ec;
    // The link names the running program itself, so the packs are found whatever the current
    // folder is. The error code keeps a failed read from throwing.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::vector<fs::path> packs;
    // The installed pack comes first and so wins when both exist. Normalising works on the text
    // alone: /usr/bin joined with ../share/carwash/assets becomes /usr/share/carwash/assets.
    for (const char* beside_program : {CARWASH_INSTALLED_PACK, CARWASH_BUILT_PACK})
        packs.push_back((self.parent_path() / beside_program).lexically_normal());
    return packs;
}

}  // namespace

std::string default_assets_dir() {
    std::error_code ec;
    // A folder that is missing or cannot be examined counts as not there, and the next one is
    // tried; with none left the result is empty.
    for (const fs::path& pack : packs_beside_program())
        if (fs::is_directory(pack, ec)) return pack.string();
    return {};
}

// A folder given in the options is returned unchecked, even if it does not exist; the search
// beside the program happens only when none was given.
std::string assets_folder(const Options& options) {
    return options.assets.empty() ? default_assets_dir() : options.assets;
}

Runner::Runner(const Options& options, std::unique_ptr<eng::Application> app)
    : options_(options), app_(std::move(app)) {}

Runner::~Runner() {
    // The game goes before the trace it writes to.
    app_.reset();
    // Stdout is flushed but not closed, as it was not opened here; only a trace file opened by
    // name is owned.
    if (trace_file_) std::fflush(trace_file_);
    if (owns_trace_file_) std::fclose(trace_file_);
}

void Runner::set_up_services() {
    eng::Engine& engine = app_->engine();
    eng::Director& director = engine.director();
    if (!options_.trace.empty()) {
        if (options_.trace == "-") {
            trace_file_ = stdout;
        } else {
            trace_file_ = std::fopen(options_.trace.c_str(), "w");
            owns_trace_file_ = trace_file_ != nullptr;
            if (!trace_file_)
                std::fprintf(stderr, "carwash: cannot write the trace to %s; running without it\n",
                             options_.trace.c_str());
        }
    }
    // Made even when there is no file, because the engine and the event observer are both attached
    // to it.
    trace_ = std::make_unique<TraceWriter>(trace_file_, director);
    // An observer set before launch has waited in the member until now; one set later goes
    // straight to the writer.
    if (event_observer_) trace_->set_observer(event_observer_);
    engine.set_trace(trace_.get());
    // The game's log (as a phone's system log would show it) on stdout when asked for: the
    // view-scale polling alone writes a line a frame.
    if (!options_.headless && std::getenv("CARWASH_LOG")) engine.set_log_echo(stdout);

    engine.set_device_language(options_.lang.empty() ? language_from_environment() : options_.lang);
    std::string pack = assets_folder(options_);
    if (pack.empty()) {
        std::string looked;
        for (const fs::path& p : packs_beside_program())
            looked += (looked.empty() ? "" : " and ") + p.string();
        std::fprintf(stderr,
                     "carwash: no asset pack beside the program (looked in %s); give one "
                     "with --assets DIR\n",
                     looked.empty() ? "no folder: /proc/self/exe cannot be read" : looked.c_str());
        // Every picture and sound is then reported missing, and the game goes on without.
    }
    engine.set_assets_root(pack);
    engine.pictures().set_loader(eng::make_sdl_image_loader());
    director.set_device_frame_size(options_.window);

    engine.set_store(eng::SqliteStore::open(
        options_.store.empty() ? eng::default_store_path(CARWASH_PROGRAM_NAME) : options_.store));
    // Presets are the tester's, not the game's: written past the trace.
    for (const PresetKey& p : options_.preset) {
        // Written after the store is opened and before the driver launches the game, so the game
        // finds the presets from its start.
        if (p.is_bool) {
            engine.raw_store().set_bool(p.key, p.bool_value);
        } else {
            engine.raw_store().set_int(p.key, p.int_value);
        }
    }
    if (options_.headless) {
        engine.set_audio(std::make_unique<eng::HeadlessAudio>(engine));
    } else {
        engine.set_audio(eng::make_sdl_audio(engine));
    }
    if (options_.headless) {
        engine.set_http(
            std::make_unique<SettledHttp>(std::make_unique<eng::CurlHttp>(CARWASH_PROGRAM_NAME)));
    } else {
        engine.set_http(std::make_unique<eng::CurlHttp>(CARWASH_PROGRAM_NAME));
    }
    if (!options_.probe_url.empty()) engine.set_setting("probe-url", options_.probe_url);
    if (options_.no_host) {
        engine.set_host(std::make_unique<eng::MissingHost>());
    } else {
        auto host = std::make_unique<DesktopHost>(AppActivityClassName);
        host->set_scale(options_.host_scale);
        // Taken before the move, which leaves `host` empty. The engine owns the object from then
        // on, and this pointer is only for talking to it.
        host_ = host.get();
        engine.set_host(std::move(host));
    }
}

bool Runner::launch() {
    set_up_services();
    // The driver is made last, when the engine has its services, and launching the game through it
    // is what runs the first frame.
    driver_ = std::make_unique<eng::FrameDriver>(*app_);
    return driver_->launch();
}

long long Runner::frames_run() const {
    return app_->engine().director().frame();
}

bool Runner::finished() const {
    return closed_;
}

void Runner::frame(const std::vector<eng::InputEvent>& scripted) {
    if (closed_) return;
    // A copy, because the platform is given the list to change while the scripted events are
    // const.
    std::vector<eng::InputEvent> input = scripted;
    // False from the platform means the run is over: this frame is not run, the observer is not
    // called, and later calls return at the top.
    if (platform_ && !platform_->before_frame(app_->engine(), &input)) {
        closed_ = true;
        return;
    }
    // The director's number is that of the last frame run, so after frame 41 this is 42, and
    // rewards due at 42 are posted before it runs.
    const std::int64_t next = app_->engine().director().frame() + 1;
    if (host_) {
        // Rewards granted by the host stand-in land at the start of their frame, exactly as
        // the runner's own `reward` does.
        for (int n = host_->take_rewards_due(next); n > 0; --n) call_cpp_method_from_host_thread();
        host_->set_current_frame(next);
    }
    // Remembered in view pixels, after the platform has had its say, so a later cancel lands where
    // the last touch was, whether it was scripted or live.
    for (const eng::InputEvent& e : input)
        if (e.kind == eng::InputEvent::Kind::TouchDown ||
            e.kind == eng::InputEvent::Kind::TouchMove || e.kind == eng::InputEvent::Kind::TouchUp)
            last_touch_ = e.view_point;
    driver_->run_frame(input);
    // Called once the frame is complete, so an observer sees the state the frame left behind.
    if (frame_observer_) frame_observer_();
}

void Runner::set_event_observer(TraceWriter::Observer observer) {
    event_observer_ = std::move(observer);
    if (trace_) trace_->set_observer(event_observer_);
}

void Runner::call_cpp_method_from_host_thread() {
    // The call is made off the game's thread, as a host would make it, and joined at once. Without
    // the join the reward could land in this frame or a later one, and a script would not play the
    // same way twice.
    std::thread host_thread(bridge::call_cpp_method_from_host);
    host_thread.join();
}

eng::InputEvent Runner::touch(eng::InputEvent::Kind kind, eng::Vec2 design_point) const {
    // Scripts speak design units; the game gets window pixels, as from a real screen, so that
    // its own conversion is what runs.
    eng::InputEvent e;
    e.kind = kind;
    e.view_point = app_->engine().director().world_to_view(design_point);
    return e;
}

void Runner::play(const std::vector<Command>& commands) {
    for (const Command& c : commands) {
        // Asked before each command, so a closed window ends the script instead of letting its
        // remaining shots and dumps run.
        if (finished()) return;
        run_command(c);
    }
}

void Runner::run_command(const Command& c) {
    using K = Command::Kind;
    using IK = eng::InputEvent::Kind;
    // A count of zero or less runs no frame at all.
    const auto idle = [this](long n) {
        for (long i = 0; i < n; ++i) frame({});
    };
    switch (c.kind) {
        case K::Wait:
        case K::Frames:
            idle(frames_of(c));
            break;
        case K::Down:
            frame({touch(IK::TouchDown, c.points[0])});
            break;
        case K::Move:
            frame({touch(IK::TouchMove, c.points[0])});
            break;
        case K::Up:
            frame({touch(IK::TouchUp, c.points[0])});
            break;
        // The command names no point, so the last touch is used; before any touch that is 0, 0.
        case K::Cancel: {
            eng::InputEvent e;
            e.kind = IK::TouchCancel;
            e.view_point = last_touch_;
            frame({e});
            break;
        }
        // Press and release get a frame each, so a tap takes two frames and the game sees the
        // finger down before it goes up.
        case K::Tap:
            frame({touch(IK::TouchDown, c.points[0])});
            frame({touch(IK::TouchUp, c.points[0])});
            break;
        case K::Drag: {
            frame({touch(IK::TouchDown, c.points.front())});
            // The press and the release take two of the drag's frames, so for 30 frames 28 moves
            // are asked for.
            for (const eng::Vec2& p : drag_moves(c.points, frames_of(c) - 2))
                frame({touch(IK::TouchMove, p)});
            frame({touch(IK::TouchUp, c.points.back())});
            break;
        }
        case K::Back: {
            eng::InputEvent e;
            e.kind = IK::Key;
            e.key = eng::KeyCode::Back;
            frame({e});
            break;
        }
        case K::Key: {
            eng::InputEvent e;
            e.kind = IK::Key;
            e.key = eng::KeyCode::Other;
            frame({e});
            break;
        }
        case K::Background: {
            eng::InputEvent e;
            e.kind = IK::Background;
            frame({e});
            break;
        }
        case K::Foreground: {
            eng::InputEvent e;
            e.kind = IK::Foreground;
            frame({e});
            break;
        }
        case K::Reward:
            // Posted before the frame runs, so that the frame can already act on it.
            call_cpp_method_from_host_thread();
            frame({});
            break;
        case K::HostScale:
            // Runs no frame: the new scale is there for the game to find in the next one. Without
            // a host the command does nothing.
            if (host_) host_->set_scale(static_cast<float>(c.value));
            break;
        case K::Shot:
            // A shot or a dump runs no frame either, so it shows the game as the previous command
            // left it.
            save_shot(c.name);
            break;
        case K::Dump:
            write_dump();
            break;
    }
}

void Runner::write_dump() {
    eng::Scene* scene = app_->engine().director().running_scene();
    if (!scene) return;
    // Each line of the tree becomes a trace event of its own, in order with the game's events.
    for (const std::string& line : eng::dump_tree(*scene))
        app_->engine().trace().event("node", line);
}

void Runner::save_shot(const std::string& name) {
    eng::SdlRenderer* renderer = platform_ ? &platform_->renderer() : nullptr;
    if (!renderer) {
        // A shot is the whole design space, whatever the window's size.
        const eng::Size design = app_->engine().director().visible_size();
        // Made at the first shot and kept for the later ones. If it cannot be made, the pointer
        // stays null, the failure is told below, and the next shot tries again.
        if (!offscreen_)
            offscreen_ = eng::SdlRenderer::create_offscreen(static_cast<int>(design.width),
                                                            static_cast<int>(design.height));
        renderer = offscreen_.get();
    }
    // The result is not looked at: a folder that already exists is no error, and if it could not
    // be made, saving into it fails and is reported.
    std::error_code ignored;
    fs::create_directories(options_.shots, ignored);
    const std::string path = (fs::path(options_.shots) / (name + ".png")).string();
    if (!renderer || !renderer->save_screenshot(app_->engine().director(), path))
        std::fprintf(stderr, "carwash: the shot %s was not saved\n", path.c_str());
}

}  // namespace desktop
