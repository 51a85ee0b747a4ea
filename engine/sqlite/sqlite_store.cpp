#include "engine/sqlite/sqlite_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/excerpt.h"
#include "engine/log.h"

namespace eng {

namespace {

// The type a key was written with, as the file keeps it.
constexpr int kKindInt = 0;
constexpr int kKindBool = 1;

// Another copy of the game may hold the write lock for a moment; waiting longer would stall
// the frame that writes.
constexpr int kWriteBusyTimeoutMs = 200;
// Opening runs once, before the first frame: long enough for a copy started at the same
// moment to finish setting up the same fresh file.
constexpr int kOpenBusyTimeoutMs = 2000;

// Only for a file without the table, so a file found unusable later in opening is still as it
// was found. Taking the write lock first makes a second copy setting up the same fresh file
// wait its turn instead of failing.
constexpr const char* kHasTableSql = "SELECT count(*) FROM sqlite_master WHERE name = 'kv'";
constexpr const char* kTableSql =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL,"
    " value INTEGER NOT NULL);"
    "COMMIT;";

// WAL with synchronous=FULL syncs the log on every commit, so a set that returned survives a
// killed process or a power cut. Switching writes the file header: last, once the file is
// known to be sound.
//
// The log is folded back into the file every few pages, and cut back when it grew past that:
// left alone it keeps every commit of a session (two pages each, over 4 KB a page), and on a
// nearly full disk it takes the room the file itself would need. Bounded so, the store's
// files together stay within a few pages of what the file alone holds.
constexpr const char* kJournalSql =
    "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
    " PRAGMA wal_autocheckpoint=4; PRAGMA journal_size_limit=32768;";

constexpr const char* kUpsertSql = "INSERT OR REPLACE INTO kv(key, kind, value) VALUES(?1, ?2, ?3)";
constexpr const char* kSelectSql = "SELECT kind, value FROM kv WHERE key = ?1";

// The files SQLite keeps beside a database. They move with a damaged one: the log may hold
// its latest writes, and a fresh store must never meet a stale log under its own name.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

enum class FileKind {
    Missing,     // nothing there yet: a new store
    Empty,       // a first launch cut short, or racing another: a new store, set up in place
    Regular,     // a file with something in it
    NotRegular,  // a folder, a device, a pipe, a socket: never opened, renamed or replaced
    Unknown,     // cannot even be looked at
};

// What stands at path; for the last two kinds, `what` says what it is or what failed.
FileKind file_kind(const std::string& path, std::string* what) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileKind::Missing;
        *what = std::strerror(errno);
        return FileKind::Unknown;
    }
    if (S_ISREG(st.st_mode)) return st.st_size == 0 ? FileKind::Empty : FileKind::Regular;
    if (S_ISDIR(st.st_mode))
        *what = "a folder";
    else if (S_ISCHR(st.st_mode))
        *what = "a character device";
    else if (S_ISBLK(st.st_mode))
        *what = "a block device";
    else if (S_ISFIFO(st.st_mode))
        *what = "a named pipe";
    else if (S_ISSOCK(st.st_mode))
        *what = "a socket";
    else
        *what = "not a regular file";
    return FileKind::NotRegular;
}

bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// SQLite would open such a file read-only, and every save would fail while opening looked
// fine. Its header says so in so many words: byte 18 is the format needed to write it, and
// this build knows 1 (rollback) and 2 (WAL).
bool asks_for_newer_format(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char header[19];
    struct stat st;
    const bool read_all = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          ::read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    return read_all && std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] > 2;
}

// Failures that prove the file's content unusable. Any other (no space, no permission, a
// lock, an I/O error, no memory) says nothing about the file, and it stays where it is.
bool proves_damage(int code) {
    switch (code & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_FORMAT:
        // The statements here are fixed: an SQL error means a schema they cannot work with.
        case SQLITE_ERROR:
        case SQLITE_SCHEMA:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
        case SQLITE_CONSTRAINT:
        case SQLITE_RANGE:
            return true;
        default:
            return false;
    }
}

// SQLite answers "out of memory" for some damaged files too: a record that asks for more
// than can be had. A real shortage would also stop a small database made in memory, so when
// that works, the answer was the file's doing.
bool memory_is_plentiful() {
    sqlite3* db = nullptr;
    const bool worked =
        sqlite3_open(":memory:", &db) == SQLITE_OK &&
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(randomblob(4000000));", nullptr,
                     nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return worked;
}

