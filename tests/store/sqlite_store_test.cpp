/*
 * Runs the SQLite-backed key/value store against real files in a scratch folder, checking it
 * through its own interface and by raw SQL on the same path. The fixture gives a test a new folder
 * and collects what reaches the log sink, so a test can also state how many lines a situation may
 * log. Tests then disturb the file from outside, by holding a lock, changing rows, damaging bytes
 * or killing a writer process, and compare what the store returns with what the file holds. Cases
 * sit in tables run by loops, with a key or a file of their own where they must not meet.
 */
#include "engine/sqlite/sqlite_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/store_place.h"
#include "engine/excerpt.h"
#include "engine/log.h"
#include "tests/store/store_support.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using store_test::raw_query;
using store_test::read_bytes;
using store_test::saving;

// Truncating leaves the file with just these bytes. The temporary stream is destroyed at the end
// of the statement, which flushes and closes the file before the caller reads or opens it.
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Opening falls back to a MemoryStore when the path cannot be used, so a non-null result does not
// prove that a file is behind it. The cast does, and it gives false for a null pointer too.
bool is_sqlite_store(const std::unique_ptr<KeyValueStore>& store) {
    return dynamic_cast<SqliteStore*>(store.get()) != nullptr;
}

// GoogleTest builds a new fixture for each test, so folder, path and collected lines start afresh.
// Stores are locals of the test body and are gone before TearDown runs, so lines logged while they
// close are still collected.
class SqliteStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "store_test.XXXXXX").string();
        // mkdtemp fills in the X's in place, so it needs a writable buffer, and pattern holds the
        // real folder name afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/store.sqlite";
        // The sink captures this fixture, so it must be taken out before the fixture is destroyed;
        // TearDown does that first.
        set_platform_log_sink([this](const std::string& tag, const std::string& line) {
            logged_.push_back(tag + ": " + line);
        });
    }
    void TearDown() override {
        set_platform_log_sink(nullptr);
        std::error_code ignored;
        // Emptying a folder needs write and search permission on it, so the owner's rights are put
        // back before the removal. The error_code overloads keep a failed cleanup from throwing.
        fs::permissions(dir_, fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
    }

    std::string all_logged() const {
        std::string all;
        for (const auto& line : logged_) all += line + "\n";
        return all;
    }

    std::string dir_;
    std::string path_;
    // One entry per logged line, as "tag: line", in order of arrival; tests count the entries as
    // well as search them.
    std::vector<std::string> logged_;
};

// The inner block destroys the first store before the second is opened, so the values checked
// afterwards must have come from the file.
TEST_F(SqliteStoreTest, ValuesSurviveReopening) {
    // Keys that would break SQL built from text: only bound parameters store them as given.
    const std::string kTrickyKey = "it's\"; DROP TABLE kv; --";
    {
        auto store = SqliteStore::open(path_);
        ASSERT_TRUE(is_sqlite_store(store)) << all_logged();
        store->set_int("car_level", 3);
        store->set_int("car_level", 5);  // the last write wins
        store->set_int("lowest", INT_MIN);
        store->set_int("highest", INT_MAX);
        store->set_bool("sound_on", true);
        store->set_bool("music_on", false);
        store->set_int(kTrickyKey, 42);
        store->flush();
    }
    auto store = SqliteStore::open(path_);
    ASSERT_TRUE(is_sqlite_store(store)) << all_logged();

    struct Case {
        std::string key;
        int as_int;
        bool as_bool;
    };
    // Each key is read as both types, and the type it was not written as gives the absent value:
    // sound_on holds true, yet reads as the integer 0.
    const Case kCases[] = {
        {"car_level", 5, false},     {"lowest", INT_MIN, false}, {"highest", INT_MAX, false},
        {"sound_on", 0, true},       {"music_on", 0, false},     {kTrickyKey, 42, false},
        {"never_written", 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->get_int(c.key), c.as_int);
        EXPECT_EQ(store->get_bool(c.key), c.as_bool);
    }
    // Seven set calls make six rows: the two writes of car_level share one, and reading
    // never_written adds none.
    EXPECT_EQ(raw_query(path_, "SELECT count(*) FROM kv"), "6");
    EXPECT_TRUE(logged_.empty()) << all_logged();
}

