// Sizing after an edit, from the edited node up.
//
// Sizing the statement from the top lays out every node on the way down to the edit, each with
// its kind's handler, so a key typed deep in nested text cost the depth in layouts. Going up
// from the edit instead, each node is laid out in the context it had (its stored size level and
// paren style): the handler of its parent would give it the same, since nothing above it
// changed but the one child on the way. Two things end the work early:
// - a node whose box (width, height, axis) comes out as it was leaves its parent's layout as it
//   was, and so every layout above it;
// - in a row (sum, relation, parenthesis, power, call...) a child that only widened moves the
//   children after it over and widens the row by as much, which needs no layout.
#include "typeset/resize_path.h"

#include "expr/kept_text.h"
#include "expr/kinds.h"
#include "expr/obj.h"
#include "typeset/draw_context.h"
#include "typeset/expr_layout.h"
#include "typeset/size_draw.h"

namespace {

uint64_t layoutsRun = 0;

int32_t Width(const oZone& z) { return z.right - z.left; }
int32_t Height(const oZone& z) { return z.bottom - z.top; }

bool SameBox(const oZone& a, const oZone& b) {
  return Width(a) == Width(b) && Height(a) == Height(b) && a.math == b.math;
}

bool IsExpression(Obj** n) { return (KindMap((*n)->type) & kMapExpr) != 0; }

// The paren style the handler of parent gives its children: one more than its own when parent
// is in parentheses (SizeObj).
int32_t ChildParenStyle(Obj** parent) {
  return (StoredParenStyle(parent) + (NeedsParens((*parent)->parent, parent) ? 1 : 0)) % 3;
}

// Row moves child's later siblings over when child, sized again and left where it lay, only
// changed its width since it was (the box `was`), and gives row its new width. False when row
// must be laid out by its handler: it is not a row, or child changed more than its width, or
// child was sized in another context than row gives its children.
bool WidenRow(Obj** row, Obj** child, const oZone& was) {
  const oZone& now = ObjZone(child);
  int32_t level = 0;
  if (!WidensAsARow(row, child, &level) || !((*child)->flags & kFlagSizeValid)) return false;
  if (now.left != was.left || now.top != was.top || Height(now) != Height(was) || now.math != was.math)
    return false;
  if (StoredLevel(child) != level || StoredParenStyle(child) != ChildParenStyle(row)) return false;
  const int32_t d = now.right - was.right;
  for (int32_t i = (*child)->index + 1; i < (*row)->count; ++i)
    if (Obj** later = SubObj(row, i)) OffsetObj(later, d, 0);
  ObjZone(row).right += d;
  (*row)->flags |= kFlagSizeValid;
  NoteBoxStored();
  return true;
}

// Lays node out with its handler in the context it had and puts it back where it lay in its
// parent (`was`): its parent places it there again unless its box changed, and then the parent
// is laid out (or moves it over) in turn.
void LayOutInPlace(DrawContext& dc, Obj** node, const oZone& was) {
  ScopedValue<int32_t> level(dc.theSize, StoredLevel(node));
  ScopedValue<int32_t> style(dc.tParenStyle, StoredParenStyle(node));
  SizeObj(dc, node);
  UnSizeParens(dc, (*node)->parent, node);
  const oZone& z = ObjZone(node);
  OffsetObj(node, was.left - z.left, was.top - z.top);
}

}  // namespace

uint64_t LayoutsRun() { return layoutsRun; }
void NoteLayoutRun() { ++layoutsRun; }

void SizeUpFromEdit(DrawContext& dc, const PathNode* path, int32_t n) {
  // The nodes to size: the expressions above the edit that were sized, up to the statement.
  int32_t top = 0;
  while (top + 1 < n - 1) {
    const PathNode& p = path[top + 1];
    if (!p.wasSized || !IsExpression(p.node) || (*p.node)->parent == nullptr) break;
    ++top;
  }
  if (top == 0) return;
  // Math in a comment, or in a statement kept as text, is sized the way its holder lays it out.
  for (int32_t k = top + 1; k < n; ++k) {
    Obj** h = path[k].node;
    if ((*h)->type == oKind::Comment || IsKeptStatement(h)) return;
  }
  InitTypesetTables();
  for (int32_t k = 1; k <= top; ++k) {
    Obj** node = path[k].node;
    if (k < 2 || !WidenRow(node, path[k - 1].node, path[k - 1].zone)) LayOutInPlace(dc, node, path[k].zone);
    if (SameBox(ObjZone(node), path[k].zone) && !(k < top && ReadsBelowChild(path[k + 1].node, node))) {
      // Nothing above changes: each keeps the layout it had.
      for (int32_t j = k + 1; j <= top; ++j) (*path[j].node)->flags |= kFlagSizeValid;
      NoteBoxStored();
      return;
    }
  }
}
