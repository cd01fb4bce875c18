// Matrices in editor trees: cell storage, the row and column replacement every structural edit
// goes through, layout of plain matrices and galleys, hit-testing and highlighting of blocks,
// navigation, and typing, deleting and inserting on a block of selected cells.
#include "editor/ematrix.h"

#include <algorithm>
#include <cstdio>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "editor/easian.h"
#include "editor/echar.h"
#include "editor/editing.h"
#include "editor/eslots.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "platform/graphics.h"

// What stands for the matrix in the text around it: the brackets that hold it alone (a matrix
// made by the matrix menu in a comment), else the matrix itself. Replacing, dissolving, and
// typing or deleting beside the whole matrix act there, so the brackets go with the matrix.
static eExpr* PlaceOf(eExpr* m) { return eLeftByCaret(m); }

// Written as a macro so that __FILE__ and __LINE__ name the failing call site.
#define eAssertTag(text) _oAssertionFailure(__FILE__, __LINE__, text)

// ---- factories -------------------------------------------------------------------------------

static void SetCellExtra(int32_t cells, int32_t extraBytes) {
  // The class itself declares one slot, so only the slots after the first need extra room. With
  // 8-byte pointers a 2 x 3 ruled matrix asks for 5 * 8 bytes of cells plus 7 * 4 of boundaries,
  // 68 in all.
  int32_t bytes = (cells > 1 ? cells - 1 : 0) * static_cast<int32_t>(sizeof(eExpr*)) + extraBytes;
  // Has to be set before the new that follows in the factories, since the slots beyond the first
  // lie in these extra bytes.
  mObjectExtraSize = bytes;
}

eSimpMatrix* eNewMatrix(int32_t rows, int32_t cols) {
  SetCellExtra(rows * cols, 0);
  eSimpMatrix* m = new eSimpMatrix();
  InitExpr(m);
  m->rows = rows;
  m->columns = cols;
  m->init(rows * cols);
  return m;
}

eSimpMatrix* eNewFilledMatrix(int32_t rows, int32_t cols) {
  eSimpMatrix* m = eNewMatrix(rows, cols);
  for (int32_t i = 0; i < rows * cols; i++) m->set(i, eNewQuest(0, 0));
  return m;
}

eDxMatrix* eNewDxMatrix(int32_t rows, int32_t cols, const eDxMatrix* model) {
  // The extra bytes also hold rows + 1 row boundaries and columns + 1 column boundaries, hence the
  // + 2.
  SetCellExtra(rows * cols, (rows + cols + 2) * static_cast<int32_t>(sizeof(int32_t)));
  eDxMatrix* m = new eDxMatrix();
  InitExpr(m);
  m->rows = rows;
  m->columns = cols;
  m->init(rows * cols);
  // rowBounds() finds its address from rows * columns, so both must be set by now. The column
  // boundaries follow the row boundaries directly, and one fill clears both.
  std::fill(m->rowBounds(), m->rowBounds() + rows + cols + 2, 0);
  if (model) {
    m->rowAlign = model->rowAlign;
    m->colAlign = model->colAlign;
    m->ownRowHeights = model->ownRowHeights;
    m->ownColWidths = model->ownColWidths;
    m->tightEdges = model->tightEdges;
    m->color = model->color;
    std::copy(model->rowRules, model->rowRules + kMatrixRuleWords, m->rowRules);
    std::copy(model->colRules, model->colRules + kMatrixRuleWords, m->colRules);
  } else {
    m->rowAlign = 1;
    m->colAlign = 1;
    m->ownRowHeights = 0;
    m->ownColWidths = 0;
    m->tightEdges = 0;
    std::fill(m->rowRules, m->rowRules + kMatrixRuleWords, 0);
    std::fill(m->colRules, m->colRules + kMatrixRuleWords, 0);
  }
  return m;
}

// The overrides of makeLike let rebuild and extract produce the same kind of matrix without
// knowing which kind they work on.
eMatrix* eSimpMatrix::makeLike(int32_t r, int32_t c) const { return eNewMatrix(r, c); }
eMatrix* eDxMatrix::makeLike(int32_t r, int32_t c) const { return eNewDxMatrix(r, c, this); }

// ---- cell storage ----------------------------------------------------------------------------

void eMatrix::init(int32_t n) {
  eExpr::init(n);
  // The slots are cleared here, so a fresh matrix holds null cells until its caller fills them.
  if (eExpr** cells = cellSlots()) clearSlots(cells, n);
}

// Each concrete class frees its own cells: inside the destructor of eMatrix the virtual
// cellSlots() would already answer null, and the cells would be missed.
eSimpMatrix::~eSimpMatrix() {
  eReplaceSel(this, nullptr);
  deleteSlots(cellSlots(), count);
}

eDxMatrix::~eDxMatrix() {
  eReplaceSel(this, nullptr);
  deleteSlots(cellSlots(), count);
}

// The abstract base holds no cells: its storage operations answer null and change nothing.
eExpr* eMatrix::get(int32_t i) const {
  eExpr** cells = cellSlots();
  return cells ? getSlot(cells, count, i) : nullptr;
}

