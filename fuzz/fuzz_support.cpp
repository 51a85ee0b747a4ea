#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/log.h"

namespace fuzz {

void fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken rule: %s\n", file, line, condition);
    std::abort();
}

void quiet_platform_log() {
    // Replaying one input by hand, its log lines say what happened.
    if (const char* keep = std::getenv("CARWASH_FUZZ_LOG"); keep && *keep) return;
    eng::set_platform_log_sink([](const std::string&, const std::string&) {});
}

namespace {

std::string make_scratch_dir() {
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "carwash-fuzz-XXXXXX").string();
    if (error) pattern = "/tmp/carwash-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("carwash fuzz: cannot make a scratch folder");
        std::exit(1);
    }
    return pattern;
}

void remove_scratch_dir() {
    std::error_code error;
    std::filesystem::remove_all(scratch_dir(), error);
}

}  // namespace

const std::string& scratch_dir() {
    // Never destroyed, so the exit handler that removes the folder can still read its name.
    static const std::string* dir = [] {
        auto* made = new std::string(make_scratch_dir());
        std::atexit(remove_scratch_dir);
        return made;
    }();
    return *dir;
}

bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out.flush());
}

bool read_file(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace fuzz
