// Layout and drawing of the fixed templates: fractions (stacked and four slashed forms), roots,
// long division, overstrikes, marks, boxes, integrals, scripts and tensors. Lengths are device
// units; stroke widths and gaps are fractions of the em, each at least one unit, and divisions
// truncate toward zero.
#include <algorithm>

#include "core/memory.h"
#include "editor/esize.h"
#include "editor/etemplates.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

namespace {

// Measures and draws the fixed templates in two passes that must agree. Each size first runs
// eTemplate::size, reads the slots as eKid records, works out a zone whose corner is the origin,
// and shifts the slots with Place. The draw methods run later: after startdraw they work from the
// absolute edges in eWhere and from the zone and slot positions that size left. Stroke widths and
// gaps are not stored but derived again from em in each pass, so a changed formula usually has to
// change in both.
int32_t FloorDiv(int32_t a, int32_t b) {
  int32_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) q--;
  return q;
}

// An index of -1 stands for a slot the variant lacks, so callers can place optional slots without
// testing them; null slots are skipped as well.
void Place(eExpr* t, int32_t i, int32_t x, int32_t y) {
  if (eExpr* c = i >= 0 && i < t->count ? t->get(i) : nullptr) eOffsetSub(c, x, y);
}

bool Has(const eExpr* t, int32_t i) { return i >= 0 && i < t->count && t->get(i); }


oGraphPort* Port(DrawContext& dc) { return dc.DrawPort; }

// About em / 32: the rule of roots and fractions.
int32_t RuleOf(int32_t em) { return std::max(1, (4 * em + 64) / 128); }
// An eighth of the em, rounded to nearest: em 48 gives (384 + 32) / 64 = 6, while em 3 gives 0 and
// is lifted to 1.
int32_t EighthOf(int32_t em) { return std::max(1, (8 * em + 32) / 64); }

void Stroke(DrawContext& dc, int32_t width, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Port(dc)->startLine(width);
  Port(dc)->moveTo(x0, y0);
  Port(dc)->lineTo(x1, y1);
  Port(dc)->endLine();
}

// The script lines of a base (measured from its top): a script's centre line goes there.
int32_t SupLine(const eKid& B) { return std::min(B.em / 3, B.c / 2) + FloorDiv(-2 * B.em, 16); }
// Starts from the lower of two lines, a quarter em above the base's bottom or its baseline, then
// rises em / 16. With h 40, b 32 and em 48 that is max(28, 32) - 3 = 29.
int32_t SubLine(const eKid& B) { return std::max(B.h - B.em / 4, B.b) - FloorDiv(B.em, 16); }

}  // namespace

// With left and top at zero, right and bottom double as width and height and share the coordinates
// of the offsets passed to Place.
void SetTemplateZone(eExpr* t, int32_t right, int32_t bottom, int32_t centre, int32_t base) {
  t->zone.left = 0;
  t->zone.top = 0;
  t->zone.right = right;
  t->zone.bottom = bottom;
  t->zone.math = centre;
  t->zone.base = base;
}

// ---- fractions ---------------------------------------------------------------------------------

int32_t eFraction::getSizeIndex(int32_t) { return variant == 2 ? -3 : 0; }

void eFraction::size(DrawContext& dc) {
  oCheckStack();
  if (variant != 1) {
    sizeDiagonal(dc);
    return;
  }
  eTemplate::size(dc);
  const eKid N = eKidOf(this, 0), D = eKidOf(this, 1);
  const int32_t r = RuleOf(em), g8 = EighthOf(em);
  const int32_t bottom = r + N.h + D.h + 2 * g8, right = em / 8 + std::max(N.w, D.w) + 2 * r;
  SetTemplateZone(this, right, bottom, g8 + N.h + r / 2, bottom - D.h + D.b);
  Place(this, 0, (right - N.w) / 2, 0);
  Place(this, 1, (right - D.w) / 2, bottom - D.h);
}

void eFraction::draw(DrawContext& dc) {
  if (variant != 1) {
    drawDiagonal(dc);
    return;
  }
  startdraw(dc);
  // zone.math is the middle of the rule, so r / 2 is taken off to reach its upper edge: 47 - 1 =
  // 46 in a 94-unit stack, which is the numerator's 40 plus the gap of 6.
  const int32_t r = RuleOf(em), y = eWhere[1] + zone.math - r / 2;
  Port(dc)->startLine(r);
  Port(dc)->moveTo(eWhere[0] + r, y);
  // The start is inset by r; three rules come off the length to leave the same inset at the right
  // plus the pen's own width.
  Port(dc)->line(eWidth - 3 * r, 0);
  Port(dc)->endLine();
  finishdraw(dc);
}

