// Layout on the host layer's cairo port: heights and axes come from the font table's synthetic
// metrics, so they match the recording port; ink stays inside the boxes.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/native_port.h"
#include "typeset/display_metrics.h"
#include "typeset/statement_hooks.h"
#include "typeset/statements.h"
#include "typeset_fixture.h"

namespace {

class CairoLayoutTest : public TypesetTest {
 protected:
  void SetUp() override {
    TypesetTest::SetUp();
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    Clear();
    native = new oNativePort(surface, oZone{0, 0, kW, kH, 0, 0}, 16, 0, 0);
    SetDrawPort(Metrics, native);
    Metrics.VisDrawArea = native->portZone;
  }
  void TearDown() override {
    SetDrawPort(Metrics, &port);
    delete native;
    cairo_surface_destroy(surface);
    TypesetTest::TearDown();
  }
  void Clear() {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  std::vector<uint32_t> Pixels() {
    cairo_surface_flush(surface);
    std::vector<uint32_t> px(kW * kH);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kH; ++y)
      std::memcpy(&px[size_t(y) * kW], data + y * stride, kW * sizeof(uint32_t));
    return px;
  }

  static constexpr int kW = 160, kH = 100;
  cairo_surface_t* surface = nullptr;
  oNativePort* native = nullptr;
};

}  // namespace

TEST_F(CairoLayoutTest, HeightsAndAxesMatchTheSyntheticMetrics) {
  struct Case {
    const char* text;
    int32_t height, math;
  } cases[] = {{"x", 15, 8}, {"xy", 15, 8}, {"12", 11, 8}, {"1/2", 17, 8}, {"x/y", 33, 16},
               {"x^2", 17, 10}};
  for (const Case& c : cases) {
    Obj** t = E(c.text);
    SizeTree(Metrics, t, 0);
    EXPECT_EQ(ObjZone(t).bottom - ObjZone(t).top, c.height) << c.text;
    EXPECT_EQ(ObjZone(t).math, c.math) << c.text;
    EXPECT_GT(ObjZone(t).right, 0) << c.text;
    DisposeObj(t);
  }
}

TEST_F(CairoLayoutTest, FractionOfPowersInksOnlyItsBoxAndRepeats) {
  Obj** t = E("(x^2+1)/(y^3)");
  SizeTree(Metrics, t, 0);
  OffsetObj(t, 20, 20);
  const oZone box = ObjZone(t);
  DrawTree(Metrics, t);
  const std::vector<uint32_t> first = Pixels();
  int ink = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if ((first[size_t(y) * kW + x] & 0xFFFFFF) == 0xFFFFFF) continue;
      ++ink;
      EXPECT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom)
          << "ink at " << x << "," << y;
    }
  EXPECT_GT(ink, 20);
  Clear();
  DrawTree(Metrics, t);
  EXPECT_EQ(Pixels(), first);
  DisposeObj(t);
}

// A definite integral, with its differential in the integrand or with a slot of its own for
// the variable: the lower limit stands below the sign's start and the upper one above the
// integrand's axis, both inside the node's box, and nothing is inked outside that box.
TEST_F(CairoLayoutTest, IntegralLimitsStandBelowAndAboveTheSignInsideTheBox) {
  struct Case {
    const char* text;
    int32_t lower, upper, variable;  // slots (-1: none)
  } cases[] = {{"@j[x^2*d*x, 0, 1]", 1, 2, -1},
               {"@j[x^2, x, 0, 1]", 2, 3, 1},
               {"@j[f, t, a + b, (n + 1)/2]", 2, 3, 1},
               {"@j[f*d*t, (n + 1)/2, a + b]", 1, 2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Clear();
    Obj** t = E(c.text);
    SizeTree(Metrics, t, 0);
    OffsetObj(t, 20, 20);
    const oZone box = ObjZone(t);
    const oZone integrand = ObjZone(SubObj(t, 0)), lower = ObjZone(SubObj(t, c.lower)),
                upper = ObjZone(SubObj(t, c.upper));
    const int32_t axis = box.math;  // from the box's top
    // Limits lean with the sign: the lower one left of the upper one, both before the integrand.
    EXPECT_LT(lower.left, upper.left);
    EXPECT_LE(upper.right, integrand.left + std::max(0, upper.right - upper.left));
    EXPECT_LE(upper.bottom, axis);
    EXPECT_GE(lower.top, axis);
    EXPECT_EQ(upper.top, 0);
    EXPECT_EQ(lower.bottom, box.bottom - box.top);
    if (c.variable > 0) {
      const oZone v = ObjZone(SubObj(t, c.variable));
      EXPECT_GT(v.left, integrand.right) << "the variable follows the integrand after its d";
      EXPECT_EQ(v.top + v.math, integrand.top + integrand.math);
    }
    DrawTree(Metrics, t);
    const std::vector<uint32_t> px = Pixels();
    int ink = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        if ((px[size_t(y) * kW + x] & 0xFFFFFF) == 0xFFFFFF) continue;
        ++ink;
        if (!(x >= box.left && x < box.right && y >= box.top && y < box.bottom)) ++outside;
      }
    EXPECT_GT(ink, 40);
    EXPECT_EQ(outside, 0) << "box " << box.left << "," << box.top << " to " << box.right << "," << box.bottom;
    DisposeObj(t);
  }
}

