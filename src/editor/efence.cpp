// Brackets that stretch with what they enclose: the fence template (upright, or vertical with
// the brackets above and below), the bracket drawing shared with statements' tall parentheses,
// the side pen operations that let one drawing serve both orientations, and the tree-node
// template drawn with them.
#include <algorithm>
#include <vector>

#include "editor/esize.h"
#include "editor/etemplates.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"

// While nonzero, the Side pen operations exchange x and y, so drawing code is written once in
// upright coordinates and also serves the vertical orientation. The flag is global, so code that
// needs one orientation has to set it before it draws.
uint8_t SideVertical = 0;
uint8_t InAIPS = 0;

namespace {
oGraphPort* Port(DrawContext& dc) { return dc.DrawPort; }
// The three stroke widths are rounded fractions of em: a sixteenth, a thirty-second and three
// sixty-fourths. At em 24 they come to 2, 1 and 1; the floor of 1 keeps strokes visible at small
// sizes.
int32_t S1(int32_t em) { return std::max(1, (4 * em + 32) / 64); }
int32_t S2(int32_t em) { return std::max(1, (2 * em + 32) / 64); }
int32_t S3(int32_t em) { return std::max(1, (12 * em + 128) / 256); }
// On fine ports (printers) strokes keep at least half a point.
int32_t Fine(DrawContext& dc, int32_t s) {
  const int32_t sixteen = Port(dc)->sixteenPoints;
  // Below 32 units the division would give 0, so coarse ports keep the width passed in.
  return sixteen > 31 ? std::max(s, sixteen / 32) : s;
}
}  // namespace

// ---- side pen operations -----------------------------------------------------------------------

void SideMoveTo(DrawContext& dc, int32_t x, int32_t y) { SideVertical ? Port(dc)->moveTo(y, x) : Port(dc)->moveTo(x, y); }
void SideLineTo(DrawContext& dc, int32_t x, int32_t y) { SideVertical ? Port(dc)->lineTo(y, x) : Port(dc)->lineTo(x, y); }
void SideMove(DrawContext& dc, int32_t dx, int32_t dy) { SideVertical ? Port(dc)->move(dy, dx) : Port(dc)->move(dx, dy); }
void SideLine(DrawContext& dc, int32_t dx, int32_t dy) { SideVertical ? Port(dc)->line(dy, dx) : Port(dc)->line(dx, dy); }
void SideFlip(int32_t* a, int32_t* b) {
  if (SideVertical) std::swap(*a, *b);
}
void SideHorn(DrawContext& dc, const oZone* zone, int32_t w, int32_t quadrant) {
  if (!SideVertical) {
    Port(dc)->paintHorn(zone, w, quadrant, 0);
    return;
  }
  // The zone is transposed by hand because paintHorn takes a whole rectangle instead of pen moves;
  // the last argument tells it that the axes were exchanged. The quadrant stays in upright terms.
  const oZone t{zone->top, zone->left, zone->bottom, zone->right, zone->math, zone->base};
  Port(dc)->paintHorn(&t, w, quadrant, 1);
}

// ---- bracket kinds -----------------------------------------------------------------------------

int32_t GoodFenceWidth(int32_t H, int32_t em, int32_t kind) {
  // H is the length along the bracket and the result its thickness across. Sizing and drawing both
  // call this, so a change here moves the reserved space and the drawn bracket together. For H 64
  // and em 16, kind 2 gives 4 + 4 + 3 = 11.
  switch (kind) {
    case 0: return 0;
    case 1: return H / 16 + em / 8 + 2;
    case 2: return H / 16 + em / 4 + 3;
    case 3: return std::max(1, (H + em) / 8);
    case 4: return std::max(1, em / 4);
    case 8: return em / 8 + em / 4 + 2;
    case 10: return std::max(1, em / 4) + 2 * S3(em);
    default: return em / 16 + em / 8 + 2;
  }
}

