// The real window's extras: it opens with the size and full-screen state kept from the last
// windowed run, F11 switches full screen (and never reaches the game), what it keeps for the
// next start is the windowed size, and it shows the pack's icon; and the real program, in a
// window, reads and writes the kept settings beside its store. They need an X display: the
// one given, else an Xvfb started here; with neither they skip.

#include <SDL.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/program_backends.h"
#include "desktop/window.h"
#include "desktop/window_icon.h"
#include "desktop/window_settings.h"
#include "engine/layer.h"
#include "engine/sdl/image_loader.h"
#include "runner/runner.h"
#include "tests/display/display_support.h"

namespace display_test {
namespace {

namespace fs = std::filesystem;

// The X client, D-Bus and the GL driver behind SDL keep what they allocate at connection for
// the life of the process; the leak check is for our code.
struct IgnoreSystemLibraryLeaks {
#if defined(__SANITIZE_ADDRESS__)
    IgnoreSystemLibraryLeaks() {
        __lsan_disable();
    }
    ~IgnoreSystemLibraryLeaks() {
        __lsan_enable();
    }
#endif
};

// Notes every key that reaches the game.
class KeyLog final : public eng::Layer {
  public:
    explicit KeyLog(std::vector<std::string>* keys) : keys_(keys) { set_keypad_enabled(true); }
    const char* class_name() const override { return "KeyLog"; }
    void on_key_released(eng::KeyCode key) override {
        keys_->push_back(key == eng::KeyCode::Back ? "back" : "other key");
    }

  private:
    std::vector<std::string>* keys_;
};

SDL_Event key(Uint32 type, SDL_Keycode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    return e;
}

class FullScreenTest : public ::testing::Test {
  protected:
    FullScreenTest() : folder_(fresh_folder("run")) {
        fs::create_directories(folder_ + "/icons");
        eng::save_png(solid_picture(64, 64, kRed), folder_ + "/" + desktop::kWindowIcon);
        options_.assets = folder_;
        options_.store = folder_ + "/store.sqlite";
        options_.no_host = true;
    }
    ~FullScreenTest() override { fs::remove_all(folder_); }

    void open_window(const desktop::WindowSettings& start) {
        {
            [[maybe_unused]] IgnoreSystemLibraryLeaks ignore;
            window_ = desktop::Window::open(options_, start);
        }
        ASSERT_TRUE(window_);
        runner_ =
            std::make_unique<runner::Runner>(options_, std::make_unique<TestApp>([this] {
                                                 auto scene = color_scene(kBlue);
                                                 scene->add_child(std::make_unique<KeyLog>(&keys_));
                                                 return scene;
                                             }),
                                             desktop::program_backends());
        window_->show(*runner_);
        ASSERT_TRUE(runner_->launch());
    }
    void press(SDL_Keycode code) {
        SDL_Event down = key(SDL_KEYDOWN, code), up = key(SDL_KEYUP, code);
        SDL_PushEvent(&down);
        SDL_PushEvent(&up);
        runner_->loop().step();
    }
    bool full_screen() const {
        return (SDL_GetWindowFlags(window_->sdl_window()) & SDL_WINDOW_FULLSCREEN) != 0;
    }

    std::string folder_;
    runner::Options options_;
    std::vector<std::string> keys_;
    // Declared before the runner, so it outlives the game it draws.
    std::unique_ptr<desktop::Window> window_;
    std::unique_ptr<runner::Runner> runner_;
};

TEST_F(FullScreenTest, OpensAsKeptAndF11SwitchesFullScreenKeepingTheWindowedSize) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    open_window({eng::Size{900, 650}, false});
    runner_->loop().step();
    int width = 0, height = 0;
    SDL_GetWindowSize(window_->sdl_window(), &width, &height);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 650);
    EXPECT_FALSE(full_screen());

    press(SDLK_F11);
    EXPECT_TRUE(full_screen());
    desktop::WindowSettings kept = window_->settings();
    EXPECT_TRUE(kept.full_screen);
    ASSERT_TRUE(kept.size);
    EXPECT_EQ(kept.size->width, 900);
    EXPECT_EQ(kept.size->height, 650);

    press(SDLK_F11);
    EXPECT_FALSE(full_screen());
    kept = window_->settings();
    EXPECT_FALSE(kept.full_screen);
    EXPECT_EQ(kept.size->width, 900);

    // F11 is the window's; other keys still reach the game.
    press(SDLK_a);
    EXPECT_EQ(keys_, std::vector<std::string>{"other key"});
}

