// Memory over many plays: fifty full loops (car selection, drive-in, wash, drive-off, back)
// in one process. Reports the resident memory after the first loop and after the last; a leak
// shows as growth.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "desktop/program_backends.h"
#include "engine/application.h"
#include "engine/log.h"
#include "runner/options.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "tests/runner/run_support.h"
#include "tools/play/wash_script.h"

namespace {

constexpr int kLoops = 50;

// The second field of statm counts resident pages, so it is scaled by the page size in KiB: with
// 4096-byte pages, 25,000 pages give 100,000.
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages_total = 0, pages_resident = 0;
    statm >> pages_total >> pages_resident;
    return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Text that does not parse yields an empty script, and the error is dropped.
runner::Script commands_of(const std::string& text) {
    runner::ScriptError error;
    std::optional<runner::Script> script = runner::read_script(text, &error);
    return script ? *script : runner::Script{};
}

void BM_FiftyLoops(benchmark::State& state) {
    // Starts and ends at car selection, so the same commands can be replayed back to back.
    const std::string loop =
        "tap 512 384\nwait 14.5\n" + play::wash_script(1) + "wait 4\ntap 512 630\nwait 11.2\n";
    const auto to_selection = commands_of(runner_test::kToCarSelection);
    const auto one_loop = commands_of(loop);
    eng::set_platform_log_sink([](const std::string&, const std::string&) {});
    for (auto _ : state) {
        runner::Options options;
        options.headless = true;
        // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to
        // a literal.
        char store[] = "/tmp/carwash-loop-bench-XXXXXX";
        options.store = std::string(mkdtemp(store)) + "/store.sqlite";
        options.probe_url = "http://127.0.0.1:9/";
        runner::Runner runner(options, eng::start_application(), desktop::program_backends());
        runner.launch();
        runner.run_script(to_selection);
        runner.run_script(one_loop);
        // Taken after one whole loop, so what that loop loads and keeps is in the baseline, not in
        // the growth.
        const long after_first = resident_kib();
        // Counts from 1 because one loop has already run: 49 more make fifty.
        for (int i = 1; i < kLoops; ++i) runner.run_script(one_loop);
        const long after_last = resident_kib();
        state.counters["rss_first_loop_kib"] = static_cast<double>(after_first);
        state.counters["rss_last_loop_kib"] = static_cast<double>(after_last);
        // From 200,000 to 210,000 KiB reads as 5; a shrinking process reads as negative.
        state.counters["growth_percent"] = 100.0 * static_cast<double>(after_last - after_first) /
                                           static_cast<double>(after_first);
        state.counters["frames"] = static_cast<double>(runner.frames_run());
    }
    eng::set_platform_log_sink(nullptr);
}
// One iteration already plays all the loops.
BENCHMARK(BM_FiftyLoops)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
