#pragma once
// Runs the game: sets up the engine's services from the command line, launches, then plays a
// script through the frame loop.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/frame_loop.h"
#include "engine/platform.h"
#include "runner/backends.h"
#include "runner/options.h"
#include "runner/scene_frame_stats.h"
#include "runner/script.h"
#include "runner/stand_in_host.h"

namespace eng {
class Engine;
class SdlRenderer;
}  // namespace eng

namespace runner {

class TraceWriter;

// Sets a run up from the command line (the trace, the store, the sound, the probe, the host
// stand-in) and plays its script, for every program: the desktop's window and headless runs,
// the Node program, the page. The frames themselves are the frame loop's: a program gives it
// its platform and calls it when the platform has time; the runner feeds each frame its
// script's input and the host's rewards.
class Runner final : private eng::FrameFeed {
  public:
    // Takes the application the start hook made; the store and the probe come from `backends`.
    Runner(const Options& options, std::unique_ptr<eng::Application> app, Backends backends);
    ~Runner() override;

    // Sets up the services and runs frame 0. False when the game refused to start, or its store
    // must not be used.
    bool launch();
    // Only the services' set-up, which launch then skips: a program whose platform gives it
    // time in short slices (a page) does it in a slice of its own, and may use the services
    // (the pictures, say) before launch. False when the store must not be used; launch then
    // fails too.
    bool set_up();
    // The run's frames: a program sets its platform and its readers on it.
    eng::FrameLoop& loop() { return *loop_; }
    // From the next frame on, the script's commands start the frames. With `ends_run` the run
    // ends with the script's last frame (headless, a page); otherwise the game plays on when
    // it has ended (a window).
    void play_script(Script script, bool ends_run);
    // Headless: every frame of the script, one step after another, until it ends.
    void play_to_end();
    // Runs one command's frames at once, step after step (the soak plays so).
    void run_command(const Command& command);
    // Runs the script's commands so, one after another, until it ends or the run does (a test
    // or a benchmark that plays scripts in turn in one run).
    void run_script(const Script& script);
    // Before launch: every trace line, without its line break, also goes to `lines` (a page
    // keeps them).
    using TraceLines = std::function<void(const std::string& line)>;
    void set_trace_lines(TraceLines lines) { trace_lines_ = std::move(lines); }
    // Shots are drawn by `renderer` (not owned; it outlives the run's shots), a window's own;
    // without one they are drawn offscreen at the design size.
    void set_shot_renderer(eng::SdlRenderer* renderer) { shot_renderer_ = renderer; }
    eng::Application& app() { return *app_; }
    // The host stand-in, for a program to say what its calls do; null with --no-host.
    StandInHost* host() { return host_; }
    // Keeps what the run has written so far without ending it: the store's writes still
    // waiting are tried once more (what is still not kept is said in the platform log), and the
    // trace goes to its file. For a phone's app, which its system may end unannounced once it
    // has left the screen.
    void keep_what_is_written();
    // The loop has ended: the script is over, the window closed, or the game refused to start.
    bool finished() const;
    long long frames_run() const;
    // Ends the game, then flushes and closes the trace. Says what of the run's output could
    // not be written (the trace, shots, the store's last writes), one sentence each; empty
    // when all of it was. No frame runs after it.
    std::vector<std::string> finish();

  private:
    // The input of the next frame: the script's, and the rewards due.
    bool feed(std::int64_t frame, std::vector<eng::InputEvent>* input) override;
    // False when the store must not be used: the game does not start.
    bool set_up_services();
    // Flushes and closes the trace file; the errno of what failed, else 0.
    int close_trace();
    // The trace's file as messages name it.
    std::string trace_name() const;
    // What a command does besides its frames (host-scale, shot, dump).
    void run_frameless(const Command& command);
    // The input of frame `index` of the command's frames.
    std::vector<eng::InputEvent> frame_input(const Command& command, long index);
    eng::InputEvent touch(eng::InputEvent::Kind kind, eng::Vec2 design_point) const;
    void write_dump();
    void save_shot(const std::string& name);
    // Saves what `renderer` draws of the running scene at `path` (save_picture).
    bool save_frame(eng::SdlRenderer& renderer, const std::string& path);
    // The host's call into the game, as the program's host would make it; returns once it
    // has posted.
    void call_cpp_method_as_the_host();

    Options options_;
    std::unique_ptr<eng::Application> app_;
    Backends backends_;
    std::FILE* trace_file_ = nullptr;
    bool owns_trace_file_ = false;
    // The errno of a trace file that could not be opened.
    int trace_error_ = 0;
    int shots_taken_ = 0;
    int shots_lost_ = 0;
    std::string first_lost_shot_;
    TraceLines trace_lines_;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<eng::FrameLoop> loop_;
    // Owned by the engine, which outlives every use here; null with --no-host.
    StandInHost* host_ = nullptr;
    eng::SdlRenderer* shot_renderer_ = nullptr;
    eng::Vec2 last_touch_{0, 0};
    bool closed_ = false;
    bool set_up_done_ = false;
    bool set_up_ok_ = false;
    long long frames_at_finish_ = 0;
    // Headless shots are drawn offscreen; made at the first shot.
    std::unique_ptr<eng::SdlRenderer> offscreen_;
    // The moves of the drag being played, worked out at its first frame.
    std::vector<eng::Vec2> drag_moves_;
    // The script being played, where it has got to, and the command whose frames come next.
    Script script_;
    Script::Position script_at_;
    bool script_ends_run_ = false;
    std::optional<Command> command_;
    long command_frame_ = 0;
};

// The pack to play: --assets, else the first of the program's own that is there (maybe none:
// empty).
std::string pack_to_play(const Options& options,
                         const std::vector<std::string>& packs_beside_program);

}  // namespace runner
