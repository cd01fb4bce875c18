// Stepping of initial-value problems: Runge-Kutta over 1, 4 and 8 equations and 10^3 to 10^5
// points, with slopes as cheap as they come, so the time is the stepping's own.
#include <benchmark/benchmark.h>

#include <vector>

#include "numeric/ode.h"

namespace {

// y_j' = y_(j+1) - y_(j-1) around a ring of N equations (for N = 1 the slope is 0): every slope
// reads two other values, as coupled equations do.
void BM_RungeKutta(benchmark::State& state) {
  const auto N = static_cast<int32_t>(state.range(0));
  const auto n = static_cast<int32_t>(state.range(1));
  std::vector<double> start(static_cast<size_t>(N));
  for (int32_t j = 0; j < N; ++j) start[static_cast<size_t>(j)] = 1.0 / (j + 1);
  int64_t slopes = 0;
  double last = 0;
  for (auto _ : state) {
    slopes = 0;
    SolveODE(
        kOdeRungeKutta, 0, 1e-3, n, start,
        [&](double, const double* y, double* s) {
          ++slopes;
          for (int32_t j = 0; j < N; ++j) s[j] = y[(j + 1) % N] - y[(j + N - 1) % N];
        },
        [&](int32_t, const double* v) { last = v[0]; });
    benchmark::DoNotOptimize(last);
  }
  state.counters["slope calls"] = static_cast<double>(slopes);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RungeKutta)->ArgsProduct({{1, 4, 8}, {1000, 10000, 100000}});

}  // namespace
