#pragma once
// The store on disk: one SQLite file, read whole at open and written through on every set.

#include <map>
#include <memory>
#include <string>

#include "engine/services/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// Each key's row keeps its type beside its value, so a key reads back as the type it was
// written with, and as the absent value in the other type.
class SqliteStore final : public CachedStore {
  public:
    // The store at path. A file that cannot be used is logged, kept aside as path.damaged-N
    // and replaced by a fresh store; when not even that works, the game gets a MemoryStore.
    // Never null, never throws.
    static std::unique_ptr<KeyValueStore> open(const std::string& path);

  protected:
    // Committed to disk before it returns; a write that fails is logged, and the value still
    // holds until the game quits.
    void keep(const std::string& key, const Value& value) override;

  private:
    struct CloseDatabase {
        void operator()(sqlite3* db) const;
    };
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Database = std::unique_ptr<sqlite3, CloseDatabase>;
    using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;
    struct OpenFailure;

    SqliteStore(std::string path, Database db, Statement upsert,
                std::map<std::string, Value> values);
    // Null when the file at path cannot serve as the store; failure says why.
    static std::unique_ptr<SqliteStore> try_open(const std::string& path, OpenFailure* failure);

    std::string path_;
    Database db_;
    Statement upsert_;
};

// Where the program named `program` keeps its store: $XDG_DATA_HOME/PROGRAM/store.sqlite,
// else ~/.local/share/PROGRAM/store.sqlite. Creates the folder; when that fails it is logged
// and the path returned anyway, and SqliteStore::open falls back as for any unusable file.
std::string default_store_path(const std::string& program);

}  // namespace eng
