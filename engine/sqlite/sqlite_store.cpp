#include "engine/sqlite/sqlite_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/log.h"

namespace eng {

namespace {

// The type a key was written with, as the file keeps it.
constexpr int kKindInt = 0;
constexpr int kKindBool = 1;

// Another copy of the game may hold the write lock for a moment; waiting longer would stall
// the frame that writes.
constexpr int kBusyTimeoutMs = 200;

// Nothing here writes to a store that already has its table, so a file found unusable later
// in opening is still as it was found.
constexpr const char* kTableSql =
    "PRAGMA synchronous=FULL;"
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL,"
    " value INTEGER NOT NULL);";

// WAL with synchronous=FULL syncs the log on every commit, so a set that returned survives a
// killed process or a power cut. Switching writes the file header: last, once the file is
// known to be sound.
constexpr const char* kJournalSql = "PRAGMA journal_mode=WAL;";

constexpr const char* kUpsertSql = "INSERT OR REPLACE INTO kv(key, kind, value) VALUES(?1, ?2, ?3)";

// The files SQLite keeps beside a database. They move with a damaged one: the log may hold
// its latest writes, and a fresh store must never meet a stale log under its own name.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// What is wrong with the file at path before SQLite sees it; empty when nothing is, or when
// there is no file yet.
std::string file_problem(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    // SQLite would take an empty file as an empty database, but the store always writes its
    // table on creation: an empty file means something cut it short.
    if (st.st_size == 0) return "an empty file";
    if (access(path.c_str(), R_OK | W_OK) != 0)
        return std::string("not readable and writable (") + std::strerror(errno) + ")";
    return {};
}

// SQLite's message for the last failure on db, with the system's reason when there is one.
std::string sqlite_problem(sqlite3* db) {
    if (!db) return "out of memory";
    std::string text = sqlite3_errmsg(db);
    if (int system_errno = sqlite3_system_errno(db))
        text += std::string(" (") + std::strerror(system_errno) + ")";
    return text;
}

// The first column of the first row of a one-row query; false when the query fails.
bool query_text(sqlite3* db, const char* sql, std::string* out) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return false;
    int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(raw, 0);
        *out = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(raw);
    return rc == SQLITE_ROW;
}

// Every row of the table; false when it cannot be read, which includes a table of another
// shape. A row of a kind this build does not know holds nothing it can read.
bool load_values(sqlite3* db, std::map<std::string, CachedStore::Value>* values) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM kv", -1, &raw, nullptr) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(raw, 0);
        int key_size = sqlite3_column_bytes(raw, 0);
        const int kind = sqlite3_column_int(raw, 1);
        if (!key || (kind != kKindInt && kind != kKindBool)) continue;
        const CachedStore::Type type =
            kind == kKindBool ? CachedStore::Type::Bool : CachedStore::Type::Int;
        (*values)[std::string(reinterpret_cast<const char*>(key), key_size)] = {
            type, sqlite3_column_int(raw, 2)};
    }
    sqlite3_finalize(raw);
    return rc == SQLITE_DONE;
}

// Failures that say nothing about the file itself: it stays where it is.
bool is_transient(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
            return true;
        default:
            return false;
    }
}

bool any_exists(const std::string& path) {
    if (path_exists(path)) return true;
    for (const char* suffix : kCompanionSuffixes)
        if (path_exists(path + suffix)) return true;
    return false;
}

