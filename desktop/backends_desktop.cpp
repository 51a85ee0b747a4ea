// The desktop program's store and probe: a SQLite file and curl.
#include "desktop/backends.h"
#include "desktop/settled_http.h"
#include "engine/curl/curl_http.h"
#include "engine/sqlite/sqlite_store.h"

// The program's name, as the store's folder and the probe's User-Agent: set by the build.
#ifndef CARWASH_PROGRAM_NAME
#error "CARWASH_PROGRAM_NAME is set by the build"
#endif

namespace desktop {

Backends default_backends() {
    Backends b;
    b.open_store = [](const std::string& store) {
        return eng::open_program_store(CARWASH_PROGRAM_NAME, store);
    };
    b.make_http = [](bool headless) -> std::unique_ptr<eng::HttpClient> {
        auto curl = std::make_unique<eng::CurlHttp>(CARWASH_PROGRAM_NAME);
        if (!headless) return curl;
        return std::make_unique<SettledHttp>(std::move(curl));
    };
    return b;
}

}  // namespace desktop
