// The derivative of a product of n factors (x + 1)(x + 2)...(x + n), n = 10 to 200: the product
// rule makes n terms of n factors each, so time and result size should grow as n^2. And the
// Taylor polynomial of the three-deep composition exp(sin(ln(1 + x))) about 0 to orders 2 to 10,
// its coefficients carried as truncated series through the composition (differentiating it
// instead doubles the terms with every order).
// The same for sec(cosh(x + 1)) ln(x + 3)/(x + 2), whose reciprocal function is carried too.
// Each case reports the result's size in nodes.
// And the derivative of the same product with the result simplified, as Simplify of the
// derivative operator times the product does it, beside GiNaC's diff() of the product in the
// same binary (its result is evaluated, so in canonical form as ours is); the case prints
// GiNaC's time (peer_ms) and the ratio ours / GiNaC's.
#include <benchmark/benchmark.h>

#include <ginac/ginac.h>

#include <sstream>
#include <string>

#include "algebra/derivative.h"
#include "algebra/taylor.h"
#include "bench_engine.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "algebra/simplify.h"
#include "peer_ratio.h"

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

void TaylorOf(benchmark::State& state, const char* text) {
  BenchEngine& engine = TheEngine();
  ObjHolder f(engine.Read(text));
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

void BM_TaylorOfComposition(benchmark::State& state) { TaylorOf(state, "exp(sin(ln(1 + x)))"); }

void BM_TaylorOfReciprocalComposition(benchmark::State& state) {
  TaylorOf(state, "sec(cosh(x + 1))*ln(x + 3)/(x + 2)");
}

void BM_DerivativeOfProductSimplified(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  std::ostringstream text;
  for (int64_t k = 1; k <= state.range(0); ++k) text << (k > 1 ? "*" : "") << "(x + " << k << ")";
  ObjHolder product(engine.Read(text.str()));
  GiNaC::symbol x("x");
  GiNaC::ex peerProduct = 1;
  for (int64_t k = 1; k <= state.range(0); ++k) peerProduct = peerProduct * (x + GiNaC::numeric(k));
  PeerRatio ratio;
  int64_t terms = 0;
  size_t peerTerms = 0;
  for (auto _ : state) {
    Obj** op = NewUn('p', engine.Read("x"));
    SetDerivVariant(op, 'p');
    Obj** request = nTimes(op, DupObj(product.get()));
    Obj** d = nullptr;
    ratio.Ours([&] { d = Simplify(request); });
    terms = (*d)->type == '+' ? (*d)->count : 1;
    DisposeObj(d);
    ratio.Peer([&] {
      GiNaC::ex peer = peerProduct.diff(x);
      peerTerms = GiNaC::is_a<GiNaC::add>(peer) ? peer.nops() : 1;
    });
    ratio.Next(state);
  }
  if (terms != static_cast<int64_t>(peerTerms))
    state.SetLabel("WRONG: " + std::to_string(terms) + " terms, GiNaC " + std::to_string(peerTerms));
  ratio.Report(state);
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_DerivativeOfProductSimplified)
    ->RangeMultiplier(2)
    ->Range(10, 200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_DerivativeOfProduct)->RangeMultiplier(2)->Range(10, 200)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TaylorOfComposition)->DenseRange(2, 10, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaylorOfReciprocalComposition)->DenseRange(2, 10, 2)->Unit(benchmark::kMillisecond);

}  // namespace
