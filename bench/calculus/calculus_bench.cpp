// The derivative of a product of n factors (x + 1)(x + 2)...(x + n), n = 10 to 200: the product
// rule makes n terms of n factors each, so time and result size should grow as n^2. And the
// Taylor polynomial of the three-deep composition exp(sin(ln(1 + x))) about 0 to orders 2 to 10,
// its coefficients carried as truncated series through the composition (differentiating it
// instead doubles the terms with every order).
// Each case reports the result's size in nodes.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "algebra/derivative.h"
#include "algebra/taylor.h"
#include "bench_engine.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/tree_ops.h"
#include "expr_text.h"

namespace {

BenchEngine& TheEngine() {
  static BenchEngine engine({{"x"}});
  return engine;
}

int64_t Nodes(Obj** e) {
  int64_t n = 0;
  TravObj(e, [](Obj**, void* count) { ++*static_cast<int64_t*>(count); }, [](Obj**, void*) {}, &n);
  return n;
}

void BM_DerivativeOfProduct(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  std::ostringstream text;
  for (int64_t k = 1; k <= state.range(0); ++k) text << (k > 1 ? "*" : "") << "(x + " << k << ")";
  ObjHolder product(engine.Read(text.str()));
  int64_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Obj** op = NewUn('p', engine.Read("x"));
    SetDerivVariant(op, 'p');
    Obj** request = nTimes(op, DupObj(product.get()));
    state.ResumeTiming();
    ObjHolder d(sDerivative(request));
    state.PauseTiming();
    size = Nodes(d.get());
    d.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(size);
  state.SetComplexityN(state.range(0));
}

void BM_TaylorOfComposition(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  ObjHolder f(engine.Read("exp(sin(ln(1 + x)))"));
  ObjHolder x(engine.Read("x"));
  int64_t size = 0;
  for (auto _ : state) {
    ObjHolder series(TaylorExpand(DupObj(f.get()), static_cast<int32_t>(state.range(0)) + 1, x.get(), nullptr));
    state.PauseTiming();
    size = Nodes(series.get());
    series.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(size);
}

BENCHMARK(BM_DerivativeOfProduct)->RangeMultiplier(2)->Range(10, 200)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TaylorOfComposition)->DenseRange(2, 10, 2)->Unit(benchmark::kMillisecond);

}  // namespace
