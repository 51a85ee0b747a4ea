#pragma once
// What the fuzz targets share: a check that stops the run where a rule breaks, and a scratch
// folder of the process's own for targets that go through files.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Aborts with the rule's text, so libFuzzer keeps the input that broke it. Unlike assert it
// also holds in the optimised build the fuzzers use.
#define FUZZ_REQUIRE(condition) \
    ((condition) ? (void)0 : ::fuzz::fail(#condition, __FILE__, __LINE__))
[[noreturn]] void fail(const char* condition, const char* file, int line);

// Drops the engine's platform log, as every damaged input would print a line; set
// CARWASH_FUZZ_LOG=1 to keep it.
void quiet_platform_log();

// A fresh folder under TMPDIR (or /tmp) that only this process uses, removed at exit.
// Several fuzzer jobs run side by side, so they must not share one.
const std::string& scratch_dir();

// Writes the bytes to path whole; false when it cannot.
bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// The whole file, or false when it cannot be read.
bool read_file(const std::string& path, std::string* out);

}  // namespace fuzz
