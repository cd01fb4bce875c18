// The cairo drawing port: every pane, window and offscreen pixmap draws through it. It draws
// straight into an RGB24 cairo image surface (a window's retained backing surface or a
// pixmap's pixels); port point (h, v) is surface pixel (h + originH, v + originV).
//
// Strokes, fills, frames, ovals and horns are pixel exact: the pen is a width x width square
// hanging right of and below the pen point, lineTo inks the hull of the squares at both ends,
// frameZone stays inside its zone, and the dotted, dashed and sparse styles ink only where
// their 8x8 pattern (anchored at the surface origin) is set. Text is antialiased.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "platform/raster.h"
#include "typeset/graph_port.h"

// Patterns, eight rows each, most significant bit leftmost.
using oPattern = uint8_t[8];
extern const oPattern mWhitePat, mLtGrayPat, mGrayPat, mDkGrayPat, mBlackPat;
extern const oPattern hordot, hordash, horsparse, verdot, verdash, versparse, framedot,
    framedash, framesparse;
// Grey levels: 0 black, 1 dark grey, 2 grey, 3 light grey, 4 white.
extern const uint8_t* MacGrayPat[5];
// Groups: 0 lines running more horizontally, 1 more vertically, 2 frames; entry
// style * 3 + monochrome colour (0 black, 1 grey, 2 white).
extern const uint8_t* MacLinePats[3][12];
void mInitPatTables();

// Monochrome line colour of a colour (0 black, 1 grey, 2 white) and its fill grey level
// (0 black .. 4 white); used where the screen has one bit per pixel.
int32_t mMonoLineColorOf(const oColor* c);
int32_t fillStyle(const oColor* c);

// The line state shared by all native ports; startDeluxeLine sets it for a run of pen moves.
extern oLineStyle mTheLineStyle;
extern int32_t theMonoLineColor;
extern int32_t xhere, yhere;
// Until the next startDeluxeLine, lines and dots use this ink (ghost lines).
void mSetGhostPen(const oInk& ink);

// Natural size of an image: icons 32 x 32, small icons 16 x 16, pictures their PNG's size.
// Images live in the resources: 'ICON' id (image & 0xFFF) and 'SICN' id ((image & 0xFFF) >> 4,
// sub-icon image & 15) as lines of hexadecimal rows; 'PICT' naming a PNG file of the resource
// folder on its first line.
bool oGetImageSize(int32_t image, int32_t* width, int32_t* height);
// Resource id of a picture image: 800 + (id - 0x3000) / 16.
int16_t oPictureResourceId(int32_t image);
// The file of a picture image: the 'PICT' resource's first line names a PNG file inside the
// resource folder (sub-folders allowed); its double-size form, for zones larger than the
// picture, is the same name with "@2x" before ".png". Empty without a usable resource.
std::string oPictureFile(int32_t image, bool twice);

class oNativePort : public oGraphPort {
 public:
  // A port over a surface; portZone becomes both port and clip zone, and its top-left is
  // surface pixel (zone.left + originH, zone.top + originV).
  oNativePort(cairo_surface_t* surface, const oZone& zone, int32_t sixteenPoints,
              int32_t originH, int32_t originV);
  ~oNativePort() override;

  cairo_surface_t* surface() const { return static_cast<cairo_surface_t*>(platformPort); }

  void setPort() override;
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
  void integralSign(const oZone* z, int32_t step, int32_t count, int32_t flags,
                    int32_t thickness, int32_t angle) override;
  void paintHorn(const oZone* z, int32_t thickness, int32_t quadrant, uint8_t lying) override;
  // Pixmap copies (defined with the pixmaps).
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

  // Pixel access for the interactive layer: a raster clipped to the clip zone.
  oRaster raster();
  // Lays a coverage mask whose pixel (0, 0) is port point (h, v).
  void stampMask(cairo_surface_t* a8, int32_t h, int32_t v, const oInk& ink);

 protected:
  void drawGlyphs(const char* text, int32_t font, int32_t h, int32_t v, const oInk& ink,
                  bool antialias, bool paintCells);
  void uprightIntegral(const oZone* z, int32_t step, int32_t count, int32_t flags,
                       int32_t thickness);
};

// A coverage mask of text drawn upright with its origin at (originH, originV) of the mask.
cairo_surface_t* oTextMask(const char* text, int32_t font, int32_t sixteenPoints, int32_t width,
                           int32_t height, int32_t originH, int32_t originV, bool antialias);
// The mask turned by a quarter or half turn (a copy for other angles).
cairo_surface_t* oRotateMask(cairo_surface_t* a8, int32_t angle);