void eFraction::sizeDiagonal(DrawContext& dc) {
  oCheckStack();
  eTemplate::size(dc);
  const eKid N = eKidOf(this, 0), D = eKidOf(this, 1);
  const int32_t r = RuleOf(em);
  const int32_t H0 = N.h + D.h + 3 * r, W0 = 3 * r + N.w + D.w;
  int32_t bottom = H0, right = W0;
  // The smaller extents above and below the centre lines bound how far the two slots may overlap
  // vertically without the larger one mattering.
  const int32_t mc = std::min(N.c, D.c), mb = std::min(N.h - N.c, D.h - D.c);
  switch (variant) {
    case 2: {
      // The slots overlap by m in height and the slash's lean of 8/20 is paid for in width: mc and
      // mb of 20 give m 20, so right grows by 8 and bottom shrinks by 20.
      const int32_t m = (mc + mb) / 2;
      right += (8 * m) / 20;
      bottom -= m;
      break;
    }
    case 5:
      // The slots sit side by side, so the height is only the larger part above a centre line plus
      // the larger part below one; the width grows by the slash's 8/30 lean.
      bottom = std::max(N.c, D.c) + std::max(N.h - N.c, D.h - D.c);
      right += (8 * (mc + mb)) / 30;
      break;
    case 6:
      // A flat slash lets the slots overlap sideways by a third of the width, and the height pays
      // 3/8 of that third: W0 90 gives right 60 and bottom H0 + 11.
      right = W0 - W0 / 3;
      bottom = H0 + (3 * (W0 / 3)) / 8;
      break;
    case 7: {
      const int32_t m = (7 * (mc + mb)) / 8;
      right += m / 3;
      bottom -= m;
      break;
    }
    default: break;
  }
  // The centre line lies midway between the centres of the two slots; the baseline is the
  // denominator's.
  SetTemplateZone(this, right, bottom, (N.c + bottom - D.h + D.c) / 2, bottom - D.h + D.b);
  // drawDiagonal derives its rule from this em, so the slash is as heavy as the numerator's size
  // calls for. The r above was already taken from the former em.
  em = N.em;
  Place(this, 0, 0, 0);
  Place(this, 1, right - D.w, bottom - D.h);
}

void eFraction::drawDiagonal(DrawContext& dc) {
  startdraw(dc);
  const eKid N = eKidOf(this, 0), D = eKidOf(this, 1);
  const int32_t r = RuleOf(em);
  const int32_t L = eWhere[0], T = eWhere[1], R = eWhere[2], Bt = eWhere[3];
  const int32_t Hn = eHeight, Wn = eWidth, base = T + zone.base - r;
  // Two rules left of the denominator; the steep slashes of variants 2, 5 and 7 are positioned
  // from here.
  const int32_t xs = R - D.w - 2 * r;
  int32_t x0, y0, x1, y1;
  switch (variant) {
    case 2:
      // The run is 8/20 of the height, split so that the slash crosses xs about level with the
      // denominator's top. The right end is capped to stay a rule inside the zone.
      x0 = xs - (8 * D.h) / 20, y0 = base;
      x1 = std::min(xs + (8 * (Hn - D.h)) / 20, R - r), y1 = T;
      break;
    case 5:
      // The slash hugs the numerator's right side when the numerator's baseline is the deeper one,
      // and otherwise ends just left of the denominator.
      if (N.b > D.b) {
        x0 = L + N.w + r, y0 = base;
        x1 = x0 + (8 * Hn) / 30, y1 = T;
      } else {
        x0 = xs - (8 * Hn) / 30, y0 = base;
        x1 = xs, y1 = T;
      }
      break;
    case 6: {
      // The line passes through the denominator's left edge two rules above its top, and both ends
      // are projected from that point at 3/8.
      const int32_t yc = Bt - D.h - 2 * r;
      x0 = L, y0 = yc + (3 * (Wn - D.w)) / 8;
      x1 = R - r, y1 = yc - (3 * D.w) / 8;
      break;
    }
    case 7:
      x0 = xs - D.h / 3, y0 = base;
      x1 = xs + (Hn - D.h) / 3, y1 = T;
      break;
    default:
      x0 = L, y0 = T + zone.base;
      x1 = R, y1 = T;
      break;
  }
  Stroke(dc, r, x0, y0, x1, y1);
  finishdraw(dc);
}

// ---- roots -------------------------------------------------------------------------------------

int32_t eRoot::getSizeIndex(int32_t i) { return i == 1 ? -4 : 0; }

void eRoot::size(DrawContext& dc) {
  oCheckStack();
  eTemplate::size(dc);
  const eKid X = eKidOf(this, 0), I = eKidOf(this, 1);
  const int32_t r = RuleOf(em);
  // The height is twice h, so the index always fits in the upper half. Radicand height 40, index
  // height 10 and r 2 give h = max(14, 24) = 24 and H 48, leaving 8 units above the radicand for
  // the bar and its gap.
  const int32_t h = std::max(2 * r + I.h, 2 * r + (X.h + 1) / 2), H = 2 * h;
  const int32_t iw = std::max(I.w, 2 * r + H / 4);
  const int32_t right = H / 4 + iw + 3 * (H / 8) + X.w;
  SetTemplateZone(this, right, H, (H - X.h) + X.c, (H - X.h) + X.b);
  // The radicand rests on the bottom edge, with H / 8 left free at its right under the bar.
  Place(this, 0, right - X.w - H / 8, H - X.h);
  Place(this, 1, (iw - I.w) / 2 + H / 8, (h - I.h) / 2);
}

