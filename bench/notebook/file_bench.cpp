// Reading and writing notebook text: a notebook of 2,000 statements (assumptions with a short
// equation, a rule and a declaration in every ten) written as a file and read back.
#include <benchmark/benchmark.h>

#include <string>

#include "core/errors.h"
#include "core/memory.h"
#include "expr/handlers.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/file_head.h"
#include "notebook/file_read.h"
#include "notebook/infix_text.h"
#include "notebook_fixture.h"

namespace {

std::string NotebookText() {
  std::string text;
  for (int32_t i = 0; i < 2000; ++i) {
    if (i % 10 == 0) text += "~Hs(?x*0):(0)~p0\n0 ";
    else text += "~A(a_" + std::to_string(i) + "+2*b^2=c/(d+1))~p0\n" + (i % 10 == 1 ? "0 " : "1 ");
  }
  return text;
}

struct FileBench {
  NotebookRecord record;
  TestView* view = nullptr;
  FileBench() {
    SetUpNotebookTest(&record);
    InstallCommandDispatch();
    InstallTextWriters();
    InstallRecordReaders();
    TheoryHooks().QueryForNewNames = [] { return false; };
  }
  ~FileBench() {
    ResetNotebookState();
    delete view;
    TextMsg.Reset();
    KeyMsg.Reset();
    ResetCommandRegistry();
    TearDownNotebookTest();
  }
  Notebook* Fresh() {
    ResetNotebookState();
    delete view;
    auto* nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    return nb;
  }
  int16_t Read(const std::string& text) {
    getstream = oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size()));
    ZeroTheSel();
    Select(MainTheory, kWhole);
    int16_t err = oCatchError([] { ReadInObj(); });
    getstream->close();
    getstream = nullptr;
    return err;
  }
  std::string Write(Notebook* nb) {
    OpenMemoryStream();
    WriteOutFile(nullptr, nb);
    int32_t n = 0;
    char* block = CloseMemoryStream(&n);
    std::string s(block, static_cast<size_t>(n));
    _oDisposeMem(block);
    return s;
  }
};

void BM_WriteNotebook2000(benchmark::State& state) {
  FileBench bench;
  Notebook* nb = bench.Fresh();
  if (bench.Read(NotebookText()) != 0 || (*MainTheory)->count - FirstProp(MainTheory) != 2000) {
    state.SkipWithError("the notebook did not read");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) bytes += bench.Write(nb).size();
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteNotebook2000)->Unit(benchmark::kMillisecond);

void BM_ReadNotebook2000(benchmark::State& state) {
  FileBench bench;
  Notebook* nb = bench.Fresh();
  bench.Read(NotebookText());
  std::string file = bench.Write(nb);
  for (auto _ : state) {
    state.PauseTiming();
    bench.Fresh();
    state.ResumeTiming();
    if (bench.Read(file) != 0) {
      state.SkipWithError("the file did not read");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(file.size() * state.iterations()));
}
BENCHMARK(BM_ReadNotebook2000)->Unit(benchmark::kMillisecond);

}  // namespace
