// Colours and pixel layouts.
#include "typeset/color.h"

#include <cstddef>

// Converts colours between four-byte records, 3-3-2 bytes and packed values, and moves pixel
// blocks from one layout to another. The oColorConf value steers the packing and pixel code: the
// occ index functions decode where a component sits, and that number serves both as a byte offset
// in memory and, times eight, as a shift. The row engine leaves the pixel work to the function it
// is handed.
const oColor oBlack{0, 0, 0, 255}, oWhite{255, 255, 255, 255}, oRed{255, 0, 0, 255},
    oGreen{0, 255, 0, 255}, oBlue{0, 0, 255, 255}, oYellow{255, 255, 0, 255},
    oCyan{0, 255, 255, 255}, oMagenta{255, 0, 255, 255}, oDkGray{64, 64, 64, 255},
    oGray{127, 127, 127, 255}, oLtGray{191, 191, 191, 255}, oOSXGray{220, 220, 220, 255},
    oOutsideButton{102, 102, 102, 255}, oMauve{171, 173, 111, 255},
    oDarkBlue{100, 118, 131, 255}, oDarkRed{124, 47, 26, 255}, oTransparentColor{0, 0, 0, 0};

// The blue levels are entries 0, 2, 5 and 7 of tab3, so some greys come out exact, such as 182,
// 182, 182.
const uint8_t tab3[8] = {0, 36, 73, 109, 145, 182, 218, 255};
const uint8_t tab2[4] = {0, 73, 182, 255};

// Low bits are cut off, not rounded: 171, 173, 111 gives 0xA0 | 0x14 | 1 = 0xB5, which ByteToColor
// turns into 182, 182, 73.
void ColorToByte(uint8_t* out, const oColor* c) {
  *out = static_cast<uint8_t>((c->red & 0xE0) | ((c->green >> 3) & 0x1C) | (c->blue >> 6));
}

void ByteToColor(uint8_t b, oColor* out) {
  out->red = tab3[b >> 5];
  out->green = tab3[(b >> 2) & 7];
  out->blue = tab2[b & 3];
  out->alpha = 255;
}

int32_t occRedIndex(oColorConf conf) { return (conf >> 6) & 3; }
int32_t occGreenIndex(oColorConf conf) { return (conf >> 4) & 3; }
int32_t occBlueIndex(oColorConf conf) { return (conf >> 2) & 3; }
int32_t occAlphaIndex(oColorConf conf) { return conf & 3; }

int32_t occBytesPerPixel(oColorConf conf) {
  // Must be tested first: kConfPlatform32 (0x36C) also has the 24-bit flag set and would otherwise
  // step by 3.
  if (conf & kConf4Bytes) return 4;
  if (conf & kConf8Bits) return 1;
  if (conf & kConf16Bits) return 2;
  if (conf & kConf24Bit) return 3;
  return 1;
}

// Red in kConfPacked has index 2 and gives 0x00FF0000. Without kConfAlpha the alpha is dropped.
uint32_t oPackColor(const oColor* c, oColorConf conf) {
  uint32_t v = (uint32_t{c->red} << (8 * occRedIndex(conf))) |
               (uint32_t{c->green} << (8 * occGreenIndex(conf))) |
               (uint32_t{c->blue} << (8 * occBlueIndex(conf)));
  if (conf & kConfAlpha) v |= uint32_t{c->alpha} << (8 * occAlphaIndex(conf));
  return v;
}

void oUnpackColor(oColor* out, uint32_t value, oColorConf conf) {
  out->red = static_cast<uint8_t>(value >> (8 * occRedIndex(conf)));
  out->green = static_cast<uint8_t>(value >> (8 * occGreenIndex(conf)));
  out->blue = static_cast<uint8_t>(value >> (8 * occBlueIndex(conf)));
  out->alpha = (conf & kConfAlpha) ? static_cast<uint8_t>(value >> (8 * occAlphaIndex(conf))) : 255;
}

static oColorConf shiftIndexes(oColorConf conf, int32_t by) {
  auto move = [by](int32_t k) { return (k + by) & 3; };
  // Clears the index bits, so a layout without kConfAlpha ends with alpha index 0.
  oColorConf out = conf & 0xFF00;
  out |= move(occRedIndex(conf)) << 6;
  out |= move(occGreenIndex(conf)) << 4;
  out |= move(occBlueIndex(conf)) << 2;
  if (conf & kConfAlpha) out |= move(occAlphaIndex(conf));
  return out;
}

oColorConf occShiftRight(oColorConf conf) { return shiftIndexes(conf, 1); }
// Adding 3 modulo 4 steps back by one: index 0 wraps to 3.
oColorConf occShiftLeft(oColorConf conf) { return shiftIndexes(conf, 3); }

void oPixMapChangeFormat(uint8_t* dst, oColorConf dstConf, const uint8_t* src, oColorConf srcConf) {
  uint8_t r = src[occRedIndex(srcConf)], g = src[occGreenIndex(srcConf)];
  uint8_t b = src[occBlueIndex(srcConf)];
  uint8_t a = (srcConf & kConfAlpha) ? src[occAlphaIndex(srcConf)] : 255;
  dst[occRedIndex(dstConf)] = r;
  dst[occGreenIndex(dstConf)] = g;
  dst[occBlueIndex(dstConf)] = b;
  if (dstConf & kConfAlpha) dst[occAlphaIndex(dstConf)] = a;
}

void oPixMapInjectRedAsAlpha(uint8_t* dst, oColorConf dstConf, const uint8_t* src,
                             oColorConf srcConf) {
  // Ignores kConfAlpha, so dstConf needs an alpha index of its own; in kConfPacked it is 0, the
  // blue byte.
  dst[occAlphaIndex(dstConf)] = src[occRedIndex(srcConf)];
}

void oPixMapRawProcess(uint8_t* dst, int32_t dstRowBytes, oColorConf dstConf, const uint8_t* src,
                       int32_t srcRowBytes, oColorConf srcConf, const oPoint* size,
                       oPixelFunction fn) {
  if (size->v < 1 || size->h < 1) return;
  const int32_t dstStep = occBytesPerPixel(dstConf), srcStep = occBytesPerPixel(srcConf);
  for (int32_t r = 0; r < size->v; ++r) {
    uint8_t* d = dst + static_cast<ptrdiff_t>(r) * dstRowBytes;
    const uint8_t* s = src + static_cast<ptrdiff_t>(r) * srcRowBytes;
    // Pixels run left to right, so in-place work needs a dstStep no larger than srcStep.
    for (int32_t i = 0; i < size->h; ++i, d += dstStep, s += srcStep) fn(d, dstConf, s, srcConf);
  }
}

int32_t oPixMapDataSize(int32_t width, int32_t height) {
  // Dividing before multiplying rounds up per row: width 10 becomes 16, then 21 / 6 = 3, times
  // height.
  return (((width + 7) & ~7) + 5) / 6 * height;
}
