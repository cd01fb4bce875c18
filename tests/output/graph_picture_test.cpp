// Pictures of graphs: their resolution by the notebook's settings, the graph's PostScript in the
// picture's PNG, and that PostScript drawn by Ghostscript on its own and on a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "notebook/notebook.h"
#include "output/graph_picture.h"
#include "output/png_codec.h"
#include "output/postscript_port.h"
#include "output/ufo.h"
#include "picture_support.h"
#include "platform/ps_fonts.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {


struct Owned {
  mUFO* u;
  ~Owned() { oDisposeUFO(u); }
  mUFO* operator->() const { return u; }
};

bool Reddish(const uint8_t* p) { return p[0] > 180 && p[1] < 120 && p[2] < 120; }

// The rows and columns of a rendered page (RGB rows, top first) where the pixel is reddish.
struct Ink {
  int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
Ink RedInk(const DecodedFrame& f) {
  Ink ink;
  for (int32_t y = 0; y < f.height; ++y)
    for (int32_t x = 0; x < f.width; ++x)
      if (Reddish(&f.pixels[(static_cast<size_t>(y) * f.width + x) * 3])) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ++ink.count;
      }
  return ink;
}

// Ghostscript's rendering of an EPS document; a failure shows its output.
DecodedFrame Render(const std::string& eps, const std::string& name) {
  std::string log;
  DecodedFrame f = RenderEPS(eps, "graph_pict_" + name, &log);
  EXPECT_GT(f.width, 0) << log;
  return f;
}

class GraphPictures : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    InstallPictures();
    graph = ReadGraph(GraphText("0...2*'p", "-2...2", "~L1 16711680 ? (x,sin(x)):(x=0...2*'p)~p0\n0 "));
  }
  Obj** graph = nullptr;
};

// The red ink of a picture's own pixels.
Ink PixelInk(const mUFO* u) {
  DecodedFrame f;
  f.width = u->pixWidth;
  f.height = u->pixHeight;
  for (size_t i = 0; i + 3 < u->pixels.size(); i += 4) f.pixels.insert(f.pixels.end(), &u->pixels[i + 1], &u->pixels[i + 4]);
  return RedInk(f);
}

// The colours of a picture's pixels, the unused byte of each left out.
std::vector<uint8_t> Colours(const mUFO* u) {
  std::vector<uint8_t> c;
  for (size_t i = 0; i + 3 < u->pixels.size(); i += 4) c.insert(c.end(), &u->pixels[i + 1], &u->pixels[i + 4]);
  return c;
}

TEST_F(GraphPictures, ThePictureCarriesTheGraphsPostScriptWhichGhostscriptDraws) {
  Owned pict{mGraphPict(Metrics, graph)};
  ASSERT_NE(pict.u, nullptr);
  // 72 dpi: one pixel a point, the graph's frame.
  EXPECT_EQ(pict->sixteenPoints, 16);
  EXPECT_EQ(pict->pixWidth, pict->width());
  EXPECT_EQ(pict->pixHeight, pict->height());
  EXPECT_GT(pict->width(), 100);
  // The pixels show the red curve from the top of the sine's range (a quarter down the -2..2
  // plot area) to its bottom (three quarters down), across the plot area.
  Metrics.tWhere = oZone{};
  SetLimits(graph);
  const CurrentGraph& g = GraphNow();
  const int32_t top = g.gbounds.top - g.vbounds.top, high = g.gbounds.bottom - g.gbounds.top;
  const Ink drawn = PixelInk(pict.u);
  ASSERT_GT(drawn.count, 50);
  EXPECT_NEAR(drawn.top, top + high / 4, 2);
  EXPECT_NEAR(drawn.bottom, top + 3 * high / 4, 2);
  EXPECT_GT(drawn.right - drawn.left, (g.gbounds.right - g.gbounds.left) * 9 / 10);
  // Ghostscript draws the same curve from the PostScript, within a pixel or two.
  ASSERT_EQ(pict->postScript.rfind("%!PS-Adobe", 0), 0u) << pict->postScript.substr(0, 200);
  const DecodedFrame f = Render(pict->postScript, "alone");
  EXPECT_NEAR(f.width, pict->width(), 1);
  EXPECT_NEAR(f.height, pict->height(), 1);
  const Ink ink = RedInk(f);
  EXPECT_NEAR(ink.left, drawn.left, 2);
  EXPECT_NEAR(ink.right, drawn.right, 2);
  EXPECT_NEAR(ink.top, drawn.top, 2);
  EXPECT_NEAR(ink.bottom, drawn.bottom, 2);

  // The PNG holds the PostScript in its own chunk, and reading the PNG brings it back.
  const std::string png = mUFOPNG(pict.u);
  Owned back{mUFOFromPNG(reinterpret_cast<const uint8_t*>(png.data()), static_cast<int32_t>(png.size()), 0, 0, 0)};
  EXPECT_EQ(back->postScript, pict->postScript);
  EXPECT_EQ(Colours(back.u), Colours(pict.u));
}

