#!/usr/bin/env bash
# ThreadSanitizer stage: builds the unit tests alone (no bundle, no host) with
# clang and -fsanitize=thread, and runs the suites whose name ends in
# "Concurrency". Called by run-tests.sh after the main suite; needs the
# packages of "scripts/install-deps.sh test" (clang, libclang-rt-14-dev, xvfb).
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of parallel compile jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh
jobs="$(lanternmoth_build_jobs)"
build="$root/build/tsan"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLANTERNMOTH_BUILD_TESTS=ON -DLANTERNMOTH_SANITIZER_BUILD=ON -DLANTERNMOTH_SANITIZER=thread
cmake --build "$build" --target LanternmothTests -j "$jobs"

# Without address randomisation: the sanitizer's fixed memory layout then
# fits on kernels with high mmap entropy too.
norandom=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
fi

cd "$build"
status=0
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" LANTERNMOTH_REQUIRE_DISPLAY=1 \
    xvfb-run -a "${norandom[@]}" ./LanternmothTests --gtest_filter='*Concurrency*' || status=$?
# The test program's status when every test it ran was skipped
# (tests/support/TestProgramExit.h): nothing was checked, so the stage fails.
if ((status == 77)); then
    echo "test-tsan.sh: every concurrency test was skipped" >&2
fi
exit "$status"
