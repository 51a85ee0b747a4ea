#pragma once
// The services that differ between the programs that play the game: where the store is kept
// and how the connectivity probe reaches the network. The desktop keeps a SQLite file and asks
// with curl; the same program built for Node keeps a SQLite file only where --store names one
// (else its progress stays in memory) and asks through Node; a page keeps the browser's
// storage and asks with fetch.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset_file.h"
#include "engine/pictures.h"
#include "engine/services/audio.h"
#include "engine/services/host.h"
#include "engine/services/http.h"
#include "engine/services/store.h"

namespace eng {
class Engine;
}

namespace runner {

struct Backends {
    // The store named by --store; empty: the program's own default place. Null when the store
    // must not be used at all (the backend says why): the game does not start.
    std::function<std::unique_ptr<eng::KeyValueStore>(const std::string& store)> open_store;
    // The probe's client. Headless runs settle each answer in the frame after its request, so
    // that a script gives the same trace however fast the network is.
    std::function<std::unique_ptr<eng::HttpClient>(bool headless)> make_http;
    // The sound of a run with a screen (headless runs are silent). Empty: SDL's.
    std::function<std::unique_ptr<eng::Audio>(eng::Engine& engine)> make_audio;
    // The host activity's calls. Empty: the runner's stand-in, which answers as --host-scale,
    // --no-host and a script's `reward` say.
    std::function<std::unique_ptr<eng::HostCalls>()> make_host;
    // Where the game's files are read from. Empty: regular files only.
    std::function<std::unique_ptr<eng::AssetFiles>()> make_files;
    // The device's language, two letters, when --lang names none. Empty: from the environment.
    std::function<std::string()> device_language;
    // The picture loader. Empty: SDL_image's, which decodes each picture when it is asked for.
    std::function<std::unique_ptr<eng::ImageLoader>()> make_image_loader;
    // Makes the host's call into the game as the program's host would, returning once it has
    // posted: the desktop's from a thread of its own, as a phone's host calls. Empty: from the
    // game's own thread, between frames, as a program without threads (a page, Node) has it.
    std::function<void(const std::function<void()>& call)> host_thread;
    // The program's pack, when --assets names none, is its package's own files (a phone app's
    // assets), opened by their names alone.
    bool pack_in_package = false;
    // Where the program's own pack may be when --assets names none, in the order looked at.
    // Empty: the program cannot find itself, or always names its pack.
    std::function<std::vector<std::string>()> packs_beside_program;
    // Writes a shot's picture as a PNG file at `path`; false when it could not. Empty: the
    // program saves no shots (a page has no folder, and leaves the PNG writer out of its code).
    std::function<bool(const eng::Image& picture, const std::string& path)> save_picture;
};

}  // namespace runner
