#!/usr/bin/env bash
# Runs the whole suite twice at once on two cores and repeats, so that a test
# that depends on the machine's speed fails here rather than on a busy CI
# machine. Usage: scripts/test-under-load.sh [rounds] [log folder]
# LOAD_CORES (default 0,1) and LOAD_JOBS (default 4) set the cores and each
# run's parallel level. Exits non-zero when any run had a failed or skipped test.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
rounds=${1:-1}
logs=${2:-$build/load-runs}
cores=${LOAD_CORES:-0,1}
jobs=${LOAD_JOBS:-4}
mkdir -p "$logs"
summary=$logs/summary.txt

run_suite() {
    local log=$1 start
    start=$(date +%s)
    # The JUnit file keeps each entry's time and the end of its output, where
    # a Qt Test program gives its own time (without a wait for a lock).
    taskset -c "$cores" ctest --test-dir "$build" -j"$jobs" --output-on-failure \
        --output-junit "$log.xml" --test-output-size-passed 2048 --test-output-truncation head \
        >"$log" 2>&1
    echo "ctest exit $? wall $(($(date +%s) - start)) s" >>"$log"
}

# "<name> <seconds>" of the run's longest entry as CTest timed it, then of the
# longest program by its own time.
longest() {
    awk '
        /<testcase / {
            match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7)
            match($0, /time="[^"]*"/); t = substr($0, RSTART + 6, RLENGTH - 7) + 0
            if (t > most) { most = t; mostName = name }
        }
        /^Totals: / {
            own = $NF; sub(/ms$/, "", own); own = own / 1000
            if (own > mostOwn) { mostOwn = own; mostOwnName = name }
        }
        END {
            printf "longest entry %s %.0f s, longest own time %s %.0f s", mostName, most, mostOwnName, mostOwn
        }' "$1"
}

bad=0
for round in $(seq 1 "$rounds"); do
    stamp=$(date +%Y%m%d-%H%M%S)
    for side in a b; do
        run_suite "$logs/$stamp-$side.log" &
    done
    wait
    for side in a b; do
        log=$logs/$stamp-$side.log
        result=$(grep -E "tests passed, [0-9]+ tests failed" "$log" || echo "no result")
        wall=$(tail -n 1 "$log" | sed 's/.*wall //')
        # CI counts a skipped test as a failure, and so does this run.
        failures=$(sed -n '/The following tests/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed 's/^\s*//' | paste -sd ';' -)
        echo "$stamp $side: $result; wall $wall; $(longest "$log.xml"); ${failures:-no failures}" \
            | tee -a "$summary"
        [ -n "$failures" ] && bad=1
    done
done
exit $bad
