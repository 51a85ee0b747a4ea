#!/bin/sh
# Runs the fuzz targets side by side, SECONDS each: first the inputs kept in
# fuzz/regressions/<target>/, then fresh mutations grown from fuzz/corpus/<target>/.
# What the runs learn is kept in BUILD/fuzz-runs/<target>/corpus for the next run; a crash
# leaves its input in BUILD/fuzz-runs/<target>/crashes/. Exit status 1 when any target fails.
#
#   fuzz/run.sh BUILD SECONDS [TARGET...]
#   FUZZ_TIMEOUT   seconds one input may take before it counts as a hang (default 10)
set -eu

if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD SECONDS [TARGET...]" >&2
    exit 2
fi
build=$1
seconds=$2
shift 2
targets=${*:-fuzz_particles fuzz_picture fuzz_script fuzz_store}
timeout=${FUZZ_TIMEOUT:-10}
here=$(cd "$(dirname "$0")" && pwd)
out=$build/fuzz-runs

# The store target writes and syncs a file for every input: in memory that costs nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

run_one() {
    t=$1
    bin=$build/fuzz/$t
    dir=$out/$t
    mkdir -p "$dir/corpus" "$dir/crashes"
    if [ ! -x "$bin" ]; then
        echo "$t: $bin is missing; build it first (make fuzz)" >"$dir/result"
        return 1
    fi
    kept=$here/regressions/$t
    if [ -d "$kept" ] && [ -n "$(ls -A "$kept")" ]; then
        if ! "$bin" -timeout="$timeout" "$kept"/* >"$dir/regressions.log" 2>&1; then
            echo "$t: a kept regression input fails again; see $dir/regressions.log" \
                >"$dir/result"
            return 1
        fi
    fi
    status=0
    start=$(date +%s)
    "$bin" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$dir/crashes/" \
        "$dir/corpus" "$here/corpus/$t" >"$dir/fuzz.log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/fuzz.log" | tail -n 1)
    time=$(($(date +%s) - start))
    if [ "$status" -ne 0 ]; then
        echo "$t: FAILED after ${runs:-?} runs; see $dir/fuzz.log and the input in $dir/crashes/" \
            >"$dir/result"
        return 1
    fi
    echo "$t: ${runs:-?} runs in $time s, no crash" >"$dir/result"
}

pids=""
for t in $targets; do
    run_one "$t" &
    pids="$pids $!"
done
failed=0
for pid in $pids; do
    wait "$pid" || failed=1
done
for t in $targets; do
    cat "$out/$t/result"
    if grep -q FAILED "$out/$t/result"; then tail -n 30 "$out/$t/fuzz.log"; fi
done
exit $failed