eExpr* eMatrix::take(int32_t i) {
  eExpr** cells = cellSlots();
  return cells ? takeSlot(cells, count, i) : nullptr;
}

void eMatrix::set(int32_t i, eExpr* e) {
  eExpr** cells = cellSlots();
  if (!cells) {
    eAssertTag("MatS");
    return;
  }
  setSlot(this, cells, count, i, e, "MatS");
}

eExpr* eMatrix::getMat(int32_t r, int32_t c) const {
  // Row and column are checked separately because a bad column can still give a valid child index:
  // in a 2 x 3 matrix (0, 3) would land on index 3, which is cell (1, 0).
  if (r < 0 || r >= rows || c < 0 || c >= columns) return nullptr;
  return get(r * columns + c);
}

eExpr* eMatrix::takeMat(int32_t r, int32_t c) {
  if (r < 0 || r >= rows || c < 0 || c >= columns) return nullptr;
  return take(r * columns + c);
}

void eMatrix::setMat(int32_t r, int32_t c, eExpr* e) {
  if (!cellSlots() || r < 0 || r >= rows || c < 0 || c >= columns) {
    eAssertTag("MatSM");
    // The cell is consumed even when the position is bad, so a caller must not use e after a
    // failed call.
    delete e;
    return;
  }
  set(r * columns + c, e);
}

bool eMatrix::isGalley() const {
  // The kind is read from the first cell, so a column whose first cell is still null does not
  // count as a galley.
  eExpr* first = rows > 0 && columns == 1 ? get(0) : nullptr;
  return first && first->isDxString();
}

// ---- replacing rows and columns --------------------------------------------------------------

eMatrix* eMatrix::replaceRow(int32_t, int32_t, int32_t) { return nullptr; }
eMatrix* eMatrix::replaceCol(int32_t, int32_t, int32_t) { return nullptr; }

// Rows rowFrom..rowTo-1 become rowN new rows, columns colFrom..colTo-1 colN new columns; the
// cells that stay move over (taken, not copied). Cells moving with a row change cut the cohort
// rings of their subtree at their own border.
eMatrix* eMatrix::rebuild(int32_t rowFrom, int32_t rowTo, int32_t rowN, int32_t colFrom,
                          int32_t colTo, int32_t colN) {
  // Each end is clamped to no less than its start, so the removed count is never negative. An axis
  // passed as 0, 0, 0 stays as it is.
  rowFrom = std::clamp(rowFrom, 0, rows);
  rowTo = std::clamp(rowTo, rowFrom, rows);
  colFrom = std::clamp(colFrom, 0, columns);
  colTo = std::clamp(colTo, colFrom, columns);
  const bool rowsChange = rowTo > rowFrom || rowN > 0;
  // Replacing row 1 of three by two new ones gives 3 - 1 + 2 = 4 rows.
  eMatrix* m = makeLike(rows - (rowTo - rowFrom) + rowN, columns - (colTo - colFrom) + colN);
  m->color = color;
  m->nudgeX = nudgeX;
  m->nudgeY = nudgeY;
  auto map = [](int32_t k, int32_t from, int32_t to, int32_t n) {
    // Old position to new, or -1 for a replaced one. With from 1, to 2 and n 2, row 0 stays 0, row
    // 1 answers -1 and row 2 becomes row 3.
    return k < from ? k : k >= to ? k - (to - from) + n : -1;
  };
  for (int32_t r = 0; r < rows; r++) {
    int32_t nr = map(r, rowFrom, rowTo, rowN);
    // Cells of replaced rows and columns are left in the old matrix and go when it is destroyed.
    if (nr < 0) continue;
    for (int32_t c = 0; c < columns; c++) {
      int32_t nc = map(c, colFrom, colTo, colN);
      if (nc < 0) continue;
      eExpr* cell = takeMat(r, c);
      if (cell && rowsChange) cell->severCohorts(cell, 1);
      m->setMat(nr, nc, cell);
    }
  }
  // Must come before the old matrix is destroyed, because its destructor calls eReplaceSel with
  // null for the same node.
  eReplaceSel(this, m);
  // After this step only m may be used; without a parent the old node has deleted itself.
  if (parent)
    parent->set(index, m);
  else
    delete this;
  return m;
}

eMatrix* eSimpMatrix::replaceRow(int32_t from, int32_t to, int32_t n) { return rebuild(from, to, n, 0, 0, 0); }
eMatrix* eSimpMatrix::replaceCol(int32_t from, int32_t to, int32_t n) { return rebuild(0, 0, 0, from, to, n); }
eMatrix* eDxMatrix::replaceRow(int32_t from, int32_t to, int32_t n) { return rebuild(from, to, n, 0, 0, 0); }
eMatrix* eDxMatrix::replaceCol(int32_t from, int32_t to, int32_t n) { return rebuild(0, 0, 0, from, to, n); }

