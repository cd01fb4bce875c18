// Numeric tables: 100,000 rows written as text and read back, and 10^6 interpolations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory.h"
#include "expr/handlers.h"
#include "expr/tree_ops.h"
#include "numeric/tables.h"

namespace {

constexpr int32_t kRows = 100000;

// Row i holds sin(0.001 i), matching the start 0 and step 0.001 handed to NewR1Table, so the rows
// run from x = 0 to 99.999. Each benchmark builds its own table and disposes of it after the loop.
Obj** SineTable() {
  mInitMemory();
  // A table keeps no cached picture here.
  ExprHooks().DePxCache = [](Obj**) {};
  std::vector<double> v(kRows);
  for (int32_t i = 0; i < kRows; ++i) v[i] = std::sin(0.001 * i);
  return NewR1Table(0, 0.001, kRows, v.data());
}

void BM_WriteTable(benchmark::State& state) {
  Obj** t = SineTable();
  for (auto _ : state) benchmark::DoNotOptimize(TableText(t));
  DisposeObj(t);
}
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);

void BM_ReadTable(benchmark::State& state) {
  Obj** t = SineTable();
  const std::string text = TableText(t);
  for (auto _ : state) {
    // Every pass reads the same text into the same table, which already holds those rows.
    ReadTableText(t, text.data(), static_cast<int32_t>(text.size()));
    benchmark::DoNotOptimize(TableValues(t));
  }
  DisposeObj(t);
}
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond);

void BM_Interpolate(benchmark::State& state) {
  Obj** t = SineTable();
  for (auto _ : state) {
    double sum = 0;
    // The largest argument is 0.0000997 * 999999, about 99.7, still inside the table. The step is
    // about a tenth of a row, so some ten successive lookups fall between the same two rows.
    for (int32_t k = 0; k < 1000000; ++k) sum += TableInterpolate(t, 0.0000997 * k).re;
    benchmark::DoNotOptimize(sum);
  }
  DisposeObj(t);
}
BENCHMARK(BM_Interpolate)->Unit(benchmark::kMillisecond);

}  // namespace