// SQLite's message for the last failure on db, with the system's reason when there is one.
std::string sqlite_problem(sqlite3* db) {
    if (!db) return "out of memory";
    std::string text = sqlite3_errmsg(db);
    if (int system_errno = sqlite3_system_errno(db))
        text += std::string(" (") + std::strerror(system_errno) + ")";
    return text;
}

// The first column of the first row of a one-row query: SQLITE_ROW, or the failure's code.
int query_text(sqlite3* db, const char* sql, std::string* out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(raw, 0);
        *out = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(raw);
    return rc;
}

// A stored value as the log shows it.
std::string describe_value(sqlite3_stmt* row, int column) {
    switch (sqlite3_column_type(row, column)) {
        case SQLITE_NULL:
            return "no value";
        case SQLITE_BLOB:
            return std::to_string(sqlite3_column_bytes(row, column)) + " bytes of data";
        case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_column_text(row, column);
            return "the text " +
                   quoted_excerpt(std::string_view(reinterpret_cast<const char*>(text),
                                                   sqlite3_column_bytes(row, column)));
        }
        default: {
            const unsigned char* text = sqlite3_column_text(row, column);
            return text ? reinterpret_cast<const char*>(text) : "";
        }
    }
}

// The value of a row when it is a whole number in the range of an int; the game has no use
// for anything else, and narrowing would turn 2^32 + 3 into 3.
bool int_value(sqlite3_stmt* row, int column, int* value) {
    if (sqlite3_column_type(row, column) != SQLITE_INTEGER) return false;
    const sqlite3_int64 wide = sqlite3_column_int64(row, column);
    if (wide < INT_MIN || wide > INT_MAX) return false;
    *value = static_cast<int>(wide);
    return true;
}

// Every row of the table: SQLITE_OK, or the code it failed with, which includes a table of
// another shape. A row of a kind this build does not know holds nothing it can read; a row
// whose value it cannot use reads as absent, and `unusable` says which and why.
int load_values(sqlite3* db, std::map<std::string, CachedStore::Value>* values,
                std::vector<std::string>* unusable) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM kv", -1, &raw, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const unsigned char* key_text = sqlite3_column_text(raw, 0);
        int kind = -1;
        if (!key_text || !int_value(raw, 1, &kind) || (kind != kKindInt && kind != kKindBool))
            continue;
        const std::string key(reinterpret_cast<const char*>(key_text),
                              sqlite3_column_bytes(raw, 0));
        int value = 0;
        if (!int_value(raw, 2, &value)) {
            values->erase(key);
            unusable->push_back(quoted_excerpt(key) + " as " + describe_value(raw, 2));
            continue;
        }
        (*values)[key] = {kind == kKindBool ? CachedStore::Type::Bool : CachedStore::Type::Int,
                          value};
    }
    sqlite3_finalize(raw);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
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

// path as an SQLite URI with the given query; every byte that URI syntax could read as
// something else is escaped.
std::string file_uri(const std::string& path, const char* query) {
    // An absolute path gets an empty authority, so "//x" is never taken for a host.
    std::string uri = path.empty() || path[0] != '/' ? "file:" : "file://";
    for (char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || std::strchr("/-._~", c);
        if (plain && c != '\0') {
            uri += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        }
    }
    return uri + "?" + query;
}

void log_unusable_rows(const std::string& path, const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
        platform_log("store",
                     "the store %s holds %s, which is not a whole number the game can use; "
                     "it counts as not set",
                     quoted_excerpt(path).c_str(), row.c_str());
    }
}

std::unique_ptr<KeyValueStore> memory_store() {
    return std::make_unique<MemoryStore>();
}

}  // namespace

// What opening found at a path.
struct SqliteStore::Opening {
    Database db;  // open for writing, with its table, in WAL mode; null when it cannot be
    Statement upsert;
    Statement select;
    long long data_version = 0;  // before the rows were read
    bool read = false;           // values hold the file's rows
    std::map<std::string, Value> values;
    std::vector<std::string> unusable;  // rows that read as absent, for the log
    std::string problem;                // why db is null
    bool damaged = false;               // the problem proves the file unusable
    bool busy = false;                  // another connection held the file
};

void SqliteStore::CloseDatabase::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void SqliteStore::FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

