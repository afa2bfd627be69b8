// The renderer's cases on their own, with Google Benchmark's flags and output.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
