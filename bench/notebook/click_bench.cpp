// Hit-testing and the cursor query on the last statement of notebooks of 100 to 10,000
// statements, and on the last term of sums of 100 to 10,000 terms. A press visits the path to
// the object under it (and the statements before it in the theory), so the time should grow at
// most linearly with either count.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "algebra/knowledge.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/click.h"
#include "notebook/cursor.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "fresh_heap.h"
#include "notebook_fixture.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

struct LaidOutNotebook {
  NotebookRecord rec;
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  Obj** last = nullptr;
  // statements assumptions x_i = i, the last one holding text.
  LaidOutNotebook(int64_t statements, const std::string& text) {
    SetUpNotebookTest(&rec);
    SetObjDebugMoves(false);
    TheoryHooks().QueryForNewNames = [] { return false; };
    nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
    for (int64_t i = 0; i < statements; ++i) {
      last = NewTestStatement('A', 0);
      AppendProp(last, MainTheory);
      SetObj(last, 0, ReadExpr(i + 1 == statements ? text.c_str() : "x = 1",
                               ExprReadOptions{true, MainTheory}));
    }
    SizeTree(Context(), MainTheory, 0);
  }
  // The context the notebook's window lays out and draws on.
  DrawContext& Context() { return ViewContext(*nb, view); }
  ~LaidOutNotebook() {
    working.reset();
    TearDownNotebookTest();
    delete view;
  }
  // A point in the last leaf of the last statement.
  oPoint LastPoint() {
    Obj** o = SubObj(last, 0);
    while ((*o)->count > FirstSubObj(o)) o = SubObj(o, (*o)->count - 1);
    DrawContext& dc = Context();
    SettWhere(dc, o);
    return oPoint{(dc.tWhere.left + dc.tWhere.right) / 2, (dc.tWhere.top + dc.tWhere.bottom) / 2};
  }
};

std::string Sum(int64_t terms) {
  std::string s = "y = a";
  for (int64_t i = 1; i < terms; ++i) s += " + a";
  return s;
}

// The press at the last leaf, and the cursor query there.
void ClickAtLast(benchmark::State& state, LaidOutNotebook& book) {
  oPoint p = book.LastPoint();
  Sel entry[2] = {};
  DrawContext& dc = book.Context();
  for (auto _ : state) {
    oPoint a = p, q = p;
    benchmark::DoNotOptimize(ClickSel(dc, MainTheory, &a, &q, entry));
  }
  state.SetComplexityN(state.range(0));
}

void CursorAtLast(benchmark::State& state, LaidOutNotebook& book) {
  oPoint p = book.LastPoint();
  int32_t shape = 0, help = 0;
  oZone zone{};
  DrawContext& dc = book.Context();
  for (auto _ : state) {
    dc.tWhere = oZone{};
    benchmark::DoNotOptimize(CursorIn(dc, MainTheory, &p, &shape, &help, &zone));
  }
  state.SetComplexityN(state.range(0));
}

void BM_ClickSelStatements(benchmark::State& state) {
  FreshHeap heap;
  LaidOutNotebook book(state.range(0), "y = 2");
  ClickAtLast(state, book);
}
BENCHMARK(BM_ClickSelStatements)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

void BM_ClickSelTerms(benchmark::State& state) {
  FreshHeap heap;
  LaidOutNotebook book(1, Sum(state.range(0)));
  ClickAtLast(state, book);
}
BENCHMARK(BM_ClickSelTerms)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

void BM_CursorInStatements(benchmark::State& state) {
  FreshHeap heap;
  LaidOutNotebook book(state.range(0), "y = 2");
  CursorAtLast(state, book);
}
BENCHMARK(BM_CursorInStatements)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

void BM_CursorInTerms(benchmark::State& state) {
  FreshHeap heap;
  LaidOutNotebook book(1, Sum(state.range(0)));
  CursorAtLast(state, book);
}
BENCHMARK(BM_CursorInTerms)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

}  // namespace
