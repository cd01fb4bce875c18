// Splitting the edited comment at the caret into two comment statements, and joining a comment
// to the comment above it when Backspace is pressed at the very start of its text.
#include <vector>

#include "core/command_codes.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "notebook/command_registry.h"
#include "commands/comment_style_commands.h"
#include "notebook/comments.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "typeset/invalidate.h"

namespace {

eString* TextString(Obj** comment) {
  CommentData* r = CommentOf(comment);
  eExpr* s = r && r->text ? r->text->get(0) : nullptr;
  return s && s->isString() ? static_cast<eString*>(s) : nullptr;
}

// A galley: a string whose only item is one column of ruled paragraphs.
eMatrix* GalleyOf(eExpr* s) {
  if (!s || !s->isString() || s->count != 1) return nullptr;
  eExpr* m = s->get(0);
  return m && m->isMatrix() && static_cast<eMatrix*>(m)->isGalley() ? static_cast<eMatrix*>(m) : nullptr;
}

eMatrix* AppendRow(eMatrix* g, eExpr* paragraph) {
  g = g->replaceRow(g->rows, g->rows, 1);
  g->setMat(g->rows - 1, 0, paragraph);
  return g;
}

eMatrix* InsertRow(eMatrix* g, int32_t at, eExpr* paragraph) {
  g = g->replaceRow(at, at, 1);
  g->setMat(at, 0, paragraph);
  return g;
}

// A ruled paragraph modelled on model holding item (consumed); a model that is no ruled
// paragraph gives the default tab stops in dc's ruler units.
eDxString* ParagraphOf(const DrawContext& dc, eString* model, eExpr* item) {
  eDxString* p = eNewDxString(dc, 1, model->isDxString() ? static_cast<eDxString*>(model) : nullptr);
  p->coDetach();
  p->set(0, item);
  return p;
}

// Text that mixes a galley with other items becomes one galley: nested galleys are flattened,
// other galleys' rows are appended and every loose item becomes a paragraph of its own, those
// before the galley at its top in their text order, those after it at its end.
void FoldGalleys(const DrawContext& dc, eString* s) {
  if (s->count < 2) return;
  int32_t at = -1;
  for (int32_t i = 0; i < s->count && at < 0; i++) {
    eExpr* m = s->get(i);
    if (m && m->isMatrix() && static_cast<eMatrix*>(m)->isGalley()) at = i;
  }
  if (at < 0) return;
  eMatrix* g = static_cast<eMatrix*>(s->get(at));
  for (int32_t r = 0; r < g->rows; r++) {
    eMatrix* inner = GalleyOf(g->getMat(r, 0));
    if (!inner) continue;
    const int32_t n = inner->rows;
    std::vector<eExpr*> rows;
    for (int32_t k = 0; k < n; k++) rows.push_back(inner->takeMat(k, 0));
    g = g->replaceRow(r, r + 1, n);
    for (int32_t k = 0; k < n; k++) g->setMat(r + k, 0, rows[static_cast<size_t>(k)]);
    r += n - 1;
  }
  int32_t top = 0;
  for (int32_t i = 0; i < s->count; i++) {
    if (i == at) continue;
    eExpr* item = s->take(i);
    if (!item) continue;
    eMatrix* other = item->isMatrix() && static_cast<eMatrix*>(item)->isGalley() ? static_cast<eMatrix*>(item) : nullptr;
    if (other) {
      for (int32_t k = 0; k < other->rows; k++) {
        eExpr* row = other->takeMat(k, 0);
        g = i < at ? InsertRow(g, top++, row) : AppendRow(g, row);
      }
      delete other;
    } else {
      eDxString* p = ParagraphOf(dc, s, item);
      g = i < at ? InsertRow(g, top++, p) : AppendRow(g, p);
    }
  }
  const int32_t galley = g->index;
  s = s->replace(galley + 1, s->count, 0);
  s->replace(0, galley, 0);
}

// The slots leading from root down to node.
std::vector<int32_t> PathTo(eExpr* root, eExpr* node) {
  std::vector<int32_t> path;
  for (eExpr* n = node; n && n != root; n = n->parent) path.insert(path.begin(), n->index);
  return path;
}

eExpr* Follow(eExpr* root, const std::vector<int32_t>& path) {
  eExpr* n = root;
  for (int32_t i : path) n = n ? n->get(i) : nullptr;
  return n;
}

// The first paragraph of a comment's text: the first row of a galley, else the text itself.
eExpr* FirstParagraph(Obj** comment) {
  eString* s = TextString(comment);
  if (eMatrix* g = GalleyOf(s)) return g->getMat(0, 0);
  return s;
}

// A galley left with one row gives way to that row's paragraph.
void UnwrapSingleRow(Obj** comment) {
  eHeader* root = CommentOf(comment)->text;
  eMatrix* g = GalleyOf(root->get(0));
  if (!g || g->rows != 1) return;
  eExpr* row = g->takeMat(0, 0);
  row->severCohorts(row, 0);
  delete root->take(0);
  root->set(0, row);
}

void Relayout(Obj** comment) {
  DeSizeComment(comment);
  DeSizeObj(comment);
}

}  // namespace

// ---- splitting -------------------------------------------------------------------------------

