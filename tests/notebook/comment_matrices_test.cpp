// Matrices in the text of a comment, edited through the editor's command dispatcher: typing,
// deleting and joining on blocks of cells, Return and the new-field command in the text and in
// cells, and the matrix index word.
#include <memory>
#include <string>
#include <utility>

#include "core/errors.h"
#include "core/resources.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "notebook/commands.h"
#include "notebook/comment_editing.h"
#include "notebook/comment_matrices.h"
#include "notebook/comments.h"
#include "commands/install_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "platform/busy.h"
#include "platform/host/headless/headless_host.h"

namespace {

// Words as they are, "_" a blank, "<T>" a tab, items joined by '|'; a matrix as {row/row} with
// its cells joined by ';', a ruled one as R{...}.
std::string Render(eExpr* e) {
  if (!e) return "null";
  if (e->isWord()) return static_cast<eWord*>(e)->text();
  if (e->isTab()) return "<T>";
  if (e->isSpace()) return "_";
  std::string out;
  if (e->isMatrix()) {
    auto* m = static_cast<eMatrix*>(e);
    out = m->isDxMatrix() ? "R{" : "{";
    for (int32_t r = 0; r < m->rows; r++)
      for (int32_t c = 0; c < m->columns; c++)
        out += (c ? ";" : r ? "/" : "") + Render(m->getMat(r, c));
    return out + "}";
  }
  for (int32_t i = 0; i < e->count; i++) out += (i ? "|" : "") + Render(e->get(i));
  return out;
}

class CommentMatrices : public NotebookTest {
 protected:
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  void SetUp() override {
    NotebookTest::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    mUserAnxious = 0;
    static bool loaded = false;
    if (!loaded) oAppResources().Load(QUANTORA_SOURCE_DIR "/resources/comments.rsrc");
    loaded = true;
    InstallCommandDispatch();
    InstallComments();
    InstallCommentEditor();
    InstallCommentMatrices();
    nb = NewActive(&view);
    DoNewComment(nullptr, 1, 'c');
  }
  void TearDown() override {
    ZeroComment();
    eResetUndo();
    FreeComments();
    eHooks() = EditorHooks{};
    eResetBuildFamilies();
    ResetCommandRegistry();
    oSetHost(nullptr);
    NotebookTest::TearDown();
  }
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) tUserCommand(0x0F00 + static_cast<uint8_t>(*p));
  }
  eExpr* Text() { return CommentOf(EditedComment())->text->get(0); }
  std::string Shown() { return Render(Text()); }
  // The first matrix of the text.
  eMatrix* M() {
    for (int32_t i = 0; i < Text()->count; i++) {
      eExpr* item = Text()->get(i);
      // The matrix menu's matrix sits alone in brackets.
      if (item->isTemplate() && item->count == 1 && item->get(0) && item->get(0)->count == 1)
        item = item->get(0)->get(0);
      if (item && item->isMatrix()) return static_cast<eMatrix*>(item);
    }
    return nullptr;
  }
  void SelectOnly(std::initializer_list<esel> entries) {
    eTheSelection[0].node = nullptr;
    for (esel e : entries) eSelectSel(&e);
  }
  std::string Sel() {
    std::string out;
    for (esel* e = eTheSelection; e->node; e++)
      out += Render(e->node) + "@" + std::to_string(e->from) + "-" + std::to_string(e->to) + " ";
    return out;
  }
  // Types over the "?" of cell (r, c).
  void Fill(int32_t r, int32_t c, const char* text) {
    SelectOnly({{M()->getMat(r, c)->get(0), 0, 1, 0, 0}});
    Type(text);
  }
};

TEST_F(CommentMatrices, MenuMatrixIsPlaceholdersWithTheFirstSelected) {
  Type("M");
  tUserCommand(0x5223);
  EXPECT_EQ(Shown(), "M|{?;?;?/?;?;?}");
  EXPECT_EQ(Sel(), "?@0-1 ");
  EXPECT_EQ(eTheSelection[0].node, M()->getMat(0, 0)->get(0));
}

TEST_F(CommentMatrices, TypingOnBlocksAndCarets) {
  Type("M");
  tUserCommand(0x5233);
  // A 2 x 2 block: four cells, four carets.
  SelectOnly({{M(), 0, 2, 0, 2}});
  Type("x");
  EXPECT_EQ(Shown(), "M|{x;x;?/x;x;?/?;?;?}");
  EXPECT_EQ(Sel(), "x@1-1 x@1-1 x@1-1 x@1-1 ");
  // A caret between columns 0 and 1: a new column of it.
  SelectOnly({{M(), 1, 1, 0, 3}});
  Type("y");
  EXPECT_EQ(Shown(), "M|{x;y;x;?/x;y;x;?/?;y;?;?}");
  // At the left edge the text before the matrix takes the key.
  SelectOnly({{M(), 0, 0, 0, 3}});
  Type("z");
  EXPECT_EQ(Shown(), "Mz|{x;y;x;?/x;y;x;?/?;y;?;?}");
  // The whole matrix is replaced.
  SelectOnly({{M(), 0, 4, 0, 3}});
  Type("w");
  EXPECT_EQ(Shown(), "Mzw");
}

