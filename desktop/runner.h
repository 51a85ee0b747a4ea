#pragma once
// Runs the game: sets up the engine's services from the command line, launches, then plays a
// script frame by frame.

#include <cstdio>
#include <memory>
#include <vector>

#include "desktop/desktop_host.h"
#include "desktop/options.h"
#include "desktop/script.h"
#include "desktop/trace_writer.h"
#include "engine/application.h"
#include "engine/platform.h"

namespace desktop {

class Runner {
public:
    // Takes the application the start hook made.
    Runner(const Options& options, std::unique_ptr<eng::Application> app);
    ~Runner();

    // Sets up the services and runs frame 0. False when the game refused to start.
    bool launch();
    // Plays the commands; each runs its frames at the fixed step.
    void play(const std::vector<Command>& commands);
    // One frame with this input.
    void frame(const std::vector<eng::InputEvent>& input);
    eng::Application& app() { return *app_; }
    long long frames_run() const;
    long events_traced() const { return trace_ ? trace_->events() : 0; }

private:
    void set_up_services();
    void run_command(const Command& command);
    eng::InputEvent touch(eng::InputEvent::Kind kind, eng::Vec2 design_point) const;
    void write_dump();
    void not_built_yet(const char* what);
    // The host's call into the game, from a thread of its own; returns once it has posted.
    void call_cpp_method_from_host_thread();

    Options options_;
    std::unique_ptr<eng::Application> app_;
    std::FILE* trace_file_ = nullptr;
    bool owns_trace_file_ = false;
    std::unique_ptr<TraceWriter> trace_;
    std::unique_ptr<eng::FrameDriver> driver_;
    std::vector<std::string> told_not_built_;
    // Owned by the engine, which outlives every use here; null with --no-host.
    DesktopHost* host_ = nullptr;
    eng::Vec2 last_touch_{0, 0};
};

// The pack built with the program, or the installed one beside it.
std::string default_assets_dir();

}  // namespace desktop
