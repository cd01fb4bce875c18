// Editing comments: typing 2,000 characters one command at a time, pasting 5,000 to 80,000
// bytes as one bulk edit (fitted against the length), and the undo snapshot of a comment of
// 5,000 items (taken before every edit that starts a run); the size pass of a 30 x 30 ruled
// matrix and of a galley of 200 paragraphs, and typing one key into a block of 100 cells; the
// size and draw passes over 500 nested templates and over 2,000 templates side by side.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comment_matrices.h"
#include "notebook/comments.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/host/headless/headless_host.h"
#include "typeset/display_metrics.h"

namespace {

struct EditorBench {
  NotebookRecord record;
  TestView* view = nullptr;
  std::unique_ptr<oWorkingNotebook> working;  // the notebook commands and the engine work on
  Notebook* nb = nullptr;
  EditorBench() {
    SetUpNotebookTest(&record);
    SetObjDebugMoves(false);
    oSetHost(std::make_unique<oHeadlessHost>());
    InstallCommandDispatch();
    InstallComments();
    InstallCommentEditor();
    InstallCommentMatrices();
    nb = new Notebook;
    view = new TestView;
    nb->marry(view);
    nb->activate(view);
    working = std::make_unique<oWorkingNotebook>(nb, view);
  }
  ~EditorBench() {
    ZeroComment();
    eResetUndo();
    FreeComments();
    eHooks() = EditorHooks{};
    eResetBuildFamilies();
    ResetCommandRegistry();
    working.reset();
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

// ---- matrices: size passes and typing into a block of cells ----

eSimpString* Cell(const char* text) {
  tsts plain;
  ZeroTypeStyle(&plain);
  return eNewStr1(eNewWord(text, 0, &plain, 0));
}

void SizeAgain(benchmark::State& state, eExpr* root) {
  for (auto _ : state) {
    InvalUnder(root);
    SizeExpr(Metrics, root, Metrics.SizePort, 0, 0, 0, 0);
    benchmark::DoNotOptimize(root->zone.bottom);
  }
}

void BM_SizeRuledMatrix30x30(benchmark::State& state) {
  EditorBench b;
  eDxMatrix* m = eNewDxMatrix(30, 30, nullptr);
  m->colAlign = '=';
  for (int32_t i = 0; i < m->count; i++) m->set(i, Cell(i % 3 ? "x=12" : "yy=3"));
  eHeader* root = eNewHeader(eNewStr1(m), nullptr);
  Metrics.SizePort = b.view;
  SizeAgain(state, root);
  delete root;
}
BENCHMARK(BM_SizeRuledMatrix30x30)->Unit(benchmark::kMicrosecond);

void BM_SizeGalley200(benchmark::State& state) {
  EditorBench b;
  eDxMatrix* g = eNewDxMatrix(200, 1, nullptr);
  tsts plain;
  ZeroTypeStyle(&plain);
  for (int32_t r = 0; r < 200; r++) {
    eDxString* d = eNewDxString(Metrics, 3, nullptr);
    d->set(0, eNewWord("paragraph", 0, &plain, 0));
    d->set(1, eNewPseudo('s', &plain, 0));
    d->set(2, eNewWord("text", 0, &plain, 0));
    g->set(r, d);
  }
  eDxString* text = eNewDxString(Metrics, 1, nullptr);
  text->set(0, g);
  eHeader* root = eNewHeader(text, nullptr);
  Metrics.SizePort = b.view;
  SizeAgain(state, root);
  delete root;
}
BENCHMARK(BM_SizeGalley200)->Unit(benchmark::kMicrosecond);

void BM_TypeIntoHundredCells(benchmark::State& state) {
  EditorBench b;
  for (auto _ : state) {
    state.PauseTiming();
    ZeroComment();
    DoNewComment(nullptr, 0, 'c');
    eUserCommand(0x0F00 + 'M', 1);
    eUserCommand(0x52BB, 1);  // 11 x 11, of which a 10 x 10 block is selected
    eExpr* text = CommentOf(EditedComment())->text->get(0);
    eExpr* m = text->get(text->count - 1);
    esel block = {m, 0, 10, 0, 10};
    eTheSelection[0].node = nullptr;
    eSelectSel(&block);
    state.ResumeTiming();
    eUserCommand(0x0F00 + 'x', 1);
  }
  // Every cell took the key: one caret each.
  state.counters["carets"] = static_cast<double>(eSelCount(eTheSelection));
}
BENCHMARK(BM_TypeIntoHundredCells)->Unit(benchmark::kMillisecond);

// Templates: 500 fractions nested in each other's numerators, and 2,000 templates of the kinds
// typed most (fraction, root, script pair, integral, fence) side by side; laid out and drawn.
eExpr* TemplateOfKind(int32_t k, eExpr* inner) {
  switch (k % 5) {
    case 0: return eNewFraction(inner, Cell("y"));
    case 1: return eNewRoot(inner, eNewBlank());
    case 2: return eNewSSScript(inner, Cell("i"), Cell("2"), 3);
    case 3: return eNewIntegral(3, inner, Cell("0"), Cell("1"));
    default: return eNewFence(inner, 0x11);
  }
}

void SizeAndDraw(benchmark::State& state, EditorBench& b, eHeader* root) {
  Metrics.SizePort = b.view;
  for (auto _ : state) {
    RetroSizeExpr(Metrics, root, b.view);
    DrawExpr(Metrics, root, b.view, 0, 0, 0, 0, 0, 0);
    benchmark::DoNotOptimize(root->zone.bottom);
  }
}

void BM_NestedTemplates500(benchmark::State& state) {
  EditorBench b;
  eExpr* e = Cell("x");
  for (int32_t i = 0; i < 500; i++) e = eNewStr1(TemplateOfKind(0, e));
  eHeader* root = eNewHeader(static_cast<eString*>(e), nullptr);
  SizeAndDraw(state, b, root);
  delete root;
}
BENCHMARK(BM_NestedTemplates500)->Unit(benchmark::kMillisecond);

void BM_TemplatesSideBySide2000(benchmark::State& state) {
  EditorBench b;
  eSimpString* row = eNewString(2000);
  for (int32_t i = 0; i < 2000; i++) row->set(i, TemplateOfKind(i, Cell("x")));
  eHeader* root = eNewHeader(row, nullptr);
  SizeAndDraw(state, b, root);
  delete root;
}
BENCHMARK(BM_TemplatesSideBySide2000)->Unit(benchmark::kMillisecond);

}  // namespace
