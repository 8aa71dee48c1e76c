// The benchmark program: one file per topic, all linked into quenda-bench.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
