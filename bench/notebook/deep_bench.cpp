// Statements nested deeply, read and compiled as opening a notebook does.
//
// BM_CompileTower: the compile that follows reading (VirginCompile) of a main theory holding a
// power tower x^(x^(...^x)) of n levels (2n nodes, the most a statement may hold being 5,000),
// typed in from its text as a file is; for n, 2n and 4n levels the time should double with n.
// Binding each name finds its statement in constant time, so compiling is linear in the size
// of the statement.
// BM_GinacTower: the peer, GiNaC building the same tower from its symbol and walking it once
// (has), for the ratio.
// BM_ReadDeepTower: reading a file whose tower has 25,000 to 100,000 levels, far more than a
// statement may hold: the statement is kept as the text read, and the reading stays linear.
#include <benchmark/benchmark.h>

#include <ginac/ginac.h>

#include <memory>
#include <string>

#include "algebra/knowledge.h"
#include "commands/install_commands.h"
#include "core/errors.h"
#include "expr/handlers.h"
#include "expr/kept_text.h"
#include "expr/obj.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "fresh_heap.h"
#include "notebook/commands.h"
#include "notebook/file_read.h"
#include "notebook/infix_text.h"
#include "notebook/session.h"
#include "notebook/notebook.h"
#include "notebook_fixture.h"

namespace {

std::string TowerText(int64_t levels) {
  std::string text = "~A(";
  for (int64_t i = 0; i < levels; ++i) text += "x^(";
  text += "x";
  text.append(static_cast<size_t>(levels), ')');
  return text + ")~p0\n0 ";
}

struct DeepBench {
  FreshHeap heap;  // first in, last out: the fixture's records live in it
  NotebookRecord record;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  DeepBench() {
    SetUpNotebookTest(&record);
    SetObjDebugMoves(false);
    InstallCommandDispatch();
    InstallTextWriters();
    InstallRecordReaders();
    TheoryHooks().QueryForNewNames = [] { return false; };
  }
  ~DeepBench() {
    working.reset();
    Session.reset();
    delete view;
    TextMsg.Reset();
    KeyMsg.Reset();
    ResetCommandRegistry();
    TearDownNotebookTest();
  }
  // A fresh notebook, and the text read into it as opening a file reads (no view active while
  // the text is typed in); 0 when it read.
  int16_t ReadFresh(const std::string& text) {
    working.reset();
    Session.reset();
    delete view;
    auto* nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
    oPane* active = Session.ActiveView;
    oPane* front = Session.ActiveNBView;
    Session.ActiveView = nullptr;
    Session.ActiveNBView = nullptr;
    NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
    ZeroTheSel();
    Select(MainTheory, kWhole);
    int16_t err = oCatchError([&] { ReadInObj(in); });
    Session.ActiveView = active;
    Session.ActiveNBView = front;
    return err;
  }
};

void BM_CompileTower(benchmark::State& state) {
  DeepBench bench;
  const std::string text = "~V?v0 (x)~p0\n0 " + TowerText(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    if (bench.ReadFresh(text) != 0 || KeptStatementCount() != 0) {
      state.SkipWithError("the tower did not read as a tree");
      break;
    }
    state.ResumeTiming();
    if (oCatchError([] { VirginCompile(MainTheory); }) != 0) {
      state.SkipWithError("the tower did not compile");
      break;
    }
  }
  state.SetComplexityN(state.range(0));
}

void BM_GinacTower(benchmark::State& state) {
  const GiNaC::symbol x("x");
  for (auto _ : state) {
    GiNaC::ex tower = x;
    for (int64_t i = 0; i < state.range(0); ++i) tower = GiNaC::pow(x, tower);
    benchmark::DoNotOptimize(tower.has(GiNaC::symbol("y")));
  }
  state.SetComplexityN(state.range(0));
}

void BM_ReadDeepTower(benchmark::State& state) {
  DeepBench bench;
  const std::string text = TowerText(state.range(0));
  for (auto _ : state) {
    if (bench.ReadFresh(text) != 0 || KeptStatementCount() != 1) {
      state.SkipWithError("the tower was not kept as text");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_CompileTower)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_GinacTower)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ReadDeepTower)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
