// Matrices in comments: the size pass of a 30 x 30 ruled matrix and of a galley of 200
// paragraphs, and typing one character into a block of 100 selected cells.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comment_matrices.h"
#include "notebook/comments.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/host/headless/headless_host.h"
#include "typeset/display_metrics.h"

namespace {

// The surroundings an editor case needs, built and torn down around it. The host and the command,
// comment and matrix hooks are installed before the notebook is joined to its view and activated.
struct MatrixBench {
  NotebookRecord record;
  TestView* view = nullptr;
  Notebook* nb = nullptr;
  MatrixBench() {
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
  }
  // The comment, the undo state and the comments go first, while the editor hooks are still
  // installed; the hooks, commands and session follow, and the host is removed only after the view
  // is deleted.
  ~MatrixBench() {
    ZeroComment();
    eResetUndo();
    FreeComments();
    eHooks() = EditorHooks{};
    eResetBuildFamilies();
    ResetCommandRegistry();
    Session.reset();
    delete view;
    oSetHost(nullptr);
    TearDownNotebookTest();
  }
};

eSimpString* Cell(const char* text) {
  tsts plain;
  ZeroTypeStyle(&plain);
  return eNewStr1(eNewWord(text, 0, &plain, 0));
}

// Each round invalidates the tree below root before sizing it, so that it repeats the full pass
// instead of meeting the sizes left by the round before. The caller sets Metrics.SizePort first.
void SizeAgain(benchmark::State& state, eExpr* root) {
  for (auto _ : state) {
    InvalUnder(root);
    SizeExpr(root, Metrics.SizePort, 0, 0, 0, 0);
    benchmark::DoNotOptimize(root->zone.bottom);
  }
}

void BM_SizeRuledMatrix30x30(benchmark::State& state) {
  MatrixBench b;
  eDxMatrix* m = eNewDxMatrix(30, 30, nullptr);
  m->colAlign = '=';
  // As 30 is a multiple of 3, i % 3 depends on the column alone: columns 0, 3, 6 and so on hold
  // "yy=3" from top to bottom, the others "x=12".
  for (int32_t i = 0; i < m->count; i++) m->set(i, Cell(i % 3 ? "x=12" : "yy=3"));
  eHeader* root = eNewHeader(eNewStr1(m), nullptr);
  Metrics.SizePort = b.view;
  SizeAgain(state, root);
  // The tree is deleted here, while the fixture is still up: b is torn down only when the function
  // returns.
  delete root;
}
BENCHMARK(BM_SizeRuledMatrix30x30)->Unit(benchmark::kMicrosecond);

void BM_SizeGalley200(benchmark::State& state) {
  MatrixBench b;
  eDxMatrix* g = eNewDxMatrix(200, 1, nullptr);
  tsts plain;
  ZeroTypeStyle(&plain);
  // Each of the 200 rows holds one paragraph of three items: a word, an 's' pseudo item and
  // another word.
  for (int32_t r = 0; r < 200; r++) {
    eDxString* d = eNewDxString(3, nullptr);
    d->set(0, eNewWord("paragraph", 0, &plain, 0));
    d->set(1, eNewPseudo('s', &plain, 0));
    d->set(2, eNewWord("text", 0, &plain, 0));
    g->set(r, d);
  }
  eDxString* text = eNewDxString(1, nullptr);
  text->set(0, g);
  eHeader* root = eNewHeader(text, nullptr);
  Metrics.SizePort = b.view;
  SizeAgain(state, root);
  delete root;
}
BENCHMARK(BM_SizeGalley200)->Unit(benchmark::kMicrosecond);

// Typing changes the cells and the selection, so every round builds a new comment and matrix with
// the clock stopped; only the single key command at the end is timed.
void BM_TypeIntoHundredCells(benchmark::State& state) {
  MatrixBench b;
  for (auto _ : state) {
    state.PauseTiming();
    ZeroComment();
    DoNewComment(nullptr, 0, 'c');
    eUserCommand(0x0F00 + 'M', 1);
    eUserCommand(0x52BB, 1);  // 11 x 11, of which a 10 x 10 block is selected
    // The matrix just inserted is the last item of the comment's first text.
    eExpr* text = CommentOf(Session.theComment)->text->get(0);
    eExpr* m = text->get(text->count - 1);
    // The upper bounds are exclusive: 0 to 10 covers indices 0 to 9 both ways, which makes 100
    // cells and leaves the eleventh row and column out.
    esel block = {m, 0, 10, 0, 10};
    // Clearing the first entry's node empties the old selection before the block is selected.
    eTheSelection[0].node = nullptr;
    eSelectSel(&block);
    state.ResumeTiming();
    eUserCommand(0x0F00 + 'x', 1);
  }
  // Every cell took the key: one caret each.
  state.counters["carets"] = static_cast<double>(eSelCount(eTheSelection));
}
BENCHMARK(BM_TypeIntoHundredCells)->Unit(benchmark::kMillisecond);

}  // namespace
