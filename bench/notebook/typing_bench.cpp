// Speed of typing: a sum of 200 terms typed key by key into one assumption, reported per key;
// and one more term typed at the end of a sum of 1,000 and 10,000 terms, which should cost in
// proportion to the sum.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "expr/handlers.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "commands/install_commands.h"
#include "notebook/key_edit.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "fresh_heap.h"
#include "notebook/notebook.h"
#include "notebook_fixture.h"

namespace {

void BM_TypeLongSum(benchmark::State& state) {
  FreshHeap heap;
  NotebookRecord record;
  SetUpNotebookTest(&record);
  SetObjDebugMoves(false);
  InstallCommandDispatch();
  TheoryHooks().DeSizeObj = [](Obj**) {};
  Metrics.dIconSize = 0;
  const char* term = "x+";
  int64_t keys = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* nb = new Notebook;
    auto* view = new TestView;
    nb->marry(view);
    nb->activate(view);
    auto working = std::make_unique<oWorkingNotebook>(nb, view);
    state.ResumeTiming();
    for (int32_t i = 0; i < 200; ++i) {
      for (const char* p = term; *p; ++p) {
        tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
        ++keys;
      }
    }
    state.PauseTiming();
    working.reset();
    Session.reset();
    delete view;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(keys);
  ResetCommandRegistry();
  KeyMsg.Reset();
  TearDownNotebookTest();
}
BENCHMARK(BM_TypeLongSum)->Unit(benchmark::kMillisecond);

// "+y" typed with the caret after the last term of the assumption x + x + ... + x of n terms, as
// the keyboard types it (journal, re-size and redraw of each change included). The new term is
// taken out again, untimed, so that every key meets a sum of n terms.
void BM_TypeTermAtEndOfSum(benchmark::State& state) {
  FreshHeap heap;
  NotebookRecord record;
  SetUpNotebookTest(&record);
  SetObjDebugMoves(false);  // as in the program: records move only when they outgrow their block
  InstallCommandDispatch();
  TheoryHooks().QueryForNewNames = [] { return false; };
  auto* nb = new Notebook;
  auto* view = new TestView;
  nb->marry(view);
  nb->activate(view);
  auto working = std::make_unique<oWorkingNotebook>(nb, view);
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::string text = "x";
  for (int32_t i = 1; i < n; ++i) text += " + x";
  Obj** statement = NewTestStatement('A', 0);
  AppendProp(statement, MainTheory);
  SetObj(statement, 0, ReadExpr(text, ExprReadOptions{true, MainTheory}));
  Obj** sum = SubObj(statement, 0);
  DeSizeObj(Metrics, statement);
  for (auto _ : state) {
    state.PauseTiming();
    ZeroTheSel();
    Select(SubObj(sum, n - 1), kCaretAfter);
    state.ResumeTiming();
    tUserCommand(0x0F00 + '+');
    tUserCommand(0x0F00 + 'y');
    state.PauseTiming();
    if (SubObj(statement, 0) != sum || (*sum)->count != n + 1 || ShowExpr(SubObj(sum, n)) != "y") {
      state.SkipWithError(("typing did not add the term: " + ShowExpr(SubObj(statement, 0)).substr(0, 80)).c_str());
      break;
    }
    ZeroTheSel();
    DeleteObj(sum, n, n + 1);
    DeSizeObj(Metrics, sum);
    ResetUndo();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
  working.reset();
  Session.reset();
  delete view;
  ResetCommandRegistry();
  KeyMsg.Reset();
  TearDownNotebookTest();
}
BENCHMARK(BM_TypeTermAtEndOfSum)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
