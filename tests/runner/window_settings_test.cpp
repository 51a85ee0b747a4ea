// The desktop program's window settings file: what it reads, what it refuses, how it is
// replaced, where it lives, and that headless runs leave it alone. The window's own use of it
// (F11, the size it opens with) is in tests/display/full_screen_test.cpp.

#include "desktop/window_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/excerpt.h"
#include "tests/runner/run_support.h"

namespace {

namespace fs = std::filesystem;
using desktop::WindowSettings;

// A path that cannot be opened reads as empty text instead of failing, so a file that has gone
// missing shows up as a mismatch in the comparison that uses the result.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary that ends with this statement, so the text is flushed and the file
// closed before the function returns. Code under test that opens the path next sees all of it.
// Text already in the file is replaced.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// One text and all that parsing it must give: the settings and the complaints together, so a row
// also fails when a line is dropped silently or a good one is complained about.
struct ParseCase {
    const char* what;
    const char* text;
    // Empty means that no size may come out at all, which is different from a size of zero.
    std::optional<eng::Size> size;
    bool full_screen;
    std::vector<std::string> problems;  // each a part of one problem, in order
};

const ParseCase kParseCases[] = {
    {"an empty file keeps the defaults", "", std::nullopt, false, {}},
    {"what the program writes",
     "# a comment\nwidth=1280\nheight=800\nfullscreen=true\n",
     eng::Size{1280, 800},
     true,
     {}},
    {"spaces, blank lines and CR line ends are fine",
     "\n  width = 900 \r\nheight=700\r\n",
     eng::Size{900, 700},
     false,
     {}},
    {"a later line wins", "width=800\nheight=600\nwidth=1000\n", eng::Size{1000, 600}, false, {}},
    {"a width without a height is no size",
     "width=800\nfullscreen=true\n",
     std::nullopt,
     true,
     {"a width needs a height"}},
    {"absurd sizes are left aside, the good lines still count",
     "width=0\nheight=99999\nwidth=-5\nwidth=12abc\nheight=\nfullscreen=true\n",
     std::nullopt,
     true,
     {"line 1: width \"0\"", "line 2: height \"99999\"", "line 3: width \"-5\"",
      "line 4: width \"12abc\"", "line 5: height \"\""}},
    {"a number too big for any integer",
     "width=99999999999999999999999\nheight=600\n",
     std::nullopt,
     false,
     {"line 1: width", "a width needs a height"}},
    {"full screen is true or false",
     "fullscreen=1\nwidth=640\nheight=480\n",
     eng::Size{640, 480},
     false,
     {"line 1: fullscreen \"1\" is neither true nor false"}},
    {"unknown keys and lines without '=' are said and skipped",
     "colour=red\nwidth 640\nwidth=640\nheight=480\n",
     eng::Size{640, 480},
     false,
     {"line 1: unknown setting \"colour\"", "line 2: \"width 640\" is not KEY=VALUE"}},
    {"binary junk", "\x01\xff=\x7f\n", std::nullopt, false, {"line 1: unknown setting"}},
    {"sizes are plain decimal numbers",
     "width=+800\nheight=0x300\nwidth=8e2\nwidth=800.\nwidth=800\nheight=600\n",
     eng::Size{800, 600},
     false,
     {"line 1: width \"+800\"", "line 2: height \"0x300\"", "line 3: width \"8e2\"",
      "line 4: width \"800.\""}},
};

TEST(WindowSettings, ParsesWhatItCanAndSaysWhatItCannot) {
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.text);
        std::vector<std::string> problems;
        const WindowSettings settings = desktop::parse_window_settings(in, &problems);
        // This has to stop the test on a mismatch: the block below dereferences both optionals
        // after looking only at the expected one.
        ASSERT_EQ(settings.size.has_value(), c.size.has_value());
        if (c.size) {
            EXPECT_EQ(settings.size->width, c.size->width);
            EXPECT_EQ(settings.size->height, c.size->height);
        }
        EXPECT_EQ(settings.full_screen, c.full_screen);
        // An equal count is what keeps the index into the expected list in range below, and it
        // also catches a problem nobody expected.
        ASSERT_EQ(problems.size(), c.problems.size()) << ::testing::PrintToString(problems);
        for (std::size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.problems[i]), std::string::npos) << problems[i];
    }
}

