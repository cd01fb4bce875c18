// Simplify of long sums, beside GiNaC doing the same collection in the same binary:
// n unlike terms (x^1 + ... + x^n), n like terms (1*x + 2*x + ... + n*x) and n terms over 70
// monomials (k*x^(1 + k mod 70)), for n = 1,000, 10,000 and 30,000. Sorting, combining and
// rebuilding should grow as n log n.
//
// Our side: Simplify of a copy of the sum read from text (the copy and the disposal of the
// result are not timed). GiNaC side: the terms are built beforehand as evaluated products and
// powers; the timed step constructs the sum from them, whose automatic evaluation flattens it,
// collects like terms (adding their numeric coefficients) and puts the terms in its canonical
// order. Both end with one term per distinct monomial.
#include <benchmark/benchmark.h>

#include <ginac/ginac.h>

#include <sstream>
#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/simplify.h"
#include "core/memory.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "expr_text.h"

namespace {

enum class Sum { kUnlike, kLike, kMonomials70 };

// The coefficient and power of term k (counting from 1).
struct Term {
  int64_t coefficient, power;
};
Term TermOf(Sum sum, int64_t k) {
  switch (sum) {
    case Sum::kUnlike: return {1, k};
    case Sum::kLike: return {k, 1};
    case Sum::kMonomials70: return {k, 1 + k % 70};
  }
  return {0, 0};
}

std::string SumText(Sum sum, int64_t n) {
  std::ostringstream text;
  for (int64_t k = 1; k <= n; ++k) {
    Term t = TermOf(sum, k);
    if (k > 1) text << " + ";
    if (t.coefficient != 1) text << t.coefficient << '*';
    text << 'x';
    if (t.power != 1) text << '^' << t.power;
  }
  return text.str();
}

// Each case starts from a fresh object heap and fresh tables, so that its figure does not depend
// on what the cases before it left in the heap.
struct Setting {
  Obj** theory = nullptr;
  Setting() {
    mResetMemory();
    ResetObjHandles();
    mInitMemory();
    ResetObjTables();
    ResetErrorNObj();
    SetObjDebugMoves(false);
    InstallTestStatementHooks();
    ResetAlgebraTables();
    InitAlgebraTables();
    AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
    theory = NewTestMainTheory({{"x"}});
    MainTheory = TheTheory = theory;
  }
  ~Setting() {
    MainTheory = TheTheory = nullptr;
    DisposeObj(theory);
    ResetErrorNObj();
    ResetAlgebraTables();
    ResetAlgebraHooks();
    mResetMemory();
    ResetObjHandles();
  }
  Obj** Read(const std::string& text) const {
    ExprReadOptions options;
    options.theory = theory;
    options.encodeNumbers = true;
    return ReadExpr(text, options);
  }
};

void Ours(benchmark::State& state, Sum kind) {
  Setting setting;
  Obj** sum = setting.Read(SumText(kind, state.range(0)));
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

void Theirs(benchmark::State& state, Sum kind) {
  GiNaC::symbol x("x");
  GiNaC::exvector terms;
  for (int64_t k = 1; k <= state.range(0); ++k) {
    Term t = TermOf(kind, k);
    terms.push_back(GiNaC::numeric(t.coefficient) * GiNaC::pow(x, GiNaC::numeric(t.power)));
  }
  for (auto _ : state) {
    GiNaC::ex result = GiNaC::add(terms);
    benchmark::DoNotOptimize(result);
  }
  state.SetComplexityN(state.range(0));
}

void BM_SimplifyUnlikeTerms(benchmark::State& state) { Ours(state, Sum::kUnlike); }
void BM_SimplifyLikeTerms(benchmark::State& state) { Ours(state, Sum::kLike); }
void BM_Simplify70Monomials(benchmark::State& state) { Ours(state, Sum::kMonomials70); }
void BM_GiNaCUnlikeTerms(benchmark::State& state) { Theirs(state, Sum::kUnlike); }
void BM_GiNaCLikeTerms(benchmark::State& state) { Theirs(state, Sum::kLike); }
void BM_GiNaC70Monomials(benchmark::State& state) { Theirs(state, Sum::kMonomials70); }

#define SUM_SIZES ->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_SimplifyUnlikeTerms) SUM_SIZES;
BENCHMARK(BM_GiNaCUnlikeTerms) SUM_SIZES;
BENCHMARK(BM_SimplifyLikeTerms) SUM_SIZES;
BENCHMARK(BM_GiNaCLikeTerms) SUM_SIZES;
BENCHMARK(BM_Simplify70Monomials) SUM_SIZES;
BENCHMARK(BM_GiNaC70Monomials) SUM_SIZES;

}  // namespace
