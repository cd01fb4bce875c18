// The classic expansion test: (x + y + z + 1)^n * ((x + y + z + 1)^n + 1) multiplied out, for
// n = 5, 10, 15 and 20, beside GiNaC doing the same expansion in the same binary. The result has
// one term per monomial of total degree at most 2n in three variables, C(2n + 3, 3) terms:
// 286, 1,771, 5,456 and 12,341. Every case checks its term count and fits its time against it.
//
// Our side: Expand with automatic simplification on, as the commands run it, on a copy of the
// product read from text, on the engine as the program starts it. The large-expansion question
// the program would ask in a dialog is answered yes by the set-up (the copy and the disposal of
// the result are not timed). GiNaC side: expand() of the same product built from symbols.
#include <benchmark/benchmark.h>

#include <ginac/ginac.h>

#include <cstdint>
#include <string>

#include "algebra/algebra_hooks.h"
#include "algebra/expand.h"
#include "algebra/simplify.h"
#include "bench_engine.h"
#include "core/errors.h"
#include "expr/tree_ops.h"

namespace {

// Yes to every large-expansion question, in place of the dialog; automatic simplification on.
BenchEngine& TheEngine() {
  static BenchEngine engine({{"x"}, {"y"}, {"z"}});
  AlgebraHooks().AskConfirmation = [](Obj**, uint8_t*, uint8_t) -> int32_t { return 1; };
  AutoSimplifyMode = 1;
  return engine;
}

// C(2n + 3, 3): the monomials in x, y, z of degree at most 2n.
int64_t ExpectedTerms(int64_t n) {
  int64_t m = 2 * n + 3;
  return m * (m - 1) * (m - 2) / 6;
}

void BM_ExpandFateman(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  int64_t n = state.range(0);
  std::string p = "(x + y + z + 1)^" + std::to_string(n);
  ObjHolder product(engine.Read(p + "*(" + p + " + 1)"));
  ExpandBigThings = 0;
  int64_t terms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Obj** copy = DupObj(product.get());
    state.ResumeTiming();
    Obj** result = nullptr;
    int16_t code = oCatchError([&] { result = Expand(copy); });
    state.PauseTiming();
    if (code != 0) {
      oDropError();
      state.SkipWithError(("Expand raised error " + std::to_string(code)).c_str());
      break;
    }
    terms = (*result)->type == '+' ? (*result)->count : 1;
    DisposeObj(result);
    state.ResumeTiming();
  }
  // A wrong count is shown beside the time rather than dropping the figure.
  if (terms != ExpectedTerms(n) && !state.error_occurred())
    state.SetLabel("WRONG: expected " + std::to_string(ExpectedTerms(n)) + " terms");
  state.counters["terms"] = static_cast<double>(terms);
  state.SetComplexityN(ExpectedTerms(n));
}

void BM_GiNaCFateman(benchmark::State& state) {
  GiNaC::symbol x("x"), y("y"), z("z");
  int64_t n = state.range(0);
  GiNaC::ex p = GiNaC::pow(x + y + z + 1, GiNaC::numeric(n));
  GiNaC::ex product = p * (p + 1);
  size_t terms = 0;
  for (auto _ : state) {
    GiNaC::ex result = product.expand();
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    terms = GiNaC::is_a<GiNaC::add>(result) ? result.nops() : 1;
    state.ResumeTiming();
  }
  if (static_cast<int64_t>(terms) != ExpectedTerms(n))
    state.SkipWithError(("expected " + std::to_string(ExpectedTerms(n)) + " terms, got " + std::to_string(terms)).c_str());
  state.counters["terms"] = static_cast<double>(terms);
  state.SetComplexityN(ExpectedTerms(n));
}

#define FATEMAN_SIZES ->Arg(5)->Arg(10)->Arg(15)->Arg(20)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_ExpandFateman) FATEMAN_SIZES;
BENCHMARK(BM_GiNaCFateman) FATEMAN_SIZES;

}  // namespace
