/*
 * Exercises the value stack: typed pops and their error codes, vectors, rearranged entries, matrix
 * dimensions, and a full or empty stack. The stack grows down from cStackEnd toward cStack, so it
 * is empty when cStackLevel equals cStackEnd, and cStackLevel - cStack is the free space. Entry 0
 * is the top. The fixture starts a calculation before each test, and CodeOf turns a raised error
 * into a code to compare.
 */
#include <cmath>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/special_reals.h"
#include "numeric/stack_matrix.h"
#include "stack_text.h"

using ValueStack = NumStackTest;

// Halves round upward, so 2.5 gives 3 and -2.5 gives -2. A real that would round to 2147483647 is
// refused, as 2147483646.6 shows, while a long passes unchanged even at -2147483648. The imaginary
// part of (7.5, 3) is ignored, but (3e9, 1) raises kErrCannotEvaluate, not kErrIntRange.
TEST_F(ValueStack, PopIntRoundsHalfUpAndRefusesWhatDoesNotFit) {
  struct Case {
    Val v;
    int32_t expected;
    int16_t code;
  } cases[] = {
      {R(2.5), 3, 0},
      {R(-2.5), -2, 0},
      {R(2147483646.6), 0, kErrIntRange},
      {R(-2147483647.4), -2147483647, 0},
      {R(2147483646.4), 2147483646, 0},
      {R(oNAN), 0, kErrIntRange},
      {R(1e20), 0, kErrIntRange},
      {L(-2147483647 - 1), -2147483647 - 1, 0},
      {C(7.5, 3), 8, 0},
      {C(3e9, 1), 0, kErrCannotEvaluate},
  };
  for (const Case& c : cases) {
    // Restarting empties the stack, so whatever a refused pop leaves behind cannot reach the next
    // case.
    StartCalc(1);
    PushVal(c.v);
    int32_t got = 0;
    EXPECT_EQ(CodeOf([&] { got = PopInt(); }), c.code) << c.v.re;
    if (c.code == 0) {
      EXPECT_EQ(got, c.expected) << c.v.re;
    }
  }
  PushMatrix(1, 2, {L(1), L(2)});
  EXPECT_EQ(CodeOf([] { PopInt(); }), kErrNotScalar);
}

// Beside 3, an imaginary part of 1e-20 is dropped, whereas 1e-10 makes the result NaN without
// raising an error. A matrix does raise one.
TEST_F(ValueStack, PopRealAcceptsOnlyNegligibleImaginaryParts) {
  struct Case {
    Val v;
    double expected;  // NaN: no real value
  } cases[] = {
      {C(3, 1e-20), 3}, {C(3, 1e-10), oNAN}, {C(0, 0), 0}, {C(0, 1), oNAN}, {L(-4), -4}, {R(2.5), 2.5},
  };
  for (const Case& c : cases) {
    PushVal(c.v);
    double x = PopReal();
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(x)) << c.v.re << " " << c.v.im;
    } else {
      EXPECT_EQ(x, c.expected) << c.v.re << " " << c.v.im;
    }
  }
  PushMatrix(2, 1, {L(1), L(2)});
  EXPECT_EQ(CodeOf([] { PopReal(); }), kErrNotScalar);
  EXPECT_EQ(CodeOf([] { PopComplex(); }), kErrNotScalar);
}

TEST_F(ValueStack, PushComplexWithoutImaginaryPartIsReal) {
  PushComplex({2, 0});
  EXPECT_EQ(PopText(), "real 2");
  // A NaN imaginary part counts as none, so the value is still stored as a real.
  PushComplex({2, oNAN});
  EXPECT_EQ(PopText(), "real 2");
  PushComplex({2, -0.5});
  EXPECT_EQ(PopText(), "complex (2, -0.5)");
  EXPECT_EQ(cStackLevel, cStackEnd);
}

