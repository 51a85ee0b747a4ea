#pragma once
// What the store's tests share: a folder of their own, the file's rows read behind the store's
// back, the log, another user, a small disk, the real program.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class KeyValueStore;
}

namespace store_test {

// A fresh folder under the temporary directory, removed with everything in it when the
// object goes.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& name);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

std::string read_bytes(const std::string& path);

// Every name in a folder, sorted.
std::vector<std::string> names_in(const std::string& dir);

// The first column of the first row of sql, run on the file with a connection of its own.
std::string raw_query(const std::string& path, const std::string& sql);

// On disk, with the file open for writing and every write in it.
bool saving(const std::unique_ptr<eng::KeyValueStore>& store);

// The store's rows as "key kind value", by key, read behind the store's back.
std::vector<std::string> rows_of(const std::string& path);

// A store file holding exactly these rows ("('key', kind, value), ..." as SQL).
void make_store(const std::string& path, const std::string& rows_sql);

// The platform log's lines while the object lives.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    std::string all() const;

  private:
    std::vector<std::string> lines_;
};

// Runs `work` in a child process that has become the unprivileged user "nobody", and hands
// back what it returned ("child failed: ..." when it could not run).
std::string as_nobody(const std::function<std::string()>& work);

// A tmpfs of its own, `bytes` large, mounted on a fresh folder and unmounted when the object
// goes. Mounted in a mount namespace of the test's own when the system allows, so not even a
// crashed test leaves it behind.
class SmallDisk {
  public:
    explicit SmallDisk(long bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // Empty when mounted; else why not (the test skips).
    const std::string& problem() const { return problem_; }
    const std::string& path() const { return dir_; }
    // Writes a filler file until the disk refuses another byte; true when it is full.
    bool fill();
    // Removes the filler.
    void make_room();
    // Mounts the disk read-only, or writable again.
    bool set_read_only(bool read_only);

  private:
    std::string dir_;
    std::string problem_;
    bool mounted_ = false;
};

// Another process holds the store with `sql` (a transaction it leaves open, a lock) until
// let go or gone. Only when `holding()` did the SQL run.
class LockHolder {
  public:
    LockHolder(const std::string& path, const std::string& sql);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool holding() const { return holding_; }
    void let_go();

  private:
    int pid_ = -1;
    int release_fd_ = -1;
    bool holding_ = false;
};

// A sound device that holds the program opening it until let go: SDL's disk driver writing
// into a named pipe, which blocks until the pipe has a reader. The game opens its sound
// between opening the store and launching, so this stops a copy exactly there.
class HeldSound {
  public:
    HeldSound(const std::string& dir);
    ~HeldSound();
    HeldSound(const HeldSound&) = delete;
    HeldSound& operator=(const HeldSound&) = delete;
    // The environment that sends the program's sound there.
    std::vector<std::pair<std::string, std::string>> environment() const;
    // Reads (and drops) the sound from now on, so the program goes on playing.
    void let_go();

  private:
    std::string fifo_;
    int pid_ = -1;
};

// A program the test started (and may have stopped) must not outlive a failed assertion:
// stopped, it would keep the test's output open and the whole run would wait for it. Killed
// when the object goes, unless the test has reaped it itself.
struct KilledUnlessReaped {
    int pid;
    bool reaped = false;
    ~KilledUnlessReaped();
};

// What a run of the real program left.
struct ProgramRun {
    int exit_status = -1;  // -1 when it did not exit by itself (killed after a minute)
    std::string stderr_text;
    std::vector<std::string> trace;
};

// Starts `carwash --headless --script SCRIPT --trace ... args...` in `dir` without waiting;
// the pid. A run that takes more than a minute is killed: a hang fails the test, not CI.
int start_program(const std::string& dir, const std::string& script,
                  const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& environment = {});
// The same in a window of SDL's display-less driver, which runs the real window loop and plays
// the script in real time; `environment` is added to the program's (it may name other
// drivers). A run that takes more than two minutes is killed.
int start_window(const std::string& dir, const std::string& script,
                 const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& environment = {});
// Waits for a run started in `dir`.
ProgramRun finish_program(int pid, const std::string& dir);
// The trace a run in `dir` has written so far (its file is written in blocks).
std::vector<std::string> trace_so_far(const std::string& dir);
// Polls `ready` for up to `seconds`; whether it came true.
bool wait_until(const std::function<bool()>& ready, int seconds);

}  // namespace store_test