namespace {
void Segment(DrawContext& dc, int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Port(dc)->startLine(width);
  SideMoveTo(dc, x0, y0);
  SideLineTo(dc, x1, y1);
  Port(dc)->endLine();
}
void Horn(DrawContext& dc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t w, int32_t quadrant) {
  const oZone z{l, t, r, b, 0, 0};
  Port(dc)->startLine(w);
  SideHorn(dc, &z, w, quadrant);
  Port(dc)->endLine();
}
}  // namespace

// The zone is in upright coordinates even for a vertical fence, because strokes go through the
// Side operations. Side 0 is the opening bracket and nonzero the closing one, its mirror image.
// Kinds without a case, 0 among them, draw nothing.
void fencedraw(DrawContext& dc, const oZone* zone, int32_t em, int32_t kind, uint8_t side) {
  const int32_t L = zone->left, T = zone->top, R = zone->right, B = zone->bottom, H = B - T;
  const int32_t s1 = S1(em), s2 = S2(em), s3 = S3(em);
  switch (kind) {
    case 1:
      Horn(dc, L, T, R, T + H / 2, s1, side ? 1 : 4);
      // The lower half ends at T + H and not at twice H / 2, so an odd height is fully covered: 9
      // splits into 4 and 5.
      Horn(dc, L, T + H / 2, R, T + H, s1, side ? 2 : 3);
      break;
    case 2: {
      // Four quarter arcs are stacked, each q high and dx + s1 wide. The outer two lie on the side
      // of the contents and the middle two are shifted by dx to form the point. Neighbouring
      // columns overlap by the stroke width so the arcs join. With L 0, R 11 and s1 1, dx is 5 and
      // the opening arcs span 5-11, 0-6, 0-6 and 5-11.
      const int32_t dx = ((R - L) - s1) / 2, q = (H + 2) / 4;
      int32_t l = side ? R - s1 - 2 * dx : L + dx, r = side ? R - dx : L + s1 + 2 * dx, t = T;
      const int32_t steps[3] = {side ? dx : -dx, 0, side ? -dx : dx};
      const int32_t quads[4] = {side ? 1 : 4, side ? 3 : 2, side ? 4 : 1, side ? 2 : 3};
      Horn(dc, l, t, r, t + q, s1, quads[0]);
      for (int32_t k = 0; k < 3; k++) {
        l += steps[k];
        r += steps[k];
        t += q;
        Horn(dc, l, t, r, t + q, s1, quads[k + 1]);
      }
      break;
    }
    case 3: {
      // Right and bottom are pulled in by the stroke width to leave room for the pen. Both arms
      // are drawn within one line so that they meet at the tip.
      const int32_t Rp = R - s3, Bp = B - s3, x0 = side ? L : Rp, x1 = side ? Rp : L;
      Port(dc)->startLine(s3);
      SideMoveTo(dc, x0, T);
      SideLineTo(dc, x1, (T + Bp) / 2);
      SideLineTo(dc, x0, Bp);
      Port(dc)->endLine();
      break;
    }
    case 4:
    case 10: {
      const int32_t s = Fine(dc, s3), Rp = R - s, Bp = B - s, x = side ? Rp : L;
      Segment(dc, s, x, T, x, Bp);
      // The second stroke stands two stroke widths towards the contents, which is the extra 2 * S3
      // that GoodFenceWidth adds for kind 10.
      if (kind == 10) Segment(dc, s, side ? x - 2 * s : x + 2 * s, T, side ? x - 2 * s : x + 2 * s, Bp);
      break;
    }
    case 5:
    case 6:
    case 7:
    case 9: {
      const int32_t v = Fine(dc, s1), t = Fine(dc, s2);
      // Kind 9 is kind 7 turned round: its opening bracket has the stem on the right. Kind 5 has
      // only the bottom bar and kind 6 only the top one.
      const bool facesRight = kind == 9 ? side == 1 : side == 0;
      const bool head = kind != 5, foot = kind != 6;
      const int32_t stem = facesRight ? L : R - v;
      if (head) Segment(dc, t, facesRight ? L : R - t, T, facesRight ? R - t : L, T);
      if (foot) Segment(dc, t, facesRight ? L : R - t, B - t, facesRight ? R - t : L, B - t);
      Segment(dc, v, stem, T, stem, B - v);
      break;
    }
    case 8: {
      const int32_t v = s1, t = InAIPS ? s1 : std::max(1, s1 / 2);
      const int32_t Rp = R - v, Bp = B - t;
      const int32_t outer = side ? Rp : L, inner = side ? L : Rp, middle = (outer + inner) / 2;
      // The t terms cancel, so both stems end at B - v however thick the horizontal strokes are.
      const int32_t length = (Bp - v + t) - T;
      Segment(dc, t, inner, T, outer, T);
      Segment(dc, v, outer, T, outer, T + length);
      Segment(dc, v, middle, T, middle, T + length);
      Segment(dc, t, outer, Bp, inner, Bp);
      break;
    }
    default: break;
  }
}

