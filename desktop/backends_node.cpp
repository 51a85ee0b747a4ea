// The desktop program built for Node: a SQLite file through Node's own file system when
// --store names one, else a store in memory; the probe through Node's HTTP, which answers in the
// frame after the request as the desktop's headless runs do.
//
// Under Node every SQLite lock succeeds (Emscripten's file system only pretends to lock), so
// the program cannot see another copy of the game that has a store open. Opened beside that
// copy, it takes the file from under it: when it closes it removes the other copy's log and
// shared memory, whose later writes then never reach the file, and beside an open write it
// leaves a damaged file. So it never opens the player's own store, and refuses a file whose
// companions show that a copy has it open.
#include <filesystem>
#include <string>
#include <system_error>

#include "desktop/program_backends.h"
#include "engine/excerpt.h"
#include "engine/log.h"
#include "engine/sdl/image_loader.h"
#include "engine/sqlite/sqlite_store.h"
#include "engine/web/fetch_http.h"

#ifndef CARWASH_PROGRAM_NAME
#error "CARWASH_PROGRAM_NAME is set by the build"
#endif
// Under Node the program is a script that node runs, so /proc/self/exe names node itself: the
// build gives the pack's folder.
#ifndef CARWASH_NODE_PACK
#error "CARWASH_NODE_PACK is set by the build"
#endif

namespace desktop {

namespace {

namespace fs = std::filesystem;

// SQLite's write-ahead log and shared memory beside the store: there while a copy of the game
// has it open, and after a copy stopped without closing it.
constexpr const char* kCompanions[] = {"-wal", "-shm"};

// Why the store at `path` must not be opened here; empty when nothing says another copy has it.
std::string reason_to_leave_alone(const std::string& path) {
    for (const char* suffix : kCompanions) {
        const std::string companion = path + suffix;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(companion, error);
        if (status.type() == fs::file_type::not_found) continue;
        // Named by its ending: a long path's excerpt would cut it off.
        const std::string name = std::string("SQLite's ") + suffix + " file";
        if (error)
            return "cannot look for " + name + " beside it (" + error.message() +
                   "), which would say whether another copy of the game has it open";
        return name +
               " beside it says that another copy of the game has it open, or stopped without "
               "closing it; under Node the program cannot tell which, and opening it could "
               "lose that copy's progress or damage the file";
    }
    return {};
}

std::unique_ptr<eng::KeyValueStore> open_store(const std::string& path) {
    if (path.empty()) {
        eng::platform_log("store",
                          "progress is kept in memory for this run: the program for Node never "
                          "opens the player's own store, which a game may have open (give --store "
                          "FILE to keep it in a file)");
        return std::make_unique<eng::MemoryStore>();
    }
    if (const std::string reason = reason_to_leave_alone(path); !reason.empty()) {
        eng::platform_log("store",
                          "the store %s is not opened: %s. Close the other copy (after one "
                          "that stopped, the desktop game started once on the store tidies it) "
                          "or give another --store",
                          eng::quoted_excerpt(path).c_str(), reason.c_str());
        return nullptr;
    }
    return eng::SqliteStore::open(path);
}

}  // namespace

runner::Backends program_backends() {
    runner::Backends b;
    b.open_store = open_store;
    b.make_http = [](bool) -> std::unique_ptr<eng::HttpClient> {
        return std::make_unique<eng::NodeHttp>(CARWASH_PROGRAM_NAME);
    };
    b.packs_beside_program = packs_beside_program;
    b.save_picture = eng::save_png;
    return b;
}

std::string default_store_place() {
    return {};
}

const char* store_option_help() {
    return "  --store PATH      the key-value store (default: none, progress is kept in memory);\n"
           "                    a file with a -wal or -shm beside it is refused: another copy\n"
           "                    of the game may have it open, and Node cannot tell\n";
}

std::vector<std::string> packs_beside_program() {
    return {CARWASH_NODE_PACK};
}

}  // namespace desktop
