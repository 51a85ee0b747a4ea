/*
 * Gives display tests a small game to run, pictures made in memory, and ways to look at what was
 * drawn. The fixture launches the app on generated pictures and a folder of its own, steps it
 * frame by frame and captures frames offscreen, which the colour helpers read in 1024x768 design
 * coordinates with y pointing up. The rest serves tests with real windows: it finds or starts an X
 * display once per process, then looks windows up by process id over short-lived X connections to
 * measure or close them.
 */
#include "tests/display/display_support.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
// Xlib's macros (None, Bool, ...) would clash with GoogleTest's names: included after it.
#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "engine/layer.h"

// D-Bus, which SDL's video asks about the desktop, keeps a buffer it never frees; the leak
// checker of sanitizer builds is told so (the hook is unused in other builds).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace display_test {

namespace fs = std::filesystem;

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

::testing::AssertionResult near_color(const Rgba& actual, const Rgba& expected, int tolerance) {
    // Alpha is left out of the comparison. The tolerance is inclusive and applies to each channel
    // by itself: with 2, a red of 253 passes against 255 and 252 fails.
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual << ", expected " << expected;
}

eng::Image solid_picture(int width, int height, Rgba color) {
    eng::Image image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(),
                          {static_cast<std::uint8_t>(color.r), static_cast<std::uint8_t>(color.g),
                           static_cast<std::uint8_t>(color.b), static_cast<std::uint8_t>(color.a)});
    return image;
}

eng::Image quadrant_picture(int width, int height) {
    // The loop writes three channels, so each pixel keeps the alpha that kWhite gave it here.
    eng::Image image = solid_picture(width, height, kWhite);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Row 0 is the top of the picture. Halves are whole numbers, so at width 5 columns 0
            // and 1 are left and 2 to 4 are right.
            const bool left = x < width / 2, top = y < height / 2;
            const Rgba c = top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
        }
    }
    return image;
}

Rgba expected_quadrant(double x, double y) {
    // Design y grows upwards, so the top half is y from 384 on: (100, 700) is red and (100, 100)
    // is blue, for a quadrant picture that fills the design area.
    const bool left = x < 512, top = y >= 384;
    return top ? (left ? kRed : kGreen) : (left ? kBlue : kWhite);
}

