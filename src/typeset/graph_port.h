// The drawing interface of the whole program. Typesetting, panes, graphs, palettes, printing
// and picture export measure through oMeasurePort and draw through oGraphPort; concrete ports
// (the cairo port of the host layer, the PostScript port) implement them.
//
// Units: every coordinate is a signed 32-bit device unit. A port's resolution is
// `sixteenPoints`, the device units in 16 points (16 on the screen, (2 * dpi + 4) / 9 for a
// printer); a length of n points is oPointsToUnits(n, sixteenPoints).
//
// Strings are zero-terminated 8-bit text in the program's character set; (h, v) of a string is
// the left end of its baseline. `font` is always an index into the font table (font_table.h).
// Transfer modes: 1 ink only, 0 opaque (the shape or glyph cells are painted in backColor
// first), 2 colour filter, 3 blended.
//
// One port at a time is current (oCurrentPort()). Every drawing operation, and measuring on a
// port that is not for PostScript, first makes its port current: the old current port's
// unsetPort runs, then this port's setPort.
#pragma once

#include <cstdint>

#include "core/object_heap.h"
#include "typeset/color.h"
#include "typeset/zone.h"

class oPixMap;

// Line styles of startDeluxeLine and frameZone.
using oLineStyle = int32_t;
inline constexpr oLineStyle kLineSolid = 0, kLineDotted = 1, kLineDashed = 2, kLineSparse = 3;
using oStretchMode = int32_t;

// n points in device units at a resolution, truncating toward zero.
inline int32_t oPointsToUnits(int32_t points, int32_t sixteenPoints) {
  return (points * sixteenPoints + 8) / 16;
}
// Device units per 16 points for a device of dpi dots per inch (1200 dpi: 267).
inline int32_t oSixteenPointsForDpi(int32_t dpi) { return (2 * dpi + 4) / 9; }

class oMeasurePort : public oObject {
 public:
  oMeasurePort(int32_t sixteenPoints, bool forPostScript);
  ~oMeasurePort() override;

  // Advance width of text at this port's resolution.
  virtual int32_t stringWidth(const char* text, int32_t font);
  // Zone of the text: left (may be negative for outline ink) and top 0, right the width (plus
  // an italic overhang), bottom ascent + descent, base the ascent, math the math axis.
  virtual void stringZone(const char* text, int32_t font, oZone* out);
  // Horizontal span of the text's ink over which an accent is centred, and an extra
  // rightward shift for slanted text.
  virtual void getAccentLoc(const char* text, int32_t font, int32_t* left, int32_t* right,
                            int32_t* shift);
  // Advance width of count two-byte units (UTF-16 of the Basic Multilingual Plane).
  virtual int32_t asianStringWidth(const uint16_t* text, int32_t count, int32_t font);
  // Releases the port's platform state (called when another port becomes current).
  virtual void unsetPort();
  // Installs the port's platform state: clip and background.
  virtual void setPort();

  void* platformPort = nullptr;  // the platform's drawing target, or none
  int32_t sixteenPoints;
  int32_t onePoint;
  uint8_t forPostScript;  // measuring for PostScript: narrower italic overhang, never current
};

class oGraphPort : public oMeasurePort {
 public:
  oGraphPort(int32_t sixteenPoints, bool forPostScript);
  ~oGraphPort() override;

