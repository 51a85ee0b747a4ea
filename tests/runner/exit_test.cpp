// What the program's exit status and messages say: a mistake in the command line is status 2,
// output that could not be written fails a run that otherwise finished, and a message quotes
// only a short, escaped excerpt of what it was given.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/excerpt.h"
#include "tests/runner/run_support.h"

namespace {

namespace fs = std::filesystem;
using runner_test::fresh_dir;
using runner_test::run_carwash;
using runner_test::run_carwash_args;
using runner_test::run_carwash_in;

// The first line of stderr that says `what`, or "" when none does.
std::string line_saying(const std::string& text, const std::string& what) {
    size_t at = text.find(what);
    if (at == std::string::npos) return "";
    const size_t start = text.rfind('\n', at);
    const size_t end = text.find('\n', at);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end == std::string::npos ? std::string::npos : end - start - 1);
}

bool printable_ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '\n' || (c >= 0x20 && c < 0x7f); });
}

// A tmpfs of `kilobytes` mounted on a fresh folder for as long as it lives; not mounted where
// the test may not mount (not root, or a container without the right).
class SmallDisk {
  public:
    explicit SmallDisk(int kilobytes) : dir_(fresh_dir("small-disk")) {
        const std::string size = "size=" + std::to_string(kilobytes) + "k";
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, size.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount(dir_.c_str());
        fs::remove_all(dir_);
    }
    bool mounted() const { return mounted_; }
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    bool mounted_ = false;
};

TEST(Exits, AnEmptyValueIsAMistakeNotTheDefault) {
    for (const char* option :
         {"--store", "--probe-url", "--trace", "--shots", "--assets", "--script", "--lang"}) {
        SCOPED_TRACE(option);
        const auto run = run_carwash("wait 1\n", {option, ""});
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_NE(run.stderr_text.find(std::string(option) + " needs a value, not an empty one"),
                  std::string::npos)
            << run.stderr_text;
        // Refused before anything ran: no store was opened, no trace written.
        EXPECT_FALSE(fs::exists(run.dir + "/store.sqlite"));
        EXPECT_TRUE(run.trace.empty());
    }
}

TEST(Exits, AScriptThatIsAFolderIsAMistake) {
    const std::string folder = fresh_dir("script-folder");
    const auto run = run_carwash_args({"--script", folder});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.stderr_text.find("is a folder, not a file"), std::string::npos)
        << run.stderr_text;
    EXPECT_TRUE(run.trace.empty());
}

TEST(Exits, OutputThatCannotBeWrittenFailsTheRunAndSaysWhat) {
    // A run that writes its trace and two shots; one case breaks one of them.
    const std::string script = "wait 12\nshot a\nshot b\n";
    struct Case {
        const char* name;
        bool needs_small_disk;
        // The extra options, given the run's folder and the small disk's.
        std::vector<std::string> (*args)(const std::string& dir, const std::string& disk);
        const char* says;
    };
    const Case cases[] = {
        {"trace on /dev/full", false,
         [](const std::string&, const std::string&) {
             return std::vector<std::string>{"--trace", "/dev/full"};
         },
         "the trace could not be written to \"/dev/full\" (No space left on device)"},
        {"trace in a folder that is not there", false,
         [](const std::string& dir, const std::string&) {
             return std::vector<std::string>{"--trace", dir + "/no/such/folder/trace.txt"};
         },
         "(No such file or directory)"},
        {"trace on a full disk", true,
         [](const std::string&, const std::string& disk) {
             return std::vector<std::string>{"--trace", disk + "/trace.txt"};
         },
         "(No space left on device)"},
        {"a shot on /dev/full", false,
         [](const std::string& dir, const std::string&) {
             fs::create_directories(dir + "/shots");
             fs::create_symlink("/dev/full", dir + "/shots/b.png");
             return std::vector<std::string>{"--shots", dir + "/shots"};
         },
         "1 of 2 shots could not be saved (first "},
        {"shots on a full disk", true,
         [](const std::string&, const std::string& disk) {
             return std::vector<std::string>{"--shots", disk};
         },
         "2 of 2 shots could not be saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Small enough that neither the trace of twelve seconds nor one shot fits.
        SmallDisk disk(16);
        if (c.needs_small_disk && !disk.mounted()) {
            std::printf("[ skipped ] %s: cannot mount a tmpfs here\n", c.name);
            continue;
        }
        const std::string dir = fresh_dir("lost-output");
        std::vector<std::string> args = {"--script", dir + "/script.txt", "--shots", dir};
        std::ofstream(dir + "/script.txt") << script;
        for (const std::string& a : c.args(dir, disk.dir())) args.push_back(a);
        const auto run = run_carwash_in(dir, args);
        EXPECT_EQ(run.exit_status, 1) << run.stderr_text;
        EXPECT_NE(run.stderr_text.find(c.says), std::string::npos) << run.stderr_text;
    }
}

TEST(Exits, ATraceToAFullStdoutFailsTheRun) {
    const std::string dir = fresh_dir("stdout-full");
    std::ofstream(dir + "/script.txt") << "wait 12\n";
    const auto run =
        run_carwash_in(dir, {"--script", dir + "/script.txt", "--trace", "-"}, "/dev/full");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.stderr_text.find("the trace could not be written to stdout"), std::string::npos)
        << run.stderr_text;
}

