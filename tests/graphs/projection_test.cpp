// Fixed-point coordinates, projection and graph limits against plain arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "algebra/knowledge.h"
#include "core/errors.h"
#include "core/special_reals.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"
#include "graph_fixture.h"
#include "graphs/graph_records.h"
#include "graphs/limits.h"
#include "graphs/projection.h"
#include "notebook/selection.h"

namespace {

// A coordinate of 1.0 is stored as 4096. Fixed cases pin down rounding and limits first, then
// random products are compared with real arithmetic.
TEST(SFixedTest, ConversionsAndProducts) {
  struct R {
    double v;
    SFixed s;
  };
  // Halves round up: 0.5 / 4096 becomes 1. The limits are not symmetric about zero: 7.99975 scales
  // to 32766.98 and gives 32767, while -7.9998 scales to -32767.18 and already has no value, like
  // NaN and infinity.
  for (const R& r : {R{1.0, 4096}, R{7.99975, 32767}, R{-7.9998, kSFixedNone}, R{NAN, kSFixedNone}, R{INFINITY, kSFixedNone},
                     R{-1.0, -4096}, R{0.5 / 4096, 1}})
    EXPECT_EQ(RealToSFixed(r.v), r.s) << r.v;
  EXPECT_EQ(MultSFixed(4096, -2048), -2048);
  EXPECT_EQ(MultSFixed(1, 2048), 1);
  // 12288 is 3.0, the last value the bound lets through; one unit more has no value.
  EXPECT_EQ(BoundSFixed(12288), 12288);
  EXPECT_EQ(BoundSFixed(12289), kSFixedNone);
  EXPECT_TRUE(std::isnan(SFixedToReal(kSFixedNone)));
  // Products against the real product, rounded half up.
  std::mt19937 rng(7);
  // Factors of at most 2.0 in size keep the product within 4.0, or 16384, inside the 32767 that
  // conversion reaches.
  std::uniform_int_distribution<int> d(-8192, 8192);
  for (int k = 0; k < 500; ++k) {
    const SFixed a = static_cast<SFixed>(d(rng)), b = static_cast<SFixed>(d(rng));
    // floor(x + 0.5) sends negative ties upward too: -2048 * 1 / 4096 is -0.5 and gives 0, where
    // std::round would give -1.
    EXPECT_EQ(MultSFixed(a, b), static_cast<SFixed>(std::floor(a * static_cast<double>(b) / 4096 + 0.5))) << a << " " << b;
  }
}

// A 2-D state over a plot area, as SetLimits would leave it.
void Set2D(double hmin, double hspan, double vmin, double vspan, oZone area) {
  CurrentGraph& g = GraphNow();
  // The tests share this state, so it is reset whole; a 3-D flag or matrix set by an earlier test
  // would otherwise remain.
  g = CurrentGraph{};
  g.hmin = hmin, g.hspan = hspan, g.vmin = vmin, g.vspan = vspan;
  g.gbounds = area;
}

TEST(ProjectionTest, TwoDimensionalPointsLandOnThePlotArea) {
  // Left, top, right, bottom: 300 pixels wide and 150 high, the factors in the geometry below.
  const oZone area{41, 11, 341, 161, 0, 0};
  Set2D(-3, 10, 2, 4, area);
  Point3D p{};
  oPoint pix{};
  ValuesToP3D(-3, 2, 0, &p);
  // Each range maps to -1..1, so its low end is -4096. Pixel rows grow downward, which puts the
  // lowest y at the bottom edge.
  EXPECT_EQ(p.x, -4096);
  ASSERT_TRUE(P3DToPix(&p, &pix, 0));
  EXPECT_EQ(pix.h, area.left);
  EXPECT_EQ(pix.v, area.bottom);
  ValuesToP3D(7, 6, 0, &p);
  ASSERT_TRUE(P3DToPix(&p, &pix, 0));
  EXPECT_EQ(pix.h, area.right);
  EXPECT_EQ(pix.v, area.top);
  // Points inside against plain geometry: within a pixel.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> ux(-3, 7), uy(2, 6);
  for (int k = 0; k < 200; ++k) {
    const double x = ux(rng), y = uy(rng);
    ValuesToP3D(x, y, 0, &p);
    ASSERT_TRUE(P3DToPix(&p, &pix, 0));
    // x = 2 is halfway along -3..7 and belongs at 41 + 5 / 10 * 300 = 191.
    EXPECT_NEAR(pix.h, area.left + (x + 3) / 10 * 300, 1.0);
    EXPECT_NEAR(pix.v, area.bottom - (y - 2) / 4 * 150, 1.0);
  }
  // 3.5 normalised units off: no position.
  ValuesToP3D(-3 + 2.25 * 10, 4, 0, &p);
  EXPECT_TRUE(p.flags & kPointOffScale);
  EXPECT_EQ(p.x, kSFixedNone);
  EXPECT_FALSE(P3DToPix(&p, &pix, 0));
}

// The default 3-D state with perspective item 4 over a 208-unit frame.
void Set3D(int64_t distance) {
  CurrentGraph& g = GraphNow();
  g = CurrentGraph{};
  g.threeD = 1;
  g.gbounds = oZone{21, 21, 189, 189, 0, 0};
  for (int i = 0; i < 9; ++i) {
    g.m[i] = kDefaultViewMatrix[i];
    g.sfm[i] = RealToSFixed(g.m[i]);
  }
  // Integer division: distance 16 gives 20 * 13 / 20 = 13 and distance 2 gives 78 / 20 = 3, while
  // 0 takes 13 directly. The real magnification is copied from the truncated one, so the lost
  // fraction cannot separate the two projections.
  g.iMagnification = distance != 0 ? (distance + 4) * 13 / 20 : 13;
  g.rMagnification = static_cast<double>(g.iMagnification);
  g.rDistance = static_cast<double>(distance);
  g.iDistance = distance * 4096;
  g.iFactor = (168 + 168) / 4;
}

TEST(ProjectionTest, IntegerAndFloatingProjectionsAgree) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int64_t distance : {int64_t{16}, int64_t{0}, int64_t{2}}) {
    Set3D(distance);
    for (int k = 0; k < 300; ++k) {
      const double x = u(rng), y = u(rng), z = u(rng);
      Point3D p{};
      p.x = RealToSFixed(x), p.y = RealToSFixed(y), p.z = RealToSFixed(z);
      p.flags = kPointComputed;
      oPoint pix{};
      double h, v;
      // The floating path gets the coordinates already rounded to fixed point, not x, y and z, so
      // the comparison leaves out the conversion error.
      Norm3DToPix(p.x / 4096.0, p.y / 4096.0, p.z / 4096.0, &h, &v);
      // A refusal by the integer path must match a NaN from the floating one; pix then has no
      // position to compare.
      if (!P3DToPix(&p, &pix, 0)) {
        EXPECT_TRUE(std::isnan(h)) << distance;
        continue;
      }
      // Integer layout truncates toward zero, so off the port to the left or above the two
      // may differ by more; on the port they agree within a unit.
      if (pix.h < 0 || pix.v < 0) continue;
      EXPECT_NEAR(pix.h, h, 1.0) << distance << " " << x << " " << y << " " << z;
      EXPECT_NEAR(pix.v, v, 1.0) << distance << " " << x << " " << y << " " << z;
    }
  }
  // Too close to the eye: no position on either path.
  Set3D(2);
  // 1024 / 4096 is the 0.25 on the next line. The distance is held in two forms, which must change
  // together for the paths to stay comparable.
  GraphNow().iDistance = 1024;
  GraphNow().rDistance = 0.25;
  Point3D p{};
  p.flags = kPointComputed;
  oPoint pix{};
  EXPECT_FALSE(P3DToPix(&p, &pix, 0));
  double h, v;
  Norm3DToPix(0, 0, 0, &h, &v);
  EXPECT_TRUE(std::isnan(h));
}

