// Offscreen pixmaps, their copies onto ports, and the purgeable registry.
#include "platform/pixmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "typeset/display_metrics.h"

namespace {
// Pixmaps here are 32-bit cairo image surfaces that serve as drawing ports and can also be read,
// exported, rotated and copied to other ports. get24Data and set24Data bracket raw byte access:
// the first converts the pixels in place to the platform layout, the second turns them back and
// tells cairo. Pixmaps marked purgeable share this list and a byte total, and when the total
// passes the budget the front ones lose their surfaces. A purged pixmap keeps its geometry but has
// no pixels until realloc gives it a new surface.
std::list<oPixMap*> purgeables;  // oldest first
// With this starting value nothing is purged until oSetPixMapBudget sets a limit.
int64_t budget = INT64_MAX;
int64_t purgeableBytes = 0;
int64_t purges = 0;

// Does nothing for a pixmap that is not registered, so the destructor and unpurgeable can call it
// in any state. List and total change together, keeping the total equal to the sum over the list.
void forget(oPixMap* pm) {
  auto it = std::find(purgeables.begin(), purgeables.end(), pm);
  if (it != purgeables.end()) {
    purgeableBytes -= pm->bytes();
    purgeables.erase(it);
  }
}

cairo_surface_t* newSurface(int32_t w, int32_t h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  // Cairo reports failure through the status of a surface object, not through null, and that
  // object still has to be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    oError(kErrMemFull);
  }
  uint8_t* d = cairo_image_surface_get_data(s);
  // Filling with 0xFF makes each pixel white, which the one-bit readers below treat as clear.
  std::memset(d, 0xFF, static_cast<size_t>(cairo_image_surface_get_stride(s)) * h);
  cairo_surface_mark_dirty(s);
  return s;
}

// The stride counts bytes, so the row is added before the cast and x after it, in words. Nothing
// is range-checked: x and y have to lie within the surface.
uint32_t* pixelWord(cairo_surface_t* s, int32_t x, int32_t y) {
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) +
                                     static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(s)) +
         x;
}
}  // namespace

oColorConf oNativeRGB24Layout() {
  // On a little-endian machine the bytes are 3, 2, 1, 0, so red gets index 2, green 1 and blue 0.
  const uint32_t probe = 0x00010203;  // red 1, green 2, blue 3 as cairo stores 0x00RRGGBB
  uint8_t b[4];
  std::memcpy(b, &probe, 4);
  oColorConf conf = kConf24Bit | kConf4Bytes;
  for (int32_t k = 0; k < 4; ++k) {
    if (b[k] == 1) conf |= k << 6;
    if (b[k] == 2) conf |= k << 4;
    if (b[k] == 3) conf |= k << 2;
  }
  return conf;
}

oPixMap::oPixMap(cairo_surface_t* surface, const oZone& zone, int32_t sp, oColorConf conf)
    : oNativePort(surface, zone, sp, -zone.left, -zone.top), layout(conf) {
  // Sixteen points divided by 16, rounded, and at least 1: 20 gives 1, 24 gives 2, and 4 would
  // give 0 but is raised to 1.
  onePoint = std::max(1, (sp + 8) / 16);
}

oPixMap::~oPixMap() { forget(this); }

oPixMap* oNewPixMap(oZone* zone, int32_t sp, oColorConf conf) {
  int32_t w = zone->right - zone->left, h = zone->bottom - zone->top;
  if (w < 1 || h < 1) return nullptr;
  // The surface is RGB24 whatever is asked for, so any requested 24-bit byte order is replaced by
  // the machine's own.
  if (conf == kConfScreen) conf = kConfScreen | oNativeRGB24Layout();
  else if (conf & kConf24Bit) conf = oNativeRGB24Layout();
  // The caller's zone is cut too: a width of 40000 becomes 31000, while exactly 32000 passes
  // unchanged.
  if (w > 32000) zone->right = zone->left + 31000;
  if (h > 32000) zone->bottom = zone->top + 31000;
  // The pixmap keeps the size that was made, so no loop over its width runs past its pixels.
  cairo_surface_t* s = newSurface(zone->right - zone->left, zone->bottom - zone->top);
  auto* pm = new oPixMap(s, *zone, sp, conf);
  cairo_surface_destroy(s);
  return pm;
}

oPixMap* oTryPixMap(oZone* zone) {
  oPixMap* pm = nullptr;
  // A failed allocation becomes a null result here instead of an error, the same answer an empty
  // zone gives.
  if (oCatchError([&] { pm = oNewPixMap(zone, TheDisplayStyle.oScreenSixteenPoints, kConfScreen); }) != 0) {
    oDropError();
    return nullptr;
  }
  return pm;
}

