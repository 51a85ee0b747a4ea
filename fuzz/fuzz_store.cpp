// Opening the store from a file of arbitrary bytes, in a fresh folder each time. Whatever the
// file holds, opening gives a working store, a file it cannot use is kept aside byte for
// byte, and what the game writes afterwards is there when the store is opened again.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/sqlite/sqlite_store.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quiet_platform_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    const std::string dir = fuzz::scratch_dir() + "/store";
    std::error_code error;
    fs::remove_all(dir, error);
    if (!fs::create_directory(dir, error)) return 0;
    const std::string path = dir + "/store.sqlite";
    const std::string aside = path + ".damaged-1";
    if (!fuzz::write_file(path, data, size)) return 0;

    bool on_disk = false;
    {
        const auto store = eng::SqliteStore::open(path);
        FUZZ_REQUIRE(store != nullptr);
        on_disk = dynamic_cast<eng::SqliteStore*>(store.get()) != nullptr;
        std::string kept;
        if (fuzz::read_file(aside, &kept))
            FUZZ_REQUIRE(kept == std::string(reinterpret_cast<const char*>(data), size));
        store->get_int("car.3.unlocked");
        store->set_int("fuzz.count", 7);
        store->set_bool("fuzz.flag", true);
        FUZZ_REQUIRE(store->get_int("fuzz.count") == 7 && store->get_bool("fuzz.flag"));
    }
    if (on_disk) {
        // The store just written is sound: opening it again moves nothing aside.
        const bool had_aside = fs::exists(aside, error);
        const auto again = eng::SqliteStore::open(path);
        FUZZ_REQUIRE(dynamic_cast<eng::SqliteStore*>(again.get()) != nullptr);
        FUZZ_REQUIRE(again->get_int("fuzz.count") == 7 && again->get_bool("fuzz.flag"));
        FUZZ_REQUIRE(fs::exists(aside, error) == had_aside &&
                     !fs::exists(path + ".damaged-2", error));
    }
    fs::remove_all(dir, error);
    return 0;
}
