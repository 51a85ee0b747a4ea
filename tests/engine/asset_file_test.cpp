// Files opened by a name from outside: only regular files of a bounded size are read, and a
// fifo, a device or a folder under the name is refused at once instead of holding the game.

#include "engine/asset_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace eng {
namespace {

namespace fs = std::filesystem;

class AssetFileTest : public ::testing::Test {
  protected:
    AssetFileTest() {
        std::string pattern = (fs::temp_directory_path() / "asset_file_test.XXXXXX").string();
        if (mkdtemp(pattern.data())) dir_ = pattern;
    }
    ~AssetFileTest() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string dir_;
};

TEST_F(AssetFileTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    std::ofstream(path("small.plist")) << "<plist/>";
    std::ofstream(path("large.plist")) << std::string(2000, 'x');
    ASSERT_EQ(::mkfifo(path("fifo.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", path("zero.plist"));
    fs::create_symlink(path("small.plist"), path("link.plist"));
    fs::create_directory(path("folder.png"));

    struct Case {
        const char* name;
        const char* why;  // empty: read
    };
    const Case kCases[] = {
        {"small.plist", ""},
        {"link.plist", ""},  // a link to a regular file is that file
        {"large.plist", "larger than 1 KB"},
        {"fifo.png", "not a regular file"},  // opening it would wait for a writer for ever
        {"zero.plist", "not a regular file"},
        {"folder.png", "folder"},
        {"never_made.png", "No such file"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string contents, why;
        const bool read = read_asset_file(path(c.name), 1024, &contents, &why);
        EXPECT_EQ(read, *c.why == 0) << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        if (read) {
            EXPECT_EQ(contents, "<plist/>");
        }

        std::string head, checked_why;
        EXPECT_EQ(check_asset_file(path(c.name), 1024, &checked_why, &head, 3), read);
        EXPECT_EQ(checked_why, why);
        if (read) {
            EXPECT_EQ(head, "<pl");
        }
    }
}

}  // namespace
}  // namespace eng
