// A store path that names something other than a regular file (a folder, a device, a pipe,
// a socket) is refused with a message that says what it is: never opened, renamed or
// replaced, and the game plays from memory. As root, a store at /dev/null would otherwise
// replace /dev/null.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/excerpt.h"
#include "engine/sqlite/sqlite_store.h"
#include "tests/runner/run_support.h"
#include "tests/store/store_support.h"

namespace {

using store_test::LogCapture;
using store_test::names_in;
using store_test::ScratchDir;

// Each makes something at path; false with the reason when the system does not let it.
struct NotAFile {
    const char* what;  // as the log says it
    bool (*make)(const std::string& path, std::string* why_not);
};

bool failed(std::string* why_not) {
    *why_not = std::strerror(errno);
    return false;
}

const NotAFile kNotFiles[] = {
    {"a folder",
     [](const std::string& path, std::string* why_not) {
         if (mkdir(path.c_str(), 0755) != 0) return failed(why_not);
         std::ofstream(path + "/inside") << "kept";
         return true;
     }},
    {"a named pipe",
     [](const std::string& path, std::string* why_not) {
         return mkfifo(path.c_str(), 0644) == 0 || failed(why_not);
     }},
    {"a socket",
     [](const std::string& path, std::string* why_not) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         const bool bound =
             fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         if (!bound) failed(why_not);
         if (fd >= 0) close(fd);
         return bound;
     }},
    // The numbers of /dev/null: what `--store /dev/null` names.
    {"a character device",
     [](const std::string& path, std::string* why_not) {
         return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 || failed(why_not);
     }},
};

struct Identity {
    ino_t inode = 0;
    mode_t mode = 0;
    bool operator==(const Identity& other) const {
        return inode == other.inode && mode == other.mode;
    }
};

Identity identity(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return {};
    return {st.st_ino, st.st_mode};
}

TEST(StoreNotAFile, IsRefusedLeftAloneAndTheGamePlaysFromMemory) {
    for (const NotAFile& kind : kNotFiles) {
        SCOPED_TRACE(kind.what);
        ScratchDir dir("not-a-file");
        const std::string path = dir.path() + "/store.sqlite";
        std::string why_not;
        if (!kind.make(path, &why_not)) {
            std::printf("skipping %s: cannot make one here (%s)\n", kind.what, why_not.c_str());
            continue;
        }
        const Identity before = identity(path);
        LogCapture log;
        {
            auto store = eng::SqliteStore::open(path);
            ASSERT_NE(store, nullptr);
            EXPECT_NE(dynamic_cast<eng::MemoryStore*>(store.get()), nullptr);
            store->set_int("car_level", 2);
            EXPECT_EQ(store->get_int("car_level"), 2);
        }
        ASSERT_EQ(log.lines().size(), 1u) << log.all();
        EXPECT_NE(log.lines()[0].find(eng::quoted_excerpt(path) + " is " + kind.what), std::string::npos)
            << log.lines()[0];
        EXPECT_EQ(identity(path), before) << "it is still the very same thing";
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"store.sqlite"})
            << "nothing set aside, nothing made beside it";
    }
}

TEST(StoreNotAFile, TheGameStartsOnANamedPipeAndSaysWhatIsWrong) {
    ScratchDir dir("pipe-run");
    const std::string pipe = dir.path() + "/store.sqlite";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const int pid = store_test::start_program(dir.path(), "frames 1\n", {"--store", pipe});
    const store_test::ProgramRun run = store_test::finish_program(pid, dir.path());
    ASSERT_EQ(run.exit_status, 0) << "hung or failed: " << run.stderr_text;
    EXPECT_NE(run.stderr_text.find(eng::quoted_excerpt(pipe) + " is a named pipe"), std::string::npos)
        << run.stderr_text;
    // The first launch's defaults, kept in memory.
    const auto writes = runner_test::events_of(run.trace, "store");
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "set car_level int 1"), 1);
    struct stat st;
    ASSERT_EQ(lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
