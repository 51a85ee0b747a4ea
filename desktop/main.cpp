// The desktop runner: the game in a window, or headless from a script with a trace.

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "desktop/program_backends.h"
#include "desktop/window.h"
#include "desktop/window_settings.h"
#include "engine/application.h"
#include "engine/clock.h"
#include "engine/excerpt.h"
#include "runner/options.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "soak/monkey.h"

namespace {

// Exit statuses: the run finished and wrote all it was asked to; it could not start, the soak
// found a violation, or the trace or a shot could not be written; a mistake in the command
// line or the script.
constexpr int kRunFinished = 0;
constexpr int kRunFailed = 1;
constexpr int kUsageError = 2;

void say_where_the_events_are(const soak::MonkeyReport& report, unsigned long seed) {
    if (report.script_written) {
        std::fprintf(stderr, "carwash: monkey: the events so far are in %s\n",
                     report.script_path.c_str());
        return;
    }
    std::fprintf(stderr,
                 "carwash: monkey: the events so far could not be written to %s (%s); the same "
                 "--monkey %ld --seed %lu plays them again\n",
                 report.script_path.c_str(), report.script_error.c_str(), report.events, seed);
}

int run_monkey(runner::Runner& runner, const runner::Options& options) {
    const auto started = std::chrono::steady_clock::now();
    soak::Monkey monkey(runner, options.seed);
    const soak::MonkeyReport report = monkey.run(*options.monkey_events);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (report.violated) {
        std::fprintf(stderr, "carwash: monkey: %s\n", report.violation.c_str());
        say_where_the_events_are(report, options.seed);
    } else {
        std::fprintf(stderr,
                     "carwash: monkey: %ld events, %lld frames (%.2f simulated hours) in %.1f s, "
                     "nothing broke\n",
                     report.events, report.frames, eng::seconds_at(report.frames) / 3600.0, wall);
    }
    std::fprintf(stderr, "carwash: monkey: covered %s\n", soak::describe(report.coverage).c_str());
    return report.violated ? kRunFailed : kRunFinished;
}

// The options with the store's place chosen once for the whole run, so the store and the
// window's settings beside it are looked for in one place and a folder that cannot be made is
// said once. With no place at all (no home, or a program that keeps none) the store stays
// unnamed and is kept in memory.
runner::Options with_store_chosen(runner::Options options) {
    if (options.store.empty()) options.store = desktop::default_store_place();
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // Log lines and numbers are written in the C locale whatever the user's is.
    std::setlocale(LC_ALL, "C");
    std::string error;
    const std::optional<runner::Options> options =
        runner::parse_options(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(stderr, "carwash: %s\n%s", error.c_str(),
                     runner::usage_text(desktop::store_option_help()).c_str());
        return kUsageError;
    }
    if (options->help) {
        std::fputs(runner::usage_text(desktop::store_option_help()).c_str(), stdout);
        return kRunFinished;
    }
    if (options->monkey_events && !options->headless) {
        std::fprintf(stderr, "carwash: --monkey runs headless only; add --headless\n");
        return kUsageError;
    }
    runner::Script script;
    if (!options->script.empty()) {
        std::string why;
        std::optional<runner::Script> read = runner::read_script_file(options->script, &why);
        if (!read) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return kUsageError;
        }
        script = std::move(*read);
    }
    const runner::Options run_options = with_store_chosen(*options);

    // Declared before the window and the runner, which write into it as long as they run.
    std::unique_ptr<runner::SceneFrameStats> stats;
    if (run_options.stats)
        stats = std::make_unique<runner::SceneFrameStats>(
            run_options.headless ? runner::kStepTimes : runner::kShownIntervals);
    // Declared before the runner, so the game is gone before the window that drew it.
    std::unique_ptr<desktop::Window> window;
    // Kept from one windowed run to the next; headless runs leave it alone.
    std::string window_settings_file;
    if (!run_options.headless) {
        // Without a place for the store there is none for its neighbour either.
        if (!run_options.store.empty())
            window_settings_file = desktop::window_settings_path(run_options);
        const desktop::WindowSettings saved =
            window_settings_file.empty() ? desktop::WindowSettings{}
                                         : desktop::read_window_settings(window_settings_file);
        window = desktop::Window::open(run_options, desktop::window_at_start(run_options, saved));
        if (!window) return kRunFailed;
    }
    runner::Runner runner(run_options, eng::start_application(), desktop::program_backends());
    runner.loop().set_times(stats.get());
    if (window) window->show(runner);
    if (!runner.launch()) {
        std::fprintf(stderr, "carwash: the game did not start\n");
        return kRunFailed;
    }
    int status = kRunFinished;
    if (run_options.monkey_events) {
        status = run_monkey(runner, run_options);
    } else if (window) {
        // In a window the game plays on once the script has ended, until the player closes it.
        runner.play_script(std::move(script), false);
        window->play(runner.loop());
        if (!window_settings_file.empty())
            desktop::write_window_settings(window_settings_file, window->settings());
    } else {
        runner.play_script(std::move(script), true);
        runner.play_to_end();
    }
    // The game ran, but what it was to leave behind is lost: that is no success.
    for (const std::string& lost : runner.finish()) {
        std::fprintf(stderr, "carwash: %s\n", lost.c_str());
        status = kRunFailed;
    }
    if (stats) std::fputs(stats->report().c_str(), stderr);
    return status;
}
