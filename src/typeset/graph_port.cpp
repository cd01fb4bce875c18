// The abstract ports: the current-port protocol, the base operations and the ruler.
#include "typeset/graph_port.h"

#include <cstdio>

#include "core/assertion_log.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/font_table.h"

#define oGrAssert(text) _oAssertionFailure(__FILE__, __LINE__, text)

namespace {
// Not owned: the destructor of a port clears this through oForgetCurrentPort, so it does not
// dangle.
oMeasurePort* current = nullptr;  // the port that is current, or null
}  // namespace

oMeasurePort* oCurrentPort() { return current; }

// Does nothing when another port is current, so a port that goes away does not disturb the one in
// use.
void oForgetCurrentPort(const oMeasurePort* p) {
  if (current == p) current = nullptr;
}

oMeasurePort::oMeasurePort(int32_t sp, bool ps)
    : sixteenPoints(sp), onePoint((sp + 8) / 16), forPostScript(ps ? 1 : 0) {}

// A closed window's port must not stay the one that is current, sizes or draws.
oMeasurePort::~oMeasurePort() {
  // The derived part is already destroyed here, so a virtual unsetPort would reach just the base
  // version; the pointer is cleared directly instead.
  oForgetCurrentPort(this);
  ForgetPortInEveryContext(this);
}

// The two roles are tested separately because one port may hold both in the same context.
void ForgetPort(DrawContext& dc, const oMeasurePort* p) {
  if (dc.SizePort == p) dc.SizePort = nullptr;
  if (dc.DrawPort == p) dc.DrawPort = nullptr;
}

// Measuring first makes this port current, unless it is for PostScript, and then hands over to the
// font hook. The other three measuring methods follow the same two steps.
int32_t oMeasurePort::stringWidth(const char* text, int32_t font) {
  mSetAPortLikeThis(this);
  return oFonts().stringWidth(this, text, font);
}

void oMeasurePort::stringZone(const char* text, int32_t font, oZone* out) {
  mSetAPortLikeThis(this);
  oFonts().stringZone(this, text, font, out);
}

int32_t oMeasurePort::asianStringWidth(const uint16_t* text, int32_t count, int32_t font) {
  mSetAPortLikeThis(this);
  return oFonts().asianStringWidth(this, text, count, font);
}

void oMeasurePort::getAccentLoc(const char* text, int32_t font, int32_t* left, int32_t* right,
                                int32_t* shift) {
  mSetAPortLikeThis(this);
  oFonts().getAccentLoc(this, text, font, left, right, shift);
}

// An override that releases platform state need not clear the current pointer itself, since
// mSetThePort and mResetThePort do so after calling it.
void oMeasurePort::unsetPort() { oForgetCurrentPort(this); }

// Measuring needs no platform state: text is measured on the font itself.
void oMeasurePort::setPort() {}

oMeasurePort* oNewMeasurePort(int32_t sixteenPoints, uint8_t forPostScript) {
  auto* p = new oMeasurePort(sixteenPoints, forPostScript != 0);
  oInitMeasurePort(p);
  return p;
}

void oInitMeasurePort(oMeasurePort*) {}

// Switches ports in a fixed order: the old one releases its state while it is still recorded as
// current, then the new one installs its own. Asking for the port that is already current costs
// nothing and does not run setPort again, so a changed clip takes effect only after a reset. p
// must not be null while a port is current.
void mSetThePort(oMeasurePort* p) {
  if (current == p) return;
  if (current) current->unsetPort();
  // While setPort runs no port is recorded, so if it raises, the next request does not mistake p
  // for an installed port.
  current = nullptr;
  p->setPort();
  current = p;
}

void mSetAPortLikeThis(oMeasurePort* p) {
  if (!p->forPostScript) mSetThePort(p);
}

// Afterwards even the same port goes through setPort again on its next use, which is how changed
// state gets installed.
void mResetThePort() {
  if (current) current->unsetPort();
  current = nullptr;
}

oGraphPort::oGraphPort(int32_t sp, bool ps) : oMeasurePort(sp, ps) {}
oGraphPort::~oGraphPort() = default;