// A reference to a declared name is measured the way the program measures it (the declaration's
// name sized on its own, then cached) and takes exactly the box of the name itself: the name's
// text plus its two side pads, nothing more. It draws the same pixels as the name, and a script
// or a relation sign follows that box directly.
TEST_F(CairoLayoutTest, AReferenceTakesItsNamesBoxAndScriptsAndSignsFollowIt) {
  InstallStatementDrawingCache();
  InitStatementTables();  // the program's own measuring of declared names
  for (const char* name : {"x", "a", "xy"}) {
    SCOPED_TRACE(name);
    Obj** decl = Declaration(NewSym(name));
    Obj** sym = E(name);
    Obj** ref = Ref(decl);
    SizeTree(Metrics, sym, 0);
    SizeTree(Metrics, ref, 0);
    const int32_t len = static_cast<int32_t>(std::strlen(name));
    const int32_t text = TxtWidth(Metrics, 0, len == 1 ? Metrics.dItalic : Metrics.dPlain, name, len);
    EXPECT_EQ(ObjZone(sym).right, text + 2 * Metrics.dEighthSize[0] + 2 + (len == 1 ? Metrics.dOne : Metrics.dTwo));
    EXPECT_EQ(BoxOf(ref), BoxOf(sym));
    OffsetObj(sym, 20, 20);
    OffsetObj(ref, 20, 20);
    DrawTree(Metrics, sym);
    const std::vector<uint32_t> asName = Pixels();
    Clear();
    DrawTree(Metrics, ref);
    EXPECT_EQ(Pixels(), asName);
    Clear();
    DisposeObj(sym);
    DisposeObj(ref);

    Obj** power = nPower(Ref(decl), E("2"));
    SizeTree(Metrics, power, 0);
    EXPECT_EQ(ObjZone(SubObj(power, 1)).left, ObjZone(SubObj(power, 0)).right);
    DisposeObj(power);

    // base = 2*base: the sign stands 4/16 of the size (4 units at 14) after the reference's box.
    Obj** eq = NewBin('=', Ref(decl), E("2"));
    SizeTree(Metrics, eq, 0);
    const int32_t gap = (4 * Metrics.dSize[0] + 8) / 16;
    EXPECT_EQ(ObjZone(SubObj(eq, 1)).left,
              ObjZone(SubObj(eq, 0)).right + gap + Metrics.SizePort->stringWidth("=", Metrics.dPlain[0]) + gap);
    DisposeObj(eq);
    DisposeObj(decl);
  }
}

// A strip of nested rows drawn alone (a repaint after a key) shows, pixel for pixel, what drawing
// the whole tree shows there, though the rows around the strip's operand are passed through
// without drawing: their signs, parentheses and the glyphs' overhang stay outside the strip.
TEST_F(CairoLayoutTest, AStripOfNestedRowsDrawsAsTheWholeTreeDoesThere) {
  const char* texts[] = {"-(-(a+b*(-(c-d))))", "-(x=-(-(2*y-(-z))))", "a+(b+(c+(d+e)))"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    Obj** t = E(text);
    SizeTree(Metrics, t, 0);
    OffsetObj(t, 4, 20);
    ASSERT_LE(ObjZone(t).right, kW);
    Clear();
    Metrics.VisDrawArea = native->portZone;
    const uint64_t nodesBefore = Metrics.nodesDrawn;
    DrawTree(Metrics, t);
    const uint64_t wholeNodes = Metrics.nodesDrawn - nodesBefore;
    const std::vector<uint32_t> whole = Pixels();
    uint64_t fewest = wholeNodes;
    for (int32_t width : {3, 9, 24}) {
      for (int32_t left = 0; left + width <= kW; left += 5) {
        const oZone strip{left, 0, left + width, kH, 0, 0};
        Clear();
        native->clipToZone(&strip);
        Metrics.VisDrawArea = strip;
        const uint64_t before = Metrics.nodesDrawn;
        DrawTree(Metrics, t);
        fewest = std::min(fewest, Metrics.nodesDrawn - before);
        native->clipToZone(nullptr);
        const std::vector<uint32_t> px = Pixels();
        int32_t differ = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = left; x < left + width; ++x) differ += px[size_t(y) * kW + x] != whole[size_t(y) * kW + x];
        EXPECT_EQ(differ, 0) << "strip " << left << " to " << left + width;
      }
    }
    EXPECT_LT(fewest, wholeNodes / 2) << "narrow strips are drawn from the operand they lie in";
    DisposeObj(t);
  }
}
