// Ruled matrices: the layout that aligns cells left, centred, right or on a character, keeps
// own or shared row heights and column widths, drops the outer margins when asked, stores the
// row and column boundaries it chose, and draws rules along boundary segments.
#include <algorithm>
#include <memory>

#include "editor/ematrix.h"
#include "editor/esize.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

int32_t eDxMatrix::leftOffset(int32_t c) { return colBounds()[std::clamp(c, 0, columns)]; }
int32_t eDxMatrix::topOffset(int32_t r) { return rowBounds()[std::clamp(r, 0, rows)]; }

namespace {
// Six scratch arrays, three per row and three per column. Small matrices keep them on the
// stack; larger ones take one heap block, freed with the layout.
struct Scratch {
  static constexpr int32_t kOnStack = 16;
  int32_t local[3 * kOnStack];
  std::unique_ptr<int32_t[]> heap;
  int32_t *above, *below, *rowMargin, *before, *after, *colMargin;
  Scratch(int32_t rows, int32_t cols) {
    int32_t* p = local;
    if (rows + cols > kOnStack) {
      heap = std::make_unique<int32_t[]>(static_cast<size_t>(3 * (rows + cols)));
      p = heap.get();
    }
    std::fill(p, p + 3 * (rows + cols), 0);
    above = p;
    below = above + rows;
    rowMargin = below + rows;
    before = rowMargin + rows;
    after = before + cols;
    colMargin = after + cols;
  }
};

// The running boundaries of one direction: each band takes its part before and after the
// centre (or split) plus the margins, then t for the rule that ends it.
void Fixup(int32_t n, bool own, bool tight, int32_t maxA, int32_t maxB, int32_t m, int32_t t,
           int32_t* a, int32_t* b, int32_t* margin, int32_t* bounds) {
  int32_t total = 0;
  for (int32_t k = 0; k < n; k++) {
    bounds[k] = total;
    if (!own) {
      a[k] = maxA;
      b[k] = maxB;
    }
    const int32_t partA = a[k] + (tight && k == 0 ? 0 : m);
    const int32_t partB = b[k] + (tight && k == n - 1 ? 0 : m);
    margin[k] = partA + partB - a[k] - b[k];
    total += partA + partB + t;
  }
  bounds[n] = total;
}
}  // namespace

void eDxMatrix::size(DrawContext& dc) {
  for (int32_t i = 0; i < count; i++)
    if (eExpr* cell = get(i)) SizeSubExpr(dc, cell);
  if (rows <= 0 || columns <= 0) {
    zone = {0, 0, 0, 0, 0, 0};
    em = 6 * Magnify2;
    flags |= kSizeValid | kLaidOut;
    return;
  }
  Scratch s(rows, columns);
  const bool byChar = colAlign > 2;
  auto split = [&](eExpr* cell) {
    const int32_t w = cell->zone.right - cell->zone.left;
    return byChar ? WhereChar(dc, cell, colAlign) : (colAlign * w) / 2;
  };
  int32_t maxAbove = 0, maxBelow = 0, maxBefore = 0, maxAfter = 0, maxEm = 6 * Magnify2;
  for (int32_t r = 0; r < rows; r++)
    for (int32_t c = 0; c < columns; c++) {
      eExpr* cell = getMat(r, c);
      if (!cell) continue;
      const int32_t w = cell->zone.right - cell->zone.left, h = cell->zone.bottom - cell->zone.top;
      const int32_t cc = cell->zone.math, x = split(cell);
      s.above[r] = std::max(s.above[r], cc);
      s.below[r] = std::max(s.below[r], h - cc);
      s.before[c] = std::max(s.before[c], x);
      s.after[c] = std::max(s.after[c], w - x);
      maxAbove = std::max(maxAbove, cc);
      maxBelow = std::max(maxBelow, h - cc);
      maxBefore = std::max(maxBefore, x);
      maxAfter = std::max(maxAfter, w - x);
      maxEm = std::max(maxEm, cell->em);
    }
  const int32_t t = std::max(1, maxEm / 32), m = maxEm / 8;
  const bool tight = tightEdges != 0;
  Fixup(rows, ownRowHeights != 0, tight, maxAbove, maxBelow, m, t, s.above, s.below, s.rowMargin,
        rowBounds());
  Fixup(columns, ownColWidths != 0, tight, maxBefore, maxAfter, m, t, s.before, s.after,
        s.colMargin, colBounds());
  for (int32_t r = 0; r < rows; r++)
    for (int32_t c = 0; c < columns; c++) {
      eExpr* cell = getMat(r, c);
      if (!cell) continue;
      const int32_t w = cell->zone.right - cell->zone.left, h = cell->zone.bottom - cell->zone.top;
      const int32_t dx =
          byChar ? 2 * (s.before[c] - split(cell)) : colAlign * (s.before[c] + s.after[c] - w);
      int32_t mx = s.colMargin[c];
      if (tight) mx = c == 0 ? 0 : c == columns - 1 ? 2 * s.colMargin[c] : s.colMargin[c];
      int32_t my = s.rowMargin[r] / 2;
      if (tight) my = r == 0 ? 0 : r == rows - 1 ? s.rowMargin[r] : s.rowMargin[r] / 2;
      const int32_t cc = cell->zone.math;
      const int32_t vy = rowAlign == 1 ? s.above[r] - cc : rowAlign == 0 ? 0 : s.above[r] + s.below[r] - h;
      eOffsetSub(cell, (dx + mx) / 2 + colBounds()[c] + t, rowBounds()[r] + t + my + vy);
    }
  zone.left = zone.top = 0;
  zone.bottom = rowBounds()[rows] + t;
  zone.right = colBounds()[columns] + t;
  finishSize(maxEm);
}

// One rule segment: style 0 none, 1 solid, 2 and 3 the styled line.
static void RuleSegment(DrawContext& dc, int32_t style, int32_t pen, int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
  if (style == 0) return;
  oGraphPort* port = dc.DrawPort;
  port->startDeluxeLine(pen, &port->color, style == 1 ? kLineSolid : kLineDotted, 1);
  port->moveTo(h1, v1);
  port->lineTo(h2, v2);
  port->endLine();
}

void eDxMatrix::draw(DrawContext& dc) {
  eExpr::draw(dc);
  if (!dc.DrawPort) return;
  const int32_t pen = std::max(1, em / 32), L = eWhere[0], T = eWhere[1];
  const int32_t lastRow = std::min(rows + 1, kMatrixRuleWords), lastCol = std::min(columns + 1, kMatrixRuleWords);
  for (int32_t b = 0; b < lastRow; b++)
    for (int32_t c = 0; c < lastCol; c++) {
      const int32_t x = L + colBounds()[c], y = T + rowBounds()[b];
      if (b < rows) RuleSegment(dc, (colRules[b] >> (2 * c)) & 3, pen, x, y, x, T + rowBounds()[b + 1]);
      if (c < columns) RuleSegment(dc, (rowRules[b] >> (2 * c)) & 3, pen, x, y, L + colBounds()[c + 1], y);
    }
}

void eDxMatrix::shrink() {
  eExpr::shrink();
  const int32_t P = PostScriptResolution, R = PictureResolution;
  int32_t* v = rowBounds();
  for (int32_t k = 0; k < rows + columns + 2; k++) v[k] = (v[k] * R + P / 2) / P;
}
