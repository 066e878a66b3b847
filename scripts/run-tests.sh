#!/usr/bin/env bash
# Tests: installs what the tests need, builds the plug-in, its tests and
# benchmarks, runs the whole suite with CTest, then the concurrency tests under
# ThreadSanitizer (scripts/test-tsan.sh) and the state loader under the
# fuzzer for a bounded time (scripts/test-fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/install-deps.sh test

jobs="$(nproc)"
build="$root/build/tests"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANTERNMOTH_BUILD_TESTS=ON
cmake --build "$build" -j "$jobs"

cd "$build"
xvfb-run -a ctest --output-on-failure -j "$jobs"

# The concurrency tests once more, under ThreadSanitizer.
"$root/scripts/test-tsan.sh"

# The state loader under the fuzzer, for a bounded time.
"$root/scripts/test-fuzz.sh"
