// Exact fractions and the overflow-checked integer sum and product.
#include <gtest/gtest.h>

#include <string>

#include "expr/rational.h"

namespace {

// Fractions here are pairs of 32-bit integers, and each operation returns false when its result
// cannot be represented. The tests check that successful results are in lowest terms with the sign
// in the numerator, with zero as 0/1 and infinity as 1/0 or -1/0. They go from worked examples to
// the integer helpers underneath, and end with a sweep over extreme operands. Text prints both
// parts as stored, so a result that was not reduced shows up.
std::string Text(rt f) { return std::to_string(f.num) + "/" + std::to_string(f.den); }

using RaOp = bool (*)(rt, rt, rt*);

TEST(RationalTest, OperationsGiveNormalisedFractions) {
  struct Case {
    RaOp op;
    rt a, b;
    const char* want;  // null: overflow
  } cases[] = {
      {raAdd, {1, 2}, {1, 3}, "5/6"},
      {raSub, {1, 2}, {1, 2}, "0/1"},
      {raMult, {2, 3}, {3, 4}, "1/2"},
      {raDiv, {1, 2}, {-1, 4}, "-2/1"},
      {raDiv, {1, 2}, {0, 1}, "1/0"},
      {raDiv, {-3, 2}, {0, 1}, "-1/0"},
      {raAdd, {7, 1}, {-9, 1}, "-2/1"},
      {raAdd, {1, 6}, {1, 3}, "1/2"},
      {raMult, {65536, 1}, {65536, 1}, nullptr},
      {raAdd, {2147483646, 1}, {1, 1}, nullptr},
      {raAdd, {1, 65536}, {1, 65537}, nullptr},
      {raSub, {0, 1}, {INT32_MIN, 1}, nullptr},
      {raDiv, {1, 1}, {INT32_MIN + 1, 1}, "-1/2147483647"},
      {raDiv, {INT32_MIN, 1}, {-1, 1}, nullptr},
  };
  for (const Case& c : cases) {
    // Filler values, so that an operation claiming success without writing its result fails the
    // comparison.
    rt out{12345, 12345};
    bool ok = c.op(c.a, c.b, &out);
    EXPECT_EQ(ok, c.want != nullptr) << Text(c.a) << " " << Text(c.b);
    // The test goes on after a failed expectation, so an unexpected success must not reach the
    // comparison with a null text.
    if (ok && c.want) {
      EXPECT_EQ(Text(out), c.want) << Text(c.a) << " " << Text(c.b);
    }
  }
}

TEST(RationalTest, RecipAndNormalizeMoveTheSign) {
  rt r{};
  ASSERT_TRUE(raRecip(rt{-2, 3}, &r));
  EXPECT_EQ(Text(r), "-3/2");
  // The sign would have to move to the new denominator, and 2147483648 does not fit.
  EXPECT_FALSE(raRecip(rt{INT32_MIN, 3}, &r));
  rt f{6, -4};
  ASSERT_TRUE(raNormalize(&f));
  EXPECT_EQ(Text(f), "-3/2");
  rt z{0, -5};
  ASSERT_TRUE(raNormalize(&z));
  EXPECT_EQ(Text(z), "0/1");
  rt inf{-7, 0};
  ASSERT_TRUE(raNormalize(&inf));
  EXPECT_EQ(Text(inf), "-1/0");
  rt bad{INT32_MIN, -1};
  EXPECT_FALSE(raNormalize(&bad));
  // When normalising fails, the fraction keeps its old parts.
  EXPECT_EQ(Text(bad), "-2147483648/-1");
  EXPECT_EQ(Text(raRational(-4)), "-4/1");
}

TEST(RationalTest, IntegerHelpers) {
  // The arguments are not interchangeable: a zero second one gives 0, a zero first one gives the
  // second.
  EXPECT_EQ(intGCD(12, 0), 0);
  EXPECT_EQ(intGCD(0, 5), 5);
  EXPECT_EQ(intGCD(-12, 18), 6);
  EXPECT_EQ(intGCD(17, 5), 1);
  int32_t v = 99;
  EXPECT_FALSE(intAdd(2147483646, 1, &v));
  EXPECT_EQ(v, 2147483647);  // the wrapped sum is stored all the same
  EXPECT_TRUE(intAdd(-2147483647, -1, &v));
  EXPECT_EQ(v, INT32_MIN);
  EXPECT_FALSE(intAdd(INT32_MIN, -1, &v));
  v = 99;
  EXPECT_FALSE(intMult(65536, 32768, &v));
  // Unlike intAdd, a failed product leaves the output untouched.
  EXPECT_EQ(v, 99);
  EXPECT_TRUE(intMult(-65536, 32768, &v));
  EXPECT_EQ(v, INT32_MIN);
  EXPECT_FALSE(intMult(INT32_MIN, 1, &v));
  // 46340 squared is 2147395600 and fits; 46341 squared is 2147488281 and exceeds 2147483647.
  EXPECT_TRUE(intMult(46340, 46340, &v));
  EXPECT_FALSE(intMult(46341, 46341, &v));
}

// Every operation on operands at the ends of the range: the sanitizers fail the test on any
// signed overflow or division fault; results that claim success must be normalised.
TEST(RationalTest, ExtremeOperandsNeverOverflowSilently) {
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -65536, -1, 0, 1, 2, 65536, INT32_MAX - 1, INT32_MAX};
  const RaOp ops[] = {raAdd, raSub, raMult, raDiv};
  for (int32_t an : values)
    for (int32_t ad : values)
      for (int32_t bn : values)
        for (int32_t bd : {INT32_MIN, -1, 1, 3, INT32_MAX}) {
          for (RaOp op : ops) {
            rt out{};
            if (op(rt{an, ad}, rt{bn, bd}, &out)) {
              EXPECT_GE(out.den, 0);
              if (out.den == 0) {
                EXPECT_LE(out.num * out.num, 1);
              } else {
                // A zero numerator makes intGCD return the denominator itself, so that is the
                // value expected there.
                EXPECT_EQ(intGCD(out.num, out.den), out.num == 0 ? out.den : 1);
              }
            }
          }
          rt r{};
          // The results of these calls are ignored: they run only so that the sanitizers can catch
          // a fault inside them.
          raRecip(rt{an, ad}, &r);
          rt n{an, ad};
          raNormalize(&n);
          intGCD(an, ad);
        }
}

}  // namespace
