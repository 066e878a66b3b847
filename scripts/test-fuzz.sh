#!/usr/bin/env bash
# Fuzz stage: builds the state loader's libFuzzer target (clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer) in its own build folder and
# runs it for a bounded time on the committed seed corpus of saved states and
# presets. A crash, a sanitizer report, a leak, an input that runs longer than
# 10 s or an accepted input without a complete 41-parameter tree fails it.
#
#     scripts/test-fuzz.sh                         # 90 s
#     LANTERNMOTH_FUZZ_SECONDS=600 scripts/test-fuzz.sh
#
# The fuzzer's own output (thousands of progress lines) goes to
# build/fuzz/fuzzer.log; when it fails, the report is printed from there.
# Inputs that fail are kept in build/fuzz/artifacts; replay one with
#     build/fuzz/StateLoaderFuzzer build/fuzz/artifacts/<file>
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of parallel compile jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh
jobs="$(lanternmoth_build_jobs)"

seconds="${LANTERNMOTH_FUZZ_SECONDS:-90}"
build="$root/build/fuzz"
log="$build/fuzzer.log"
rm -f "$log"

cmake -S engine/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" -j "$jobs"

# New inputs go to a scratch copy, so the committed corpus stays as it is.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r engine/fuzz/corpus "$work/corpus"
mkdir -p "$build/artifacts"

echo "Fuzzing the state loader for $seconds s (output: $log)"
export UBSAN_OPTIONS="print_stacktrace=1"
status=0
"$build/StateLoaderFuzzer" "$work/corpus" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=300000 \
    -dict=engine/fuzz/state.dict -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
    >"$log" 2>&1 || status=$?

if ((status == 0)); then
    inputs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    echo "Fuzz: passed, ${inputs:-an unknown number of} inputs in $seconds s"
    exit 0
fi

# The report starts at the first error line (a sanitizer's report ends in a
# long shadow-memory map); the log's last lines name the input kept.
echo "Fuzz: FAILED (exit status $status); from $log:"
first="$(grep -n -m 1 -E 'ERROR: |runtime error:|^ALARM:|^==[0-9]+== ?WARNING' "$log" | cut -d: -f1 || true)"
if [[ -n "$first" ]]; then
    last="$(wc -l <"$log")"
    if ((first + 52 >= last)); then
        sed -n "${first},\$p" "$log"
    else
        sed -n "${first},$((first + 39))p" "$log"
        echo "[...]"
        tail -n 12 "$log"
    fi
else
    tail -n 40 "$log"
fi
echo "Failing inputs are kept in $build/artifacts; replay one with $build/StateLoaderFuzzer <file>"
exit "$status"