void DrawStatementFence(DrawContext& dc, oGraphPort* port, const oZone* zone, int32_t code, int32_t size,
                        bool rightSide) {
  // fencedraw has no port parameter and reads the port from dc, so the caller's port must be in
  // place before the call.
  ScopedValue<oGraphPort*> drawOn(dc.DrawPort, port);
  // Statements' brackets are upright whatever template was drawn last.
  SideVerticalScope upright(false);
  fencedraw(dc, zone, size, code, rightSide ? 1 : 0);
}

// ---- fences ------------------------------------------------------------------------------------

namespace {
// The matrix that the brackets hold alone in their slot, else null.
eExpr* MatrixInside(const eExpr* fence) {
  // A null slot, or a slot with anything beside the matrix, gives null, and the brackets then
  // behave as an ordinary template.
  const eExpr* slot = fence->count == 1 ? fence->get(0) : nullptr;
  if (!slot || !slot->isString() || slot->count != 1) return nullptr;
  eExpr* m = slot->get(0);
  return m && m->isMatrix() ? m : nullptr;
}
}  // namespace

eExpr* eBracketsAroundMatrix(const eExpr* m) {
  if (!m || !m->isMatrix() || !m->parent) return nullptr;
  // The matrix's parent is the slot and the slot's parent the fence. MatrixInside then checks from
  // the other end that the matrix is alone there.
  eExpr* fence = m->parent->parent;
  if (!fence || !fence->parent || !dynamic_cast<eFence*>(fence)) return nullptr;
  return MatrixInside(fence) == m ? fence : nullptr;
}

eExpr* eLeftByCaret(eExpr* owner) {
  eExpr* fence = eBracketsAroundMatrix(owner);
  return fence ? fence : owner;
}

void eFence::arrowFromLeft(esel* s) {
  // The qualified call runs the eExpr version on the matrix, bypassing any override in the
  // matrix's own class as well as the template's handling of its slot.
  if (eExpr* m = MatrixInside(this)) return m->eExpr::arrowFromLeft(s);
  eTemplate::arrowFromLeft(s);
}

void eFence::arrowFromRight(esel* s) {
  if (eExpr* m = MatrixInside(this)) return m->eExpr::arrowFromRight(s);
  eTemplate::arrowFromRight(s);
}

