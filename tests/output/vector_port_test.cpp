// The vector port against the pixel port: each drawing operation, drawn by both at a printer's
// scale, inks the same places (within two pixels: the pixel port's edges are hard, the vector
// port's antialiased). The same drawing on a PostScript surface, rendered by Ghostscript,
// shows it too, with its text as text in an embedded font.
#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo-ps.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/resources.h"
#include "output/vector_port.h"
#include "picture_support.h"
#include "platform/fonts.h"
#include "platform/native_port.h"
#include "platform/pixmap.h"
#include "test_fonts_env.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"

namespace {

// Each drawing is a closure that runs once through the pixel port and once through the vector
// port, on white surfaces of equal size. Both surfaces are reduced to masks of inked pixels, and
// the masks are compared in both directions. The masks have a fixed width and height, so a surface
// handed to the comparison must be kW by kH. The remaining tests draw through the vector port into
// PostScript or PDF files, then read the text back with command line tools. 67 is 16 points at 300
// dots per inch, 66.7 rounded.
constexpr int32_t kW = 400, kH = 240, kSixteen = 67;  // 300 dots per inch

using Drawing = std::function<void(oGraphPort*)>;

// The inked pixels (grey below 128) of a surface.
std::vector<bool> Ink(cairo_surface_t* s) {
  // cairo may hold back drawing, so the surface is flushed before its memory is read directly.
  cairo_surface_flush(s);
  std::vector<bool> ink(static_cast<size_t>(kW) * kH);
  const uint8_t* d = cairo_image_surface_get_data(s);
  const int32_t stride = cairo_image_surface_get_stride(s);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      // The stride counts bytes and may include padding, so the row is found in bytes before the
      // cast to 32-bit pixels.
      const uint32_t px = reinterpret_cast<const uint32_t*>(d + static_cast<ptrdiff_t>(y) * stride)[x];
      const int32_t grey = (((px >> 16) & 255) + ((px >> 8) & 255) + (px & 255)) / 3;
      // The plain average makes pure red 255 / 3 = 85, which counts as ink; the red curve below
      // relies on that.
      ink[static_cast<size_t>(y) * kW + x] = grey < 128;
    }
  return ink;
}

// The share of the inked pixels of both that have no ink of the other within two pixels, and
// the number inked by a.
double Lonely(const std::vector<bool>& a, const std::vector<bool>& b, int32_t* inkedA) {
  // Searches the 5 by 5 square around the point. The bounds are tested before the index, so near
  // an edge the square is simply cut off.
  auto near = [](const std::vector<bool>& ink, int32_t x, int32_t y) {
    for (int32_t dy = -2; dy <= 2; ++dy)
      for (int32_t dx = -2; dx <= 2; ++dx) {
        const int32_t u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < kW && v < kH && ink[static_cast<size_t>(v) * kW + u]) return true;
      }
    return false;
  };
  int32_t lonely = 0, total = 0;
  *inkedA = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const size_t i = static_cast<size_t>(y) * kW + x;
      // A pixel inked in both masks adds two to the total, once from each side. With 100 inked
      // pixels in each and 4 of them lonely, the share is 4 / 200 = 0.02.
      if (a[i]) ++*inkedA, ++total, lonely += !near(b, x, y);
      if (b[i]) ++total, lonely += !near(a, x, y);
    }
  // Two blank masks give 0, the same as perfect agreement, so a caller has to check the ink counts
  // as well.
  return total ? static_cast<double>(lonely) / total : 0;
}

// A new RGB24 surface starts out black, which would count as ink everywhere, hence the white
// paint. The caller owns the surface and destroys it.
cairo_surface_t* White() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// The inner block ends the port's life before the pixels are read and the surface is destroyed;
// mResetThePort runs while the port still exists.
std::vector<bool> ByPixelPort(const Drawing& draw) {
  cairo_surface_t* s = White();
  {
    oNativePort port(s, oZone{0, 0, kW, kH, 0, 0}, kSixteen, 0, 0);
    port.setColors(&oBlack, &oWhite);
    draw(&port);
    mResetThePort();
  }
  std::vector<bool> ink = Ink(s);
  cairo_surface_destroy(s);
  return ink;
}

// This port draws through a cairo context instead of the surface itself, so the context must
// outlive the port. It is released before the ink is read.
std::vector<bool> ByVectorPort(const Drawing& draw) {
  cairo_surface_t* s = White();
  cairo_t* cr = cairo_create(s);
  {
    oVectorPort port(cr, oZone{0, 0, kW, kH, 0, 0}, kSixteen);
    port.setColors(&oBlack, &oWhite);
    draw(&port);
    mResetThePort();
  }
  cairo_destroy(cr);
  std::vector<bool> ink = Ink(s);
  cairo_surface_destroy(s);
  return ink;
}