void eRoot::draw(DrawContext& dc) {
  startdraw(dc);
  const eKid X = eKidOf(this, 0);
  const int32_t r = RuleOf(em), t = (3 * r) / 4, a = (18 * r) / 4;
  const int32_t T = eWhere[1], R = eWhere[2], Bt = eWhere[3], Hn = eHeight;
  const int32_t x0 = eWhere[0] + X.left;
  Stroke(dc, r, R - r, T, x0, T);
  const int32_t xm = x0 - Hn / 3 - Hn / 6;
  oPoint p[9];
  p[0] = {x0 - std::max(1, t), T};
  p[1] = {x0 - Hn / 3 + t, Bt - a};
  // The slope below divides by this difference. With r 1 and height 4 both points fall on x0 - 1,
  // so one is nudged to keep the divisor nonzero.
  if (p[1].h == p[0].h) p[1].h += 1;
  p[2] = {xm + t, T + Hn / 2};
  const int32_t d = (x0 - Hn / 3) - xm;
  int32_t xk = std::min(xm - (3 * d) / 8 - t, xm - d / 2);
  // Keeps the tick from collapsing onto the point it starts from.
  if (xk == p[2].h) xk += 1;
  // The tick runs parallel to the long stroke.
  const int32_t slope = (p[1].v - p[0].v) / (p[1].h - p[0].h);
  // The slope is a truncated integer: a rise of 39 over -14 gives -2, so a tick end five units
  // left of p[2] lies 10 units lower.
  const int32_t yk = slope * (xk - p[2].h) + p[2].v;
  p[3] = {xk, yk};
  p[4] = {xk + 1, yk + 1};
  // From here the outline returns along the lower edge of the strokes, closing at the left end of
  // the bar.
  p[5] = {xm, T + Hn / 2 + a};
  p[6] = {x0 - Hn / 3, Bt};
  p[7] = {x0, T + r};
  p[8] = {x0, T};
  const oColor ink = Port(dc)->color;
  Port(dc)->paintPolygon(9, p, &ink, 1, 0, 0);
  finishdraw(dc);
}

// ---- long division -----------------------------------------------------------------------------

void eLongDivision::size(DrawContext& dc) {
  oCheckStack();
  eTemplate::size(dc);
  const eKid K0 = eKidOf(this, 0), K1 = eKidOf(this, 1), K2 = eKidOf(this, 2), K3 = eKidOf(this, 3);
  const int32_t A = std::max(K0.c, K1.c), D = std::max(K0.h - K0.c, K1.h - K1.c);
  const int32_t br = em / 4 + (A + D) / 8;
  // The constant part is the space round the middle row: 2 + em / 4 above it and em / 4 below.
  // With em 48, A and D 20 and outer slots 40 high, the row spans 54 to 94 and the last slot
  // starts at 106.
  const int32_t bottom = D + A + K2.h + K3.h + 2 + em / 2;
  const int32_t right = std::max({K2.w, K3.w, K0.w}) + K1.w + br;
  const int32_t centre = A + 2 + em / 4 + K2.h;
  SetTemplateZone(this, right, bottom, centre, bottom - K3.h + K3.b);
  // Slots 0 and 1 share the centre line on either side of the br-wide bracket space; slots 2 and 3
  // line up with slot 0's left edge.
  Place(this, 0, br + K1.w, centre - K0.c);
  Place(this, 1, 0, centre - K1.c);
  Place(this, 2, br + K1.w, 0);
  Place(this, 3, br + K1.w, bottom - K3.h);
}

void eLongDivision::draw(DrawContext& dc) {
  startdraw(dc);
  const eKid K0 = eKidOf(this, 0), K1 = eKidOf(this, 1), K2 = eKidOf(this, 2);
  const int32_t w = std::max(1, em / 16), L = eWhere[0], T = eWhere[1], R = eWhere[2];
  const int32_t yTop = T + K2.h + 2 * w, yBot = T + std::max(K0.bottom, K1.bottom) + w;
  const int32_t xa = L + K1.right, xb = L + K0.left;
  // The curve takes the middle half of the space between divisor and dividend, leaving a quarter
  // clear on each side.
  oZone z{(3 * xa + xb) / 4, yTop, (3 * xb + xa) / 4, yBot, 0, 0};
  Stroke(dc, w, R - w, yTop, z.left, yTop);
  // The zone is cut to its upper half for two horns, then moved down by its own height for the
  // third, so the pieces meet in the middle.
  z.bottom = (yTop + yBot) / 2;
  Port(dc)->paintHorn(&z, w, 3, 1);
  Port(dc)->paintHorn(&z, w, 1, 0);
  const int32_t hz = z.bottom - z.top;
  z.top += hz;
  z.bottom += hz;
  Port(dc)->paintHorn(&z, w, 2, 0);
  finishdraw(dc);
}

// ---- overstrikes -------------------------------------------------------------------------------