void eFence::size(DrawContext& dc) {
  // The slot must have its size before its measurements are read below.
  eTemplate::size(dc);
  const bool vertical = variant & 256;
  SideVerticalScope scope(vertical);
  const eKid K = eKidOf(this, 0);
  // Variant packs the closing kind in bits 0-3, the opening kind in bits 4-7 and the vertical flag
  // in bit 8. Thus 256 + 16 + 2 is vertical, opening kind 1 and closing kind 2.
  const int32_t open = (variant >> 4) & 15, close = variant & 15, m = S1(em);
  if (!vertical) {
    // At least half an em is kept on both sides of the slot's centre, so small contents still get
    // full brackets. With K.h 20, K.c 12 and em 24, centre is 12 and H is 12 + 12 = 24.
    const int32_t centre = std::max(K.c, em / 2), H = centre + std::max(K.h - K.c, em / 2);
    // The 2 * m is one margin outside the bracket and one between bracket and slot; draw insets by
    // m to match. The closing side gets its 2 * m in the total width.
    const int32_t Lw = GoodFenceWidth(H, em, open) + 2 * m, Rw = GoodFenceWidth(H, em, close);
    SetTemplateZone(this, Lw + K.w + Rw + 2 * m, H, centre, centre - K.c + K.b);
    if (eExpr* c = get(0)) eOffsetSub(c, Lw, centre - K.c);
    return;
  }
  const int32_t H = std::max(K.w, em);
  const int32_t Lw = GoodFenceWidth(H, em, open) + 2 * m, Rw = GoodFenceWidth(H, em, close);
  SetTemplateZone(this, H, Lw + K.h + Rw + 2 * m, Lw + K.c, Lw + K.b);
  if (eExpr* c = get(0)) eOffsetSub(c, (H - K.w) / 2, Lw);
}

void eFence::draw(DrawContext& dc) {
  startdraw(dc);
  const bool vertical = variant & 256;
  SideVerticalScope scope(vertical);
  const int32_t open = (variant >> 4) & 15, close = variant & 15, m = S1(em);
  const int32_t H = vertical ? eWidth : eHeight;
  // The widths are worked out again from the final extent, here without margins, so this length
  // must agree with the H that size used.
  const int32_t Lw = GoodFenceWidth(H, em, open), Rw = GoodFenceWidth(H, em, close);
  // For a vertical fence the corners are exchanged here and the Side operations exchange them back
  // when drawing.
  const oZone whole = vertical ? oZone{eWhere[1], eWhere[0], eWhere[3], eWhere[2], 0, 0}
                               : oZone{eWhere[0], eWhere[1], eWhere[2], eWhere[3], 0, 0};
  oZone z = whole;
  z.left += m;
  z.right = z.left + Lw;
  fencedraw(dc, &z, em, open, 0);
  z = whole;
  z.right -= m;
  z.left = z.right - Rw;
  fencedraw(dc, &z, em, close, 1);
  finishdraw(dc);
}

// ---- tree nodes --------------------------------------------------------------------------------

namespace {
// A slot's extent along the tree: x runs along the rows of branches, y down from the node. In
// the sideways form the two are exchanged and a branch aligns on half its width.
struct Along {
  int32_t w = 0, h = 0, c = 0, left = 0, top = 0;
};
Along AlongOf(const eExpr* t, int32_t i, bool sideways) {
  Along a;
  const eExpr* k = i < t->count ? t->get(i) : nullptr;
  // An absent slot measures zero in all fields, so callers need no separate case for it.
  if (!k) return a;
  const int32_t pw = k->zone.right - k->zone.left, ph = k->zone.bottom - k->zone.top;
  if (!sideways) {
    a = {pw, ph, k->zone.math, k->zone.left, k->zone.top};
  } else {
    a = {ph, pw, pw / 2, k->zone.top, k->zone.left};
  }
  return a;
}
void PlaceAlong(eExpr* t, int32_t i, int32_t x, int32_t y, bool sideways) {
  if (eExpr* k = i < t->count ? t->get(i) : nullptr) eOffsetSub(k, sideways ? y : x, sideways ? x : y);
}
// Row flags of branches 1..n-1 (true: near row); branches 8 and later reuse 6 and 7's.
std::vector<bool> RowFlags(int32_t variant, int32_t n) {
  std::vector<bool> near(static_cast<size_t>(std::max(n, 1)), false);
  // Bit 0 of variant is the sideways flag, so branch 1 starts at bit 1. Each step shifts one bit
  // out and copies an earlier one in at bit 6, which makes the last two flags alternate. With only
  // bit 6 of variant set, branches 6, 8 and 10 are near and 7 and 9 far.
  uint32_t f = static_cast<uint32_t>(variant) >> 1;
  for (int32_t k = 1; k < n; k++) {
    if (k > 1) {
      const uint32_t s = f >> 1;
      f = (s & 0x7F) | (((s >> 4) & 1) << 6);
    }
    near[static_cast<size_t>(k)] = f & 1;
  }
  return near;
}
}  // namespace

