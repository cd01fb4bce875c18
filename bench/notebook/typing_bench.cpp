// Speed of typing: a sum of 200 terms typed key by key into one assumption, reported per key.
#include <benchmark/benchmark.h>

#include "expr/handlers.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/key_edit.h"
#include "notebook/session.h"
#include "notebook_fixture.h"

namespace {

void BM_TypeLongSum(benchmark::State& state) {
  NotebookRecord record;
  SetUpNotebookTest(&record);
  InstallCommandDispatch();
  TheoryHooks().DeSizeObj = [](Obj**) {};
  TheoryHooks().dIconSize = [] { return int32_t{0}; };
  const char* term = "x+";
  int64_t keys = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* nb = new Notebook;
    auto* view = new TestView;
    nb->marry(view);
    nb->activate(view);
    state.ResumeTiming();
    for (int32_t i = 0; i < 200; ++i) {
      for (const char* p = term; *p; ++p) {
        tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
        ++keys;
      }
    }
    state.PauseTiming();
    Session.reset();
    delete view;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(keys);
  ResetCommandRegistry();
  KeyMsg.Reset();
  TearDownNotebookTest();
}
BENCHMARK(BM_TypeLongSum)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
