// Numeric integration: integrand evaluations and time for the integrals of the closed-form table,
// and a double integral whose inner integral runs at nesting level 2.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/special_reals.h"
#include "numeric/quadrature.h"

namespace {

struct Integral {
  const char* name;
  double (*f)(double);
  double lo, hi;
};

const Integral kTable[] = {
    {"x^2 on [0, 1]", [](double x) { return x * x; }, 0, 1},
    {"sin on [0, pi]", [](double x) { return std::sin(x); }, 0, 3.141592653589793},
    {"1/(1+x^2) on [0, 1]", [](double x) { return 1 / (1 + x * x); }, 0, 1},
    {"cos on [0, 100]", [](double x) { return std::cos(x); }, 0, 100},
    {"x^-2 on [1, inf)", [](double x) { return 1 / (x * x); }, 1, oInfinity},
    {"e^-x on [0, inf)", [](double x) { return std::exp(-x); }, 0, oInfinity},
    {"e^-x^2 on R", [](double x) { return std::exp(-x * x); }, oNegInfinity, oInfinity},
    {"1/(1+x^2) on R", [](double x) { return 1 / (1 + x * x); }, oNegInfinity, oInfinity},
    {"|x-1| on [0, 2]", [](double x) { return std::fabs(x - 1); }, 0, 2},
    {"ln x on [0, 1]", [](double x) { return std::log(x); }, 0, 1},
    {"x^-1/2 on [0, 1]", [](double x) { return 1 / std::sqrt(x); }, 0, 1},
    {"sin(x)/x on [-1, 1]", [](double x) { return std::sin(x) / x; }, -1, 1},
};

void BM_ClosedForms(benchmark::State& state) {
  const Integral& c = kTable[state.range(0)];
  state.SetLabel(c.name);
  int64_t evaluations = 0;
  oQuadSettings settings;
  for (auto _ : state) {
    evaluations = 0;
    cx r = IntegrateLimits([&](double x) {
      ++evaluations;
      return cx{c.f(x), 0};
    }, c.lo, c.hi, settings);
    benchmark::DoNotOptimize(r);
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_ClosedForms)->DenseRange(0, sizeof kTable / sizeof kTable[0] - 1);

// The integral over [0, 1] of the integral over [0, 1] of sin(x y): the inner one with the
// looser factor of level 2.
void BM_DoubleIntegral(benchmark::State& state) {
  int64_t evaluations = 0;
  oQuadSettings outer, inner;
  inner.factor = kNumIntDefaultTolerances[1];
  for (auto _ : state) {
    evaluations = 0;
    cx r = IntegrateLimits([&](double x) {
      return IntegrateLimits([&](double y) {
        ++evaluations;
        return cx{std::sin(x * y), 0};
      }, 0, 1, inner);
    }, 0, 1, outer);
    benchmark::DoNotOptimize(r);
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_DoubleIntegral);

}  // namespace
