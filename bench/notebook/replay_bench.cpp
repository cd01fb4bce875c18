// Replay of a chain of 50 conclusions, each derived from the one before by one Simplify step,
// after the root assumption changes: idle turns until no work is left.
#include <benchmark/benchmark.h>

#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "notebook_fixture.h"

namespace {

void BM_ReplayChainOf50(benchmark::State& state) {
  NotebookRecord rec;
  SetUpNotebookTest(&rec);
  TheoryHooks().QueryForNewNames = [] { return false; };
  AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
  auto* nb = new Notebook;
  auto* view = new TestView;
  nb->marry(view);
  nb->activate(view);
  Obj** root = NewTestStatement('A', 0);
  AppendProp(root, MainTheory);
  SetObj(root, 0, ReadExpr("x + 0 = y", ExprReadOptions{true, MainTheory}));
  std::vector<Obj**> chain;
  Obj** prev = root;
  for (int32_t i = 0; i < 50; i++) {
    Obj** c = DupObj(prev);
    AppendProp(c, MainTheory);
    TxConclusion(c, prev);
    RememberStepSelection(c, SubObj(SubObj(c, 0), 0), kWhole);
    RememberStep(1, c);
    chain.push_back(c);
    prev = c;
  }
  Compile(MainTheory);
  for (auto _ : state) {
    for (Obj** c : chain) {
      EqData(c)->flags |= kEquationOutOfDate;
      QueueReManipulate(c);
    }
    int32_t turns = 0;
    while (bgmanips(nb)) turns++;
    benchmark::DoNotOptimize(turns);
  }
  TearDownNotebookTest();
  delete view;
}
BENCHMARK(BM_ReplayChainOf50);

}  // namespace
