// Styling comments: a standard style applied to the whole text of one edited comment of 100 to
// 10,000 characters (fitted against the length), and the same style applied through the
// command for whole comments to 1 to 500 comments of 40 characters (one selected, the others
// its outline children).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/editing.h"
#include "editor/estring.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "commands/comment_style_commands.h"
#include "notebook/comments.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/host/headless/headless_host.h"

namespace {

struct StyleBench {
  NotebookRecord record;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  Notebook* nb = nullptr;
  StyleBench() {
    SetUpNotebookTest(&record);
    SetObjDebugMoves(false);
    oSetHost(std::make_unique<oHeadlessHost>());
    InstallCommandDispatch();
    InstallComments();
    InstallCommentEditor();
    InstallCommentStyles();
    nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
  }
  ~StyleBench() {
    ZeroComment();
    eResetUndo();
    FreeComments();
    eHooks() = EditorHooks{};
    ResetCommandRegistry();
    working.reset();
    Session.reset();
    delete view;
    oSetHost(nullptr);
    TearDownNotebookTest();
  }
};

std::string Text(int32_t n) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) s += i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 26);
  return s;
}

// Alternating bold and plain, so that every round changes every character.
void BM_StyleOneComment(benchmark::State& state) {
  StyleBench b;
  Obj** c = NewComment(Text(static_cast<int32_t>(state.range(0))).c_str(), 0, 'c');
  AppendProp(c, b.nb->mainTheory);
  int32_t style = 4;
  for (auto _ : state) {
    SelectInComment(c);
    eUserCommand(0x6000 + style, 1);
    style = style == 4 ? 3 : 4;
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StyleOneComment)->RangeMultiplier(10)->Range(100, 10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_StyleWholeComments(benchmark::State& state) {
  StyleBench b;
  std::vector<Obj**> comments;
  // A selection holds at most 250 entries: the first comment is selected and the others are
  // its outline children, which the command styles with it.
  for (int32_t i = 0; i < state.range(0); ++i) {
    comments.push_back(NewComment(Text(40).c_str(), 0, 'c'));
    AppendProp(comments.back(), b.nb->mainTheory);
    (*comments.back())->level = i == 0 ? 0 : 1;
  }
  int32_t style = 4;
  for (auto _ : state) {
    ZeroTheSel();
    Select(comments[0], kWhole);
    SetWholeCommentText(*b.nb, b.view, 0x6000 + style);
    style = style == 4 ? 3 : 4;
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StyleWholeComments)->Arg(1)->Arg(50)->Arg(500)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
