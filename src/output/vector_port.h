// The vector port: a drawing port over any cairo context (the PDF or PostScript surface of a print
// job, an SVG file) that draws what the program draws as shapes rather than pixels. Text goes out
// as text in its own fonts (cairo embeds the subsets used) with the characters it stands for, so
// that a viewer can search and copy it; rules, frames, curves and signs become paths; pictures
// and cached pixmaps become images at their own resolution.
//
// The context's user space is the port's device units: the caller sets its matrix (a page's
// origin and the scale from device units to points). Lines follow the pixel ports' rule: the pen
// is a width x width square hanging right of and below the pen point, so a rule lies where it
// lies on the screen.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "typeset/graph_port.h"

class oVectorPort : public oGraphPort {
 public:
  // A port over cr (referenced, not owned) with zone as its port and clip zone.
  oVectorPort(cairo_t* cr, const oZone& zone, int32_t sixteenPoints);
  ~oVectorPort() override;
  oVectorPort(const oVectorPort&) = delete;
  oVectorPort& operator=(const oVectorPort&) = delete;

  cairo_t* context() const { return cr_; }
  // Strokes the run of lines still open; drawing that follows on the context lies above it.
  void flush();

  void setPort() override {}
  void unsetPort() override;
  void drawDeluxeString(const char* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                        uint8_t mode) override;
  void drawRotatedString(const char* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                         uint8_t mode, int32_t angle) override;
  void drawAsianString(const uint16_t* text, int32_t font, int32_t h, int32_t v, const oColor* c,
                       uint8_t mode, int32_t angle) override;
  void startDeluxeLine(int32_t width, const oColor* c, oLineStyle style, uint8_t mode) override;
  void moveTo(int32_t h, int32_t v) override;
  void move(int32_t dh, int32_t dv) override;
  void lineTo(int32_t h, int32_t v) override;
  void line(int32_t dh, int32_t dv) override;
  void dotAt(int32_t h, int32_t v) override;
  void endLine() override;
  void paintZone(const oZone* z, const oColor* c) override;
  void eraseZone(const oZone* z) override;
  void eraseArea(void* area) override;
  void paintPolygon(int32_t n, const oPoint* pts, const oColor* fill, uint8_t mode,
                    int32_t frameWidth, int32_t flags) override;
  void frameZone(const oZone* z, int32_t width, const oColor* c, oLineStyle style,
                 uint8_t mode) override;
  void paintCircle(const oZone* z) override;
  void integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags, int32_t thickness,
                    int32_t angle) override;
  void paintHorn(const oZone* z, int32_t thickness, int32_t quadrant, uint8_t lying) override;
  // Nothing can be read back from a vector surface.
  bool saveIsOK(int32_t h, int32_t v, const oPoint* size) override;
  void savePix(int32_t h, int32_t v, oPixMap* pm) override;
  void restorePix(int32_t h, int32_t v, oPixMap* pm) override;
  void restoreStretch(const oZone* z, oPixMap* pm, oStretchMode m) override;
  void restoreColorize(int32_t h, int32_t v, oPixMap* pm, const oColor* fore,
                       const oColor* back) override;
  void drawImage(int32_t image, const oZone* z, const oColor* fore, const oColor* back,
                 uint8_t mode) override;
  void stretchImage(int32_t image, const oZone* z) override;
  void clipToZone(const oZone* z) override;
  void setColors(const oColor* fore, const oColor* back) override;

  // An RGB image (rows of 4 bytes a pixel, cairo's RGB24) drawn scaled into z.
  void drawPixels(cairo_surface_t* image, const oZone& z);

 private:
  void source(const oColor& c);
  // Sets the colour and the transfer mode of an ink; restored by the caller's cairo_restore.
  void ink(const oColor& c, uint8_t mode);
  void fillRect(double l, double t, double r, double b, const oColor& c, uint8_t mode = 1);
  void applyClip();
  bool meetsClip(double l, double t, double r, double b) const;
  void drawText(const char* text, int32_t font, int32_t h, int32_t v, const oColor& c, uint8_t mode);
  void uprightIntegral(const oZone* z, int32_t step, int32_t count, int32_t flags, int32_t thickness);
  void strokeOval(double l, double t, double r, double b, double width, const oColor& c);
  // The pixmap's pixels as an image surface of their own (referenced), for drawing elsewhere.
  cairo_surface_t* pixelsOf(oPixMap* pm);

  cairo_t* cr_;
  // The run of lines begun by startDeluxeLine.
  int32_t penWidth_ = 1;
  oColor penColor_ = oBlack;
  oLineStyle penStyle_ = kLineSolid;
  uint8_t penMode_ = 1;
  oPoint pen_{0, 0};
  bool pathOpen_ = false;   // segments wait to be stroked
  bool subpathOpen_ = false;  // the pen point starts the current subpath
};
