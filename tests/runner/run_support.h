#pragma once
// Runs the real carwash program on a script and collects what it wrote.

#include <string>
#include <vector>

namespace runner_test {

struct RunResult {
    int exit_status = -1;
    std::string stderr_text;
    std::vector<std::string> trace;  // one event a line
};

// Runs `carwash --headless --script <script> --trace <file> --store <fresh file> args...`.
RunResult run_carwash(const std::string& script, const std::vector<std::string>& args = {});

// The trace lines whose kind (second word) is `kind`, without the time.
std::vector<std::string> events_of(const std::vector<std::string>& trace, const std::string& kind);

// A fresh folder under the test's temporary directory.
std::string fresh_dir(const std::string& name);

}  // namespace runner_test