TEST_F(CommentMatrices, DeletingColumnsRowsAndJoiningCells) {
  Type("a");
  tUserCommand(0x5212);
  Type("b");
  // Deleting the last column of a 1 x 2 matrix dissolves it into the text.
  SelectOnly({{M(), 1, 2, 0, 1}});
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "ab");
  EXPECT_EQ(M(), nullptr);
  SelectOnly({{Text(), 1, 1, 0, 0}});
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "a");

  // Backspace at the start of cell (1, 0) of an emptied row deletes the row.
  SelectOnly({{Text(), 1, 1, 0, 0}});
  tUserCommand(0x5222);
  Fill(0, 0, "p");
  SelectOnly({{M()->getMat(1, 1), 0, 1, 0, 0}});
  tUserCommand(0x6602);
  SelectOnly({{M()->getMat(1, 0), 0, 1, 0, 0}});
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "a|{p;?/;}");
  SelectOnly({{M()->getMat(1, 0), 0, 0, 0, 0}});
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "a|{p;?}");
  EXPECT_EQ(M()->rows, 1);

  // In a one-row matrix the first column is whole columns too: the matrix dissolves again.
  SelectOnly({{M(), 0, 1, 0, 1}});
  tUserCommand(0x6602);
  EXPECT_EQ(M(), nullptr);
  EXPECT_EQ(Render(Text()->get(0)), "a");
}

TEST_F(CommentMatrices, DeletingABlockInsideLeavesPlaceholders) {
  Type("M");
  tUserCommand(0x5233);
  Fill(0, 0, "a");
  Fill(1, 1, "b");
  Fill(2, 2, "c");
  SelectOnly({{M(), 0, 2, 0, 2}});
  tUserCommand(0x6602);
  EXPECT_EQ(Shown(), "M|{?;?;?/?;?;?/?;?;c}");
  EXPECT_EQ(Sel(), "?@1-1 ?@1-1 ?@1-1 ?@1-1 ");
}

TEST_F(CommentMatrices, ReturnInTheText) {
  // In the middle of a word: two lines of a ruled matrix, the caret at the start of the second.
  Type("abcd");
  tUserCommand(0x6310);
  tUserCommand(0x6310);
  tUserCommand(0x6603);
  EXPECT_EQ(Shown(), "R{ab/cd}");
  auto* pile = static_cast<eDxMatrix*>(M());
  EXPECT_EQ(pile->colAlign, 0);
  EXPECT_EQ(pile->tightEdges, 1);
  EXPECT_TRUE(pile->getMat(1, 0)->isDxString());
  EXPECT_EQ(eTheSelection[0].node, pile->getMat(1, 0));
  EXPECT_EQ(eTheSelection[0].from, 0);
  // A range is deleted first; a Return in a paragraph of the galley adds a paragraph.
  Type("xyz");
  SelectOnly({{M()->getMat(1, 0)->get(0), 1, 3, 0, 0}});
  tUserCommand(0x6603);
  EXPECT_EQ(Shown(), "R{ab/x/cd}");
  // Undo takes the last Return back.
  DoUndo();
  EXPECT_EQ(Shown(), "R{ab/xyzcd}");
}

TEST_F(CommentMatrices, ReturnAtTheStartGivesAnEmptyFirstLine) {
  Type("ab");
  SelectOnly({{Text(), 0, 0, 0, 0}});
  tUserCommand(0x6603);
  EXPECT_EQ(Shown(), "R{/ab}");
}

TEST_F(CommentMatrices, ReturnAndNewFieldInCells) {
  Type("M");
  tUserCommand(0x5222);
  Fill(0, 0, "uv");
  tUserCommand(0x6310);
  // New field in a 2-row matrix, not in the last column: a new column after the cell, the rest
  // in it, selected; the other rows get placeholders.
  tUserCommand(0x6604);
  EXPECT_EQ(Shown(), "M|{u;v;?/?;?;?}");
  EXPECT_EQ(Sel(), "v@0-1 ");
  // In the last column: a new column at the end.
  SelectOnly({{M()->getMat(1, 2)->get(0), 1, 1, 0, 0}});
  tUserCommand(0x6604);
  EXPECT_EQ(Shown(), "M|{u;v;?;?/?;?;?;}");
  // Return in a cell: the rest starts a new row below; its other cells are placeholders.
  SelectOnly({{M()->getMat(0, 1)->get(0), 1, 1, 0, 0}});
  tUserCommand(0x6603);
  EXPECT_EQ(Shown(), "M|{u;v;?;?/;?;?;?/?;?;?;}");
  EXPECT_EQ(eTheSelection[0].node, M()->getMat(1, 0));
  // On whole rows: one new row instead of them.
  SelectOnly({{M(), 0, 4, 0, 2}});
  tUserCommand(0x6603);
  EXPECT_EQ(Shown(), "M|{;?;?;?/?;?;?;}");
  // A one-row matrix always gains a column.
  SelectOnly({{Text(), 2, 2, 0, 0}});
  tUserCommand(0x5212);
  Type("st");
  tUserCommand(0x6310);
  tUserCommand(0x6604);
  EXPECT_EQ(Render(Text()->get(2)), "{s;t;?}");
}