void eTreeNode::size(DrawContext& dc) {
  eTemplate::size(dc);
  const bool sideways = variant & 1;
  SideVerticalScope scope(sideways);
  const int32_t n = count, g = std::max(1, em / 32);
  const std::vector<bool> nearRow = RowFlags(variant, n);
  const Along N = AlongOf(this, 0, sideways);
  int32_t nN = 0, WN = 0, aN = 0, dN = 0, nF = 0, WF = 0, aF = 0, dF = 0;
  for (int32_t k = 1; k < n; k++) {
    const Along b = AlongOf(this, k, sideways);
    if (nearRow[static_cast<size_t>(k)]) {
      nN++;
      // Every branch brings half an em of spacing, including the last one; the placing formulas
      // below add the surplus back.
      WN += b.w + em / 2;
      aN = std::max(aN, b.c);
      dN = std::max(dN, b.h - b.c);
    } else {
      nF++;
      WF += b.w + em / 2;
      // A far branch also takes up room in the near row, where its line has to pass between the
      // near branches.
      WN += 3 * g;
      aF = std::max(aF, b.c);
      dF = std::max(dF, b.h - b.c);
    }
  }
  const int32_t right = std::max({WN, WF, N.w + em});
  // The gap grows with the width so that lines to outer branches do not become too flat. With em
  // 32 and right 160 it is 20 + 3 = 23; a single branch gets about half an em.
  const int32_t G = n <= 2 ? 16 * g : right / 8 + 3 * g;
  const int32_t bottom = N.h + (nN > 0 ? G : 0) + aN + dN + (nF > 0 ? G : 0) + aF + dF;
  const int32_t nodeX = (right - N.w) / 2;
  PlaceAlong(this, 0, nodeX, 0, sideways);
  const int32_t yN = G + N.h + aN, yF = G + N.h + (nN > 0 ? aN + dN + G : 0) + aF;
  int32_t xN, sN, xF, sF;
  if (nN <= 1) {
    sN = 0;
    xN = ((right - WN) + em / 2) / 2;
  } else if (nF == 0) {
    // Adding the half ems back leaves the width not covered by branches, shared among the gaps so
    // that the row reaches both edges. Three near branches 20 wide with em 32 and right 108 get (0
    // + 48) / 2 = 24 and start at 0, 44 and 88.
    sN = ((right - WN) + (nN * em) / 2) / (nN - 1);
    xN = 0;
  } else {
    // With far branches present there are also margins at both ends, hence nN + 1 gaps, so that
    // lines can pass outside the near row.
    sN = ((right - WN) + (nN * em) / 2) / (nN + 1);
    xN = sN;
  }
  if (nF <= 1) {
    sF = 0;
    xF = (em / 2 + (right - WF)) / 2;
  } else {
    sF = ((nF * em) / 2 + (right - WF)) / (nF - 1);
    xF = 0;
  }
  for (int32_t k = 1; k < n; k++) {
    const Along b = AlongOf(this, k, sideways);
    if (nearRow[static_cast<size_t>(k)]) {
      PlaceAlong(this, k, xN, yN - b.c, sideways);
      xN += b.w + sN;
    } else {
      PlaceAlong(this, k, xF, yF - b.c, sideways);
      xF += b.w + sF;
      // This skips the 3 * g reserved for the line, keeping the near row in step with the width
      // summed above.
      xN += 3 * g;
    }
  }
  const eKid K = eKidOf(this, 0);
  if (!sideways) {
    SetTemplateZone(this, right, bottom, K.c, bottom);
  } else {
    // The extents are exchanged back, and the node's offset along the tree is now vertical, so it
    // is added to the centre and baseline.
    SetTemplateZone(this, bottom, right, nodeX + K.c, nodeX + K.b);
  }
}

