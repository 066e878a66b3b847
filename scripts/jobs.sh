# shellcheck shell=bash
# Sourced by the other scripts: how many jobs to run in parallel.
# CMAKE_BUILD_PARALLEL_LEVEL when set (the variable CMake itself reads), else
# one per processor. CTEST_PARALLEL_LEVEL, when set, overrides it for CTest.

lanternmoth_build_jobs()
{
    local jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-}"
    if [[ -z "$jobs" ]]; then
        nproc
    elif [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
        echo "$jobs"
    else
        echo "CMAKE_BUILD_PARALLEL_LEVEL must be a whole number above 0, not \"$jobs\"" >&2
        return 1
    fi
}

lanternmoth_test_jobs()
{
    local jobs="${CTEST_PARALLEL_LEVEL:-}"
    if [[ -z "$jobs" ]]; then
        lanternmoth_build_jobs
    elif [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
        echo "$jobs"
    else
        echo "CTEST_PARALLEL_LEVEL must be a whole number above 0, not \"$jobs\"" >&2
        return 1
    fi
}