void eOverstrike::size(DrawContext& dc) {
  oCheckStack();
  eTemplate::size(dc);
  const eKid A = eKidOf(this, 0), B = eKidOf(this, 1);
  const int32_t centre = std::max(A.c, B.c);
  int32_t bottom = centre + std::max(A.h - A.c, B.h - B.c), right = std::max(A.w, B.w);
  if (GuideMode) {
    // Spread apart so that both can be clicked.
    bottom += bottom / 2;
    right += right / 2;
    SetTemplateZone(this, right, bottom, centre, centre + (A.b - A.c));
    // Slot 0 goes to the bottom left corner and slot 1 to the top right.
    Place(this, 0, 0, bottom - A.h);
    Place(this, 1, right - B.w, 0);
    return;
  }
  SetTemplateZone(this, right, bottom, centre, centre + (A.b - A.c));
  // Both slots are centred across the width and lie on one centre line.
  Place(this, 0, (right - A.w) / 2, centre - A.c);
  Place(this, 1, (right - B.w) / 2, centre - B.c);
}

void eOverstrike::getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) {
  oCheckStack();
  bool any = false;
  // The result spans both slots, from the leftmost start to the rightmost end, with the smaller
  // skew.
  for (int32_t i = 0; i < 2; i++) {
    eExpr* c = get(i);
    if (!c) continue;
    int32_t s, e, k;
    c->getAccentLoc(dc, &s, &e, &k);
    // A slot answers in its own coordinates, so its left edge is added before the two are
    // compared.
    s += c->zone.left;
    e += c->zone.left;
    if (!any) {
      *start = s, *end = e, *skew = k;
      any = true;
    } else {
      *start = std::min(*start, s), *end = std::max(*end, e), *skew = std::min(*skew, k);
    }
  }
  if (!any) eExpr::getAccentLoc(dc, start, end, skew);
}

// ---- marks -------------------------------------------------------------------------------------

namespace {
// The measures a mark is built from: a is the pen, b the step its slopes are made of, gp the gap
// to the base, d the dot's diameter. At em 64 they are 3, 2, 4 and 6.
struct MarkUnits {
  int32_t a, b, gp, d;
  explicit MarkUnits(int32_t em)
      : a(std::max(1, (12 * em + 128) / 256)),
        b(std::max(1, (4 * em + 64) / 128)),
        gp(std::max(1, (4 * em + 32) / 64)),
        d(std::max(1, (12 * em + 64) / 128)) {}
  // size reserves this height, so it has to follow the strokes draw makes for the kind: an arrow
  // head reaches 2 * b either side of its shaft, hence a + 4 * b.
  int32_t height(int32_t kind) const {
    switch (kind) {
      case 1: case 2: case 9: return 2 * b;
      case 3: case 8: return a + 2 * b;
      case 4: case 5: case 10: return a + 4 * b;
      case 6: return a;
      case 7: return a + 3 * b;
      case 11: return 4 * a;
      default: return a + b;
    }
  }
};
// Minimum width and nominal width (bit 6) in eighths of an em, by kind.
constexpr int32_t kMarkMinWidth[16] = {6, 1, 2, 4, 4, 6, 2, 3, 6, 3, 4, 2, 6, 6, 6, 6};
// Indexed by kind, so it needs 16 characters. An 'x' less '0' is 72, or nine ems; the kinds that
// have it draw nothing.
constexpr char kMarkNominal[] = "x12446236742xxxx";
}  // namespace

void eMark::size(DrawContext& dc) {
  oCheckStack();
  eTemplate::size(dc);
  const eKid B = eKidOf(this, 0);
  const MarkUnits u(em);
  const int32_t kind = variant & 15, h = u.height(kind);
  const bool above = !(variant & 32);
  // Without bit 4 the mark may sink em / 5 into the base's zone, and only the excess adds height.
  // At em 64 a plain bar needs 3 + 4 - 12, clamped to 0, while an arrow needs 11 + 4 - 12 = 3.
  const int32_t extra = (variant & 16) ? h + u.gp : std::max(0, h + u.gp - em / 5);
  const int32_t right = std::max(B.w, (kMarkMinWidth[kind] * em) / 8);
  SetTemplateZone(this, right, extra + B.h, B.c + (above ? extra : 0), B.b + (above ? extra : 0));
  // When the minimum width exceeds the base, the base is centred, with an odd unit going to its
  // left.
  Place(this, 0, ((right - B.w) + 1) / 2, above ? extra : 0);
}

void eMark::getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) {
  oCheckStack();
  eExpr* c = get(0);
  if (!c) {
    eExpr::getAccentLoc(dc, start, end, skew);
    return;
  }
  c->getAccentLoc(dc, start, end, skew);
  *start += c->zone.left;
  *end += c->zone.left;
}