// On a page the picture's PostScript, not its pixels, is written, scaled onto the picture's
// zone wherever the picture lies and whatever the page's scale.
TEST_F(GraphPictures, OnAPageThePostScriptIsPlacedOnThePicturesZone) {
  Owned pict{mGraphPict(Metrics, graph)};
  ASSERT_NE(pict.u, nullptr);
  const int32_t w = pict->width(), h = pict->height();
  for (int32_t sp : {16, 67}) {
    const int32_t one = (sp + 8) / 16;
    const oZone page{0, 0, (w + 60) * one, (h + 80) * one, 0, 0};
    oOStringStream out;
    opsResetDocFonts();
    std::unique_ptr<oPostScriptPort> port(oNewPostScriptPort(&out, &page, nullptr, sp, 0, 1, 0));
    const size_t header = out.text.size();
    oDrawUFO(pict.u, port.get(), 40 * one, 50 * one);
    port->writeTrailer();
    const std::string drawn = out.text.substr(header);
    EXPECT_EQ(drawn.find("mUFOpicstr"), std::string::npos);
    EXPECT_NE(drawn.find("/showpage {} def"), std::string::npos);
    const DecodedFrame f = Render(out.text, "page" + std::to_string(sp));
    ASSERT_NEAR(f.width, (w + 60) * one * 16 / sp, 1) << sp;
    const Ink ink = RedInk(f);
    ASSERT_GT(ink.count, 50) << sp;
    // The device units of the port are points times sp / 16.
    const double k = 16.0 * one / sp;
    EXPECT_GE(ink.left, 40 * k - 1) << sp;
    EXPECT_GE(ink.top, 50 * k - 1) << sp;
    EXPECT_LE(ink.right, (40 + w) * k + 1) << sp;
    EXPECT_LE(ink.bottom, (50 + h) * k + 1) << sp;
    EXPECT_GT(ink.right - ink.left, w * k / 2) << sp;
  }
}

TEST_F(GraphPictures, TheNotebooksSettingsChooseTheResolutionAndThePostScript) {
  Owned low{mGraphPict(Metrics, graph)};
  nb->prefs.graphPictSwitch = 1;
  Owned high{mGraphPict(Metrics, graph)};
  nb->prefs.graphPictScreenRes = 1;
  Owned bitmap{mGraphPict(Metrics, graph)};
  nb->prefs.graphPictSwitch = 0;
  nb->prefs.postScriptInPict = 0;
  Owned plain{mGraphPict(Metrics, graph)};

  // 576 dpi: eight pixels a point, the same size in points.
  EXPECT_EQ(high->sixteenPoints, 128);
  EXPECT_EQ(high->width(), low->width());
  EXPECT_EQ(high->height(), low->height());
  EXPECT_NEAR(high->pixWidth, 8 * low->pixWidth, 8);
  EXPECT_NEAR(high->pixHeight, 8 * low->pixHeight, 8);
  const Ink fine = PixelInk(high.u), coarse = PixelInk(low.u);
  EXPECT_NEAR(fine.top, 8 * coarse.top, 12);
  EXPECT_NEAR(fine.bottom, 8 * coarse.bottom, 12);
  EXPECT_NEAR(fine.left, 8 * coarse.left, 12);
  // Bitmap pictures stay at 72 whatever the high-resolution switch says, and show the graph.
  EXPECT_EQ(bitmap->sixteenPoints, 16);
  EXPECT_EQ(bitmap->pixWidth, low->pixWidth);
  // (The curve's antialiased edge may differ in a few pixels.)
  const Ink a = PixelInk(bitmap.u), b = PixelInk(low.u);
  EXPECT_NEAR(a.count, b.count, b.count / 20);
  EXPECT_NEAR(a.left, b.left, 1);
  EXPECT_NEAR(a.right, b.right, 1);
  EXPECT_NEAR(a.top, b.top, 1);
  EXPECT_NEAR(a.bottom, b.bottom, 1);
  EXPECT_FALSE(high->postScript.empty());
  // Without PostScript in pictures: no chunk in the PNG.
  EXPECT_TRUE(plain->postScript.empty());
  const std::string png = mUFOPNG(plain.u);
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, rowBytes = 0;
  std::string text;
  std::vector<opngTextChunk> further;
  opngDecode(&pixels, &width, &height, &rowBytes, reinterpret_cast<const uint8_t*>(png.data()),
             static_cast<int32_t>(png.size()), &text, nullptr, &further);
  delete[] pixels;
  EXPECT_TRUE(further.empty());
  EXPECT_EQ(width, low->pixWidth);
}

// Making a picture leaves the notebook at the screen's scale: the graph measures as before.
TEST_F(GraphPictures, TheScreensLayoutComesBack) {
  SettWhere(Metrics, graph);
  SetLimits(graph);
  const oZone before = GraphNow().vbounds;
  oMeasurePort* size = Metrics.SizePort;
  nb->prefs.graphPictSwitch = 1;
  Owned pict{mGraphPict(Metrics, graph)};
  EXPECT_EQ(Metrics.SizePort, size);
  SettWhere(Metrics, graph);
  SetLimits(graph);
  const oZone after = GraphNow().vbounds;
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

}  // namespace