SqliteStore::SqliteStore(std::string path, Opening opening, bool in_trouble)
    : CachedStore(std::move(opening.values), in_trouble), path_(std::move(path)) {
    if (opening.db) {
        use(opening);
        data_version_ = opening.data_version;
    }
}

SqliteStore::~SqliteStore() {
    close();
}

void SqliteStore::use(Opening& opening) {
    db_ = std::move(opening.db);
    upsert_ = std::move(opening.upsert);
    select_ = std::move(opening.select);
}

SqliteStore::Opening SqliteStore::open_for_writing(const std::string& path, int busy_timeout_ms) {
    Opening opening;
    if (asks_for_newer_format(path)) {
        opening.problem = "its header asks for a newer format than this game can write";
        opening.damaged = true;
        return opening;
    }
    sqlite3* raw_db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite hands back a handle even when opening fails, and it must be closed.
    Database db(raw_db);
    auto failed = [&](int code) {
        opening.problem = sqlite_problem(db.get());
        opening.busy = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
        opening.damaged = proves_damage(code);
        if ((code & 0xff) == SQLITE_NOMEM && memory_is_plentiful()) {
            opening.problem = "reading it asks for more memory than any store needs";
            opening.damaged = true;
        }
    };
    if (rc != SQLITE_OK) {
        failed(db ? sqlite3_extended_errcode(db.get()) : SQLITE_NOMEM);
        return opening;
    }
    // A damaged file is kept byte for byte: closing it must not fold its log into it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db.get(), busy_timeout_ms);
    // The system would not let it be written (its mode, a read-only mount). Nothing is read
    // through this connection, which would leave a read-only -shm behind that keeps the next
    // launch from writing even once the file may be written again.
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        opening.problem = "it can be read but not written";
        return opening;
    }
    // The full check, not quick_check: an index that disagrees with its table passes the
    // quick one, and then every write fails while opening looked fine.
    std::string check;
    if ((rc = query_text(db.get(), "PRAGMA integrity_check", &check)) != SQLITE_ROW) {
        failed(rc);
        return opening;
    }
    if (check != "ok") {
        opening.problem = "it failed its integrity check: " + quoted_excerpt(check);
        opening.damaged = true;
        return opening;
    }
    // Taken before the rows are read: a commit of another copy's in between shows at the
    // first look for changes.
    std::string data_version;
    if ((rc = query_text(db.get(), "PRAGMA data_version", &data_version)) != SQLITE_ROW) {
        failed(rc);
        return opening;
    }
    opening.data_version = std::strtoll(data_version.c_str(), nullptr, 10);
    std::string has_table;
    if ((rc = query_text(db.get(), kHasTableSql, &has_table)) != SQLITE_ROW ||
        (has_table == "0" &&
         (rc = sqlite3_exec(db.get(), kTableSql, nullptr, nullptr, nullptr)) != SQLITE_OK) ||
        (rc = load_values(db.get(), &opening.values, &opening.unusable)) != SQLITE_OK) {
        failed(rc);
        return opening;
    }
    opening.read = true;
    sqlite3_stmt* raw_upsert = nullptr;
    rc = sqlite3_prepare_v2(db.get(), kUpsertSql, -1, &raw_upsert, nullptr);
    Statement upsert(raw_upsert);
    sqlite3_stmt* raw_select = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db.get(), kSelectSql, -1, &raw_select, nullptr);
    Statement select(raw_select);
    if (rc != SQLITE_OK ||
        (rc = sqlite3_exec(db.get(), kJournalSql, nullptr, nullptr, nullptr)) != SQLITE_OK) {
        failed(rc);
        return opening;
    }
    // The file is sound: closing may fold the log back in again.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db.get(), kWriteBusyTimeoutMs);
    opening.db = std::move(db);
    opening.upsert = std::move(upsert);
    opening.select = std::move(select);
    return opening;
}

void SqliteStore::read_without_writing(const std::string& path, Opening* opening) {
    // With no log beside it, or an empty one, the file alone holds every commit: read it as
    // immutable, which takes no lock and makes nothing beside it. A log with commits in it
    // must be read too, which takes SQLite's read-only mode and its -shm.
    struct stat log;
    const bool log_holds_commits = stat((path + "-wal").c_str(), &log) == 0 && log.st_size > 0;
    sqlite3* raw_db = nullptr;
    const int rc =
        sqlite3_open_v2(file_uri(path, log_holds_commits ? "mode=ro" : "immutable=1").c_str(),
                        &raw_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Database db(raw_db);
    if (rc != SQLITE_OK) return;
    sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);
    std::map<std::string, Value> values;
    std::vector<std::string> unusable;
    if (load_values(db.get(), &values, &unusable) != SQLITE_OK) return;
    opening->values = std::move(values);
    opening->unusable = std::move(unusable);
    opening->read = true;
}