void oPixMap::setPort() { oNativePort::setPort(); }

// Right and bottom are exclusive limits, so in a zone from 0 to 100 a width of 40 fits at 60 but
// not at 61.
bool oPixMap::saveIsOK(int32_t h, int32_t v, const oPoint* size) {
  return h >= portZone.left && h + size->h <= portZone.right && v >= portZone.top &&
         v + size->v <= portZone.bottom;
}

void oPixMap::setOrigin(int32_t h, int32_t v) {
  if (oCurrentPort() == this) mResetThePort();
  // The shift is measured from the old corner, so it has to come before portZone changes. The
  // pixels stay put and only their coordinates move: with h = 10 the first column is called 10 and
  // originH is -10.
  oOffsetZone(&clipZone, h - portZone.left, v - portZone.top);
  portZone.left = h;
  portZone.top = v;
  portZone.right = h + portWidth;
  portZone.bottom = v + portHeight;
  originH = -h;
  originV = -v;
}

// Takes port coordinates and answers 1 for any colour but white; out of range or purged, it
// reports and answers 0.
int32_t oPixMap::getPixel(int32_t h, int32_t v) {
  oPoint p{h, v};
  if (purged_ || !oPtInZone(&portZone, &p)) {
    _oAssertionFailure(__FILE__, __LINE__, "GetPixelOutOfBounds");
    return 0;
  }
  // Drawing that cairo still holds back has to reach memory before the word is read.
  cairo_surface_flush(surface());
  return (*pixelWord(surface(), h + originH, v + originV) & 0xFFFFFF) != 0xFFFFFF;
}

void oPixMap::setPixel(int32_t h, int32_t v, bool on) {
  oPoint p{h, v};
  if (purged_ || !oPtInZone(&portZone, &p)) {
    _oAssertionFailure(__FILE__, __LINE__, "SetPixelOutOfBounds");
    return;
  }
  cairo_surface_flush(surface());
  *pixelWord(surface(), h + originH, v + originV) = on ? 0 : 0xFFFFFF;
  // Cairo may keep its own copy of the pixels, so it is told of writes made behind its back.
  cairo_surface_mark_dirty(surface());
}

// Takes surface pixels counted from 0, not port coordinates, and leaves range checks to the
// caller.
uint32_t oPixMap::rawPixel(int32_t x, int32_t y) {
  cairo_surface_flush(surface());
  return *pixelWord(surface(), x, y) & 0xFFFFFF;
}

