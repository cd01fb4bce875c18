// The classic expansion test: (x + y + z + 1)^n * ((x + y + z + 1)^n + 1) multiplied out, in three
// variables for n = 5, 10, 12, 15 and 20 and in four (x + y + z + t + 1) for n = 12 and 20,
// beside GiNaC doing the same expansion in the same binary; each case prints GiNaC's time
// (peer_ms) and the ratio ours / GiNaC's, both sides timed in every iteration. The result has
// one term per monomial of total degree at most 2n: C(2n + v, v) terms for v variables (12,341
// for three variables and n = 20; 20,475 and 135,751 for four variables and n = 12 and 20).
// Every case checks both term counts.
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
#include "obj_census.h"
#include "peer_ratio.h"

namespace {

// Yes to every large-expansion question, in place of the dialog; automatic simplification on.
BenchEngine& TheEngine() {
  static BenchEngine engine({{"x"}, {"y"}, {"z"}, {"t"}});
  AlgebraHooks().AskConfirmation = [](Obj**, uint8_t*, uint8_t) -> int32_t { return 1; };
  AutoSimplifyMode = 1;
  return engine;
}

// C(2n + v, v): the monomials in v variables of degree at most 2n.
int64_t ExpectedTerms(int64_t variables, int64_t n) {
  int64_t c = 1;
  for (int64_t k = 1; k <= variables; ++k) c = c * (2 * n + k) / k;
  return c;
}

// state.range(0) variables (3 or 4), state.range(1) the power n, state.range(2) 1 to time GiNaC
// too (0: ours alone, for the case where GiNaC takes far longer than ours).
void BM_ExpandFateman(benchmark::State& state) {
  BenchEngine& engine = TheEngine();
  const int64_t variables = state.range(0), n = state.range(1);
  const bool withPeer = state.range(2) != 0;
  const std::string base = variables == 4 ? "(x + y + z + t + 1)" : "(x + y + z + 1)";
  const std::string p = base + "^" + std::to_string(n);
  ObjHolder product(engine.Read(p + "*(" + p + " + 1)"));
  GiNaC::symbol x("x"), y("y"), z("z"), t("t");
  GiNaC::ex peerBase = variables == 4 ? x + y + z + t + 1 : x + y + z + 1;
  GiNaC::ex peerPower = GiNaC::pow(peerBase, GiNaC::numeric(n));
  GiNaC::ex peerProduct = peerPower * (peerPower + 1);
  ExpandBigThings = 0;
  PeerRatio ratio;
  int64_t terms = 0;
  size_t peerTerms = 0;
  ObjCensus census;  // the bytes of the expanded sum, per term
  for (auto _ : state) {
    Obj** copy = DupObj(product.get());
    Obj** result = nullptr;
    int16_t code = 0;
    ratio.Ours([&] { code = oCatchError([&] { result = Expand(copy); }); });
    if (code != 0) {
      oDropError();
      state.SkipWithError(("Expand raised error " + std::to_string(code)).c_str());
      break;
    }
    terms = (*result)->type == '+' ? (*result)->count : 1;
    census = ObjCensus();
    census.Walk(result);
    DisposeObj(result);
    if (withPeer) {
      ratio.Peer([&] {
        GiNaC::ex expanded = peerProduct.expand();
        peerTerms = GiNaC::is_a<GiNaC::add>(expanded) ? expanded.nops() : 1;
      });
    }
    ratio.Next(state);
  }
  // A wrong count is shown beside the time rather than dropping the figure.
  const int64_t expected = ExpectedTerms(variables, n);
  if (!state.error_occurred() && (terms != expected || (withPeer && static_cast<int64_t>(peerTerms) != expected)))
    state.SetLabel("WRONG: " + std::to_string(terms) + " terms (GiNaC " + std::to_string(peerTerms) +
                   "), expected " + std::to_string(expected));
  state.counters["terms"] = static_cast<double>(terms);
  if (terms > 0) {
    census.Report(state, static_cast<double>(terms));
    census.Print("expanded sum, per term", static_cast<double>(terms));
  }
  ratio.Report(state);
}

BENCHMARK(BM_ExpandFateman)
    ->ArgNames({"vars", "n", "peer"})
    ->Args({3, 5, 1})
    ->Args({3, 10, 1})
    ->Args({3, 12, 1})
    ->Args({3, 15, 1})
    ->Args({3, 20, 1})
    ->Args({4, 12, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// GiNaC takes many minutes here: one iteration, ours alone first.
BENCHMARK(BM_ExpandFateman)
    ->ArgNames({"vars", "n", "peer"})
    ->Args({4, 20, 0})
    ->Args({4, 20, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
