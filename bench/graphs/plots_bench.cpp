// Preparing and drawing plots as the graph drawer does, on a port that draws nothing: a scatter
// plot of 10,000 points, a field of 33 x 33 arrows and a grid of 100 lines. Each draw
// recomputes every point (scatter plots and fields keep no valid cache); a grid redraws its
// lines from their caches. Also one live scrolling step of a graph of a curve: the window
// shifted and stored rounded, the curve recomputed and the graph drawn; and a curve imaged at the
// graph's resolutions 0 to 10, from scratch (every point calculated and refined) and from its
// cache (drawn only).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "algebra/calc_operators.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "fresh_heap.h"
#include "graphs/curves.h"
#include "graphs/fields.h"
#include "algebra/algebra_hooks.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_mouse.h"
#include "graphs/graph_records.h"
#include "graphs/graphs_start.h"
#include "graphs/grids.h"
#include "graphs/limits.h"
#include "graphs/scatter.h"
#include "notebook/commands.h"
#include "notebook/file_read.h"
#include "notebook/infix_text.h"
#include "commands/install_commands.h"
#include "notebook/session.h"
#include "notebook/notebook.h"
#include "notebook_fixture.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

namespace {

class NullPort : public oGraphPort {
 public:
  NullPort() : oGraphPort(16, false) {}
  void setPort() override {}
  void startDeluxeLine(int32_t, const oColor*, oLineStyle, uint8_t) override {}
  void moveTo(int32_t, int32_t) override {}
  void move(int32_t, int32_t) override {}
  void lineTo(int32_t, int32_t) override {}
  void line(int32_t, int32_t) override {}
  void dotAt(int32_t, int32_t) override {}
  void endLine() override {}
  void paintCircle(const oZone*) override {}
  void paintZone(const oZone*, const oColor*) override {}
  void setColors(const oColor*, const oColor*) override {}
};

const char* kPlots[] = {
    "~S17 ? 255 ? ? (n/1000,n*n/10^8):(n=1...10000):(4)~p0\n0 ",
    "~F1 1 5 2 ? ? 0 ? ? (i,j):(j,-i):((i=-1...1)*(j=-1...1))~p0\n0 ",
    "~R0 1 (u,t):(t=-1...1):(u=-1...0.98):(0.02)~p0\n0 ",
    "~L1 16711680 ? (t,t*t/10-t):(t=-1...10)~p0\n0 ",
    "~L1 16711680 ? (t,1/(1+t*t)-t*t*t/1000):(t=-1...10)~p0\n0 ",
};

struct PlotBench {
  FreshHeap heap;
  NotebookRecord record;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  NullPort port;
  Obj** graph = nullptr;
  Obj** plot = nullptr;
  // settings: the graph record's flags, scales, resolution, margin and speed.
  explicit PlotBench(const char* plotText, const std::string& settings = "0 1 5 4 10") {
    SetUpNotebookTest(&record);
    SetObjDebugMoves(false);
    InstallCommandDispatch();
    InstallTextWriters();
    InstallRecordReaders();
    InstallGraphs();
    InstallCalcOperators();
    TheoryHooks().QueryForNewNames = [] { return false; };
    AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
    auto* nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
    const std::string text = std::string("~V?v0 (n)~p0\n0 ~V?v0 (i)~p0\n0 ~V?v0 (j)~p0\n0 ~V?v0 (u)~p0\n0 ~V?v0 (t)~p0\n0 ") +
                             "~G1 1 160 352\n" + settings + "\n(-1...10):(-1.5...1.5):(?=0...1):(1/5):(10)" +
                             plotText + "~t~p0\n0 ";
    NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
    ZeroTheSel();
    Select(MainTheory, kWhole);
    const int16_t err = oCatchError([&] { ReadInObj(in); });
    if (err != 0) return;
    Compile(MainTheory);
    graph = GetAnyGraph(MainTheory);
    if (graph == nullptr) return;
    Metrics.tWhere = oZone{};
    SetLimits(graph);
    SetTheory(graph);
    Metrics.DrawPort = &port;
    plot = SubObj(graph, FirstProp(graph));
  }
  ~PlotBench() {
    working.reset();
    Metrics.DrawPort = nullptr;
    ResetTheory();
    Session.reset();
    delete view;
    ResetCommandRegistry();
    TearDownNotebookTest();
  }
};

template <void (*Draw)(DrawContext&, Obj**)>
void BM_Plot(benchmark::State& state) {
  PlotBench bench(kPlots[state.range(0)]);
  if (bench.plot == nullptr) {
    state.SkipWithError("the graph did not read");
    return;
  }
  for (auto _ : state) {
    if (oCatchError([&] { Draw(Metrics, bench.plot); }) != 0) {
      state.SkipWithError("the plot did not draw");
      break;
    }
  }
}

BENCHMARK_TEMPLATE(BM_Plot, PlotScatPlot)->Name("ScatterOf10000Points")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Plot, PlotFieldP)->Name("FieldOf33x33Arrows")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Plot, PlotGrid)->Name("GridOf100Lines")->Arg(2)->Unit(benchmark::kMillisecond);


// One live scrolling step: the window moved by a few pixels' worth and stored rounded, the curve
// recomputed and the graph drawn again.
void BM_ScrollStep(benchmark::State& state) {
  PlotBench bench(kPlots[3]);
  if (bench.plot == nullptr) {
    state.SkipWithError("the graph did not read");
    return;
  }
  double dx = 0.5;
  for (auto _ : state) {
    const int16_t err = oCatchError([&] {
      do2dGraphInc(Metrics, bench.graph, dx, 0, 1);
      DeQualifyGraphTheory(bench.graph);
      SetLimits(bench.graph);
      DrawGraphImage(Metrics, bench.graph);
    });
    if (err != 0) {
      state.SkipWithError(("the graph did not scroll: error " + std::to_string(err)).c_str());
      break;
    }
    dx = -dx;
  }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

void BM_CurveImage(benchmark::State& state) {
  const bool cached = state.range(1) != 0;
  PlotBench bench(kPlots[4], "0 1 " + std::to_string(state.range(0)) + " 4 10");
  if (bench.plot == nullptr) {
    state.SkipWithError("the graph did not read");
    return;
  }
  if (cached && oCatchError([&] { PlotCurvePlot(Metrics, bench.plot); }) != 0) state.SkipWithError("no drawing");
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      InvalLCache(PlotCacheHandle(bench.plot));
      state.ResumeTiming();
    }
    if (oCatchError([&] { PlotCurvePlot(Metrics, bench.plot); }) != 0) {
      state.SkipWithError("the curve did not draw");
      break;
    }
  }
  state.counters["points"] = static_cast<double>(CacheHead(PlotCacheHandle(bench.plot))->n);
}
BENCHMARK(BM_CurveImage)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {0, 1}})
    ->ArgNames({"resolution", "cached"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