uint32_t oPixMap::get24Pixel(oColor* out, const uint8_t* base, int32_t rowBytes, int32_t x,
                             int32_t y) {
  // The bytes are taken one at a time in fixed places, so the result is the same on any byte
  // order: 0x12, 0x34, 0x56 in places 1 to 3 return 0x123456.
  const uint8_t* p = base + static_cast<ptrdiff_t>(y) * rowBytes + 4 * x;
  out->alpha = 255;
  out->red = p[1];
  out->green = p[2];
  out->blue = p[3];
  return (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void oPixMap::set24Pixel(uint8_t* base, int32_t rowBytes, int32_t x, int32_t y, const oColor* c) {
  uint8_t* p = base + static_cast<ptrdiff_t>(y) * rowBytes + 4 * x;
  // Byte 0 is left as it was.
  p[1] = c->red;
  p[2] = c->green;
  p[3] = c->blue;
}

void oPixMap::convert(oColorConf to, oColorConf from) {
  // Only the low 13 bits are compared; layouts that differ just above them need no conversion.
  if ((to & 0x1FFF) == (from & 0x1FFF)) return;
  oPoint size{portWidth, portHeight};
  uint8_t* base = cairo_image_surface_get_data(surface());
  const int32_t stride = cairo_image_surface_get_stride(surface());
  // Source and destination are the same buffer, so the pixels are rewritten in place.
  oPixMapRawProcess(base, stride, to, base, stride, from, &size, oPixMapChangeFormat);
}

void oPixMap::get24Data(uint8_t** base, int32_t* rowBytes) {
  if (!(layout & kConf24Bit) || purged_) {
    _oAssertionFailure(__FILE__, __LINE__, "can't do a get24 on a non-color24 pm");
    *base = nullptr;
    *rowBytes = 0;
    return;
  }
  cairo_surface_flush(surface());
  // From here until set24Data converts back, the surface holds bytes in another order than cairo
  // expects, so nothing should draw on it in between.
  convert(kConfPlatform32, layout);
  *base = cairo_image_surface_get_data(surface());
  *rowBytes = cairo_image_surface_get_stride(surface());
}

void oPixMap::set24Data(uint8_t* base, uint8_t convertBack) {
  if (!(layout & kConf24Bit) || purged_) {
    _oAssertionFailure(__FILE__, __LINE__, "can't do a set24 on a non-color24 pm");
    return;
  }
  // The bytes were converted in place, so only the pointer get24Data gave out is accepted.
  if (base != cairo_image_surface_get_data(surface())) {
    _oAssertionFailure(__FILE__, __LINE__, "mGWorld::set24Data");
    return;
  }
  if (convertBack) convert(layout, kConfPlatform32);
  cairo_surface_mark_dirty(surface());
}

void oPixMap::saveData(char* out) {
  // Rows are padded to a multiple of 8 pixels, then cut into groups of 6: a width of 10 becomes 16
  // pixels and 3 characters. The buffer needs that many characters for each row; no NUL is added.
  const int32_t rowPixels = (portWidth + 7) & ~7;
  for (int32_t y = 0; y < portHeight; ++y) {
    for (int32_t x0 = 0; x0 < rowPixels; x0 += 6) {
      int32_t c = 0;
      for (int32_t i = 0; i < 6 && x0 + i < rowPixels; ++i) {
        const int32_t x = x0 + i;
        // The leftmost pixel is the lowest bit, so pixels 0 and 2 set give 5, stored as character
        // 37. Padding and purged pixels count as clear.
        if (x < portWidth && !purged_ && rawPixel(x, y) != 0xFFFFFF) c |= 1 << i;
      }
      *out++ = static_cast<char>(32 + c);
    }
  }
}

// Reads what saveData wrote for the same width and height. Only set and clear survive the trip, so
// colours come back as black.
void oPixMap::restoreData(const char* in) {
  if (purged_) return;
  const int32_t rowPixels = (portWidth + 7) & ~7;
  cairo_surface_flush(surface());
  for (int32_t y = 0; y < portHeight; ++y) {
    for (int32_t x0 = 0; x0 < rowPixels; x0 += 6) {
      // Masking to 6 bits makes character 96 read like a space, as 0.
      const int32_t c = (static_cast<uint8_t>(*in++) - 32) & 63;
      // The padding characters are still consumed, which keeps the next row in step, but their
      // pixels are not stored.
      for (int32_t i = 0; i < 6 && x0 + i < portWidth; ++i)
        *pixelWord(surface(), x0 + i, y) = (c >> i) & 1 ? 0 : 0xFFFFFF;
    }
  }
  cairo_surface_mark_dirty(surface());
}

// Counts hex digits only, and savePSData adds a NUL, so its buffer needs one byte more. A one-bit
// pixmap 10 wide and 4 high takes 2 * 2 * 4 = 16 digits, a 24-bit one 240.
int32_t oPixMap::psDataSize() const {
  if (layout & kConf24Bit) return 6 * portWidth * portHeight;
  return 2 * ((portWidth + 7) / 8) * portHeight;
}

void oPixMap::savePSData(char* out, uint8_t invert) {
  *out = 0;
  if (purged_) return;
  // The NUL is rewritten after each pair of digits, so the output is a finished string at every
  // step.
  auto hex = [&](int32_t v) {
    static const char digits[] = "0123456789abcdef";
    const int32_t b = (invert ? 255 - v : v) & 0xFF;
    *out++ = digits[b >> 4];
    *out++ = digits[b & 15];
    *out = 0;
  };
  if (!(layout & kConf24Bit)) {
    for (int32_t y = 0; y < portHeight; ++y)
      for (int32_t x0 = 0; x0 < portWidth; x0 += 8) {
        int32_t byte = 0;
        // Here the leftmost pixel is the highest bit, the reverse of saveData. With pixels 0 and 9
        // of 10 set the row is "8040"; inverted it is "7fbf", the padding bits turning to 1 as
        // well.
        for (int32_t i = 0; i < 8 && x0 + i < portWidth; ++i)
          if (rawPixel(x0 + i, y) != 0xFFFFFF) byte |= 0x80 >> i;
        hex(byte);
      }
    return;
  }
  uint8_t* base;
  int32_t rowBytes;
  get24Data(&base, &rowBytes);
  for (int32_t y = 0; y < portHeight; ++y)
    for (int32_t x = 0; x < portWidth; ++x) {
      const uint8_t* p = base + static_cast<ptrdiff_t>(y) * rowBytes + 4 * x;
      hex(p[occRedIndex(kConfPlatform32)]);
      hex(p[occGreenIndex(kConfPlatform32)]);
      hex(p[occBlueIndex(kConfPlatform32)]);
    }
  // Back to the pixmap's own layout: the pixels stay usable after writing them out.
  set24Data(base, true);
}

bool oPixMap::isPurged() { return purged_; }

// True means a new white surface was made and the picture has to be drawn again; the old pixels
// are gone.
bool oPixMap::realloc() {
  if (!purged_) return false;
  // The new surface is made first, so if that raises an error the pixmap stays purged with its
  // empty surface intact.
  cairo_surface_t* s = newSurface(portWidth, portHeight);
  cairo_surface_destroy(surface());
  platformPort = s;
  purged_ = false;
  return true;
}

void oPixMap::purgeable() {
  if (purged_ || std::find(purgeables.begin(), purgeables.end(), this) != purgeables.end())
    return;
  purgeables.push_back(this);
  purgeableBytes += bytes();
  // Entries leave from the front until the total fits: with a budget of 100 and sizes 50, 40 and a
  // new 30, dropping the 50 leaves 70. A pixmap larger than the whole budget ends up purging
  // itself.
  while (purgeableBytes > budget && !purgeables.empty()) {
    oPixMap* victim = purgeables.front();
    forget(victim);
    // The current port must not go on using a surface that is about to be destroyed.
    if (oCurrentPort() == victim) mResetThePort();
    cairo_surface_destroy(victim->surface());
    // An empty surface keeps drawing on a purged pixmap harmless.
    victim->platformPort = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 0, 0);
    victim->purged_ = true;
    ++purges;
  }
}

// This does not bring back pixels already purged; isPurged and realloc deal with that.
void oPixMap::unpurgeable() { forget(this); }

// A lower budget purges nothing by itself; it takes effect at the next purgeable call.
void oSetPixMapBudget(int64_t bytes) { budget = bytes; }
int64_t oPixMapBudget() { return budget; }
int64_t oPurgeablePixMapBytes() { return purgeableBytes; }
int64_t oPixMapPurges() { return purges; }

void oPixMapProcess(oPixMap* dst, oPixMap* src, oPixelFunction fn) {
  if (dst->portWidth != src->portWidth || dst->portHeight != src->portHeight) return;
  uint8_t *d, *s;
  int32_t dr, sr;
  dst->get24Data(&d, &dr);
  s = d;
  sr = dr;
  // When both are the same pixmap, one conversion serves for both pointers; a second would start
  // from a layout the bytes no longer have.
  if (src != dst) src->get24Data(&s, &sr);
  if (!d || !s) return;
  oPoint size{dst->portWidth, dst->portHeight};
  oPixMapRawProcess(d, dr, kConfPlatform32, s, sr, kConfPlatform32, &size, fn);
  dst->set24Data(d, true);
  // The source is turned back too, since get24Data changed it in place.
  if (src != dst) src->set24Data(s, true);
}

oPixMap* oRotatePixMap(oPixMap* src, int32_t angle) {
  oZone z = src->portZone;
  oRotateZone(angle, &z);
  oPixMap* out = oNewPixMap(&z, src->sixteenPoints, src->layout);
  // A purged source gives a blank white pixmap of the rotated size.
  if (!out || src->isPurged()) return out;
  const int32_t w = src->portWidth, h = src->portHeight;
  const int32_t ow = out->portWidth, oh = out->portHeight;
  cairo_surface_flush(src->surface());
  cairo_surface_flush(out->surface());
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      int32_t x = i, y = j;
      switch (angle) {
        // A source 3 wide and 2 high gives a result 2 wide and 3 high, and its top-left pixel goes
        // to x 0, y 2, the bottom-left corner.
        case 9000: x = j; y = oh - 1 - i; break;
        case -9000: x = ow - 1 - j; y = i; break;
        case 18000:
        case -18000: x = ow - 1 - i; y = oh - 1 - j; break;
        default: break;
      }
      if (x < ow && y < oh) *pixelWord(out->surface(), x, y) = src->rawPixel(i, j);
    }
  cairo_surface_mark_dirty(out->surface());
  return out;
}

