// Simplify of long sums, beside GiNaC doing the same collection in the same binary:
// n unlike terms (x^1 + ... + x^n), n like terms (1*x + 2*x + ... + n*x), n terms over 70
// monomials (k*x^(1 + k mod 70)) and n terms in two variables (k*x^a*y^b with a = 1 + k mod 100
// and b = 1 + (k div 100) mod 100: 10,000 distinct monomials), for n = 1,000, 2,000, 10,000 and
// 30,000. Sorting, combining and rebuilding should grow as n log n. Each case prints GiNaC's
// time (peer_ms) and the ratio ours / GiNaC's, both sides timed in every iteration.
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
#include "peer_ratio.h"

namespace {

enum class Sum { kUnlike, kLike, kMonomials70, kTwoVariables };

// The coefficient and the powers of x and y of term k (counting from 1).
struct Term {
  int64_t coefficient, power, powerOfY;
};
Term TermOf(Sum sum, int64_t k) {
  switch (sum) {
    case Sum::kUnlike: return {1, k, 0};
    case Sum::kLike: return {k, 1, 0};
    case Sum::kMonomials70: return {k, 1 + k % 70, 0};
    case Sum::kTwoVariables: return {k, 1 + k % 100, 1 + (k / 100) % 100};
  }
  return {0, 0, 0};
}

std::string SumText(Sum sum, int64_t n) {
  std::ostringstream text;
  for (int64_t k = 1; k <= n; ++k) {
    Term t = TermOf(sum, k);
    if (k > 1) text << " + ";
    if (t.coefficient != 1) text << t.coefficient << '*';
    text << 'x';
    if (t.power != 1) text << '^' << t.power;
    if (t.powerOfY != 0) text << "*y^" << t.powerOfY;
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
    theory = NewTestMainTheory({{"x"}, {"y"}});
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

// Both sides on the same sum in every iteration.
void Both(benchmark::State& state, Sum kind) {
  Setting setting;
  Obj** sum = setting.Read(SumText(kind, state.range(0)));
  GiNaC::symbol x("x"), y("y");
  GiNaC::exvector terms;
  for (int64_t k = 1; k <= state.range(0); ++k) {
    Term t = TermOf(kind, k);
    terms.push_back(GiNaC::numeric(t.coefficient) * GiNaC::pow(x, GiNaC::numeric(t.power)) *
                    GiNaC::pow(y, GiNaC::numeric(t.powerOfY)));
  }
  PeerRatio ratio;
  int64_t ours = 0;
  size_t theirs = 0;
  for (auto _ : state) {
    Obj** copy = DupObjQuiet(sum);
    Obj** result = nullptr;
    ratio.Ours([&] { result = Simplify(copy); });
    ours = (*result)->type == '+' ? (*result)->count : 1;
    DisposeObjQuiet(result);
    ratio.Peer([&] {
      GiNaC::ex peer = GiNaC::add(terms);
      theirs = GiNaC::is_a<GiNaC::add>(peer) ? peer.nops() : 1;
    });
    ratio.Next(state);
  }
  DisposeObjQuiet(sum);
  if (static_cast<size_t>(ours) != theirs)
    state.SetLabel("WRONG: " + std::to_string(ours) + " terms, GiNaC " + std::to_string(theirs));
  ratio.Report(state);
  state.SetComplexityN(state.range(0));
}

void BM_SimplifyUnlikeTerms(benchmark::State& state) { Both(state, Sum::kUnlike); }
void BM_SimplifyLikeTerms(benchmark::State& state) { Both(state, Sum::kLike); }
void BM_Simplify70Monomials(benchmark::State& state) { Both(state, Sum::kMonomials70); }
void BM_SimplifyTwoVariables(benchmark::State& state) { Both(state, Sum::kTwoVariables); }

#define SUM_SIZES \
  ->Arg(1000)->Arg(2000)->Arg(10000)->Arg(30000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_SimplifyUnlikeTerms) SUM_SIZES;
BENCHMARK(BM_SimplifyLikeTerms) SUM_SIZES;
BENCHMARK(BM_Simplify70Monomials) SUM_SIZES;
BENCHMARK(BM_SimplifyTwoVariables) SUM_SIZES;

}  // namespace
