// A store in trouble (a full disk, a read-only file, folder or disk, no permission, another
// process holding it locked) is not a damaged one: the file stays exactly where it is, the
// game plays from what could be read, the log says once what went wrong, and the progress
// reaches the file as soon as it takes writes again. Each case is made for real.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqlite/sqlite_store.h"
#include "state/game_state.h"
#include "tests/store/store_support.h"

namespace {

using eng::SqliteStore;
using store_test::LockHolder;
using store_test::LogCapture;
using store_test::names_in;
using store_test::read_bytes;
using store_test::rows_of;
using store_test::saving;
using store_test::ScratchDir;
using store_test::SmallDisk;

// Serves as both owner and group in the chown calls below. The permission cases count on as_nobody
// running its launch under this same id.
constexpr uid_t kNobody = 65534;
// 524288 bytes. It has to hold the store that write_progress makes before a test fills the rest.
constexpr long kDiskBytes = 512 * 1024;

// Looks for ".damaged" anywhere in a name, so a name that goes on after it, such as
// store.sqlite.damaged-1, counts too.
bool anything_set_aside(const std::string& dir) {
    for (const std::string& name : names_in(dir))
        if (name.find(".damaged") != std::string::npos) return true;
    return false;
}

// A store as a player leaves it after washing four cars and unlocking car 3.
void write_progress(const std::string& path) {
    auto store = SqliteStore::open(path);
    // A failed ASSERT leaves this helper alone: the test is marked as failed, but its caller runs
    // on.
    ASSERT_TRUE(saving(store));
    store->set_int("temp", 1);
    store->set_int("car_level", 5);
    store->set_bool("carselection3", true);
}

const std::vector<std::string> kProgressRows = {"car_level 0 5", "carselection3 1 1", "temp 0 1"};

TEST(StoreTrouble, AFullDiskKeepsTheStoreAndItsProgressIsSavedOnceThereIsRoom) {
    SmallDisk disk(kDiskBytes);
    // A machine that cannot make the small disk skips the test and gives the reason, instead of
    // failing it.
    if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
    const std::string path = disk.path() + "/store.sqlite";
    write_progress(path);
    const std::string before = read_bytes(path);
    // Filled after the store is written and its bytes are taken, so the next open meets a whole
    // file that it can read but not add to.
    ASSERT_TRUE(disk.fill());

    // Starts after write_progress, so the line counts below cover the troubled store alone.
    LogCapture log;
    {
        auto store = SqliteStore::open(path);
        EXPECT_EQ(store->get_int("car_level"), 5) << "plays from what the file holds";
        EXPECT_TRUE(store->get_bool("carselection3"));
        // Changes the stored 5 to 6 while the disk is full. The read two lines on must see 6
        // although the file still says 5.
        store->set_int("car_level", 6);
        store->set_bool("carselection4", true);
        EXPECT_EQ(store->get_int("car_level"), 6);
        EXPECT_FALSE(saving(store));
        EXPECT_EQ(log.lines().size(), 1u) << "said once, not once a write:\n" << log.all();
        EXPECT_EQ(read_bytes(path), before) << "the file stays exactly as it was";

        // The store stays open across this. One more write follows before anything is checked, and
        // the two changes held in memory are expected to land along with it.
        disk.make_room();
        store->set_bool("carselection5", true);
        EXPECT_TRUE(saving(store));
        // A row reads as key, kind, value. The kind is 0 for a set_int and 1 for a set_bool, so
        // "car_level 0 6" is the integer 6 and "carselection4 1 1" is a true flag.
        EXPECT_EQ(rows_of(path),
                  (std::vector<std::string>{"car_level 0 6", "carselection3 1 1",
                                            "carselection4 1 1", "carselection5 1 1", "temp 0 1"}))
            << "everything kept meanwhile reaches the file";
    }
    // Counted after the store is gone, so closing it may not add a line either.
    EXPECT_EQ(log.lines().size(), 2u) << "the trouble, and that it is over:\n" << log.all();
    EXPECT_FALSE(anything_set_aside(disk.path()));
    // A fresh open proves that the file itself holds the 6, not just the memory of the store that
    // wrote it.
    auto next = SqliteStore::open(path);
    EXPECT_TRUE(saving(next));
    EXPECT_EQ(next->get_int("car_level"), 6);
}

TEST(StoreTrouble, AFirstLaunchOnAFullDiskLeavesTheNextLaunchANewStore) {
    SmallDisk disk(kDiskBytes);
    if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
    const std::string path = disk.path() + "/store.sqlite";
    // Filled before there is a store, unlike the test above: this launch has nothing to read and
    // nowhere to create its table.
    ASSERT_TRUE(disk.fill());
    {
        LogCapture log;
        auto store = SqliteStore::open(path);
        write_first_run_defaults(*store);
        EXPECT_EQ(store->get_int("temp"), 1) << "the launch plays on from memory";
        EXPECT_EQ(log.lines().size(), 1u) << log.all();
    }
    // Whatever the cut-short launch left (an empty file at most) is no damage.
    disk.make_room();
    // A capture of its own, as the first one ended with its block. The second launch must log
    // nothing at all, not even about what the first one left.
    LogCapture log;
    auto store = SqliteStore::open(path);
    EXPECT_TRUE(saving(store)) << log.all();
    write_first_run_defaults(*store);
    // The same count that a store set up from an empty file reaches below, so the failed launch
    // cost the new store none of its defaults.
    EXPECT_EQ(rows_of(path).size(), 8u);
    EXPECT_TRUE(log.lines().empty()) << log.all();
    EXPECT_FALSE(anything_set_aside(disk.path()));
}

TEST(StoreTrouble, AReadOnlyDiskIsReadAndWrittenAgainOnceWritable) {
    SmallDisk disk(kDiskBytes);
    if (!disk.problem().empty()) GTEST_SKIP() << disk.problem();
    const std::string path = disk.path() + "/store.sqlite";
    write_progress(path);
    // Turned read-only once the progress is in the file, so there is a 5 to read.
    ASSERT_TRUE(disk.set_read_only(true));

    LogCapture log;
    auto store = SqliteStore::open(path);
    EXPECT_EQ(store->get_int("car_level"), 5);
    store->set_int("car_level", 6);
    // Two writes to one key while neither can be saved. The later one counts: the file must end up
    // with 7, and the log still has a single line.
    store->set_int("car_level", 7);
    EXPECT_EQ(store->get_int("car_level"), 7);
    EXPECT_EQ(log.lines().size(), 1u) << log.all();
    // Compares the whole folder while the store is open, so a companion file or a copy set aside
    // would fail it.
    EXPECT_EQ(names_in(disk.path()), std::vector<std::string>{"store.sqlite"});

    // The same open store has to recover here; the test does not open it again.
    ASSERT_TRUE(disk.set_read_only(false));
    store->set_bool("carselection4", true);
    EXPECT_TRUE(saving(store)) << log.all();
    EXPECT_EQ(rows_of(path), (std::vector<std::string>{"car_level 0 7", "carselection3 1 1",
                                                       "carselection4 1 1", "temp 0 1"}));
}

// What one launch as another user saw, in one line.
std::string launch_as_nobody(const std::string& path) {
    // The launch hands back what it saw as text and checks nothing itself, so the test compares
    // the result in its own code, as the user it started as.
    return store_test::as_nobody([&] {
        LogCapture log;
        auto store = SqliteStore::open(path);
        // Read before the write below, so it shows what came from the file: 5 when it could be
        // read, 0 when it could not.
        const int found = store->get_int("car_level");
        store->set_int("car_level", 6);
        store->set_bool("carselection4", true);
        return "found " + std::to_string(found) + ", reads back " +
               std::to_string(store->get_int("car_level")) + ", saving " +
               (saving(store) ? "yes" : "no") + ", " + std::to_string(log.lines().size()) +
               " log line(s)\n" + log.all();
    });
}

// With no line break in the text, find gives npos and substr returns all of it.
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

TEST(StoreTrouble, NoPermissionLeavesTheFileAsItIsAndTheNextLaunchUsesItAgain) {
    if (geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
    struct Case {
        const char* name;
        // Makes the store at path, and its folder, so for the user nobody.
        void (*arrange)(const std::string& dir, const std::string& path);
        // The expected first line of launch_as_nobody; the log text after it serves the failure
        // message.
        const char* seen;
    };
    const Case kCases[] = {
        {"a read-only file",
         [](const std::string& dir, const std::string& path) {
             // The file stays with root and the folder goes to nobody, who could therefore rename
             // or delete the file. The test shows that the store does neither.
             ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
             ASSERT_EQ(chmod(path.c_str(), 0444), 0);
         },
         "found 5, reads back 6, saving no, 1 log line(s)"},
        {"a read-only folder",
         [](const std::string&, const std::string& path) {
             // Here nobody may write the file but not create others beside it, and SQLite needs
             // room there for its journal.
             ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
         },
         "found 5, reads back 6, saving no, 1 log line(s)"},
        {"a file nobody may read",
         [](const std::string& dir, const std::string& path) {
             ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
             // Root owns the file and nobody else may read it, so the launch finds 0, yet its own
             // 6 reads back from memory.
             ASSERT_EQ(chmod(path.c_str(), 0600), 0);
         },
         "found 0, reads back 6, saving no, 1 log line(s)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("permission");
        const std::string path = dir.path() + "/store.sqlite";
        write_progress(path);
        c.arrange(dir.path(), path);
        // Taken after arrange, as root, who can read the file in all three cases.
        const std::string before = read_bytes(path);

        const std::string seen = launch_as_nobody(path);
        EXPECT_EQ(first_line(seen), c.seen) << seen;
        EXPECT_EQ(read_bytes(path), before);
        // Not even SQLite's companions: a read-only -shm left behind would keep the next
        // launch from writing.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"store.sqlite"});

        // Once the file is the player's again, the next launch saves to it.
        ASSERT_EQ(chown(dir.path().c_str(), kNobody, kNobody), 0);
        // Folder and file both change hands: SQLite has to create its companions in the one and
        // write rows to the other.
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        const std::string next = launch_as_nobody(path);
        // It finds 5 and not 6, because the launch before kept its change in memory and that ended
        // with it. This launch writes the 6 again, and now it is saved.
        EXPECT_EQ(first_line(next), "found 5, reads back 6, saving yes, 0 log line(s)") << next;
        EXPECT_EQ(rows_of(path), (std::vector<std::string>{"car_level 0 6", "carselection3 1 1",
                                                           "carselection4 1 1", "temp 0 1"}));
    }
}

TEST(StoreTrouble, AStoreLockedByAnotherProcessIsReadAndSavedOnceLetGo) {
    ScratchDir dir("locked");
    const std::string path = dir.path() + "/store.sqlite";
    write_progress(path);
    // In exclusive locking mode SQLite keeps its lock after a transaction ends. BEGIN EXCLUSIVE
    // takes the lock, and COMMIT leaves it held with no write pending.
    LockHolder holder(path, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
    ASSERT_TRUE(holder.holding());

    LogCapture log;
    auto store = SqliteStore::open(path);
    // The progress must be read although another process holds the lock; a 0 here would look like
    // a new player.
    EXPECT_EQ(store->get_int("car_level"), 5);
    store->set_int("car_level", 6);
    EXPECT_FALSE(saving(store));
    EXPECT_EQ(log.lines().size(), 1u) << log.all();

    // From here the file can be locked again, and the store opened during the trouble must save
    // both the held 6 and the new flag.
    holder.let_go();
    store->set_bool("carselection4", true);
    EXPECT_TRUE(saving(store)) << log.all();
    EXPECT_EQ(rows_of(path), (std::vector<std::string>{"car_level 0 6", "carselection3 1 1",
                                                       "carselection4 1 1", "temp 0 1"}));
    EXPECT_FALSE(anything_set_aside(dir.path()));
}

TEST(StoreTrouble, AnEmptyFileIsANewStoreSetUpInPlace) {
    // What a first launch killed between creating the file and writing its table leaves.
    ScratchDir dir("empty");
    const std::string path = dir.path() + "/store.sqlite";
    { std::ofstream touch(path); }
    LogCapture log;
    {
        auto store = SqliteStore::open(path);
        // SQLite takes a file of no bytes as an empty database, so the table can be made in this
        // very file.
        EXPECT_TRUE(saving(store));
        write_first_run_defaults(*store);
    }
    EXPECT_TRUE(log.lines().empty()) << log.all();
    EXPECT_FALSE(anything_set_aside(dir.path()));
    EXPECT_EQ(rows_of(path).size(), 8u);
}

}  // namespace
