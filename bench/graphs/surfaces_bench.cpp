// Imaging a 3-D graph with one surface of N x N samples as the graph imager does, on a port that
// draws nothing: from uncomputed sheets (every sample and colour calculated, then the cells cut,
// sorted and drawn) and from computed ones (cut, sorted and drawn only); one live turning step
// of a 50 x 50 surface (turn, store, image from the sheet); the depth sort of N x N
// elements alone; and the preparation of a contour plot on a 65 x 65 sheet.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "algebra/calc_operators.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "core/resources.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "fresh_heap.h"
#include "graphs/contours.h"
#include "graphs/depth_sort.h"
#include "graphs/graph_records.h"
#include "graphs/graphs_start.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "graphs/rotation.h"
#include "graphs/surfaces.h"
#include "notebook/commands.h"
#include "notebook/file_read.h"
#include "commands/install_commands.h"
#include "commands/matrix_commands.h"
#include "notebook/infix_text.h"
#include "notebook/session.h"
#include "notebook/notebook.h"
#include "notebook_fixture.h"
#include "platform/menu_model.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

namespace {

class NullPort : public oGraphPort {
 public:
  NullPort() : oGraphPort(16, false) {}
  void setPort() override {}
  void startDeluxeLine(int32_t, const oColor*, oLineStyle, uint8_t) override {}
  void moveTo(int32_t, int32_t) override {}
  void lineTo(int32_t, int32_t) override {}
  void endLine() override {}
  void paintZone(const oZone*, const oColor*) override {}
  void eraseZone(const oZone*) override {}
  void setColors(const oColor*, const oColor*) override {}
  void paintPolygon(int32_t, const oPoint*, const oColor*, uint8_t, int32_t, int32_t) override {}
};

// The surface and contour records set their popups from the menus of the resource files.
void LoadMenus() {
  static const bool loaded = [] {
    oAppResources().Clear();
    for (const auto& e : std::filesystem::directory_iterator(QUANTORA_SOURCE_DIR "/resources")) {
      if (e.path().extension() != ".rsrc") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      oAppResources().LoadText(text.str(), e.path().filename().string());
    }
    oAppMenus().Load(oAppResources());
    return true;
  }();
  (void)loaded;
}

struct SurfaceBench {
  FreshHeap heap;
  NotebookRecord record;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  NullPort port;
  Obj** graph = nullptr;
  Obj** plot = nullptr;
  int16_t error = 0;
  SurfaceBench(const std::string& plotText, int32_t side) {
    SetUpNotebookTest(&record);
    SetObjDebugMoves(false);
    LoadMenus();
    InstallCommandDispatch();
    // The surface's locus is a 3-vector, typed as a matrix is.
    InstallMatrixCommands();
    InstallTextWriters();
    InstallRecordReaders();
    InstallGraphs();
    InstallCalcOperators();
    TheoryHooks().QueryForNewNames = [] { return false; };
    auto* nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
    const std::string text = "~V?v0 (u)~p0\n0 ~V?v0 (w)~p0\n0 ~Z1 1 320 320 0\n0.90731 0.42048 0\n"
                             "0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n1 7 4 5 10 0 0 ? ?\n"
                             "(-1...1):(-1...1):(-1...1):(?=0...1):(1/5):(10)" + plotText + "~t~p0\n0 ";
    NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
    ZeroTheSel();
    Select(MainTheory, kWhole);
    error = oCatchError([&] { ReadInObj(in); });
    if (error != 0) return;
    Compile(MainTheory);
    graph = GetAnyGraph(MainTheory);
    if (graph == nullptr) return;
    plot = SubObj(graph, FirstProp(graph));
    Obj** old = PlotCacheHandle(plot);
    SetPlotCacheHandle(plot, NewSheetCache(side, side));
    _DisposeObjHandle(old);
    Metrics.tWhere = oZone{};
    SetLimits(graph);
    Metrics.DrawPort = &port;
    GraphRec(graph)->flags |= kGraphImageComplete;
  }
  ~SurfaceBench() {
    working.reset();
    Metrics.DrawPort = nullptr;
    ResetTheory();
    Session.reset();
    delete view;
    ResetCommandRegistry();
    TearDownNotebookTest();
  }
};

const char* kSurface = "~D2 4 3 1 ? ? (u,w,u*w):(u=-1...1):(w=-1...1):(u*w=-1...1)~p0\n0 ";
const char* kContour = "~O3 ? ? 1:1:16711680:1:(u,w,-1):(u=-1...1):(w=-1...1):(sin(3*u)*w)~p0\n0 ";

void BM_SurfaceImage(benchmark::State& state) {
  const bool computed = state.range(1) != 0;
  SurfaceBench bench(kSurface, static_cast<int32_t>(state.range(0)));
  if (bench.plot == nullptr) {
    state.SkipWithError(("the graph did not read: error " + std::to_string(bench.error)).c_str());
    return;
  }
  if (computed && oCatchError([&] { SortNDrawGraph(Metrics, bench.graph); }) != 0) state.SkipWithError("no drawing");
  for (auto _ : state) {
    if (!computed) {
      state.PauseTiming();
      InvalSCache(PlotCacheHandle(bench.plot));
      state.ResumeTiming();
    }
    if (oCatchError([&] { SortNDrawGraph(Metrics, bench.graph); }) != 0) {
      state.SkipWithError("the graph did not draw");
      break;
    }
  }
}
BENCHMARK(BM_SurfaceImage)
    ->ArgsProduct({{17, 33, 50, 65, 129}, {0, 1}})
    ->ArgNames({"N", "computed"})
    ->Unit(benchmark::kMillisecond);

// One live turning step of a 3-D graph with a computed 50 x 50 surface: the globe turn of a
// 10-unit drag, the matrix made orthonormal and stored, and the graph imaged again from its
// sheet (cut, sorted and drawn).
void BM_RotationStep50(benchmark::State& state) {
  SurfaceBench bench(kSurface, 50);
  if (bench.plot == nullptr || oCatchError([&] { SortNDrawGraph(Metrics, bench.graph); }) != 0) {
    state.SkipWithError("the graph did not draw");
    return;
  }
  const oZone f = GraphNow().fbounds;
  const oPoint from{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
  for (auto _ : state) {
    double m[9];
    float* stored = Graph3DRec(bench.graph)->matrix;
    for (int32_t i = 0; i < 9; ++i) m[i] = stored[i];
    GlobeRotate(m, from, oPoint{from.h + 10, from.v}, f);
    Orthonormalize(m);
    for (int32_t i = 0; i < 9; ++i) stored[i] = static_cast<float>(m[i]);
    if (oCatchError([&] {
          SetLimits(bench.graph);
          SortNDrawGraph(Metrics, bench.graph);
        }) != 0) {
      state.SkipWithError("the graph did not draw");
      break;
    }
  }
}
BENCHMARK(BM_RotationStep50)->Unit(benchmark::kMillisecond);

void BM_DepthSort(benchmark::State& state) {
  const int32_t n = static_cast<int32_t>(state.range(0) * state.range(0));
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> depth(-4096, 4096);
  std::vector<SortElement> e(static_cast<size_t>(n));
  for (SortElement& x : e) x = SortElement{nullptr, 0, depth(rng)};
  std::vector<SortElement> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = e;
    state.ResumeTiming();
    SortElements(work.data(), work.data() + n);
  }
}
BENCHMARK(BM_DepthSort)->Arg(17)->Arg(33)->Arg(50)->Arg(65)->Arg(129)->ArgName("N")->Unit(benchmark::kMillisecond);

void BM_PrepContour65(benchmark::State& state) {
  SurfaceBench bench(kContour, 65);
  if (bench.plot == nullptr) {
    state.SkipWithError("the graph did not read");
    return;
  }
  SetTheory(bench.graph);
  for (auto _ : state) {
    if (oCatchError([&] { PrepContour(bench.plot); }) != 0) {
      state.SkipWithError("the contour did not prepare");
      break;
    }
  }
  ForgetContourLabels();
}
BENCHMARK(BM_PrepContour65)->Unit(benchmark::kMillisecond);

}  // namespace
