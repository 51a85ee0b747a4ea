// The desktop runner: the game in a window, or headless from a script with a trace.

#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "desktop/monkey.h"
#include "desktop/options.h"
#include "desktop/runner.h"
#include "desktop/script.h"
#include "desktop/window.h"
#include "desktop/window_settings.h"
#include "engine/application.h"
#include "engine/clock.h"

namespace {

// Exit status for a mistake in the command line or the script.
constexpr int kUsageError = 2;

bool read_script(const std::string& file, std::vector<desktop::Command>* commands) {
    desktop::ScriptError error;
    std::optional<std::vector<desktop::Command>> parsed;
    if (file == "-") {
        parsed = desktop::parse_script(std::cin, &error);
    } else {
        std::ifstream in(file);
        if (!in) {
            std::fprintf(stderr, "carwash: cannot read the script %s\n", file.c_str());
            return false;
        }
        parsed = desktop::parse_script(in, &error);
    }
    if (!parsed) {
        std::fprintf(stderr, "%d: %s\n", error.line, error.message.c_str());
        return false;
    }
    *commands = std::move(*parsed);
    return true;
}

int run_monkey(desktop::Runner& runner, const desktop::Options& options) {
    const auto started = std::chrono::steady_clock::now();
    desktop::Monkey monkey(runner, options.seed);
    const desktop::MonkeyReport report = monkey.run(*options.monkey_events);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (report.violated) {
        std::fprintf(stderr, "carwash: monkey: %s\ncarwash: monkey: the events so far are in %s\n",
                     report.violation.c_str(), report.script_path.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "carwash: monkey: %ld events, %lld frames (%.2f simulated hours) in %.1f s, "
                 "nothing broke\n",
                 report.events, report.frames, eng::seconds_at(report.frames) / 3600.0, wall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Log lines and numbers are written in the C locale whatever the user's is.
    std::setlocale(LC_ALL, "C");
    std::string error;
    const std::optional<desktop::Options> options =
        desktop::parse_options(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "carwash: %s\n%s", error.c_str(), desktop::usage_text());
        return kUsageError;
    }
    if (options->help) {
        std::fputs(desktop::usage_text(), stdout);
        return 0;
    }
    if (options->monkey_events && !options->headless) {
        std::fprintf(stderr, "carwash: --monkey runs headless only; add --headless\n");
        return kUsageError;
    }
    std::vector<desktop::Command> commands;
    if (!options->script.empty() && !read_script(options->script, &commands)) return kUsageError;

    // Declared before the runner, so the game is gone before the window that drew it.
    std::unique_ptr<desktop::Window> window;
    // Kept from one windowed run to the next; headless runs leave it alone.
    std::string window_settings_file;
    if (!options->headless) {
        window_settings_file = desktop::window_settings_path(*options);
        window = desktop::Window::open(
            *options, desktop::window_at_start(
                          *options, desktop::read_window_settings(window_settings_file)));
        if (!window) return 1;
    }
    desktop::Runner runner(*options, eng::start_application());
    if (window) runner.set_platform(window.get());
    if (!runner.launch()) {
        std::fprintf(stderr, "carwash: the game did not start\n");
        return 1;
    }
    if (options->monkey_events) return run_monkey(runner, *options);
    runner.play(commands);
    if (window) {
        window->play_until_closed(runner);
        desktop::write_window_settings(window_settings_file, window->settings());
    }
    return 0;
}