TEST(WindowSettings, WhatAProblemQuotesIsAShortEscapedExcerpt) {
    std::istringstream in(std::string("width=8\0\x1b[2J\n", 13) + "colour" +
                          std::string(1000, 'x') + "=red\n");
    std::vector<std::string> problems;
    desktop::parse_window_settings(in, &problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("width \"8\\x00\\x1b[2J\""), std::string::npos) << problems[0];
    // The key is the 6 letters of "colour" and 1000 times x, so the excerpt must name 1006 bytes,
    // the full length and not the length it was cut to.
    EXPECT_NE(problems[1].find("... (1006 bytes)"), std::string::npos) << problems[1];
    // The bound covers the whole message, with the line number and wording around the excerpt, so
    // a key of any length cannot flood the log.
    EXPECT_LT(problems[1].size(), 120u) << problems[1];
}

TEST(WindowSettings, AHugeFileIsNotReadToTheEnd) {
    // The first line is a comment of 10,485,760 bytes, harmless in itself, and a valid size
    // follows it. Only a parser that gives up before the end returns no size here; one that
    // skipped the long comment would return 640 by 480.
    std::istringstream in(std::string(10 * 1024 * 1024, '#') + "\nwidth=640\nheight=480\n");
    std::vector<std::string> problems;
    const WindowSettings settings = desktop::parse_window_settings(in, &problems);
    EXPECT_FALSE(settings.size);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("longer than a settings file can be"), std::string::npos);
}

// Ties the writer to the parser: what one puts out the other must take without a complaint. The
// sizes include a side of 1 and one of 16384, which both have to be accepted, and the last row has
// no size, which must not come back as a width or height missing its partner.
TEST(WindowSettings, WhatIsWrittenReadsBackTheSame) {
    for (const WindowSettings& s :
         {WindowSettings{eng::Size{1280, 720}, true}, WindowSettings{eng::Size{1, 16384}, false},
          WindowSettings{std::nullopt, true}}) {
        std::istringstream in(desktop::format_window_settings(s));
        std::vector<std::string> problems;
        const WindowSettings back = desktop::parse_window_settings(in, &problems);
        EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
        EXPECT_EQ(back.full_screen, s.full_screen);
        ASSERT_EQ(back.size.has_value(), s.size.has_value());
        if (s.size) {
            EXPECT_EQ(back.size->width, s.size->width);
            EXPECT_EQ(back.size->height, s.size->height);
        }
    }
}

// Every file in `folder`, by name.
std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    // The iterator gives entries in no particular order, so the names are sorted before tests
    // compare them with a fixed list. Folders are listed too, which the tests with a folder named
    // window.conf count on.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WindowSettings, AWriteReplacesTheFileWholeAndLeavesNothingBeside) {
    const fs::path folder = runner_test::fresh_dir("window-settings");
    const fs::path path = folder / "window.conf";
    // An older file with other values is there first, so the test covers replacing one and not
    // just creating one.
    write_text(path, "width=10\nheight=10\n");
    const WindowSettings settings{eng::Size{1100, 700}, true};
    ASSERT_TRUE(desktop::write_window_settings(path.string(), settings));
    EXPECT_EQ(read_text(path), desktop::format_window_settings(settings));
    // The exact list of names is what shows that no temporary file stayed behind in the folder.
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"window.conf"});

    const WindowSettings read = desktop::read_window_settings(path.string());
    ASSERT_TRUE(read.size);
    EXPECT_EQ(read.size->width, 1100);
    EXPECT_TRUE(read.full_screen);
    fs::remove_all(folder);
}

TEST(WindowSettings, AWriteThatCannotBeDoneKeepsWhatWasThere) {
    const fs::path folder = runner_test::fresh_dir("window-settings");
    // No folder to write into.
    ::testing::internal::CaptureStderr();
    // The folder "gone" is never created, so the write has to report failure by its return value
    // as well as on stderr.
    EXPECT_FALSE(desktop::write_window_settings((folder / "gone" / "window.conf").string(),
                                                {eng::Size{800, 600}, false}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot keep the window's size"),
              std::string::npos);
    // Something else holds the name: it stays, and no temporary file is left behind.
    fs::create_directories(folder / "window.conf");
    // A file inside the folder lets the test tell a folder left alone from one removed and made
    // again.
    write_text(folder / "window.conf" / "keep", "kept");
    ::testing::internal::CaptureStderr();
    // Stderr is captured here just to keep the expected complaint out of the test's output; its
    // text is not checked. Each capture must be fetched before the next one starts, since the
    // framework allows one at a time.
    EXPECT_FALSE(desktop::write_window_settings((folder / "window.conf").string(),
                                                {eng::Size{800, 600}, false}));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_text(folder / "window.conf" / "keep"), "kept");
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"window.conf"});
    fs::remove_all(folder);
}

