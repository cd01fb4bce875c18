// Zone arithmetic and quarter turns.
#include "typeset/zone.h"

#include <algorithm>
#include <cstdint>
#include <utility>

// Works on records the caller owns, allocating nothing and keeping no state between calls. Moves
// funnel into oOffsetZone: oMathZone turns an axis position into a top edge for oMoveZone, which
// turns a corner into a shift. This works because math and base are distances below top, so a move
// leaves them alone.
void oZeroZone(oZone* z) {
  z->left = z->top = z->right = z->bottom = 0;
  z->math = 0;
}

void oSetZone(oZone* z, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t math,
              int32_t base) {
  z->left = left;
  z->top = top;
  z->right = right;
  z->bottom = bottom;
  // A 0 here means "keep": an earlier math of 12 survives a call that passes 0.
  if (math > 0) z->math = math;
  if (base > 0) z->base = base;
}

oZone* oOffsetZone(oZone* z, int32_t dh, int32_t dv) {
  z->left += dh;
  z->right += dh;
  z->top += dv;
  z->bottom += dv;
  return z;
}

void oInsetZone(oZone* z, int32_t dh, int32_t dv) {
  z->left += dh;
  z->right -= dh;
  z->top += dv;
  z->bottom -= dv;
  z->math -= dv;
  z->base -= dv;
}

oZone* oMoveZone(oZone* z, int32_t h, int32_t v) {
  return oOffsetZone(z, h - z->left, v - z->top);
}

void oMathZone(oZone* z, int32_t h, int32_t v) { oMoveZone(z, h, v - z->math); }

bool oPtInZone(const oZone* z, const oPoint* p) {
  return z->left <= p->h && p->h < z->right && z->top <= p->v && p->v < z->bottom;
}

bool oZoneInZone(const oZone* outer, const oZone* inner) {
  return inner->left >= outer->left && inner->right <= outer->right && inner->top >= outer->top &&
         inner->bottom <= outer->bottom;
}

void oPinZone(const oZone* z, oPoint* p) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; an inverted zone pins to left.
  p->h = std::clamp(p->h, z->left, std::max(z->left, z->right));
  p->v = std::clamp(p->v, z->top, std::max(z->top, z->bottom));
}

void oUnionZone(oZone* out, const oZone* a, const oZone* b) {
  // Built apart and stored last, so out may alias an input.
  oZone u{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
          std::max(a->bottom, b->bottom), 0, 0};
  *out = u;
}

bool oSectZone(const oZone* a, const oZone* b, oZone* out) {
  int32_t left = std::max(a->left, b->left), top = std::max(a->top, b->top);
  int32_t right = std::min(a->right, b->right), bottom = std::min(a->bottom, b->bottom);
  // Written even without overlap: spans 0..10 and 20..30 leave left 20, right 10.
  out->left = left;
  out->top = top;
  out->right = right;
  out->bottom = bottom;
  return bottom > top && right > left;
}

void oTrimZone(oZone* z, const oPoint* p, const oZone* obstacle) {
  // With z spanning 0..100, p at 50 and an obstacle 10..30, left becomes 30. An obstacle diagonal
  // to p can trim both axes.
  if (obstacle->right < p->h && obstacle->right > z->left) z->left = obstacle->right;
  if (obstacle->left > p->h && obstacle->left < z->right) z->right = obstacle->left;
  if (obstacle->bottom < p->v && obstacle->bottom > z->top) z->top = obstacle->bottom;
  if (obstacle->top > p->v && obstacle->top < z->bottom) z->bottom = obstacle->top;
}

void oRotateCoords(int32_t angle, int32_t* h, int32_t* v) {
  int32_t x = *h, y = *v;
  switch (angle) {
    case 9000: *h = y; *v = -x; break;
    case -9000: *h = -y; *v = x; break;
    case 18000:
    case -18000: *h = -x; *v = -y; break;
    default: break;
  }
}

void oRotateZone(int32_t angle, oZone* z) {
  oRotateCoords(angle, &z->left, &z->top);
  oRotateCoords(angle, &z->right, &z->bottom);
  // A turn can reverse edges: (0, 0, 10, 4) at 9000 gives bottom -10, swapped to top.
  if (z->left > z->right) std::swap(z->left, z->right);
  if (z->top > z->bottom) std::swap(z->top, z->bottom);
}

int32_t oRoundToUnits(double x) {
  // Only NaN differs from itself; the limits come next because casting an out-of-range double is
  // undefined.
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x < 0 ? x - 0.5 : x + 0.5);
}
