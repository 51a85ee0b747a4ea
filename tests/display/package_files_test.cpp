// A phone's package files, through SDL's file layer: a name that is not absolute is the
// package's (here, under the current folder, as SDL opens it off a phone), read whole within
// its bound; an absolute path is a real file system's, read as a regular file only.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/sdl/package_files.h"
#include "tests/display/display_support.h"

namespace display_test {
namespace {

namespace fs = std::filesystem;

// The current folder is the package's root while the object lives.
class InFolder {
  public:
    explicit InFolder(const std::string& dir) : before_(fs::current_path()) {
        fs::current_path(dir);
    }
    ~InFolder() { fs::current_path(before_); }

  private:
    fs::path before_;
};

TEST(PackageFiles, ThePackagesFilesAreReadByNameWithinTheirBound) {
    const std::string dir = fresh_folder("package");
    std::ofstream(dir + "/Bird-1.png") << std::string(3000, 'b');
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    const InFolder in_package(dir);
    std::unique_ptr<eng::AssetFiles> files = eng::make_package_files();
    std::string contents, why, head;

    EXPECT_TRUE(files->read("Bird-1.png", 4096, &contents, &why)) << why;
    EXPECT_EQ(contents, std::string(3000, 'b'));
    EXPECT_TRUE(files->check("Bird-1.png", 4096, &why, &head, 4)) << why;
    EXPECT_EQ(head, "bbbb");

    EXPECT_FALSE(files->read("Bird-1.png", 1024, &contents, &why));
    EXPECT_EQ(why, "it is larger than 1 KB");
    EXPECT_FALSE(files->read("no-such.png", 4096, &contents, &why));
    EXPECT_FALSE(why.empty());

    // A path of a real file system keeps the desktop's rules: a pipe is never opened.
    EXPECT_TRUE(files->read(dir + "/Bird-1.png", 4096, &contents, &why)) << why;
    EXPECT_FALSE(files->read(dir + "/pipe", 4096, &contents, &why));
    EXPECT_EQ(why, "it is not a regular file");
}

}  // namespace
}  // namespace display_test
