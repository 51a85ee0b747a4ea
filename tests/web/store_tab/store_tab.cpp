// A page of the store tests' own: the page's store backend (engine/web) and nothing of the
// game, for tabs that drive it from the test's script at moments the test chooses, far more
// often than a whole game could.
//
// The page's script opens stores through these calls and owns each one it opens, as a
// handle, until it closes it.

#include <emscripten.h>

#include <memory>

#include "engine/web/local_storage_store.h"

extern "C" {

// The store kept under `name`, as the game's page opens it.
EMSCRIPTEN_KEEPALIVE eng::KeyValueStore* store_tab_open(const char* name) {
    return eng::LocalStorageStore::open(name).release();
}

EMSCRIPTEN_KEEPALIVE void store_tab_close(eng::KeyValueStore* store) {
    std::unique_ptr<eng::KeyValueStore> closed(store);
}

// The value written: the larger of `at_least` and what the store holds at this moment.
EMSCRIPTEN_KEEPALIVE int store_tab_raise(eng::KeyValueStore* store, const char* key, int at_least) {
    return store->raise_int(key, at_least);
}

EMSCRIPTEN_KEEPALIVE void store_tab_set(eng::KeyValueStore* store, const char* key, int value) {
    store->set_int(key, value);
}

// 1 when it wrote, 0 when the key held a value already.
EMSCRIPTEN_KEEPALIVE int store_tab_set_if_absent(eng::KeyValueStore* store, const char* key,
                                                 int value) {
    return store->set_int_if_absent(key, value) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int store_tab_get(eng::KeyValueStore* store, const char* key) {
    return store->get_int(key);
}

EMSCRIPTEN_KEEPALIVE void store_tab_refresh(eng::KeyValueStore* store) {
    store->refresh();
}

}  // extern "C"
