// The regression harness over notebooks of 10 to 500 "#Simplify" groups (a comment, an
// assumption x_k + 0 and the expected x_k + 0 = x_k each). Each group runs Simplify once and
// compares one pair of statements, so the time should grow about linearly with the groups.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "algebra/knowledge.h"
#include "algebra/rules.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "fresh_heap.h"
#include "notebook/commands.h"
#include "notebook/comments.h"
#include "commands/install_commands.h"
#include "notebook/manip_driver.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/test_mode.h"
#include "notebook_fixture.h"

namespace {

void BM_HarnessSimplifyGroups(benchmark::State& state) {
  FreshHeap heap;
  for (auto _ : state) {
    state.PauseTiming();
    NotebookRecord rec;
    SetUpNotebookTest(&rec);
    SetObjDebugMoves(false);
    InstallCommandDispatch();
    InstallManipCommands();
    InstallComments();
    InstallRuleHooks();  // simplification looks for the notebook's rules, as in the program
    TheoryHooks().QueryForNewNames = [] { return false; };
    auto* nb = new Notebook;
    auto* view = new TestView;
    nb->marry(view);
    nb->activate(view);
    auto working = std::make_unique<oWorkingNotebook>(nb, view);
    AutoSimplifyMode = 1;
    for (int64_t k = 0; k < state.range(0); ++k) {
      AppendProp(NewComment("#Simplify", 0, 'c'), MainTheory);
      const std::string x = "x" + std::to_string(k);
      for (const std::string& text : {x + " + 0", x + " + 0 = " + x}) {
        Obj** s = NewTestStatement('A', 0);
        AppendProp(s, MainTheory);
        SetObj(s, 0, ReadExpr(text.c_str(), ExprReadOptions{true, MainTheory}));
      }
    }
    Compile(MainTheory);
    state.ResumeTiming();
    const int16_t code = oCatchError([] { RunTest(7); });
    state.PauseTiming();
    ZeroComment();
    FreeComments();
    working.reset();
    TearDownNotebookTest();
    delete view;
    if (code != 0) {
      state.SkipWithError(("the harness failed: error " + std::to_string(code)).c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HarnessSimplifyGroups)->RangeMultiplier(5)->Range(10, 500)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
