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
# Inputs that fail are kept in build/fuzz/artifacts; replay one with
#     build/fuzz/StateLoaderFuzzer build/fuzz/artifacts/<file>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

seconds="${LANTERNMOTH_FUZZ_SECONDS:-90}"
build="$root/build/fuzz"

cmake -S engine/fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build" -j "$(nproc)"

# New inputs go to a scratch copy, so the committed corpus stays as it is.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r engine/fuzz/corpus "$work/corpus"
mkdir -p "$build/artifacts"

export UBSAN_OPTIONS="print_stacktrace=1"
"$build/StateLoaderFuzzer" "$work/corpus" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=300000 \
    -dict=engine/fuzz/state.dict -artifact_prefix="$build/artifacts/" -print_final_stats=1