TEST_F(ValueStack, PopVectors) {
  double x = 0, y = 0, z = 0;
  // A single NaN scalar is accepted as an undefined vector and sets both components to NaN.
  PushReal(oNAN);
  Pop2Vector(x, y);
  EXPECT_TRUE(std::isnan(x) && std::isnan(y));

  PushReal(5);
  EXPECT_EQ(CodeOf([&] { Pop2Vector(x, y); }), kErrNot2Vector);
  EXPECT_EQ(cStackLevel, cStackEnd);  // the scalar was removed

  // Components are judged separately: 1e-30 is negligible, so x is 1, while (2, 1) has no real
  // value and makes y NaN.
  PushMatrix(2, 1, {C(1, 1e-30), C(2, 1)});
  Pop2Vector(x, y);
  EXPECT_EQ(x, 1);
  EXPECT_TRUE(std::isnan(y));

  PushMatrix(3, 1, {L(1), R(2.5), L(3)});
  Pop3Vector(x, y, z);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2.5);
  EXPECT_EQ(z, 3);

  Push2Vector(1, 2);
  EXPECT_EQ(CodeOf([&] { Pop3Vector(x, y, z); }), kErrNot3Vector);
  PushMatrix(2, 2, {L(1), L(2), L(3), L(4)});
  EXPECT_EQ(CodeOf([&] { Pop2Vector(x, y); }), kErrNot2Vector);
}

TEST_F(ValueStack, FullStackFailsAndChangesNothing) {
  // Fill the block until exactly `free` bytes remain, with entries whose data stays unwritten.
  auto fillTo = [](int64_t free) {
    StartCalc(1);
    uint8_t header[6];
    while ((cStackLevel - cStack) - free > 16000) {
      SetMatrixHeader(header, '1', 1, 4096);
      PushBytes(header, 4 * 4096, nullptr);
    }
    int64_t rest = (cStackLevel - cStack) - free;
    // A matrix of longs takes 6 header bytes plus 4 per element, so the rest must be 2 more than a
    // multiple of 4. A real takes 10 bytes: a rest of 100 becomes 90, which 21 longs fill exactly.
    if (rest % 4 == 0) {
      PushReal(0);
      rest -= 10;
    }
    SetMatrixHeader(header, '1', 1, static_cast<int32_t>((rest - 6) / 4));
    PushBytes(header, static_cast<int32_t>(rest - 6), nullptr);
    ASSERT_EQ(cStackLevel - cStack, free);
  };
  fillTo(18);  // a real needs 8 data bytes and more than 10 to spare
  uint8_t* level = cStackLevel;
  // This range holds the bytes of all live entries, so a refused push that wrote over one of them
  // would show.
  std::vector<uint8_t> before(cStackLevel, cStackEnd);
  EXPECT_EQ(CodeOf([] { PushReal(1); }), kErrStackFull);
  EXPECT_EQ(CodeOf([] { PushComplex({1, 1}); }), kErrStackFull);
  EXPECT_EQ(cStackLevel, level);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), cStackLevel));

  fillTo(20);
  PushReal(1);
  EXPECT_EQ(PopText(), "real 1");
  // Dup measures the data of the entry it copies: a 2x2 matrix of longs has 16.
  fillTo(26);
  EXPECT_EQ(CodeOf([] { DupStack(); }), kErrStackFull);
  EXPECT_EQ(cStackLevel - cStack, 26);
}

TEST_F(ValueStack, SwapRestoresEntriesByteForByte) {
  PushReal(0.1);
  // The one complex element widens all nine, giving 150 bytes against the real's 10, so the swap
  // has to move entries of different lengths.
  PushMatrix(3, 3, {L(1), R(2), C(3, 4), L(5), L(6), L(7), L(8), L(9), L(10)});
  std::vector<uint8_t> matrix(GetEntry(0), GetEntry(0) + ValLength(GetEntry(0)));
  std::vector<uint8_t> scalar(GetEntry(1), GetEntry(1) + ValLength(GetEntry(1)));
  SwapStack();
  EXPECT_EQ(std::vector<uint8_t>(GetEntry(0), GetEntry(0) + ValLength(GetEntry(0))), scalar);
  EXPECT_EQ(std::vector<uint8_t>(GetEntry(1), GetEntry(1) + ValLength(GetEntry(1))), matrix);
  SwapStack();
  EXPECT_EQ(std::vector<uint8_t>(GetEntry(0), GetEntry(0) + ValLength(GetEntry(0))), matrix);
  EXPECT_EQ(StackDepth(), 2);
}

