// Editing comments: typing 2,000 characters one command at a time, pasting 5,000 to 80,000
// bytes as one bulk edit (fitted against the length), and the undo snapshot of a comment of
// 5,000 items (taken before every edit that starts a run).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/editing.h"
#include "editor/estring.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comments.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/host/headless/headless_host.h"

namespace {

struct EditorBench {
  NotebookRecord record;
  TestView* view = nullptr;
  Notebook* nb = nullptr;
  EditorBench() {
    SetUpNotebookTest(&record);
    SetObjDebugMoves(false);
    oSetHost(std::make_unique<oHeadlessHost>());
    InstallCommandDispatch();
    InstallComments();
    InstallCommentEditor();
    nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
  }
  ~EditorBench() {
    ZeroComment();
    eResetUndo();
    FreeComments();
    eHooks() = EditorHooks{};
    ResetCommandRegistry();
    Session.reset();
    delete view;
    oSetHost(nullptr);
    TearDownNotebookTest();
  }
  // A new comment being edited, its blank selected.
  void NewText() {
    ZeroComment();
    DoNewComment(nullptr, 0, 'c');
  }
};

std::string Text(int32_t n) {
  std::string s;
  for (int32_t i = 0; i < n; ++i) s += i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 26);
  return s;
}

void BM_TypeCharacters(benchmark::State& state) {
  EditorBench b;
  const std::string text = Text(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    b.NewText();
    for (char c : text) eUserCommand(0x0F00 + static_cast<uint8_t>(c), 1);
  }
}
BENCHMARK(BM_TypeCharacters)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_PasteText(benchmark::State& state) {
  EditorBench b;
  const std::string text = Text(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) {
    b.NewText();
    eInsertText(text.data(), static_cast<int32_t>(text.size()));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PasteText)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_UndoSnapshot(benchmark::State& state) {
  EditorBench b;
  b.NewText();
  const std::string text = Text(static_cast<int32_t>(state.range(0)) * 7 / 2);
  eInsertText(text.data(), static_cast<int32_t>(text.size()));
  state.counters["items"] = static_cast<double>(TheExprContext->root->get(0)->count);
  for (auto _ : state) eUndoSave(0);
}
BENCHMARK(BM_UndoSnapshot)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