// The contract every backend keeps, as one table run against each: the memory store, the
// SQLite store as written, and the SQLite store opened again from its file.
TEST_F(SqliteStoreTest, EveryBackendKeepsOneValueOfTheTypeLastWritten) {
    enum class Write { None, Int, Bool };
    struct Step {
        Write kind;
        int value;
    };
    struct Case {
        const char* rule;
        std::vector<Step> writes;
        int as_int;
        bool as_bool;
    };
    const Case kCases[] = {
        {"never written: absent in both types", {}, 0, false},
        {"an integer reads as itself, and as false", {{Write::Int, 7}}, 7, false},
        {"an integer 1 is not a true boolean", {{Write::Int, 1}}, 1, false},
        {"the smallest integer", {{Write::Int, INT_MIN}}, INT_MIN, false},
        {"the largest integer", {{Write::Int, INT_MAX}}, INT_MAX, false},
        {"true reads as itself, and as 0", {{Write::Bool, 1}}, 0, true},
        {"false reads as itself, and as 0", {{Write::Bool, 0}}, 0, false},
        {"a boolean over an integer replaces it", {{Write::Int, 5}, {Write::Bool, 1}}, 0, true},
        {"an integer over a boolean replaces it", {{Write::Bool, 1}, {Write::Int, 3}}, 3, false},
        {"the last of two integers wins", {{Write::Int, 3}, {Write::Int, 4}}, 4, false},
    };
    // Case i uses the key "key<i>", so the cases share a store without touching each other. Case 0
    // has no steps, which leaves key0 absent.
    auto write_all = [&](KeyValueStore& store) {
        for (size_t i = 0; i < std::size(kCases); ++i) {
            for (const Step& step : kCases[i].writes) {
                const std::string key = "key" + std::to_string(i);
                if (step.kind == Write::Int) store.set_int(key, step.value);
                if (step.kind == Write::Bool) store.set_bool(key, step.value != 0);
                store.flush();
            }
        }
    };
    auto check_all = [&](KeyValueStore& store, const char* backend) {
        for (size_t i = 0; i < std::size(kCases); ++i) {
            SCOPED_TRACE(std::string(backend) + ": " + kCases[i].rule);
            const std::string key = "key" + std::to_string(i);
            EXPECT_EQ(store.get_int(key), kCases[i].as_int);
            EXPECT_EQ(store.get_bool(key), kCases[i].as_bool);
        }
    };

    MemoryStore memory;
    write_all(memory);
    check_all(memory, "memory");
    {
        auto sqlite = SqliteStore::open(path_);
        ASSERT_TRUE(is_sqlite_store(sqlite)) << all_logged();
        write_all(*sqlite);
        check_all(*sqlite, "sqlite as written");
    }
    // Nothing is written through this store, so the same table now shows that the type of a value
    // reached the file along with the value.
    auto reopened = SqliteStore::open(path_);
    ASSERT_TRUE(is_sqlite_store(reopened)) << all_logged();
    check_all(*reopened, "sqlite reopened");
}

TEST_F(SqliteStoreTest, ReadsComeFromTheCopyTakenAtOpen) {
    auto store = SqliteStore::open(path_);
    store->set_int("wash_count", 1);
    // Changed behind the store's back: a store that queried on every read would see 99.
    raw_query(path_, "UPDATE kv SET value = 99 WHERE key = 'wash_count'");
    // Proves that the UPDATE found a row and changed it; otherwise the next check would pass even
    // for a store that queries on each read. It also shows that set_int had reached the file
    // without a flush.
    ASSERT_EQ(raw_query(path_, "SELECT value FROM kv WHERE key = 'wash_count'"), "99");
    EXPECT_EQ(store->get_int("wash_count"), 1);
}

