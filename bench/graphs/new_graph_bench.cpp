// A new Linear graph of y = sin(x) and a new Illuminated surface of z = x*y from the selected
// equation, as the menu command makes them: the variable choice (the surface's axes answered in
// the graph-variable dialog as its OK button would), the graph's declarations, its plots, axes
// and grid lines and the automatic ranges. The graph is removed again after each run.
#include <benchmark/benchmark.h>

#include <memory>

#include "algebra/equiv.h"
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
#include "expr/variables.h"
#include "notebook/comments.h"
#include "notebook/dialog_seams.h"
#include "notebook/selection.h"
#include "notebook/notebook.h"
#include "notebook_fixture.h"

namespace {

struct GraphNotebook {
  NotebookRecord rec;
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  Obj** equation = nullptr;
  Obj** surface = nullptr;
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
    working = std::make_unique<oWorkingNotebook>(nb, view);
    for (const char* name : {"x", "y", "z"}) InsertObj(MainTheory, (*MainTheory)->count, NewTestDeclaration(name, 2, 0));
    InsertObj(MainTheory, (*MainTheory)->count, NewTestDeclaration("sin", 5, 256));
    equation = NewTestStatement('A', 0);
    AppendProp(equation, MainTheory);
    SetObj(equation, 0, ReadExpr("y = sin(x)", ExprReadOptions{true, MainTheory}));
    surface = NewTestStatement('A', 0);
    AppendProp(surface, MainTheory);
    SetObj(surface, 0, ReadExpr("z = x*y", ExprReadOptions{true, MainTheory}));
    Compile(MainTheory);
    // The three axes x, y, z, the last one dependent: what OK answers for z = x*y.
    DialogSeams().RunDialogShowing = [](int16_t, void* record, Obj**) -> int32_t {
      auto* a = static_cast<GraphVarAnswers<3>*>(record);
      const char* names[] = {"x", "y", "z"};
      for (int32_t i = 0; i < 3; ++i) {
        ObjHolder want(ReadExpr(names[i], ExprReadOptions{true, MainTheory}));
        for (int32_t k = 0; k <= VarListSize(); ++k) {
          ObjHolder v(GetVarListBox(k));
          if (v.get() != nullptr && IsSameThing(v.get(), want.get())) a->rows[i].row = k;
        }
        a->rows[i].chosen = i == 2 ? 1 : 0;
      }
      return 1;
    };
  }
  ~GraphNotebook() {
    working.reset();
    DialogSeams().RunDialogShowing = nullptr;
    ZeroTheSel();
    FreeComments();
    FreePredefTable();
    TearDownNotebookTest();
    delete view;
  }
};

void NewGraphOf(benchmark::State& state, bool surface) {
  GraphNotebook book;
  for (auto _ : state) {
    ZeroTheSel();
    Select(surface ? book.surface : book.equation, kWhole);
    const int16_t code = oCatchError([&] { DoNewGraphStuff(ViewContext(*book.nb, book.view), 2, surface ? 217 : 129); });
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
void BM_NewLinearGraph(benchmark::State& state) { NewGraphOf(state, false); }
void BM_NewIlluminatedSurface(benchmark::State& state) { NewGraphOf(state, true); }
BENCHMARK(BM_NewLinearGraph)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewIlluminatedSurface)->Unit(benchmark::kMicrosecond);

}  // namespace