void eTreeNode::draw(DrawContext& dc) {
  startdraw(dc);
  const bool sideways = variant & 1;
  SideVerticalScope scope(sideways);
  const int32_t n = count, g = std::max(1, em / 32);
  const std::vector<bool> nearRow = RowFlags(variant, n);
  // If no branch is near, the far ones are drawn with the simple near line, as there is nothing to
  // pass between.
  bool allClear = true;
  for (int32_t k = 1; k < n; k++) allClear = allClear && !nearRow[static_cast<size_t>(k)];
  // The node's edges along the tree's own axes.
  const int32_t L = sideways ? eWhere[1] : eWhere[0], T = sideways ? eWhere[0] : eWhere[1];
  const int32_t R = sideways ? eWhere[3] : eWhere[2];
  const Along N = AlongOf(this, 0, sideways);
  // The near branches are bracketed by 0 and n, so a far branch has a list entry on either side
  // even at the ends of the row.
  std::vector<int32_t> list{0};
  int32_t farTop = eHeight + eWidth;
  for (int32_t k = 1; k < n; k++) {
    if (nearRow[static_cast<size_t>(k)])
      list.push_back(k);
    else if (get(k))
      farTop = std::min(farTop, AlongOf(this, k, sideways).top);
  }
  list.push_back(n);
  const int32_t px = (L + R - g) / 2, py = T + N.h + g;
  // For several branches this repeats the gap formula of size; the two must change together or the
  // bends no longer fit the space between the rows.
  const int32_t G = n <= 2 ? em / 2 : (R - L) / 8 + 3 * g;
  // Slanted lines end at y1, 2 * g above the highest possible near branch. Lines to far branches
  // run straight down from there to yMid and slant again to farLevel, which is shared so that
  // their bends line up.
  const int32_t y1 = G + py - 3 * g, farLevel = T + farTop - 2 * g, yMid = farLevel - G + 3 * g;
  int32_t prevRight = L;
  size_t pos = 1;
  oGraphPort* p = Port(dc);
  for (int32_t i = 1; i < n; i++) {
    if (!get(i)) continue;
    const Along b = AlongOf(this, i, sideways);
    const int32_t cl = L + b.left, ct = T + b.top, cr = cl + b.w;
    p->startLine(g);
    SideMoveTo(dc, px, py);
    if (nearRow[static_cast<size_t>(i)] || allClear) {
      // An only branch gets a straight line, free of a slight slant from rounding.
      const int32_t cx = n == 2 ? px : (cl + cr - g) / 2;
      SideLineTo(dc, cx, y1);
      // The maximum stops the line from turning back upwards.
      SideLineTo(dc, cx, std::max(ct - 2 * g, y1));
      p->endLine();
      prevRight = cr;
      if (nearRow[static_cast<size_t>(i)]) pos++;
      continue;
    }
    const int32_t nxt = list[pos], prv = list[pos - 1];
    const int32_t nextLeft = nxt == n || !get(nxt) ? R : L + AlongOf(this, nxt, sideways).left;
    // The line passes between the neighbouring near branches, spaced by slot position.
    const int32_t ix = (prevRight * (nxt - i) + nextLeft * (i - prv)) / (nxt - prv);
    SideLineTo(dc, ix, y1);
    SideLineTo(dc, ix, yMid);
    p->endLine();
    p->startLine(g);
    SideMoveTo(dc, ix, yMid);
    const int32_t cx = (cl + cr) / 2;
    SideLineTo(dc, cx, farLevel);
    SideLineTo(dc, cx, ct - 2 * g);
    p->endLine();
    // Moving the left edge past this line keeps further lines in the same gap apart. In that
    // example branch 3 then uses 43 and passes at (43 + 70 * 2) / 3 = 61.
    prevRight += 3 * g;
  }
  finishdraw(dc);
}
