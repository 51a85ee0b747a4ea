#pragma once
// Shared fixtures of the engine tests, header-only (the test target takes only *_test.cpp):
// one running application with a recording trace, frames stepped the way the platform steps
// them, and tiny pictures written at run time.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/application.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/events.h"
#include "engine/layer.h"
#include "engine/log.h"
#include "engine/pictures.h"
#include "engine/sdl/image_loader.h"

namespace eng::test {

// Every event of the engine as the trace words it ("KIND PAYLOAD"), with the frame it
// happened in. It takes the engine's events whenever it is asked, and before and after each
// frame the test steps, as the frame loop hands them out.
class RecordingTrace {
  public:
    struct Line {
        std::int64_t frame;
        std::string text;
    };
    // The engine keeps its events for this reader, as it does for the frame loop's.
    void set_engine(Engine* engine) {
        engine_ = engine;
        if (engine_) engine_->events().set_kept(true);
    }
    // Takes what happened since the last look, as happening in the frame being made.
    void catch_up();

    const std::vector<Line>& lines() {
        catch_up();
        return lines_;
    }
    // The lines that start with `prefix` ("scene", "input", ...), in order.
    std::vector<std::string> texts(std::string_view prefix = "");
    // The same, each as "FRAME: TEXT".
    std::vector<std::string> stamped(std::string_view prefix = "");
    void clear() {
        catch_up();
        lines_.clear();
    }

  private:
    Engine* engine_ = nullptr;
    std::vector<Line> lines_;
};

// A full-screen layer that names its class, as the game's screens do.
class ScreenLayer : public Layer {
  public:
    explicit ScreenLayer(std::string name = "TestScreen") : name_(std::move(name)) {}
    const char* class_name() const override { return name_.c_str(); }

  private:
    std::string name_;
};

// A scene holding one ScreenLayer called `name`; `layer` receives the layer when asked for.
std::unique_ptr<Scene> screen_scene(const std::string& name, ScreenLayer** layer = nullptr);

struct PictureFile {
    std::string name;
    int width;
    int height;
};

// A running application set up as the game sets it up: design resolution 1024 × 768 with
// exact fit, a view with the device's frame size, the trace recorded.
class EngineTest : public ::testing::Test {
  protected:
    EngineTest();
    ~EngineTest() override;

    Engine& engine() { return app_->engine(); }
    Director& director() { return engine().director(); }

    // One frame as the platform runs it: the frame count moves on, then the step.
    void step_frame() {
        trace_.catch_up();
        director().begin_frame();
        director().step(1 / 60.f);
        trace_.catch_up();
    }
    void step_frames(int n) {
        for (int i = 0; i < n; ++i) step_frame();
    }

    // Runs a scene holding one ScreenLayer and returns the layer.
    ScreenLayer* run_screen(const std::string& name = "TestScreen");

    // Writes the pictures as PNGs into a folder of this test and loads pictures from there.
    void use_pictures(const std::vector<PictureFile>& pictures);
    // A file of this test's asset folder, written with `text`; returns its name.
    std::string write_asset(const std::string& name, const std::string& text);
    const std::string& assets_dir();

    // Platform log lines, as "TAG: LINE".
    const std::vector<std::string>& platform_logged() const { return platform_logged_; }
    std::string all_platform_logged() const;

    std::unique_ptr<Application> app_;
    RecordingTrace trace_;

  private:
    std::vector<std::string> platform_logged_;
    std::string assets_dir_;
};

// ---- definitions ---------------------------------------------------------------------------

namespace fs = std::filesystem;

inline void RecordingTrace::catch_up() {
    if (!engine_) return;
    const std::int64_t frame = engine_->director().frame();
    for (const GameEvent& event : engine_->events().take())
        lines_.push_back({frame, event_text(event)});
}

inline std::vector<std::string> RecordingTrace::texts(std::string_view prefix) {
    catch_up();
    std::vector<std::string> out;
    for (const Line& line : lines_)
        if (line.text.compare(0, prefix.size(), prefix) == 0) out.push_back(line.text);
    return out;
}

inline std::vector<std::string> RecordingTrace::stamped(std::string_view prefix) {
    catch_up();
    std::vector<std::string> out;
    for (const Line& line : lines_)
        if (line.text.compare(0, prefix.size(), prefix) == 0)
            out.push_back(std::to_string(line.frame) + ": " + line.text);
    return out;
}

inline std::unique_ptr<Scene> screen_scene(const std::string& name, ScreenLayer** layer) {
    auto scene = Scene::create();
    ScreenLayer* added = scene->add_child(std::make_unique<ScreenLayer>(name));
    if (layer) *layer = added;
    return scene;
}

inline EngineTest::EngineTest() {
    set_platform_log_sink([this](const std::string& tag, const std::string& line) {
        platform_logged_.push_back(tag + ": " + line);
    });
    app_ = std::make_unique<Application>();
    trace_.set_engine(&engine());
    // A device twice the design size, as a tablet would be.
    director().set_device_frame_size({2048, 1536});
    director().set_view(GLView::create("engine tests"));
    director().set_design_resolution({1024, 768}, ResolutionPolicy::ExactFit);
}

inline EngineTest::~EngineTest() {
    // The engine goes with the application; the trace must not ask it for events then.
    trace_.set_engine(nullptr);
    app_.reset();
    set_platform_log_sink(nullptr);
    if (!assets_dir_.empty()) {
        std::error_code ignored;
        fs::remove_all(assets_dir_, ignored);
    }
}

inline ScreenLayer* EngineTest::run_screen(const std::string& name) {
    ScreenLayer* layer = nullptr;
    director().run_with_scene(screen_scene(name, &layer));
    return layer;
}

inline const std::string& EngineTest::assets_dir() {
    if (assets_dir_.empty()) {
        std::string pattern = (fs::temp_directory_path() / "engine_test.XXXXXX").string();
        if (mkdtemp(pattern.data())) assets_dir_ = pattern;
        engine().set_assets_root(assets_dir_);
    }
    return assets_dir_;
}

inline void EngineTest::use_pictures(const std::vector<PictureFile>& pictures) {
    const std::string& dir = assets_dir();
    for (const PictureFile& p : pictures) {
        Image image;
        image.width = p.width;
        image.height = p.height;
        image.rgba.assign(static_cast<size_t>(p.width) * p.height * 4, 0xff);
        ASSERT_TRUE(save_png(image, dir + "/" + p.name)) << p.name;
    }
    engine().pictures().set_loader(make_sdl_image_loader());
}

inline std::string EngineTest::write_asset(const std::string& name, const std::string& text) {
    std::ofstream(assets_dir() + "/" + name, std::ios::binary | std::ios::trunc) << text;
    return name;
}

inline std::string EngineTest::all_platform_logged() const {
    std::string all;
    for (const std::string& line : platform_logged_) all += line + "\n";
    return all;
}

}  // namespace eng::test
