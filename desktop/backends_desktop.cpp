// The desktop program's store and probe: a SQLite file and curl.
#include <filesystem>
#include <functional>
#include <thread>

#include "desktop/program_backends.h"
#include "desktop/store_place.h"
#include "engine/curl/curl_http.h"
#include "engine/sdl/image_loader.h"
#include "runner/settled_http.h"

// The program's name, as the store's folder and the probe's User-Agent: set by the build.
#ifndef CARWASH_PROGRAM_NAME
#error "CARWASH_PROGRAM_NAME is set by the build"
#endif
// Where the pack is, relative to the program's own folder; set by the build. Installed, the
// program is <prefix>/bin/carwash and its pack <prefix>/share/carwash/assets; in the build
// tree, the pack is the build's assets folder.
#if !defined(CARWASH_INSTALLED_PACK) || !defined(CARWASH_BUILT_PACK)
#error "CARWASH_INSTALLED_PACK and CARWASH_BUILT_PACK are set by the build"
#endif

namespace desktop {

namespace fs = std::filesystem;

runner::Backends program_backends() {
    runner::Backends b;
    b.open_store = [](const std::string& store) {
        return open_program_store(CARWASH_PROGRAM_NAME, store);
    };
    b.make_http = [](bool headless) -> std::unique_ptr<eng::HttpClient> {
        auto curl = std::make_unique<eng::CurlHttp>(CARWASH_PROGRAM_NAME);
        if (!headless) return curl;
        return std::make_unique<runner::SettledHttp>(std::move(curl));
    };
    b.host_thread = [](const std::function<void()>& call) {
        std::thread host(call);
        host.join();
    };
    b.packs_beside_program = packs_beside_program;
    b.save_picture = eng::save_png;
    return b;
}

std::string default_store_place() {
    return default_store_path(CARWASH_PROGRAM_NAME);
}

const char* store_option_help() {
    return "  --store PATH      the key-value store (default: in the user's data folder)\n";
}

// None when the program cannot find itself.
std::vector<std::string> packs_beside_program() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    std::vector<std::string> packs;
    for (const char* beside_program : {CARWASH_INSTALLED_PACK, CARWASH_BUILT_PACK})
        packs.push_back((self.parent_path() / beside_program).lexically_normal().string());
    return packs;
}

}  // namespace desktop
