/*
 * Checks how numbers and comparisons come out on the calculator's value stack, and that the
 * numeric error codes have message texts. The stack tests push operands, run one operation and
 * read the result back as text, which shows its type as well as its value, so that long 4 and real
 * 4 differ. A comparison expects the left operand pushed first, takes both away and leaves one
 * result. The resource test uses no stack: it fills the application's shared resources from two
 * files and empties them again.
 */
#include <string>

#include "core/messages.h"
#include "core/resources.h"
#include "core/special_reals.h"
#include "numeric/calc_values.h"
#include "stack_text.h"

using CalcValues = NumStackTest;

TEST_F(CalcValues, NumbersBecomeLongsOnlyWhenWholeAndInRange) {
  struct Case {
    double x;
    const char* expected;
  } cases[] = {
      {4.0, "long 4"},
      {4.5, "real 4.5"},
      {-2147483648.0, "long -2147483648"},
      {2147483648.0, "real 2147483648"},
      {1e20, "real 1e+20"},
      {oInfinity, "real inf"},
      {oNAN, "real nan"},
  };
  for (const Case& c : cases) {
    // The long range ends at 2147483647, so 2147483648 stays real while -2147483648 still fits.
    PushNumberValue(c.x);
    EXPECT_EQ(PopText(), c.expected) << c.x;
  }
}

TEST_F(CalcValues, Equality) {
  struct Case {
    void (*left)();
    void (*right)();
    const char* expected;
  } cases[] = {
      {[] { PushInt(3); }, [] { PushReal(3.0000000000000004); }, "long 1"},
      {[] { PushInt(1); }, [] { PushReal(1.00001); }, "long 0"},
      {[] { PushInt(0); }, [] { PushReal(1e-300); }, "long 0"},
      {[] { PushReal(1e-300); }, [] { PushInt(0); }, "long 0"},
      {[] { PushInt(0); }, [] { PushInt(0); }, "long 1"},
      {[] { PushReal(oNAN); }, [] { PushInt(0); }, "real nan"},
      {[] { PushInt(2); }, [] { PushReal(oNAN); }, "real nan"},
      {[] { PushMatrix(1, 2, {L(1), L(2)}); }, [] { PushMatrix(1, 2, {L(1), L(2)}); }, "long 1"},
      {[] { PushMatrix(1, 2, {L(1), L(2)}); }, [] { PushMatrix(1, 2, {R(1), R(2.5)}); }, "long 0"},
      // A matrix of longs never equals the same matrix of reals.
      {[] { PushMatrix(1, 2, {L(1), L(2)}); }, [] { PushMatrix(1, 2, {R(1), R(2)}); }, "long 0"},
      {[] { PushInt(1); }, [] { PushMatrix(1, 1, {L(1)}); }, "long 0"},
      {[] { PushComplex({1, 2}); }, [] { PushComplex({1, 2.0000000000000004}); }, "long 1"},
      {[] { PushComplex({1, 2}); }, [] { PushInt(1); }, "long 0"},
      {[] { PushComplex({oNAN, 1}); }, [] { PushReal(1); }, "real nan"},
  };
  // The tolerance is relative: 3.0000000000000004 equals 3, but 1e-300 does not equal 0.
  for (const Case& c : cases) {
    StartCalc(1);
    c.left();
    c.right();
    EqualValuesStack();
    EXPECT_EQ(PopText(), c.expected);
    EXPECT_EQ(cStackLevel, cStackEnd);
  }
  PushMatrix(1, 2, {L(1), L(2)});
  PushInt(1);
  // A matrix on the left with a number on the right is refused, while the number 1 on the left of
  // a 1x1 matrix above just compares as 0.
  EXPECT_EQ(CodeOf([] { EqualValuesStack(); }), kErrNotScalar);
}

// Every code the value stack, the arithmetic and the matrices raise has a text of its own.
TEST(NumericResources, CodesHaveTexts) {
  oAppResources().Clear();
  oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + "/resources/Quantora.rsrc");
  oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + "/resources/numeric.rsrc");
  for (int16_t code : {kErrNotVectors, kErrCrossVectors, kErrDimensions, kErrProductSizes, kErrNotSquare,
                       kErrBadIndex, kErrNotScalar, kErrNot2Vector, kErrNot3Vector, kErrSumSizes,
                       kErrCannotEvaluate, kErrBadValueType, kErrIntRange, kErrStackFull}) {
    const char* text = GetOneString(code, kErrorMessages);
    EXPECT_TRUE(text && *text) << code;
  }
  oAppResources().Clear();
}
