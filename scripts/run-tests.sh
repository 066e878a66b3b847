#!/usr/bin/env bash
# Tests: installs what the tests need, then runs three stages, each in its own
# build folder:
#   tests            builds the plug-in, its tests and benchmarks (build/tests)
#                    and runs the whole suite with CTest
#   ThreadSanitizer  the concurrency tests under ThreadSanitizer
#                    (scripts/test-tsan.sh, build/tsan)
#   fuzz             the state loader under the fuzzer for a bounded time
#                    (scripts/test-fuzz.sh, build/fuzz; the fuzzer's own
#                    output goes to build/fuzz/fuzzer.log)
# Every stage runs even when an earlier one failed. The command ends with one
# line per stage and a verdict, and fails when any stage failed. Each stage's
# full output is also kept in build/logs/<stage>.log.
#
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of parallel jobs (default: one
# per processor); CTEST_PARALLEL_LEVEL overrides it for CTest.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh
jobs="$(lanternmoth_build_jobs)" || exit 2
test_jobs="$(lanternmoth_test_jobs)" || exit 2

if ! scripts/install-deps.sh test; then
    echo "Verdict: FAILED: the packages the tests need could not be installed"
    exit 1
fi

logs="$root/build/logs"
mkdir -p "$logs"

# The main suite: the bundle, the tests and benchmarks, built and run.
# shellcheck disable=SC2317 # called through run_stage
suite()
{
    local build="$root/build/tests"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANTERNMOTH_BUILD_TESTS=ON
    cmake --build "$build" -j "$jobs"
    cd "$build"
    # A display of its own for each test running at once.
    "$root/scripts/ctest-on-displays.sh" "$test_jobs" --output-on-failure -j "$test_jobs"
}

# One summary line per stage, and the stages that failed.
summary=()
failed=()

elapsed()
{
    printf '%d min %02d s' $(($1 / 60)) $(($1 % 60))
}

# run_stage <name> <log> <command...>: runs the command with set -e in a
# subshell, its output shown and kept in the log; sets stage_status and
# stage_time.
run_stage()
{
    local name="$1" log="$2"
    shift 2
    echo
    echo "==== $name"
    local start=$SECONDS
    (
        set -e
        "$@"
    ) 2>&1 | tee "$log"
    stage_status=${PIPESTATUS[0]}
    stage_time="$(elapsed $((SECONDS - start)))"
    if ((stage_status != 0)); then
        failed+=("$name")
    fi
}

add_summary()
{
    summary+=("$(printf '%-16s %-7s %s (%s)' "$1" "$2" "$3" "$stage_time")")
}

# tests: CTest's own count, or the step that failed before the tests ran.
run_stage tests "$logs/tests.log" suite
counts="$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$logs/tests.log" | tail -n 1)"
if ((stage_status == 0)); then
    add_summary tests passed "${counts:+${counts#* } tests}"
elif [[ -n "$counts" ]]; then
    add_summary tests FAILED "${counts% *} of ${counts#* } tests failed (listed above the summary)"
else
    add_summary tests FAILED "before the tests ran (configure or build); see $logs/tests.log"
fi

# ThreadSanitizer: the test count, or the sanitizer's own summary line.
run_stage ThreadSanitizer "$logs/tsan.log" scripts/test-tsan.sh
if ((stage_status == 0)); then
    passed="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\.$/\1/p' "$logs/tsan.log" | tail -n 1)"
    add_summary ThreadSanitizer passed "${passed:+$passed concurrency tests}"
else
    reason="$(grep -m 1 -E '^SUMMARY: ThreadSanitizer: |^\[  FAILED  \] [0-9]+ tests?, listed below' "$logs/tsan.log" |
              sed 's/^SUMMARY: //; s/, listed below:$/ failed/; s/^\[  FAILED  \] //')"
    if [[ -z "$reason" ]] && ! grep -q '^\[==========\] Running' "$logs/tsan.log"; then
        reason="before the tests ran (configure or build); see $logs/tsan.log"
    fi
    add_summary ThreadSanitizer FAILED "${reason:-see $logs/tsan.log}"
fi

# fuzz: the fuzzer's count, or the first error it reported.
run_stage fuzz "$logs/fuzz.log" scripts/test-fuzz.sh
fuzzlog="$root/build/fuzz/fuzzer.log"
if ((stage_status == 0)); then
    add_summary fuzz passed "$(sed -n 's/^Fuzz: passed, //p' "$logs/fuzz.log" | tail -n 1)"
elif [[ -f "$fuzzlog" ]]; then
    reason="$(grep -m 1 -o 'runtime error: .*' "$fuzzlog" || grep -m 1 -o '^SUMMARY: .*' "$fuzzlog" ||
              grep -m 1 -o 'ERROR: .*' "$fuzzlog")"
    reason="${reason#SUMMARY: }"
    reason="${reason#ERROR: }"
    add_summary fuzz FAILED "${reason:-the fuzzer failed}; report above, log $fuzzlog"
else
    add_summary fuzz FAILED "before the fuzzer ran (configure or build); see $logs/fuzz.log"
fi

echo
echo "==== Summary"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]} == 0)); then
    echo "Verdict: PASSED: all three stages passed"
    exit 0
fi
echo "Verdict: FAILED: $(printf '%s, ' "${failed[@]}" | sed 's/, $//')"
exit 1
