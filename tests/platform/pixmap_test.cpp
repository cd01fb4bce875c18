/*
 * Checks off-screen pixmaps from creation through drawing, conversion to text and hex, rotation,
 * copying to a port and eviction from memory. Two coordinate systems run through the tests:
 * drawing calls, setPixel and getPixel use port coordinates, which follow the zone's origin, while
 * rawPixel counts from the top left corner of the stored pixels. The conversion tests size their
 * buffers beforehand, since the save calls write into memory supplied by the caller. The budget
 * for purgeable pixmaps is shared state, so the test that lowers it puts it back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "platform/pixmap.h"
#include "test_fonts_env.h"

namespace {
// The zone is taken by value because oNewPixMap may adjust the one it is given, as the wide zone
// in the first test shows. The caller owns the result.
std::unique_ptr<oPixMap> make(oZone z, oColorConf layout = 0) {
  return std::unique_ptr<oPixMap>(oNewPixMap(&z, 16, layout));
}
}  // namespace

TEST(PixMap, ZonesAreAdjustedAndEmptyGivesNone) {
  // The order is left, top, right, bottom, so this zone is 10 high but has no width.
  oZone empty{0, 0, 0, 10, 0, 0};
  EXPECT_EQ(oNewPixMap(&empty, 16, 0), nullptr);
  // A zone far from the origin keeps its place: what is drawn there lands in the pixels.
  oZone far{33000, 40005, 33100, 40025, 0, 0};
  std::unique_ptr<oPixMap> a(oNewPixMap(&far, 16, 0));
  EXPECT_EQ(far.left, 33000);
  EXPECT_EQ(far.right, 33100);
  EXPECT_EQ(far.top, 40005);
  EXPECT_EQ(a->portWidth, 100);
  EXPECT_EQ(a->portZone.top, 40005);
  a->eraseZone(&far);
  const oZone dot{33010, 40010, 33012, 40012, 0, 0};
  const oColor black{0, 0, 0, 255};
  a->paintZone(&dot, &black);
  // Port point (33010, 40010) less the corner (33000, 40005) is raw pixel (10, 5), inside the
  // black dot. Raw (50, 15) lies outside it and keeps the erased colour.
  EXPECT_EQ(a->rawPixel(10, 5) & 0xFFFFFF, 0u);
  EXPECT_NE(a->rawPixel(50, 15) & 0xFFFFFF, 0u);
  oZone wide{0, 0, 40000, 10, 0, 0};
  std::unique_ptr<oPixMap> b(oNewPixMap(&wide, 16, 0));
  // The width of 40000 is cut to 31000 and written back into the caller's zone.
  EXPECT_EQ(wide.right, 31000);
  EXPECT_EQ(b->portWidth, 31000);  // what was made, so loops stay inside the pixels
  std::vector<char> text(static_cast<size_t>(oPixMapDataSize(b->portWidth, b->portHeight)));
  b->saveData(text.data());
  std::vector<char> hex(static_cast<size_t>(b->psDataSize()) + 1);
  b->savePSData(hex.data(), 0);
}

TEST(PixMap, OriginAndSaveIsOK) {
  auto pm = make({0, 0, 20, 10, 0, 0});
  pm->setOrigin(100, 50);
  EXPECT_EQ(pm->portZone.left, 100);
  EXPECT_EQ(pm->portZone.top, 50);
  EXPECT_EQ(pm->portZone.right, 120);
  EXPECT_EQ(pm->portZone.bottom, 60);
  oPoint size{20, 10};
  EXPECT_TRUE(pm->saveIsOK(100, 50, &size));
  EXPECT_FALSE(pm->saveIsOK(0, 0, &size));
  pm->setPixel(100, 50, true);
  // In a one-bit image a set pixel is stored as black, raw value 0, though getPixel answers 1 for
  // it.
  EXPECT_EQ(pm->rawPixel(0, 0), 0u);
  EXPECT_EQ(pm->getPixel(100, 50), 1);
  oResetAssertionLog();
  EXPECT_EQ(pm->getPixel(0, 0), 0);
  EXPECT_NE(loggedInfo().find("GetPixelOutOfBounds"), std::string::npos);
}

TEST(PixMap, TextFormOfOneBitImages) {
  auto pm = make({0, 0, 8, 1, 0, 0});
  pm->setPixel(0, 0, true);
  pm->setPixel(7, 0, true);
  char out[2];
  pm->saveData(out);
  // Each character holds six pixels, the leftmost in the lowest bit, added to the code of a space.
  // Pixel 0 gives 32 + 1, '!'; pixel 7 is the second pixel of the next character and gives 32 + 2,
  // the double quote.
  EXPECT_EQ(out[0], '!');
  EXPECT_EQ(out[1], '"');
  // Twelve pixels would fit in two characters, yet the answer is 3, so buffers must be sized by
  // this function and not by dividing by six.
  EXPECT_EQ(oPixMapDataSize(12, 1), 3);
  // A round trip through text over an irregular image.
  auto src = make({0, 0, 13, 4, 0, 0});
  // A width of 13 is a multiple of neither 6 nor 8, so each row ends partway through a character
  // and a byte.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 13; ++x) src->setPixel(x, y, (x * 7 + y * 3) % 5 < 2);
  std::string text(static_cast<size_t>(oPixMapDataSize(13, 4)), '\0');
  src->saveData(text.data());
  for (char c : text) EXPECT_TRUE(c >= ' ' && c <= '_');
  auto dst = make({0, 0, 13, 4, 0, 0});
  dst->restoreData(text.c_str());
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 13; ++x) EXPECT_EQ(dst->getPixel(x, y), src->getPixel(x, y));
  // Thirteen pixels take 2 bytes a row, at two hex digits a byte over 4 rows: 16 digits and the
  // closing NUL.
  char hex[2 * 2 * 4 + 1];
  src->savePSData(hex, 0);
  EXPECT_EQ(std::string(hex).size(), 16u);
}

TEST(PixMap, TwentyFourBitDataInLayout876) {
  auto pm = make({0, 0, 3, 2, 0, 0}, 280);
  EXPECT_EQ(pm->layout, oNativeRGB24Layout());
  oZone px{1, 1, 2, 2, 0, 0};
  pm->paintZone(&px, &oRed);
  uint8_t* base;
  int32_t rowBytes;
  pm->get24Data(&base, &rowBytes);
  // One row down and one four-byte pixel across is pixel (1, 1). Its first byte is skipped; red,
  // green and blue follow.
  const uint8_t* red = base + rowBytes + 4;
  EXPECT_EQ(red[1], 255);
  EXPECT_EQ(red[2], 0);
  EXPECT_EQ(red[3], 0);
  oColor c;
  EXPECT_EQ(oPixMap::get24Pixel(&c, base, rowBytes, 1, 1), 0xFF0000u);
  pm->set24Data(base, true);
  EXPECT_EQ(pm->rawPixel(1, 1), 0xFF0000u);
  char hex[6 * 6 + 1];
  pm->savePSData(hex, 1);
  // Six digits a pixel and three pixels a row put pixel (1, 1) at index 4, digit 24. The inversion
  // affects the output only, as the next check shows.
  EXPECT_EQ(std::string(hex).substr(6 * 4, 6), "00ffff");  // inverted red
  EXPECT_EQ(pm->rawPixel(1, 1), 0xFF0000u);
  auto mask = make({0, 0, 3, 2, 0, 0});
  oResetAssertionLog();
  mask->get24Data(&base, &rowBytes);
  EXPECT_EQ(base, nullptr);
  EXPECT_NE(loggedInfo().find("non-color24"), std::string::npos);
}

TEST(PixMap, TurningAndCopies) {
  auto pm = make({0, 0, 10, 20, 0, 0});
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 10; ++x) pm->setPixel(x, y, (x + 2 * y) % 3 == 0);
  // Angles are in hundredths of a degree, so 9000 is a quarter turn, which swaps width and height,
  // and two of them must equal one of 18000.
  std::unique_ptr<oPixMap> q(oRotatePixMap(pm.get(), 9000));
  EXPECT_EQ(q->portWidth, 20);
  EXPECT_EQ(q->portHeight, 10);
  std::unique_ptr<oPixMap> qq(oRotatePixMap(q.get(), 9000));
  std::unique_ptr<oPixMap> h(oRotatePixMap(pm.get(), 18000));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(qq->rawPixel(x, y), h->rawPixel(x, y));
  // Colourised onto a port: set pixels in fore, clear ones transparent.
  cairo_surface_t* s = whiteSurface(40, 40);
  {
    oNativePort port(s, oZone{0, 0, 40, 40, 0, 0}, 16, 0, 0);
    oZone grey{0, 0, 40, 40, 0, 0};
    const oColor g{50, 50, 50, 255};
    port.paintZone(&grey, &g);
    port.restoreColorize(5, 5, pm.get(), &oBlue, nullptr);
    EXPECT_TRUE(pixelAt(s, 5, 5) == oBlue);    // (0, 0) is set
    EXPECT_TRUE(pixelAt(s, 6, 5) == g);        // (1, 0) is clear
    auto back = make({0, 0, 10, 20, 0, 0});
    port.savePix(5, 5, back.get());
    // The receiving pixmap was made with layout 0, yet after savePix it holds the port's blue as a
    // full colour value.
    EXPECT_EQ(back->rawPixel(0, 0), 0x0000FFu);
    mResetThePort();
  }
  cairo_surface_destroy(s);
}

TEST(PixMap, PurgeableRegistryEvictsTheOldest) {
  auto a = make({0, 0, 10, 10, 0, 0}, 0x8000), b = make({0, 0, 10, 10, 0, 0}, 0x8000);
  // Room for one and a half pixmaps: the first fits, and releasing the second pushes the first
  // out.
  oSetPixMapBudget(a->bytes() + a->bytes() / 2);
  a->purgeable();
  EXPECT_FALSE(a->isPurged());
  b->purgeable();
  EXPECT_TRUE(a->isPurged());
  EXPECT_FALSE(b->isPurged());
  oZone z{0, 0, 5, 5, 0, 0};
  a->paintZone(&z, &oRed);  // harmless while purged
  // True means that the pixels had to be made again, so the second call answers false. The new
  // pixels are white, which shows that the red paint was dropped.
  EXPECT_TRUE(a->realloc());
  EXPECT_FALSE(a->realloc());
  EXPECT_EQ(a->rawPixel(0, 0), 0xFFFFFFu);
  b->unpurgeable();
  EXPECT_EQ(oPurgeablePixMapBytes(), 0);
  // The budget holds for the whole process, so the limit is lifted for the tests that follow.
  oSetPixMapBudget(INT64_MAX);
  mResetThePort();
}

TEST(PixMap, TryPixMapMakesScreenPixmaps) {
  oZone small{0, 0, 4, 4, 0, 0};
  std::unique_ptr<oPixMap> ok(oTryPixMap(&small));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->layout & kConfScreen, kConfScreen);
}
