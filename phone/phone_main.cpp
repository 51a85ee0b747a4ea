// The phone's program. The host activity extends SDL's activity: SDL's own library is loaded
// first, then this one, whose start hook (JNI_OnLoad, engine/jni) keeps the VM and makes the
// game's one application; then SDL calls SDL_main on a thread of its own with the arguments
// the activity passes, and the game runs there, one more program of the frame loop. A second
// SDL_main in the same process (a new activity) goes on with the same game on a new surface,
// launching nothing twice.

#include <SDL.h>

#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/frame_loop.h"
#include "engine/jni/jni_host.h"
#include "engine/log.h"
#include "phone/phone_backends.h"
#include "phone/phone_screen.h"
#include "runner/options.h"
#include "runner/runner.h"
#include "runner/script.h"

namespace phone {

namespace {

constexpr int kRunFinished = 0;
constexpr int kRunFailed = 1;
constexpr int kUsageError = 2;

// The game of this process, from the first SDL_main on. Never freed, as the application it
// holds: a later activity of the same process goes on with it.
runner::Runner* g_game = nullptr;

// The frame the director knows: the screen's own pixels, unless the arguments name one.
runner::Options with_screen_size(runner::Options options) {
    if (options.window_given) return options;
    SDL_DisplayMode mode{};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
            options.window = {static_cast<double>(mode.w), static_cast<double>(mode.h)};
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return options;
}

// The first activity's: the game set up from the arguments and launched.
runner::Runner* start_game(const runner::Options& options) {
    std::unique_ptr<eng::Application> app = eng::take_loaded_application();
    if (!app) {
        eng::platform_log("main", "no game to run: the library was not loaded by its host");
        return nullptr;
    }
    auto game =
        std::make_unique<runner::Runner>(options, std::move(app), phone_backends(eng::loaded_vm()));
    return game.release();
}

int play(runner::Runner& game, PhoneScreen& screen, std::optional<runner::Script> script,
         bool launching) {
    eng::FrameLoop& loop = game.loop();
    loop.set_platform(&screen);
    game.set_shot_renderer(&screen.renderer());
    // What the game has written is kept whenever the app leaves the screen: its system may end
    // it from there without a word.
    screen.set_on_away([&game](bool away) {
        if (away) game.keep_what_is_written();
    });
    if (launching && !game.launch()) {
        eng::platform_log("main", "the game did not start");
        loop.set_platform(nullptr);
        return kRunFailed;
    }
    if (!launching) loop.resume();
    // A script (a test's, a demo's) ends its run with its last frame.
    if (script) game.play_script(std::move(*script), true);
    screen.play(loop);
    game.keep_what_is_written();
    // The surface goes with this activity; the game stays for the next.
    loop.set_platform(nullptr);
    game.set_shot_renderer(nullptr);
    return kRunFinished;
}

}  // namespace

int run(int argc, char** argv) {
    std::string error;
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::optional<runner::Options> options = runner::parse_options(args, &error);
    if (!options) {
        eng::platform_log("main", "carwash: %s", error.c_str());
        return kUsageError;
    }
    std::optional<runner::Script> script;
    if (!options->script.empty()) {
        std::string why;
        script = runner::read_script_file(options->script, &why);
        if (!script) {
            eng::platform_log("main", "%s", why.c_str());
            return kUsageError;
        }
    }
    const bool launching = g_game == nullptr;
    if (launching) {
        g_game = start_game(with_screen_size(*options));
        if (!g_game) return kRunFailed;
    }
    const eng::Size frame = g_game->app().engine().director().device_frame_size();
    std::unique_ptr<PhoneScreen> screen = PhoneScreen::open(frame);
    if (!screen) return kRunFailed;
    return play(*g_game, *screen, std::move(script), launching);
}

}  // namespace phone

// SDL's activity looks this up in the game's library by name and calls it on SDL's thread.
extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char* argv[]) {
    // Log lines and numbers are written in the C locale whatever the device's is.
    std::setlocale(LC_ALL, "C");
    return phone::run(argc, argv);
}