SqliteStore::Opening SqliteStore::open_for_writing_patiently(const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kOpenBusyTimeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        Opening opening = open_for_writing(path, std::max<int>(1, static_cast<int>(left.count())));
        if (opening.db || !opening.busy || Clock::now() >= deadline) return opening;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::unique_ptr<KeyValueStore> SqliteStore::open(const std::string& path) {
    const std::string shown = quoted_excerpt(path);
    const char* p = shown.c_str();
    std::string what;
    const FileKind kind = file_kind(path, &what);
    if (kind == FileKind::NotRegular) {
        platform_log("store",
                     "the store %s is %s, not a file; it is left alone and progress is kept in "
                     "memory until the game quits (give the game the path of a file to keep it)",
                     p, what.c_str());
        return memory_store();
    }
    if (kind == FileKind::Unknown) {
        platform_log("store",
                     "cannot look at the store %s (%s); it is left as it is and progress is "
                     "kept in memory until the game quits",
                     p, what.c_str());
        return memory_store();
    }

    Opening opening = open_for_writing_patiently(path);
    if (!opening.db && opening.damaged) return set_aside_and_start_afresh(path, opening.problem);
    if (!opening.db) return open_in_trouble(path, std::move(opening));
    log_unusable_rows(path, opening.unusable);
    return std::unique_ptr<KeyValueStore>(new SqliteStore(path, std::move(opening), false));
}

std::unique_ptr<KeyValueStore> SqliteStore::set_aside_and_start_afresh(const std::string& path,
                                                                       const std::string& problem) {
    const std::string shown = quoted_excerpt(path);
    const char* p = shown.c_str();
    std::string aside, move_error;
    if (!move_aside(path, &aside, &move_error)) {
        platform_log("store",
                     "the store file %s cannot be used (%s) nor moved aside (%s); "
                     "progress is kept in memory until the game quits",
                     p, problem.c_str(), move_error.c_str());
        return memory_store();
    }
    platform_log("store",
                 "the store file %s cannot be used (%s); kept it as %s and started "
                 "an empty store",
                 p, problem.c_str(), quoted_excerpt(aside).c_str());
    Opening fresh = open_for_writing_patiently(path);
    if (fresh.db)
        return std::unique_ptr<KeyValueStore>(new SqliteStore(path, std::move(fresh), false));
    platform_log("store",
                 "cannot create a fresh store %s just now (%s); progress is kept in "
                 "memory and saved there as soon as it can be",
                 p, fresh.problem.c_str());
    return std::unique_ptr<KeyValueStore>(new SqliteStore(path, Opening{}, true));
}

std::unique_ptr<KeyValueStore> SqliteStore::open_in_trouble(const std::string& path,
                                                            Opening opening) {
    const std::string shown = quoted_excerpt(path);
    const char* p = shown.c_str();
    // Another copy may have filled the file meanwhile, and then what the game writes must
    // start from what the file holds.
    std::string what;
    const FileKind kind = file_kind(path, &what);
    if (!opening.read && kind == FileKind::Regular) read_without_writing(path, &opening);
    log_unusable_rows(path, opening.unusable);
    if (opening.read) {
        platform_log("store",
                     "cannot save to the store %s just now (%s); it is left as it is, the game "
                     "plays from the progress it holds and saves again as soon as it can",
                     p, opening.problem.c_str());
        return std::unique_ptr<KeyValueStore>(new SqliteStore(path, std::move(opening), true));
    }
    if (kind == FileKind::Missing || kind == FileKind::Empty) {
        platform_log("store",
                     "cannot set up the store %s just now (%s); progress is kept in memory "
                     "and saved there as soon as it can be",
                     p, opening.problem.c_str());
        return std::unique_ptr<KeyValueStore>(new SqliteStore(path, Opening{}, true));
    }
    platform_log("store",
                 "cannot read the store %s just now (%s); it is left as it is and progress "
                 "is kept in memory until the game quits",
                 p, opening.problem.c_str());
    return memory_store();
}

void SqliteStore::tell_trouble(const std::string& key, const std::string& problem) {
    platform_log("store",
                 "could not save %s to %s (%s); the game keeps the value and saves it as "
                 "soon as the store takes it",
                 quoted_excerpt(key).c_str(), quoted_excerpt(path_).c_str(), problem.c_str());
}

void SqliteStore::tell_recovered() {
    platform_log("store", "the store %s takes writes again; everything kept meanwhile is saved",
                 quoted_excerpt(path_).c_str());
}

bool SqliteStore::reopen(std::string* problem) {
    std::string what;
    const FileKind kind = file_kind(path_, &what);
    if (kind == FileKind::NotRegular || kind == FileKind::Unknown) {
        *problem = what;
        return false;
    }
    Opening opening = open_for_writing(path_, kWriteBusyTimeoutMs);
    if (!opening.db) {
        *problem = opening.problem;
        return false;
    }
    use(opening);
    // What the file held while this copy could not write it is read again at the next look.
    data_version_.reset();
    return true;
}

bool SqliteStore::read_row(const std::string& key, std::optional<Value>* row) {
    sqlite3_stmt* select = select_.get();
    sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(select);
    int kind = -1, stored = 0;
    // A row the game cannot read holds nothing to compare with.
    if (rc == SQLITE_ROW && int_value(select, 0, &kind) &&
        (kind == kKindInt || kind == kKindBool) && int_value(select, 1, &stored))
        *row = Value{kind == kKindBool ? Type::Bool : Type::Int, stored};
    if (rc == SQLITE_ROW) rc = sqlite3_step(select);
    sqlite3_reset(select);
    return rc == SQLITE_DONE;
}

bool SqliteStore::write_row(const std::string& key, Write& write) {
    if (write.rule != Rule::Replace) {
        std::optional<Value> row;
        if (!read_row(key, &row)) return false;
        const Value* now = row ? &*row : nullptr;
        write.found = finds_a_value(write, now);
        write.value = decided(write, now);
        // A default that finds a value leaves the row as it is.
        if (write.found) return true;
    }
    sqlite3_stmt* upsert = upsert_.get();
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert, 2, write.value.type == Type::Bool ? kKindBool : kKindInt);
    sqlite3_bind_int(upsert, 3, write.value.value);
    const bool done = sqlite3_step(upsert) == SQLITE_DONE;
    sqlite3_reset(upsert);
    return done;
}

