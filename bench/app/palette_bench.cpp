// The math palette: laying out the names pop-ups from a notebook's declarations (the layout runs
// whenever the declarations or the active notebook change), and repainting palette 3, the
// largest, from its cached picture against drawing every button again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/palette.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/commands.h"
#include "notebook/file_read.h"
#include "commands/install_commands.h"
#include "commands/matrix_commands.h"
#include "notebook/session.h"
#include "notebook/notebook.h"
#include "notebook_fixture.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pane.h"

namespace {

// A notebook on the notebook layer's test set-up, on the headless host, with palette 3 shown.
struct PaletteBench {
  NotebookRecord record;
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  PaletteBench() {
    static const bool host = [] {
      setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
      oSetHost(std::make_unique<oHeadlessHost>());
      return true;
    }();
    (void)host;
    SetUpNotebookTest(&record);
    // The notebook's reader, as the program installs it: the faces of the mathematical buttons
    // are read with it.
    InstallCommandDispatch();
    InstallMatrixCommands();
    InstallRecordReaders();
    nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
  }
  ~PaletteBench() {
    working.reset();
    ClosePaletteWindow();
    ResetCommandRegistry();
    for (auto& p : Palette().popups) p.reset();
    for (auto& p : Palette().popups48) p.reset();
    Palette().ThePaletteDesign.reset();
    TearDownNotebookTest();
    delete view;
  }
};

void BM_LayoutNamesInPalette(benchmark::State& state) {
  {
    PaletteBench bench;
    Palette().CurrentPalNum = 1;
    RevealPalette();
    for (int64_t i = 0; i < state.range(0); ++i)
      InsertObj(MainTheory, (*MainTheory)->count,
                NewTestDeclaration(("n" + std::to_string(i)).c_str(), 1 + static_cast<int32_t>(i % 5), 0));
    for (auto _ : state) LayoutNamesInPalette();
    state.SetComplexityN(state.range(0));
  }
}
BENCHMARK(BM_LayoutNamesInPalette)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->Complexity();

// The repaint of a shown palette: from the cache, or (cache dropped first) drawn whole.
void BM_RepaintPaletteThree(benchmark::State& state) {
  {
    PaletteBench bench;
    Palette().CurrentPalNum = 3;
    RevealPalette();
    oPane* pane = Palette().ThePalettePane;
    if (!pane) {
      state.SkipWithError("no palette window");
      return;
    }
    const bool whole = state.range(0) != 0;
    pane->repaint();
    for (auto _ : state) {
      if (whole) InvalidatePalette();
      pane->repaint();
    }
    state.SetLabel(whole ? "drawn whole" : "from the cache");
  }
}
BENCHMARK(BM_RepaintPaletteThree)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
