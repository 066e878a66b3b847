#!/usr/bin/env bash
# AddressSanitizer stage: builds the plug-in's bundle and the whole test suite
# (unit and end-to-end tests) with clang and -fsanitize=address,undefined in
# build/asan, and runs the suite with CTest, each running test on an Xvfb
# display of its own. AddressSanitizer brings LeakSanitizer, which checks each
# test's process as it ends; any report fails the test. Not a stage of
# run-tests.sh (it takes a while): run it by hand. Needs the packages of
# "scripts/install-deps.sh test" (clang, libclang-rt-14-dev, xvfb).
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of parallel compile jobs,
# CTEST_PARALLEL_LEVEL the number of tests at once; CTest arguments given to
# this script are passed on (for example -R Preset).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/jobs.sh
jobs="$(lanternmoth_build_jobs)"
test_jobs="$(lanternmoth_test_jobs)"
build="$root/build/asan"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLANTERNMOTH_BUILD_TESTS=ON -DLANTERNMOTH_SANITIZER_BUILD=ON -DLANTERNMOTH_SANITIZER=address,undefined \
    -DLANTERNMOTH_SANITIZER_BUNDLE=ON
cmake --build "$build" -j "$jobs"

# Every report ends the process with an error (the build makes no check
# recoverable); halt_on_error says so to the runtime too.
export ASAN_OPTIONS="detect_stack_use_after_return=1 strict_init_order=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
cd "$build"
"$root/scripts/ctest-on-displays.sh" "$test_jobs" -j "$test_jobs" --output-on-failure "$@"
