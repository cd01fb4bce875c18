// Offscreen pixmaps: drawing ports whose pixels are a cairo RGB24 image surface, so anything
// drawn on the screen can be drawn into them, copied back, written as PostScript hex data,
// encoded as text, turned, or cached as the picture of a statement or graph.
//
// Layouts: 0 is a one-bit mask (a pixel is set where it is not white; drawn in black on
// white); colour layouts (280, 876, 0x8000) are stored as cairo's RGB24, whose own layout code
// (oNativeRGB24Layout) depends on the machine's byte order. get24Data hands the pixels over in
// layout 876 (red byte 1, green 2, blue 3), set24Data(..., true) turns them back.
//
// Purgeable pixmaps form a registry with a byte budget: marking one purgeable may evict the
// oldest purgeable ones; their owners find them purged and draw them again after realloc.
#pragma once

#include <cstdint>

#include "platform/native_port.h"

// The oColorConf of cairo's RGB24 pixels on this machine.
oColorConf oNativeRGB24Layout();

class oPixMap : public oNativePort {
 public:
  ~oPixMap() override;

  // The one-bit image as text: each row of the width rounded up to 8 pixels, six pixels per
  // character (32 + sum of pixel i << i, left to right); oPixMapDataSize bytes, no terminator.
  virtual void saveData(char* out);
  virtual void restoreData(const char* in);
  // The pixels in layout 876 and the row length; null (and logged) for a one-bit pixmap.
  virtual void get24Data(uint8_t** base, int32_t* rowBytes);
  // Gives the pixels back; convertBack turns them from 876 into the pixmap's own layout.
  virtual void set24Data(uint8_t* base, uint8_t convertBack);
  virtual bool isPurged();
  // Re-creates purged pixels (white); true when the content must be drawn again.
  virtual bool realloc();
  virtual void purgeable();
  virtual void unpurgeable();

  bool saveIsOK(int32_t h, int32_t v, const oPoint* size) override;
  void setPort() override;

  // Moves the coordinates so that the top-left pixel is port point (h, v).
  void setOrigin(int32_t h, int32_t v);
  // The one-bit pixel at a port point inside the port zone.
  int32_t getPixel(int32_t h, int32_t v);
  void setPixel(int32_t h, int32_t v, bool on);
  static uint32_t get24Pixel(oColor* out, const uint8_t* base, int32_t rowBytes, int32_t x,
                             int32_t y);
  static void set24Pixel(uint8_t* base, int32_t rowBytes, int32_t x, int32_t y, const oColor* c);
  // The pixels as one string of hexadecimal digits: two per byte of eight one-bit pixels, or
  // six per colour pixel; inverted when asked. out must hold psDataSize() + 1 bytes.
  void savePSData(char* out, uint8_t invert);
  int32_t psDataSize() const;
  // The whole pixel word (0x00RRGGBB) at pixel (x, y); for copies.
  uint32_t rawPixel(int32_t x, int32_t y);

  oColorConf layout = 0;
  int32_t bytes() const { return 4 * portWidth * portHeight; }

 private:
  friend oPixMap* oNewPixMap(oZone* zone, int32_t sixteenPoints, oColorConf layout);
  oPixMap(cairo_surface_t* surface, const oZone& zone, int32_t sixteenPoints, oColorConf layout);
  void convert(oColorConf to, oColorConf from);
  bool purged_ = false;
};

// A new pixmap over zone, where it lies (a statement far down a long notebook is drawn at its
// own place), or null for an empty zone. Sides over 32000 pixels are cut to 31000 (zone is
// adjusted in place). Raises -108 when the pixels cannot be had.
oPixMap* oNewPixMap(oZone* zone, int32_t sixteenPoints, oColorConf layout);
// A screen pixmap, or null when it cannot be made.
oPixMap* oTryPixMap(oZone* zone);
// A pixel function applied over two pixmaps of equal size (dst may be src).
void oPixMapProcess(oPixMap* dst, oPixMap* src, oPixelFunction fn);
// A new pixmap turned by a quarter or half turn (an unturned copy for other angles).
oPixMap* oRotatePixMap(oPixMap* src, int32_t angle);

// Byte budget of the purgeable pixmaps (unlimited by default), and their total.
void oSetPixMapBudget(int64_t bytes);
int64_t oPixMapBudget();
int64_t oPurgeablePixMapBytes();
// How many pixmaps the budget has purged so far: what is computed from whether pixmaps are
// there is kept until this moves.
int64_t oPixMapPurges();