// Copies between ports and pixmaps.

namespace {
// Copies src's pixels (scaled to w x h) onto a port at port point (h0, v0); with a colour pair
// the set pixels take fore and the clear ones back (or stay when back is null).
void copyOnto(oNativePort* port, oPixMap* pm, int32_t h0, int32_t v0, int32_t w, int32_t h,
              const oColor* fore, const oColor* back, bool colourise) {
  // Copying a surface onto itself would read pixels already overwritten, so it is refused.
  if (pm->isPurged() || pm->surface() == port->surface() || w < 1 || h < 1) return;
  mSetThePort(port);
  oRaster r = port->raster();
  const int32_t sw = pm->portWidth, sh = pm->portHeight;
  cairo_surface_flush(pm->surface());
  // Only the part inside the port's clip is visited: a large picture drawn into a small
  // window costs the window's pixels, not its own.
  const int64_t left = int64_t{h0} + port->originH, top = int64_t{v0} + port->originV;
  // With left -30, w 100 and a clip from 0 to 50, x runs from 30 to 80. The 64-bit difference
  // cannot overflow before it is clamped.
  const int32_t x0 = static_cast<int32_t>(std::clamp<int64_t>(r.clipLeft - left, 0, w));
  const int32_t x1 = static_cast<int32_t>(std::clamp<int64_t>(r.clipRight - left, 0, w));
  const int32_t y0 = static_cast<int32_t>(std::clamp<int64_t>(r.clipTop - top, 0, h));
  const int32_t y1 = static_cast<int32_t>(std::clamp<int64_t>(r.clipBottom - top, 0, h));
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      // Each target pixel takes one source pixel, without blending. Dividing after the product
      // keeps the index in range: for sw 10 and w 25, x 24 gives 240 / 25 = 9.
      const uint32_t px = pm->rawPixel(static_cast<int32_t>(int64_t{x} * sw / w),
                                       static_cast<int32_t>(int64_t{y} * sh / h));
      uint32_t out = px;
      if (colourise) {
        // fore has to be given whenever colourise is true; only back may be null.
        if (px != 0xFFFFFF) out = oRgbOf(*fore);
        else if (back) out = oRgbOf(*back);
        else continue;
      }
      r.plot(h0 + x + port->originH, v0 + y + port->originV, oInk{oInkOp::Ink, out, 0, nullptr});
    }
}
}  // namespace

