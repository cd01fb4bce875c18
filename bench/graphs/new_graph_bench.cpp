// A new Linear graph of y = sin(x) from the selected equation, as the menu command makes it:
// the variable choice, the graph's declarations, its curve and axes and the automatic ranges
// (up to 30 samples of the curve). The graph is removed again after each run.
#include <benchmark/benchmark.h>

#include "algebra/knowledge.h"
#include "core/errors.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "graphs/graph_records.h"
#include "graphs/graphs_start.h"
#include "graphs/new_graph.h"
#include "notebook/comments.h"
#include "notebook/selection.h"
#include "notebook_fixture.h"

namespace {

struct GraphNotebook {
  NotebookRecord rec;
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  Obj** equation = nullptr;
  GraphNotebook() {
    SetUpNotebookTest(&rec);
    SetObjDebugMoves(false);
    TheoryHooks().QueryForNewNames = [] { return false; };
    InitPredefTable();
    InstallComments();
    InstallGraphs();
    nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    for (const char* name : {"x", "y"}) InsertObj(MainTheory, (*MainTheory)->count, NewTestDeclaration(name, 2, 0));
    InsertObj(MainTheory, (*MainTheory)->count, NewTestDeclaration("sin", 5, 256));
    equation = NewTestStatement('A', 0);
    AppendProp(equation, MainTheory);
    SetObj(equation, 0, ReadExpr("y = sin(x)", ExprReadOptions{true, MainTheory}));
    Compile(MainTheory);
  }
  ~GraphNotebook() {
    ZeroTheSel();
    FreeComments();
    FreePredefTable();
    TearDownNotebookTest();
    delete view;
  }
};

void BM_NewLinearGraph(benchmark::State& state) {
  GraphNotebook book;
  for (auto _ : state) {
    ZeroTheSel();
    Select(book.equation, kWhole);
    const int16_t code = oCatchError([] { DoNewGraphStuff(2, 129); });
    state.PauseTiming();
    Obj** g = GetAnyGraph(MainTheory);
    if (code != 0 || g == nullptr) {
      state.SkipWithError("no graph was made");
      break;
    }
    ZeroTheSel();
    DeleteObj(MainTheory, (*g)->index, (*g)->index + 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewLinearGraph)->Unit(benchmark::kMicrosecond);

}  // namespace
