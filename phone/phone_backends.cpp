#include "phone/phone_backends.h"

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/jni/jni_host.h"
#include "engine/log.h"
#include "engine/sdl/package_files.h"
#include "engine/services/http.h"
#include "engine/sqlite/sqlite_store.h"

namespace phone {

namespace {

// The app's own storage: on a phone SDL's answer is the app's internal storage, which no
// other app reads; elsewhere a data folder of its own, apart from the desktop program's.
std::unique_ptr<eng::KeyValueStore> open_store(const std::string& path) {
    if (!path.empty()) return eng::SqliteStore::open(path);
    char* folder = SDL_GetPrefPath("org.carwash", "carwash");
    if (!folder) {
        eng::platform_log("store",
                          "the app has no storage of its own (%s); progress is kept in "
                          "memory until the game quits",
                          SDL_GetError());
        return std::make_unique<eng::MemoryStore>();
    }
    const std::string place = std::string(folder) + "store.sqlite";
    SDL_free(folder);
    return eng::SqliteStore::open(place);
}

// The first language the device's settings ask for, two letters; English when it asks none.
std::string device_language() {
    std::string language = "en";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language && locales[0].language[0]) language = locales[0].language;
        SDL_free(locales);
    }
    return language.substr(0, 2);
}

}  // namespace

runner::Backends phone_backends(JavaVM* vm) {
    runner::Backends b;
    b.open_store = open_store;
    b.make_http = [](bool) -> std::unique_ptr<eng::HttpClient> {
        return std::make_unique<eng::OfflineHttp>();
    };
    b.make_host = [vm] { return eng::make_jni_host(vm); };
    b.make_files = eng::make_package_files;
    b.device_language = device_language;
    b.pack_in_package = true;
    return b;
}

}  // namespace phone
