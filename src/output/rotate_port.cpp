// The rotated port.
#include "output/rotate_port.h"

#include <vector>

#include "core/assertion_log.h"
#include "typeset/display_metrics.h"
#include "typeset/zone.h"

// Lets a caller draw upright on a port whose output comes out turned by a quarter or half turn on
// another port. Positions and zones are turned and handed to the target, and calls that carry an
// angle get the port's rotation added through AddRotations. Lines also depend on the width that
// startDeluxeLine stores, because the pen's corner changes with the turn. Pixel copies and images
// are not passed on.
int32_t AddRotations(int32_t a, int32_t b) {
  // A full turn is 36000 and results lie in -17999..18000: 18000 + 9000 = 27000 becomes -9000, and
  // -18000 becomes 18000. Only one turn is taken off or added, so both inputs should already be in
  // that range.
  const int32_t s = a + b;
  if (s > 18000) return s - 36000;
  if (s < -17999) return s + 36000;
  return s;
}

oRotatePort::oRotatePort(oGraphPort* t, int32_t r)
    : oGraphPort(t->sixteenPoints, t->forPostScript != 0), target(t), rotation(r) {
  onePoint = t->onePoint;
  // The port's zone is the target's turned back, so every point of it turned by the rotation
  // lands inside the target's zone.
  const oZone& tz = t->portZone;
  oZone z = tz;
  // At a quarter turn width and height change places: a target 600 wide and 800 high gives a port
  // 800 wide and 600 high. Other angles keep the target's zone as it is.
  switch (r) {
    case 9000: z = oZone{-tz.bottom, tz.left, -tz.top, tz.right, tz.math, tz.base}; break;
    case -9000: z = oZone{tz.top, -tz.right, tz.bottom, -tz.left, tz.math, tz.base}; break;
    case 18000:
    case -18000: z = oZone{-tz.right, -tz.bottom, -tz.left, -tz.top, tz.math, tz.base}; break;
    default: break;
  }
  portZone = z;
  clipZone = z;
  portWidth = z.right - z.left;
  portHeight = z.bottom - z.top;
  color = t->color;
  backColor = t->backColor;
  oInitMeasurePort(this);
}

oRotatePort::~oRotatePort() = default;

// The target must not be null, and must stay alive for as long as anything is drawn through the
// new port.
oRotatePort* oNewRotatePort(oGraphPort* target, int32_t rotation) {
  return new oRotatePort(target, rotation);
}

// The rotated port has no platform state of its own: every operation goes to the target,
// which makes itself current.
void oRotatePort::unsetPort() { oMeasurePort::unsetPort(); }
void oRotatePort::setPort() {}

void oRotatePort::drawDeluxeString(const char* text, int32_t font, int32_t h, int32_t v,
                                   const oColor* c, uint8_t mode) {
  oRotateCoords(rotation, &h, &v);
  // Text that is level on this port is slanted on the target, so it goes out as a rotated string
  // with the port's own angle.
  target->drawRotatedString(text, font, h, v, c, mode, rotation);
}

void oRotatePort::drawRotatedString(const char* text, int32_t font, int32_t h, int32_t v,
                                    const oColor* c, uint8_t mode, int32_t angle) {
  oRotateCoords(rotation, &h, &v);
  // Text at 9000 on a port turned by 18000 reaches the target at -9000.
  target->drawRotatedString(text, font, h, v, c, mode, AddRotations(rotation, angle));
}

void oRotatePort::drawAsianString(const uint16_t* text, int32_t font, int32_t h, int32_t v,
                                  const oColor* c, uint8_t mode, int32_t angle) {
  oRotateCoords(rotation, &h, &v);
  target->drawAsianString(text, font, h, v, c, mode, AddRotations(rotation, angle));
}

void oRotatePort::startDeluxeLine(int32_t width, const oColor* c, oLineStyle style,
                                  uint8_t mode) {
  // Kept for moveTo and lineTo, which need it to find the pen's corner, so a line must be started
  // before its points are given.
  lineWidth = width;
  target->startDeluxeLine(width, c, style, mode);
}

// A line point is a corner of the pen's square, and a turn makes a different corner the smallest.
// At 9000 with width 10, the point (100, 50) covers 100..110 by 50..60; turned, that is 50..60 by
// -110..-100, so the result is (50, -110).
void oRotatePort::rotateLineCoords(int32_t* h, int32_t* v) const {
  const int32_t x = *h, y = *v, w = lineWidth;
  // The smaller of the two turned edges of the pen's square, so a negative width works the
  // other way round.
  switch (rotation) {
    case 9000:
      *h = y < y + w ? y : y + w;
      *v = -x - w < -x ? -x - w : -x;
      break;
    case -9000:
      *h = -y - w < -y ? -y - w : -y;
      *v = x < x + w ? x : x + w;
      break;
    case 18000:
    case -18000:
      *h = -x - w < -x ? -x - w : -x;
      *v = -y - w < -y ? -y - w : -y;
      break;
    default: break;
  }
}

void oRotatePort::moveTo(int32_t h, int32_t v) {
  rotateLineCoords(&h, &v);
  target->moveTo(h, v);
}

void oRotatePort::lineTo(int32_t h, int32_t v) {
  rotateLineCoords(&h, &v);
  target->lineTo(h, v);
}

