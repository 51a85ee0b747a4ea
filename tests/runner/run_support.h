#pragma once
// Runs the real carwash program on a script and collects what it wrote.

#include <string>
#include <vector>

namespace runner_test {

struct RunResult {
    int exit_status = -1;
    std::string dir;  // where it ran: its working directory, store and trace
    std::string stderr_text;
    std::vector<std::string> trace;  // one event a line
};

// Runs `carwash --headless --script <script> --trace <file> --store <fresh file> args...`
// in a fresh working directory.
RunResult run_carwash(const std::string& script, const std::vector<std::string>& args = {});
// The same without a script (e.g. for --monkey).
RunResult run_carwash_args(const std::vector<std::string>& args);
// The same in the folder `dir`, which the test has set up; stdout goes to `stdout_to` when it
// is given, and stdin comes through a pipe from the shell command `stdin_from` when it is.
RunResult run_carwash_in(const std::string& dir, const std::vector<std::string>& args,
                         const std::string& stdout_to = "", const std::string& stdin_from = "");

// The trace lines whose kind (second word) is `kind`, without the time.
std::vector<std::string> events_of(const std::vector<std::string>& trace, const std::string& kind);

// The node lines of the last `dump` in the trace (without time and kind).
std::vector<std::string> last_dump(const std::vector<std::string>& trace);

// The first node line of `dump` whose type and name are `type_and_name` ("Sprite car.png"),
// or "" when none.
std::string node_line(const std::vector<std::string>& dump, const std::string& type_and_name);

// The trace lines of `kind` written at time `t` ("5.017"), without time and kind.
std::vector<std::string> at(const std::vector<std::string>& trace, const std::string& t,
                            const std::string& kind);

// Design points of the game, as scripts use them.
constexpr const char* kToCarSelection = "wait 11\ntap 564 247\nwait 1.1\n";

// A fresh folder under the test's temporary directory.
std::string fresh_dir(const std::string& name);

}  // namespace runner_test
