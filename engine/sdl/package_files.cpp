/*
 * Reads and checks assets by path, sending each call one of two ways. An absolute path goes to the
 * regular-file reader held inside; any other is opened through SDL, and refused at once if its
 * reported size is over the caller's bound. Reading then counts the bytes that really arrive
 * against the same bound, while checking takes no more than the head asked for.
 */
#include "engine/sdl/package_files.h"

#include <SDL.h>

#include "engine/log.h"

namespace eng {

namespace {

// An SDL file closed with its scope.
struct CloseRw {
    void operator()(SDL_RWops* file) const {
        if (file) SDL_RWclose(file);
    }
};
using RwFile = std::unique_ptr<SDL_RWops, CloseRw>;

std::string size_text(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20)) return format("%zu MB", bytes >> 20);
    return format("%zu KB", bytes >> 10);
}

class PackageFiles final : public AssetFiles {
  public:
    bool read(const std::string& path, std::size_t most_bytes, std::string* contents,
              std::string* why) override {
        if (on_disk(path)) return regular_->read(path, most_bytes, contents, why);
        RwFile file = open(path, most_bytes, why);
        if (!file) return false;
        contents->clear();
        char buffer[64 * 1024];
        for (;;) {
            // One byte past the bound is asked for, so that a file larger than it said shows.
            const std::size_t room = most_bytes + 1 - contents->size();
            // Room is at least 1 here, so a zero count never comes from asking for nothing. With a
            // bound of 100 and 100 bytes held, one more is asked for; if it comes, the total of
            // 101 fails.
            const std::size_t got =
                SDL_RWread(file.get(), buffer, 1, room < sizeof buffer ? room : sizeof buffer);
            if (got == 0) return true;
            contents->append(buffer, got);
            if (contents->size() > most_bytes) {
                *why = format("it is larger than %s", size_text(most_bytes).c_str());
                return false;
            }
        }
    }

    bool check(const std::string& path, std::size_t most_bytes, std::string* why, std::string* head,
               std::size_t head_bytes) override {
        if (on_disk(path)) return regular_->check(path, most_bytes, why, head, head_bytes);
        RwFile file = open(path, most_bytes, why);
        if (!file) return false;
        if (!head) return true;
        // Sized first so that SDL can write straight into the string, then cut to what came: a
        // 10-byte file asked for 16 leaves 10.
        head->assign(head_bytes, '\0');
        const std::size_t got = SDL_RWread(file.get(), head->data(), 1, head_bytes);
        head->resize(got);
        return true;
    }

  private:
    static bool on_disk(const std::string& path) { return !path.empty() && path[0] == '/'; }

    static RwFile open(const std::string& path, std::size_t most_bytes, std::string* why) {
        RwFile file(SDL_RWFromFile(path.c_str(), "rb"));
        if (!file) {
            *why = SDL_GetError();
            return nullptr;
        }
        const Sint64 size = SDL_RWsize(file.get());
        // SDL gives a negative size when it cannot tell; such a file passes here, and read() still
        // bounds it by counting.
        if (size > 0 && static_cast<unsigned long long>(size) > most_bytes) {
            *why = format("it is larger than %s", size_text(most_bytes).c_str());
            return nullptr;
        }
        return file;
    }

    std::unique_ptr<AssetFiles> regular_ = make_regular_files();
};

}  // namespace

std::unique_ptr<AssetFiles> make_package_files() {
    return std::make_unique<PackageFiles>();
}

}  // namespace eng
