#include "engine/asset_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/engine.h"
#include "engine/log.h"

namespace eng {

namespace {

std::string error_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string size_text(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20)) return format("%zu MB", bytes >> 20);
    return format("%zu KB", bytes >> 10);
}

// Why a file of this kind and size cannot be an asset; empty when it can.
std::string refusal(const struct stat& info, std::size_t most_bytes) {
    if (S_ISDIR(info.st_mode)) return "it is a folder";
    if (!S_ISREG(info.st_mode)) return "it is not a regular file";
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > most_bytes)
        return format("it is larger than %s", size_text(most_bytes).c_str());
    return {};
}

// A file descriptor closed with its scope.
class OpenFile {
  public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Opens `path` for reading only when it is a regular file of at most `most_bytes`. Looked at
// before it is opened, so a device is never opened at all, and again once open, since the
// name may have been pointed elsewhere in between; opened without waiting, so a fifo put there
// in between cannot hold the game either.
int open_regular(const std::string& path, std::size_t most_bytes, std::string* why) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        *why = error_text(errno);
        return -1;
    }
    if (std::string problem = refusal(info, most_bytes); !problem.empty()) {
        *why = std::move(problem);
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = error_text(errno);
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        *why = error_text(errno);
        ::close(fd);
        return -1;
    }
    if (std::string problem = refusal(info, most_bytes); !problem.empty()) {
        *why = std::move(problem);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to `most_bytes` into `out`; false with why when reading fails. One byte past the
// bound is asked for, so that a file grown since it was looked at shows as too large.
bool read_up_to(int fd, std::size_t most_bytes, std::string* out, std::string* why) {
    out->clear();
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t room = most_bytes + 1 - out->size();
        const ssize_t got = ::read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *why = error_text(errno);
            return false;
        }
        if (got == 0) return true;
        out->append(buffer, static_cast<std::size_t>(got));
        if (out->size() > most_bytes) {
            *why = format("it is larger than %s", size_text(most_bytes).c_str());
            return false;
        }
    }
}

class RegularFiles final : public AssetFiles {
  public:
    bool read(const std::string& path, std::size_t most_bytes, std::string* contents,
              std::string* why) override {
        const OpenFile file(open_regular(path, most_bytes, why));
        if (file.fd() < 0) return false;
        return read_up_to(file.fd(), most_bytes, contents, why);
    }

    bool check(const std::string& path, std::size_t most_bytes, std::string* why, std::string* head,
               std::size_t head_bytes) override {
        const OpenFile file(open_regular(path, most_bytes, why));
        if (file.fd() < 0) return false;
        if (!head) return true;
        head->assign(head_bytes, '\0');
        std::size_t have = 0;
        while (have < head_bytes) {
            const ssize_t got = ::read(file.fd(), &(*head)[have], head_bytes - have);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            have += static_cast<std::size_t>(got);
        }
        head->resize(have);
        return true;
    }
};

}  // namespace

std::unique_ptr<AssetFiles> make_regular_files() {
    return std::make_unique<RegularFiles>();
}

bool read_asset_file(const std::string& path, std::size_t most_bytes, std::string* contents,
                     std::string* why) {
    if (Engine* engine = Engine::current())
        return engine->files().read(path, most_bytes, contents, why);
    return RegularFiles().read(path, most_bytes, contents, why);
}

bool check_asset_file(const std::string& path, std::size_t most_bytes, std::string* why,
                      std::string* head, std::size_t head_bytes) {
    if (Engine* engine = Engine::current())
        return engine->files().check(path, most_bytes, why, head, head_bytes);
    return RegularFiles().check(path, most_bytes, why, head, head_bytes);
}

}  // namespace eng
