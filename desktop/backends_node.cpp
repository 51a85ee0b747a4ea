// The desktop program built for Node: the same SQLite file as on the desktop (through Node's
// own file system), and the probe through Node's HTTP, which answers in the frame after the
// request as the desktop's headless runs do.
#include "desktop/program_backends.h"
#include "engine/sqlite/sqlite_store.h"
#include "engine/web/fetch_http.h"

#ifndef CARWASH_PROGRAM_NAME
#error "CARWASH_PROGRAM_NAME is set by the build"
#endif
// Under Node the program is a script that node runs, so /proc/self/exe names node itself: the
// build gives the pack's folder.
#ifndef CARWASH_NODE_PACK
#error "CARWASH_NODE_PACK is set by the build"
#endif

namespace desktop {

runner::Backends program_backends() {
    runner::Backends b;
    b.open_store = [](const std::string& store) {
        return eng::open_program_store(CARWASH_PROGRAM_NAME, store);
    };
    b.make_http = [](bool) -> std::unique_ptr<eng::HttpClient> {
        return std::make_unique<eng::NodeHttp>(CARWASH_PROGRAM_NAME);
    };
    b.packs_beside_program = packs_beside_program;
    return b;
}

std::vector<std::string> packs_beside_program() {
    return {CARWASH_NODE_PACK};
}

}  // namespace desktop