TEST(ProjectionTest, LargeHighResolutionProductsDoNotOverflow) {
  Set3D(0);
  CurrentGraph& g = GraphNow();
  g.gbounds = oZone{0, 0, 30000, 30000, 0, 0};
  // A quarter of width plus height, as in Set3D: (30000 + 30000) / 4.
  g.iFactor = 15000;
  g.iMagnification = 25;
  Point3D p{};
  p.flags = kPointComputed;
  // 8192 is 2.0. Multiplied out, 8192 * 15000 * 25 is 3,072,000,000, more than a signed 32-bit
  // integer holds.
  p.x = 8192;
  oPoint pix{};
  ASSERT_TRUE(P3DToPix(&p, &pix, 0));
  double h, v;
  // Set3D left 13 here, so the floating reference needs the raised magnification before it runs.
  g.rMagnification = 25;
  Norm3DToPix(2, 0, 0, &h, &v);
  // One fixed-point unit of the rotated coordinate is 15000 * 25 / 81920, about 4.6 units here.
  EXPECT_NEAR(pix.h, h, 5.0);
}

TEST(ProjectionTest, LightingOfPanels) {
  GraphNow() = CurrentGraph{};
  GraphNow().threeD = 1;
  // Builds a panel with corners 2 and 3 at the origin, 0 at a and 1 at b, so its normal is a x b.
  // The array holds four corners for each axis in turn, and all twelve entries are rewritten on
  // each call.
  auto shade = [](const int (&a)[3], const int (&b)[3], int mode) {
    CurrentGraph& g = GraphNow();
    for (int i = 0; i < 3; ++i) {
      g.corners[4 * i + 3] = 0;
      g.corners[4 * i + 0] = static_cast<SFixed>(a[i]);
      g.corners[4 * i + 2] = 0;
      g.corners[4 * i + 1] = static_cast<SFixed>(b[i]);
    }
    oColor c{64, 64, 64, 255};
    IlluminateColor(&c, mode);
    return c;
  };
  // Normal (1, -1, 1): straight toward the light.
  EXPECT_EQ(shade({100, 100, 0}, {0, 100, 100}, 4).red, 107);
  // Normal (0, 1, 0): away from it.
  EXPECT_EQ(shade({0, 0, 100}, {100, 0, 0}, 4).green, 20);
  // A panel shrunk to a point has a zero normal and so no direction to light; its colour must come
  // back unchanged.
  for (int mode : {4, 5, 6}) {
    const oColor c = shade({0, 0, 0}, {0, 0, 0}, mode);
    EXPECT_EQ(c.red, 64);
    EXPECT_EQ(c.blue, 64);
  }
}

