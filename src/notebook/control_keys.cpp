// Control keys: Escape, Tab, the line feed, the range key, the selection steps, the codes
// that start new statements, and the arrows, which move the selection through the laid-out
// zones: by characters in texts, by terms along sums and products, by cells in matrices and
// otherwise to the nearest object in the arrow's direction.
#include <cstdlib>
#include <cstring>

#include "core/command_codes.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "notebook/comments.h"
#include "notebook/commands.h"
#include "notebook/key_edit.h"
#include "notebook/file_read.h"
#include "notebook/key_handlers.h"
#include "notebook/nb_prefs.h"
#include "notebook/new_leaves.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/graphics.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/size_draw.h"

namespace {

// Turns control codes into selection moves, new statements and table keys. DoControlChar is the
// entry: it serves table cells first and then switches on the code. For arrows, Arrow tries
// PhaseA, which crosses the edges of the selected object, then PhaseB, which collapses runs, steps
// through texts, terms and cells and at last searches by distance; both fill a Place, and the
// selection changes after one succeeds. The search reads laid-out zones, so it needs a current
// layout. Tab and Select Next share NextPlaceholder with SelectNextStays, which foretells the
// outcome without moving.
enum { kLeft = 0, kRight = 1, kUp = 2, kDown = 3 };

// Kinds whose left edge is that of their first child, so the caret goes down into the child
// instead of stopping at the object.
bool Descending(uint8_t k) {
  return KindIn(k, {oKind::Factorial, oKind::Product, oKind::Sum, oKind::Negate, oKind::Range, oKind::Call,
                    oKind::Less, oKind::Equal, oKind::Greater, oKind::Assumption, oKind::Conclusion,
                    oKind::SurfacePlot, oKind::Rule, oKind::CurvePlot, oKind::ContourPlot, oKind::GridPlot,
                    oKind::Declaration, oKind::Axis, oKind::LessEqual, oKind::NotEqual, oKind::GreaterEqual,
                    oKind::Power, oKind::Subscript, oKind::Adjoint, oKind::Cross, oKind::Dot});
}
// Kinds where a caret coming from the left stops before the whole object. A kind in neither set
// that holds no text offers no place on its left.
bool Stopping(uint8_t k) {
  return KindIn(k, {oKind::Root, oKind::SquareRoot, oKind::Parens, oKind::Quotient, oKind::Integral, oKind::Matrix,
                    oKind::Derivative, oKind::Summation, oKind::RangeProduct, oKind::Conditional, oKind::Abs});
}
bool IsNaryKind(uint8_t k) { return KindIn(k, {oKind::Product, oKind::Sum, oKind::OldList}); }
// An empty text does not count as a leaf; it falls through to the tests on its kind.
bool IsTextLeaf(Obj** n) { return StringLikeLength(n) > 0; }
// Counts from FirstSubObj, so slots before it are not taken for children.
int32_t Kids(Obj** n) { return (*n)->count - FirstSubObj(n); }
Obj** FirstKid(Obj** n) { return Kids(n) > 0 ? SubObj(n, FirstSubObj(n)) : nullptr; }
Obj** LastKid(Obj** n) { return Kids(n) > 0 ? SubObj(n, (*n)->count - 1) : nullptr; }

// An object directly under a statement, or without a parent, counts as bare. Elsewhere the answer
// lets a caret stop outside the parentheses before it goes in.
bool ShownInParens(Obj** x) {
  Obj** p = (*x)->parent;
  return p && !IsProp(p) && NeedsParens(p, x);
}

// Where an arrow leads. obj stays null until a place is found, which Arrow checks before it
// selects.
struct Place {
  Obj** obj = nullptr;
  uint32_t where = kWhole;
};

// A caret at the start of a text, the left edge of a descending kind, a caret before a
// stopping kind.
bool LeftEntry(Obj** n, Place* out);

}  // namespace

