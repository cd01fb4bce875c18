// A change of the displayed digits re-sizes the whole notebook: notebooks of 100 to 5,000
// statements holding reals. The time should grow linearly with the statements.
#include <benchmark/benchmark.h>

#include <string>

#include "core/errors.h"
#include "expr/handlers.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "fresh_heap.h"
#include "notebook/commands.h"
#include "notebook/file_read.h"
#include "commands/install_commands.h"
#include "commands/pref_commands.h"
#include "notebook/session.h"
#include "notebook/notebook.h"
#include "notebook_fixture.h"

namespace {

void BM_PrecisionResizesTheNotebook(benchmark::State& state) {
  // Declared first, so it is destroyed last: the heap is reset again after TearDownNotebookTest
  // has run.
  FreshHeap heap;
  NotebookRecord record;
  SetUpNotebookTest(&record);
  SetObjDebugMoves(false);
  InstallCommandDispatch();
  InstallRecordReaders();
  TheoryHooks().QueryForNewNames = [] { return false; };
  {
    auto* nb = new Notebook;
    TestView view;
    nb->marry(&view);
    nb->activate(&view);
    // Declared after view, so it is destroyed before it; the inner block ends both ahead of
    // TearDownNotebookTest.
    oWorkingNotebook working(nb, &view);
    // For i = 12 the loop appends ~A(a_12=12.123456789*b)~p0, a line break and "0 ", so every
    // statement has its own name.
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
      text += "~A(a_" + std::to_string(i) + "=" + std::to_string(i) + ".123456789*b)~p0\n0 ";
    NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
    ZeroTheSel();
    Select(MainTheory, kWhole);
    const int16_t err = oCatchError([&] { ReadInObj(in); });
    // SkipWithError does not return: the timed loop then makes no pass, and the teardown below
    // still runs.
    if (err != 0) state.SkipWithError("the notebook did not read");
    int32_t digits = 2;
    for (auto _ : state) {
      DoSetPrecision(Here(digits));
      // Passes alternate 2, 15, 2, so each one sets a value different from the pass before.
      digits = digits == 2 ? 15 : 2;
    }
    state.SetComplexityN(state.range(0));
    Session.reset();
  }
  KeyMsg.Reset();
  ResetCommandRegistry();
  TearDownNotebookTest();
}

BENCHMARK(BM_PrecisionResizesTheNotebook)
    ->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
