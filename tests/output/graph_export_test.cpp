// Graph export on a notebook read from text: EPS in its two forms (Ghostscript draws the curve
// where sin puts it), the export settings put back after every export, a drawing error that
// leaves no file; the lights and sheets of VRML scenes; the values of the point dump.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/output_streams.h"
#include "graph_fixture.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/plot_protocol.h"
#include "graphs/projection.h"
#include "graphs/surfaces.h"
#include "output/graph_export.h"
#include "output/postscript_port.h"
#include "picture_support.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_host.h"
#include "typeset/display_metrics.h"

namespace {

namespace fs = std::filesystem;

class GraphExport : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    oSetHost(std::make_unique<oHeadlessHost>());
    folder = fs::path(QUANTORA_TEST_BINARY_DIR) / "graph_export";
    fs::remove_all(folder);
    fs::create_directories(folder);
    oEffects().fileChooser = [this](const oFileChooserRequest&, std::string& f, std::string& n) {
      if (answer.empty()) return false;
      f = folder.string();
      n = answer;
      return true;
    };
  }
  void TearDown() override {
    oEffects().fileChooser = nullptr;
    mOptionModifier = 0;
    GraphTest::TearDown();
    oSetHost(nullptr);
  }
  std::string Read(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Sine(const std::string& f = "sin(x)") {
    return GraphText("0...2*'p", "-2...2", "~L1 16711680 ? (x," + f + "):(x=0...2*'p)~p0\n0 ");
  }
  // The 3-D graph of z = x y over -1 : 1 on every axis with one surface of shading item s.
  Obj** Surface(int32_t shading) {
    Obj** g = ReadGraph(
        "~Z1 1 208 208 0\n0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n"
        "1 7 5 4 10 0 0 ? ?\n(-1...1):(-1...1):(-1...1):(?=0...2*'p):('p/5):(10)~D" +
        std::to_string(shading) + " 4 3 1 ? ? (x,y,x*y):(x=-1...1):(y=-1...1):(x*y=-1...1)~p0\n0 ~t~p0\n0 ");
    return g;
  }
  fs::path folder;
  std::string answer;
  int32_t scaleFromLast = 0;
};

// The largest whole number of the drawing, after the header and preview comments.
int64_t LargestNumber(const std::string& eps) {
  size_t at = eps.find("%%EndPreview");
  if (at == std::string::npos) at = eps.find("%%EndComments");
  int64_t largest = 0;
  std::istringstream words(eps.substr(at));
  std::string w;
  while (words >> w)
    if (w.find_first_not_of("0123456789") == std::string::npos && w.size() < 12) largest = std::max<int64_t>(largest, std::stoll(w));
  return largest;
}