TEST_F(FullScreenTest, WhatAWindowKeepsTheNextOneOpensWith) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    const std::string path = desktop::window_settings_path(options_);
    EXPECT_EQ(path, folder_ + "/window.conf");
    open_window(desktop::window_at_start(options_, desktop::read_window_settings(path)));
    SDL_SetWindowSize(window_->sdl_window(), 700, 500);
    runner_->loop().step();
    press(SDLK_F11);
    ASSERT_TRUE(desktop::write_window_settings(path, window_->settings()));
    runner_.reset();
    window_.reset();

    const desktop::WindowSettings next = desktop::read_window_settings(path);
    EXPECT_TRUE(next.full_screen);
    ASSERT_TRUE(next.size);
    EXPECT_EQ(next.size->width, 700);
    EXPECT_EQ(next.size->height, 500);
    open_window(desktop::window_at_start(options_, next));
    EXPECT_TRUE(full_screen());
    // Leaving full screen returns to the kept windowed size.
    press(SDLK_F11);
    runner_->loop().step();
    int width = 0, height = 0;
    SDL_GetWindowSize(window_->sdl_window(), &width, &height);
    EXPECT_EQ(width, 700);
    EXPECT_EQ(height, 500);
}

TEST_F(FullScreenTest, TheWindowShowsThePacksIcon) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    open_window({});
    const std::vector<unsigned long> icon = window_manager_icon(window_->sdl_window());
    ASSERT_EQ(icon.size(), 2u + 64 * 64);
    EXPECT_EQ(icon[0], 64u);
    EXPECT_EQ(icon[1], 64u);
    EXPECT_EQ(icon[2] & 0xffffffffu, 0xffff0000u) << "an opaque red pixel, as ARGB";
}

TEST_F(FullScreenTest, WithoutAnIconInThePackTheWindowStillOpens) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    fs::remove(folder_ + "/" + desktop::kWindowIcon);
    ::testing::internal::CaptureStderr();
    open_window({});
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no window icon"), std::string::npos);
    EXPECT_TRUE(window_manager_icon(window_->sdl_window()).empty());
}

// Closes the window of process `pid` and waits for the process to end; false (and it is
// killed) if it does not within `seconds`. The close is sent again each second: the first
// window can go before it reads it (SDL makes a new one when its renderer needs another).
bool closed_within(pid_t pid, double seconds, int* status) {
    constexpr int kTicksPerSecond = 20;
    for (int tick = 0; tick < seconds * kTicksPerSecond; ++tick) {
        if (tick % kTicksPerSecond == 0) close_window_of(pid);
        if (::waitpid(pid, status, WNOHANG) == pid) return true;
        ::usleep(1000 * 1000 / kTicksPerSecond);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, status, 0);
    return false;
}

// What the real program in a window showed and kept, started with `kept` as its window.conf.
struct WindowedRun {
    std::optional<std::pair<int, int>> size;  // the window it showed; none if it showed none
    bool closed = false;                      // it ended when its window was closed
    int status = 0;
    std::string kept;  // window.conf once it ended
};

WindowedRun run_windowed_program(const std::string& kept) {
    const std::string folder = fresh_folder("program");
    std::ofstream(folder + "/window.conf") << kept;
    const std::string store = folder + "/store.sqlite";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The X and D-Bus libraries keep what they allocate until the process ends; the
        // program's leaks are the other tests' business.
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
        ::execl(CARWASH_EXE, CARWASH_EXE, "--store", store.c_str(), "--probe-url",
                "http://127.0.0.1:9/", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    WindowedRun run;
    if (pid < 0) return run;
    run.size = wait_for_window_of(pid, 30);
    run.closed = closed_within(pid, 30, &run.status);
    std::ifstream in(folder + "/window.conf");
    std::stringstream text;
    text << in.rdbuf();
    run.kept = text.str();
    fs::remove_all(folder);
    return run;
}

TEST(WindowedProgram, OpensAsTheLastRunLeftItAndKeepsItBesideTheStore) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    const WindowedRun run = run_windowed_program("width=800\nheight=600\nfullscreen=false\n");
    EXPECT_TRUE(run.size) << "the program showed no window";
    if (run.size) {
        EXPECT_EQ(*run.size, std::make_pair(800, 600));
    }
    ASSERT_TRUE(run.closed) << "the program did not end when closed";
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_EQ(run.kept, desktop::format_window_settings({eng::Size{800, 600}, false}));
}

// A kept size from a larger screen, or edited by hand, opens within the screen's usable area
// and no smaller than a window the game can be played in; that is what is kept next.
TEST(WindowedProgram, AnAbsurdKeptSizeOpensWithinTheScreen) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    SDL_Rect usable{};
    {
        [[maybe_unused]] IgnoreSystemLibraryLeaks ignore;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    struct Case {
        const char* kept;
        std::pair<int, int> size;
    };
    const Case kCases[] = {
        {"width=16384\nheight=16384\n", {usable.w, usable.h}},
        {"width=1\nheight=1\n", {480, 360}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kept);
        const WindowedRun run = run_windowed_program(c.kept);
        ASSERT_TRUE(run.size) << "the program showed no window";
        EXPECT_EQ(*run.size, c.size);
        ASSERT_TRUE(run.closed) << "the program did not end when closed";
        EXPECT_EQ(run.kept,
                  desktop::format_window_settings({eng::Size{static_cast<double>(c.size.first),
                                                             static_cast<double>(c.size.second)},
                                                   false}));
    }
}

}  // namespace
}  // namespace display_test
