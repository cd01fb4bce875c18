// Factoring on the engine as the program starts it: FactorPoly of the expanded product of x - k,
// k = 3 .. n + 2 (no root +-1 or +-2, so the numeric path runs, without a question), n = 5 to
// 12; partial fractions of 1/((x - 1)...(x - n)), n = 2 to 8; FactorReal of the prime
// 2^53 - 111. Inputs are read once; each run works on an untimed copy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "algebra/algebra_hooks.h"
#include "algebra/expand.h"
#include "algebra/factoring.h"
#include "algebra/partial_fractions.h"
#include "algebra/poly_roots.h"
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

void BM_FactorPolyNumeric(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  int32_t n = static_cast<int32_t>(state.range(0));
  AutoSimplifyMode = 1;
  ObjHolder p(Expand(engine.Read(Product(3, n + 2))));
  AutoSimplifyMode = 0;
  ObjHolder x(engine.Read("x"));
  for (auto _ : state) {
    state.PauseTiming();
    Obj** copy = DupObj(p.get());
    state.ResumeTiming();
    Obj** result = nullptr;
    int16_t code = oCatchError([&] {
      PolynomialVarGuard guard;
      ChoosePolynomialVar(x.get());
      result = FactorPoly(copy);
    });
    if (code != 0) {
      Report(state, code);
      break;
    }
    state.PauseTiming();
    DisposeObj(result);
    state.ResumeTiming();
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

BENCHMARK(BM_FactorPolyNumeric)->DenseRange(5, 12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartialFractions)->DenseRange(2, 8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorRealPrime)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