void eMark::draw(DrawContext& dc) {
  startdraw(dc);
  const eKid B = eKidOf(this, 0);
  const MarkUnits u(em);
  const int32_t a = u.a, b = u.b, d = u.d, kind = variant & 15;
  const bool above = !(variant & 32);
  const int32_t L = eWhere[0], R = eWhere[2], Bt = eWhere[3];
  // The mark's lower edge, from which all the strokes are measured upward. Below the base it is
  // the zone's bottom; above, it lies gp over the base's top, or em / 5 lower when the mark may
  // sink in.
  const int32_t y0 = !above ? Bt : (variant & 16) ? Bt - B.h - u.gp : Bt - B.h + em / 5 - u.gp;
  int32_t start = 0, end = 0, skew = 0;
  if (eExpr* c = get(0)) c->getAccentLoc(dc, &start, &end, &skew);
  // The mark covers the base's accent span plus whatever width the minimum added round the base.
  int32_t W = (end - start) + ((R - L) - B.w);
  int32_t xL = above ? L + start : L;
  if (variant & 64) {
    const int32_t n = ((kMarkNominal[kind] - '0') * em) / 8, inset = (W - n) / 2;
    // Only a mark wider than its nominal width is shortened, equally from both ends: W 60 against
    // 32 gives an inset of 14. A narrower one keeps its width.
    if (inset > 0) {
      W -= 2 * inset;
      xL += inset;
    }
  }
  // Half, quarter and eighth of the width; e is the usual inset at each end.
  const int32_t hw = W / 2, q = hw / 2, e = q / 2;
  oGraphPort* p = Port(dc);
  auto dot = [&](int32_t left) {
    oZone z{left, y0 - d, left + d, y0, 0, 0};
    p->paintCircle(&z);
  };
  auto arrowShaft = [&] {
    p->startLine(a);
    p->moveTo(xL + e, y0 - 2 * b - a);
    p->line(W - 2 * e - a, 0);
    p->endLine();
  };
  auto leftHead = [&] {
    p->startLine(a);
    p->moveTo(xL + e + 2 * b, y0 - 4 * b - a);
    p->line(-2 * b, 2 * b);
    p->line(2 * b, 2 * b);
    p->endLine();
  };
  switch (kind) {
    case 1: dot(xL + (W - d) / 2); break;
    case 2:
      dot(xL + e - d / 2);
      dot(xL + W - e - d / 2);
      break;
    // Rises over the first quarter, falls across the middle and rises again, with a short flat
    // piece of length e at each turn. The pen width is taken off at the right so that the wave
    // ends e inside.
    case 3:
      p->startLine(a);
      p->moveTo(xL + e, y0 - a);
      p->line(q - e, -2 * b);
      p->line(e, 0);
      p->lineTo(xL + W - e - q - a, y0 - a);
      p->line(e, 0);
      p->line(q - e, -2 * b);
      p->endLine();
      break;
    case 4:
    case 5:
      p->startLine(a);
      p->moveTo(xL + e, y0 - 2 * b - a);
      p->line(W - 2 * e - a, 0);
      p->endLine();
      p->startLine(a);
      p->moveTo(xL + e + W - 2 * e - a, y0 - 2 * b - a);
      p->move(-2 * b, -2 * b);
      p->line(2 * b, 2 * b);
      p->line(-2 * b, 2 * b);
      p->endLine();
      if (kind == 5) leftHead();
      break;
    case 6: {
      const int32_t pad = (em + 8) / 16;
      p->startLine(a);
      p->moveTo(xL + pad, y0 - a);
      p->line(W - 2 * pad - a, 0);
      p->endLine();
      break;
    }
    case 7:
      p->startLine(a);
      // The same bent line points up above the base and down below it.
      if (above) {
        p->moveTo(xL + e, y0 - a);
        p->line(hw - e, -3 * b);
        p->line(W - hw - e, 3 * b);
      } else {
        p->moveTo(xL + e, y0 - 3 * b - a);
        p->line(hw - e, 3 * b);
        p->line(W - hw - e, -3 * b);
      }
      p->endLine();
      break;
    case 8: {
      const int32_t y1 = y0 - a, s = (3 * b) / 2;
      const int32_t xs[6] = {xL + e, xL + 2 * e, xL + q + e, xL + W - q - e - a, xL + W - 2 * e - a,
                             xL + W - e - a};
      // Five segments stand in for an arc: three quarters of the rise in the first, the rest in
      // the second, then a flat middle and the mirror image. The other table turns it over for
      // marks below.
      const int32_t up[6] = {y1, y1 - s, y1 - 2 * b, y1 - 2 * b, y1 - s, y1};
      const int32_t down[6] = {y1 - 2 * b, y1 - 2 * b + s, y1, y1, y1 - 2 * b + s, y1 - 2 * b};
      const int32_t* ys = above ? up : down;
      p->startLine(a);
      p->moveTo(xs[0], ys[0]);
      for (int32_t k = 1; k < 6; k++) p->lineTo(xs[k], ys[k]);
      p->endLine();
      break;
    }
    case 9:
      // The step spreads the dots so that the outer two keep e from the ends: W 64 and d 6 put
      // them at 8, 29 and 50, the last ending at 56.
      for (int32_t k = 0; k < 3; k++) dot(xL + e + k * ((W - q - d) / 2));
      break;
    case 10:
      arrowShaft();
      leftHead();
      break;
    case 11:
      p->startLine(a);
      p->moveTo(xL, y0 - a);
      p->line(W - a, 0);
      p->endLine();
      p->startLine(a);
      p->moveTo(xL, y0 - 3 * a);
      p->line(W - a, 0);
      p->endLine();
      break;
    default: break;
  }
  finishdraw(dc);
}

