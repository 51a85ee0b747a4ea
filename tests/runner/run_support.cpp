/*
 * Turns a test's script and options into one shell command, runs the real program with it, and
 * reads back its exit status, stderr and trace. The other two runners make a fresh folder and hand
 * over to run_carwash_in, which builds the command and fills the RunResult. The remaining
 * functions are plain text searches over the trace lines in that result, so they need no running
 * program.
 */
#include "tests/runner/run_support.h"

#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace runner_test {

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as "", so a run that stopped before writing its trace gives an
// empty trace.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Single quotes keep the shell from reading anything in the argument.
std::string shell_quote(const std::string& s) {
    std::string out = "'";
    // A quote can't be escaped inside single quotes, so each one closes the string, adds \' and
    // reopens it: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string fresh_dir(const std::string& name) {
    // The process id separates test programs running at once, the counter separates calls within
    // one.
    static std::atomic<int> counter{0};
    const fs::path dir = fs::temp_directory_path() / ("carwash-test-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(counter++) + "-" + name);
    // Process ids get reused, so a folder of the same name may be left from an earlier run.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

RunResult run_carwash_in(const std::string& dir, const std::vector<std::string>& args,
                         const std::string& stdout_to, const std::string& stdin_from) {
    // stdin_from goes in unquoted because it is itself a shell command. The program stands last in
    // the pipe, so the status is its own, not the feeder's.
    std::string command =
        "cd " + shell_quote(dir) + " && " + (stdin_from.empty() ? "" : stdin_from + " | ") +
        std::string(CARWASH_EXE) + " --headless --trace " + shell_quote(dir + "/trace.txt") +
        " --store " + shell_quote(dir + "/store.sqlite") +
        // Refused at once: no test waits for, or depends on, a network.
        " --probe-url http://127.0.0.1:9/";
    for (const std::string& a : args) command += " " + shell_quote(a);
    if (!stdout_to.empty()) command += " >" + shell_quote(stdout_to);
    command += " 2>" + shell_quote(dir + "/stderr.txt");
    RunResult result;
    result.dir = dir;
    const int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code; -1 means the shell did not exit normally.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.stderr_text = read_file(dir + "/stderr.txt");
    std::istringstream lines(read_file(dir + "/trace.txt"));
    for (std::string line; std::getline(lines, line);) result.trace.push_back(line);
    return result;
}

RunResult run_carwash(const std::string& script, const std::vector<std::string>& args) {
    const std::string dir = fresh_dir("run");
    const std::string script_file = dir + "/script.txt";
    std::ofstream(script_file) << script;
    std::vector<std::string> all = {"--script", script_file};
    all.insert(all.end(), args.begin(), args.end());
    return run_carwash_in(dir, all);
}

RunResult run_carwash_args(const std::vector<std::string>& args) {
    return run_carwash_in(fresh_dir("run"), args);
}

std::vector<std::string> events_of(const std::vector<std::string>& trace, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& line : trace) {
        const size_t a = line.find(' ');
        if (a == std::string::npos) continue;
        const size_t b = line.find(' ', a + 1);
        // For "1.033 log x= 5", a is 5 and b is 9, giving "log"; the rest is the payload.
        const std::string k =
            line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (k == kind) out.push_back(b == std::string::npos ? "" : line.substr(b + 1));
    }
    return out;
}

std::vector<std::string> last_dump(const std::vector<std::string>& trace) {
    std::vector<std::string> block;
    bool in_block = false;
    for (const std::string& line : trace) {
        const bool is_node = line.find(" node 0 ") != std::string::npos;
        if (is_node) {
            block.clear();
            in_block = true;
        }
        if (in_block && line.find(" node ") != std::string::npos) {
            block.push_back(line.substr(line.find(" node ") + 6));
        } else {
            // The block is kept when it ends, so later events don't lose it; only the next node 0
            // clears it.
            in_block = false;
        }
    }
    return block;
}

std::string node_line(const std::vector<std::string>& dump, const std::string& type_and_name) {
    for (const std::string& line : dump) {
        const size_t space = line.find(' ');
        // Skips the line's first word; the added space stops a name matching a longer one that
        // begins with it.
        if (line.compare(space + 1, type_and_name.size() + 1, type_and_name + " ") == 0)
            return line;
    }
    return "";
}

std::vector<std::string> at(const std::vector<std::string>& trace, const std::string& t,
                            const std::string& kind) {
    std::vector<std::string> out;
    // The closing space means a line with nothing after its kind is not matched, whereas events_of
    // returns "" for it.
    const std::string prefix = t + " " + kind + " ";
    for (const std::string& line : trace)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

}  // namespace runner_test
