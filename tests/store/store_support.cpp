/*
 * Surrounds tests of a key-value store with real conditions: temporary folders, SQLite connections
 * of their own, forked helper processes and runs of the game. A run is forked and exec'd in a
 * folder, and data passes through files there: the script goes in, and the trace and standard
 * error come out, read while it runs by trace_so_far or after its end by finish_program. Locks,
 * mounts and sound pipes are tied to an object or a child process, so they go when it does. Forked
 * children leave by _exit or exec, so the test's own destructors and buffered output are not run
 * twice.
 */
#include "tests/store/store_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "engine/log.h"
#include "engine/sqlite/sqlite_store.h"

namespace store_test {

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// The pid keeps parallel test processes apart and the counter keeps calls within one process
// apart: the third call in process 812, named "disk", gives carwash-store-812-2-disk. The folder
// ends up with mode 0755.
std::string fresh_folder(const std::string& name) {
    static std::atomic<int> counter{0};
    const fs::path dir = fs::temp_directory_path() / ("carwash-store-" + std::to_string(getpid()) +
                                                      "-" + std::to_string(counter++) + "-" + name);
    std::error_code ignored;
    // Pids are reused, so a folder of this name may be left from an earlier run.
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    // Open to other users: a test may turn into one.
    fs::permissions(dir, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    return dir.string();
}

void remove_folder(const std::string& dir) {
    std::error_code ignored;
    // A folder without owner permissions could not be emptied by an ordinary user. The iterator
    // yields a folder before stepping into it, so the permissions are back in time for the
    // descent.
    for (auto it = fs::recursive_directory_iterator(dir, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
}

// A mount namespace of the process's own, so a mount made here goes with the process even
// when it crashes; false when the system does not allow one.
bool own_mount_namespace() {
    // Tried once per process, the first result being kept. Making the tree private matters as much
    // as the new namespace: with shared propagation, mounts made here would still appear outside.
    static const bool own = unshare(CLONE_NEWNS) == 0 &&
                            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

}  // namespace

ScratchDir::ScratchDir(const std::string& name) : path_(fresh_folder(name)) {}

ScratchDir::~ScratchDir() {
    remove_folder(path_);
}

std::string read_bytes(const std::string& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Creates the file when it is missing, so a caller that must not do so checks first. Errors are
// not reported: a failed open or statement leaves whatever answer was gathered, usually an empty
// string.
std::string raw_query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string answer;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
        SQLITE_OK) {
        sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int, char** columns, char**) {
                // A NULL or empty value leaves the answer open for a later row.
                if (static_cast<std::string*>(out)->empty() && columns[0])
                    *static_cast<std::string*>(out) = columns[0];
                // Anything but 0 would abort sqlite3_exec and skip the statements still to come.
                return 0;
            },
            &answer, nullptr);
    }
    // SQLite usually hands out a handle even when opening fails, so the close stands outside the
    // condition; closing null does nothing.
    sqlite3_close(db);
    return answer;
}

bool saving(const std::unique_ptr<eng::KeyValueStore>& store) {
    // A null pointer or another kind of store gives null here, and so false.
    auto* on_disk = dynamic_cast<eng::SqliteStore*>(store.get());
    return on_disk && on_disk->saving();
}

std::vector<std::string> rows_of(const std::string& path) {
    // raw_query returns a single value, so the rows are joined with newlines and split again
    // below: "car_level 0 3\ntemp 0 1" becomes two entries. An empty or missing table gives no
    // entries.
    const std::string all =
        raw_query(path,
                  "SELECT group_concat(line, char(10)) FROM (SELECT key || ' ' || kind || ' ' || "
                  "value AS line FROM kv ORDER BY key)");
    std::vector<std::string> rows;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
}

void make_store(const std::string& path, const std::string& rows_sql) {
    // Needs a path without a kv table: sqlite3_exec stops at the first error, so a failed CREATE
    // means no INSERT either. The rows "('temp', 0, 1)" read back through rows_of as "temp 0 1".
    raw_query(path,
              "CREATE TABLE kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value INTEGER NOT "
              "NULL); INSERT INTO kv VALUES " +
                  rows_sql);
}

LogCapture::LogCapture() {
    eng::set_platform_log_sink([this](const std::string& tag, const std::string& line) {
        lines_.push_back(tag + ": " + line);
    });
}

LogCapture::~LogCapture() {
    // The sink points at this object, so it must be gone before lines_ is. An earlier sink is not
    // put back, so captures do not nest.
    eng::set_platform_log_sink(nullptr);
}

std::string LogCapture::all() const {
    std::string text;
    for (const std::string& line : lines_) text += line + "\n";
    return text;
}

std::string as_nobody(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return "child failed: no pipe";
    const pid_t child = fork();
    if (child < 0) return "child failed: no fork";
    if (child == 0) {
        close(fds[0]);
        // Groups first: once the user is nobody, nothing else may change.
        if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0 ||
            setuid(0) == 0)
            _exit(3);
        // Reached only once setuid(0) has been refused, which shows that root cannot be regained.
        const std::string answer = work();
        const bool sent =
            write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        _exit(sent ? 0 : 4);
    }
    // While the parent kept its own write end open, the read loop below would never see the end of
    // the pipe.
    close(fds[1]);
    std::string answer;
    char buffer[4096];
    // Read before waiting: an answer larger than the pipe's buffer blocks the child until someone
    // reads, and waiting first would hang both.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The text carries the raw wait status, not the exit code: on Linux _exit(3) shows as 768, and
    // death by SIGKILL as 9.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed: status " + std::to_string(status);
    return answer;
}