// Follows first children down to a text or a stopping kind. For ab + c it goes from the sum to the
// text ab and gives the caret at 0. The outputs are written on success alone, and an empty
// descending object ends in false through the null child.
bool SelectLeftEdge(Obj** n, Obj*** out, uint32_t* where) {
  oCheckStack();
  if (n == nullptr) return false;
  if (IsTextLeaf(n)) {
    *out = n;
    *where = RunCode(0, 0);
    return true;
  }
  uint8_t k = (*n)->type;
  if (Descending(k)) return SelectLeftEdge(FirstKid(n), out, where);
  if (Stopping(k)) {
    *out = n;
    *where = kCaretBefore;
    return true;
  }
  return false;
}

// Not a mirror of SelectLeftEdge: the kinds fall into other groups, because an object may end in a
// sign of its own. The left edge of x! lies in x, its right edge is the caret after the factorial.
bool SelectRightEdge(Obj** n, Obj*** out, uint32_t* where) {
  oCheckStack();
  if (n == nullptr) return false;
  if (IsTextLeaf(n)) {
    // Carets stand between characters, so the last one equals the length: 3 for abc.
    int32_t len = StringLikeLength(n);
    *out = n;
    *where = RunCode(len, len);
    return true;
  }
  uint8_t k = (*n)->type;
  if (KindIn(k, {oKind::Factorial, oKind::Root, oKind::SquareRoot, oKind::Parens, oKind::Quotient, oKind::Matrix,
                 oKind::Derivative, oKind::Summation, oKind::RangeProduct, oKind::Conditional, oKind::Abs})) {
    *out = n;
    *where = kCaretAfter;
    return true;
  }
  if (KindIn(k, {oKind::Product, oKind::Sum, oKind::Range, oKind::Call, oKind::Less, oKind::Equal, oKind::Greater,
                 oKind::SurfacePlot, oKind::Rule, oKind::CurvePlot, oKind::ContourPlot, oKind::GridPlot,
                 oKind::Declaration, oKind::Axis, oKind::LessEqual, oKind::NotEqual, oKind::GreaterEqual,
                 oKind::Power, oKind::Subscript, oKind::Cross, oKind::Dot}))
    return SelectRightEdge(LastKid(n), out, where);
  // These take the right edge from the first child even when more children follow, unlike the
  // group above, which goes to the last.
  if (KindIn(k, {oKind::Negate, oKind::Assumption, oKind::Conclusion, oKind::Adjoint, oKind::Integral})) return SelectRightEdge(FirstKid(n), out, where);
  return false;
}

namespace {

bool LeftEntry(Obj** n, Place* out) {
  if (n == nullptr) return false;
  if (IsTextLeaf(n)) {
    *out = {n, RunCode(0, 0)};
    return true;
  }
  if (Descending((*n)->type)) return SelectLeftEdge(FirstKid(n), &out->obj, &out->where);
  if (Stopping((*n)->type)) {
    *out = {n, kCaretBefore};
    return true;
  }
  return false;
}

bool RightEdge(Obj** n, Place* out) { return SelectRightEdge(n, &out->obj, &out->where); }

}  // namespace