using GraphLimits = GraphTest;

TEST_F(GraphLimits, MarginsAndEqualScales) {
  Obj** g = ReadGraph(GraphText("0...10", "0...1", ""));
  SetLimits(g);
  // A reference to the shared state, so the checks after the second SetLimits read the new limits
  // through it.
  const CurrentGraph& c = GraphNow();
  EXPECT_EQ(c.fbounds.left - c.vbounds.left, 40);
  EXPECT_EQ(c.fbounds.top - c.vbounds.top, 10);
  EXPECT_EQ(c.vbounds.right - c.fbounds.right, 20);
  EXPECT_EQ(c.vbounds.bottom - c.fbounds.bottom, 25);

  // A plot area of 300 x 150 with equal scales.
  g = nullptr;
  // The frame is written top, left, bottom, right. Taking off the margins leaves 360 - 60 = 300 by
  // 185 - 35 = 150.
  ASSERT_EQ(Read(kDeclarations + GraphText("0...10", "0...1", "", "0 0 185 360", "0 2 5 4 10")), 0) << loggedInfo();
  Compile(MainTheory);
  Obj** main = MainTheory;
  g = SubObj(main, (*main)->count - 1);
  ASSERT_TRUE(IsGraph(g));
  SetLimits(g);
  // The coarser scale wins: x needs 10 / 300 a pixel and y only 1 / 150. At 10 / 300 the y range
  // takes 30 pixels, centred in the 150 available.
  EXPECT_DOUBLE_EQ(c.hperpixel, 10.0 / 300);
  EXPECT_DOUBLE_EQ(c.vperpixel, 10.0 / 300);
  EXPECT_EQ(c.gbounds.right - c.gbounds.left, 300);
  EXPECT_EQ(c.gbounds.bottom - c.gbounds.top, 30);
  EXPECT_EQ(c.gbounds.top, (c.fbounds.top + c.fbounds.bottom - 30) / 2);
  EXPECT_EQ(c.fbounds.bottom - c.fbounds.top, 150);
}

TEST_F(GraphLimits, BadRangesRaiseTheirErrors) {
  struct Case {
    const char* x;
    int16_t code;
    double low, high;
  };
  // The half-width that a range without extent is widened by: just over 1, with a roundoff share
  // that scales with the value, so 5...5 ends slightly outside 4...6.
  const double w5 = 2 * 5 * oROUNDOFFERROR + 1, w0 = oROUNDOFFERROR + 1;
  for (const Case& k : {Case{"5...5", kErrRangeTooNarrow, 5 - w5, 5 + w5}, Case{"0...0", kErrRangeTooNarrow, -w0, w0},
                        Case{"7", kErrNotARange, 0, 0}, Case{"0...10^400", 13184, 0, 0}}) {
    ASSERT_EQ(Read(kDeclarations + GraphText(k.x, "0...1", "")), 0) << loggedInfo();
    Compile(MainTheory);
    Obj** main = MainTheory;
    // Graphs from earlier cases stay in the theory; the one just read is last.
    Obj** g = SubObj(main, (*main)->count - 1);
    ASSERT_TRUE(IsGraph(g));
    EXPECT_EQ(oCatchError([&] { SetLimits(g); }), k.code) << k.x;
    oDropError();
    // Too narrow a range raises its error and still leaves the widened limits behind. The other
    // cases have no limits to check, and their zeros are placeholders.
    if (k.code == kErrRangeTooNarrow) {
      EXPECT_DOUBLE_EQ(GraphNow().hmin, k.low);
      EXPECT_DOUBLE_EQ(GraphNow().hmax, k.high);
    }
  }
}