void SplitComment(CommandContext& ctx) {
  Obj** c = ctx.notebook ? ctx.nb().editedComment : nullptr;
  eString* s = c ? TextString(c) : nullptr;
  if (!s) return;
  if (!GalleyOf(s)) FoldGalleys(ctx.dc(), s);
  esel* sel = eTheSelection;
  if (!sel || !sel->node) {
    RunCommand("DoClarify", 0);
    return;
  }
  esel caret = *sel;
  eExpr* paragraph = caret.node->isDxString() ? caret.node : nullptr;
  const bool inWord = !paragraph && caret.node->isWord() && caret.node->parent && caret.node->parent->isDxString();
  if (inWord) paragraph = caret.node->parent;
  if (!paragraph) {
    if (!eHooks().userCommand) oMissingHook("eHooks.userCommand");
    eHooks().userCommand(kCmdNewRowOrField, 1);
    return;
  }
  Obj** theory = (*c)->parent;
  if (!theory) return;
  eHiliteToggle();
  SingleUndoSave(c);
  Obj** first = DupObj(c);
  (*first)->flags &= static_cast<uint8_t>(~(kFlagCollapsed | kFlagLocked));
  InsertObj(theory, (*c)->index, first);
  UndoSavePropIns(first);
  eHeader* root = CommentOf(c)->text;
  eHeader* firstRoot = CommentOf(first)->text;
  firstRoot->severCohorts(firstRoot, 0);
  const std::vector<int32_t> path = PathTo(root, paragraph);
  auto* p = static_cast<eString*>(paragraph);
  auto* q = static_cast<eString*>(Follow(firstRoot, path));
  if (inWord) {
    const int32_t wi = caret.node->index;
    auto* w = static_cast<eWord*>(caret.node);
    auto* w2 = static_cast<eWord*>(q->get(wi));
    const int32_t from = caret.from, to = caret.to;
    if (from <= 0) {
      q = q->replace(wi, q->count, 0);
    } else {
      w2->replace(from, w2->length, "");
      q = q->replace(wi + 1, q->count, 0);
    }
    if (to >= w->length) {
      p = p->replace(0, wi + 1, 0);
    } else {
      w->replace(0, to, "");
      p = p->replace(0, wi, 0);
    }
  } else {
    q = q->replace(caret.from, q->count, 0);
    p = p->replace(0, caret.to, 0);
  }
  if (p->parent && p->parent->isMatrix()) {
    auto* g = static_cast<eMatrix*>(p->parent);
    auto* g2 = static_cast<eMatrix*>(q->parent);
    const int32_t row = p->index / g->columns;
    g2->replaceRow(row + 1, g2->rows, 0);
    g->replaceRow(0, row, 0);
    UnwrapSingleRow(first);
    UnwrapSingleRow(c);
  }
  CommentContext().sels[0].node = nullptr;
  Relayout(first);
  Relayout(c);
  ChangeNotebook();
  ScrollToSel(c, static_cast<uint32_t>(-1));
  eSelect(FirstParagraph(c), 0, 0);
  eHiliteToggle();
}

// ---- joining ---------------------------------------------------------------------------------

void eJoinAtStartOfExpr(eExpr* s) {
  Obj** c = EditedComment();
  if (!c || !(*c)->parent) return;
  Obj** p = (*c)->parent;
  const int32_t i = (*c)->index;
  if (i <= FirstProp(p)) {
    eSelect(s, 0, 0);
    return;
  }
  Obj** a = SubObj(p, i - 1);
  if (!a || (*a)->type != oKind::Comment || !TextString(a)) {
    eHiliteToggle();
    ZeroComment();
    HiliteSel(0);
    Select(c, kWhole);
    HiliteSel(1);
    return;
  }
  eHeader* from = CommentOf(c)->text;
  eExpr* moved = from->take(0);
  moved->severCohorts(moved, 0);
  SelectComment(a);
  eHeader* into = CommentOf(a)->text;
  auto* t = static_cast<eString*>(into->get(0));
  eExpr* caretNode = nullptr;
  int32_t caretAt = 0;
  if (eMatrix* rows = GalleyOf(moved)) {
    if (eMatrix* g = GalleyOf(t)) {
      const int32_t start = g->rows, n = rows->rows;
      g = g->replaceRow(start, start, n);
      for (int32_t k = 0; k < n; k++) g->setMat(start + k, 0, rows->takeMat(k, 0));
      caretNode = g->getMat(start, 0);
      delete moved;
    } else {
      caretNode = rows->getMat(0, 0);
      // The upper text becomes the first row, and the galley the upper comment's text.
      eExpr* upper = into->take(0);
      rows = InsertRow(rows, 0, upper);
      auto* ms = static_cast<eString*>(moved);
      eExpr* galley = ms->take(0);
      delete moved;
      // A backspace in the editor hands no context: a paragraph made new takes the ruler units
      // of the context of the first view of the comment's notebook (an edited comment is shown).
      Notebook* nb = GetObjNotebook(a);
      if (nb == nullptr) oMissingHook("ViewContext.view");
      into->set(0, ParagraphOf(ViewContext(*nb, nullptr), static_cast<eString*>(upper), galley));
    }
  } else if (eMatrix* g = GalleyOf(t)) {
    g = AppendRow(g, moved);
    caretNode = moved;
  } else {
    caretAt = t->count;
    auto* ms = static_cast<eString*>(moved);
    const int32_t n = ms->count;
    t = replaceString(t, t->count, t->count, ms);
    caretNode = t;
    if (n == 0) caretAt = t->count;
  }
  DeleteObj(p, i, i + 1);
  into->zone = oZone{};
  CommentContext().sels[0].node = nullptr;
  if (caretNode) eSelect(caretNode, caretAt, caretAt);
  eChanges = 1;
  Relayout(a);
  DeDrawObj(p);
  ChangeNotebook();
  eResetUndo();
  ResetUndo();
}

Obj** CombineTheseTwoComments(Obj** a, Obj** b) {
  eString* sa = static_cast<eString*>(eDuplicate(TextString(a)));
  eString* sb = static_cast<eString*>(eDuplicate(TextString(b)));
  sa = replaceString(sa, sa->count, sa->count, sb);
  return NewCommentFromExprWithBGColor(sa, 'c', -1);
}
