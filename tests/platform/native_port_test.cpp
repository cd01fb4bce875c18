/*
 * Draws through an oNativePort onto small white cairo surfaces and checks the result pixel by
 * pixel. Most port tests build a Canvas, issue drawing calls, and compare the set of non-white
 * pixels with a set built by rect, by a second Canvas or by a pattern test; turned strings and
 * integral signs are also held against stored PNG files. The Graphics tests cover highlight
 * colours, regions and the screen change hooks. Graphics hooks, application resources and the
 * current port are global, so the tests that touch them put them back before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/assertion_log.h"
#include "core/resources.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/native_port.h"
#include "test_fonts_env.h"
#include "typeset/display_metrics.h"

namespace {
using Pixels = std::set<std::pair<int32_t, int32_t>>;

// A 100 x 100 white port whose port coordinates are the surface's.
struct Canvas {
  // Must stay declared before port: members are initialised in declaration order, and the port is
  // built on this surface.
  cairo_surface_t* surface = whiteSurface(100, 100);
  oNativePort port{surface, oZone{0, 0, 100, 100, 0, 0}, 16, 0, 0};
  // Members are destroyed after this body, so the port still exists when the current port is
  // reset.
  ~Canvas() {
    mResetThePort();
    cairo_surface_destroy(surface);
  }
  // Whatever is not exactly white counts as ink, faint antialiased edges included; white drawn on
  // white cannot be seen this way.
  Pixels inked() {
    Pixels out;
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 100; ++x)
        if (!(pixelAt(surface, x, y) == oWhite)) out.insert({x, y});
    return out;
  }
  std::vector<uint8_t> bytes() {
    cairo_surface_flush(surface);
    const uint8_t* d = cairo_image_surface_get_data(surface);
    return std::vector<uint8_t>(d, d + 100 * cairo_image_surface_get_stride(surface));
  }
};

// Right and bottom edges are left out: rect(10, 10, 32, 12) is columns 10 to 31 and rows 10 to 11.
Pixels rect(int32_t l, int32_t t, int32_t r, int32_t b) {
  Pixels out;
  for (int32_t y = t; y < b; ++y)
    for (int32_t x = l; x < r; ++x) out.insert({x, y});
  return out;
}

// The pattern is 8 rows of one byte, leftmost pixel in the highest bit, and repeats from the
// surface's origin rather than from the start of a line. For x = 9 the mask is 0x80 >> 1 = 0x40.
bool patternSet(const uint8_t* pat, int32_t x, int32_t y) {
  return pat[y & 7] & (0x80 >> (x & 7));
}
}  // namespace

TEST(NativePort, PenHangsRightAndBelow) {
  Canvas c;
  c.port.startLine(2);
  c.port.moveTo(10, 10);
  c.port.lineTo(30, 10);
  c.port.endLine();
  // The pen's top-left corner follows the line, so at the end point 30 a pen of 2 still covers
  // columns 30 and 31, which puts the right edge at 32.
  EXPECT_EQ(c.inked(), rect(10, 10, 32, 12));
  Canvas d;
  d.port.startLine(3);
  d.port.dotAt(50, 60);
  EXPECT_EQ(d.inked(), rect(50, 60, 53, 63));
}

TEST(NativePort, StyledLinesUseTheirDirectionsPattern) {
  struct Case {
    // A flat line takes hordash and a steep one verdash; the 7,7 case pins the tie to hordash.
    int32_t h, v;
    const uint8_t* pattern;
  } cases[] = {{10, 3, hordash}, {3, 10, verdash}, {7, 7, hordash}};
  for (const Case& k : cases) {
    Canvas solid, dashed;
    solid.port.startLine(1);
    solid.port.moveTo(0, 0);
    solid.port.lineTo(k.h, k.v);
    dashed.port.startDeluxeLine(1, &oBlack, kLineDashed, 1);
    dashed.port.moveTo(0, 0);
    dashed.port.lineTo(k.h, k.v);
    Pixels expected;
    // The dashed line must be the solid line with the pattern's clear bits knocked out, so the
    // expected pixels come from the solid drawing and not from a second line algorithm.
    for (auto [x, y] : solid.inked())
      if (patternSet(k.pattern, x, y)) expected.insert({x, y});
    EXPECT_EQ(dashed.inked(), expected) << k.h << "," << k.v;
    // Two empty sets would compare equal, so this keeps the check above from passing on nothing.
    EXPECT_FALSE(expected.empty());
  }
}

TEST(NativePort, FramesStayInsideAndNothingDrawsNothing) {
  Canvas c;
  oZone z{10, 10, 20, 16, 0, 0};
  // A frame of width 0 and a polygon without a colour must both leave the surface white.
  c.port.frameZone(&z, 0, &oBlack, kLineSolid, 1);
  oPoint tri[3] = {{0, 0}, {50, 0}, {0, 50}};
  c.port.paintPolygon(3, tri, nullptr, 1, 0, 0);
  EXPECT_TRUE(c.inked().empty());
  c.port.frameZone(&z, 2, &oBlack, kLineSolid, 1);
  // A frame of width 2 grows inwards: the outer edge stays at the zone 10,10,20,16 and the hole is
  // 12,12,18,14.
  Pixels expected = rect(10, 10, 20, 16);
  for (auto p : rect(12, 12, 18, 14)) expected.erase(p);
  EXPECT_EQ(c.inked(), expected);
}

TEST(NativePort, TransferModesOfPolygons) {
  Canvas c;
  const oColor grey{100, 100, 100, 255};
  oZone all{0, 0, 100, 100, 0, 0};
  // The grey ground is what makes mode 3 visible, as white blended over white would change
  // nothing.
  c.port.paintZone(&all, &grey);
  oPoint square[4] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}};
  c.port.paintPolygon(4, square, &oRed, 2, 0, 0);
  // Under mode 2 red keeps the ground's 100 in its own channel and takes green and blue down to 0.
  EXPECT_TRUE(pixelAt(c.surface, 20, 20) == (oColor{100, 0, 0, 255}));
  EXPECT_TRUE(pixelAt(c.surface, 5, 5) == grey);
  oPoint blend[4] = {{50, 50}, {60, 50}, {60, 60}, {50, 60}};
  c.port.paintPolygon(4, blend, &oWhite, 3, 0, 0);
  // 216 lies three quarters of the way from the grey to white: 100 + 155 * 3 / 4 = 216.25.
  EXPECT_TRUE(pixelAt(c.surface, 55, 55) == (oColor{216, 216, 216, 255}));
  // A polygon covers the pixels whose centres lie inside.
  Canvas d;
  // The first and last centres inside are 10.5 and 39.5, so the square fills 30 x 30 pixels and
  // column 40 stays white.
  d.port.paintPolygon(4, square, &oBlack, 1, 0, 0);
  EXPECT_EQ(d.inked(), rect(10, 10, 40, 40));
}

TEST(NativePort, MonochromeColours) {
  const oColor grey{128, 128, 128, 255};
  EXPECT_EQ(mMonoLineColorOf(&grey), 1);
  EXPECT_EQ(mMonoLineColorOf(&oWhite), 2);
  EXPECT_EQ(fillStyle(&oBlue), 0);
  EXPECT_EQ(fillStyle(&oWhite), 4);
}

TEST(NativePort, ColoursClipAndCurrentPort) {
  Canvas c;
  c.port.setColors(&oRed, &oBlue);
  // Null does not mean "keep": it replaces the red and blue just set with black on white.
  c.port.setColors(nullptr, nullptr);
  EXPECT_TRUE(c.port.color == oBlack);
  EXPECT_TRUE(c.port.backColor == oWhite);
  oZone all{0, 0, 100, 100, 0, 0};
  c.port.paintZone(&all, &oBlack);  // makes the port current
  EXPECT_EQ(oCurrentPort(), &c.port);
  // Reaches past the port on the left and at the bottom, so the clip has to be cut to 0,50,30,100.
  oZone part{-20, 50, 30, 200, 0, 0};
  c.port.clipToZone(&part);
  // Changing the clip drops the current port, so the next drawing call has to set the port up
  // again.
  EXPECT_EQ(oCurrentPort(), nullptr);
  EXPECT_EQ(c.port.clipZone.left, 0);
  EXPECT_EQ(c.port.clipZone.bottom, 100);
  // Asks for the whole port to be erased, yet only the clipped corner may turn white.
  c.port.eraseZone(&all);
  Pixels expected = rect(0, 0, 100, 100);
  for (auto q : rect(0, 50, 30, 100)) expected.erase(q);
  EXPECT_EQ(c.inked(), expected);
  // A clip that misses the port altogether has to be survived by a drawing call; null then brings
  // back the full port.
  oZone outside{200, 200, 300, 300, 0, 0};
  c.port.clipToZone(&outside);
  c.port.eraseZone(&all);
  c.port.clipToZone(nullptr);
  EXPECT_EQ(c.port.clipZone.right, 100);
}

TEST(NativePort, OriginMovesDrawing) {
  cairo_surface_t* s = whiteSurface(100, 100);
  {
    // The port is 50 x 50 with its origin at 30,40, so its point 0,0 lands on the surface's pixel
    // 30,40.
    oNativePort port(s, oZone{0, 0, 50, 50, 0, 0}, 16, 30, 40);
    oZone z{0, 0, 2, 2, 0, 0};
    port.paintZone(&z, &oBlack);
    // Painting made this local port the current one; the reset must come before the block ends and
    // the port is destroyed.
    mResetThePort();
  }
  EXPECT_TRUE(pixelAt(s, 30, 40) == oBlack);
  EXPECT_TRUE(pixelAt(s, 0, 0) == oWhite);
  cairo_surface_destroy(s);
}

TEST(NativePort, SymbolFAtFourteenPointsHasATrailingBlank) {
  for (int16_t size : {12, 14}) {
    Canvas c;
    oFontID id{SymbolID, size, 0};
    const int32_t font = oGetFontIndex(&id, size);
    const oColor green{0, 255, 0, 255};
    // The green background shows how far the string's box reaches, blank included, which the
    // glyph's own ink could not tell.
    c.port.setColors(nullptr, &green);
    c.port.drawDeluxeString("f", font, 10, 50, &oBlack, 0);
    int32_t right = 0;
    // Keeps one past the rightmost pure green column, so it can be compared with the start 10 plus
    // a width.
    for (auto [x, y] : c.inked())
      if (pixelAt(c.surface, x, y) == green) right = std::max(right, x + 1);
    // At 14 points the box must be as wide as "f " although only "f" was drawn; at 12 it is the
    // plain width.
    const int32_t width = c.port.stringWidth(size == 14 ? "f " : "f", font);
    EXPECT_EQ(right, 10 + width) << size;
  }
}

TEST(NativePort, TextIsDrawnInItsColourAtItsBaseline) {
  Canvas c;
  const int32_t font = oGetDefaultFont('t');
  c.port.drawDeluxeString("H", font, 10, 50, &oRed, 1);
  Pixels ink = c.inked();
  ASSERT_FALSE(ink.empty());
  int32_t bottom = 0, darkest = 255;
  for (auto [x, y] : ink) {
    bottom = std::max(bottom, y);
    const oColor p = pixelAt(c.surface, x, y);
    EXPECT_EQ(p.red, 255);  // red over white at any coverage
    EXPECT_EQ(p.green, p.blue);
    darkest = std::min<int32_t>(darkest, p.green);
  }
  // Row 49 is the last row above baseline 50.
  EXPECT_EQ(bottom, 49);  // "H" sits on the baseline
  // Requires at least one pixel of nearly full coverage, so a faint smear of the right hue does
  // not pass.
  EXPECT_LT(darkest, 64);
}

TEST(NativePort, PictureResources) {
  // The three values fit 800 + (code - 0x3000) / 16: 0x3010 gives 800 + 1, and 0x4000 gives 800 +
  // 4096 / 16 = 1056. The low four bits do not matter, as 0x3005 shows.
  EXPECT_EQ(oPictureResourceId(0x3005), 800);
  EXPECT_EQ(oPictureResourceId(0x3010), 801);
  EXPECT_EQ(oPictureResourceId(0x4000), 1056);
}

TEST(NativePort, IntegralSignsRepeatAtTheirStep) {
  Canvas one, two;
  oZone z{10, 10, 22, 50, 0, 0};
  two.port.integralSign(&z, 20, 2, 0, 3, 0);
  one.port.integralSign(&z, 20, 1, 0, 3, 0);
  // Rebuilds the pair by hand, with a single sign in the zone and another 20 further right.
  oZone next = z;
  oOffsetZone(&next, 20, 0);
  one.port.integralSign(&next, 20, 1, 0, 3, 0);
  EXPECT_EQ(two.inked(), one.inked());
  EXPECT_FALSE(two.inked().empty());
  // The contour oval spans both signs, inset by step / 8 at either end.
  Canvas ring;
  ring.port.integralSign(&z, 20, 2, 1, 3, 0);
  const Pixels signs = two.inked();
  // Only ink that the bare signs lack is measured, which isolates the oval. With 20 / 8 = 2 in
  // whole numbers, it must run from 10 + 2 = 12 to 22 + 20 - 2 = 40.
  int32_t left = 100, right = 0;
  for (auto p : ring.inked())
    if (!signs.count(p)) {
      left = std::min(left, p.first);
      right = std::max(right, p.first + 1);
    }
  EXPECT_EQ(left, z.left + 20 / 8);
  EXPECT_EQ(right, z.right + 20 - 20 / 8);
}

TEST(NativePort, TurnedMasks) {
  cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, 10, 20);
  uint8_t* d = cairo_image_surface_get_data(m);
  const int32_t stride = cairo_image_surface_get_stride(m);
  // Each pixel gets its own value, since y stays below 20 and the largest is 9 * 20 + 19 = 199; a
  // misplaced pixel therefore shows. The 0 occurs only at the top left.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 10; ++x) d[y * stride + x] = static_cast<uint8_t>(x * 20 + y);
  // Cairo has to be told about bytes written straight into its buffer before it uses the surface
  // again.
  cairo_surface_mark_dirty(m);
  // Angles are hundredths of a degree: 9000 is a quarter turn and swaps width and height, and two
  // of them must equal one turn of 18000.
  cairo_surface_t* q = oRotateMask(m, 9000);
  EXPECT_EQ(cairo_image_surface_get_width(q), 20);
  EXPECT_EQ(cairo_image_surface_get_height(q), 10);
  cairo_surface_t* qq = oRotateMask(q, 9000);
  cairo_surface_t* h = oRotateMask(m, 18000);
  const int32_t s2 = cairo_image_surface_get_stride(qq);
  EXPECT_EQ(0, std::memcmp(cairo_image_surface_get_data(qq), cairo_image_surface_get_data(h),
                           static_cast<size_t>(s2) * 20));
  // (h, v) -> (v, -h): the top-left pixel goes to the bottom-left.
  EXPECT_EQ(cairo_image_surface_get_data(q)[9 * cairo_image_surface_get_stride(q) + 0], 0);
  for (cairo_surface_t* s : {m, q, qq, h}) cairo_surface_destroy(s);
}

TEST(Graphics, BackgroundAndHighlight) {
  mSetBack(&oWhite);
  EXPECT_TRUE(mCurrentHighlight == mHighlightColor);
  // One step of red separates the two results, while the full blue of a does not earn it a black
  // highlight.
  const oColor a{100, 100, 255, 255}, b{101, 100, 0, 255};
  mSetBack(&a);
  EXPECT_TRUE(mCurrentHighlight == oWhite);
  mSetBack(&b);
  EXPECT_TRUE(mCurrentHighlight == oBlack);
}

// A theme's selection colour made for white text becomes one black text reads on: as light as
// the fixed highlight and of the same hue; a light colour stays.
TEST(Graphics, ThemeHighlightIsMadeLight) {
  // Rec. 709 weights applied to the raw channel values. The fixed highlight comes to about 209, so
  // a lightened colour must land between about 208 and 250.
  auto luma = [](const oColor& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; };
  const double light = luma(oColor{181, 213, 255, 255});
  const oColor dark[] = {{74, 144, 217, 255}, {0, 0, 128, 255}, {0, 0, 0, 255}, {200, 40, 40, 255}};
  for (const oColor& c : dark) {
    const oColor h = oLightHighlight(c);
    EXPECT_GE(luma(h), light - 1) << int(c.red) << " " << int(c.green) << " " << int(c.blue);
    EXPECT_LT(luma(h), 250) << "not washed out to white";
    // The channels keep their order: the hue is the theme's.
    EXPECT_EQ(c.red < c.green, h.red < h.green);
    EXPECT_EQ(c.green < c.blue, h.green < h.blue);
  }
  // The first colour sits exactly at the limit and the other two above it; all must come back
  // unchanged.
  for (const oColor& c : {oColor{181, 213, 255, 255}, oColor{255, 255, 160, 255}, oWhite})
    EXPECT_TRUE(oLightHighlight(c) == c);
}

TEST(Graphics, RegionsAndEraseAreas) {
  oZone a{0, 0, 10, 10, 0, 0}, b{5, 5, 15, 15, 0, 0};
  void* r = oNewRegion(&a);
  void* copy = oDuplicateRegion(r);
  // Applying the same exclusive-or twice restores the region, so r must first differ from its copy
  // and then match it again.
  oXorRegion(r, &b);
  EXPECT_FALSE(oEqualRegion(r, copy));
  oXorRegion(r, &b);
  EXPECT_TRUE(oEqualRegion(r, copy));
  oOffsetRegion(copy, 20, 20);
  Canvas c;
  c.port.eraseArea(copy);  // white on white: nothing
  EXPECT_TRUE(c.inked().empty());
  // Erasing uses the port's background colour; black makes the erased area visible, here the
  // square moved by 20,20.
  c.port.setColors(nullptr, &oBlack);
  c.port.eraseArea(copy);
  EXPECT_EQ(c.inked(), rect(20, 20, 30, 30));
  oDisposeRegion(r);
  oDisposeEraseArea(copy);
}

TEST(Graphics, ScreenChangeInvalidatesPixmapsOnlyWhenTheMonitorChanged) {
  int32_t monitor = 0, invalidated = 0;
  // The hooks capture locals by reference, so they must be replaced before the test returns.
  oGraphics().monitorId = [&] { return monitor; };
  oGraphics().invalidatePixMaps = [&] { ++invalidated; };
  mCheckScreenDepth();
  mCheckScreenDepth();
  EXPECT_EQ(invalidated, 0);
  monitor = 1;
  mCheckScreenDepth();
  mCheckScreenDepth();
  EXPECT_EQ(invalidated, 1);
  // Goes back to monitor 0 while the hooks still answer, so the remembered monitor ends as the
  // test began. This change comes after the count was checked.
  monitor = 0;
  mCheckScreenDepth();
  oGraphics() = oGraphicsHooks{};
  EXPECT_EQ(oScreenDepth, 24);
}

namespace {
// Compares a surface with a golden PNG of tests/fixtures/platform; QUANTORA_UPDATE_GOLDENS=1
// writes the golden instead.
void expectGolden(cairo_surface_t* s, const std::string& name) {
  const std::string path = std::string(QUANTORA_FIXTURES) + "/platform/" + name;
  // Only the variable's presence is tested, so any value, even 0, writes the file and skips the
  // comparison.
  if (std::getenv("QUANTORA_UPDATE_GOLDENS")) {
    ASSERT_EQ(cairo_surface_write_to_png(s, path.c_str()), CAIRO_STATUS_SUCCESS);
    return;
  }
  cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << path;
  const int32_t w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // Sizes are settled first because the loop reads both surfaces with the same coordinates. A
  // failed ASSERT leaves this helper only, not the calling test.
  ASSERT_EQ(cairo_image_surface_get_width(golden), w);
  ASSERT_EQ(cairo_image_surface_get_height(golden), h);
  int32_t differing = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (!(pixelAt(s, x, y) == pixelAt(golden, x, y))) ++differing;
  EXPECT_EQ(differing, 0) << name;
  cairo_surface_destroy(golden);
}
}  // namespace

TEST(NativePort, TurnedStringsAndIntegralsMatchTheirGoldens) {
  Canvas c;
  const int32_t font = oGetDefaultFont('t');
  // The anchors leave each string room to run: upwards from 90, downwards from 10, and leftwards
  // from 95.
  c.port.drawRotatedString("Turn 90", font, 20, 90, &oBlack, 1, 9000);
  c.port.drawRotatedString("Turn -90", font, 40, 10, &oBlue, 1, -9000);
  c.port.drawRotatedString("Upside", font, 95, 60, &oRed, 1, 18000);
  expectGolden(c.surface, "turned_strings.png");
  Canvas i;
  oZone upright{5, 5, 17, 45, 0, 0}, lying{20, 60, 90, 75, 0, 0};
  i.port.integralSign(&upright, 14, 2, 3, 3, 0);
  i.port.integralSign(&lying, 14, 1, 16, 3, 9000);
  expectGolden(i.surface, "integral_signs.png");
}

TEST(NativePort, TurnedStringIsTheUprightOneTurned) {
  // Drawn at 18000 about (40, 50), the ink is the upright ink turned about that point.
  const int32_t font = oGetDefaultFont('h');
  // Here up receives the string turned by 18000, and down the plain one.
  Canvas up, down;
  up.port.drawRotatedString("Fg", font, 40, 50, &oBlack, 1, 18000);
  down.port.drawDeluxeString("Fg", font, 40, 50, &oBlack, 1);
  // The turned string is a colourised pixmap: compare the set of dark pixels.
  Pixels turnedDark, uprightDark;
  for (auto [x, y] : up.inked())
    if (pixelAt(up.surface, x, y).red < 128) turnedDark.insert({x, y});
  // Pixel x covers x to x + 1, so turning it about 40 gives 79 - x, not 80 - x: column 40 lands on
  // 39, and row 49 on 50.
  for (auto [x, y] : down.inked())
    if (pixelAt(down.surface, x, y).red < 128) uprightDark.insert({2 * 40 - 1 - x, 2 * 50 - 1 - y});
  EXPECT_EQ(turnedDark, uprightDark);
}

// A picture drawn at its own size is its file on white; a zone twice as large takes the
// double-size file rather than magnifying the small one.
TEST(NativePort, PicturesTakeTheirDoubleSizeFileForLargerZones) {
  // The resources are shared by the whole program, so they are emptied before loading and again at
  // the end.
  oAppResources().Clear();
  oAppResources().Load(oDefaultResourceFolder() + "/pictures.rsrc");
  const int32_t assumption = 14736;  // a 16-pixel statement icon
  int32_t w = 0, h = 0;
  ASSERT_TRUE(oGetImageSize(assumption, &w, &h));
  EXPECT_EQ(w, 16);
  for (const int32_t size : {16, 32}) {
    SCOPED_TRACE(size);
    cairo_surface_t* file = cairo_image_surface_create_from_png(oPictureFile(assumption, size > 16).c_str());
    ASSERT_EQ(cairo_image_surface_get_width(file), size);
    // The file is composed over white first, since the port draws onto a white surface and
    // transparent parts must match too.
    cairo_surface_t* expected = whiteSurface(size, size);
    cairo_t* cr = cairo_create(expected);
    cairo_set_source_surface(cr, file, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    Canvas c;
    const oZone z{10, 20, 10 + size, 20 + size, 0, 0};
    c.port.stretchImage(assumption, &z);
    int32_t differing = 0;
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x)
        differing += !(pixelAt(c.surface, 10 + x, 20 + y) == pixelAt(expected, x, y));
    EXPECT_EQ(differing, 0);
    for (auto [x, y] : c.inked()) EXPECT_TRUE(x >= 10 && x < 10 + size && y >= 20 && y < 20 + size);
    cairo_surface_destroy(expected);
    cairo_surface_destroy(file);
  }
  oAppResources().Clear();
}

TEST(NativePort, IconsScaleIntoTheirZoneWithoutReadingPastTheirBits) {
  // A 32 x 32 icon whose left half is set; its data is exactly 128 bytes.
  std::string text = "== ICON 5\n";
  for (int row = 0; row < 32; ++row) text += "FFFF0000\n";
  text += "== SICN 1\n";
  // Sub-icon 0 is blank and sub-icon 1 has only its leftmost column set, so drawing the wrong one
  // shows at once.
  for (int sub = 0; sub < 2; ++sub)
    for (int row = 0; row < 16; ++row) text += sub == 1 ? "8000\n" : "0000\n";
  oAppResources().LoadText(text, "icons");
  Canvas c;
  oZone big{0, 0, 64, 64, 0, 0};
  c.port.drawImage(0x1005, &big, &oBlack, &oWhite, 0);
  // Doubling turns the 16 set columns into 32 and the 32 rows into 64.
  EXPECT_EQ(c.inked(), rect(0, 0, 32, 64));
  Canvas s;
  oZone small{10, 10, 26, 26, 0, 0};
  s.port.drawImage(0x2011, &small, &oRed, nullptr, 1);  // family 1, sub-icon 1
  EXPECT_EQ(s.inked(), rect(10, 10, 11, 26));
  // Clears earlier messages, so the two found below can only come from the draws of an icon and a
  // picture that were not loaded.
  oResetAssertionLog();
  s.port.drawImage(0x1009, &small, &oRed, nullptr, 1);
  s.port.drawImage(0x3005, &small, &oRed, nullptr, 1);
  const std::string log = loggedInfo();
  EXPECT_NE(log.find("No ICON"), std::string::npos);
  EXPECT_NE(log.find("No PICT d"), std::string::npos);
  oAppResources().Clear();
}
