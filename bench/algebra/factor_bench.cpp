// Factoring on the engine as the program starts it, beside GiNaC in the same binary: Factor (as
// the command runs it) of the expanded product of x - k, k = 3 .. d + 2, d = 4 to 16, against
// GiNaC's factor of the same polynomial, each run timing both and reporting their ratio (ours
// over GiNaC's); partial fractions of 1/((x - 1)...(x - n)), n = 2 to 8; FactorReal of the
// prime 2^53 - 111. Inputs are read once; each run works on an untimed copy.
#include <benchmark/benchmark.h>

#include <ginac/ginac.h>

#include <chrono>

#include <cstdint>
#include <string>

#include "algebra/algebra_hooks.h"
#include "algebra/expand.h"
#include "algebra/factoring.h"
#include "algebra/partial_fractions.h"
#include "algebra/polynomial.h"
#include "algebra/simplify.h"
#include "algebra/symbolic_matrix.h"
#include "bench_engine.h"
#include "core/errors.h"
#include "expr/tree_ops.h"

namespace {

BenchEngine& TheEngine() {
  static BenchEngine engine({{"x"}});
  oAlgebraHooks& a = AlgebraHooks();
  a.ExpMatrix = ExpMatrix;
  a.InvertMatrix = [](Obj** m) {
    ObjHolder held(m);
    return InvertMatrix(m, false);
  };
  // Partial fractions of four or more factors ask first: answered yes once and for all.
  AlwaysPartialFractions = 1;
  return engine;
}

std::string Product(int32_t from, int32_t to) {
  std::string t;
  for (int32_t k = from; k <= to; ++k) t += (t.empty() ? "(x - " : "*(x - ") + std::to_string(k) + ")";
  return t;
}

void Report(benchmark::State& state, int16_t code) {
  oDropError();
  state.SkipWithError(("error " + std::to_string(code)).c_str());
}

// Factor of the expanded product, ours and GiNaC's in turn in each run; the figures are the
// mean time of each and their ratio.
void BM_FactorVsGiNaC(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  BenchEngine& engine = TheEngine();
  int32_t d = static_cast<int32_t>(state.range(0));
  AutoSimplifyMode = 1;
  ObjHolder p(Expand(engine.Read(Product(3, d + 2))));
  GiNaC::symbol x("x");
  GiNaC::ex product = 1;
  for (int32_t k = 3; k <= d + 2; ++k) product *= x - k;
  GiNaC::ex expanded = product.expand();
  double ours = 0, theirs = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    Obj** copy = DupObj(p.get());
    Obj** result = nullptr;
    Clock::time_point start = Clock::now();
    AutoSimplifyMode = 0;
    int16_t code = oCatchError([&] { result = Factor(copy); });
    AutoSimplifyMode = 1;
    Clock::time_point middle = Clock::now();
    GiNaC::ex factored = GiNaC::factor(expanded);
    benchmark::DoNotOptimize(factored);
    Clock::time_point end = Clock::now();
    if (code != 0) {
      Report(state, code);
      break;
    }
    DisposeObj(result);
    ours += std::chrono::duration<double>(middle - start).count();
    theirs += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    ++runs;
  }
  if (runs > 0) {
    state.counters["ours_us"] = 1e6 * ours / static_cast<double>(runs);
    state.counters["ginac_us"] = 1e6 * theirs / static_cast<double>(runs);
    state.counters["ratio"] = ours / theirs;
  }
}

void BM_PartialFractions(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  int32_t n = static_cast<int32_t>(state.range(0));
  AutoSimplifyMode = 1;
  ObjHolder d(engine.Read(Product(1, n)));
  ObjHolder one(engine.Read("1"));
  for (auto _ : state) {
    state.PauseTiming();
    Obj** top = DupObj(one.get());
    Obj** bottom = DupObj(d.get());
    state.ResumeTiming();
    Obj** result = nullptr;
    int16_t code = oCatchError([&] { result = PartialFractions(top, bottom); });
    if (code != 0 || result == nullptr) {
      if (code == 0) state.SkipWithError("not split");
      else Report(state, code);
      break;
    }
    state.PauseTiming();
    DisposeObj(result);
    state.ResumeTiming();
  }
}

void BM_FactorRealPrime(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  ObjHolder r(engine.Read("9007199254740881.0"));
  for (auto _ : state) {
    Obj** result = nullptr;
    int16_t code = oCatchError([&] { result = FactorReal(DupObj(r.get())); });
    if (code != 0) {
      Report(state, code);
      break;
    }
    DisposeObj(result);
  }
}

BENCHMARK(BM_FactorVsGiNaC)->DenseRange(4, 16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartialFractions)->DenseRange(2, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorRealPrime)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