void oNativePort::savePix(int32_t h, int32_t v, oPixMap* pm) {
  if (pm->isPurged() || pm->surface() == surface()) return;
  mSetThePort(this);
  cairo_surface_flush(surface());
  const int32_t sw = cairo_image_surface_get_width(surface());
  const int32_t sh = cairo_image_surface_get_height(surface());
  // The raster works in the pixmap's surface pixels from 0, so the pixmap's own origin plays no
  // part in where pixels land.
  oRaster r(pm->surface(), 0, 0, pm->portWidth, pm->portHeight);
  for (int32_t y = 0; y < pm->portHeight; ++y)
    for (int32_t x = 0; x < pm->portWidth; ++x) {
      const int32_t sx = h + x + originH, sy = v + y + originV;
      // Where the port has no pixel, the pixmap keeps what it held.
      if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) continue;
      r.plot(x, y, oInk{oInkOp::Ink, *pixelWord(surface(), sx, sy) & 0xFFFFFF, 0, nullptr});
    }
}

void oNativePort::restorePix(int32_t h, int32_t v, oPixMap* pm) {
  // The size follows the ratio of resolutions: a pixmap 200 wide at 32 drawn on a port at 16
  // becomes 100 wide.
  const int32_t w = static_cast<int32_t>(int64_t{pm->portWidth} * sixteenPoints / pm->sixteenPoints);
  const int32_t ht = static_cast<int32_t>(int64_t{pm->portHeight} * sixteenPoints / pm->sixteenPoints);
  copyOnto(this, pm, h, v, w, ht, nullptr, nullptr, false);
}

// The zone alone sets the size and the stretch mode is not used; an empty or reversed zone draws
// nothing.
void oNativePort::restoreStretch(const oZone* z, oPixMap* pm, oStretchMode) {
  copyOnto(this, pm, z->left, z->top, z->right - z->left, z->bottom - z->top, nullptr, nullptr,
           false);
}

void oNativePort::restoreColorize(int32_t h, int32_t v, oPixMap* pm, const oColor* fore,
                                  const oColor* back) {
  const int32_t w = static_cast<int32_t>(int64_t{pm->portWidth} * sixteenPoints / pm->sixteenPoints);
  const int32_t ht = static_cast<int32_t>(int64_t{pm->portHeight} * sixteenPoints / pm->sixteenPoints);
  copyOnto(this, pm, h, v, w, ht, fore, back, true);
}
