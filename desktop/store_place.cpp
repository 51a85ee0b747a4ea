// Where the desktop program keeps the player's store: the user's data folder, the way the
// freedesktop rules have it. The SQLite backend opens whatever file it is given; where that
// file lives is the program's choice.
#include "desktop/store_place.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/excerpt.h"
#include "engine/log.h"
#include "engine/services/store.h"
#include "engine/sqlite/sqlite_store.h"

namespace desktop {

namespace {

// An absolute path only: a relative one would put the store wherever the game was started.
bool is_absolute(const char* path) {
    return path && path[0] == '/';
}

// The user's home in the password database, when it is an existing folder: accounts with no
// home of their own are given one that is not there ("/nonexistent"), and making it is not
// the game's business.
std::string home_from_password_database() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    int error = 0;
    // Entries have no bound of their own; one that needs more than a megabyte is no home.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found || !is_absolute(found->pw_dir)) return {};
    std::error_code ignored;
    if (!std::filesystem::is_directory(found->pw_dir, ignored)) return {};
    return found->pw_dir;
}

// $HOME, else the user's home in the password database (a service or a cron job may run the
// game with no HOME); empty when the user has none.
std::string home_folder() {
    const char* home = std::getenv("HOME");
    if (is_absolute(home)) return home;
    return home_from_password_database();
}

}  // namespace

std::string default_store_path(const std::string& program) {
    namespace fs = std::filesystem;
    fs::path base;
    // The XDG rules say a relative value is to be ignored.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (is_absolute(data_home)) {
        base = data_home;
    } else if (const std::string home = home_folder(); !home.empty()) {
        base = fs::path(home) / ".local" / "share";
    } else {
        return {};
    }
    fs::path folder = base / program;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        eng::platform_log("store", "cannot create the folder %s (%s); the store will fall back",
                          eng::quoted_excerpt(folder.string()).c_str(), error.message().c_str());
    }
    return (folder / "store.sqlite").string();
}

std::unique_ptr<eng::KeyValueStore> open_program_store(const std::string& program,
                                                       const std::string& path) {
    const std::string place = path.empty() ? default_store_path(program) : path;
    if (!place.empty()) return eng::SqliteStore::open(place);
    eng::platform_log(
        "store",
        "no home folder to keep progress in (HOME is unset or relative, and the password "
        "database gives this user none); progress is kept in memory until the game "
        "quits, and the window's size is not kept");
    return std::make_unique<eng::MemoryStore>();
}

}  // namespace desktop