bool SqliteStore::keep(Writes& writes, std::string* problem) {
    if (!db_ && !reopen(problem)) return false;
    bool full = false;
    if (commit(writes, problem, &full)) return true;
    // The log may hold the very room the writes need: folded into the file, it gives it back.
    if (!full) return false;
    make_room();
    return commit(writes, problem, &full);
}

bool SqliteStore::commit(Writes& writes, std::string* problem, bool* full) {
    sqlite3* db = db_.get();
    // One plain write commits on its own. Several kept from a spell of trouble go in together,
    // and a floor or a default reads the row under the write lock, so nothing comes between.
    const bool together =
        writes.size() > 1 || std::any_of(writes.begin(), writes.end(), [](const auto& entry) {
            return entry.second.rule != Rule::Replace;
        });
    // Copies: a floor raised by a transaction that then fails must not stay raised.
    Writes written = writes;
    bool saved =
        !together || sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto it = written.begin(); saved && it != written.end(); ++it)
        saved = write_row(it->first, it->second);
    // A commit syncs the log before it returns.
    if (together)
        saved = saved && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!saved) {
        *problem = sqlite_problem(db);
        *full = (sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL;
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    for (auto& [key, write] : written) {
        write.kept = true;
        writes[key] = write;
    }
    return true;
}

void SqliteStore::make_room() {
    if (!db_) return;
    // Folds the log into the file and empties it. Another copy reading at this moment keeps
    // part of it in use; what could be folded is, and the rest waits for the next try.
    sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

bool SqliteStore::changes_since_last_look(Changes* changes) {
    if (!db_) return false;
    std::string text;
    if (query_text(db_.get(), "PRAGMA data_version", &text) != SQLITE_ROW) return false;
    const long long version = std::strtoll(text.c_str(), nullptr, 10);
    if (data_version_ && *data_version_ == version) return false;
    std::map<std::string, Value> rows;
    std::vector<std::string> unusable;
    if (load_values(db_.get(), &rows, &unusable) != SQLITE_OK) return false;
    data_version_ = version;
    *changes = differences_from(rows);
    return !changes->empty();
}

}  // namespace eng