TEST(WindowSettings, ReadingNothingOrSomethingUnreadableGivesTheDefaults) {
    const fs::path folder = runner_test::fresh_dir("window-settings");
    ::testing::internal::CaptureStderr();
    const WindowSettings none = desktop::read_window_settings((folder / "window.conf").string());
    // The first start has no file yet: nothing to say.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(none.size);
    EXPECT_FALSE(none.full_screen);

    // The same path that was absent a moment ago is now a folder, which is a different case from a
    // first start and has to be reported.
    fs::create_directories(folder / "window.conf");
    ::testing::internal::CaptureStderr();
    const WindowSettings folder_there =
        desktop::read_window_settings((folder / "window.conf").string());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("it is a folder"), std::string::npos);
    EXPECT_FALSE(folder_there.size);

    // The bad width costs the whole size, because height=600 is then without a partner, but
    // fullscreen=true on the last line still has to count.
    write_text(folder / "bad.conf", "width=wide\nheight=600\nfullscreen=true\n");
    ::testing::internal::CaptureStderr();
    const WindowSettings bad = desktop::read_window_settings((folder / "bad.conf").string());
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The expected text passes the path through the same quoting as the message, so the check
    // holds whatever characters the scratch folder's path contains.
    EXPECT_NE(
        said.find(eng::quoted_excerpt((folder / "bad.conf").string()) + ", line 1: width \"wide\""),
        std::string::npos)
        << said;
    EXPECT_FALSE(bad.size);
    EXPECT_TRUE(bad.full_screen);
    fs::remove_all(folder);
}

