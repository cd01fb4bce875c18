// Colours, the one-byte 3-3-2 colour, pixel layouts (oColorConf) and the row engine that
// converts or processes blocks of pixels between layouts.
#pragma once

#include <cstdint>

#include "typeset/zone.h"

// Four bytes in this order; alpha 255 is opaque. Passed by pointer, copied as one 32-bit value.
struct oColor {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t alpha;
};

inline bool operator==(const oColor& a, const oColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

extern const oColor oBlack, oWhite, oRed, oGreen, oBlue, oYellow, oCyan, oMagenta, oDkGray,
    oGray, oLtGray, oOSXGray, oOutsideButton, oMauve, oDarkBlue, oDarkRed, oTransparentColor;

// Levels of the 3-bit (red, green) and 2-bit (blue) fields of a colour byte.
extern const uint8_t tab3[8];
extern const uint8_t tab2[4];

// Colour byte: bits 7-5 red, 4-2 green, 1-0 blue.
void ColorToByte(uint8_t* out, const oColor* c);
void ByteToColor(uint8_t b, oColor* out);

// Layout of one pixel. Bits 7-6, 5-4, 3-2, 1-0: byte index of red, green, blue, alpha (byte k
// is byte k in memory and bits 8k..8k+7 of a packed value).
using oColorConf = int32_t;
inline constexpr oColorConf kConf24Bit = 0x100;      // three colour bytes
inline constexpr oColorConf kConf4Bytes = 0x200;     // four bytes per pixel
inline constexpr oColorConf kConfAlpha = 0x400;      // the alpha byte is meaningful
inline constexpr oColorConf kConf8Bits = 0x800;      // one byte per pixel
inline constexpr oColorConf kConf16Bits = 0x1000;    // two bytes per pixel
inline constexpr oColorConf kConfScreen = 0x8000;    // the screen's own depth
inline constexpr oColorConf kConfPacked = 400;       // 0x00RRGGBB, colours in files and payloads
inline constexpr oColorConf kConfPlatform32 = 876;   // 32-bit pixel: red 1, green 2, blue 3

int32_t occRedIndex(oColorConf conf);
int32_t occGreenIndex(oColorConf conf);
int32_t occBlueIndex(oColorConf conf);
int32_t occAlphaIndex(oColorConf conf);
// Bytes per pixel as the row engine steps: 4, 1, 2, 3 or 1 by the depth bits.
int32_t occBytesPerPixel(oColorConf conf);

uint32_t oPackColor(const oColor* c, oColorConf conf);
void oUnpackColor(oColor* out, uint32_t value, oColorConf conf);
// The same pixel seen one byte further on (right) or back (left); alpha moves only with 0x400.
oColorConf occShiftRight(oColorConf conf);
oColorConf occShiftLeft(oColorConf conf);

// A per-pixel function of the row engine.
using oPixelFunction = void (*)(uint8_t* dst, oColorConf dstConf, const uint8_t* src,
                                oColorConf srcConf);
// Copies red, green and blue between layouts; alpha from the source only when it has one, else
// 255, written only when the destination has one. dst may be src.
void oPixMapChangeFormat(uint8_t* dst, oColorConf dstConf, const uint8_t* src, oColorConf srcConf);
void oPixMapInjectRedAsAlpha(uint8_t* dst, oColorConf dstConf, const uint8_t* src,
                             oColorConf srcConf);
// Applies fn to every pixel of a size.h x size.v block, row by row.
void oPixMapRawProcess(uint8_t* dst, int32_t dstRowBytes, oColorConf dstConf, const uint8_t* src,
                       int32_t srcRowBytes, oColorConf srcConf, const oPoint* size,
                       oPixelFunction fn);
int32_t oPixMapDataSize(int32_t width, int32_t height);