SmallDisk::SmallDisk(long bytes) : dir_(fresh_folder("disk")) {
    if (geteuid() != 0) {
        problem_ = "mounting a small disk needs root";
        return;
    }
    // Best effort: in a namespace of its own not even a crash leaves the mount behind; without
    // one the destructor still unmounts it.
    own_mount_namespace();
    // A size of 100 * 1024 gives "size=102400,mode=0755", which is 25 pages of 4096 bytes. The
    // mode lets other users enter the disk.
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        problem_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    // A plain unmount is refused while a file on the disk is open; detaching then takes it out of
    // the tree at once. Either must come before remove_folder, since a mount point cannot be
    // deleted.
    if (mounted_ && umount2(dir_.c_str(), 0) != 0) umount2(dir_.c_str(), MNT_DETACH);
    remove_folder(dir_);
}

bool SmallDisk::fill() {
    // Appending lets a second call carry on after an existing filler; writing over its start would
    // use up no new space.
    const int fd =
        open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // The last page may take a few bytes more.
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
    struct statvfs st;
    return statvfs(dir_.c_str(), &st) == 0 && st.f_bavail == 0;
}

void SmallDisk::make_room() {
    // fill has closed its descriptor, so removing the name frees the space at once.
    unlink((dir_ + "/filler").c_str());
}

bool SmallDisk::set_read_only(bool read_only) {
    // A remount replaces the flags, so nosuid and nodev are repeated to keep them. Turning
    // read-only fails, and returns false, while a file on the disk is open for writing.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (read_only ? MS_RDONLY : 0);
    return mount(nullptr, dir_.c_str(), nullptr, flags, nullptr) == 0;
}

