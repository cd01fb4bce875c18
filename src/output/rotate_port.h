// The rotated port: a drawing port that draws through another port turned by a quarter or half
// turn, so that everything drawn on it arrives on the target turned. Angles are hundredths of a
// degree; turning by 9000 maps (h, v) to (v, -h).
#pragma once

#include <cstdint>

#include "typeset/graph_port.h"

// a + b brought into -17999..18000 (-18000 becomes 18000).
int32_t AddRotations(int32_t a, int32_t b);

class oRotatePort : public oGraphPort {
 public:
  // target is not owned and must outlive the port.
  oRotatePort(oGraphPort* target, int32_t rotation);
  ~oRotatePort() override;

  void unsetPort() override;
  void setPort() override;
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
  void paintPolygon(int32_t n, const oPoint* pts, const oColor* fill, uint8_t mode,
                    int32_t frameWidth, int32_t flags) override;
  void frameZone(const oZone* z, int32_t width, const oColor* c, oLineStyle style,
                 uint8_t mode) override;
  void paintCircle(const oZone* z) override;
  void integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags, int32_t thickness,
                    int32_t angle) override;
  void paintHorn(const oZone* z, int32_t thickness, int32_t quadrant, uint8_t lying) override;
  // Pixel operations are not offered: each only logs.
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

  // The point passed to the target for a pen of the current width at (h, v): the top-left
  // corner of the pen's square, turned.
  void rotateLineCoords(int32_t* h, int32_t* v) const;

  oGraphPort* target;
  int32_t rotation;
  int32_t lineWidth = 0;
};

// A rotated port from the object heap.
oRotatePort* oNewRotatePort(oGraphPort* target, int32_t rotation);