// Renames path (and its companions) to the first path.damaged-N not taken, so nothing is ever
// overwritten. False with the reason in error when it cannot.
bool move_aside(const std::string& path, std::string* aside, std::string* error) {
    int n = 1;
    std::string target = path + ".damaged-1";
    while (any_exists(target)) target = path + ".damaged-" + std::to_string(++n);
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    *aside = target;
    for (const char* suffix : kCompanionSuffixes) {
        std::string companion = path + suffix;
        if (!path_exists(companion)) continue;
        if (std::rename(companion.c_str(), (target + suffix).c_str()) != 0) {
            *error = "moved the database but not " + companion + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

std::unique_ptr<KeyValueStore> memory_store() {
    return std::make_unique<MemoryStore>();
}

}  // namespace

struct SqliteStore::OpenFailure {
    std::string what;
    // The file may be sound (locked by another copy, disk full): leave it where it is.
    bool leave_in_place = false;
};

void SqliteStore::CloseDatabase::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void SqliteStore::FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

SqliteStore::SqliteStore(std::string path, Database db, Statement upsert,
                         std::map<std::string, Value> values)
    : CachedStore(std::move(values)),
      path_(std::move(path)),
      db_(std::move(db)),
      upsert_(std::move(upsert)) {}

std::unique_ptr<SqliteStore> SqliteStore::try_open(const std::string& path, OpenFailure* failure) {
    failure->what = file_problem(path);
    if (!failure->what.empty()) return nullptr;

    sqlite3* raw_db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite hands back a handle even when opening fails, and it must be closed.
    Database db(raw_db);
    auto fail = [&]() -> std::unique_ptr<SqliteStore> {
        failure->what = sqlite_problem(db.get());
        failure->leave_in_place = is_transient(db ? sqlite3_errcode(db.get()) : SQLITE_NOMEM);
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail();
    // A damaged file is kept byte for byte: closing it must not fold its log into it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

    // The full check, not quick_check: an index that disagrees with its table passes the
    // quick one, and then every write fails while opening looked fine.
    std::string check;
    if (!query_text(db.get(), "PRAGMA integrity_check", &check)) return fail();
    if (check != "ok") {
        failure->what = "failed its integrity check: " + check;
        return nullptr;
    }
    // SQLite opens a file whose header asks for a newer format read-only, and then every
    // write fails while opening looked fine.
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        failure->what = "can be read but not written: its header asks for a newer format";
        return nullptr;
    }
    std::map<std::string, Value> values;
    sqlite3_stmt* raw_upsert = nullptr;
    if (sqlite3_exec(db.get(), kTableSql, nullptr, nullptr, nullptr) != SQLITE_OK ||
        !load_values(db.get(), &values) ||
        sqlite3_prepare_v2(db.get(), kUpsertSql, -1, &raw_upsert, nullptr) != SQLITE_OK)
        return fail();
    Statement upsert(raw_upsert);
    if (sqlite3_exec(db.get(), kJournalSql, nullptr, nullptr, nullptr) != SQLITE_OK) return fail();

    // The file is sound: closing may fold the log back in again.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return std::unique_ptr<SqliteStore>(
        new SqliteStore(path, std::move(db), std::move(upsert), std::move(values)));
}

std::unique_ptr<KeyValueStore> SqliteStore::open(const std::string& path) {
    OpenFailure failure;
    if (auto store = try_open(path, &failure)) return store;
    const char* p = path.c_str();
    const char* what = failure.what.c_str();

    if (!path_exists(path)) {
        platform_log("store",
                     "cannot create the store %s (%s); progress is kept in memory "
                     "until the game quits",
                     p, what);
        return memory_store();
    }
    if (failure.leave_in_place) {
        platform_log("store",
                     "cannot use the store %s just now (%s); it is left as it is and "
                     "progress is kept in memory until the game quits",
                     p, what);
        return memory_store();
    }
    std::string aside, move_error;
    if (!move_aside(path, &aside, &move_error)) {
        platform_log("store",
                     "the store file %s cannot be used (%s) nor moved aside (%s); "
                     "progress is kept in memory until the game quits",
                     p, what, move_error.c_str());
        return memory_store();
    }
    platform_log("store",
                 "the store file %s cannot be used (%s); kept it as %s and started "
                 "an empty store",
                 p, what, aside.c_str());

    OpenFailure fresh_failure;
    if (auto store = try_open(path, &fresh_failure)) return store;
    platform_log("store",
                 "cannot create a fresh store %s (%s); progress is kept in memory "
                 "until the game quits",
                 p, fresh_failure.what.c_str());
    return memory_store();
}

void SqliteStore::keep(const std::string& key, const Value& value) {
    sqlite3_stmt* statement = upsert_.get();
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(statement, 2, value.type == Type::Bool ? kKindBool : kKindInt);
    sqlite3_bind_int(statement, 3, value.value);
    // Outside a transaction each step commits on its own, synced before it returns.
    if (sqlite3_step(statement) != SQLITE_DONE) {
        platform_log("store",
                     "could not save \"%s\" to %s (%s); the game keeps the value until "
                     "it quits",
                     key.c_str(), path_.c_str(), sqlite_problem(db_.get()).c_str());
    }
    sqlite3_reset(statement);
}

std::string default_store_path(const std::string& program) {
    namespace fs = std::filesystem;
    fs::path base;
    // The XDG rules say a relative value is to be ignored.
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data_home && data_home[0] == '/')
        base = data_home;
    else if (home && home[0])
        base = fs::path(home) / ".local" / "share";
    else
        base = ".";  // no home at all: the working directory is the only place left
    fs::path folder = base / program;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        platform_log("store", "cannot create the folder %s (%s); the store will fall back",
                     folder.c_str(), error.message().c_str());
    }
    return (folder / "store.sqlite").string();
}

}  // namespace eng
