// Replay of chains of 50, 400 and 1,600 conclusions, each derived from the one before by one
// Simplify step, after the root assumption changes: idle turns until no work is left. The work
// is one replay a conclusion, so the time should grow linearly with the chain.
#include <benchmark/benchmark.h>

#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/conclusions.h"
#include "algebra/knowledge.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/manip_replay.h"
#include "notebook/manip_steps.h"
#include "fresh_heap.h"
#include "notebook_fixture.h"

namespace {

void BM_ReplayChain(benchmark::State& state) {
  FreshHeap heap;
  NotebookRecord rec;
  SetUpNotebookTest(&rec);
  SetObjDebugMoves(false);  // as in the program: records move only when they outgrow their block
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
  for (int64_t i = 0; i < state.range(0); i++) {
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
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplayChain)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