TEST_F(SqliteStoreTest, WritesRefusedWhileLockedAreLoggedOnceAndSavedWhenTheLockGoes) {
    auto store = SqliteStore::open(path_);
    ASSERT_TRUE(is_sqlite_store(store));
    store->set_int("car_level", 1);

    // Another connection holding the write lock makes the store's commits fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // EXCLUSIVE takes the lock at once rather than at the first write, so the store's very next
    // commit runs into it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->set_int("car_level", 2);
    store->set_bool("carselection2", true);
    // A refused write still counts for this copy's own reads; only the saving is put off.
    EXPECT_EQ(store->get_int("car_level"), 2);
    EXPECT_FALSE(saving(store));
    ASSERT_EQ(logged_.size(), 1u) << "once, not once a write:\n" << all_logged();
    EXPECT_NE(logged_[0].find("car_level"), std::string::npos) << logged_[0];
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // The next write, once the lock is gone, takes everything kept meanwhile along.
    store->set_int("temp", 1);
    // Writing an unrelated key is enough: that commit carries the two waiting values with it, as
    // the raw queries below confirm.
    EXPECT_TRUE(saving(store));
    EXPECT_EQ(raw_query(path_, "SELECT value FROM kv WHERE key = 'car_level'"), "2");
    EXPECT_EQ(raw_query(path_, "SELECT value FROM kv WHERE key = 'carselection2'"), "1");
    EXPECT_EQ(logged_.size(), 2u) << "and once that it is over:\n" << all_logged();
}

// Two stores on one file are two copies of the game: a floor is compared with the row as
// the file holds it when it is written, whatever this copy read before.
TEST_F(SqliteStoreTest, AFloorComparesWithTheFileAtTheMomentOfTheWrite) {
    struct Case {
        const char* rule;
        const char* row;  // the other copy's row, as SQL; null: none
        int at_least;
        int written;
    };
    // The result is the larger of the row and the floor, and a row that is not an integer counts
    // as none. A row of 3 with a floor of 2 stays 3, and with a floor of 5 becomes 5.
    const Case kCases[] = {
        {"the other copy got further", "('car_level', 0, 3)", 2, 3},
        {"this copy gets further", "('car_level', 0, 3)", 5, 5},
        {"no row yet", nullptr, 2, 2},
        {"a boolean holds no progress", "('car_level', 1, 1)", 2, 2},
        {"text holds no progress", "('car_level', 0, 'nine')", 2, 2},
    };
    // The memory store follows the same rule without a file: 3 against a floor of 2 stays 3, then
    // a floor of 4 raises it to 4.
    MemoryStore memory;
    memory.set_int("car_level", 3);
    EXPECT_EQ(memory.raise_int("car_level", 2), 3);
    EXPECT_EQ(memory.raise_int("car_level", 4), 4);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rule);
        // The rule text doubles as the file name, so rules must differ from one another and
        // contain no slash.
        const std::string path = dir_ + "/" + c.rule + ".sqlite";
        auto mine = SqliteStore::open(path);
        // Gives this copy a value that the raw SQL below makes stale. In the first case a store
        // that compared the floor 2 with its own 1 would write 2 over the other copy's 3.
        mine->set_int("car_level", 1);
        ASSERT_TRUE(saving(mine)) << all_logged();
        raw_query(path, "DELETE FROM kv WHERE key = 'car_level'");
        if (c.row) raw_query(path, std::string("INSERT INTO kv VALUES") + c.row);
        EXPECT_EQ(mine->raise_int("car_level", c.at_least), c.written);
        EXPECT_EQ(mine->get_int("car_level"), c.written);
        EXPECT_EQ(raw_query(path, "SELECT value FROM kv WHERE key = 'car_level'"),
                  std::to_string(c.written));
    }
}