eExpr* eMatrix::extract(esel* s) {
  // The block is clamped to the grid, and an empty one answers null. The cells are duplicated, so
  // this matrix stays unchanged.
  int32_t c0 = std::clamp(s->from, 0, columns), c1 = std::clamp(s->to, c0, columns);
  int32_t r0 = std::clamp(s->from2, 0, rows), r1 = std::clamp(s->to2, r0, rows);
  if (c0 == c1 || r0 == r1) return nullptr;
  eMatrix* m = makeLike(r1 - r0, c1 - c0);
  if (!m) return nullptr;
  m->color = color;
  for (int32_t r = r0; r < r1; r++)
    for (int32_t c = c0; c < c1; c++) {
      eExpr* cell = getMat(r, c);
      m->setMat(r - r0, c - c0, cell ? cell->dupExpr() : nullptr);
    }
  return m;
}

// ---- layout ----------------------------------------------------------------------------------

void eMatrix::size(DrawContext& dc) {
  // Collects the largest extent above the math line (ac), the largest below it (bc), the widest
  // cell (wc) and the largest em. The em starts from a floor, so it is usable even when no cell is
  // present.
  int32_t ac = 0, bc = 0, wc = 0, e = 6 * Magnify2;
  for (int32_t i = 0; i < count; i++) {
    eExpr* cell = get(i);
    if (!cell) continue;
    SizeSubExpr(dc, cell);
    const int32_t h = cell->zone.bottom - cell->zone.top;
    ac = std::max(ac, cell->zone.math);
    bc = std::max(bc, h - cell->zone.math);
    wc = std::max(wc, cell->zone.right - cell->zone.left);
    e = std::max(e, cell->em);
  }
  if (rows <= 0 || columns <= 0) {
    // Only while an importer builds it: an empty box.
    zone = {0, 0, 0, 0, 0, 0};
    em = e;
    flags |= kSizeValid | kLaidOut;
    return;
  }
  if (isGalley()) {
    // sizeGalley sets the other three sides but not the right one, so the width is set here.
    zone.right = wc;
    sizeGalley(e);
  } else {
    sizeNormal(ac, bc, wc, e);
  }
  // Runs last because it reads the cell positions that the two layouts have just assigned.
  finishSize(e);
}

void eMatrix::sizeNormal(int32_t ac, int32_t bc, int32_t wc, int32_t e) {
  // Rows all get the same height and columns the same width. With e = 32, ac = 10, bc = 6 and wc =
  // 20 and guides off, m is 1, ra is 14, rb is 11 and cw is 29. The halves m / 2 and (m + 1) / 2
  // add up to m even when it is odd.
  const int32_t m = std::max(1, e / 32);
  int32_t ra = e / 8 + ac + m / 2, rb = e / 8 + bc + (m + 1) / 2, cw = e / 4 + wc + m;
  if (GuideMode) {
    ra += Guide1;
    rb += Guide1;
    cw += Guide2;
  }
  for (int32_t r = 0; r < rows; r++)
    for (int32_t c = 0; c < columns; c++) {
      eExpr* cell = getMat(r, c);
      if (!cell) continue;
      const int32_t w = cell->zone.right - cell->zone.left;
      // Centres the cell in its column and puts its math line ra below the top of the row, so the
      // math lines of a row agree whatever the cell heights. In a column 29 wide, a cell 10 wide
      // is shifted by 9.
      eOffsetSub(cell, Guide1 + cw * c + (cw - w) / 2, r * (ra + rb) + Guide1 + ra - cell->zone.math);
    }
  zone.left = zone.top = 0;
  zone.bottom = (ra + rb) * rows + Guide2;
  // leftOffset and topOffset take Guide2 off again and divide evenly, so a change to these totals
  // has to be made there too.
  zone.right = cw * columns + Guide2;
}

void eMatrix::sizeGalley(int32_t e) {
  // Paragraphs keep their own heights. A null cell takes neither height nor gap, and no gap
  // follows the last paragraph.
  const int32_t gap = e / 8 + Guide2;
  int32_t y = 0, bottom = 0;
  for (int32_t r = 0; r < rows; r++) {
    eExpr* cell = getMat(r, 0);
    if (!cell) continue;
    eOffsetSub(cell, 0, y);
    bottom = cell->zone.bottom;
    y = bottom + gap;
  }
  zone.left = zone.top = 0;
  zone.bottom = bottom;
}

void eMatrix::finishSize(int32_t e) {
  auto first = [&](int32_t r) { return getMat(r, 0); };
  int32_t math = 0;
  // With an odd number of rows the centre line is the math line of the middle row. With an even
  // number it lies midway between the two middle rows, for four rows between rows 1 and 2. Only
  // the first column is consulted, and a missing cell there leaves 0.
  if (rows % 2 == 1) {
    if (eExpr* c = first(rows / 2)) math = c->zone.top + c->zone.math;
  } else {
    eExpr* a = first((rows - 1) / 2);
    eExpr* b = first(rows / 2);
    if (a && b) math = (a->zone.bottom + b->zone.top) / 2;
  }
  eExpr* last = first(rows - 1);
  zone.math = math;
  // The baseline is that of the last row's first cell, or the centre line when that cell is
  // missing.
  zone.base = last ? last->zone.top + last->zone.base : math;
  em = e;
  flags |= kSizeValid | kLaidOut;
}

