#!/bin/sh
# Runs fuzz targets for a set time each and prints, per target, its
# executions and its coverage.
#
#   run-fuzzers.sh BUILD_FOLDER SECONDS PARALLEL TARGET...
#
# BUILD_FOLDER holds the fuzz programs (the fuzz preset's build/fuzz). Each
# target fuzzes its working corpus BUILD_FOLDER/corpus/<target>, which grows
# from run to run, together with the seeds of fuzz/corpus/<target>, which are
# only read. Findings (crash-*, leak-*, timeout-*, oom-*) are written to
# BUILD_FOLDER/findings/<target>/, the output of the run to
# BUILD_FOLDER/logs/<target>.log. PARALLEL targets run at once. Fails when a
# target stopped on a finding.
set -u

if [ "${1:-}" = "--one" ]; then
    # One target: run-fuzzers.sh --one BUILD_FOLDER SECONDS TARGET
    build=$2
    seconds=$3
    target=$4
    root=$(cd "$(dirname "$0")/.." && pwd)
    mkdir -p "$build/corpus/$target" "$build/findings/$target" "$build/logs"
    dictionary=""
    # -rss_limit_mb=4096 would also allow single allocations of 4 GB;
    # -malloc_limit_mb keeps that at 2 GB, so a size taken from the input
    # unchecked is flagged.
    # A smaller quarantine than AddressSanitizer's 256 MB: freed page buffers
    # come back sooner, and the jobs run about twice as fast for it.
    ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32}
    export ASAN_OPTIONS
    [ -f "$root/fuzz/$target.dict" ] && dictionary="-dict=$root/fuzz/$target.dict"
    "$build/fuzz/fuzz_$target" "$build/corpus/$target" "$root/fuzz/corpus/$target" $dictionary \
        -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -malloc_limit_mb=2048 -use_value_profile=1 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
        >"$build/logs/$target.log" 2>&1
    echo $? >"$build/logs/$target.status"
    exit 0
fi

if [ $# -lt 4 ]; then
    echo "usage: $0 BUILD_FOLDER SECONDS PARALLEL TARGET..." >&2
    exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
parallel=$3
shift 3

for target in "$@"; do
    if [ ! -x "$build/fuzz/fuzz_$target" ]; then
        echo "no fuzz program $build/fuzz/fuzz_$target" >&2
        exit 2
    fi
    rm -f "$build/logs/$target.status"
done
echo "fuzzing $* for $seconds seconds each, $parallel at once"
printf '%s\n' "$@" | xargs -P "$parallel" -I '{}' sh "$0" --one "$build" "$seconds" '{}'

# The summary: libFuzzer's final statistics and its last status line.
failed=0
printf '%-20s %12s %9s %9s %9s %8s  %s\n' target executions exec/s coverage features corpus result
for target in "$@"; do
    log="$build/logs/$target.log"
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    status_line=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1)
    coverage=$(echo "$status_line" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    features=$(echo "$status_line" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    corpus=$(echo "$status_line" | sed -n 's/.* corp: \([0-9]*\).*/\1/p')
    status=$(cat "$build/logs/$target.status" 2>/dev/null || echo "?")
    if [ "$status" = 0 ]; then
        result=ok
    else
        result="FINDING (exit $status): see $log and $build/findings/$target/"
        failed=1
    fi
    printf '%-20s %12s %9s %9s %9s %8s  %s\n' "$target" "${executions:-?}" "${speed:-?}" "${coverage:-?}" \
        "${features:-?}" "${corpus:-?}" "$result"
done
exit $failed
