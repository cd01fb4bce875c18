// Layout on the host layer's cairo port: heights and axes come from the font table's synthetic
// metrics, so they match the recording port; ink stays inside the boxes.
#include <cairo.h>

#include <cstring>
#include <vector>

#include "platform/native_port.h"
#include "typeset/display_metrics.h"
#include "typeset_fixture.h"

namespace {

class CairoLayoutTest : public TypesetTest {
 protected:
  void SetUp() override {
    TypesetTest::SetUp();
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    Clear();
    native = new oNativePort(surface, oZone{0, 0, kW, kH, 0, 0}, 16, 0, 0);
    SetDrawPort(native);
    Metrics.VisDrawArea = native->portZone;
  }
  void TearDown() override {
    SetDrawPort(&port);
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
    SizeTree(t, 0);
    EXPECT_EQ((*t)->zone.bottom - (*t)->zone.top, c.height) << c.text;
    EXPECT_EQ((*t)->zone.math, c.math) << c.text;
    EXPECT_GT((*t)->zone.right, 0) << c.text;
    DisposeObj(t);
  }
}

TEST_F(CairoLayoutTest, FractionOfPowersInksOnlyItsBoxAndRepeats) {
  Obj** t = E("(x^2+1)/(y^3)");
  SizeTree(t, 0);
  OffsetObj(t, 20, 20);
  const oZone box = (*t)->zone;
  DrawTree(t);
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
  DrawTree(t);
  EXPECT_EQ(Pixels(), first);
  DisposeObj(t);
}
