// Reading, writing and disposing notebooks of 2,000, 16,000 and 64,000 statements (assumptions
// with a short equation, a rule and a declaration in every ten). Each should grow linearly, and
// reading should run at least half as fast as writing the same file. Reading is measured twice:
// with the notebook's view active, and as opening a file reads (no view active while the text
// is typed in); neither sizes the notebook, which is the window's business when it shows it.
// And once more beside writing it in the same iterations.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/errors.h"
#include "core/memory.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/file_head.h"
#include "notebook/file_read.h"
#include "notebook/infix_text.h"
#include "fresh_heap.h"
#include "commands/install_commands.h"
#include "notebook/session.h"
#include "notebook/notebook.h"
#include "notebook_fixture.h"
#include "obj_census.h"
#include "peer_ratio.h"

namespace {

std::string NotebookText(int64_t statements) {
  std::string text;
  for (int64_t i = 0; i < statements; ++i) {
    if (i % 10 == 0) text += "~Hs(?x*0):(0)~p0\n0 ";
    else text += "~A(a_" + std::to_string(i) + "+2*b^2=c/(d+1))~p0\n" + (i % 10 == 1 ? "0 " : "1 ");
  }
  return text;
}

struct FileBench {
  FreshHeap heap;  // first in, last out: the fixture's records live in it
  NotebookRecord record;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  FileBench() {
    SetUpNotebookTest(&record);
    // The program moves a record only when it outgrows its block; the tests' fixture moves it
    // on every resize to catch stale pointers, which would make every insertion a full copy.
    SetObjDebugMoves(false);
    InstallCommandDispatch();
    InstallTextWriters();
    InstallRecordReaders();
    TheoryHooks().QueryForNewNames = [] { return false; };
  }
  ~FileBench() {
    working.reset();
    Session.reset();
    delete view;
    TextMsg.Reset();
    KeyMsg.Reset();
    ResetCommandRegistry();
    TearDownNotebookTest();
  }
  Notebook* Fresh() {
    working.reset();
    Session.reset();
    delete view;
    auto* nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
    return nb;
  }
  int16_t Read(const std::string& text) {
    NotebookReader in(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
    ZeroTheSel();
    Select(MainTheory, kWhole);
    int16_t err = oCatchError([&] { ReadInObj(in); });
    return err;
  }
  // Reads as opening a file does: the file view clears the active views while the text is
  // typed in and sizes the notebook once, when it shows the window. Read above keeps the view
  // active, as a reading into a shown notebook would.
  int16_t ReadAsOpened(const std::string& text) {
    oPane* active = Session.ActiveView;
    oPane* front = Session.ActiveNBView;
    Session.ActiveView = nullptr;
    Session.ActiveNBView = nullptr;
    int16_t err = Read(text);
    Session.ActiveView = active;
    Session.ActiveNBView = front;
    return err;
  }
  std::string Write(Notebook* nb) {
    NotebookWriter out;
    WriteOutFile(out, nullptr, nb);
    return out.TakeText();
  }
};

// A notebook of n statements read from text, or null (with the benchmark marked) when it did not
// read.
Notebook* Filled(FileBench& bench, benchmark::State& state) {
  Notebook* nb = bench.Fresh();
  if (bench.Read(NotebookText(state.range(0))) != 0 ||
      (*MainTheory)->count - FirstProp(MainTheory) != state.range(0)) {
    state.SkipWithError("the notebook did not read");
    return nullptr;
  }
  return nb;
}

void BM_WriteNotebook(benchmark::State& state) {
  FileBench bench;
  Notebook* nb = Filled(bench, state);
  if (!nb) return;
  size_t bytes = 0;
  for (auto _ : state) bytes += bench.Write(nb).size();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetComplexityN(state.range(0));
}

// Reads the written notebook over and over into a fresh notebook, through read (the bench's way
// of reading).
template <typename Read>
void ReadEachTime(benchmark::State& state, Read read) {
  FileBench bench;
  Notebook* nb = Filled(bench, state);
  if (!nb) return;
  std::string file = bench.Write(nb);
  for (auto _ : state) {
    state.PauseTiming();
    bench.Fresh();
    state.ResumeTiming();
    if (read(bench, file) != 0) {
      state.SkipWithError("the file did not read");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(file.size() * state.iterations()));
  state.SetComplexityN(state.range(0));
}

void BM_ReadNotebook(benchmark::State& state) {
  ReadEachTime(state, [](FileBench& bench, const std::string& file) { return bench.Read(file); });
}

void BM_ReadNotebookAsOpened(benchmark::State& state) {
  ReadEachTime(state, [](FileBench& bench, const std::string& file) { return bench.ReadAsOpened(file); });
}

// Reading as opening a file does beside writing the notebook just read, both timed in every
// iteration (peer_ms: the writing; ratio: reading over writing, the goal at most 1.5).
void BM_ReadOverWrite(benchmark::State& state) {
  FileBench bench;
  Notebook* nb = Filled(bench, state);
  if (!nb) return;
  const std::string file = bench.Write(nb);
  PeerRatio ratio;
  for (auto _ : state) {
    nb = bench.Fresh();
    int16_t err = 0;
    ratio.Ours([&] { err = bench.ReadAsOpened(file); });
    std::string written;
    ratio.Peer([&] { written = bench.Write(nb); });
    if (err != 0 || written != file) {
      state.SkipWithError("the file did not read back as written");
      break;
    }
    ratio.Next(state);
  }
  ratio.Report(state);
  state.SetComplexityN(state.range(0));
}

void BM_DisposeNotebook(benchmark::State& state) {
  FileBench bench;
  for (auto _ : state) {
    state.PauseTiming();
    Notebook* nb = Filled(bench, state);
    if (!nb) break;
    state.ResumeTiming();
    delete nb;
  }
  state.SetComplexityN(state.range(0));
}

// The bytes of the opened notebook's tree per statement, part by part (obj_census.h), on the
// notebook the whole-process opening benchmark opens: four declarations, then assumptions with
// a short equation and a rule in every ten. B_heap is what the object heap handed out while
// reading (payloads and block headers), trees and everything else.
void BM_NodeBytes(benchmark::State& state) {
  FileBench bench;
  const int64_t n = state.range(0);
  std::string text;
  for (const char* v : {"a", "b", "c", "d"}) text += std::string("~V?v0 (") + v + ")~p0\n0 ";
  for (int64_t i = 0; i < n; ++i) {
    if (i % 10 == 0) text += "~Hs(?x*0):(0)~p0\n0 ";
    else text += "~A(a_" + std::to_string(i) + "+2*b^2=c/(d+1))~p0\n0 ";
  }
  ObjCensus census;
  int64_t heapBytes = 0;
  for (auto _ : state) {
    bench.Fresh();
    const int64_t bytes0 = TotalBytesAllocated, blocks0 = TotalBlocksAllocated, slabBlocks0 = oSlabBlocksInUse();
    if (bench.ReadAsOpened(text) != 0) {
      state.SkipWithError("the notebook did not read");
      return;
    }
    // Blocks of slabs have no header.
    const int64_t chunkBlocks = TotalBlocksAllocated - blocks0 - (oSlabBlocksInUse() - slabBlocks0);
    heapBytes = TotalBytesAllocated - bytes0 + 8 * chunkBlocks;
    census = ObjCensus();
    census.Walk(MainTheory);
  }
  census.Report(state, static_cast<double>(n));
  state.counters["B_heap"] = static_cast<double>(heapBytes) / static_cast<double>(n);
  census.Print("opened notebook, per statement", static_cast<double>(n));
}
BENCHMARK(BM_NodeBytes)->Arg(2000)->Arg(32000)->Iterations(1)->Unit(benchmark::kMillisecond);

#define NOTEBOOK_SIZES \
  ->Arg(2000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond)->Complexity()
BENCHMARK(BM_WriteNotebook) NOTEBOOK_SIZES;
BENCHMARK(BM_ReadNotebook) NOTEBOOK_SIZES;
BENCHMARK(BM_ReadNotebookAsOpened) NOTEBOOK_SIZES;
BENCHMARK(BM_ReadOverWrite)->Arg(2000)->Arg(16000)->Arg(64000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisposeNotebook) NOTEBOOK_SIZES;

}  // namespace