int32_t eMatrix::leftOffset(int32_t c) {
  if (columns <= 0) return 0;
  // Valid only for equal columns. Multiplying before dividing keeps rounding from adding up: two
  // columns of 29 give 58 * 1 / 2 + Guide1 for the middle boundary.
  return ((zone.right - zone.left - Guide2) * c) / columns + Guide1;
}

int32_t eMatrix::topOffset(int32_t r) {
  if (rows <= 0) return 0;
  if (isGalley()) {
    // Between two paragraphs: halfway through the gap that separates them.
    if (r <= 0) return 0;
    if (r >= rows) return zone.bottom - zone.top;
    eExpr* above = getMat(r - 1, 0);
    eExpr* below = getMat(r, 0);
    if (!above || !below) return 0;
    return (above->zone.bottom + below->zone.top) / 2;
  }
  return ((zone.bottom - zone.top - Guide2) * r) / rows + Guide1;
}

// ---- highlighting and clicks -----------------------------------------------------------------

void eMatrix::getHiliteArea(DrawContext&, esel* s) {
  // eWhere holds the node's origin on entry and the block's rectangle on return, so the origin is
  // saved before it is overwritten.
  const int32_t L = eWhere[0], T = eWhere[1];
  eWhere[1] = T + topOffset(s->from2);
  eWhere[3] = T + topOffset(s->to2);
  eWhere[0] = L + leftOffset(s->from);
  eWhere[2] = L + leftOffset(s->to);
}

// The last k in 0..n for which the quarter rule puts the point past boundary k (b(k) the
// absolute boundary, b(-1) the near edge): a start reaches a row once it is three quarters
// through the row before it, an end once it is a quarter into the row.
template <class Boundary>
static int32_t Reach(int32_t point, int32_t n, int32_t edge, Boundary b, bool start) {
  int32_t found = 0;
  for (int32_t k = 0; k <= n; k++) {
    const int32_t here = b(k), before = k > 0 ? b(k - 1) : edge;
    // With boundaries at 0, 40 and 80 and the edge at 0, a start reaches boundary 1 past 30 and an
    // end past 10. A click at 20 gives 0..1, the first cell; one at 35 gives 1..1, a caret between
    // the two; one at 5 gives the caret 0..0.
    const int32_t mark = start ? (3 * here + before) / 4 : (3 * before + here) / 4;
    if (mark < point) found = k;
  }
  return found;
}

static void MatrixClick(DrawContext& dc, eMatrix* m, oPoint* a, oPoint* c, esel* sel, bool right) {
  // The cells are asked first; a block of this matrix is chosen only when none of them takes the
  // click.
  for (int32_t i = 0; i < m->count; i++)
    if (eExpr* cell = m->get(i))
      if (eLocateClick(dc, cell, a, c, sel, right)) return;
  const int32_t L = eWhere[0], T = eWhere[1];
  *sel = {m, 0, m->columns, 0, m->rows};
  // A double-click that no cell took keeps the whole matrix set just above.
  if (!eDoubleClick) {
    const int32_t y1 = std::min(a->v, c->v), y2 = std::max(a->v, c->v);
    const int32_t x1 = std::min(a->h, c->h), x2 = std::max(a->h, c->h);
    auto rowB = [&](int32_t k) { return T + m->topOffset(k); };
    auto colB = [&](int32_t k) { return L + m->leftOffset(k); };
    sel->from2 = Reach(y1, m->rows, T, rowB, true);
    sel->to2 = Reach(y2, m->rows, T, rowB, false);
    sel->from = Reach(x1, m->columns, L, colB, true);
    sel->to = Reach(x2, m->columns, L, colB, false);
    if (sel->to < sel->from) sel->to = sel->from;
    if (sel->to2 < sel->from2) sel->to2 = sel->from2;
  }
  if (sel->from == 0 && sel->to == m->columns && sel->from2 == 0 && sel->to2 == m->rows) {
    eExpr* place = PlaceOf(m);
    // The whole matrix is selected as one item of its parent. Without a parent the entry stays a
    // full block on the matrix itself.
    if (place->parent) *sel = {place->parent, place->index, place->index + 1, 0, m->rows};
    return;
  }
  // A block of exactly one cell becomes a selection of that cell's contents.
  if (sel->to == sel->from + 1 && sel->to2 == sel->from2 + 1) {
    if (eExpr* cell = m->getMat(sel->from2, sel->from)) {
      *sel = {cell, 0, cell->count, sel->from2, sel->from2 + 1};
      return;
    }
  }
  if (sel->from == sel->to) {
    // A galley has a single column, so a click beside it turns into a caret between paragraphs.
    // For rows 1..2, the left side pulls the end back to 1, above the paragraph, and the right
    // side moves the start to 2, below it.
    if (m->isGalley()) {
      if (sel->from == 0)
        sel->to2 = std::max(sel->from2, sel->to2 - 1);
      else
        sel->from2 = std::min(sel->to2, sel->from2 + 1);
      sel->from = 0;
      sel->to = 1;
    } else {
      // A column caret spans the full height; typing and deleting recognise it by that.
      sel->from2 = 0;
      sel->to2 = m->rows;
    }
  }
  // Likewise a row caret spans all columns.
  if (sel->from2 == sel->to2) {
    sel->from = 0;
    sel->to = m->columns;
  }
}