int32_t Font(int16_t family, int16_t size) {
  oFontID id{family, size, 0};
  return oGetFontIndex(&id, size);
}

// The first point only places the pen and each later one draws a segment, so three points make two
// joined segments and a single point draws none.
void Line(oGraphPort* p, int32_t w, oLineStyle style, std::initializer_list<oPoint> pts) {
  p->startDeluxeLine(w, &oBlack, style, 1);
  bool first = true;
  for (const oPoint& q : pts) {
    if (first) p->moveTo(q.h, q.v); else p->lineTo(q.h, q.v);
    first = false;
  }
  p->endLine();
}

class VectorPortTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The static local runs its initializer once per process, so repeating the suite does not load
    // the resources again. The returned true only gives the static a value.
    static const bool resources = [] {
      mInitResources();
      return true;
    }();
    (void)resources;
  }
};

TEST_F(VectorPortTest, InksWhereThePixelPortInks) {
  // The drawings capture these font indexes by reference, which holds because they run only inside
  // this test.
  const int32_t times = Font(TimesID, 24), symbol = Font(Metrics.style.oSymbolID, 24);
  const struct {
    const char* name;
    Drawing draw;
  } cases[] = {
      {"text", [&](oGraphPort* p) { p->drawString("Quantora prints x = a + b", times, 10, 100); }},
      {"symbol text", [&](oGraphPort* p) { p->drawString("abgpS", symbol, 10, 100); }},
      {"opaque text on grey",
       [&](oGraphPort* p) {
         const oZone z{0, 0, kW, kH, 0, 0};
         p->paintZone(&z, &oDkGray);
         p->drawDeluxeString("cells", times, 20, 120, &oBlack, 0);
       }},
      {"rules", [](oGraphPort* p) {
         Line(p, 3, kLineSolid, {{10, 10}, {390, 10}});
         Line(p, 5, kLineSolid, {{20, 30}, {20, 220}, {300, 220}});
         Line(p, 4, kLineSolid, {{40, 40}, {380, 200}});
       }},
      {"curve", [](oGraphPort* p) {
         p->startDeluxeLine(3, &oRed, kLineSolid, 1);
         p->moveTo(0, 120);
         // Steps of three take x from 0 to 399 in 134 points, and y stays between 30 and 210,
         // inside the surface.
         for (int32_t x = 0; x < kW; x += 3) p->lineTo(x, 120 + static_cast<int32_t>(90 * std::sin(x / 40.0)));
         p->endLine();
       }},
      {"frame and circle", [](oGraphPort* p) {
         const oZone f{10, 10, 390, 230, 0, 0}, c{100, 50, 300, 190, 0, 0};
         p->frameZone(&f, 6, &oBlack, kLineSolid, 1);
         p->paintCircle(&c);
       }},
      {"horns", [](oGraphPort* p) {
         for (int32_t q = 1; q <= 4; ++q)
           for (uint8_t lying = 0; lying <= 1; ++lying) {
             // Eight cells, four across and two down. The last, q = 4 and lying = 1, spans 295 to
             // 375 by 125 to 225, so none leaves the surface or overlaps another.
             const oZone z{10 + (q - 1) * 95, 10 + lying * 115, 90 + (q - 1) * 95, 110 + lying * 115, 0, 0};
             p->paintHorn(&z, 12, q, lying);
           }
       }},
      {"integral signs", [](oGraphPort* p) {
         const oZone z{20, 20, 80, 220, 0, 0};
         p->integralSign(&z, 70, 2, 1, 12, 0);
         const oZone t{200, 100, 380, 160, 0, 0};
         p->integralSign(&t, 60, 1, 16, 10, 9000);
       }},
      {"icon picture", [](oGraphPort* p) {
         // The zone is 67 pixels square, the same as kSixteen.
         const oZone z{50, 50, 117, 117, 0, 0};
         p->drawImage(0x3480, &z, &oBlack, &oWhite, 1);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<bool> pixel = ByPixelPort(c.draw), vector = ByVectorPort(c.draw);
    int32_t inked = 0, vectorInk = 0;
    const double lonely = Lonely(pixel, vector, &inked);
    // The share is the same in either order, so this call is made only for the vector port's ink
    // count.
    Lonely(vector, pixel, &vectorInk);
    // Without these minimums, a drawing that left both surfaces blank would pass with a share of
    // 0.
    EXPECT_GT(inked, 200);
    EXPECT_GT(vectorInk, 200);
    EXPECT_LT(lonely, 0.02);
  }
  // The comparison sees a rule moved by three pixels.
  const Drawing rule = [](oGraphPort* p) { Line(p, 3, kLineSolid, {{10, 10}, {390, 10}, {390, 200}}); };
  // Three rows moved down by three leave one row in three of each rule beyond the two-pixel reach,
  // a share of about 0.33, well over the 0.2 asked for.
  const Drawing moved = [](oGraphPort* p) { Line(p, 3, kLineSolid, {{13, 13}, {393, 13}, {393, 203}}); };
  int32_t inked = 0;
  EXPECT_GT(Lonely(ByPixelPort(rule), ByVectorPort(moved), &inked), 0.2);
}

// Drawing outside the clip is left out: the text of a hidden line is not in the document.
TEST_F(VectorPortTest, TextOutsideTheClipIsLeftOut) {
  const std::string dir = ScratchFolder("vector_clip");
  const std::string pdf = dir + "/clip.pdf";
  const int32_t times = Font(TimesID, 24);
#if defined(__SANITIZE_ADDRESS__)
  // cairo's PostScript surface keeps a record of each font subset it writes past its own end:
  // the library's, not ours.
  __lsan::ScopedDisabler cairoKeepsSubsets;
#endif
  cairo_surface_t* s = cairo_ps_surface_create((dir + "/clip.ps").c_str(), kW, kH);
  cairo_t* cr = cairo_create(s);
  {
    // A PostScript surface is measured in points, so sixteen is 16 here and not 67.
    oVectorPort port(cr, oZone{0, 0, kW, kH, 0, 0}, 16);
    const oZone top{0, 0, kW, 100, 0, 0};
    // The clip covers heights 0 to 100: the baseline at 50 lies inside it, the one at 180 outside.
    port.clipToZone(&top);
    port.drawString("Shown", times, 10, 50);
    port.drawString("Hidden", times, 10, 180);
    // A null zone lifts the clip. "Again" is drawn at the same height as "Hidden", so its presence
    // shows that the clip, not the position, kept the other out.
    port.clipToZone(nullptr);
    port.drawString("Again", times, 200, 180);
  }
  cairo_destroy(cr);
  // Finishing writes the rest of the file, which must be complete before ps2pdf opens it. The
  // status is read while the surface still exists.
  cairo_surface_finish(s);
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  int status = 0;
  const std::string log = RunCommand("ps2pdf '" + dir + "/clip.ps' '" + pdf + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << log;
  const std::string text = RunCommand("pdftotext '" + pdf + "' - 2>&1");
  EXPECT_NE(text.find("Shown"), std::string::npos) << text;
  EXPECT_NE(text.find("Again"), std::string::npos) << text;
  EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
  const std::string fonts = RunCommand("pdffonts '" + pdf + "' 2>&1");
  // pdffonts prints the embedded and subset columns side by side, so two adjacent yes entries mark
  // an embedded subset.
  EXPECT_NE(fonts.find(" yes yes "), std::string::npos) << "the font is not embedded:\n" << fonts;
}

// Two-byte text (a typed sign outside the program's set: the multiplication sign) is text in
// the document: a reader finds and copies it.
TEST_F(VectorPortTest, TwoByteTextIsTextOfTheDocument) {
  const std::string dir = ScratchFolder("vector_two_byte");
  const std::string pdf = dir + "/two.pdf";
  const int32_t times = Font(TimesID, 24);
  cairo_surface_t* s = cairo_pdf_surface_create(pdf.c_str(), kW, kH);
  cairo_t* cr = cairo_create(s);
  {
    oVectorPort port(cr, oZone{0, 0, kW, kH, 0, 0}, 16);
    // The text is an array of 16-bit units ended by a zero.
    const uint16_t times_sign[] = {'3', 0x00D7, '4', 0};
    port.drawAsianString(times_sign, times, 10, 50, nullptr, 1, 0);
  }
  cairo_destroy(cr);
  cairo_surface_finish(s);
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  const std::string text = RunCommand("pdftotext '" + pdf + "' - 2>&1");
  // pdftotext writes UTF-8, so the sign comes back as the two bytes of U+00D7. It is found only if
  // the PDF maps the drawn glyph back to that character.
  EXPECT_NE(text.find("3\u00D74"), std::string::npos) << text;
}

}  // namespace
