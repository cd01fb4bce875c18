#include <gtest/gtest.h>

#include <vector>

#include "typeset/color.h"

TEST(ColorByte, RoundTripAndLevels) {
  for (int b = 0; b < 256; ++b) {
    oColor c;
    uint8_t back = 0;
    ByteToColor(static_cast<uint8_t>(b), &c);
    ColorToByte(&back, &c);
    EXPECT_EQ(back, b);
  }
  oColor c;
  ByteToColor(0x03, &c);
  EXPECT_TRUE(c == (oColor{0, 0, 255, 255}));
  ByteToColor(0x01, &c);
  EXPECT_EQ(c.blue, 73);
  ByteToColor(0xFF, &c);
  EXPECT_TRUE(c == oWhite);
  // The levels the colour menus show: light grey both ways, pure red, the darkest red but one.
  ByteToColor(0xB6, &c);
  EXPECT_TRUE(c == (oColor{182, 182, 182, 255}));
  uint8_t grey = 0;
  ColorToByte(&grey, &c);
  EXPECT_EQ(grey, 0xB6);
  ByteToColor(0xE0, &c);
  EXPECT_TRUE(c == oRed);
  ByteToColor(0x80, &c);
  EXPECT_TRUE(c == (oColor{145, 0, 0, 255}));
}

TEST(ColorConf, PackAndUnpack) {
  oColor c{18, 52, 86, 7};
  EXPECT_EQ(oPackColor(&c, kConfPacked), 0x123456u);  // alpha ignored without 0x400
  oColor back;
  oUnpackColor(&back, 0x123456, kConfPacked);
  EXPECT_TRUE(back == (oColor{18, 52, 86, 255}));
  const oColorConf withAlpha = kConfPacked | kConfAlpha | 3;  // alpha in byte 3
  EXPECT_EQ(oPackColor(&c, withAlpha), 0x07123456u);
}

TEST(ColorConf, ShiftRightOf876) {
  const oColorConf s = occShiftRight(kConfPlatform32);
  EXPECT_EQ(occRedIndex(s), 2);
  EXPECT_EQ(occGreenIndex(s), 3);
  EXPECT_EQ(occBlueIndex(s), 0);
  EXPECT_EQ(s & 0xFF00, kConfPlatform32 & 0xFF00);
  EXPECT_EQ(occShiftLeft(s), kConfPlatform32);
  // 24-bit red 0, green 1, blue 2 widened to four bytes is the platform layout.
  EXPECT_EQ(occShiftRight(0x118 | kConf4Bytes), kConfPlatform32);
}

TEST(RowEngine, ConvertsInPlaceAndSkipsEmptyBlocks) {
  // Two rows of two 876 pixels, row stride 12 (4 bytes of padding).
  std::vector<uint8_t> px = {0, 1, 2, 3, 0, 4, 5, 6, 9, 9, 9, 9,
                             0, 7, 8, 9, 0, 10, 11, 12, 9, 9, 9, 9};
  oPoint size{2, 2};
  const oColorConf packed4 = kConfPacked | kConf4Bytes;
  oPixMapRawProcess(px.data(), 12, packed4, px.data(), 12, kConfPlatform32, &size,
                    oPixMapChangeFormat);
  // Red moved from byte 1 to byte 2, blue from byte 3 to byte 0; padding untouched.
  EXPECT_EQ(px[2], 1);
  EXPECT_EQ(px[1], 2);
  EXPECT_EQ(px[0], 3);
  EXPECT_EQ(px[12 + 4 + 2], 10);
  EXPECT_EQ(px[8], 9);
  static int calls = 0;
  oPoint none{5, 0};
  oPixMapRawProcess(px.data(), 12, packed4, px.data(), 12, packed4, &none,
                    [](uint8_t*, oColorConf, const uint8_t*, oColorConf) { ++calls; });
  EXPECT_EQ(calls, 0);
}