TEST_F(SqliteStoreTest, AFloorKeptThroughTroubleIsSavedByTheLargerOf) {
    auto store = SqliteStore::open(path_);
    store->set_int("car_level", 1);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Locked out: this copy plays on with what it knows.
    EXPECT_EQ(store->raise_int("car_level", 2), 2);
    EXPECT_FALSE(saving(store));
    // The copy holding the lock gets further meanwhile.
    ASSERT_EQ(sqlite3_exec(other, "UPDATE kv SET value = 5 WHERE key = 'car_level'; COMMIT",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // This write takes the waiting floor along, and it is compared again at that moment: the
    // larger of 5 and 2 is 5. Had it waited as a plain value of 2, it would have undone the other
    // copy's progress.
    store->set_int("temp", 1);
    EXPECT_TRUE(saving(store));
    EXPECT_EQ(raw_query(path_, "SELECT value FROM kv WHERE key = 'car_level'"), "5");
    EXPECT_EQ(store->get_int("car_level"), 5);
}

// A default (the first run's) is decided by the row as the file holds it when it is written:
// another copy may have played on since this one opened the file.
TEST_F(SqliteStoreTest, ADefaultComparesWithTheFileAtTheMomentOfTheWrite) {
    struct Case {
        const char* rule;
        const char* row;  // the other copy's row, as SQL; null: none
        bool is_bool;
        // What the set_..._if_absent call returns: true when the default went in, false when a row
        // of the same type was already there.
        bool wrote;
        const char* stored;  // the row's value afterwards
    };
    // Only a row of the type asked for counts as present. The integer 7 does not stop a boolean
    // default, so false goes in and the stored value becomes 0.
    const Case kCases[] = {
        {"the other copy reached a car", "('car_level', 0, 3)", false, false, "3"},
        {"no row yet", nullptr, false, true, "1"},
        {"a boolean holds no progress", "('car_level', 1, 1)", false, true, "1"},
        {"text holds no progress", "('car_level', 0, 'nine')", false, true, "1"},
        {"the other copy unlocked the car", "('car_level', 1, 1)", true, false, "1"},
        {"an integer is no unlock", "('car_level', 0, 7)", true, true, "0"},
    };
    MemoryStore memory;
    EXPECT_TRUE(memory.set_int_if_absent("car_level", 1));
    EXPECT_FALSE(memory.set_int_if_absent("car_level", 2));
    EXPECT_EQ(memory.get_int("car_level"), 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rule);
        const std::string path = dir_ + "/" + c.rule + ".sqlite";
        auto mine = SqliteStore::open(path);
        // Writes a different key, so the file is known to be saving while this copy still knows
        // nothing of car_level.
        mine->set_int("temp", 1);
        ASSERT_TRUE(saving(mine)) << all_logged();
        if (c.row) raw_query(path, std::string("INSERT INTO kv VALUES") + c.row);
        const bool wrote = c.is_bool ? mine->set_bool_if_absent("car_level", false)
                                     : mine->set_int_if_absent("car_level", 1);
        EXPECT_EQ(wrote, c.wrote);
        // Where a boolean 1 is replaced by the integer default 1, the value alone looks the same
        // before and after. The returned flag and the typed read below tell the two apart.
        EXPECT_EQ(raw_query(path, "SELECT value FROM kv WHERE key = 'car_level'"), c.stored);
        // This copy reads what the file holds now, whichever of the two it is.
        if (c.is_bool)
            EXPECT_EQ(mine->get_bool("car_level"), std::string(c.stored) == "1");
        else
            EXPECT_EQ(mine->get_int("car_level"), std::stoi(c.stored));
    }
    EXPECT_TRUE(logged_.empty()) << all_logged();
}

// A first run and a wash that waited behind another connection's lock, while that connection
// played on: each write is decided when it finally goes in, so the other's progress stands.
TEST_F(SqliteStoreTest, WritesThatWaitedAreDecidedWhenTheyGoIn) {
    auto store = SqliteStore::open(path_);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock now but still lets other connections read, so the store can
    // go on while its writes are held back.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->set_int("temp", 1);
    EXPECT_TRUE(store->set_int_if_absent("car_level", 1)) << "as far as this copy knows";
    EXPECT_TRUE(store->set_bool_if_absent("carselection2", false));
    EXPECT_TRUE(store->set_bool_if_absent("carselection3", false));
    EXPECT_FALSE(store->set_bool_if_absent("carselection3", true)) << "its own write waits";
    // The floor builds on the default that is itself still waiting: the larger of 1 and 2 is 2.
    EXPECT_EQ(store->raise_int("car_level", 2), 2);
    EXPECT_FALSE(saving(store));
    // The lock's holder reaches car 3 and unlocks car 2 meanwhile.
    ASSERT_EQ(sqlite3_exec(other,
                           "INSERT INTO kv VALUES('car_level', 0, 3), ('carselection2', 1, 1);"
                           " COMMIT",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // Refreshing weighs the waiting writes against the rows now in the file: the floor 2 gives way
    // to 3, and the default false for carselection2 gives way to the stored true.
    store->refresh();
    EXPECT_EQ(store->get_int("car_level"), 3) << "the game plays on with what the file will hold";
    EXPECT_TRUE(store->get_bool("carselection2"));
    store->set_bool("carselection4", true);
    EXPECT_TRUE(saving(store)) << all_logged();
    // Rows read as key, kind and value, with kind 0 for an integer and 1 for a boolean.
    // carselection3 is 0 because its first default was kept and the second, true, was turned down.
    EXPECT_EQ(store_test::rows_of(path_),
              (std::vector<std::string>{"car_level 0 3", "carselection2 1 1", "carselection3 1 0",
                                        "carselection4 1 1", "temp 0 1"}));
    EXPECT_EQ(store->get_int("car_level"), 3);
    EXPECT_TRUE(store->get_bool("carselection2"));
}

// What still waits when the game ends is tried once more, and what is lost is said.
TEST_F(SqliteStoreTest, ClosingTriesOnceMoreAndSaysWhatIsLost) {
    auto store = SqliteStore::open(path_);
    store->set_int("temp", 1);
    // With nothing waiting the list is empty. The store stays usable after close, which the rest
    // of this test depends on.
    EXPECT_TRUE(store->close().empty());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store->raise_int("car_level", 3);
    store->set_bool("carselection2", true);
    // The lock is still held, so the last try fails and each unsaved write is returned as key,
    // type and value.
    EXPECT_EQ(store->close(),
              (std::vector<std::string>{"car_level int 3", "carselection2 bool true"}));
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The failed close did not drop the writes: with the lock gone, a second one saves both and
    // has nothing to report.
    EXPECT_TRUE(store->close().empty());
    EXPECT_EQ(store_test::rows_of(path_),
              (std::vector<std::string>{"car_level 0 3", "carselection2 1 1", "temp 0 1"}));
}

TEST_F(SqliteStoreTest, RefreshTakesInWhatAnotherCopyWrote) {
    auto mine = SqliteStore::open(path_);
    mine->set_int("car_level", 2);
    mine->set_bool("carselection3", false);
    mine->set_int("wash_count", 4);
    {
        // The block ends the other copy before the refresh, so its writes are finished and its
        // connection is closed.
        auto other = SqliteStore::open(path_);
        other->set_int("car_level", 4);
        other->set_bool("carselection3", true);
    }
    raw_query(path_, "DELETE FROM kv WHERE key = 'wash_count'");
    EXPECT_EQ(mine->get_int("car_level"), 2) << "reads come from this copy's own copy";
    mine->refresh();
    EXPECT_EQ(mine->get_int("car_level"), 4);
    EXPECT_TRUE(mine->get_bool("carselection3"));
    EXPECT_FALSE(mine->has_int("wash_count")) << "a row gone reads as absent";
    // With nothing new, nothing changes, not even this copy's own writes.
    mine->set_int("car_level", 6);
    mine->refresh();
    // The newest write to the row was this copy's own 6, so a refresh must not bring back the 4 it
    // took in earlier.
    EXPECT_EQ(mine->get_int("car_level"), 6);
    EXPECT_TRUE(logged_.empty()) << all_logged();
}

TEST_F(SqliteStoreTest, ValuesTheGameCannotUseReadAsAbsentWithOneLineEach) {
    struct Case {
        const char* rule;
        const char* kind;   // as SQL: 0 integer, 1 boolean
        const char* value;  // as SQL
        int as_int;
        bool as_bool;
        // Whether the row earns a log line. An unusable value does; a kind the store does not know
        // is passed over in silence.
        bool said;
    };
    const Case kCases[] = {
        {"2^32 + 3 is not wrapped to 3", "0", "4294967299", 0, false, true},
        {"one past the largest int", "0", "2147483648", 0, false, true},
        {"one below the smallest int", "0", "-2147483649", 0, false, true},
        {"the largest int", "0", "2147483647", INT_MAX, false, false},
        {"the smallest int", "0", "-2147483648", INT_MIN, false, false},
        {"not a whole number", "0", "2.5", 0, false, true},
        {"text", "0", "'three'", 0, false, true},
        {"bytes", "0", "x'0102'", 0, false, true},
        {"a boolean past the int range", "1", "4294967296", 0, false, true},
        {"a true boolean", "1", "1", 0, true, false},
        // A row of a kind this build does not know holds nothing it can read.
        {"a kind past the int range is no kind", "4294967296", "7", 0, false, false},
    };
    // The store's own setters take an int or a bool and could not write such values, so the table
    // is made by hand first. Its columns must be the ones the store expects, or the file would be
    // set aside as damaged.
    raw_query(
        path_,
        "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value INTEGER NOT NULL)");
    for (size_t i = 0; i < std::size(kCases); ++i) {
        raw_query(path_, "INSERT INTO kv VALUES('key" + std::to_string(i) + "', " + kCases[i].kind +
                             ", " + kCases[i].value + ")");
    }
    auto store = SqliteStore::open(path_);
    EXPECT_TRUE(saving(store)) << "such a row is no damage:\n" << all_logged();
    int said = 0;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.rule);
        const std::string key = "key" + std::to_string(i);
        EXPECT_EQ(store->get_int(key), c.as_int);
        EXPECT_EQ(store->get_bool(key), c.as_bool);
        const auto lines = std::count_if(logged_.begin(), logged_.end(), [&](const std::string& l) {
            // The closing quote matters: without it, a search for key1 would also count a line
            // about key10.
            return l.find("\"" + key + "\"") != std::string::npos;
        });
        // The key has been read as both types by now, yet an unusable value may account for one
        // line at most.
        EXPECT_EQ(lines, c.said ? 1 : 0) << all_logged();
        said += c.said;
    }
    // The total matches the lines expected for the keys, so nothing else was logged, such as a
    // complaint about the file as a whole.
    EXPECT_EQ(static_cast<int>(logged_.size()), said) << all_logged();
    EXPECT_FALSE(fs::exists(path_ + ".damaged-1"));
    // Left as it is until the game writes the key.
    EXPECT_EQ(raw_query(path_, "SELECT value FROM kv WHERE key = 'key0'"), "4294967299");
    store->set_int("key0", 4);
    EXPECT_EQ(raw_query(path_, "SELECT value FROM kv WHERE key = 'key0'"), "4");
}

// A real store with enough rows to span many pages.
void write_full_store(const std::string& path) {
    auto store = SqliteStore::open(path);
    for (int i = 0; i < 2000; ++i) store->set_int("progress_key_" + std::to_string(i), i);
}

// The name also serves as the folder of its case, so names must differ and contain no slash. make
// must leave a file at path, because the test reads its bytes before opening it.
struct Damage {
    const char* name;
    void (*make)(const std::string& path);
};

const Damage kDamages[] = {
    {"truncated store",
     [](const std::string& path) {
         write_full_store(path);
         // A SQLite file is a whole number of pages of at least 512 bytes, so half its size plus
         // 100 always falls inside a page, and the last page is torn.
         fs::resize_file(path, fs::file_size(path) / 2 + 100);
     }},
    {"random bytes",
     [](const std::string& path) {
         // The fixed seed gives the same bytes on each run, so a failure can be repeated.
         std::mt19937 random(7);
         std::string bytes(8192, '\0');
         for (char& b : bytes) b = static_cast<char>(random());
         write_bytes(path, bytes);
     }},
    {"text file", [](const std::string& path) { write_bytes(path, "car_level=5\n"); }},
    {"database of another shape",
     [](const std::string& path) {
         // This is a sound SQLite database, so an integrity check alone would accept it; the
         // columns of kv are what give it away.
         raw_query(path, "CREATE TABLE kv(name TEXT, amount REAL); INSERT INTO kv VALUES('a', 1)");
     }},
    {"header asking for a newer format",
     [](const std::string& path) {
         // The rows stay whole and one header byte changes. SQLite treats a file that needs a
         // newer write format as read-only, so reads alone would not show that progress can no
         // longer be saved.
         write_full_store(path);
         std::string bytes = read_bytes(path);
         bytes[18] = 3;  // the format needed to write it
         write_bytes(path, bytes);
     }},
};

TEST_F(SqliteStoreTest, DamagedFileIsKeptAsideAndAFreshStoreReplacesIt) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        // With a folder of its own, each case finds no earlier copies, so the file set aside is
        // numbered 1 each time.
        const std::string dir = dir_ + "/" + damage.name;
        const std::string path = dir + "/store.sqlite";
        fs::create_directory(dir);
        damage.make(path);
        const std::string before = read_bytes(path);
        // Two of the damages are made from a real store; clearing here limits the count below to
        // what opening the damaged file logs.
        logged_.clear();
        {
            auto store = SqliteStore::open(path);
            ASSERT_TRUE(is_sqlite_store(store)) << all_logged();
            // The full store held 1 under this key, so 0 shows a fresh store rather than one
            // salvaged from the old rows.
            EXPECT_EQ(store->get_int("progress_key_1"), 0);
            store->set_int("car_level", 4);
        }
        const std::string aside = path + ".damaged-1";
        EXPECT_EQ(read_bytes(aside), before);
        ASSERT_EQ(logged_.size(), 1u) << all_logged();
        EXPECT_NE(logged_[0].find(quoted_excerpt(aside)), std::string::npos) << logged_[0];

        // Opening again must add no log line: the replacement is healthy and is not set aside in
        // its turn.
        auto reopened = SqliteStore::open(path);
        EXPECT_EQ(reopened->get_int("car_level"), 4);
        EXPECT_EQ(raw_query(path, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(logged_.size(), 1u) << all_logged();
    }
}

TEST_F(SqliteStoreTest, EarlierDamagedCopiesAreNeverOverwritten) {
    write_bytes(path_ + ".damaged-1", "first");
    // Only the log of a second copy exists, yet the number 2 counts as taken. SQLite pairs a
    // database with a log by name, so a file moved to .damaged-2 would be matched with a log that
    // is not its own. The third file therefore becomes number 3.
    write_bytes(path_ + ".damaged-2-wal", "log of the second");
    write_bytes(path_, "third");
    auto store = SqliteStore::open(path_);
    EXPECT_TRUE(is_sqlite_store(store)) << all_logged();
    EXPECT_EQ(read_bytes(path_ + ".damaged-1"), "first");
    EXPECT_EQ(read_bytes(path_ + ".damaged-2-wal"), "log of the second");
    EXPECT_FALSE(fs::exists(path_ + ".damaged-2"));
    EXPECT_EQ(read_bytes(path_ + ".damaged-3"), "third");
}

TEST_F(SqliteStoreTest, KeepsProgressInMemoryWhenNoFileCanBeMade) {
    // A regular file where the store's folder should be: nothing can be created below it.
    write_bytes(dir_ + "/not_a_folder", "");
    auto store = SqliteStore::open(dir_ + "/not_a_folder/store.sqlite");
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(saving(store));
    store->set_int("car_level", 2);
    store->set_int("car_level", 3);
    EXPECT_EQ(store->get_int("car_level"), 3);
    // The one line comes from the failed opening; the two writes kept in memory add none.
    EXPECT_EQ(logged_.size(), 1u) << all_logged();
}

TEST(SqliteStoreDefaultPath, FollowsXdgDataHomeElseHome) {
    std::string pattern = (fs::temp_directory_path() / "store_path.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string root = pattern;
    const char* old_xdg = std::getenv("XDG_DATA_HOME");
    const char* old_home = std::getenv("HOME");
    // Copied because setenv and unsetenv may invalidate what getenv returned. Afterwards the old
    // pointers are tested for null but not read through.
    const std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";

    struct Case {
        const char* xdg;  // null: unset
        std::string expected;
    };
    const Case kCases[] = {
        {"/xdg", root + "/xdg/a-game/store.sqlite"},
        {nullptr, root + "/home/.local/share/a-game/store.sqlite"},
        {"relative/ignored", root + "/home/.local/share/a-game/store.sqlite"},
    };
    // HOME points below the scratch root, so folders made for the fallback cases stay out of the
    // real home.
    setenv("HOME", (root + "/home").c_str(), 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "unset");
        // An absolute value is moved below the scratch root; a relative one is set just as it
        // stands, to show that it is passed over in favour of HOME.
        if (c.xdg && c.xdg[0] == '/')
            setenv("XDG_DATA_HOME", (root + c.xdg).c_str(), 1);
        else if (c.xdg)
            setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(desktop::default_store_path("a-game"), c.expected);
        // The call creates the folder as well as naming the file; nothing else in this test makes
        // it.
        EXPECT_TRUE(fs::is_directory(fs::path(c.expected).parent_path()));
    }

    // A variable that was unset is unset again rather than left empty, so later tests in the
    // process see the environment as it was.
    if (old_xdg)
        setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    if (old_home)
        setenv("HOME", saved_home.c_str(), 1);
    else
        unsetenv("HOME");
    fs::remove_all(root);
}

// How many times the durability test kills a writer; CARWASH_KILLS raises it for a soak.
int kill_count() {
    const char* text = std::getenv("CARWASH_KILLS");
    int kills = text ? std::atoi(text) : 0;
    // Unset, zero, negative and non-numeric text all come down to 50, so the test cannot pass by
    // doing no rounds.
    return kills > 0 ? kills : 50;
}

// The child's whole life: write key n<seq> = seq and "latest" = seq, and only then tell the
// parent seq, for ever, until the parent kills it.
[[noreturn]] void run_writer(const std::string& path, int first_seq, int ack_fd) {
    auto store = SqliteStore::open(path);
    // _exit skips the exit handlers and buffered output inherited from the parent through fork.
    // The codes 2 and 3 tell a store that did not open from a failed acknowledgement, and show up
    // in the parent's failure message.
    if (!is_sqlite_store(store)) _exit(2);
    for (int seq = first_seq;; ++seq) {
        store->set_int("n" + std::to_string(seq), seq);
        store->set_int("latest", seq);
        // Sent after both set_int calls have returned, with no flush between, so the parent may
        // hold set_int itself to being durable. An int is far below the size up to which pipe
        // writes are atomic, so a kill cannot leave half a number.
        if (write(ack_fd, &seq, sizeof seq) != sizeof seq) _exit(3);
    }
}

// Reads up to wanted acknowledgements; the last one read, or 0 when the child sent none.
int read_acks(int fd, int wanted) {
    int last = 0;
    for (int i = 0; i < wanted; ++i) {
        int seq = 0;
        // Blocks until a number arrives. Once each write end is closed and the pipe is drained,
        // read gives 0 and the loop ends.
        if (read(fd, &seq, sizeof seq) != sizeof seq) break;
        last = seq;
    }
    return last;
}

TEST_F(SqliteStoreTest, AcknowledgedWritesSurviveSigkill) {
    const int kills = kill_count();
    std::mt19937 random(2024);
    int acknowledged = 0;  // every n1 .. n<acknowledged> must be on disk
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round + 1));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The store opened at the end of the previous round is already destroyed, so no SQLite
        // connection is carried across the fork, which SQLite does not allow.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            // Carries on after the last number acknowledged. If the previous writer had saved n8
            // but acknowledged only 7, this one writes n8 again with the same value.
            run_writer(path_, acknowledged + 1, fds[1]);
        }
        // The parent must give up its own write end, or the draining read after the kill would
        // never see the end of the pipe and would hang.
        close(fds[1]);
        // Waits for 1 to 8 acknowledgements, so the writer has opened its store and is busy
        // writing before the kill.
        int last = read_acks(fds[0], 1 + random() % 8);
        // Lands the kill at varying points of the next commit.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Acknowledgements still in the pipe are writes that returned before the kill too.
        last = std::max(last, read_acks(fds[0], std::numeric_limits<int>::max()));
        close(fds[0]);
        // The writer loops until it is killed, so an ordinary exit means that it failed by itself.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer exited with " << WEXITSTATUS(status);
        ASSERT_GT(last, acknowledged) << "the writer acknowledged nothing";
        acknowledged = last;

        ASSERT_EQ(raw_query(path_, "PRAGMA integrity_check"), "ok");
        auto store = SqliteStore::open(path_);
        ASSERT_TRUE(is_sqlite_store(store)) << all_logged();
        // At least, not equal: the kill can fall after latest was saved but before its number was
        // sent, leaving 8 in the file with 7 acknowledged.
        EXPECT_GE(store->get_int("latest"), acknowledged);
        // Starts from 1 each round, so a later kill that harmed rows from an earlier round is
        // caught as well.
        for (int seq = 1; seq <= acknowledged; ++seq)
            ASSERT_EQ(store->get_int("n" + std::to_string(seq)), seq) << "lost n" << seq;
        ASSERT_TRUE(logged_.empty()) << all_logged();
    }
}

}  // namespace
}  // namespace eng