// New Row and New Column from every cell of 1 x 1, 2 x 3 and 3 x 2 matrices, the caret after
// the first of the two letters the cell holds: the matrix gains one row below the cell's row
// (New Row) or one column after the cell's column (New Column); the cell keeps its first letter,
// the second moves into the new row's first cell or into the new column beside the cell, and
// every other new cell is a placeholder.
TEST_F(CommentMatrices, NewRowAndNewColumnFromEveryCell) {
  for (const auto& [rows, cols] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{3, 2}}) {
    for (int32_t r = 0; r < rows; r++) {
      for (int32_t c = 0; c < cols; c++) {
        for (const int32_t command : {0x6603, 0x6604}) {
          const bool column = command == 0x6604;
          SelectOnly({{Text(), 0, Text()->count, 0, 0}});
          Type("M");
          tUserCommand(0x5200 | rows << 4 | cols);
          Fill(r, c, "ab");
          tUserCommand(0x6310);
          tUserCommand(command);
          const std::string what = std::to_string(rows) + "x" + std::to_string(cols) + " cell " +
                                   std::to_string(r) + "," + std::to_string(c) +
                                   (column ? " New Column" : " New Row");
          eMatrix* m = M();
          ASSERT_NE(m, nullptr) << what;
          ASSERT_EQ(m->rows, rows + (column ? 0 : 1)) << what;
          ASSERT_EQ(m->columns, cols + (column ? 1 : 0)) << what;
          const int32_t mr = column ? r : r + 1, mc = column ? c + 1 : 0;
          std::string expected;
          for (int32_t i = 0; i < m->rows; i++)
            for (int32_t k = 0; k < m->columns; k++) {
              const int32_t oi = !column && i > r ? i - 1 : i, ok = column && k > c ? k - 1 : k;
              const bool fresh = column ? k == mc : i == mr;
              const char* cell = i == mr && k == mc ? "b" : fresh ? "?" : oi == r && ok == c ? "a" : "?";
              expected += std::string(k ? ";" : i ? "/" : "") + cell;
            }
          EXPECT_EQ(Shown(), "M|{" + expected + "}") << what;
          EXPECT_EQ(eTheSelection[0].node, m->getMat(mr, mc)) << what;
        }
      }
    }
  }
}

TEST_F(CommentMatrices, ReturnOnACharacterChangesNothing) {
  Type("a\tb");
  const std::string before = Shown();
  eExpr* tab = Text()->get(1);
  ASSERT_TRUE(tab->isTab());
  SelectOnly({{tab, 0, 0, 0, 0}});
  tUserCommand(0x6603);
  tUserCommand(0x6604);
  EXPECT_EQ(Shown(), before);
}

TEST_F(CommentMatrices, IndexWordComesFromTheDialogSettings) {
  eHooks().prepInsertIJ = [] { return 1; };
  Session.InsertIJStartIndex = 1;
  Session.InsertIJRowFactor = 1;
  Session.InsertIJColFactor = 1;
  Type("M");
  tUserCommand(0x5234);
  SelectOnly({{M()->getMat(2, 3)->get(0), 0, 1, 0, 0}});
  eUserCommand(0x5401, 1);
  EXPECT_EQ(Render(M()->getMat(2, 3)), "6");
  // Outside a matrix: 13171 and the text stays.
  const std::string before = Shown();
  SelectOnly({{Text(), 0, 0, 0, 0}});
  EXPECT_EQ(oCatchError([] { eUserCommand(0x5401, 1); }), kErrNotInMatrix);
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(Sel(), Render(Text()) + "@0-0 ");
  // A cancelled dialog ends the command before any change.
  eHooks().prepInsertIJ = [] { return 0; };
  SelectOnly({{M()->getMat(0, 0)->get(0), 0, 1, 0, 0}});
  eUserCommand(0x5401, 1);
  EXPECT_EQ(Render(M()->getMat(0, 0)), "?");
}

}  // namespace