  // Draws in `color`, mode 1.
  virtual void drawString(const char* text, int32_t font, int32_t h, int32_t v);
  virtual void drawDeluxeString(const char* text, int32_t font, int32_t h, int32_t v,
                                const oColor* c, uint8_t mode);
  // As drawDeluxeString, turned by angle (hundredths of a degree) about (h, v).
  virtual void drawRotatedString(const char* text, int32_t font, int32_t h, int32_t v,
                                 const oColor* c, uint8_t mode, int32_t angle);
  // Zero-terminated two-byte units (UTF-16 of the Basic Multilingual Plane), as
  // drawRotatedString.
  virtual void drawAsianString(const uint16_t* text, int32_t font, int32_t h, int32_t v,
                               const oColor* c, uint8_t mode, int32_t angle);
  // Begins a run of lines with a width x width square pen hanging right of and below the pen
  // point, in colour c and a line style; ended by endLine.
  virtual void startDeluxeLine(int32_t width, const oColor* c, oLineStyle style, uint8_t mode);
  // startDeluxeLine(width, color, solid, mode 1).
  virtual void startLine(int32_t width);
  virtual void moveTo(int32_t h, int32_t v);
  virtual void move(int32_t dh, int32_t dv);
  virtual void lineTo(int32_t h, int32_t v);
  virtual void line(int32_t dh, int32_t dv);
  // One pen dot at (h, v); the pen ends there.
  virtual void dotAt(int32_t h, int32_t v);
  // An arc of radius r tangent to pen-(ha, va) and (ha, va)-(hb, vb); PostScript only.
  virtual void arct(int32_t ha, int32_t va, int32_t hb, int32_t vb, int32_t r);
  virtual void endLine();
  virtual void paintZone(const oZone* z, const oColor* c);
  // Fills z with backColor.
  virtual void eraseZone(const oZone* z);
  // Fills an erase area (graphics.h) given in port coordinates with backColor.
  virtual void eraseArea(void* area);
  // Fills the polygon with fill (none when null) in mode, then frames it in `color` when
  // frameWidth > 0. flags 4 asks for an exact colour where the screen has few colours.
  virtual void paintPolygon(int32_t n, const oPoint* pts, const oColor* fill, uint8_t mode,
                            int32_t frameWidth, int32_t flags);
  // Frames the inside of z with a pen of width in c and style.
  virtual void frameZone(const oZone* z, int32_t width, const oColor* c, oLineStyle style,
                         uint8_t mode);
  // Fills the ellipse inscribed in z with `color`.
  virtual void paintCircle(const oZone* z);
  // count integral signs in z, each step further right. flags 1-3: contour ring (2: with an
  // arrow on the left, 3: on the right); 16: the tall form with a straight stem.
  virtual void integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags,
                            int32_t thickness, int32_t angle);
  // Strokes one quadrant (1-4) of an ellipse; z is that quadrant's box. lying: the thickness
  // runs vertically (pieces of horizontal strokes), else horizontally.
  virtual void paintHorn(const oZone* z, int32_t thickness, int32_t quadrant, uint8_t lying);
  // Whether the pixels at (h, v) of the given size can be saved as they are.
  virtual bool saveIsOK(int32_t h, int32_t v, const oPoint* size);
  virtual void savePix(int32_t h, int32_t v, oPixMap* pm);
  // Copies pm onto the port at (h, v), scaled by this port's sixteenPoints over pm's.
  virtual void restorePix(int32_t h, int32_t v, oPixMap* pm);
  virtual void restoreStretch(const oZone* z, oPixMap* pm, oStretchMode m);
  // As restorePix, pm's black in fore and white in back; with back null white is transparent.
  virtual void restoreColorize(int32_t h, int32_t v, oPixMap* pm, const oColor* fore,
                               const oColor* back);
  // An image resource scaled into z: 0x1000-0x1FFF 32x32 icons, 0x2000-0x2FFF 16x16 icons,
  // 0x3000-0x4FFF pictures.
  virtual void drawImage(int32_t image, const oZone* z, const oColor* fore, const oColor* back,
                         uint8_t mode);
  virtual void stretchImage(int32_t image, const oZone* z);
  // clipZone := z within portZone (portZone when z is null); releases the current port so that
  // the next operation installs the clip.
  virtual void clipToZone(const oZone* z);
  // color := fore (black when null), backColor := back (white when null).
  virtual void setColors(const oColor* fore, const oColor* back);
  // A diagnostic ruler every 25 units down both edges.
  virtual void drawGradations();

  int32_t originH = 0, originV = 0;  // added to port coordinates to reach the platform's
  int32_t portWidth = 0, portHeight = 0;
  oZone portZone{};
  oZone clipZone{};
  oColor color = oBlack;
  oColor backColor = oWhite;
};

// A measuring port from the object heap; onePoint = (sixteenPoints + 8) / 16.
oMeasurePort* oNewMeasurePort(int32_t sixteenPoints, uint8_t forPostScript);
// Platform hook run for every new measuring port (it has nothing to do here).
void oInitMeasurePort(oMeasurePort* port);

// The current port is the host's, one for the whole process whatever context draws: a second
// context with a current port of its own would skip the unsetPort of the port really set.
// The port that is current, or null.
oMeasurePort* oCurrentPort();
// Makes p the current port (nothing when it already is).
void mSetThePort(oMeasurePort* p);
// For measuring: a PostScript port never becomes current; others do.
void mSetAPortLikeThis(oMeasurePort* p);
// Unsets the current port; before dialogs, printing and anything that takes the surface.
void mResetThePort();
// p stops being current without its unsetPort running: a port going away, or one whose
// surface is dropped under it.
void oForgetCurrentPort(const oMeasurePort* p);

struct DrawContext;
// A port that goes away stops being dc's measuring and drawing port.
void ForgetPort(DrawContext& dc, const oMeasurePort* p);