// Steps from one term, factor or list item to its neighbour. False means the step does not apply
// here and leaves the outputs untouched, so PhaseB can go on to its other means.
bool HandleArrowPlusMult(Obj** c, Obj*** outObj, uint32_t w, uint32_t* outWhere, int32_t d) {
  if (d != kLeft && d != kRight) return false;
  Place out;
  for (;;) {
    if (!IsRunCode(w) && w != kCaretAfter && w != kCaretBefore) return false;
    Obj** obj = c;
    Obj** q = (*obj)->parent;
    // A negated term sits in the sum through its Negate, so the position is that of the Negate: in
    // a - b, leaving b starts from index 1.
    if (q && (*q)->type == oKind::Negate) {
      obj = q;
      q = (*q)->parent;
    }
    if (q && IsNaryKind((*q)->type)) {
      int32_t i = (*obj)->index;
      bool edge = d == kRight ? i == (*q)->count - 1 : i == FirstSubObj(q);
      if (edge) {
        if (ShownInParens(q)) {
          out = {q, d == kRight ? kCaretAfter : kCaretBefore};
          break;
        }
        // At the last or first item of a bare container the container itself is left next. In a *
        // b + c, Right after b climbs to the product, finds it at index 0 of the sum and enters c
        // at its left edge.
        c = q;
        w = d == kRight ? kCaretAfter : kCaretBefore;
        // Directly under a statement there is no neighbouring term.
        if ((*c)->parent == nullptr || IsProp((*c)->parent)) return false;
        continue;
      }
      Obj** next = SubObj(q, d == kRight ? i + 1 : i - 1);
      if (d == kLeft) {
        // Coming from the right, a neighbour in parentheses is met at its closing one; the next
        // Left goes inside.
        if (ShownInParens(next)) out = {next, kCaretAfter};
        else if (!RightEdge(next, &out)) return false;
      } else {
        if (ShownInParens(next)) out = {next, kCaretBefore};
        else if (!LeftEntry(next, &out)) return false;
      }
      break;
    }
    if (!IsNaryKind((*c)->type)) return false;
    int32_t n = (*c)->count;
    // e is the boundary between items at which the caret stands: the count after the whole, 0
    // before it, else the end of the run. With three terms and the caret after them, Left enters
    // the term at index 2 from its right.
    int32_t e = w == kCaretAfter ? n : w == kCaretBefore ? 0 : RunEnd(w);
    if (e <= 0) return false;
    if (d == kLeft) {
      if (!RightEdge(SubObj(c, e - 1), &out)) return false;
    } else {
      if (e >= n || !LeftEntry(SubObj(c, e), &out)) return false;
    }
    break;
  }
  *outObj = out.obj;
  *outWhere = out.where;
  return true;
}

// Handles arrows on a matrix's cell blocks, on the lines between columns or rows, and on carets
// beside it. False leaves the move to the caller.
bool HandleMatrixArrow(Obj** c, Obj*** outObj, uint32_t w, uint32_t* outWhere, int32_t d) {
  if ((*c)->type != oKind::Matrix) return false;
  int32_t r = MatRows(c), k = MatCols(c);
  Place out;
  if (IsRunCode(w)) {
    oZone z{};
    GetSelMat(c, w, &z);
    // The zone holds cell boundaries, not drawing units: left and right are columns, top and
    // bottom rows, with the end excluded.
    int32_t c1 = z.left, c2 = z.right, r1 = z.top, r2 = z.bottom;
    bool emptyCols = c1 == c2, emptyRows = r1 == r2;
    if (!emptyCols && !emptyRows) {
      // A block shrinks to one column or row next to it and wraps round: with 3 columns and the
      // block 2 to 3, Right gives 0 to 1. The other direction keeps its extent.
      if (d == kRight) { c1 = c2 >= k ? 0 : c2; c2 = c1 + 1; }
      else if (d == kLeft) { c1 = c1 - 1 < 0 ? k - 1 : c1 - 1; c2 = c1 + 1; }
      else if (d == kUp) { r1 = r1 - 1 < 0 ? r - 1 : r1 - 1; r2 = r1 + 1; }
      else { r1 = r2 >= r ? 0 : r2; r2 = r1 + 1; }
    } else if (d == kRight || d == kLeft) {
      if (emptyCols && !emptyRows) {
        int32_t nc = d == kRight ? c1 + 1 : c1 - 1;
        // A line between columns may stand at 0 to k; one step further leaves the matrix as a
        // caret beside it.
        if (nc > k) { out = {c, kCaretAfter}; *outObj = out.obj; *outWhere = out.where; return true; }
        if (nc < 0) { out = {c, kCaretBefore}; *outObj = out.obj; *outWhere = out.where; return true; }
        c1 = c2 = nc;
      } else {
        int32_t col = d == kRight ? k - r + r1 : r - r1;
        if (d == kRight && col < 0) col = k;
        if (d == kLeft && col < 0) col = 0;
        c1 = c2 = col;
        r1 = 0;
        r2 = r;
      }
    } else {
      if (emptyRows && !emptyCols) {
        int32_t nr = d == kDown ? r1 + 1 : r1 - 1;
        // Beyond the top or bottom line the matrix gives no answer, which lets PhaseB look for
        // something above or below it.
        if (nr > r || nr < 0) return false;
        r1 = r2 = nr;
      } else {
        int32_t row = d == kUp ? (c1 > r ? 0 : c1) : r - c1;
        if (d == kDown && row < 0) row = r;
        r1 = r2 = row;
        c1 = 0;
        c2 = k;
      }
    }
    // The zone's order is left, top, right, bottom, hence column before row in both pairs.
    oZone nz{c1, r1, c2, r2, 0, 0};
    *outObj = c;
    *outWhere = MatWhole(&nz);
    return true;
  }
  if (w == kCaretBefore && d == kRight) {
    if (!LeftEntry(SubObj(c, 0), &out)) return false;
  } else if (w == kCaretAfter && d == kLeft) {
    // From the right the caret enters the last cell of the first row, index k - 1, not the last
    // cell of the matrix.
    if (!RightEdge(SubObj(c, k - 1), &out)) return false;
  } else {
    return false;
  }
  *outObj = out.obj;
  *outWhere = out.where;
  return true;
}

