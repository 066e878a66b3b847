#include <benchmark/benchmark.h>
static void Default (benchmark::State& s) { for (auto _ : s) {} }
BENCHMARK (Default);
BENCHMARK_MAIN();