Rgba color_at(const eng::Image& frame, double x, double y) {
    // The frame needs at least one pixel, as the clamp has no valid range otherwise. Clamping
    // keeps the far edges inside: in a 1024 wide frame x = 1024 gives column 1024, pulled back to
    // 1023.
    const int px =
        std::clamp(static_cast<int>(std::floor(x * frame.width / 1024.0)), 0, frame.width - 1);
    // Turned over, since rows count down from the top: in a 768 high frame y = 768 is row 0, and y
    // = 0 gives 768, clamped to 767.
    const int py = std::clamp(static_cast<int>(std::floor((768.0 - y) * frame.height / 768.0)), 0,
                              frame.height - 1);
    const std::uint8_t* p = &frame.rgba[(static_cast<std::size_t>(py) * frame.width + px) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool has_detail(const eng::Image& frame) {
    // Each byte is held against the same channel of the first pixel, which is why the walk starts
    // at 4 and compares with i % 4. A difference in alpha counts too; an empty or one-pixel frame
    // has no detail.
    for (std::size_t i = 4; i < frame.rgba.size(); ++i)
        if (frame.rgba[i] != frame.rgba[i % 4]) return true;
    return false;
}

std::vector<std::string> RecordingTrace::with_kind(std::string_view kind) {
    // New events are appended to lines_ whatever their kind, and the search runs over all of
    // lines_, so a later call still finds what an earlier one gathered. The engine set here must
    // still be alive.
    if (engine_)
        for (const eng::GameEvent& event : engine_->events().take())
            lines_.push_back(eng::event_text(event));
    std::vector<std::string> out;
    // The space ends the kind, so asking for "asset" does not match "asset-missing gone.mp3",
    // while "asset-missing" returns "gone.mp3".
    const std::string prefix = std::string(kind) + " ";
    for (const std::string& line : lines_)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

bool TestApp::application_did_finish_launching() {
    eng::Director& director = engine().director();
    director.set_design_resolution({1024, 768}, eng::ResolutionPolicy::ExactFit);
    director.run_with_scene(first_scene_ ? first_scene_() : eng::Scene::create());
    return true;
}

void GeneratedPictures::add(const std::string& name, eng::Image image) {
    images_[name] = std::make_shared<const eng::Image>(std::move(image));
}

std::shared_ptr<const eng::Image> GeneratedPictures::load(const std::string& path, std::size_t) {
    // The folder part of the path is ignored: "/some/folder/car.png" finds the picture added as
    // "car.png".
    auto it = images_.find(fs::path(path).filename().string());
    // A copy of its own, so the engine's cache holds the only reference, as with a file.
    return it == images_.end() ? nullptr : std::make_shared<const eng::Image>(*it->second);
}

std::string fresh_folder(const std::string& label) {
    // Outside a running test there is no test info, and the name stays empty.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "";
    // Process id, test name and label together keep tests running side by side, and two folders of
    // one test, out of each other's way.
    fs::path dir = fs::path(::testing::TempDir()) /
                   ("carwash-display-" + std::to_string(::getpid()) + "-" + name + "-" + label);
    // Leftovers of an earlier run that had the same process id would otherwise show up as assets.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

DisplayTest::DisplayTest() {
    app_ = std::make_unique<TestApp>(nullptr);
    assets_dir_ = fresh_folder("assets");
    trace_.set_engine(&engine());
    engine().set_assets_root(assets_dir_);
    auto pictures = std::make_unique<GeneratedPictures>();
    // The engine takes ownership of the loader on the next line; this borrowed pointer lets
    // add_picture reach it afterwards. The folder and the loader are in place before launch, so
    // the first scene already sees them.
    pictures_ = pictures.get();
    engine().pictures().set_loader(std::move(pictures));
    driver_ = std::make_unique<eng::GameStepper>(*app_);
    driver_->launch();
    renderer_ = eng::SdlRenderer::create_offscreen(1024, 768);
}

DisplayTest::~DisplayTest() {
    // The renderer goes first, while the app whose scenes it drew still exists; the assets folder
    // goes once the app is gone.
    renderer_.reset();
    app_.reset();
    fs::remove_all(assets_dir_);
}

void DisplayTest::add_picture(const std::string& name, eng::Image image) {
    pictures_->add(name, std::move(image));
}

void DisplayTest::write_asset(const std::string& name, const std::string& text) {
    std::ofstream(fs::path(assets_dir_) / name) << text;
}

eng::Scene* DisplayTest::show(std::unique_ptr<eng::Scene> scene) {
    // Taken before the move empties the pointer. The director owns the scene from then on, so the
    // caller may use the result only as long as the director keeps it.
    eng::Scene* raw = scene.get();
    director().run_with_scene(std::move(scene));
    return raw;
}

void DisplayTest::step(int frames) {
    for (int i = 0; i < frames; ++i) driver_->run_frame({});
}

eng::Image DisplayTest::frame() {
    std::optional<eng::Image> image = renderer_->capture_frame(director(), 1024, 768);
    // A failed capture is recorded without stopping the test, since a function that returns a
    // value cannot use ASSERT; the caller then gets a default image.
    EXPECT_TRUE(image.has_value());
    return image ? *image : eng::Image{};
}

std::unique_ptr<eng::Scene> color_scene(Rgba color) {
    auto scene = eng::Scene::create();
    // The layer is opaque whatever alpha the given colour has.
    scene->add_child(eng::ColorLayer::create(
        {static_cast<std::uint8_t>(color.r), static_cast<std::uint8_t>(color.g),
         static_cast<std::uint8_t>(color.b)},
        255));
    return scene;
}

// ---- a display for the window tests --------------------------------------------------------

namespace {

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    std::size_t start = 0;
    // The comparison includes the end, so an empty last entry is tried too. For "/usr/bin:/bin"
    // the entries start at 0 and 9, and the next start, 14, is past the length of 13. An empty
    // entry means the current folder.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

pid_t xvfb_pid = 0;

void stop_xvfb() {
    // A pid of 0 would signal the test's own process group. Setting it back to 0 afterwards makes
    // a second call harmless.
    if (xvfb_pid <= 0) return;
    ::kill(xvfb_pid, SIGTERM);
    ::waitpid(xvfb_pid, nullptr, 0);
    xvfb_pid = 0;
}

// Starts Xvfb on a free display; its number comes back through a pipe (-displayfd).
bool start_xvfb() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(pipe_fds[0]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, STDERR_FILENO);
        // The write end stays open across exec, so Xvfb can use the descriptor under this same
        // number.
        const std::string fd = std::to_string(pipe_fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    // The parent's copy of the write end is closed by now, so if Xvfb ends early the read meets
    // end of file instead of waiting for ever. An answer of "99" and a newline makes DISPLAY
    // ":99".
    std::string number;
    char c;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_fds[0]);
    // Nothing came back: Xvfb could not be run or ended before it had a display. Waiting for the
    // child keeps it from staying behind as a zombie.
    if (number.empty()) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return false;
    }
    xvfb_pid = pid;
    // Registered once the server is known to run; it covers a normal exit, not a process ended by
    // a signal.
    std::atexit(stop_xvfb);
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

}  // namespace

bool ensure_x_display() {
    // Worked out at the first call and kept, so a failure is remembered as well and no second
    // server is started.
    static const bool available = [] {
        // The window tests need a real video driver, whatever a headless run set.
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver && std::string(driver) != "x11") ::unsetenv("SDL_VIDEODRIVER");
        const char* display = std::getenv("DISPLAY");
        // An empty DISPLAY counts as none. A display that is already set is taken as it is, and
        // the SDL start below decides whether it works.
        if (!(display && *display) && !(on_path("Xvfb") && start_xvfb())) return false;
        // Held for the rest of the program: the X and GL libraries SDL loads stay loaded and
        // what they keep for their life stays reachable, instead of showing as leaks of
        // unloaded code under LeakSanitizer when each window's SDL video is shut down.
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }();
    return available;
}

std::vector<unsigned long> window_manager_icon(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of the struct, so it must be filled in before the
    // call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* display = info.info.x11.display;
    // Waits until the server has handled what this connection sent before, so an icon just set can
    // be read back.
    XSync(display, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    // The length counts 32-bit units, so up to 4 MiB is read. A property that is not there still
    // returns Success, with null data, hence the second check.
    if (XGetWindowProperty(display, info.info.x11.window, icon, 0, 1 << 20, False, XA_CARDINAL,
                           &type, &format, &count, &left, &data) != Success ||
        !data)
        return {};
    // Xlib hands 32-bit properties back as longs.
    const auto* words = reinterpret_cast<const unsigned long*>(data);
    // Copied before Xlib's buffer is freed. The words are width, height and then the pixels, so a
    // 64x64 icon alone takes 2 + 4096 = 4098.
    std::vector<unsigned long> out(words, words + count);
    XFree(data);
    return out;
}

namespace {

// The program's window may go between two requests (SDL makes a new one when its renderer
// needs another visual); Xlib's default answer to the BadWindow that follows would end the
// test process, and the Xvfb it started with it. While one of these is alive, an X error only
// means "not this time" and the caller asks again.
class TolerateXErrors {
  public:
    // The handler is one for the whole process, not for this display, so the previous one is kept
    // and put back.
    explicit TolerateXErrors(Display* display)
        : display_(display), previous_(XSetErrorHandler(&TolerateXErrors::note)) {}
    ~TolerateXErrors() {
        // Errors arrive some time after their request. Waiting for them here lets the tolerant
        // handler take the late ones before the previous handler returns, so the display must
        // still be open.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    TolerateXErrors(const TolerateXErrors&) = delete;
    TolerateXErrors& operator=(const TolerateXErrors&) = delete;

  private:
    static int note(Display*, XErrorEvent*) { return 0; }
    Display* display_;
    XErrorHandler previous_;
};

// The top-level window that process `pid` made, by the _NET_WM_PID SDL sets; 0 when none.
::Window window_of(Display* display, int pid) {
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // Looks at direct children of the root, where a program's window sits as long as no window
    // manager has put it inside a frame.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &left, &data) == Success &&
            data) {
            // An empty property can come with non-null data, so the count is checked before the
            // value is read. Like the icon, the 32-bit value arrives as a long.
            if (items == 1 &&
                *reinterpret_cast<const unsigned long*>(data) == static_cast<unsigned long>(pid))
                found = children[i];
            XFree(data);
        }
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

std::optional<std::pair<int, int>> wait_for_window_of(int pid, double seconds) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    std::optional<std::pair<int, int>> size;
    {
        const TolerateXErrors tolerate(display);
        // Counts the sleeps, not the time the requests take: 1 second means about 20 tries, and 0
        // means none.
        for (double waited = 0; waited < seconds && !size; waited += 0.05) {
            const ::Window window = window_of(display, pid);
            XWindowAttributes attributes;
            // A window that is not there yet and one that went after it was found both lead to
            // another try.
            if (window && XGetWindowAttributes(display, window, &attributes))
                size = std::make_pair(attributes.width, attributes.height);
            else
                ::usleep(50 * 1000);
        }
    }
    XCloseDisplay(display);
    return size;
}

bool close_window_of(int pid) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    ::Window window = 0;
    {
        // The inner block ends this guard before the display it syncs on is closed.
        const TolerateXErrors tolerate(display);
        window = window_of(display, pid);
        if (window) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            // Asks the program to close its window, as a title bar's button would, so it can shut
            // down in its own way.
            event.xclient.data.l[0] =
                static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            // With no event mask the event goes to the client that made the window. The guard's
            // sync at the end of the block sends it out.
            XSendEvent(display, window, False, NoEventMask, &event);
        }
    }
    XCloseDisplay(display);
    // True means a window was found and the request made, not that the window has closed.
    return window != 0;
}

}  // namespace display_test
