// The runner's `shot` headless and in a real window, and the window's mouse, back key and
// close button reaching the game. The window tests need an X display: the one given, else an
// Xvfb started here; with neither they skip.

#include <SDL.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/program_backends.h"
#include "desktop/window.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/sdl/image_loader.h"
#include "engine/services/http.h"
#include "engine/sprite.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "tests/display/display_support.h"

namespace display_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
struct IgnoreSystemLibraryLeaks {
    IgnoreSystemLibraryLeaks() { __lsan_disable(); }
    ~IgnoreSystemLibraryLeaks() { __lsan_enable(); }
};
#else
struct IgnoreSystemLibraryLeaks {
    IgnoreSystemLibraryLeaks() {}
};
#endif

namespace fs = std::filesystem;

const Rgba kGround{30, 60, 90};

// Remembers every touch and key that reaches it, with world coordinates.
class InputLog final : public eng::Layer {
  public:
    explicit InputLog(std::vector<std::string>* lines) : lines_(lines) {
        set_touch_enabled(true);
        set_keypad_enabled(true);
    }
    const char* class_name() const override { return "InputLog"; }
    bool on_touch_began(const eng::Touch& t) override { return note("began", t); }
    void on_touch_moved(const eng::Touch& t) override { note("moved", t); }
    void on_touch_ended(const eng::Touch& t) override { note("ended", t); }
    void on_key_released(eng::KeyCode key) override {
        lines_->push_back(key == eng::KeyCode::Back ? "back" : "other key");
    }

  private:
    bool note(const char* phase, const eng::Touch& t) {
        lines_->push_back(eng::format("%s %.0f,%.0f", phase, t.location.x, t.location.y));
        return true;
    }
    std::vector<std::string>* lines_;
};

// A ground colour, a red square at (200, 200) and the quadrant picture turned a quarter at
// (700, 500), both 200 units wide; the input log on top.
std::unique_ptr<eng::Scene> picture_scene(std::vector<std::string>* input) {
    auto scene = color_scene(kGround);
    scene->add_child(eng::Sprite::create("red.png"))->set_position({200, 200});
    eng::Sprite* turned = scene->add_child(eng::Sprite::create("quadrants.png"));
    turned->set_position({700, 500});
    turned->set_rotation(90);
    scene->add_child(std::make_unique<InputLog>(input));
    return scene;
}

void expect_picture_scene(const eng::Image& shot) {
    ASSERT_EQ(shot.width, 1024);
    ASSERT_EQ(shot.height, 768);
    EXPECT_TRUE(has_detail(shot));
    EXPECT_TRUE(near_color(color_at(shot, 200, 200), kRed, 10));
    EXPECT_TRUE(near_color(color_at(shot, 120, 120), kRed, 10));
    EXPECT_TRUE(near_color(color_at(shot, 50, 50), kGround, 10));
    // Turned clockwise: the picture's top-left (red) quarter is now at the top right.
    EXPECT_TRUE(near_color(color_at(shot, 650, 550), kBlue, 10));
    EXPECT_TRUE(near_color(color_at(shot, 750, 550), kRed, 10));
    EXPECT_TRUE(near_color(color_at(shot, 650, 450), kWhite, 10));
    EXPECT_TRUE(near_color(color_at(shot, 750, 450), kGreen, 10));
}

// Plays the commands of `text` one after another, each its frames at once.
void play(runner::Runner& runner, const std::string& text) {
    runner::ScriptError error;
    const std::optional<runner::Script> script = runner::read_script(text, &error);
    ASSERT_TRUE(script.has_value()) << error.line << ": " << error.message;
    runner.run_script(*script);
}

class ShotTest : public ::testing::Test {
  protected:
    ShotTest() : folder_(fresh_folder("run")) {
        eng::save_png(solid_picture(200, 200, kRed), folder_ + "/red.png");
        eng::save_png(quadrant_picture(200, 200), folder_ + "/quadrants.png");
        options_.assets = folder_;
        options_.shots = folder_;
        options_.store = folder_ + "/store.sqlite";
        options_.no_host = true;
    }
    ~ShotTest() override { fs::remove_all(folder_); }

