// Numeric integration: integrand evaluations, error and time for a suite of twelve integrals
// (smooth, oscillatory, infinite ranges, endpoint singularities) and one with a kink inside, at
// the default tolerance 1e-8,
// and a double integral whose inner integral runs at nesting level 2. The suite's integrands and
// values are those of quadrature_vs_quadpack.py, which runs this program beside QUADPACK (scipy)
// and prints both with the ratios.
#include <benchmark/benchmark.h>

#include <cmath>

#include "numeric/quadrature.h"

namespace {

struct Integral {
  const char* name;
  double (*f)(double);
  double lo, hi;
  double value;
};

const double kInf = INFINITY;
const double kPi = 3.14159265358979323846;

const Integral kSuite[] = {
    {"x^2 on [0, 1]", [](double x) { return x * x; }, 0, 1, 1.0 / 3},
    {"1/(1+x^2) on [0, 1]", [](double x) { return 1 / (1 + x * x); }, 0, 1, kPi / 4},
    {"x^1/2 on [0, 1]", [](double x) { return std::sqrt(x); }, 0, 1, 2.0 / 3},
    {"sin(x)/x on [-1, 1]", [](double x) { return x == 0 ? 1 : std::sin(x) / x; }, -1, 1, 1.8921661407343660},
    {"cos on [0, 100]", [](double x) { return std::cos(x); }, 0, 100, -0.50636564110975879},
    {"x sin(50x) on [0, pi]", [](double x) { return x * std::sin(50 * x); }, 0, kPi, -kPi / 50},
    {"e^-x on [0, inf)", [](double x) { return std::exp(-x); }, 0, kInf, 1},
    {"e^-x^2 on R", [](double x) { return std::exp(-x * x); }, -kInf, kInf, 1.7724538509055160},
    {"1/(1+x^2) on R", [](double x) { return 1 / (1 + x * x); }, -kInf, kInf, kPi},
    {"x^-2 on [1, inf)", [](double x) { return 1 / (x * x); }, 1, kInf, 1},
    {"ln x on [0, 1]", [](double x) { return std::log(x); }, 0, 1, -1},
    {"x^-1/2 on [0, 1]", [](double x) { return 1 / std::sqrt(x); }, 0, 1, 2},
    // Not one of the suite's twelve: a kink inside, where the estimate is verified by halving.
    {"|x-1| on [0, 2]", [](double x) { return std::fabs(x - 1); }, 0, 2, 1},
};

void BM_Suite(benchmark::State& state) {
  const Integral& c = kSuite[state.range(0)];
  state.SetLabel(c.name);
  oQuadSettings settings;
  oQuadResult r;
  for (auto _ : state) {
    r = Integrate([&](double x) { return cx{c.f(x), 0}; }, c.lo, c.hi, settings);
    benchmark::DoNotOptimize(r);
  }
  state.counters["evaluations"] = r.evaluations;
  state.counters["error"] = std::fabs(r.value.re - c.value);
  state.counters["estimate"] = r.error;
  state.counters["met"] = r.met ? 1 : 0;
}
BENCHMARK(BM_Suite)->DenseRange(0, sizeof kSuite / sizeof kSuite[0] - 1);

// The integral over [0, 1] of the integral over [0, 1] of sin(x y): the inner one with the
// looser tolerance of level 2.
void BM_DoubleIntegral(benchmark::State& state) {
  int64_t evaluations = 0;
  oQuadSettings outer, inner;
  inner.tolerance = kNumIntDefaultTolerances[1];
  for (auto _ : state) {
    evaluations = 0;
    oQuadResult r = Integrate([&](double x) {
      return Integrate([&](double y) {
        ++evaluations;
        return cx{std::sin(x * y), 0};
      }, 0, 1, inner).value;
    }, 0, 1, outer);
    benchmark::DoNotOptimize(r);
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_DoubleIntegral);

}  // namespace
