// The game in a page: the same runner, game and SDL backend as the desktop's, with the
// browser's store and probe, stepped at the fixed 1/60 s as real time allows, once the browser
// asks for a frame.
//
// What the page's script (web/page.js) hands over before main runs: the query's parameters,
// and the text of the `script` option when there is one. What it is told back lives in
// window.carwash: frame, ready, done and, with `trace`, the trace's lines.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "desktop/runner.h"
#include "desktop/script.h"
#include "desktop/trace_writer.h"
#include "engine/application.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/frame_pacer.h"
#include "engine/web/fetch_http.h"
#include "engine/web/local_storage_store.h"
#include "web/page_options.h"
#include "web/page_window.h"

namespace {

// clang-format off
// The query's parameters, decoded, as "NAME\nVALUE\n" pairs; the caller frees the text.
EM_JS(char*, carwash_page_parameters, (), {
    // (No backslash escapes in here: this Emscripten passes them on unescaped.)
    var NL = String.fromCharCode(10);
    var text = "";
    new URLSearchParams(location.search).forEach(function(value, name) {
        text += name.split(NL).join(" ") + NL + value.split(NL).join(" ") + NL;
    });
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

// The `script` option's text as the page fetched it, or null for none; the caller frees it.
EM_JS(char*, carwash_page_script, (), {
    var text = Module.carwashScript;
    if (typeof text !== "string") return 0;
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});

EM_JS(void, carwash_page_warn, (const char* text), { console.warn(UTF8ToString(text)); });
EM_JS(void, carwash_page_frame, (double frame), { window.carwash.frame = frame; });
EM_JS(void, carwash_page_ready, (), {
    if (window.carwash.ready) return;
    window.carwash.ready = true;
    window.carwash.firstFrameMs = performance.now();
    if (Module.carwashOnReady) Module.carwashOnReady();
});
EM_JS(void, carwash_page_done, (), { window.carwash.done = true; });
EM_JS(void, carwash_page_trace, (const char* line), {
    window.carwash.trace.push(UTF8ToString(line));
});
// clang-format on

std::string take_text(char* text) {
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

std::vector<std::pair<std::string, std::string>> page_parameters() {
    std::vector<std::pair<std::string, std::string>> parameters;
    std::istringstream in(take_text(carwash_page_parameters()));
    std::string name, value;
    while (std::getline(in, name) && std::getline(in, value)) parameters.emplace_back(name, value);
    return parameters;
}

void warn(const std::string& text) {
    carwash_page_warn(("carwash: " + text).c_str());
}

// The page's store and probe: the browser's storage, and fetch.
desktop::Backends page_backends() {
    desktop::Backends b;
    b.open_store = [](const std::string& name) {
        return eng::LocalStorageStore::open(name.empty() ? web::kDefaultStoreName : name);
    };
    b.make_http = [](bool) -> std::unique_ptr<eng::HttpClient> {
        return std::make_unique<eng::FetchHttp>();
    };
    return b;
}

double seconds_now() {
    return emscripten_get_now() / 1000.0;
}

class Page {
  public:
    // Null, with a line on the console, when the game cannot start in this browser.
    static std::unique_ptr<Page> start();
    // One refresh of the screen: the steps that are due, then the frame drawn.
    void refresh();
    // The tab was hidden or shown.
    void visibility_changed(bool hidden);

  private:
    Page(web::PageOptions options, std::unique_ptr<web::PageWindow> window,
         std::optional<std::vector<desktop::Command>> script);
    bool launch();
    // One step of game time: the script's next frame, or a frame of the player's input alone.
    // False once a script has ended.
    bool step();
    void draw();
    void end_script();

    web::PageOptions options_;
    std::unique_ptr<web::PageWindow> window_;
    std::unique_ptr<desktop::Runner> runner_;
    eng::FramePacer pacer_{eng::kFixedStep};
    bool scripted_ = false;
    bool stopped_ = false;
};

std::optional<std::vector<desktop::Command>> read_script() {
    char* text = carwash_page_script();
    if (!text) return std::nullopt;
    std::istringstream in(take_text(text));
    desktop::ScriptError error;
    auto commands = desktop::parse_script(in, &error);
    if (!commands)
        warn("the script stops at line " + std::to_string(error.line) + ": " + error.message +
             "; the page plays without it");
    return commands;
}

std::unique_ptr<Page> Page::start() {
    std::vector<std::string> warnings;
    web::PageOptions options = web::parse_page_options(page_parameters(), &warnings);
    for (const std::string& w : warnings) warn(w);
    // The asset pack the page fetched into its file system before main (web/page.js).
    options.options.assets = "/assets";
    auto window = web::PageWindow::open(options.options.window);
    if (!window) return nullptr;
    std::unique_ptr<Page> page(new Page(std::move(options), std::move(window), read_script()));
    if (!page->launch()) return nullptr;
    return page;
}

Page::Page(web::PageOptions options, std::unique_ptr<web::PageWindow> window,
           std::optional<std::vector<desktop::Command>> script)
    : options_(std::move(options)), window_(std::move(window)) {
    runner_ = std::make_unique<desktop::Runner>(options_.options, eng::start_application(),
                                                page_backends());
    runner_->set_platform(window_.get());
    if (options_.trace) {
        desktop::Runner* runner = runner_.get();
        runner_->set_event_observer([runner](std::string_view kind, std::string_view payload) {
            std::string line = desktop::frame_time(runner->frames_run());
            line.append(" ").append(kind).append(" ").append(payload);
            carwash_page_trace(line.c_str());
        });
    }
    if (script) {
        scripted_ = true;
        runner_->start_script(std::move(*script));
    }
}

bool Page::launch() {
    if (!runner_->launch()) {
        warn("the game did not start");
        return false;
    }
    pacer_.start(seconds_now());
    return true;
}

void Page::refresh() {
    if (stopped_) return;
    const double now = seconds_now();
    for (;;) {
        switch (pacer_.next(now)) {
            case eng::FramePacer::Action::Step:
                if (!step()) {
                    end_script();
                    return;
                }
                break;
            case eng::FramePacer::Action::Draw:
                draw();
                return;
            case eng::FramePacer::Action::Wait:
                return;
        }
    }
}

bool Page::step() {
    if (scripted_) {
        if (!runner_->step_script()) return false;
    } else {
        runner_->frame({});
    }
    carwash_page_frame(static_cast<double>(runner_->frames_run()));
    return true;
}

void Page::draw() {
    window_->draw(runner_->app().engine());
    carwash_page_ready();
}

void Page::end_script() {
    // The canvas keeps the script's last frame, so that it can be looked at.
    draw();
    stopped_ = true;
    carwash_page_done();
    emscripten_cancel_main_loop();
}

void Page::visibility_changed(bool hidden) {
    // The browser stops asking for frames in a hidden tab: the game is told at once, in a
    // frame of its own, so that it pauses its music there and then. Shown again, it is told
    // in the next frame the browser asks for.
    if (!hidden || stopped_) return;
    if (!step()) end_script();
}

EM_BOOL on_visibility_change(int, const EmscriptenVisibilityChangeEvent* event, void* page) {
    static_cast<Page*>(page)->visibility_changed(event->hidden);
    return EM_FALSE;
}

void on_refresh(void* page) {
    static_cast<Page*>(page)->refresh();
}

}  // namespace

int main() {
    // Log lines and numbers are written in the C locale whatever the browser's is.
    std::setlocale(LC_ALL, "C");
    // The one object the browser's callbacks reach: the running page, for the page's life.
    static std::unique_ptr<Page> page = Page::start();
    if (!page) return 1;
    // Registered after SDL's own, so the game's input already holds the tab's new state.
    emscripten_set_visibilitychange_callback(page.get(), EM_FALSE, on_visibility_change);
    // Called at each of the screen's refreshes, whatever their rate.
    emscripten_set_main_loop_arg(on_refresh, page.get(), 0, EM_FALSE);
    return 0;
}
