/*
 * Checks zone arithmetic on small integer rectangles whose results can be worked out by hand. The
 * helper compares all six fields, so tests using it also notice changes to the axis and baseline
 * offsets. Operations differ in whether they keep, shift or clear those two.
 */
#include <gtest/gtest.h>

#include "typeset/zone.h"

namespace {
bool same(const oZone& a, const oZone& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
         a.math == b.math && a.base == b.base;
}
}  // namespace

TEST(Zone, InsetMovesAxisAndBaseline) {
  oZone z{0, 0, 100, 50, 20, 30};
  // Both offsets count from the top edge, so the vertical inset of 4 shortens them: 20 to 16, 30
  // to 26.
  oInsetZone(&z, 5, 4);
  EXPECT_TRUE(same(z, oZone{5, 4, 95, 46, 16, 26}));
}

TEST(Zone, SetKeepsNonPositiveMathAndBase) {
  oZone z{1, 2, 3, 4, 7, 9};
  oSetZone(&z, 10, 20, 30, 40, 0, -1);
  EXPECT_TRUE(same(z, oZone{10, 20, 30, 40, 7, 9}));
  oSetZone(&z, 10, 20, 30, 40, 5, 6);
  EXPECT_TRUE(same(z, oZone{10, 20, 30, 40, 5, 6}));
  // Zeroing clears the axis but leaves the baseline at 6.
  oZeroZone(&z);
  EXPECT_TRUE(same(z, oZone{0, 0, 0, 0, 0, 6}));
}

TEST(Zone, UnionClearsAxisAndSectWorksInPlace) {
  oZone a{0, 0, 10, 10, 3, 4}, b{5, 5, 20, 20, 1, 2}, u{};
  oUnionZone(&u, &a, &b);
  EXPECT_TRUE(same(u, oZone{0, 0, 20, 20, 0, 0}));
  EXPECT_TRUE(oSectZone(&a, &b, &a));
  EXPECT_TRUE(same(a, oZone{5, 5, 10, 10, 3, 4}));
  oZone c{30, 0, 40, 10, 0, 0}, out{0, 0, 0, 0, 8, 9};
  EXPECT_FALSE(oSectZone(&b, &c, &out));
  EXPECT_TRUE(same(out, oZone{30, 5, 20, 10, 8, 9}));  // crossed edges left in out
}

TEST(Zone, PinClampsOntoRightAndBottom) {
  oZone z{0, 0, 10, 20, 0, 0};
  oPoint p{50, 70};
  oPinZone(&z, &p);
  EXPECT_EQ(p.h, 10);
  EXPECT_EQ(p.v, 20);
  p = {-5, 3};
  oPinZone(&z, &p);
  EXPECT_EQ(p.h, 0);
  EXPECT_EQ(p.v, 3);
}

TEST(Zone, PointsAndContainment) {
  oZone z{0, 0, 10, 10, 2, 8};
  oPoint in{9, 9}, edge{10, 0};
  EXPECT_TRUE(oPtInZone(&z, &in));
  // The right edge is exclusive here, although oPinZone may return a point lying on it.
  EXPECT_FALSE(oPtInZone(&z, &edge));
  oZone inner{0, 0, 10, 10, 0, 0}, over{0, 0, 11, 10, 0, 0};
  EXPECT_TRUE(oZoneInZone(&z, &inner));
  EXPECT_FALSE(oZoneInZone(&z, &over));
  // Top becomes 50 minus the axis offset 2; the size is kept.
  oMathZone(&z, 100, 50);
  EXPECT_TRUE(same(z, oZone{100, 48, 110, 58, 2, 8}));
}

TEST(Zone, TrimAroundPoint) {
  oZone z{0, 0, 100, 100, 0, 0}, obstacle{60, 0, 70, 100, 0, 0};
  oPoint p{10, 50};
  oTrimZone(&z, &p, &obstacle);
  EXPECT_EQ(z.right, 60);
  EXPECT_EQ(z.left, 0);
}

TEST(Rotate, QuarterTurns) {
  struct Case {
    int32_t angle, h, v;
  } cases[] = {{9000, 5, -3}, {-9000, -5, 3}, {18000, -3, -5}, {-18000, -3, -5}, {4500, 3, 5}};
  for (const Case& c : cases) {
    int32_t h = 3, v = 5;
    oRotateCoords(c.angle, &h, &v);
    EXPECT_EQ(h, c.h) << c.angle;
    EXPECT_EQ(v, c.v) << c.angle;
  }
  oZone z{0, 0, 10, 20, 4, 6};
  // Corner (10, 20) turns to (20, -10), so top and bottom swap roles to stay ordered.
  oRotateZone(9000, &z);
  EXPECT_TRUE(same(z, oZone{0, -10, 20, 0, 4, 6}));
}