// ---- boxes -------------------------------------------------------------------------------------

namespace {
constexpr int32_t kBoxQuarterPoints[16] = {1, 2, 3, 4, 6, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48};
int32_t BoxStroke(DrawContext& dc, int32_t variant) {
  const int32_t q = kBoxQuarterPoints[variant & 15] * (MagnifyMode ? 2 : 1);
  const int32_t sixteen = dc.SizePort ? dc.SizePort->sixteenPoints : 16;
  // Converts quarter points to device units, rounding to nearest: 64 quarter points make 16
  // points. At 16 units per 16 points, 8 quarter points give (128 + 32) / 64 = 2.
  return std::max(1, (q * sixteen + 32) / 64);
}
}  // namespace

void eBox::size(DrawContext& dc) {
  oCheckStack();
  eTemplate::size(dc);
  const eKid K = eKidOf(this, 0);
  const int32_t unit = (9 * em) / 8 + 2, tk = BoxStroke(dc, variant);
  // Bit 7 snaps the width to the next multiple of unit above the slot's width, even from an exact
  // fit: at em 48 the unit is 56, so 50 becomes 56 and 56 becomes 112.
  int32_t right = (variant & 128) ? ((unit + K.w) / unit) * unit : em / 4 + K.w;
  int32_t bottom, centre;
  if (variant & 64) {
    const int32_t hu = std::max(1, unit / 2);
    // Bit 6 snaps the larger half to a multiple of hu and doubles it, so the centre line falls in
    // the middle of the box.
    centre = ((hu + std::max(K.c, K.h - K.c)) / hu) * hu;
    bottom = 2 * centre;
  } else {
    bottom = em / 4 + K.h;
    centre = em / 8 + K.c;
  }
  // Two strokes are reserved on every side, because draw insets the frame by one.
  right += 4 * tk;
  bottom += 4 * tk;
  centre += 2 * tk;
  const bool left = (variant & 16) && (variant & 32);
  // Placed before the shadow widens the box, so the slot is centred in the frame; a shadow at the
  // left moves frame and slot right together.
  Place(this, 0, (right - K.w) / 2 + (left ? 2 * tk : 0), centre - K.c);
  if (variant & 16) {
    right += 2 * tk;
    bottom += 2 * tk;
  }
  SetTemplateZone(this, right, bottom, centre, centre - K.c + K.b);
}

void eBox::draw(DrawContext& dc) {
  startdraw(dc);
  const int32_t tk = BoxStroke(dc, variant);
  oZone z{eWhere[0] + tk, eWhere[1] + tk, eWhere[2] - tk, eWhere[3] - tk, 0, 0};
  oGraphPort* p = Port(dc);
  if (variant & 16) {
    // The frame gives up the 2 * tk that size added for the shadow, here and at one side, and the
    // shadow is stroked in that strip, starting 2 * tk in from the frame's corner.
    z.bottom -= 2 * tk;
    p->startLine(2 * tk);
    if (!(variant & 32)) {
      z.right -= 2 * tk;
      p->moveTo(z.left + 2 * tk, z.bottom);
      p->lineTo(z.right, z.bottom);
      p->lineTo(z.right, z.top + 2 * tk);
    } else {
      z.left += 2 * tk;
      p->moveTo(z.right - 4 * tk, z.bottom);
      p->lineTo(z.left - 2 * tk, z.bottom);
      p->lineTo(z.left - 2 * tk, z.top + 2 * tk);
    }
    p->endLine();
  }
  const oColor ink = p->color;
  p->frameZone(&z, tk, &ink, kLineSolid, 1);
  finishdraw(dc);
}

// ---- integrals ---------------------------------------------------------------------------------

int32_t eIntegral::getSizeIndex(int32_t i) { return i == 0 ? 0 : -2; }