// Searches depth first, the node itself before its children. first limits the top node alone;
// deeper nodes are searched from their own first child.
Obj** nextunk(Obj** node, int32_t first) {
  oCheckStack();
  if (node == nullptr) return nullptr;
  if (IsUnk(node)) return node;
  for (int32_t i = first; i < (*node)->count; ++i) {
    Obj** kid = SubObj(node, i);
    if (kid == nullptr) continue;
    if (Obj** found = nextunk(kid, FirstSubObj(kid))) return found;
  }
  return nullptr;
}

namespace {

oZone AbsZone(Obj** n) { return PlaceOf(n); }

bool Searchable(Obj** b) {
  if ((*b)->flags & kFlagHidden) return false;
  uint8_t k = (*b)->type;
  // The same as count <= FirstProp: the case holds no statement to land on.
  if (k == oKind::CaseTheory && Kids(b) <= FirstProp(b) - FirstSubObj(b)) return false;
  if ((k == oKind::Graph2D || k == oKind::Graph3D) && !((*b)->flags & 1)) return false;
  return true;
}

// Phase A: leaving or entering X at its edges.
bool PhaseA(Obj** x, uint32_t w, int32_t d, Place* out) {
  uint8_t k = (*x)->type;
  // Left and Right turn a whole selection into a caret at that edge. Up and Down, and kinds
  // without an edge, pass on to PhaseB.
  if (w == kWhole || w == kWholeParens) {
    if (d == kLeft) {
      if (IsTextLeaf(x)) { *out = {x, RunCode(0, 0)}; return true; }
      if (Descending(k)) return SelectLeftEdge(FirstKid(x), &out->obj, &out->where);
      if (Stopping(k)) { *out = {x, kCaretBefore}; return true; }
      return false;
    }
    if (d == kRight) return RightEdge(x, out);
    return false;
  }
  if (w == kCaretBefore && d == kRight) {
    // An integral with a second child is walked through that child first; otherwise the caret goes
    // straight into the first.
    if (k == oKind::Integral && Kids(x) > 1) { *out = {SubObj(x, FirstSubObj(x) + 1), kCaretBefore}; return true; }
    if (KindIn(k, {oKind::Integral, oKind::Parens, oKind::Abs, oKind::SquareRoot, oKind::Root})) return LeftEntry(FirstKid(x), out);
    // The caret before an object in parentheses stands outside them, so Right moves it just
    // inside. Matrices are left to HandleMatrixArrow, which does its own entering.
    if (ShownInParens(x) && k != oKind::Matrix) return LeftEntry(x, out);
    if (IsTextLeaf(x)) { *out = {x, RunCode(0, 0)}; return true; }
    return false;
  }
  if (w == kCaretAfter && d == kLeft) {
    if (KindIn(k, {oKind::Parens, oKind::Abs, oKind::SquareRoot, oKind::Root})) return RightEdge(FirstKid(x), out);
    if (ShownInParens(x) && k != oKind::Matrix) return RightEdge(x, out);
    if (IsTextLeaf(x)) {
      int32_t n = StringLikeLength(x);
      *out = {x, RunCode(n, n)};
      return true;
    }
  }
  return false;
}

bool IsRunKind(uint8_t k) {
  return KindIn(k, {oKind::Symbol, oKind::NumberText, oKind::Integer, oKind::Real, oKind::VarRef, oKind::Product,
                    oKind::Sum});
}

// Phase B: returns true with a place, or false when the code is not taken.
bool PhaseB(Obj** x, uint32_t w, int32_t d, Place* out) {
  Obj** c = x;
  uint8_t k = (*c)->type;
  // 1. Matrices.
  if (k == oKind::Matrix && HandleMatrixArrow(c, &out->obj, w, &out->where, d)) {
    Obj** p = (*c)->parent;
    // A caret beside the table of a conditional belongs to the conditional; a place within the
    // cells stays with the matrix.
    if (p && (*p)->type == oKind::Conditional && !IsRunCode(out->where)) out->obj = p;
    return true;
  }
  // The reverse case: with the conditional itself selected, the arrow acts on its table.
  if (k == oKind::Conditional && FirstKid(c) && (*FirstKid(c))->type == oKind::Matrix) {
    Obj** table = FirstKid(c);
    if (HandleMatrixArrow(table, &out->obj, w, &out->where, d)) {
      if (!IsRunCode(out->where)) out->obj = c;
      return true;
    }
  }
  // 2. Collapsing.
  if (w == kWhole || w == kWholeParens) {
    // Reached when PhaseA found no edge to go to: the selection stays whole and the key counts as
    // handled.
    if (d == kLeft || d == kRight) {
      *out = {c, w};
      return true;
    }
  } else if (IsRunCode(w)) {
    bool nonEmpty;
    oZone z{};
    if (k == oKind::Matrix) {
      GetSelMat(c, w, &z);
      nonEmpty = z.left != z.right && z.top != z.bottom;
    } else {
      nonEmpty = IsRunKind(k) && RunStart(w) != RunEnd(w);
    }
    if (nonEmpty) {
      uint32_t startCode, endCode;
      if (k == oKind::Matrix) {
        oZone s{z.left, z.top, z.left, z.top, 0, 0};
        oZone e{z.right, z.bottom, z.right, z.bottom, 0, 0};
        startCode = MatWhole(&s);
        endCode = MatWhole(&e);
      } else {
        startCode = RunCode(RunStart(w), RunStart(w));
        endCode = RunCode(RunEnd(w), RunEnd(w));
      }
      // A run from 2 to 5 collapses to 5 on Right and to 2 on Left, without a further step.
      if (d == kRight) { *out = {c, endCode}; return true; }
      if (d == kLeft) { *out = {c, startCode}; return true; }
      // Up and Down go on from the start of the run.
      w = startCode;
    }
  }
  // 3. Moving in a text.
  if (IsRunCode(w) && (k == oKind::Symbol || k == oKind::NumberText)) {
    int32_t n = StringLikeLength(c);
    int32_t e = RunEnd(w);
    // In a text of length 3, Right moves the caret from 2 to 3; at 3 the test fails and the move
    // goes on to the neighbouring term.
    if (d == kRight && e < n) { *out = {c, RunCode(e + 1, e + 1)}; return true; }
    if (d == kLeft && e > 0) { *out = {c, RunCode(e - 1, e - 1)}; return true; }
  }
  // 5. Matrix cells around X; 6-8 the geometric search.
  Obj** container = (*x)->parent;
  // The part just left, kept out of the search so the arrow does not return to it. It is null
  // after stepping down into a container, from which nothing has been left yet.
  Obj** excluded = x;
  oZone zc = AbsZone(c);
  // Climbs to the parent when nothing lies in the arrow's direction and descends into a found
  // object that has no edge of its own. zc stays the zone of the starting object throughout, so
  // distances are measured from where the arrow began.
  for (;;) {
    // 4. Terms.
    if (HandleArrowPlusMult(c, &out->obj, w, &out->where, d)) return true;
    if (container == nullptr) {
      *out = {x, w};
      return true;
    }
    if ((*container)->type == oKind::Matrix && excluded && (*excluded)->parent == container) {
      int32_t cols = MatCols(container), rows = MatRows(container);
      int32_t i = (*excluded)->index;
      // Cells are stored row by row: with 3 columns, index 4 is row 1, column 1, and Down leads to
      // row 2, index 2 * 3 + 1 = 7.
      int32_t row = i / cols, col = i % cols;
      int32_t nr = row + (d == kDown) - (d == kUp), nc = col + (d == kRight) - (d == kLeft);
      if (nr >= 0 && nr < rows && nc >= 0 && nc < cols) {
        Obj** cell = SubObj(container, nr * cols + nc);
        if (Kids(cell) == 0) {
          if (d == kLeft) {
            if (!RightEdge(cell, out)) *out = {cell, kCaretAfter};
          } else if (!LeftEntry(cell, out)) {
            *out = {cell, kCaretBefore};
          }
          return true;
        }
        // A cell with children is searched for the child nearest to the start instead of being
        // entered at its edge.
        container = cell;
        excluded = nullptr;
        continue;
      }
      Obj** up = (*container)->parent;
      // Sideways off the matrix gives a caret beside it. When it is itself a cell of another
      // matrix, the search goes on so that the outer matrix can supply the next cell.
      if (!(up && (*up)->type == oKind::Matrix) && (d == kLeft || d == kRight)) {
        *out = {container, d == kLeft ? kCaretBefore : kCaretAfter};
        return true;
      }
    }
    Obj** best = nullptr;
    int32_t bestDx = 0, bestDy = 0;
    int32_t zh = zc.left + (zc.right - zc.left) / 2, zv = zc.top + (zc.bottom - zc.top) / 2;
    for (int32_t i = FirstSubObj(container); i < (*container)->count; ++i) {
      Obj** b = SubObj(container, i);
      if (b == nullptr || b == excluded || b == c || !Searchable(b)) continue;
      oZone zb = AbsZone(b);
      int32_t dx = zb.left + (zb.right - zb.left) / 2 - zh;
      int32_t dy = zb.top + (zb.bottom - zb.top) / 2 - zv;
      if (d == kLeft || d == kRight) {
        dy = std::abs(dy);
        if (d == kRight ? dx <= 0 : dx >= 0) continue;
        dx = std::abs(dx);
        // Sideways a candidate's centre must be less than 10 units above or below, and it replaces
        // the best so far when nearer in both directions.
        if (dy < 10 && (!best || (dx < bestDx && dy < bestDy))) { best = b; bestDx = dx; bestDy = dy; }
      } else {
        dx = std::abs(dx);
        if (d == kUp ? dy >= 0 : dy <= 0) continue;
        dy = std::abs(dy);
        // Vertically the centres must differ by more than 3 units. Among the main theory's
        // statements the smaller vertical distance decides; elsewhere a candidate must also be
        // nearer sideways, or less far vertically than sideways.
        if (dy > 3 && (!best || (dy < bestDy && ((*container)->type == oKind::MainTheory || dx < bestDx || dy < dx)))) {
          best = b; bestDx = dx; bestDy = dy;
        }
      }
    }
    if (best == nullptr) {
      uint8_t ck = (*container)->type;
      if ((*container)->parent == nullptr) {
        *out = {x, w};
        return true;
      }
      if (ck == oKind::Integral && d == kLeft) { *out = {container, kCaretBefore}; return true; }
      if ((ck == oKind::Parens || ck == oKind::Abs) && (d == kLeft || d == kRight)) {
        *out = {container, d == kLeft ? kCaretBefore : kCaretAfter};
        return true;
      }
      // Nothing fits here, so the search widens to the parent, leaving out the container just
      // searched.
      excluded = container;
      container = (*container)->parent;
      continue;
    }
    // Left enters the found object from its right edge; the other three directions enter at the
    // left.
    bool got = d == kLeft ? RightEdge(best, out) : LeftEntry(best, out);
    if (got) return true;
    if (Kids(best) > 0) {
      container = best;
      excluded = nullptr;
      continue;
    }
    if (d == kLeft) {
      *out = {best, kCaretAfter};
    } else {
      *out = {best, kCaretBefore};
    }
    return true;
  }
}

bool Arrow(Obj** x, uint32_t w, int32_t d) {
  Place out;
  // PhaseA goes first, because PhaseB would keep a whole selection as it is on Left and Right.
  if (!PhaseA(x, w, d, &out) && !PhaseB(x, w, d, &out)) return false;
  if (out.obj == nullptr) return false;
  Select(out.obj, out.where);
  ResizeToBirddog(out.obj, out.where, nullptr);
  return true;
}

// Climbs to the nearest enclosing statement, parenthesised object or structure and leaves it. From
// the exponent of a power the caret lands after the power, or with Shift the power is selected
// whole.
bool Escape(Obj** x) {
  if (x == nullptr) return true;
  for (;;) {
    Obj** p = (*x)->parent;
    if (p == nullptr) oError(kErrBadData);
    if (IsProp(p) || (*p)->type == oKind::MainTheory || NeedsParens(p, x) ||
        (!Session.Fortranish &&
         KindIn((*p)->type, {oKind::Power, oKind::Subscript, oKind::Quotient, oKind::Factorial, oKind::SquareRoot,
                             oKind::Root, oKind::Adjoint, oKind::Integral, oKind::Summation, oKind::RangeProduct,
                             oKind::Derivative, oKind::Abs, oKind::Matrix, oKind::EvalAt}))) {
      if (IsProp(p) || (*p)->type == oKind::MainTheory) {
        // Under the main theory x is the statement itself; otherwise its parent is.
        Select((*p)->type == oKind::MainTheory ? x : p, kWhole);
      } else {
        Select(p, mShiftModifier ? kWholeParens : kCaretAfter);
      }
      return true;
    }
    x = p;
  }
}

// The slot after x, or the first of its parent's when x is the last; hidden slots passed over.
// Moves only: nothing is added to the notebook.
Obj** FollowingSlot(Obj** x) {
  Obj** q = (*x)->parent;
  if (q == nullptr) oError(kErrBadData);
  const int32_t first = FirstSubObj(q), slots = (*q)->count - first;
  for (int32_t step = 1; step <= slots; ++step) {
    // Counts round the slots: with first 1, three slots and x at 3, step 1 gives (3 - 1 + 1) % 3 =
    // 0, which is slot 1. The last step comes back to x.
    Obj** next = SubObj(q, first + ((*x)->index - first + step) % slots);
    if (next != nullptr && !((*next)->flags & kFlagHidden)) return next;
  }
  return x;
}

// Tab typed as a character (text typed in, a file read) grows the node as ':' does when no
// placeholder is left (grow); Select Next, its key and its palette button only move the
// selection: a selection command never changes the notebook.
// The placeholder Select Next goes to from x: the next one after it in its statement, else null.
Obj** NextPlaceholder(Obj** x, uint32_t w) {
  Obj** p;
  int32_t s;
  uint8_t k = (*x)->type;
  // Both starts pass over what lies inside x: one begins past its last child, the other at its
  // next sibling.
  if ((IsNaryKind(k) || k == oKind::Matrix) && !IsRunCode(w)) {
    p = x;
    s = (*x)->count;
  } else {
    p = (*x)->parent;
    s = (*x)->index + 1;
  }
  while (p) {
    if (IsUnk(p) && p != x) return p;
    // At the statement the search starts over from its beginning. With ? + a + ? and the second ?
    // selected, nothing follows, so the first is found; a lone placeholder finds itself.
    if (IsProp(p)) return nextunk(p, FirstSubObj(p));
    for (int32_t i = s; i < (*p)->count; ++i) {
      Obj** kid = SubObj(p, i);
      // While a version100 reader types, later siblings are passed over and the search from the
      // statement's beginning decides.
      if (kid && !(TypingReader() != nullptr && TypingReader()->version100 && !Session.FromKeyboard))
        if (Obj** found = nextunk(kid, FirstSubObj(kid))) return found;
    }
    s = (*p)->index + 1;
    p = (*p)->parent;
  }
  return nullptr;
}

// A part in a table's cell editor, where Tab and Return move to the next field.
bool InTableCell(Obj** x) {
  return x && (*x)->parent && (*(*x)->parent)->type == oKind::Table && (*x)->index == 1;
}

// Tab typed as a character (text typed in, a file read) grows the node as ':' does when no
// placeholder is left (grow); Select Next, its key and its palette button only move the
// selection: a selection command never changes the notebook.
bool SelectNext(Obj** x, uint32_t w, bool grow) {
  if (x == nullptr) return true;
  Obj** found = NextPlaceholder(x, w);
  if (found == nullptr) {
    if (grow) {
      DoColon(x);
    } else {
      // A statement with no placeholder left keeps its selection.
      Select(IsProp(x) ? x : FollowingSlot(x), IsProp(x) ? w : kWhole);
    }
    return true;
  }
  if (Session.FromKeyboard) ExposeInView(found);
  Select(found, kWhole);
  return true;
}

}  // namespace