namespace {

// `all` starts with the executable and its own options; the common ones and then `args` follow.
// `dir` must be absolute, because the child changes into it and the script and trace paths are
// built from it. Returns -1 when the fork fails.
int start(const std::string& dir, const std::string& script, std::vector<std::string> all,
          const std::vector<std::string>& args,
          const std::vector<std::pair<std::string, std::string>>& environment, unsigned limit) {
    // The temporary stream closes at the end of this statement, so the script is written out
    // before the child exists.
    std::ofstream(dir + "/script.txt") << script;
    const std::vector<std::string> common = {"--script", dir + "/script.txt", "--trace",
                                             dir + "/trace.txt", "--assets", CARWASH_ASSETS_DIR,
                                             // Refused at once: no test waits for a network.
                                             "--probe-url", "http://127.0.0.1:9/"};
    all.insert(all.end(), common.begin(), common.end());
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Set after the fork, so the test's own environment stays as it was. Later entries overwrite
    // earlier ones.
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    // argv points into the strings of `all`, which must not change from here on.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int err = open((dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) _exit(126);
    // Outlives exec: a run that hangs ends here.
    alarm(limit);
    // Returns only on failure: 127 then means the program could not be executed, and 126 that its
    // surroundings could not be set up.
    execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace

int start_program(const std::string& dir, const std::string& script,
                  const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& environment) {
    return start(dir, script, {CARWASH_EXE, "--headless"}, args, environment, 60);
}

int start_window(const std::string& dir, const std::string& script,
                 const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& environment) {
    // The defaults come first so that the caller's entries win: HeldSound's "disk" replaces
    // "dummy" as the audio driver.
    std::vector<std::pair<std::string, std::string>> all = {{"SDL_VIDEODRIVER", "dummy"},
                                                            {"SDL_AUDIODRIVER", "dummy"}};
    all.insert(all.end(), environment.begin(), environment.end());
    return start(dir, script, {CARWASH_EXE}, args, all, 120);
}

std::vector<std::string> trace_so_far(const std::string& dir) {
    // The last entry may be only part of a line while the program is still writing.
    std::istringstream lines(read_bytes(dir + "/trace.txt"));
    std::vector<std::string> trace;
    for (std::string line; std::getline(lines, line);) trace.push_back(line);
    return trace;
}

bool wait_until(const std::function<bool()>& ready, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Checked before the deadline, so `ready` runs at least once even with zero seconds.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

KilledUnlessReaped::~KilledUnlessReaped() {
    // Once reaped, the pid may belong to another process, which must not be killed.
    if (reaped) return;
    // SIGKILL also ends a stopped process, where SIGTERM would stay pending until it continued.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

LockHolder::LockHolder(const std::string& path, const std::string& sql) {
    // `locked` carries one byte, the child's answer; `release` carries none, its closing being the
    // signal.
    int locked[2], release[2];
    // Kept from the programs a test starts after it: one holding the pipe open would keep the
    // holder from ever hearing it is let go.
    if (pipe2(locked, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(locked[0]);
        // With its own copy of the write end open, the child would never see `release` close.
        close(release[1]);
        sqlite3* db = nullptr;
        const bool holding = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                             sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        const char answer = holding ? 'y' : 'n';
        if (write(locked[1], &answer, 1) != 1) _exit(1);
        char ignored;
        // Blocks until the parent's write end closes, through let_go or the parent's death. The
        // connection stays open meanwhile, and an open transaction with it.
        while (read(release[0], &ignored, 1) > 0) {
        }
        _exit(0);  // the lock goes with the process
    }
    // Closed so that a child dying before it answers ends the read below, leaving holding_ false
    // instead of hanging.
    close(locked[1]);
    close(release[0]);
    release_fd_ = release[1];
    char answer = 'n';
    holding_ = read(locked[0], &answer, 1) == 1 && answer == 'y';
    close(locked[0]);
}

LockHolder::~LockHolder() {
    let_go();
}

void LockHolder::let_go() {
    // Makes a second call, such as the destructor's, do nothing.
    if (pid_ <= 0) return;
    close(release_fd_);
    // Waits after closing, since the child exits only then; on return its lock is gone.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

HeldSound::HeldSound(const std::string& dir) : fifo_(dir + "/sound.fifo") {
    mkfifo(fifo_.c_str(), 0600);
}

HeldSound::~HeldSound() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    unlink(fifo_.c_str());
}

std::vector<std::pair<std::string, std::string>> HeldSound::environment() const {
    return {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", fifo_}};
}

void HeldSound::let_go() {
    if (pid_ > 0) return;
    // A process of its own: a thread of the test's would outlive a failed assertion.
    pid_ = fork();
    if (pid_ != 0) return;
    // Blocks until the program opens the pipe for writing, which frees both sides, then drains it
    // until the writer closes.
    const int fd = open(fifo_.c_str(), O_RDONLY);
    char buffer[1 << 16];
    while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
    }
    _exit(0);
}

ProgramRun finish_program(int pid, const std::string& dir) {
    ProgramRun run;
    int status = 0;
    // Does not return for a stopped process, so the caller continues it first. The files are read
    // only after this, when the run can add nothing more.
    waitpid(pid, &status, 0);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.stderr_text = read_bytes(dir + "/stderr.txt");
    std::istringstream lines(read_bytes(dir + "/trace.txt"));
    for (std::string line; std::getline(lines, line);) run.trace.push_back(line);
    return run;
}

}  // namespace store_test
