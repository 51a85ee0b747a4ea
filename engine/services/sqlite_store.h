#pragma once
// The store on disk: one SQLite file, read whole at open and written through on every set.

#include <map>
#include <memory>
#include <string>

#include "engine/services/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// Ints and bools share one value per key: a bool is kept as 0 or 1, and an int reads as true
// when it is nonzero. The file also records which setter wrote a key last, for whoever opens
// it by hand; reads ignore that.
class SqliteStore final : public KeyValueStore {
  public:
    // The store at path. A file that cannot be used is logged, kept aside as path.damaged-N
    // and replaced by a fresh store; when not even that works, the game gets a MemoryStore.
    // Never null, never throws.
    static std::unique_ptr<KeyValueStore> open(const std::string& path);

    int get_int(const std::string& key) override;
    bool get_bool(const std::string& key) override;
    // A write that fails is logged; the value still holds until the game quits.
    void set_int(const std::string& key, int value) override;
    void set_bool(const std::string& key, bool value) override;
    // Nothing to do: every set has been committed before it returned.
    void flush() override {}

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

    SqliteStore(std::string path, Database db, Statement upsert, std::map<std::string, int> values);
    // Null when the file at path cannot serve as the store; failure says why.
    static std::unique_ptr<SqliteStore> try_open(const std::string& path, OpenFailure* failure);
    void write(const std::string& key, int kind, int value);

    std::string path_;
    Database db_;
    Statement upsert_;
    std::map<std::string, int> values_;
};

// Where the game keeps its store: $XDG_DATA_HOME/carwash/store.sqlite, else
// ~/.local/share/carwash/store.sqlite. Creates the folder; when that fails it is logged and
// the path returned anyway, and SqliteStore::open falls back as for any unusable file.
std::string default_store_path();

}  // namespace eng
