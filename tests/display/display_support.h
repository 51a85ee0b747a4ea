#pragma once
// Shared fixtures of the display tests: a tiny application whose first scene the test builds,
// pictures generated in memory (or written as PNG files), frames stepped through the
// platform's frame driver, the frame read back from an offscreen renderer, and a display for
// the window tests (the one given, else an Xvfb the tests start themselves).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/events.h"
#include "engine/layer.h"
#include "engine/pictures.h"
#include "engine/platform.h"
#include "engine/sdl/renderer.h"

struct SDL_Window;

namespace display_test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};
std::ostream& operator<<(std::ostream& out, const Rgba& c);

// Each channel within `tolerance` of the expected one (alpha is not compared: frames are
// opaque).
::testing::AssertionResult near_color(const Rgba& actual, const Rgba& expected, int tolerance = 6);

// A picture of one colour.
eng::Image solid_picture(int width, int height, Rgba color);
// A picture whose quarters are red (top left), green (top right), blue (bottom left) and
// white (bottom right), so a turned or mirrored drawing shows.
eng::Image quadrant_picture(int width, int height);
// The colour of the quadrant picture shown full-screen at a point of the design space.
Rgba expected_quadrant(double x, double y);
constexpr Rgba kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

// The colour of a frame at a point of the 1024 × 768 design space (origin bottom-left).
Rgba color_at(const eng::Image& frame, double x, double y);
// Whether any two pixels of the frame differ.
bool has_detail(const eng::Image& frame);

// Every event of the engine as the trace words it ("KIND PAYLOAD"), taken when asked.
class RecordingTrace {
  public:
    // The engine keeps its events for this reader, as it does for the frame loop's.
    void set_engine(eng::Engine* engine) {
        engine_ = engine;
        if (engine_) engine_->events().set_kept(true);
    }
    // The payloads of the events of `kind`, in order.
    std::vector<std::string> with_kind(std::string_view kind);

  private:
    eng::Engine* engine_ = nullptr;
    std::vector<std::string> lines_;
};

// An application that sets up the design space as the game does and runs the scene the test
// gives it.
class TestApp final : public eng::Application {
  public:
    using SceneMaker = std::function<std::unique_ptr<eng::Scene>()>;
    explicit TestApp(SceneMaker first_scene) : first_scene_(std::move(first_scene)) {}
    bool application_did_finish_launching() override;

  private:
    SceneMaker first_scene_;
};

// Pictures made by the test, served by name whatever folder they are asked from.
class GeneratedPictures final : public eng::ImageLoader {
  public:
    void add(const std::string& name, eng::Image image);
    std::shared_ptr<const eng::Image> load(const std::string& path, std::size_t) override;

  private:
    std::map<std::string, std::shared_ptr<const eng::Image>> images_;
};

// A folder of this test, removed with the fixture.
std::string fresh_folder(const std::string& label);

// A launched application with an empty scene, generated pictures, and an offscreen renderer
// of the design size.
class DisplayTest : public ::testing::Test {
  protected:
    DisplayTest();
    ~DisplayTest() override;

    eng::Engine& engine() { return app_->engine(); }
    eng::Director& director() { return engine().director(); }
    // Served to sprites from now on under `name`.
    void add_picture(const std::string& name, eng::Image image);
    // Writes an asset file (a particle definition, ...) into this test's asset folder.
    void write_asset(const std::string& name, const std::string& text);
    // Runs `scene` at once in place of the running one; returns it.
    eng::Scene* show(std::unique_ptr<eng::Scene> scene);
    // Frames as the platform runs them: the count moves on, then the fixed step.
    void step(int frames = 1);
    // The frame as drawn now, 1024 × 768.
    eng::Image frame();

    std::unique_ptr<TestApp> app_;
    GeneratedPictures* pictures_ = nullptr;
    std::unique_ptr<eng::GameStepper> driver_;
    std::unique_ptr<eng::SdlRenderer> renderer_;
    RecordingTrace trace_;
    std::string assets_dir_;
};

// A scene holding a full-screen colour layer.
std::unique_ptr<eng::Scene> color_scene(Rgba color);

// True when an X display can be used: DISPLAY as given, else an Xvfb started here for the
// rest of the test program. False (the window tests skip) when there is neither.
bool ensure_x_display();

// The icon an X window gave the window manager (_NET_WM_ICON): width, height, then one ARGB
// word a pixel; empty when it has none or is no X window.
std::vector<unsigned long> window_manager_icon(SDL_Window* window);

// The size of the window another process (`pid`) shows on the X display, once it shows one;
// nothing if it has shown none within `seconds`.
std::optional<std::pair<int, int>> wait_for_window_of(int pid, double seconds);
// Asks that process's window to close, as a window manager's close button does.
bool close_window_of(int pid);

}  // namespace display_test
