// The transform of 2^10 to 2^20 complex values (the largest a table may have). fourier_vs_numpy.py
// runs it beside numpy.fft.fft on the same values and prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "numeric/fourier.h"

namespace {

void BM_Fourier1(benchmark::State& state) {
  const int32_t N = static_cast<int32_t>(state.range(0));
  std::vector<double> data(2 * static_cast<size_t>(N) + 2);
  for (auto _ : state) {
    state.PauseTiming();
    for (int32_t k = 1; k <= 2 * N; ++k) data[k] = std::sin(0.37 * k);
    state.ResumeTiming();
    Fourier1(data.data(), N, +1);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetComplexityN(N);
}
BENCHMARK(BM_Fourier1)->RangeMultiplier(2)->Range(1 << 10, 1 << 20)->Complexity(benchmark::oNLogN);

}  // namespace