TEST_F(GraphLimits, ThreeDimensionalDefaults) {
  ASSERT_EQ(Read(kDeclarations + "~Z1 1 208 208 0\n0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n1 4 4 5 10 0 0 ? ?\n"
                 "(-1...1):(-1...1):(-1...1):(?=0...2*'p):('p/5):(10)~t~p0\n0 "),
            0)
      << loggedInfo();
  Compile(MainTheory);
  Obj** g = GetAnyGraph(MainTheory);
  ASSERT_NE(g, nullptr);
  SetLimits(g);
  const CurrentGraph& c = GraphNow();
  EXPECT_EQ(c.orientation, 2);
  // Perspective item 4 means distance 16. Set3D writes these same values by hand, so a change to
  // these rules in SetLimits must be repeated there.
  EXPECT_EQ(c.iDistance, 16 * 4096);
  EXPECT_EQ(c.iMagnification, (16 + 4) * 13 / 20);
  EXPECT_EQ(c.iFactor, ((c.gbounds.right - c.gbounds.left) + (c.gbounds.bottom - c.gbounds.top)) / 4);
}

// A 3-D graph's frame made wider or taller: every corner of its box still projects inside the
// frame, and the box is as large as in the square the shorter side makes (it fills that side
// the same way, neither cut off nor shrunk).
TEST_F(GraphLimits, ThreeDimensionalBoxFitsAResizedFrame) {
  struct Case {
    int32_t bottom, right;
  } cases[] = {{320, 320}, {320, 640}, {640, 320}, {160, 600}, {600, 160}};
  // Set by the square case, which must therefore stay first in the list.
  double squareFill = 0;
  for (const Case& k : cases) {
    ASSERT_EQ(Read(kDeclarations + "~Z1 1 " + std::to_string(k.bottom) + " " + std::to_string(k.right) +
                   " 0\n0.90731 0.42048 0.00000\n0.04288 -0.09253 -0.99478\n-0.41829 0.90257 -0.10198\n"
                   "1 4 4 5 10 0 0 ? ?\n(-1...1):(-1...1):(-1...1):(?=0...2*'p):('p/5):(10)~t~p0\n0 "),
              0)
        << loggedInfo();
    Compile(MainTheory);
    Obj** g = GetAnyGraph(MainTheory);
    ASSERT_NE(g, nullptr);
    SetLimits(g);
    const oZone& b = GraphNow().gbounds;
    const oZone& f = GraphNow().vbounds;
    double top = INFINITY, bottom = -INFINITY, left = INFINITY, right = -INFINITY;
    for (int32_t corner = 0; corner < 8; ++corner) {
      double h = 0, v = 0;
      // Each bit of the corner number picks the sign on one axis: corner 5 is (1, -1, 1).
      ThreeDToPix(corner & 1 ? 1 : -1, corner & 2 ? 1 : -1, corner & 4 ? 1 : -1, &h, &v);
      left = std::min(left, h), right = std::max(right, h), top = std::min(top, v), bottom = std::max(bottom, v);
    }
    const std::string frame = std::to_string(k.right) + " x " + std::to_string(k.bottom);
    EXPECT_GE(left, f.left) << frame;
    EXPECT_LE(right, f.right) << frame;
    EXPECT_GE(top, f.top) << frame;
    EXPECT_LE(bottom, f.bottom) << frame;
    const double shorter = std::min(b.right - b.left, b.bottom - b.top);
    // The box's larger extent against the shorter side of the plot area, which makes frames of
    // different shapes comparable.
    const double fill = std::max(right - left, bottom - top) / shorter;
    if (k.bottom == k.right) squareFill = fill;
    EXPECT_NEAR(fill, squareFill, 0.02) << frame;
    // Removes this graph so that GetAnyGraph finds the next one read; the selection is cleared
    // before its possible target goes.
    ZeroTheSel();
    DeleteObj(MainTheory, (*g)->index, (*g)->index + 1);
  }
}

}  // namespace