// Whatever stands under the file's name, reading it never waits and never takes in more than
// a settings file can be; and what is no file is not replaced when the window closes.
TEST(WindowSettings, OnlyARegularFileOfASettingsFilesSizeIsReadOrReplaced) {
    const fs::path folder = runner_test::fresh_dir("window-settings");
    const fs::path fifo = folder / "window.conf";
    // Nobody ever opens this fifo for writing. A plain blocking open for reading would wait for a
    // writer forever, so a reader that does not look at the kind of file first hangs this test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write_text(folder / "huge.conf", std::string(10 * 1024 * 1024, '#') + "\nwidth=640\n");
    struct Case {
        fs::path path;
        const char* says;
    };
    // The device never reaches an end, so it must be refused by its kind, while the regular file
    // is refused by its size.
    const Case kCases[] = {
        {fifo, "it is not a regular file"},
        {"/dev/zero", "it is not a regular file"},
        {folder / "huge.conf", "it is larger than 64 KB"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        ::testing::internal::CaptureStderr();
        const WindowSettings read = desktop::read_window_settings(c.path.string());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find("the window opens at its default size"), std::string::npos) << said;
        EXPECT_FALSE(read.size);
    }

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(desktop::write_window_settings(fifo.string(), {eng::Size{800, 600}, false}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("it is not a regular file"),
              std::string::npos);
    // The name itself is examined with lstat, without following a link, so a link put in the
    // fifo's place would not pass for it.
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the fifo was replaced";
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(files_in(folder), (std::vector<std::string>{"huge.conf", "window.conf"}));
    fs::remove_all(folder);
}

TEST(WindowSettings, AKeptSizeOpensOnTheScreenAndAGivenOneAsGiven) {
    // A screen of 1920 × 1080 with a panel of 40 pixels at the top.
    const desktop::ScreenArea screen{0, 40, 1920, 1040};
    // The usable area carries its own origin, which can be negative or below a panel, and the
    // expected place is in those same coordinates.
    struct Case {
        const char* what;
        eng::Size size;
        bool given;
        desktop::ScreenArea usable;
        desktop::WindowPlace place;
    };
    // A kept size is limited to the area, raised to at least 480 by 360 where the area allows it,
    // then centred. For 1024 by 768, x is (1920 - 1024) / 2 = 448 and y is 40 + (1040 - 768) / 2 =
    // 176. On the left screen x is -1280 + (1280 - 800) / 2 = -1040. A given size keeps its sides,
    // but its corner stays inside the area: 3000 wide would centre at -540 and is put at 0
    // instead.
    const Case kCases[] = {
        {"one that fits, centred under the panel",
         {1024, 768},
         false,
         screen,
         {448, 176, 1024, 768}},
        {"a side larger than the screen", {16384, 700}, false, screen, {0, 210, 1920, 700}},
        {"both sides larger than the screen", {16384, 16384}, false, screen, {0, 40, 1920, 1040}},
        {"a size too small to play in", {1, 1}, false, screen, {720, 380, 480, 360}},
        {"a second screen to the left",
         {800, 600},
         false,
         {-1280, 0, 1280, 1024},
         {-1040, 212, 800, 600}},
        {"a screen smaller than the smallest window",
         {1024, 768},
         false,
         {0, 0, 400, 300},
         {0, 0, 400, 300}},
        {"the command line's size as given", {3000, 200}, true, screen, {0, 460, 3000, 200}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const desktop::WindowPlace place = desktop::place_on_screen(c.size, c.given, c.usable);
        EXPECT_EQ(place.x, c.place.x);
        EXPECT_EQ(place.y, c.place.y);
        EXPECT_EQ(place.width, c.place.width);
        EXPECT_EQ(place.height, c.place.height);
    }
}

TEST(WindowSettings, LivesBesideTheStore) {
    runner::Options options;
    options.store = "/somewhere/saves/store.sqlite";
    EXPECT_EQ(desktop::window_settings_path(options), "/somewhere/saves/window.conf");
    // A store named without a folder gives a settings path without one, so both are relative to
    // the same working folder.
    options.store = "store.sqlite";
    EXPECT_EQ(desktop::window_settings_path(options), "window.conf");

    const fs::path data = runner_test::fresh_dir("data-home");
    const char* before = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable. Afterwards the pointer serves only to tell a variable that was set,
    // even to nothing, from one that was not.
    const std::string saved = before ? before : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // With no store named, the path comes from the user's data folder, here the scratch one set
    // above.
    options.store.clear();
    EXPECT_EQ(desktop::window_settings_path(options), (data / "carwash" / "window.conf").string());
    // The environment belongs to the whole test process, so it is put back for the tests that run
    // after this one.
    if (before) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(data);
}

TEST(WindowSettings, TheCommandLinesWindowSizeWinsOverTheSavedOne) {
    runner::Options options;
    const WindowSettings saved{eng::Size{1300, 900}, true};
    const WindowSettings from_file = desktop::window_at_start(options, saved);
    EXPECT_EQ(from_file.size->width, 1300);
    EXPECT_TRUE(from_file.full_screen);
    // With nothing saved, the size is the one the options hold by default, compared with the field
    // itself so that a changed default does not break the test.
    const WindowSettings nothing_saved = desktop::window_at_start(options, {});
    EXPECT_EQ(nothing_saved.size->width, options.window.width);
    EXPECT_FALSE(nothing_saved.full_screen);

    std::string error;
    const auto given = runner::parse_options({"--window", "640x480"}, &error);
    ASSERT_TRUE(given) << error;
    // The saved settings ask for full screen, yet a size on the command line turns that off as
    // well: the window opens at 640 by 480 and not full screen.
    const WindowSettings from_command_line = desktop::window_at_start(*given, saved);
    EXPECT_EQ(from_command_line.size->width, 640);
    EXPECT_EQ(from_command_line.size->height, 480);
    EXPECT_FALSE(from_command_line.full_screen);
}

TEST(WindowSettings, HeadlessRunsNeitherReadNorWriteIt) {
    const fs::path folder = runner_test::fresh_dir("headless-store");
    // Given after the runner's own --store, so this is where the runs keep theirs.
    const auto fresh =
        runner_test::run_carwash("wait 0.5\n", {"--store", (folder / "store.sqlite").string()});
    ASSERT_EQ(fresh.exit_status, 0) << fresh.stderr_text;
    // The store's presence proves that the run really used this folder; without that, the missing
    // window.conf below would prove nothing.
    ASSERT_TRUE(fs::exists(folder / "store.sqlite"));
    EXPECT_FALSE(fs::exists(folder / "window.conf"));

    // A damaged file is not even looked at.
    write_text(folder / "window.conf", "width=-1\nnonsense\n");
    const auto damaged =
        runner_test::run_carwash("wait 0.5\n", {"--store", (folder / "store.sqlite").string()});
    ASSERT_EQ(damaged.exit_status, 0) << damaged.stderr_text;
    // Both lines of the damaged file would bring a complaint if parsed, so a stderr without the
    // word "window" shows that the run did not read it.
    EXPECT_EQ(damaged.stderr_text.find("window"), std::string::npos) << damaged.stderr_text;
    // Comparing the exact text also catches a run that rewrote the file with good values at its
    // end.
    EXPECT_EQ(read_text(folder / "window.conf"), "width=-1\nnonsense\n");
    fs::remove_all(folder);
}

}  // namespace