void eMatrix::click(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { MatrixClick(dc, this, a, c, s, false); }
void eMatrix::rclick(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { MatrixClick(dc, this, a, c, s, true); }

// ---- navigation ------------------------------------------------------------------------------

void eMatrix::getEndSel(esel* s) {
  if (parent)
    *s = {parent, index + 1, index + 1, 0, 0};
  else
    eExpr::getEndSel(s);
}

void eMatrix::getWholeSel(esel* s) { *s = {this, 0, columns, 0, rows}; }

void eMatrix::traverseSel(esel* s, uint8_t split, uint8_t deep, exprFn ef, charFn cf, selFn sf) {
  // Saved up front because the callbacks may alter the entry; InsertedSel is set from this copy at
  // the end.
  esel keep = *s;
  if ((s->from == s->to || s->from2 == s->to2) && sf) {
    sf(s);
  } else if (s->from == 0 && s->to == columns && s->from2 == 0 && s->to2 == rows) {
    // A full block traverses the matrix node itself, while a partial one visits just the cells
    // inside it.
    traverseExpr(split, deep, ef, cf);
  } else {
    for (int32_t r = s->from2; r < s->to2; r++)
      for (int32_t c = s->from; c < s->to; c++)
        if (eExpr* cell = getMat(r, c)) cell->traverseExpr(split, deep, ef, cf);
  }
  InsertedSel = keep;
}

void eMatrix::escape(esel*) {
  esel e;
  getEndSel(&e);
  eSelectSel(&e);
}

void eMatrix::selectNext(esel* s) {
  esel n = *s;
  // The block keeps its size and moves one column on, then to the left of the next row, and from
  // the last row back to the top. In a 2 x 3 matrix the cell after (0, 2) is (1, 0), and after (1,
  // 2) comes (0, 0).
  const int32_t w = s->to - s->from, h = s->to2 - s->from2;
  if (n.to >= columns) {
    n.from = 0;
    n.to = w;
    if (n.to2 >= rows) {
      n.from2 = 0;
      n.to2 = h;
    } else {
      n.from2 += 1;
      n.to2 += 1;
    }
  } else {
    n.from += 1;
    n.to += 1;
  }
  eSelectSel(&n);
}

// Matrix carets go in directly; at the outer edge the string around the matrix moves on.
void eMatrix::arrowLeft(esel* s) {
  oCheckStack();
  // Without shift, a selected block first collapses to a caret on the side of the arrow: for
  // columns 1..3, left gives 1 and right gives 3.
  if (s->from != s->to && !mShiftModifier) {
    eSelect(this, s->from, s->from, 0, rows);
  } else if (s->from == 0) {
    if (!parent) return eSelectSel(s);
    esel before = {parent, index, index, 0, 0};
    parent->arrowLeft(&before);
  } else {
    eSelect(this, s->from - 1, s->from - 1, 0, rows);
  }
}

void eMatrix::arrowRight(esel* s) {
  oCheckStack();
  if (s->from != s->to && !mShiftModifier) {
    eSelect(this, s->to, s->to, 0, rows);
  } else if (s->to >= columns) {
    if (!parent) return eSelectSel(s);
    esel after = {parent, index + 1, index + 1, 0, 0};
    parent->arrowRight(&after);
  } else {
    eSelect(this, s->to + 1, s->to + 1, 0, rows);
  }
}

void eMatrix::arrowUp(esel* s) {
  if (s->from2 != s->to2 && !mShiftModifier)
    eSelect(this, 0, columns, s->from2, s->from2);
  else if (s->from2 == 0)
    eSelectSel(s);
  else
    eSelect(this, 0, columns, s->from2 - 1, s->from2 - 1);
}

void eMatrix::arrowDown(esel* s) {
  if (s->from2 != s->to2 && !mShiftModifier)
    eSelect(this, 0, columns, s->to2, s->to2);
  else if (s->to2 >= rows)
    eSelectSel(s);
  else
    eSelect(this, 0, columns, s->to2 + 1, s->to2 + 1);
}

void eMatrix::selectIn(esel* s) {
  for (int32_t r = s->from2; r < s->to2; r++)
    for (int32_t c = s->from; c < s->to; c++)
      if (eExpr* cell = getMat(r, c)) {
        esel w;
        cell->getWholeSel(&w);
        eSelectSel(&w);
      }
}

void eMatrix::selectFirst(esel* s) {
  esel w = *s;
  // With a null cell the entry itself is selected again.
  if (eExpr* cell = getMat(s->from2, s->from)) cell->getWholeSel(&w);
  eSelectSel(&w);
}

bool eMatrix::equal(eExpr* other, int32_t flag) {
  oCheckStack();
  if (!other || !other->isMatrix() || other->isDxMatrix() != isDxMatrix()) return false;
  eMatrix* m = static_cast<eMatrix*>(other);
  if (m->rows != rows || m->columns != columns) return false;
  for (int32_t i = 0; i < count; i++) {
    eExpr* a = get(i);
    eExpr* b = m->get(i);
    // A null cell equals only another null cell.
    if (!a || !b ? a != b : !a->equal(b, flag)) return false;
  }
  return true;
}

// ---- typing, deleting, inserting -------------------------------------------------------------

namespace {
bool AllRows(const esel& s, const eMatrix* m) { return s.from2 == 0 && s.to2 == m->rows; }
bool AllCols(const esel& s, const eMatrix* m) { return s.from == 0 && s.to == m->columns; }

eString* ParentString(eExpr* e) {
  // Null when the matrix has no parent or sits in something other than a string; callers have to
  // allow for both.
  eExpr* place = PlaceOf(e);
  return place->parent && place->parent->isString() ? static_cast<eString*>(place->parent) : nullptr;
}

// Whole rows or whole columns of the block become one new row or column (step of typing and
// inserting); the entry is narrowed to it. Answers the matrix that now holds the block.
eMatrix* OpenBlock(eMatrix* m, esel* s) {
  if (AllRows(*s, m) && !AllCols(*s, m)) {
    // An empty range works as well: a caret at column 2 replaces 2..2 by one column, which inserts
    // a new one there. The new cells are null until the caller fills them. A block that is partial
    // both ways, or covers everything, passes through unchanged.
    m = m->replaceCol(s->from, s->to, 1);
    s->to = s->from + 1;
    s->from2 = 0;
    s->to2 = m->rows;
  } else if (AllCols(*s, m) && !AllRows(*s, m)) {
    m = m->replaceRow(s->from2, s->to2, 1);
    s->to2 = s->from2 + 1;
    s->from = 0;
    s->to = m->columns;
  }
  return m;
}

// A 1 x 1 matrix gives way to its cell's content in its parent string; answers the string and
// the index where the content starts (the string's own when the matrix has no parent string).
eString* Dissolve(eMatrix* m, int32_t* at) {
  eString* p = ParentString(m);
  if (!p) return nullptr;
  // Read before the insert, which disposes the matrix.
  const int32_t k = PlaceOf(m)->index;
  // Taken out so that disposing the matrix does not destroy the content with it.
  eExpr* cell = m->take(0);
  esel place = {p, k, k + 1, 0, 0};
  if (!cell) cell = eNewBlank();
  p->insert(&place, cell);  // disposes the matrix
  *at = k;
  // The insert may leave a different string node in place, so callers continue with this one and
  // not with the old parent.
  return static_cast<eString*>(InsertedSel.node);
}
}  // namespace

// Types the word w (consumed) at TheSel on m: over the whole matrix it takes the matrix's place,
// at a caret on the left or right edge the string around the matrix types instead (passOn),
// else every cell of the entry's block gets its own copy.
static void TypeIntoMatrix(eMatrix* m, eExpr* w, void (*passOn)(eString* p)) {
  // A copy, because TheSel is rewritten below and selecting the new carets can change it.
  esel s = *TheSel;
  if (AllRows(s, m) && AllCols(s, m)) {
    eExpr* p = PlaceOf(m)->parent;
    if (!p) {
      delete w;
      return;
    }
    const int32_t k = PlaceOf(m)->index;
    p->set(k, w);
    eSelect(p, k + 1, k + 1, 0, 0);
    PostModify(w);
    return;
  }
  if (AllRows(s, m) && s.from == s.to && (s.from == 0 || s.from == m->columns)) {
    // The string's own handler makes its own word, so this one is not needed.
    delete w;
    eString* p = ParentString(m);
    if (!p) return;
    const int32_t at = s.from == 0 ? PlaceOf(m)->index : PlaceOf(m)->index + 1;
    *TheSel = {p, at, at, 0, 0};
    passOn(p);
    return;
  }
  m = OpenBlock(m, &s);
  // Cells are strings, so the word is wrapped once and the wrapper duplicated per cell; the
  // wrapper, with the word in it, is deleted after the loop.
  eSimpString* one = eNewStr1(w);
  for (int32_t r = s.from2; r < s.to2; r++)
    for (int32_t c = s.from; c < s.to; c++) {
      eExpr* copy = eDuplicate(one);
      m->setMat(r, c, copy);
      esel end;
      // The caret goes directly behind the typed word, not at the start of the cell.
      copy->get(0)->getEndSel(&end);
      eSelectSel(&end);
    }
  delete one;
  PostModify(m);
}

void eMatrix::keystroke() {
  oCheckStack();
  PreModify(this);
  TypeIntoMatrix(this, TheCommandWord(), [](eString* p) { p->keystroke(); });
}

// Carries the character to the lambda in asianKeystroke: passOn is a plain function pointer, so
// the lambda cannot capture ch.
static uint16_t gTypedUnit;

void eMatrix::asianKeystroke(uint16_t ch) {
  oCheckStack();
  PreModify(this);
  gTypedUnit = ch;
  TypeIntoMatrix(this, TheAsianWord(ch), [](eString* p) { p->asianKeystroke(gTypedUnit); });
}

void eMatrix::backspace(int32_t dir) {
  oCheckStack();
  esel s = *TheSel;
  eString* p = ParentString(this);
  // An empty range first takes in the column (row) before it, or after it going forward; at the
  // edge the string around the matrix deletes instead.
  auto passOn = [&](bool before) {
    if (!p) return;
    const int32_t at = before ? PlaceOf(this)->index : PlaceOf(this)->index + 1;
    // Static because TheSel still points at it after this lambda returns.
    static esel out;
    out = {p, at, at, 0, 0};
    TheSel = &out;
    p->backspace(dir);
  };
  // Deleting backwards at column caret 2 widens the range to column 1..2, which is then removed
  // below like a selected column.
  if (s.from == s.to) {
    if (dir < 0 ? s.from == 0 : s.to >= columns) return passOn(dir < 0);
    if (dir < 0)
      s.from -= 1;
    else
      s.to += 1;
  } else if (s.from2 == s.to2) {
    if (dir < 0 ? s.from2 == 0 : s.to2 >= rows) return passOn(dir < 0);
    if (dir < 0)
      s.from2 -= 1;
    else
      s.to2 += 1;
  }
  PreModify(this);
  if (AllRows(s, this) && AllCols(s, this)) {
    if (!p) return;
    const int32_t k = PlaceOf(this)->index;
    eString* t = p->replace(k, k + 1, 0);
    eSelect(t, k, k);
    PostModify(t);
    return;
  }
  if (AllRows(s, this) || AllCols(s, this)) {
    // Just one of the two conditions holds here, since the full block has already returned.
    const bool cols = AllRows(s, this);
    const int32_t start = cols ? s.from : s.from2;
    eMatrix* m = cols ? replaceCol(s.from, s.to, 0) : replaceRow(s.from2, s.to2, 0);
    // The matrix stays while it has more than one cell, or when there is no parent string to take
    // the content.
    if (m->count > 1 || !ParentString(m)) {
      if (cols)
        eSelect(m, start, start, 0, m->rows);
      else
        eSelect(m, 0, m->columns, start, start);
      PostModify(m);
      return;
    }
    int32_t at = 0;
    eString* t = Dissolve(m, &at);
    // A start above 0 means the removed row or column lay after the surviving cell, so the caret
    // goes behind rather than before.
    const int32_t caret = at + (start > 0 ? 1 : 0);
    eSelect(t, caret, caret);
    PostModify(t);
    return;
  }
  for (int32_t r = s.from2; r < s.to2; r++)
    for (int32_t c = s.from; c < s.to; c++) {
      // Removing a partial block would break the rectangle, so its cells are reset to placeholders
      // and the grid keeps its shape.
      eSimpString* q = eNewQuest(color, 0);
      setMat(r, c, q);
      eSelect(q->get(0), 1, 1);
    }
  PostModify(this);
}

void eMatrix::firstPosBackspace(int32_t i) {
  // i is a child index. The first cell has none before it to join, so nothing happens there.
  if (i < 1 || i >= count) return;
  eExpr* prevCell = get(i - 1);
  eExpr* cell = get(i);
  if (!prevCell || !cell || !prevCell->isString() || !cell->isString()) return;
  PreModify(this);
  eString* before = static_cast<eString*>(prevCell);
  eString* after = static_cast<eString*>(cell);
  const int32_t join = before->count, n = after->count;
  if (n > 0) {
    // Opens n empty slots at the end of the previous cell. The call may answer a new node, so
    // before is reassigned.
    before = before->replace(join, join, n);
    // The items are moved, not copied; the emptied slots are closed up afterwards.
    for (int32_t k = 0; k < n; k++) before->set(join + k, after->take(k));
    after->replace(0, n, 0);
  }
  // With three columns, child 5 is row 1, column 2.
  const int32_t r = i / columns, k = i % columns;
  eMatrix* m = this;
  // In a single row the emptied cell's column goes. With several rows only a whole empty row can
  // go, and only when joining from its first cell; otherwise the empty cell stays.
  if (rows == 1) {
    m = replaceCol(k, k + 1, 0);
  } else if (k == 0) {
    bool empty = true;
    for (int32_t c = 0; c < columns; c++) {
      eExpr* x = getMat(r, c);
      if (x && x->count > 0) empty = false;
    }
    if (empty) m = replaceRow(r, r + 1, 0);
  }
  if (m->count == 1 && ParentString(m)) {
    int32_t at = 0;
    eString* t = Dissolve(m, &at);
    // join counts the items that were in the previous cell, so the caret lands at the seam.
    eSelect(t, at + join, at + join);
    PostModify(t);
    return;
  }
  // before is still valid even if the matrix was rebuilt, because rebuilding moves the cells
  // instead of copying them.
  eSelect(before, join, join);
  PostModify(m);
}

void eMatrix::insert(esel* s, eExpr* e) {
  // A string holding nothing but a matrix is unwrapped, so that its cells are spread over the
  // block instead of the matrix being nested inside each cell.
  if (e->isString() && e->count == 1 && e->get(0) && e->get(0)->isMatrix()) {
    eMatrix* inner = static_cast<eMatrix*>(e->take(0));
    delete e;
    inner->insertIntoMatrix(s, this);
    return;
  }
  e->insertIntoMatrix(s, this);
}

// Cells are strings, so any other node is wrapped in a one-item string first.
void eExpr::insertIntoMatrix(esel* s, eMatrix* into) { oCheckStack(); eNewStr1(this)->insertIntoMatrix(s, into); }

void eString::insertIntoMatrix(esel* sel, eMatrix* m) {
  oCheckStack();
  esel s = *sel;
  if (AllRows(s, m) && AllCols(s, m)) {
    eString* p = ParentString(m);
    if (!p) {
      delete this;
      return;
    }
    // The count is read before replaceString consumes this string; afterwards it gives the extent
    // of the inserted items.
    const int32_t k = PlaceOf(m)->index, n = count;
    eString* t = replaceString(p, k, k + 1, this);
    InsertedSel = {t, k, k + n, 0, 0};
    return;
  }
  m = OpenBlock(m, &s);
  for (int32_t r = s.from2; r < s.to2; r++)
    for (int32_t c = s.from; c < s.to; c++) m->setMat(r, c, eDuplicate(this));
  // Each cell received its own duplicate, so the original is no longer needed.
  delete this;
  InsertedSel = {m, s.from, s.to, s.from2, s.to2};
}

void eMatrix::insertIntoMatrix(esel* sel, eMatrix* target) {
  oCheckStack();
  esel s = *sel;
  if (AllRows(s, target) && AllCols(s, target)) {
    eExpr* p = PlaceOf(target)->parent;
    if (!p) {
      delete this;
      return;
    }
    const int32_t k = PlaceOf(target)->index;
    p->set(k, this);
    InsertedSel = {p, k, k + 1, 0, 0};
    return;
  }
  if (AllRows(s, target)) {
    // The selected columns give way to as many as the inserted matrix has: two columns put over
    // column 1 of three make 3 - 1 + 2 = 4, and the block becomes 1..3.
    target = target->replaceCol(s.from, s.to, columns);
    s.to = s.from + columns;
    s.to2 = target->rows;
  } else if (AllCols(s, target)) {
    target = target->replaceRow(s.from2, s.to2, rows);
    s.to2 = s.from2 + rows;
    s.to = target->columns;
  }
  for (int32_t r = s.from2; r < s.to2; r++)
    for (int32_t c = s.from; c < s.to; c++) {
      // The inserted cells repeat to fill the block: two rows over three target rows give rows 0,
      // 1, 0. In a smaller partial block the surplus cells are dropped.
      eExpr* model = getMat((r - s.from2) % rows, (c - s.from) % columns);
      target->setMat(r, c, model ? eDuplicate(model) : nullptr);
    }
  delete this;
  InsertedSel = {target, s.from, s.to, s.from2, s.to2};
}

// ---- the matrix index word -------------------------------------------------------------------

eExpr* DoInsertIJ(esel* s, int32_t start, int32_t depth, int32_t rowFactor, int32_t colFactor) {
  eExpr* node = s ? s->node : nullptr;
  if (!node || !node->parent) oError(kErrNotInMatrix);
  eExpr* cell = nullptr;
  eExpr* outermost = nullptr;
  // Climbs from the entry's node; below is the child on the path, so when its parent is a matrix,
  // below is the cell the entry lies in.
  for (eExpr* below = node; below->parent; below = below->parent) {
    if (!below->parent->isMatrix()) continue;
    if (depth < 1) {
      cell = below;
      break;
    }
    depth--;
    outermost = below;
  }
  // With fewer enclosing matrices than depth asks to skip, the outermost one found is used.
  if (!cell) cell = outermost;
  if (!cell) oError(kErrNotInMatrix);
  const eMatrix* m = static_cast<const eMatrix*>(cell->parent);
  const int32_t i = cell->index, k = m->columns;
  // For child 5 of a three-column matrix, the column is 2 and the row 1; with colFactor 1,
  // rowFactor 3 and start 1 the value is 2 + 3 + 1 = 6.
  const int32_t value = (i % k) * colFactor + (i / k) * rowFactor + start;
  // Enough for any 32-bit value: the longest, with its sign and the closing null, takes 12
  // characters.
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  tsts style;
  GetAbstractFont(s, &style);
  return eNewWord(text, 0, &style, 0);
}
