#pragma once
// Opening the files the game is given by name. A name is outside input: it may lead to a fifo
// (whose open waits for a writer that never comes), a device that never ends (/dev/zero), a
// folder, or a file far larger than any asset. Only regular files of a bounded size are read,
// and nothing here ever waits on a file that is not one.

#include <cstddef>
#include <memory>
#include <string>

namespace eng {

// Where the game's files come from. The desktop, Node and a page read regular files (below); a
// phone reads its package's files through its platform's own file layer.
class AssetFiles {
  public:
    virtual ~AssetFiles() = default;
    // As read_asset_file below.
    virtual bool read(const std::string& path, std::size_t most_bytes, std::string* contents,
                      std::string* why) = 0;
    // As check_asset_file below.
    virtual bool check(const std::string& path, std::size_t most_bytes, std::string* why,
                       std::string* head, std::size_t head_bytes) = 0;
};

// Regular files of a bounded size only, and never a wait on one that is not.
std::unique_ptr<AssetFiles> make_regular_files();

// The largest file of each kind the game reads, with a wide margin over the asset pack's own
// largest (a picture of 77 KB, a particle file of 3 KB, music of 0.5 MB, an effect of 25 KB).
constexpr std::size_t kMostPictureFileBytes = std::size_t{64} << 20;
constexpr std::size_t kMostParticleFileBytes = std::size_t{1} << 20;
// Music is streamed from its file as it plays; an effect is decoded whole into memory, about
// ten times its size as an MP3.
constexpr std::size_t kMostMusicFileBytes = std::size_t{64} << 20;
constexpr std::size_t kMostEffectFileBytes = std::size_t{4} << 20;

// The functions below read through the running engine's files (Engine::files()), regular
// files when no engine runs.

// Reads the whole file at `path` into `contents`, when it is a regular file of at most
// `most_bytes`. Otherwise false, with why in `why` ("not a regular file", "larger than ...").
bool read_asset_file(const std::string& path, std::size_t most_bytes, std::string* contents,
                     std::string* why);

// Whether `path` is a regular file of at most `most_bytes` that can be opened for reading, for
// a library that opens the file by its name itself; false with why in `why`. Its first bytes,
// up to `head_bytes`, go into `head` when asked for.
bool check_asset_file(const std::string& path, std::size_t most_bytes, std::string* why,
                      std::string* head = nullptr, std::size_t head_bytes = 0);

}  // namespace eng
