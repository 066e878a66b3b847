if(NOT benchmark_FOUND OR LANTERNMOTH_SANITIZER_BUILD)
    return()
endif()

# LANTERNMOTH_BENCHMARK_SOURCES comes from Sources.cmake.
# The benchmarks run in a temporary HOME of their own, as the tests do.
add_executable(LanternmothBenchmarks ${LANTERNMOTH_BENCHMARK_SOURCES} "${CMAKE_SOURCE_DIR}/tests/support/TempHome.cpp")
find_package(X11 REQUIRED)
target_link_libraries(LanternmothBenchmarks PRIVATE LanternmothCore benchmark::benchmark X11::X11)
lanternmoth_apply_flags(LanternmothBenchmarks)
# The host's view of opening the editor runs the open-time tool on the bundle.
target_compile_definitions(LanternmothBenchmarks PRIVATE
    "LANTERNMOTH_OPEN_TIME_TOOL=\"$<TARGET_FILE:LanternmothOpenTime>\""
    "LANTERNMOTH_BUILT_BUNDLE=\"$<TARGET_FILE_DIR:Lanternmoth_VST3>/../..\"")
add_dependencies(LanternmothBenchmarks LanternmothOpenTime)

# A short smoke run keeps the benchmark building and running; the figures
# themselves come from a full run (see README).
add_test(NAME BenchmarkSmoke COMMAND LanternmothBenchmarks --benchmark_min_time=0.01 --benchmark_filter=Default|EveryStageOn)
set_tests_properties(BenchmarkSmoke PROPERTIES LABELS benchmark TIMEOUT 300)
