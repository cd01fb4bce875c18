// Replay of chains of 50, 400 and 1,600 conclusions, each derived from the one before by one
// Simplify step, after the root assumption changes: idle turns until no work is left. The work
// is one replay a conclusion, so the time should grow linearly with the chain. Also the edit
// itself: marking such a chain out of date and queueing it, which should grow linearly too.
#include <benchmark/benchmark.h>

#include <memory>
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
#include "notebook/notebook.h"
#include "notebook_fixture.h"

namespace {

// An active notebook whose main theory holds the root assumption x + 0 = y.
struct ChainNotebook {
  NotebookRecord rec;
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  Obj** root = nullptr;
  ChainNotebook() {
    SetUpNotebookTest(&rec);
    SetObjDebugMoves(false);  // as in the program: records move only when they outgrow their block
    TheoryHooks().QueryForNewNames = [] { return false; };
    nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
    root = NewTestStatement('A', 0);
    AppendProp(root, MainTheory);
    SetObj(root, 0, ReadExpr("x + 0 = y", ExprReadOptions{true, MainTheory}));
  }
  ~ChainNotebook() {
    working.reset();
    nb->reManipQueue.clear();
    TearDownNotebookTest();
    delete view;
  }
};

void BM_ReplayChain(benchmark::State& state) {
  FreshHeap heap;
  ChainNotebook book;
  AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
  Notebook* nb = book.nb;
  Obj** root = book.root;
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
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReplayChain)->Arg(50)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->Complexity();

// An edit of the root assumption marks every conclusion of the chain out of date (the edit's
// ChangeObj), the chain laid out in one theory among as many unrelated assumptions.
void BM_MarkChainOutOfDate(benchmark::State& state) {
  FreshHeap heap;
  ChainNotebook book;
  Notebook* nb = book.nb;
  Obj** root = book.root;
  std::vector<Obj**> chain;
  Obj** prev = root;
  for (int64_t i = 0; i < state.range(0); i++) {
    Obj** other = NewTestStatement('A', 0);
    AppendProp(other, MainTheory);
    SetObj(other, 0, ReadExpr("z = 1", ExprReadOptions{true, MainTheory}));
    Obj** c = DupObj(prev);
    AppendProp(c, MainTheory);
    TxConclusion(c, prev);
    chain.push_back(c);
    prev = c;
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (Obj** c : chain) EqData(c)->flags &= static_cast<uint8_t>(~kEquationOutOfDate);
    nb->reManipQueue.clear();
    state.ResumeTiming();
    ChangeObj(SubObj(root, 0));
    if (!(EqFlags(chain.back()) & kEquationOutOfDate)) state.SkipWithError("the chain's end was not marked");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MarkChainOutOfDate)->Arg(50)->Arg(400)->Arg(1600)->Arg(6400)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
