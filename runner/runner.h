#pragma once
// Runs the game: sets up the engine's services from the command line, launches, then plays a
// script frame by frame.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/platform.h"
#include "runner/backends.h"
#include "runner/options.h"
#include "runner/scene_frame_stats.h"
#include "runner/script.h"
#include "runner/stand_in_host.h"
#include "runner/trace_writer.h"

namespace eng {
class Engine;
class SdlRenderer;
}  // namespace eng

namespace runner {

// What the player sees and touches, around the runner: the desktop's window or the page's
// canvas. It paces the frames, adds the player's input and draws; shots are taken with its
// renderer. Without one the runner plays headless at the fixed step.
class PlayerWindow {
  public:
    virtual ~PlayerWindow() = default;
    // Before each frame: waits until the frame is due and adds the player's input. False once
    // the player has closed the window: no more frames run.
    virtual bool before_frame(eng::Engine& engine, std::vector<eng::InputEvent>* input) = 0;
    virtual eng::SdlRenderer& renderer() = 0;
};

class Runner {
  public:
    // Takes the application the start hook made; the store and the probe come from `backends`.
    Runner(const Options& options, std::unique_ptr<eng::Application> app, Backends backends);
    ~Runner();

    // Sets up the services and runs frame 0. False when the game refused to start, or its store
    // must not be used.
    bool launch();
    // Plays the commands; each runs its frames at the fixed step.
    void play(const std::vector<Command>& commands);
    void play(const Script& script);
    // One frame with this input.
    void frame(const std::vector<eng::InputEvent>& input);
    // Runs one command's frames.
    void run_command(const Command& command);
    // For a window that cannot wait inside a frame (a page): the commands are played as
    // play() plays them, one frame per step_script().
    void start_script(std::vector<Command> commands);
    // The script's next frame, after the commands that take none; false once the script has
    // ended (the commands after its last frame have run, and no frame did).
    bool step_script();
    // Called after every frame (the soak checks the game there).
    void set_frame_observer(std::function<void()> observer) {
        frame_observer_ = std::move(observer);
    }
    // Told of every traced event as it is written.
    void set_event_observer(TraceWriter::Observer observer);
    eng::Application& app() { return *app_; }
    // Frames from now on go through `window` (not owned; it outlives the runner's frames).
    void set_player_window(PlayerWindow* window) { player_window_ = window; }
    // Without a window, each frame's step time goes into `stats` (not owned; it outlives the
    // runner's frames; null: none is kept). A window keeps its own.
    void set_step_stats(SceneFrameStats* stats) { step_stats_ = stats; }
    // The host stand-in, for a program to say what its calls do; null with --no-host.
    StandInHost* host() { return host_; }
    // The window was closed or the game asked to end.
    bool finished() const;
    long long frames_run() const;
    // Ends the game, then flushes and closes the trace. Says what of the run's output could
    // not be written (the trace, shots), one sentence each; empty when all of it was. No
    // frame runs after it.
    std::vector<std::string> finish();

  private:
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
    // The host's call into the game, from a thread of its own; returns once it has posted.
    void call_cpp_method_from_host_thread();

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
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<eng::GameStepper> stepper_;
    // Owned by the engine, which outlives every use here; null with --no-host.
    StandInHost* host_ = nullptr;
    eng::Vec2 last_touch_{0, 0};
    std::function<void()> frame_observer_;
    TraceWriter::Observer event_observer_;
    PlayerWindow* player_window_ = nullptr;
    SceneFrameStats* step_stats_ = nullptr;
    bool closed_ = false;
    long long frames_at_finish_ = 0;
    // Headless shots are drawn offscreen; made at the first shot.
    std::unique_ptr<eng::SdlRenderer> offscreen_;
    // The moves of the drag being played, worked out at its first frame.
    std::vector<eng::Vec2> drag_moves_;
    // The script step_script() plays: the command and the frame of it that come next.
    std::vector<Command> script_;
    std::size_t script_command_ = 0;
    long script_frame_ = 0;
};

// The pack to play: --assets, else the first of the program's own that is there (maybe none:
// empty).
std::string pack_to_play(const Options& options,
                         const std::vector<std::string>& packs_beside_program);

}  // namespace runner
