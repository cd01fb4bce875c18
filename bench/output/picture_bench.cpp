// Copy as Picture of 1 to 200 selected statements of a laid-out notebook: the statements drawn
// into a picture as when printing, encoded as PNG and put on the clipboard with its RTF. The
// time should grow about linearly with the picture's area (the statements' count).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "output/picture_port.h"
#include "output/ufo.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pasteboard.h"
#include "typeset/size_draw.h"

namespace {

void CopyAsPicture(benchmark::State& state) {
  oSetHost(std::make_unique<oHeadlessHost>());
  NotebookRecord rec;
  SetUpNotebookTest(&rec);
  SetObjDebugMoves(false);
  InstallPictures();
  InstallPicturePort();
  TheoryHooks().QueryForNewNames = [] { return false; };
  auto* nb = new Notebook;
  auto* view = new TestView;
  nb->marry(view);
  nb->activate(view);
  auto working = std::make_unique<oWorkingNotebook>(nb, view);
  const int64_t n = state.range(0);
  for (int64_t i = 0; i < n; ++i) {
    Obj** s = NewTestStatement('A', 0);
    AppendProp(s, MainTheory);
    SetObj(s, 0, ReadExpr("x^2 + 1 = (y - 1)/2", ExprReadOptions{true, MainTheory}));
    Select(s, kWhole);
  }
  SizeTree(ViewContext(*nb, view), MainTheory, 0);
  for (auto _ : state) CopySelAsPictToClipboard();
  state.SetComplexityN(n);
  working.reset();
  TearDownNotebookTest();
  delete view;
}

}  // namespace

BENCHMARK(CopyAsPicture)->RangeMultiplier(4)->Range(1, 200)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity();