// Goes through the decisions of SelectNext with grow false but moves nothing, so a change to one
// must be made in the other. SelectNext selects its target whole, hence the test for kWhole: a
// caret in the same object would still change.
bool SelectNextStays(const Sel& pair) {
  Obj** x = pair.obj;
  if (x == nullptr) return true;
  if (InTableCell(x)) return false;
  if (Obj** found = NextPlaceholder(x, pair.where)) return found == x && pair.where == kWhole;
  if (IsProp(x)) return true;
  return FollowingSlot(x) == x && pair.where == kWhole;
}

// True means the code was handled. With nothing selected, the arrows and the out, in and first
// steps return false, while new statements can still be made.
bool DoControlChar(int32_t code, Obj** x, uint32_t w) {
  // Tab and Return in a table's cell editor move to the next field.
  if (InTableCell(x) && (code == 9 || code == kCmdSelectNext || code == 13 || code == kCmdNewRowOrField)) {
    // Comes before the switch, where Tab would go to SelectNext. The command receives just the
    // code, so the selection must be set first to tell it which cell is meant.
    Select(x, w);
    RunCommand("TableKeystroke", code);
    return true;
  }
  switch (code) {
    case kCmdEscape: case 0x60: return Escape(x);
    case 10:
      // From a file with a version above 199 a line feed starts no statement; it merely selects x
      // again.
      if (Session.FromFile && TypingReader() != nullptr && TypingReader()->version > 199) {
        if (x) Select(x, w);
        return true;
      }
      // The statement is x itself or the one around it, and null when nothing is selected.
      InsAssume(x ? (IsProp(x) ? x : GetObjProp(x)) : nullptr, 1);
      return true;
    case ':':
      if (x) DoColon(x);
      return true;
    case 9: return SelectNext(x, w, true);
    case kCmdSelectNext: return SelectNext(x, w, false);
    case kCmdSelectOut:
      if (x == nullptr) return false;
      {
        Sel pair{x, w};
        SelOut(&pair);
      }
      return true;
    case kCmdSelectIn: case kCmdSelectFirst:
      if (x == nullptr) return false;
      {
        Sel pair{x, w};
        SelIn(&pair, code == kCmdSelectFirst ? 1 : 0);
      }
      return true;
    case kCmdNewMathStatement:
      InsAssume(x ? (IsProp(x) ? x : GetObjProp(x)) : nullptr, 1);
      return true;
    // The comment goes after the statement of the part the key came to (in place of a "?" that
    // holds nothing yet, as in a new notebook), as a new math statement does.
    case kCmdNewTextComment: DoNewComment(x, 1, 'c'); return true;
    case kCmdNewIndependentVariable: RunCommand("DoNewIndepDecl", code); return true;
    case kCmdNewRule: RunCommand("DoNewRule", code); return true;
    case kCmdNewVariable: RunCommand("DoNewVarDef", code); return true;
    case kCmdNewTable: RunCommand("DoNewTable", code); return true;
    case kCmdArrowLeft: case kCmdArrowRight: case kCmdArrowUp: case kCmdArrowDown:
      if (x == nullptr) return false;
      // The low two bits of the arrow codes must match kLeft, kRight, kUp and kDown, so neither
      // set can be renumbered alone.
      return Arrow(x, w, code & 3);
    default: return false;
  }
}