// Passes on to drawDeluxeString, so a port that overrides that one gets plain strings too. The
// colour goes as a local copy, which stays the same even if the callee changes the color member.
void oGraphPort::drawString(const char* text, int32_t font, int32_t h, int32_t v) {
  oColor c = color;
  drawDeluxeString(text, font, h, v, &c, 1);
}
// The base drawing operations that just log their name draw nothing; a concrete port overrides
// those it supports, and a call to one it lacks shows up in the log.
void oGraphPort::drawDeluxeString(const char*, int32_t, int32_t, int32_t, const oColor*,
                                  uint8_t) {
  oGrAssert("oGr::drawDeluxeString");
}
void oGraphPort::drawRotatedString(const char*, int32_t, int32_t, int32_t, const oColor*,
                                   uint8_t, int32_t) {
  oGrAssert("oGr::drawRotatedString");
}
void oGraphPort::drawAsianString(const uint16_t*, int32_t, int32_t, int32_t, const oColor*,
                                 uint8_t, int32_t) {
  oGrAssert("oGr::drawAsianString");
}
void oGraphPort::startDeluxeLine(int32_t, const oColor*, oLineStyle, uint8_t) {
  oGrAssert("oGr::startDeluxeLine");
}
// Like drawString, a shorthand for the deluxe form, and it too must be closed by endLine.
void oGraphPort::startLine(int32_t width) {
  oColor c = color;
  startDeluxeLine(width, &c, kLineSolid, 1);
}
void oGraphPort::moveTo(int32_t, int32_t) { oGrAssert("oGr::moveTo"); }
void oGraphPort::move(int32_t, int32_t) { oGrAssert("oGr::move"); }
void oGraphPort::lineTo(int32_t, int32_t) { oGrAssert("oGr::lineTo"); }
void oGraphPort::line(int32_t, int32_t) { oGrAssert("oGr::line"); }
void oGraphPort::dotAt(int32_t, int32_t) { oGrAssert("oGr::dotAt"); }
void oGraphPort::arct(int32_t, int32_t, int32_t, int32_t, int32_t) { oGrAssert("oGr::arct"); }
void oGraphPort::endLine() { oGrAssert("oGr::endLine"); }
void oGraphPort::paintZone(const oZone*, const oColor*) { oGrAssert("oGr::paintZone"); }
void oGraphPort::eraseZone(const oZone*) { oGrAssert("oGr::eraseZone"); }
void oGraphPort::eraseArea(void*) { oGrAssert("oGr::eraseArea"); }
void oGraphPort::paintPolygon(int32_t, const oPoint*, const oColor*, uint8_t, int32_t, int32_t) {
  oGrAssert("oGr::paintPolygon");
}
void oGraphPort::frameZone(const oZone*, int32_t, const oColor*, oLineStyle, uint8_t) {
  oGrAssert("oGr::frameZone");
}
void oGraphPort::paintCircle(const oZone*) { oGrAssert("oGr::paintCircle"); }
void oGraphPort::integralSign(const oZone*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  oGrAssert("oGr::integralSign");
}
void oGraphPort::paintHorn(const oZone*, int32_t, int32_t, uint8_t) {
  oGrAssert("oGr::paintHorn");
}
// Answers no without logging, so a caller may ask this of a port that cannot save pixels before it
// tries savePix.
bool oGraphPort::saveIsOK(int32_t, int32_t, const oPoint*) { return false; }
void oGraphPort::savePix(int32_t, int32_t, oPixMap*) { oGrAssert("oGr::savePix"); }
void oGraphPort::restorePix(int32_t, int32_t, oPixMap*) { oGrAssert("oGr::restorePix"); }
void oGraphPort::restoreStretch(const oZone*, oPixMap*, oStretchMode) {
  oGrAssert("oGr::restoreStretch");
}
void oGraphPort::restoreColorize(int32_t, int32_t, oPixMap*, const oColor*, const oColor*) {
  oGrAssert("oGr::restoreColorize");
}
void oGraphPort::drawImage(int32_t, const oZone*, const oColor*, const oColor*, uint8_t) {
  oGrAssert("oGr::drawImage");
}
void oGraphPort::stretchImage(int32_t, const oZone*) { oGrAssert("oGr::strImage"); }
void oGraphPort::clipToZone(const oZone*) { oGrAssert("oGr::clipToZone"); }
void oGraphPort::setColors(const oColor*, const oColor*) { oGrAssert("oGr::setColors"); }

// Built from the port's own virtual operations, so it works on a port that supplies lines and
// strings, and it leaves that port current if those operations make it so.
void oGraphPort::drawGradations() {
  const oZone z = portZone;
  // Starts at the first multiple of 25 at or below the top edge: a top of 30 gives 54 / 25 * 25 =
  // 50, a top of 25 gives 25. The bottom edge itself is excluded.
  for (int32_t y = (z.top + 24) / 25 * 25; y < z.bottom; y += 25) {
    startLine(1);
    moveTo(z.left, y);
    lineTo(z.left + 10, y);
    // The right edge lies just outside the zone, so this tick starts one unit inside it and runs
    // ten units left, matching the left one.
    moveTo(z.right - 1, y);
    lineTo(z.right - 11, y);
    // The line run is closed before the labels are drawn, and each height opens a new one.
    endLine();
    // Room enough for the longest label: a space, eleven characters for the lowest 32-bit value
    // and the final zero make 13.
    char text[16];
    std::snprintf(text, sizeof text, " %d", static_cast<int>(y));
    // Font 0 is the dialog font that oInitFontTable enters first, so the table must be set up by
    // then. The baseline sits 3 units below the tick so that the digits stand beside it.
    drawString(text, 0, z.left + 10, y + 3);
    drawString(text, 0, z.right - 60, y + 3);
  }
}