// A distance needs no pen correction: the shift is the same at both ends of a line and cancels
// out.
void oRotatePort::move(int32_t dh, int32_t dv) {
  oRotateCoords(rotation, &dh, &dv);
  target->move(dh, dv);
}

void oRotatePort::line(int32_t dh, int32_t dv) {
  oRotateCoords(rotation, &dh, &dv);
  target->line(dh, dv);
}

void oRotatePort::dotAt(int32_t h, int32_t v) {
  oRotateCoords(rotation, &h, &v);
  target->dotAt(h, v);
}

void oRotatePort::endLine() { target->endLine(); }

void oRotatePort::paintZone(const oZone* z, const oColor* c) {
  // Turned in a copy, since the zone belongs to the caller and may be used again.
  oZone t = *z;
  oRotateZone(rotation, &t);
  target->paintZone(&t, c);
}

void oRotatePort::eraseZone(const oZone* z) {
  oZone t = *z;
  oRotateZone(rotation, &t);
  target->eraseZone(&t);
}

void oRotatePort::frameZone(const oZone* z, int32_t width, const oColor* c, oLineStyle style,
                            uint8_t mode) {
  oZone t = *z;
  oRotateZone(rotation, &t);
  target->frameZone(&t, width, c, style, mode);
}

void oRotatePort::paintCircle(const oZone* z) {
  oZone t = *z;
  oRotateZone(rotation, &t);
  target->paintCircle(&t);
}

void oRotatePort::clipToZone(const oZone* z) {
  // Null has no coordinates to turn, so it goes to the target as it is.
  if (!z) {
    target->clipToZone(nullptr);
    return;
  }
  oZone t = *z;
  oRotateZone(rotation, &t);
  target->clipToZone(&t);
}

void oRotatePort::paintPolygon(int32_t n, const oPoint* pts, const oColor* fill, uint8_t mode,
                               int32_t frameWidth, int32_t flags) {
  // A count of zero or less makes an empty list, and the count itself is still passed on
  // unchanged.
  std::vector<oPoint> turned(pts, pts + (n > 0 ? n : 0));
  for (oPoint& p : turned) oRotateCoords(rotation, &p.h, &p.v);
  target->paintPolygon(n, turned.data(), fill, mode, frameWidth, flags);
}

void oRotatePort::integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags,
                               int32_t thickness, int32_t angle) {
  oZone t = *z;
  oRotateZone(rotation, &t);
  target->integralSign(&t, step, count, flags, thickness, AddRotations(rotation, angle));
}

// A quarter turn makes a lying horn upright and an upright one lying, which also mirrors its
// quadrant; a half turn only moves the quadrant. At 9000 a lying horn in quadrant 1 becomes
// upright in quadrant 2, and an upright one in quadrant 1 becomes lying in quadrant 4.
void oRotatePort::paintHorn(const oZone* z, int32_t thickness, int32_t quadrant, uint8_t lying) {
  oZone t = *z;
  oRotateZone(rotation, &t);
  const int32_t q = rotation / 9000;
  const bool odd = q % 2 != 0;
  // Quadrants 1 and 3 change places in a mirror; 2 and 4 stay.
  auto mirror = [](int32_t quad) { return quad == 1 ? 3 : quad == 3 ? 1 : quad; };
  if (lying) {
    if (odd) {
      // Mirroring comes before the turn here and after it for an upright horn. The two steps do
      // not commute: turning first would put quadrant 1 at 4 instead of 2.
      quadrant = mirror(quadrant);
      lying = 0;
    }
    // Steps back q quarters within 1..4; the 7 keeps the sum positive for q up to 2, so that %
    // gives no negative rest.
    quadrant = ((quadrant - q + 7) % 4) + 1;
  } else {
    quadrant = ((quadrant - q + 7) % 4) + 1;
    if (odd) {
      quadrant = mirror(quadrant);
      lying = 1;
    }
  }
  target->paintHorn(&t, thickness, quadrant, lying);
}

// This and the four methods after it report an assertion failure and hand nothing to the target,
// so the pixel map given here is left untouched.
void oRotatePort::savePix(int32_t, int32_t, oPixMap*) {
  _oAssertionFailure(__FILE__, __LINE__, "oRotatePort::savePix");
}
void oRotatePort::restorePix(int32_t, int32_t, oPixMap*) {
  _oAssertionFailure(__FILE__, __LINE__, "oRotatePort::restorePix");
}
void oRotatePort::restoreStretch(const oZone*, oPixMap*, oStretchMode) {
  _oAssertionFailure(__FILE__, __LINE__, "oRotatePort::restoreStretch");
}
void oRotatePort::restoreColorize(int32_t, int32_t, oPixMap*, const oColor*, const oColor*) {
  _oAssertionFailure(__FILE__, __LINE__, "oRotatePort::restoreColorize");
}
void oRotatePort::drawImage(int32_t, const oZone*, const oColor*, const oColor*, uint8_t) {
  _oAssertionFailure(__FILE__, __LINE__, "oRotatePort::drawImage");
}
void oRotatePort::stretchImage(int32_t, const oZone*) {
  _oAssertionFailure(__FILE__, __LINE__, "oRotatePort::stretchImage");
}

// Colours do not depend on the turn, so they go to the target unchanged.
void oRotatePort::setColors(const oColor* fore, const oColor* back) {
  target->setColors(fore, back);
}
