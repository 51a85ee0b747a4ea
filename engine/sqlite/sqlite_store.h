#pragma once
// The store on disk: one SQLite file, read whole at open and written through on every set.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// Each key's row keeps its type beside its value, so a key reads back as the type it was
// written with, and as the absent value in the other type.
//
// Trouble is not damage. A file proven unusable (not a database, a failed integrity check,
// a table of another layout) is kept aside as path.damaged-N and a fresh store takes its
// place. A file in trouble (no space, no permission, read-only, busy) stays exactly where it
// is: the game plays from what could be read, the log says once what went wrong, and writes
// go through again as soon as the file takes them. Anything that is not a regular file is
// never opened, renamed or replaced.
class SqliteStore final : public CachedStore {
  public:
    // The store at path; a MemoryStore when nothing at path can be read or it is not a
    // regular file. Never null, never throws.
    static std::unique_ptr<KeyValueStore> open(const std::string& path);
    // Makes a last attempt at what could not be saved yet.
    ~SqliteStore() override;

    // True while the file is open for writing (the last write, if any, reached it).
    bool saving() const { return db_ != nullptr && !writes_waiting(); }

  protected:
    // Committed to disk before it returns, in one transaction with any earlier write the file
    // did not take; a floor is compared with the file's row inside that transaction, so no
    // other copy can write between the read and the write.
    bool keep(Writes& writes, std::string* problem) override;
    // The log folded back into the file, so its room is free for the last writes.
    void make_room() override;
    // The rows another connection committed since the last look (SQLite's data_version).
    bool changes_since_last_look(Changes* changes) override;
    void tell_trouble(const std::string& key, const std::string& problem) override;
    void tell_recovered() override;

  private:
    struct CloseDatabase {
        void operator()(sqlite3* db) const;
    };
    struct FinalizeStatement {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Database = std::unique_ptr<sqlite3, CloseDatabase>;
    using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;
    struct Opening;

    SqliteStore(std::string path, Opening opening, bool in_trouble);
    // The file at path, open for writing and read whole, or why not.
    static Opening open_for_writing(const std::string& path, int busy_timeout_ms);
    // The same, tried again while another copy holds the file, up to the opening's patience:
    // where waiting could deadlock (two copies switching one fresh file to WAL at once),
    // SQLite answers "busy" at once instead of waiting.
    static Opening open_for_writing_patiently(const std::string& path);
    // A file proven unusable: kept aside as path.damaged-N, a fresh store in its place.
    static std::unique_ptr<KeyValueStore> set_aside_and_start_afresh(const std::string& path,
                                                                     const std::string& problem);
    // A file that could not be opened for writing and is no proven damage: left where it is,
    // the game plays from what could be read, or from memory.
    static std::unique_ptr<KeyValueStore> open_in_trouble(const std::string& path, Opening opening);
    // The file's rows without writing anything, not even SQLite's companion files.
    static void read_without_writing(const std::string& path, Opening* opening);
    // Takes the opening's connection and statements as this store's own.
    void use(Opening& opening);
    // The file open for writing again after trouble; false with why.
    bool reopen(std::string* problem);
    // The writes in one transaction, or none of them: false with why, and whether the disk
    // was full.
    bool commit(Writes& writes, std::string* problem, bool* full);
    // Writes one row inside the transaction; a floor or a default first reads the row.
    bool write_row(const std::string& key, Write& write);
    // The key's row as a value, nothing when there is none the game can read; false when it
    // could not be read.
    bool read_row(const std::string& key, std::optional<Value>* row);

    std::string path_;
    Database db_;  // null while the file cannot be opened for writing
    Statement upsert_;
    Statement select_;
    // SQLite's count of other connections' commits when the rows were last read; empty when
    // it must be read afresh (the connection is new).
    std::optional<long long> data_version_;
};

}  // namespace eng
