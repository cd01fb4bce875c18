// One simplification pass over long sums: N unlike terms (x^1 + ... + x^N) and N like terms
// (1*x + 2*x + ... + N*x). Sorting, combining and rebuilding should grow as n log n.
#include <benchmark/benchmark.h>

#include <string>

#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/simplify.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "expr_text.h"

namespace {

struct Setting {
  Obj** theory = nullptr;
  Setting() {
    SetObjDebugMoves(false);
    InstallTestStatementHooks();
    InitAlgebraTables();
    AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
    theory = NewTestMainTheory({{"x"}});
    MainTheory = TheTheory = theory;
  }
};

Setting& Env() {
  static Setting setting;
  return setting;
}

Obj** Read(const std::string& text) {
  ExprReadOptions options;
  options.theory = Env().theory;
  options.encodeNumbers = true;
  return ReadExpr(text, options);
}

std::string Terms(int64_t n, bool like) {
  std::string text;
  for (int64_t k = 1; k <= n; ++k) {
    if (k > 1) text += " + ";
    text += like ? std::to_string(k) + "*x" : "x^" + std::to_string(k);
  }
  return text;
}

void PassOver(benchmark::State& state, bool like) {
  Obj** sum = Read(Terms(state.range(0), like));
  for (auto _ : state) {
    state.PauseTiming();
    Obj** copy = DupObjQuiet(sum);
    state.ResumeTiming();
    Obj** result = Simplify(copy);
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    DisposeObjQuiet(result);
    state.ResumeTiming();
  }
  DisposeObjQuiet(sum);
  state.SetComplexityN(state.range(0));
}

void BM_SimplifyUnlikeTerms(benchmark::State& state) { PassOver(state, false); }
void BM_SimplifyLikeTerms(benchmark::State& state) { PassOver(state, true); }

BENCHMARK(BM_SimplifyUnlikeTerms)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();
BENCHMARK(BM_SimplifyLikeTerms)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

}  // namespace