void eIntegral::size(DrawContext& dc) {
  oCheckStack();
  eTemplate::size(dc);
  const eKid I = eKidOf(this, 0), Lo = eKidOf(this, 1), U = eKidOf(this, 2);
  const int32_t g1 = std::max(1, em / 16), g2 = std::max(1, em / 32), q = em / 4;
  const int32_t Hmin = (variant & 64) ? em : 2 * em;
  // The height covers the integrand on both sides of the centre line as well as the limits, and
  // never falls below Hmin.
  const int32_t H = std::max(2 * std::max({I.c, I.h - I.c, Lo.c, U.h - U.c}), Hmin), half = H / 2;
  const bool stacked = variant & 32, bar = variant & 8;
  int32_t centre, bottom;
  if (!stacked) {
    centre = U.c + std::max(U.h - U.c + I.c, half);
    bottom = centre + std::max(I.h - I.c + Lo.c, half) + Lo.h - Lo.c;
  } else {
    centre = half + U.h + g1;
    bottom = H + Lo.h + U.h + 2 * g1;
  }
  int32_t w, S, dL = 0, dU = 0;
  if (bar) {
    w = std::max(3, em / 2);
    S = w;
  } else {
    // The sign's width grows with its height and is rounded up to an even number: em 48 and H 96
    // give 31 & ~1 = 30.
    w = (em / 2 + H / 16 + 1) & ~1;
    S = w * ((variant & 7) + 1);
    // The sign leans, so the lower limit moves left by a third of its width and the upper one
    // right by an eighth. A bar is upright and shifts neither.
    dL = w / 3;
    dU = FloorDiv(w, 8);
  }
  int32_t right;
  if (!stacked) {
    right = g2 + S + q + std::max(U.w + dU, Lo.w - dL) + I.w;
    // Limits at the side are centred a quarter of their own em inside the sign's foot and top.
    const int32_t yL = centre + half - Lo.c - Lo.em / 4, yU = centre - half - U.c + U.em / 4;
    if (bar) {
      Place(this, 0, 0, centre - I.c);
      Place(this, 1, I.w + S, yL);
      Place(this, 2, I.w + S, yU);
    } else {
      Place(this, 0, right - I.w, centre - I.c);
      Place(this, 1, g2 + S - dL, yL);
      Place(this, 2, g2 + S + dU, yU);
    }
  } else {
    const int32_t m = std::max(Lo.w, U.w), M = std::max(m, S);
    // Measured from the axis of sign and limits: half the wider of them lies left, and right of it
    // either half a limit or half the sign, the gap and the integrand. S 30, m 50, q 12, I.w 60
    // and g2 1 give 1 + 25 + 87 = 113.
    right = g2 + M / 2 + std::max(m / 2, S / 2 + q + I.w);
    const int32_t yL = centre + half + g1, yU = centre - half - U.h - g1;
    if (bar) {
      Place(this, 0, 0, centre - I.c);
      Place(this, 1, I.w + std::max(0, (S - Lo.w) / 2), yL);
      Place(this, 2, I.w + std::max(0, (S - U.w) / 2), yU);
    } else {
      Place(this, 0, right - I.w, centre - I.c);
      Place(this, 1, g2 + std::max(0, (S - Lo.w) / 2 - dL), yL);
      Place(this, 2, g2 + std::max(0, (S - U.w) / 2 + dU), yU);
    }
  }
  SetTemplateZone(this, right, bottom, centre, centre - I.c + I.b);
}

void eIntegral::draw(DrawContext& dc) {
  startdraw(dc);
  const eKid I = eKidOf(this, 0);
  const int32_t Hmin = (variant & 64) ? em : 2 * em;
  // The drawn sign follows the integrand only: tall limits widen the layout, not the sign.
  const int32_t Hd = std::max(2 * std::max(I.c, I.h - I.c), Hmin);
  const int32_t top = eWhere[1] + zone.math - Hd / 2, bottom = top + Hd;
  if (variant & 8) {
    const int32_t p = std::max(1, em / 32);
    Port(dc)->startLine(p);
    // The bar stands a quarter em right of the integrand, unlike the sign, which stands at its
    // left.
    Port(dc)->moveTo(eWhere[0] + I.right + em / 4, top);
    Port(dc)->line(0, Hd - p);
    Port(dc)->endLine();
  } else {
    // Same width formula as in size but on the drawn height, so tall limits do not make the sign
    // wider either.
    const int32_t w = (em / 2 + Hd / 16 + 1) & ~1, g2 = std::max(1, em / 32);
    const oZone z{eWhere[0] + g2, top, eWhere[0] + g2 + w, bottom, 0, 0};
    const int32_t flags = ((variant & 16) ? 1 : 0) + ((variant & 128) ? 2 : 0);
    Port(dc)->integralSign(&z, w, (variant & 7) + 1, flags, std::max(1, (4 * em + 16) / 32), 0);
  }
  finishdraw(dc);
}

// ---- scripts -----------------------------------------------------------------------------------

int32_t eSSScript::getSizeIndex(int32_t i) {
  if (i == 0) return 0;
  // Bit 2 puts the operand in slot 0 and the base in slot 1; without it slot 1 is an ordinary
  // script.
  if (i == 1) return (variant & 4) ? 2 : -3;
  return -3;
}