TEST_F(ValueStack, DropStackAndOver) {
  for (int32_t k = 1; k <= 4; ++k) PushInt(k);
  DropStack(1, 2);  // removes 3 and 2 from under 4
  EXPECT_EQ(StackDepth(), 2);
  // Copies the entry below the top: 1, 4 becomes 1, 4, 1.
  OverStack();
  EXPECT_EQ(PopText(), "long 1");
  EXPECT_EQ(PopText(), "long 4");
  EXPECT_EQ(PopText(), "long 1");
}

TEST_F(ValueStack, DimensionsOf256AndBeyondKeepTheirSize) {
  for (int32_t k = 1; k <= 256; ++k) PushInt(k);
  ScalarToMatrixStack(256, 1);
  EXPECT_EQ(ElementCount(GetEntry(0)), 256);
  EXPECT_EQ(ValLength(GetEntry(0)), 6 + 4 * 256);
  PushInt(256);
  IndexStack();
  EXPECT_EQ(PopText(), "long 256");

  for (int32_t k = 1; k <= 512; ++k) PushReal(k / 2.0);
  ScalarToMatrixStack(1, 512);
  StackMatrix m;
  SetStackMatrix(m, 0);
  EXPECT_EQ(m.rows, 1);
  EXPECT_EQ(m.cols, 512);
  Push2Vector(1, 512);
  IndexStack();
  EXPECT_EQ(PopText(), "real 256");
  EXPECT_EQ(cStackLevel, cStackEnd);

  // Neither encoded byte may be zero, though a plain high and low byte would contain one for
  // values such as 255 and 256.
  for (int32_t d : {0, 1, 254, 255, 256, 510, 511, 512, 768, 4096}) {
    uint8_t pair[2];
    EncodeDim(d, pair);
    EXPECT_NE(pair[0], 0);
    EXPECT_NE(pair[1], 0);
    EXPECT_EQ(DecodeDim(pair), d);
  }
  // 4096 is encoded above, but 4097 is refused as a dimension, here with no elements on the stack.
  EXPECT_EQ(CodeOf([] { ScalarToMatrixStack(1, 4097); }), kErrDimensions);
}

TEST_F(ValueStack, PoppingAnEmptyStackIsLoggedAndRaised) {
  oResetAssertionLog();
  EXPECT_EQ(CodeOf([] { PopBytes(); }), kErrBadValueType);
  EXPECT_NE(loggedInfo().find("PopBytes Overflow"), std::string::npos);
  EXPECT_EQ(CodeOf([] { PopReal(); }), kErrBadValueType);
  EXPECT_EQ(cStackLevel, cStackEnd);
  oResetAssertionLog();
}

TEST_F(ValueStack, EachCalculationStartsEmptyAndMustEndEmpty) {
  uint8_t slot = 0;
  PushInt(1);
  PushMatrix(1, 2, {L(1), L(2)});
  // Plants a stale argument pointer that StartCalc must clear along with the leftover entries.
  CurrentArgs[3] = &slot;
  StartCalc(0);
  EXPECT_EQ(cStackLevel, cStackEnd);
  EXPECT_EQ(CurrentArgs[3], nullptr);
  EXPECT_EQ(ThruVars, 0);

  oResetAssertionLog();
  EndCalc();
  EXPECT_EQ(loggedInfo(), "");
  // An entry left at the end is reported through the assertion log, not raised as an error.
  PushInt(1);
  EndCalc();
  EXPECT_NE(loggedInfo().find("EndCalc"), std::string::npos);
  oResetAssertionLog();
}