    std::unique_ptr<runner::Runner> make_runner() {
        auto runner = std::make_unique<runner::Runner>(
            options_, std::make_unique<TestApp>([this] { return picture_scene(&input_); }),
            desktop::program_backends());
        if (window_) window_->show(*runner);
        EXPECT_TRUE(runner->launch());
        return runner;
    }
    eng::Image load_shot(const std::string& name) {
        std::shared_ptr<const eng::Image> image = eng::make_sdl_image_loader()->load(
            folder_ + "/" + name + ".png", eng::kPictureBudgetBytes);
        EXPECT_TRUE(image) << name << ".png was not written";
        return image ? *image : eng::Image{};
    }
    void open_window() {
        options_.headless = false;
        {
            // The X client, D-Bus and the GL driver behind SDL keep what they allocate at
            // connection for the life of the process; the leak check is for our code.
            [[maybe_unused]] IgnoreSystemLibraryLeaks ignore;
            window_ = desktop::Window::open(options_);
        }
        ASSERT_TRUE(window_);
    }
    void push(SDL_Event event) { SDL_PushEvent(&event); }

    std::string folder_;
    runner::Options options_;
    std::vector<std::string> input_;
    // Declared before the runner a test makes, so it outlives the game it draws.
    std::unique_ptr<desktop::Window> window_;
};

TEST_F(ShotTest, HeadlessShotsDrawTheFrameOffscreen) {
    options_.headless = true;
    auto runner = make_runner();
    play(*runner, "frames 2\nshot headless\n");
    expect_picture_scene(load_shot("headless"));
}

TEST_F(ShotTest, AScriptInARealWindowTakesARealScreenshot) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    open_window();
    auto runner = make_runner();
    play(*runner, "wait 0.2\nshot window\n");
    expect_picture_scene(load_shot("window"));
    // Shots are of the design size whatever the window's.
    SDL_SetWindowSize(window_->sdl_window(), 640, 300);
    play(*runner, "frames 2\nshot small\n");
    expect_picture_scene(load_shot("small"));
}

SDL_Event left_button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST_F(ShotTest, TheMouseAndTheBackKeyReachTheGameAndClosingEndsIt) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    open_window();
    auto runner = make_runner();
    push(left_button(SDL_MOUSEBUTTONDOWN, 256, 192));
    push(left_button(SDL_MOUSEBUTTONUP, 256, 192));
    runner->loop().step();
    // The window halved: the same spot of the picture is now at half the pixels.
    SDL_SetWindowSize(window_->sdl_window(), 512, 384);
    runner->loop().step();
    int width = 0, height = 0;
    SDL_GetWindowSize(window_->sdl_window(), &width, &height);
    ASSERT_EQ(width, 512) << "the X server did not resize the window";
    push(left_button(SDL_MOUSEBUTTONDOWN, 128, 96));
    SDL_Event escape{};
    escape.type = SDL_KEYUP;
    escape.key.keysym.sym = SDLK_ESCAPE;
    push(escape);
    runner->loop().step();
    EXPECT_EQ(input_, (std::vector<std::string>{"began 256,576", "ended 256,576", "began 256,576",
                                                "back"}));

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    window_->play(runner->loop());
    EXPECT_TRUE(runner->finished());
    EXPECT_GE(window_->seconds_to_first_frame(), 0);
}

// A socket of 127.0.0.1 that takes connections into its backlog and never answers them.
class SilentListener {
  public:
    SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    int fd_;
    int port_ = 0;
};

// file:///dev/zero once held the frame in the HTTP client for ever, and the close button with
// it; a server that never answers must not hold it either.
TEST_F(ShotTest, ClosingTheWindowEndsTheGameWhateverTheNetworkDoes) {
    if (!ensure_x_display()) GTEST_SKIP() << "no X display and no Xvfb to start";
    SilentListener silent;
    open_window();
    auto runner = make_runner();
    int answers = 0;
    eng::HttpClient& http = runner->app().engine().http();
    http.get("file:///dev/zero", [&](const eng::HttpResponse*) { ++answers; });
    http.get(silent.url(), [&](const eng::HttpResponse*) { ++answers; });
    for (int i = 0; i < 5; ++i) runner->loop().step();
    EXPECT_EQ(answers, 1) << "the file address is refused; the silent server is still asked";

    const auto asked = std::chrono::steady_clock::now();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    window_->play(runner->loop());
    runner.reset();  // the game goes, the request still in flight with it
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - asked;
    EXPECT_LT(took.count(), 5.0) << "generous under the sanitizers; a fraction of a second alone";
}

}  // namespace
}  // namespace display_test
