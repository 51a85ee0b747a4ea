#pragma once
// Where the desktop program keeps the player's store.

#include <memory>
#include <string>

namespace eng {
class KeyValueStore;
}

namespace desktop {

// Where the program named `program` keeps its store: $XDG_DATA_HOME/PROGRAM/store.sqlite,
// else HOME/.local/share/PROGRAM/store.sqlite, HOME being $HOME or, when that is unset or not
// absolute, the user's home in the password database. Empty when the user has no home at all:
// the store is then kept in memory, never in the current folder. Creates the folder; when that
// fails it is logged and the path returned anyway, and the SQLite store falls back as for any
// unusable file.
std::string default_store_path(const std::string& program);

// The store at `path`, or without one the program's default store; where the user has no
// home for that, a store in memory, said in the log.
std::unique_ptr<eng::KeyValueStore> open_program_store(const std::string& program,
                                                       const std::string& path);

}  // namespace desktop