void eSSScript::size(DrawContext& dc) {
  oCheckStack();
  eTemplate::size(dc);
  // The slots the variant promises, in order; one at or past the count is missing.
  int32_t next = 0;
  // Slot numbers depend on the variant: with bits 0 to 2 set and bit 3 clear they run O 0, Bi 1,
  // RS 2, RP 3, U 4, V 5, LS 6, LP 7.
  const int32_t O = (variant & 4) ? next++ : -1;
  const int32_t Bi = next++;
  int32_t RS = -1, RP = -1, U = -1, V = -1, LS = -1, LP = -1;
  if (!(variant & 8)) RS = next++, RP = next++;
  if (variant & 2) U = next++, V = next++;
  if (variant & 1) {
    LS = next++;
    if (next < count) LP = next;
  }
  const eKid B = eKidOf(this, Bi), Ok = eKidOf(this, O);
  const eKid kRS = eKidOf(this, RS), kRP = eKidOf(this, RP), kU = eKidOf(this, U), kV = eKidOf(this, V);
  const eKid kLS = eKidOf(this, LS), kLP = eKidOf(this, LP);
  // The operand's size governs the template when there is one, otherwise the base's.
  em = Has(this, O) ? Ok.em : B.em;
  const int32_t g = std::max(1, (em + 8) / 16);
  const int32_t sup = SupLine(B), sub = SubLine(B);
  int32_t above = 0, below = 0, hL = 0, hR = 0;
  const bool left = Has(this, LS), limits = Has(this, V), rightPair = Has(this, RS);
  if (left) {
    const int32_t o = (sup + kLP.h - kLP.c) - (sub - kLS.c);
    hL = std::max(0, o) / 2;
    above = std::max(above, hL + kLP.c - sup);
    below = std::max(below, hL + (sub - B.h) + kLS.h - kLS.c);
  }
  if (limits) {
    above = std::max(above, g + kV.h);
    below = std::max(below, g + kU.h);
  }
  if (rightPair) {
    const int32_t o = (sup + kRP.h - kRP.c) - (sub - kRS.c);
    hR = std::max(0, o) / 2;
    above = std::max(above, kRP.c - sup + hR);
    below = std::max(below, (sub - B.h) + kRS.h - kRS.c + hR);
  }
  if (Has(this, O)) {
    // The operand lies on the base's centre line and may stick out above or below it.
    above = std::max(above, Ok.c - B.c);
    below = std::max(below, (Ok.h - Ok.c) - (B.h - B.c));
  }
  const int32_t bottom = B.h + above + below;
  int32_t right = 0;
  if (left) {
    const int32_t w = std::max(kLS.w, kLP.w);
    right = w;
    // Left scripts are aligned at their right edges, against the base.
    Place(this, LS, w - kLS.w, hL + sub + above - kLS.c);
    Place(this, LP, w - kLP.w, sup + above - hL - kLP.c);
  }
  if (!Has(this, U) || !Has(this, V)) {
    Place(this, Bi, right, above);
    right += B.w;
  } else {
    const int32_t W = std::max({kV.w, kU.w, B.w});
    // U goes under the base and V over it, and all three are centred in the widest one's column.
    Place(this, U, right + (W - kU.w) / 2, above + B.h + g);
    Place(this, V, right + (W - kV.w) / 2, above - kV.h - g);
    Place(this, Bi, right + (W - B.w) / 2, above);
    right += W;
  }
  if (rightPair) {
    // Only the subscript is pulled in by the base's skew; the superscript keeps its place. In
    // guide mode neither moves.
    int32_t skew = 0;
    if (!GuideMode) {
      int32_t s, e;
      get(Bi)->getAccentLoc(dc, &s, &e, &skew);
    }
    const int32_t x = right;
    Place(this, RS, x + kRS.em / 8 - skew, hR + sub + above - kRS.c);
    // Read after Place, since the slot's right edge includes its shift.
    right = std::max(right, get(RS)->zone.right);
    if (Has(this, RP)) {
      Place(this, RP, x + kRP.em / 8, sup + above - hR - kRP.c);
      right = std::max(right, get(RP)->zone.right);
    }
  }
  if (Has(this, O)) {
    right += em / 4;
    Place(this, O, right, B.c + above - Ok.c);
    right = get(O)->zone.right;
  }
  SetTemplateZone(this, right, bottom, B.c + above, B.b + above);
}

// ---- tensors -----------------------------------------------------------------------------------

int32_t eTensor::getSizeIndex(int32_t i) { return i == 0 ? 0 : -3; }

void eTensor::size(DrawContext& dc) {
  oCheckStack();
  eTemplate::size(dc);
  const eKid B = eKidOf(this, 0);
  const int32_t sup = SupLine(B), sub = SubLine(B);
  int32_t supMax = 0, subMax = 0;
  for (int32_t i = 1; i < count; i++) {
    if (!Has(this, i)) continue;
    const eKid K = eKidOf(this, i);
    if (variant >> i & 1)
      supMax = std::max(supMax, K.c);
    else
      subMax = std::max(subMax, K.h - K.c);
  }
  // Extra room arises only where a script's reach exceeds what the base offers: supMax 15 against
  // a line at 9 raises the base by 6.
  const int32_t raise = std::max(0, supMax - sup), extra = std::max(0, sub + subMax - B.h);
  const int32_t bottom = B.h + raise + extra;
  em = B.em;
  Place(this, 0, 0, raise);
  // The gap after the base is an eighth of the first index's em; later indices follow one another
  // without a gap.
  int32_t x = B.w + FloorDiv(8 * eKidOf(this, 1).em, 64);
  for (int32_t i = 1; i < count; i++) {
    if (!Has(this, i)) continue;
    const eKid K = eKidOf(this, i);
    // Raised indices share a centre line supMax below the top, lowered ones a line subMax above
    // the bottom. Each takes its own column, so upper and lower indices stay staggered in slot
    // order.
    Place(this, i, x, (variant >> i & 1) ? supMax - K.c : bottom - (K.c + subMax));
    x = get(i)->zone.right;
  }
  SetTemplateZone(this, x, bottom, raise + B.c, raise + B.b);
}
