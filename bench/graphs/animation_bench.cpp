// Graph animation and scene export: computing every frame of an animation as the notebook shows
// it (the parameter row written, the plots computed and imaged into the frame's pixmap) for a
// 2-D curve sin(x + t) and a 33 x 33 surface sin(u w + t), 20 frames each; and writing the VRML
// world of a 3-D graph whose one sheet holds 129 x 129 computed samples.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "algebra/calc_operators.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "core/errors.h"
#include "core/output_streams.h"
#include "core/resources.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "fresh_heap.h"
#include "graphs/animation.h"
#include "graphs/graph_draw.h"
#include "graphs/graph_records.h"
#include "graphs/graphs_start.h"
#include "graphs/limits.h"
#include "graphs/pixmap_cache.h"
#include "graphs/projection.h"
#include "graphs/surfaces.h"
#include "notebook/commands.h"
#include "notebook/file_read.h"
#include "notebook/infix_text.h"
#include "commands/install_commands.h"
#include "commands/matrix_commands.h"
#include "notebook/session.h"
#include "notebook/notebook.h"
#include "notebook_fixture.h"
#include "output/graph_export.h"
#include "platform/host/headless/headless_host.h"
#include "platform/menu_model.h"
#include "typeset/display_metrics.h"

namespace {

// The graph records set their popups from the menus of the resource files.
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

const char* kDeclarations =
    "~V?v0 (x)~p0\n0 ~V?v0 (y)~p0\n0 ~V?v0 (u)~p0\n0 ~V?v0 (w)~p0\n0 ~V?v0 (t)~p0\n0 "
    "~V?c1 ('p)~p0\n0 ~V?f256 (sin)~p0\n0 ";
// Animated over t = 0 : 2π by π/10: 20 frames.
const char* kAnimation = "(t=0...2*'p):('p/10):(20)";
const char* kCurveGraph = "~G1 1 160 352\n0 1 5 4 10\n(0...2*'p):(-2...2):";
const char* kCurvePlot = "~L1 16711680 ? (x,sin(x+t)):(x=0...2*'p)~p0\n0 ~t~p0\n0 ";
const char* kSurfaceGraph =
    "~Z1 1 320 320 0\n0.90731 0.42048 0\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n"
    "1 7 4 5 10 0 0 ? ?\n(-1...1):(-1...1):(-1...1):";
const char* kSurfacePlot =
    "~D2 4 3 1 ? ? (u,w,sin(u*w+t)):(u=-1...1):(w=-1...1):(sin(u*w+t)=-1...1)~p0\n0 ~t~p0\n0 ";

// A notebook holding one graph read from text, laid out on a view of the headless host, its
// first plot's sheet (if any) sized side x side.
struct GraphBench {
  FreshHeap heap;
  NotebookRecord record;
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  Obj** graph = nullptr;
  Obj** plot = nullptr;
  int16_t error = 0;
  GraphBench(const std::string& graphText, int32_t side) {
    SetUpNotebookTest(&record);
    SetObjDebugMoves(false);
    oSetHost(std::make_unique<oHeadlessHost>());
    LoadMenus();
    InstallCommandDispatch();
    InstallMatrixCommands();
    InstallTextWriters();
    InstallRecordReaders();
    InstallGraphs();
    InstallCalcOperators();
    TheoryHooks().QueryForNewNames = [] { return false; };
    nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
    const std::string text = kDeclarations + graphText;
    NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
    ZeroTheSel();
    Select(MainTheory, kWhole);
    error = oCatchError([&] { ReadInObj(in); });
    if (error != 0) return;
    Compile(MainTheory);
    graph = GetAnyGraph(MainTheory);
    if (graph == nullptr) return;
    plot = SubObj(graph, FirstProp(graph));
    if (side > 0) {
      Obj** old = PlotCacheHandle(plot);
      SetPlotCacheHandle(plot, NewSheetCache(side, side));
      _DisposeObjHandle(old);
    }
    Metrics.tWhere = oZone{};
    ZeroTheSel();
    const oZone all{0, 0, 800, 800, 0, 0};
    nb->paint(&all, view);
    Session.ActiveNBView = view;
  }
  ~GraphBench() {
    working.reset();
    ResetAnimation(Metrics);
    FlushPixCaches();
    Metrics.DrawPort = nullptr;
    ResetTheory();
    Session.reset();
    delete view;
    ResetCommandRegistry();
    TearDownNotebookTest();
    oSetHost(nullptr);
  }
};

// Each iteration computes all 20 frames afresh, as the first pass of an animation (or a save of
// it) does.
void ComputeFrames(benchmark::State& state, const std::string& graphText, int32_t side) {
  GraphBench bench(graphText, side);
  if (bench.graph == nullptr) {
    state.SkipWithError(("the graph did not read: error " + std::to_string(bench.error)).c_str());
    return;
  }
  if (oCatchError([&] { DoStartAnimation(ViewContext(*bench.nb, bench.view)); }) != 0 || gAnimatingGraph != bench.graph ||
      AnimationFrameSlots() != 20) {
    state.SkipWithError("the graph did not animate");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) {
    // The frames of a finished animation are dropped when its graph changes; the restart
    // then finds none.
    state.PauseTiming();
    stopanimation(Metrics, nullptr);
    InvalidateAnimatedGraph(Metrics, bench.graph);
    const int32_t before = AnimationFramesComputed();
    const bool restarted = oCatchError([&] { StartAnimating(Metrics, bench.graph); }) == 0 && gAnimatingGraph == bench.graph;
    state.ResumeTiming();
    if (!restarted) {
      state.SkipWithError("the animation did not start again");
      return;
    }
    for (int32_t i = 0; i < 20; ++i)
      if (AnimationFrame(i) == nullptr) {
        state.SkipWithError("a frame was not computed");
        return;
      }
    if (AnimationFramesComputed() - before != 20) {
      state.SkipWithError("frames were blitted, not computed");
      return;
    }
    frames += 20;
  }
  state.SetItemsProcessed(frames);
  stopanimation(Metrics, nullptr);
}

void BM_AnimateCurve20Frames(benchmark::State& state) {
  ComputeFrames(state, std::string(kCurveGraph) + kAnimation + kCurvePlot, 0);
}
BENCHMARK(BM_AnimateCurve20Frames)->Unit(benchmark::kMillisecond);

void BM_AnimateSurface33x33_20Frames(benchmark::State& state) {
  ComputeFrames(state, std::string(kSurfaceGraph) + kAnimation + kSurfacePlot, 33);
}
BENCHMARK(BM_AnimateSurface33x33_20Frames)->Unit(benchmark::kMillisecond);

// The VRML text of a 3-D graph with one computed 129 x 129 sheet (16,641 coordinates, 32,768
// triangles in each of two passes), written into memory.
void BM_VRMLSheet129(benchmark::State& state) {
  const std::string surface = "~D2 4 3 1 ? ? (u,w,u*w):(u=-1...1):(w=-1...1):(u*w=-1...1)~p0\n0 ~t~p0\n0 ";
  GraphBench bench(std::string(kSurfaceGraph) + "(?=0...2*'p):('p/5):(10)" + surface, 129);
  if (bench.graph == nullptr) {
    state.SkipWithError(("the graph did not read: error " + std::to_string(bench.error)).c_str());
    return;
  }
  // The sheet computed as the notebook images the graph.
  if (oCatchError([&] { ImageOneGraph(Metrics, bench.graph); }) != 0) {
    state.SkipWithError("the graph did not draw");
    return;
  }
  size_t bytes = 0;
  bool nan = false;
  for (auto _ : state) {
    oOStringStream out;
    if (oCatchError([&] { WriteVRML(bench.graph, &out); }) != 0) {
      state.SkipWithError("the scene was not written");
      return;
    }
    bytes = out.text.size();
    nan = out.text.find('?') != std::string::npos;
  }
  // 16,641 coordinate lines; an uncomputed sheet would be written as '?'.
  if (bytes < 16641 * 10 || nan) state.SkipWithError("the sheet was not written whole");
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_VRMLSheet129)->Unit(benchmark::kMillisecond);

}  // namespace
