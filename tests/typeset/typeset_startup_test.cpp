// The typesetter on the host after graphics start-up: its fonts come from the host's font
// maker and its erase areas are the host's regions.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <cstring>

#include "expr/constructors.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/native_port.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"
#include "typeset/typeset_hooks.h"

namespace {

class TypesetStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("FONTCONFIG_FILE", QUANTORA_FIXTURES "/fonts.conf", 1);
    ResetTypesetHooks();
    ResetDisplay(Metrics);
    mInitGraphics();
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 60);
    native = new oNativePort(surface, oZone{0, 0, 100, 60, 0, 0}, 16, 0, 0);
    SetDrawPort(Metrics, native);
    Metrics.VisDrawArea = native->portZone;
  }
  void TearDown() override {
    ResetDisplay(Metrics);
    mResetThePort();
    delete native;
    cairo_surface_destroy(surface);
    ResetTypesetHooks();
  }
  uint32_t Pixel(int x, int y) {
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    uint32_t p;
    std::memcpy(&p, data + y * cairo_image_surface_get_stride(surface) + 4 * x, 4);
    return p & 0xFFFFFF;
  }
  int32_t NameWidth(const char* name) {
    Obj** s = NewSym(name);
    SizeTree(Metrics, s, 0);
    const int32_t w = ObjZone(s).right - ObjZone(s).left;
    DisposeObj(s);
    return w;
  }

  cairo_surface_t* surface = nullptr;
  oNativePort* native = nullptr;
};

TEST_F(TypesetStartupTest, NamesAreSizedWithTheHostsFonts) {
  ASSERT_TRUE(TypesetHooks().createFont);
  // The built-in fonts (no preferences yet) are host fonts: Times at 14 points.
  oFontSpec spec{};
  oGetFontSpec(Metrics.dPlain[0], &spec);
  EXPECT_STREQ(spec.family, "Times");
  EXPECT_EQ(spec.size, 14);
  const int32_t i3 = NameWidth("iii"), m3 = NameWidth("mmm");
  EXPECT_GT(i3, 0);
  EXPECT_GT(m3, i3);  // a proportional face, measured by the host
  // The name's padding aside, the widths are the host's measures of the text.
  EXPECT_EQ(m3 - i3,
            native->stringWidth("mmm", Metrics.dItalic[0]) - native->stringWidth("iii", Metrics.dItalic[0]));
}

TEST_F(TypesetStartupTest, EraseAreasAreHostRegions) {
  auto& h = TypesetHooks();
  ASSERT_TRUE(h.newEraseArea && h.xorEraseArea && h.disposeEraseArea);
  const oZone all{0, 0, 100, 60, 0, 0}, kept{20, 20, 40, 40, 0, 0};
  native->paintZone(&all, &oBlack);
  void* area = h.newEraseArea(&all);
  h.xorEraseArea(area, &kept);
  native->eraseArea(area);
  h.disposeEraseArea(area);
  EXPECT_EQ(Pixel(5, 5), 0xFFFFFFu);
  EXPECT_EQ(Pixel(30, 30), 0u);
}

}  // namespace