// The largest distance in pixels between the red curve of a rendering and sin x over the plot
// area (x 0 .. 2 pi, y -2 .. 2); 999 when there is no curve.
double CurveOff(const DecodedFrame& f, const oZone& plot, const CurrentGraph& g) {
  double worst = 0;
  int32_t columns = 0;
  for (int32_t x = plot.left + 2; x < plot.right - 2; ++x) {
    int32_t top = -1, bottom = -1;
    for (int32_t y = 0; y < f.height; ++y) {
      const uint8_t* p = &f.pixels[(static_cast<size_t>(y) * f.width + x) * 3];
      if (p[0] > 160 && p[1] < 140 && p[2] < 140) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    if (top < 0) continue;
    ++columns;
    // Where the program's own projection puts (x, sin x) on the frame at 16 units a point.
    const double t = g.hmin + (x + 0.5 - plot.left) / (plot.right - plot.left) * g.hspan;
    Point3D p{};
    ValuesToP3D(t, std::sin(t), 0, &p);
    oPoint at{};
    if (!P3DToPix(&p, &at, 0)) continue;
    const double want = at.v - g.vbounds.top;
    // The distance from the expected point to the column's run of red.
    worst = std::max(worst, want < top ? top - want : want > bottom ? want - bottom : 0.0);
  }
  return columns > 100 ? worst : 999;
}

TEST_F(GraphExport, EPSOfBothFormsDrawsTheCurveAndPutsTheSettingsBack) {
  ReadGraph(Sine());
  const struct {
    uint8_t kind;
    bool alt;
    bool preview;
    const char* marker;  // what the drawing at that resolution writes
  } cases[] = {{'E', false, true, "%%BeginPreview"}, {'A', false, false, nullptr}, {'E', true, false, nullptr}};
  for (const auto& c : cases) {
    answer = std::string("graph-") + static_cast<char>(c.kind) + (c.alt ? "-alt" : "") + ".eps";
    mOptionModifier = c.alt ? 1 : 0;
    PSDoc().makeEPSFile = 0;
    GenerateEPSPICT(c.kind);
    EXPECT_EQ(PSDoc().makeEPSFile, 0);
    EXPECT_EQ(PSDoc().PSOutputType, 0);
    const std::string eps = Read(answer);
    ASSERT_FALSE(eps.empty()) << answer;
    EXPECT_NE(eps.find("%%BoundingBox: 0 0 351 159"), std::string::npos) << eps.substr(0, 400);
    EXPECT_EQ(eps.find("%%BeginPreview") != std::string::npos, c.preview) << answer;
    const DecodedFrame f = RenderEPS(eps, "graph_export_" + std::to_string(c.kind) + (c.alt ? "a" : ""));
    ASSERT_EQ(f.width, 351);
    ASSERT_EQ(f.height, 159);
    // The plot area in points is the graph's at 16 units a point, the frame at the origin.
    Metrics.tWhere = oZone{};
    SetLimits(GetNearestGraph());
    const CurrentGraph& g = GraphNow();
    const oZone plot{g.gbounds.left - g.vbounds.left, g.gbounds.top - g.vbounds.top, g.gbounds.right - g.vbounds.left,
                     g.gbounds.bottom - g.vbounds.top, 0, 0};
    // Within two pixels: the PostScript port's strokes lie about a pixel below the same
    // strokes on screen (the screen drawing of this graph is within one).
    EXPECT_LE(CurveOff(f, plot, g), 2) << answer;

  }
  // The high-resolution form draws at 267 units per 16 points, the screen form at 16: the
  // coordinates it writes reach about 267/16 times the frame's width. Alt turns item 1 into it.
  EXPECT_GT(LargestNumber(Read("graph-A.eps")), 351 * 10);
  EXPECT_LE(LargestNumber(Read("graph-E.eps")), 400);
  EXPECT_GT(LargestNumber(Read("graph-E-alt.eps")), 351 * 10);
}

// The high-resolution EPS draws what the screen's EPS draws, the axis names among it: both show
// the names' text, and rendered alike at 72 dots per inch, each black pixel (axes, ticks, their numbers, the names) of the
// screen form has ink of the high-resolution form within three pixels (the screen form's pen is
// a point wide and hangs below its line: its tick ends reach two pixels further).
TEST_F(GraphExport, HighResolutionEPSKeepsTheAxisNames) {
  ReadGraph(GraphText("0...2*'p", "-2...2",
                      "~L1 16711680 ? (x,sin(x)):(x=0...2*'p)~p0\n0 ~X1 0 (x,0):(x=0...2*'p):(x)~p0\n0 "
                      "~X1 0 (0,y):(y=-2...2):(y)~p0\n0 "));
  DecodedFrame forms[2];
  for (const uint8_t kind : {'E', 'A'}) {
    answer = std::string("axes-") + static_cast<char>(kind) + ".eps";
    GenerateEPSPICT(kind);
    const std::string eps = Read(answer);
    for (const char* name : {"x", "y"})
      EXPECT_TRUE(eps.find(std::string("(") + name + ") tz") != std::string::npos ||
                  eps.find(std::string("[/") + name + "] gs") != std::string::npos)
          << answer << " does not show the axis name " << name;
    forms[kind == 'A'] = RenderEPS(eps, std::string("axes_") + static_cast<char>(kind));
    ASSERT_GT(forms[kind == 'A'].width, 0) << answer;
  }
  const DecodedFrame &screen = forms[0], &high = forms[1];
  ASSERT_EQ(screen.width, high.width);
  ASSERT_EQ(screen.height, high.height);
  auto black = [](const DecodedFrame& f, int32_t x, int32_t y) {
    const uint8_t* p = &f.pixels[(static_cast<size_t>(y) * f.width + x) * 3];
    return p[0] < 100 && p[1] < 100 && p[2] < 100;
  };
  auto inked = [](const DecodedFrame& f, int32_t x, int32_t y) {
    const uint8_t* p = &f.pixels[(static_cast<size_t>(y) * f.width + x) * 3];
    return p[0] < 200 || p[1] < 200 || p[2] < 200;
  };
  int32_t ink = 0, lonely = 0;
  for (int32_t y = 0; y < screen.height; ++y)
    for (int32_t x = 0; x < screen.width; ++x) {
      if (!black(screen, x, y)) continue;
      ++ink;
      bool near = false;
      for (int32_t dy = -3; dy <= 3 && !near; ++dy)
        for (int32_t dx = -3; dx <= 3 && !near; ++dx) {
          const int32_t u = x + dx, v = y + dy;
          near = u >= 0 && v >= 0 && u < high.width && v < high.height && inked(high, u, v);
        }
      lonely += !near;
    }
  EXPECT_GT(ink, 500);
  EXPECT_LT(lonely, ink / 50) << lonely << " of " << ink << " black pixels have no counterpart";
}

// The picture file takes the scale chosen beside its name: the pixels of 2x and 4x are twice and
// four times the 1x picture's each way, and the file says its resolution so that a viewer shows
// it at the graph's size.
TEST_F(GraphExport, PictureFileAtTheChosenScale) {
  ReadGraph(Sine());
  std::vector<oFileChoice> offered;
  oEffects().fileChooser = [&](const oFileChooserRequest& r, std::string& f, std::string& n) {
    offered = r.choices;
    f = folder.string();
    n = answer;
    if (!r.choices.empty()) r.chosen = {static_cast<int32_t>(r.choices[0].options.size()) - 1 - scaleFromLast};
    return true;
  };
  const struct {
    int32_t fromLast;  // the option chosen, counted from the last (4x)
    int32_t scale;
    const char* dpi;
  } cases[] = {{2, 1, "None"}, {1, 2, "(144, 144)"}, {0, 4, "(288, 288)"}};
  int32_t width1 = 0, height1 = 0;
  for (const auto& c : cases) {
    scaleFromLast = c.fromLast;
    answer = "graph-" + std::to_string(c.scale) + "x.png";
    GenerateEPSPICT('P');
    ASSERT_EQ(offered.size(), 1u);
    ASSERT_EQ(offered[0].options.size(), 3u);
    EXPECT_EQ(offered[0].selected, 0);  // the screen's own scale is offered first
    const std::string path = (folder / answer).string();
    const std::string info = RunCommand("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + path +
                                        "'); d=im.info.get('dpi'); print(im.size[0], im.size[1], d and tuple(round(v) for v in d))\"");
    int32_t w = 0, h = 0;
    ASSERT_EQ(std::sscanf(info.c_str(), "%d %d", &w, &h), 2) << info;
    if (c.scale == 1) {
      width1 = w, height1 = h;
    } else {
      EXPECT_EQ(w, width1 * c.scale) << answer;
      EXPECT_EQ(h, height1 * c.scale) << answer;
    }
    EXPECT_NE(info.find(c.dpi), std::string::npos) << answer << ": " << info;
  }
  EXPECT_GT(width1, 100);
}

TEST_F(GraphExport, NothingIsWrittenWithoutAGraphOrAChoiceOrOnADrawingError) {
  answer = "none.eps";
  EXPECT_EQ(oCatchError([] { GenerateEPSPICT('E'); }), kErrNoGraphToExport);
  EXPECT_EQ(oCatchError([] { DoGenerateVRML(); }), kErrNoGraphToExport);
  oDropError();
  ReadGraph("~V?v0 (u)~p0\n0 " + Sine("sin(x+u)"));
  answer = "";
  GenerateEPSPICT('E');
  // A graph of curves only has no scene to write: refused before a file is chosen.
  EXPECT_EQ(oCatchError([] { DoGenerateVRML(); }), kErrNoSurfaceToExport);
  oDropError();
  EXPECT_TRUE(fs::is_empty(folder));
  answer = "broken.eps";
  PSDoc().makeEPSFile = 0;
  // u has no value: the drawing fails and leaves no file, not even a temporary one.
  EXPECT_NE(oCatchError([] { GenerateEPSPICT('A'); }), 0);
  oDropError();
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(PSDoc().makeEPSFile, 0);
}

TEST_F(GraphExport, SceneHoldsTheSheetAndTheShadingsLights) {
  const struct {
    int32_t shading;
    int32_t lights;
    const char* first;
  } cases[] = {
      {4, 2, "DirectionalLight { on TRUE intensity 1 color 1 1 1 direction 1 1 1 }"},
      {5, 6, "DirectionalLight { on TRUE intensity 0.5 color 1 0.4 0.4 direction 1 0 0 }"},
      {6, 6, "DirectionalLight { on TRUE intensity 0.8 color 0.1 1 0.1 direction 1 0 0 }"},
      {1, 4, "DirectionalLight { on TRUE intensity 0.7 color 1 1 1 direction 1 1 1 }"},
  };
  Obj** g = Surface(1);
  Obj** surface = Plot(g, 0);
  ASSERT_EQ((*surface)->type, 'D');
  for (const auto& c : cases) {
    SetPopupItem(&SurfaceRec(surface)->shading, kMenuShading, c.shading);
    // The sheet is invalid (never drawn, or invalidated): the export computes it first.
    InvalSurfaceOf(surface);
    answer = "scene" + std::to_string(c.shading) + ".wrl";
    DoGenerateVRML();
    const std::string scene = Read(answer);
    EXPECT_EQ(scene.find("nan"), std::string::npos);
    size_t lights = 0;
    for (size_t at = scene.find("DirectionalLight"); at != std::string::npos; at = scene.find("DirectionalLight", at + 1))
      ++lights;
    EXPECT_EQ(lights, static_cast<size_t>(c.lights)) << c.shading;
    EXPECT_NE(scene.find(std::string("MaterialBinding { value PER_FACE }\n\n") + c.first + "\n"), std::string::npos)
        << scene.substr(0, 500);
    // Every sample of the sheet, a colour a cell, two triangles a cell.
    Obj** sheet = PlotCacheHandle(surface);
    const int32_t nr = SheetHead(sheet)->rows, nc = SheetHead(sheet)->columns;
    EXPECT_EQ(nr, GraphRec(g)->resolution == 5 ? 33 : 17);
    std::istringstream lines(scene);
    std::string line;
    int32_t points = 0, colours = 0, triangles = 0, section = 0, empty = 0;
    while (std::getline(lines, line)) {
      if (line == "Coordinate3 { point [") section = 1;
      else if (line == "Material { diffuseColor [") section = 2;
      else if (line == "coordIndex [") section = 3;
      else if (line.rfind("]", 0) == 0) section = 0;
      else if (section == 1 && !line.empty()) {
        ++points;
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf,", &x, &y, &z), 3) << line;
        EXPECT_LE(std::fabs(x * y - 40 * z), 2) << line;
      } else if (section == 2 && !line.empty()) ++colours;
      else if (section == 3 && line.empty()) ++empty;
      else if (section == 3) ++triangles;
    }
    EXPECT_EQ(points, nr * nc);
    EXPECT_EQ(colours, (nr - 1) * (nc - 1));
    EXPECT_EQ(triangles, 2 * (nr - 1) * (nc - 1));
    EXPECT_EQ(empty, 1);
  }
}

TEST_F(GraphExport, ACancelWhileTheSceneIsWrittenLeavesNoFile) {
  Obj** g = Surface(1);
  answer = "scene.wrl";
  DoGenerateVRML();  // the sheet computed
  ASSERT_TRUE(fs::exists(folder / answer));
  fs::remove(folder / answer);
  int32_t breaths = 0;
  const auto saved = oEffects().breath;
  oEffects().breath = [&breaths] {
    if (++breaths == 100) oError(kErrCancel);
  };
  EXPECT_EQ(oCatchError([] { DoGenerateVRML(); }), kErrCancel);
  oDropError();
  oEffects().breath = saved;
  EXPECT_TRUE(fs::is_empty(folder));
  (void)g;
}

TEST_F(GraphExport, DumpValuesMarkWhatIsNoNumber) {
  const struct {
    double value;
    uint8_t separator;
    std::string text;
  } cases[] = {
      {std::nan(""), 9, "?\t"}, {1.0 / 0.0, 10, "\xB0\n"}, {-1.0 / 0.0, 9, "\xB0\t"}, {3.14159265, 10, "3.142\n"},
      {-0.000123456, 9, "-0.0001235\t"}, {12345678, 10, "1.235e+07\n"},
  };
  for (const auto& c : cases) {
    oOStringStream out;
    putreal(&out, c.value, c.separator);
    EXPECT_EQ(out.text, c.text) << c.value;
  }
}

}  // namespace
