// Opening the store from a file of arbitrary bytes, in a fresh folder each time. On a healthy
// disk every file ends as a store that saves: the file itself, or a fresh store once the file
// is kept aside byte for byte; an empty file is a new store and never set aside. A file used
// as it is reads exactly what its rows hold that the game can use (a whole number in the
// range of an int, as the type its row names) and absent for every other row; what the game
// writes is there when the store is opened again.

#include <sqlite3.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>

#include "engine/sqlite/sqlite_store.h"
#include "fuzz/fuzz_support.h"

namespace {

// What a row holds for the game: its type and value, or nothing it can use.
struct Row {
    bool usable = false;
    bool is_bool = false;
    int value = 0;
};

bool column_int(sqlite3_stmt* statement, int column, int* value) {
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) return false;
    const sqlite3_int64 wide = sqlite3_column_int64(statement, column);
    if (wide < INT_MIN || wide > INT_MAX) return false;
    *value = static_cast<int>(wide);
    return true;
}

// The file's rows by key, read on their own without changing a byte; false when they cannot
// be. A key on more than one row (a table without its primary key) is left out, as which row
// wins is SQLite's affair.
bool read_rows(const std::string& path, std::map<std::string, Row>* rows) {
    sqlite3* db = nullptr;
    const std::string uri = "file://" + std::filesystem::absolute(path).string() + "?immutable=1";
    bool read = false;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM kv", -1, &statement, nullptr) ==
            SQLITE_OK) {
            std::set<std::string> repeated;
            int rc;
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                int kind = -1;
                if (!text || !column_int(statement, 1, &kind) || (kind != 0 && kind != 1)) continue;
                const std::string key(reinterpret_cast<const char*>(text),
                                      sqlite3_column_bytes(statement, 0));
                if (!rows->emplace(key, Row{}).second) repeated.insert(key);
                Row& row = (*rows)[key];
                row.is_bool = kind == 1;
                row.usable = column_int(statement, 2, &row.value);
            }
            for (const std::string& key : repeated) rows->erase(key);
            read = rc == SQLITE_DONE;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_platform_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const std::string dir = fuzz::scratch_dir() + "/store";
    std::error_code error;
    fs::remove_all(dir, error);
    if (!fs::create_directory(dir, error)) return 0;
    const std::string path = dir + "/store.sqlite";
    const std::string aside = path + ".damaged-1";
    if (!fuzz::write_file(path, data, size)) return 0;
    std::map<std::string, Row> rows;
    const bool rows_read = read_rows(path, &rows);

    {
        const auto store = eng::SqliteStore::open(path);
        FUZZ_REQUIRE(store != nullptr);
        const bool set_aside = fs::exists(aside, error);
        std::string kept;
        if (set_aside) {
            FUZZ_REQUIRE(fuzz::read_file(aside, &kept));
            FUZZ_REQUIRE(kept == std::string(reinterpret_cast<const char*>(data), size));
        }
        FUZZ_REQUIRE(size > 0 || !set_aside);
        if (!set_aside && rows_read) {
            for (const auto& [key, row] : rows) {
                const int expected_int = row.usable && !row.is_bool ? row.value : 0;
                const bool expected_bool = row.usable && row.is_bool && row.value != 0;
                FUZZ_REQUIRE(store->get_int(key) == expected_int);
                FUZZ_REQUIRE(store->get_bool(key) == expected_bool);
            }
        }
        store->set_int("fuzz.count", 7);
        store->set_bool("fuzz.flag", true);
        FUZZ_REQUIRE(store->get_int("fuzz.count") == 7 && store->get_bool("fuzz.flag"));
        // Nothing here is in trouble: a file is either used or proven damaged.
        const auto* on_disk = dynamic_cast<const eng::SqliteStore*>(store.get());
        FUZZ_REQUIRE(on_disk && on_disk->saving());
    }
    // The store just written is sound: opening it again moves nothing aside.
    const bool had_aside = fs::exists(aside, error);
    const auto again = eng::SqliteStore::open(path);
    const auto* on_disk = dynamic_cast<const eng::SqliteStore*>(again.get());
    FUZZ_REQUIRE(on_disk && on_disk->saving());
    FUZZ_REQUIRE(again->get_int("fuzz.count") == 7 && again->get_bool("fuzz.flag"));
    FUZZ_REQUIRE(fs::exists(aside, error) == had_aside && !fs::exists(path + ".damaged-2", error));
    fs::remove_all(dir, error);
    return 0;
}