TEST(Exits, WrittenOutputStillFinishesWithZero) {
    // The same run with somewhere to write: nothing is said, and the shots are whole PNGs.
    const std::string dir = fresh_dir("kept-output");
    std::ofstream(dir + "/script.txt") << "wait 12\nshot a\n";
    const auto run = run_carwash_in(dir, {"--script", dir + "/script.txt", "--shots", dir});
    EXPECT_EQ(run.exit_status, 0) << run.stderr_text;
    EXPECT_EQ(run.stderr_text.find("carwash:"), std::string::npos) << run.stderr_text;
    EXPECT_GT(fs::file_size(dir + "/a.png"), 1000u);
    EXPECT_FALSE(run.trace.empty());
}

TEST(Messages, QuoteAShortEscapedExcerptOfTheBadText) {
    // A megabyte of bad text that starts with a terminal escape and carries raw bytes; a
    // script's line holds at most 1024 bytes, so a word of a script is a kilobyte of the same.
    const std::string bad = "\x1b[31m\xff\xfe" + std::string(1 << 20, 'x');
    const std::string bad_word = bad.substr(0, 1000);
    // argv takes at most 128 KB an argument.
    const std::string bad_argument = "\x1b[31m\xc3\xa9" + std::string(100000, 'y');
    struct Case {
        const char* name;
        std::string script;
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {"an unknown command", bad_word + "\n", {}, "1: unknown command \"\\x1b[31m\\xff\\xfexx"},
        {"a bad number", "wait 1\ntap 1 " + bad_word + "\n", {}, "2: tap: bad number \"\\x1b[31m"},
        {"a shot's name", "shot \x01" + bad_word + "\n", {}, "1: shot: \"\\x01\\x1b[31m"},
        {"a line longer than a line may hold",
         bad + "\n",
         {},
         "1: the line is longer than 1024 bytes, the most a line may hold: "
         "\"\\x1b[31m\\xff\\xfexx"},
        {"an unknown option", "wait 1\n", {bad_argument}, "unknown option \"\\x1b[31m\\xc3\\xa9y"},
        {"a preset", "wait 1\n", {"--set", bad_argument}, "--set wants KEY=int:V"},
        {"a window size", "wait 1\n", {"--window", bad_argument}, "--window wants"},
        {"a script's path", "", {"--script", "/no/such/" + bad_argument}, "cannot read the script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run =
            c.script.empty() ? run_carwash_args(c.args) : run_carwash(c.script, c.args);
        EXPECT_EQ(run.exit_status, 2);
        const std::string line = line_saying(run.stderr_text, c.says);
        ASSERT_FALSE(line.empty()) << run.stderr_text.substr(0, 300);
        // The excerpt and what the message says around it, and the size of all of it.
        EXPECT_LT(line.size(), 200u) << line;
        EXPECT_NE(line.find(" bytes)"), std::string::npos) << line;
        EXPECT_TRUE(printable_ascii(run.stderr_text)) << run.stderr_text.substr(0, 300);
    }
}

TEST(Messages, ExcerptsEscapeEveryByteOutsidePrintableAscii) {
    struct Case {
        std::string text;
        const char* quoted;
    };
    const Case cases[] = {
        {"tapp", "\"tapp\""},
        {"", "\"\""},
        {"say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        {"tab\there\r\n", "\"tab\\x09here\\x0d\\x0a\""},
        {"caf\xc3\xa9", "\"caf\\xc3\\xa9\""},
        {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
        {std::string(eng::kExcerptBytes, 'a'), nullptr},
        {std::string(eng::kExcerptBytes + 1, 'a'), nullptr},
    };
    for (const Case& c : cases) {
        const std::string quoted = eng::quoted_excerpt(c.text);
        if (c.quoted) {
            EXPECT_EQ(quoted, c.quoted);
            continue;
        }
        // Up to the cut the text is whole; past it, the excerpt says how long the text was.
        const std::string shown = "\"" + std::string(eng::kExcerptBytes, 'a') + "\"";
        if (c.text.size() == eng::kExcerptBytes) {
            EXPECT_EQ(quoted, shown);
        } else {
            EXPECT_EQ(quoted, shown + "... (" + std::to_string(c.text.size()) + " bytes)");
        }
    }
}

}  // namespace
