// Nested text put into a new notebook on the program's own start-up (headless, in this process),
// beside GiNaC's parser reading the same text in the same iteration (peer_ms, ratio = ours /
// peer's). The text -(-(...-(x)...)) nests n levels: n/2 negations, each around parentheses,
// so the statement made is n + 2 nodes deep (tree_depth, which also shows that it was built as a
// tree and not kept as text; 5,000 is the most a statement read or pasted may hold).
// - BM_PasteNested: Edit > Paste of the text from the clipboard;
// - BM_TypeNested: the same text typed key by key into the notebook's window, as the keyboard
//   types it (journal, re-size and redraw of each key included).
// - BM_TypeNestedQueued: the same keys queued all at once as key events and taken by the
//   program's event loop, as keys typed faster than the window is drawn arrive; the window's
//   update after them included.
// - BM_TypeNestedDrawn: one key event at a time, the loop run until the window is drawn after
//   each, as a person types.
// us_per_level is our time over n: it stays flat while the work grows linearly with the nesting.
// nodes_drawn_per_level counts the nodes whose drawing ran (in the view's context and the
// program's): flat while each repaint draws what the window shows rather than every level.
#include <benchmark/benchmark.h>

#include <ginac/ginac.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "expr/kept_text.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "notebook/file_view.h"
#include "notebook/notebook.h"
#include "peer_ratio.h"
#include "platform/event_loop.h"
#include "platform/host/host.h"
#include "platform/window.h"
#include "program_boot.h"
#include "typeset/display_metrics.h"

namespace {

std::string NestedText(int64_t levels) {
  std::string text;
  for (int64_t i = 0; i < levels / 2; ++i) text += "-(";
  text += "x";
  return text + std::string(static_cast<size_t>(levels / 2), ')');
}

// The depth of the deepest statement of the notebook.
int32_t DeepestStatement(Notebook* nb) {
  int32_t deepest = 0;
  Obj** main = nb->mainTheory;
  for (int32_t i = FirstProp(main); i < (*main)->count; ++i)
    if (Obj** s = SubObj(main, i)) deepest = std::max(deepest, TreeDepth(s, 1 << 20));
  return deepest;
}

void Close(FileView* view) {
  oCatchError([&] { view->close(); });
  oDropError();
}

// GiNaC's parser descends once for every level and needs more than the main thread's stack
// for the deepest texts.
template <class F>
void OnLargeStack(F&& f) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, size_t{256} << 20);
  pthread_t thread;
  auto run = [](void* p) -> void* {
    (*static_cast<F*>(p))();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, run, &f) != 0) std::abort();
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

void GinacParse(const std::string& text) {
  GiNaC::parser reader;
  benchmark::DoNotOptimize(reader(text));
}

template <class Put>
void RunNested(benchmark::State& state, Put put) {
  BootProgramHeadless("qnesting");
  const int64_t levels = state.range(0);
  const std::string text = NestedText(levels);
  PeerRatio ratio;
  int32_t depth = 0;
  double ours = 0;
  int64_t runs = 0;
  uint64_t nodesDrawn = 0;
  for (auto _ : state) {
    FileView* view = nullptr;
    oCatchError([&] { view = DoNewNotebook(); });
    oDropError();
    if (!view) {
      state.SkipWithError("no new notebook");
      break;
    }
    int16_t err = 0;
    auto drawn = [&] { return ViewContext(*view->notebook, view).nodesDrawn + Metrics.nodesDrawn; };
    const uint64_t drawnBefore = drawn();
    const auto start = std::chrono::steady_clock::now();
    err = oCatchError([&] { put(view, text); });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    nodesDrawn += drawn() - drawnBefore;
    ratio.AddOurs(seconds);
    ours += seconds;
    ++runs;
    ratio.Peer([&] { OnLargeStack([&] { GinacParse(text); }); });
    ratio.Next(state);
    depth = DeepestStatement(view->notebook);
    Close(view);
    if (err != 0 || depth < levels) {
      state.SkipWithError(("the text was not built as a tree: error " + std::to_string(err) + ", depth " +
                           std::to_string(depth)).c_str());
      break;
    }
  }
  ratio.Report(state);
  state.counters["tree_depth"] = depth;
  if (runs > 0) {
    state.counters["us_per_level"] = 1e6 * ours / static_cast<double>(runs * levels);
    state.counters["nodes_drawn_per_level"] = static_cast<double>(nodesDrawn) / static_cast<double>(runs * levels);
  }
  state.SetComplexityN(levels);
}

void BM_PasteNested(benchmark::State& state) {
  RunNested(state, [](FileView* view, const std::string& text) {
    oHost().clipboardClear();
    oHost().clipboardPut(kClipTextType, text);
    oHost().clipboardSync(true);
    CommandContext ctx;
    ctx.notebook = view->notebook;
    ctx.view = view;
    RunCommand("Paste", ctx);
  });
}

void BM_TypeNested(benchmark::State& state) {
  RunNested(state, [](FileView* view, const std::string& text) {
    for (const char c : text) view->keystroke(static_cast<uint8_t>(c));
  });
}

void BM_TypeNestedQueued(benchmark::State& state) {
  RunNested(state, [](FileView* view, const std::string& text) {
    RunLoopUntilQuiet();
    for (const char c : text) PostKey(view, c);
    RunLoopUntilQuiet();
  });
}

void BM_TypeNestedDrawn(benchmark::State& state) {
  RunNested(state, [](FileView* view, const std::string& text) {
    RunLoopUntilQuiet();
    for (const char c : text) {
      PostKey(view, c);
      RunLoopUntilQuiet();
    }
  });
}

BENCHMARK(BM_PasteNested)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TypeNested)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TypeNestedQueued)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_TypeNestedDrawn)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
