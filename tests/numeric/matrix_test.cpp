/*
 * Checks the matrix operations of the value stack by pushing small operands, running one operation
 * and comparing the popped result, written as text, with an expected string. That text gives the
 * number type and the shape as well as the entries, so a result that turns from long to real fails
 * too. An operation that raises gives its error code as text instead, which lets failures sit in
 * the same table as results. The tests after the table read their results in place through a
 * StackMatrix, or raise a cancel from the breath hook in the middle of a product.
 */
#include <cmath>
#include <string>
#include <vector>

#include "core/effects.h"
#include "core/special_reals.h"
#include "numeric/stack_arith.h"
#include "numeric/stack_matrix.h"
#include "stack_text.h"

using StackMatrices = NumStackTest;

namespace {
// Pushes the operands in order (the last ends on top), runs op, and gives the result or the
// error code as text.
template <class Op>
std::string RunOn(std::initializer_list<void (*)()> pushes, Op op) {
  // A case that raises returns below without popping, so the next case depends on this call to
  // begin with an empty stack.
  StartCalc(1);
  for (auto push : pushes) push();
  int16_t code = CodeOf(op);
  if (code != 0) return "error " + std::to_string(code);
  std::string s = PopText();
  // An operand left behind would not change the text of the top entry, so the level is checked
  // separately.
  if (cStackLevel != cStackEnd) s += " (stack not empty)";
  return s;
}

void M1234() { PushMatrix(2, 2, {L(1), L(2), L(3), L(4)}); }
// The second row is twice the first: 1 * 4 - 2 * 2 = 0, so the matrix is singular.
void M1224() { PushMatrix(2, 2, {L(1), L(2), L(2), L(4)}); }
void Col56() { PushMatrix(2, 1, {L(5), L(6)}); }
void Row12() { PushMatrix(1, 2, {L(1), L(2)}); }
void Col34() { PushMatrix(2, 1, {L(3), L(4)}); }
void Row123() { PushMatrix(1, 3, {L(1), L(2), L(3)}); }
void Col456() { PushMatrix(3, 1, {L(4), L(5), L(6)}); }
void M23() { PushMatrix(2, 3, {L(1), L(2), L(3), L(4), L(5), L(6)}); }
void Ten() { PushInt(10); }
void One() { PushInt(1); }
void Two() { PushInt(2); }
void Three() { PushInt(3); }
void Four() { PushInt(4); }
// As an index this means row 2, column 1, which picks 3 out of M1234.
void Pair21() { Push2Vector(2, 1); }
void Pair12() { Push2Vector(1, 2); }
// The row [1, i]. Its dot product with itself is 1 + i * i = 0, so the expected "real 0" shows
// that neither factor is conjugated.
void OneI() { PushMatrix(1, 2, {L(1), C(0, 1)}); }
void E1() { PushMatrix(1, 3, {L(1), L(0), L(0)}); }
void E2() { PushMatrix(1, 3, {L(0), L(1), L(0)}); }
void E2Col() { PushMatrix(3, 1, {L(0), L(1), L(0)}); }
void X2() { PushMatrix(1, 2, {L(1), L(0)}); }
void Y2() { PushMatrix(1, 2, {L(0), L(1)}); }
void V4() { PushMatrix(1, 4, {L(1), L(2), L(3), L(4)}); }
void V579() { PushMatrix(1, 3, {L(5), L(7), L(9)}); }
void R10() { PushMatrix(1, 3, {L(10), L(20), L(30)}); }
void D24() { PushMatrix(2, 2, {L(2), L(0), L(0), L(4)}); }
void NanScalar() { PushReal(oNAN); }
// Singular with complex entries: i * 2i - 2i * i = 0.
void CSingular() { PushMatrix(2, 2, {C(0, 1), C(0, 2), C(0, 1), C(0, 2)}); }
void CDiag() { PushMatrix(2, 2, {C(0, 1), L(0), L(0), L(2)}); }

// Gives RunOn an operation without arguments: the decomposition leaves the determinant on top, for
// M1234 1 * 4 - 2 * 3 = -2. The pivots are not looked at.
void Det() {
  std::vector<int32_t> pivots;
  MakeMatrixReal();
  LUDecompStack(pivots, true);
}
}  // namespace

TEST_F(StackMatrices, Operations) {
  // The RunOn calls run while the array is initialised, so every operation is done before the
  // first comparison. In a division the divisor is on top: Col56 under D24 gives 5 / 2 = 2.5 and 6
  // / 4 = 1.5. A scalar that is indexed by a pair counts as a multiple of the identity, so 3 at
  // row 1, column 2 is 0.
  struct Case {
    std::string got;
    const char* expected;
  } cases[] = {
      // Sums: a scalar goes to the diagonal; matrix sums are real.
      {RunOn({M1234, Ten}, AddStack), "real 2x2 [[11, 2], [3, 14]]"},
      {RunOn({Ten, M1234}, AddStack), "real 2x2 [[11, 2], [3, 14]]"},
      {RunOn({Row123, One}, AddStack), "error 13241"},
      {RunOn({M1234, M1234}, AddStack), "real 2x2 [[2, 4], [6, 8]]"},
      {RunOn({M1234, M23}, AddStack), "error 13241"},
      {RunOn({M1234}, NegStack), "long 2x2 [[-1, -2], [-3, -4]]"},
      // Products: the top entry is the left factor.
      {RunOn({Col56, M1234}, MultStack), "real 2x1 [[17], [39]]"},
      {RunOn({Col34, Row12}, MultStack), "real 11"},
      {RunOn({M23, M23}, MultStack), "error 13234"},
      {RunOn({M1234, Two}, MultStack), "real 2x2 [[2, 4], [6, 8]]"},
      {RunOn({OneI, Two}, MultStack), "complex 1x2 [[(2, 0), (0, 2)]]"},
      {RunOn({Col56, D24}, DivStack), "real 2x1 [[2.5], [1.5]]"},
      // Dot and cross products.
      {RunOn({Row123, Col456}, DotProdStack), "long 32"},
      {RunOn({OneI, OneI}, DotProdStack), "real 0"},
      {RunOn({Row123, Row12}, DotProdStack), "error 13219"},
      {RunOn({One, Row12}, DotProdStack), "error 13219"},
      {RunOn({E1, E2}, CrossProdStack), "long 1x3 [[0, 0, 1]]"},
      {RunOn({E1, E2Col}, CrossProdStack), "long 3x1 [[0], [0], [1]]"},
      {RunOn({X2, Y2}, CrossProdStack), "long 1"},
      {RunOn({V4, V4}, CrossProdStack), "error 13220"},
      // Indexing from 1; out of range is NaN.
      {RunOn({M1234, Pair21}, IndexStack), "long 3"},
      {RunOn({M1234, Two}, IndexStack), "long 1x2 [[3, 4]]"},
      {RunOn({M1234, Three}, IndexStack), "real nan"},
      {RunOn({V579, Three}, IndexStack), "long 9"},
      {RunOn({V579, Four}, IndexStack), "real nan"},
      {RunOn({R10, Two}, IndexStack), "long 20"},
      {RunOn({R10, Pair12}, IndexStack), "long 20"},
      {RunOn({R10, Pair21}, IndexStack), "real nan"},
      {RunOn({M1234, Row123}, IndexStack), "error 13236"},
      {RunOn({Three, Pair12}, IndexStack), "long 0"},
      {RunOn({NanScalar, Pair12}, IndexStack), "real nan"},
      {RunOn({Three, Two}, IndexStack), "real nan"},
      // Determinants and inverses; a singular matrix has determinant 0 and no inverse.
      {RunOn({M1234}, Det), "real -2"},
      {RunOn({M1224}, Det), "real 0"},
      {RunOn({D24}, RecipStack), "real 2x2 [[0.5, 0], [0, 0.25]]"},
      {RunOn({M1224}, RecipStack), "error 13235"},
      {RunOn({M23}, RecipStack), "error 13235"},
      {RunOn({Ten, M1224}, DivStack), "error 13235"},
      {RunOn({CSingular}, RecipStack), "error 13235"},
      {RunOn({CSingular}, Det), "real 0"},
      {RunOn({CDiag}, RecipStack), "complex 2x2 [[(0, -1), (0, 0)], [(0, 0), (0.5, 0)]]"},
      {RunOn({M23}, AdjointStack), "long 3x2 [[1, 4], [2, 5], [3, 6]]"},
      {RunOn({OneI}, AdjointStack), "complex 2x1 [[(1, -0)], [(0, -1)]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST_F(StackMatrices, InverseOfALargeDiagonalMatrix) {
  const int32_t n = 200;
  // Pushes 200 * 200 = 40000 scalars, with 1 to 200 on the diagonal; ScalarToMatrixStack then
  // packs them into one matrix.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) PushInt(i == j ? i + 1 : 0);
  ScalarToMatrixStack(n, n);
  RecipStack();
  StackMatrix m;
  SetStackMatrix(m, 0);
  // A wrong row count must stop the test here, because the loops below index up to n - 1.
  ASSERT_EQ(m.rows, n);
  ASSERT_EQ(m.type, '2');
  // Mismatches are counted so that a broken inverse gives one failure, not thousands. The
  // comparison is exact: each diagonal entry must equal the rounded quotient 1.0 / (i + 1).
  int32_t wrong = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j)
      if (GetSMReal(m, i, j) != (i == j ? 1.0 / (i + 1) : 0.0)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

TEST_F(StackMatrices, InverseTimesMatrixIsTheIdentity) {
  PushMatrix(3, 3, {L(2), L(-1), L(0), L(-1), L(2), L(-1), L(0), L(-1), L(2)});
  // The copy is inverted and the original stays below it. As the top entry is the left factor, the
  // product is the inverse times the matrix.
  DupStack();
  RecipStack();
  MultStack();
  StackMatrix m;
  SetStackMatrix(m, 0);
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j) EXPECT_NEAR(GetSMReal(m, i, j), i == j ? 1 : 0, 1e-15) << i << j;
}

// Long matrix work lets the event loop breathe; a cancel raised there unwinds through the
// operation and frees its work block (the leak checker would report it otherwise).
TEST_F(StackMatrices, CancelDuringLongWorkUnwinds) {
  int32_t breaths = 0;
  // The hook holds a reference to the local counter, so oResetEffects has to remove it before the
  // test ends.
  oEffects().breath = [&] {
    if (++breaths == 3) oError(kErrCancel);
  };
  PushMatrix(4, 4, {L(1), L(2), L(3), L(4), L(5), L(6), L(7), L(8), L(1), L(2), L(3), L(4), L(5), L(6), L(7), L(9)});
  DupStack();
  // The third breath must fall inside this product for the cancel to be caught here. The final
  // count of exactly 3 shows that the work did not go on after the raise.
  EXPECT_EQ(CodeOf([] { MultStack(); }), kErrCancel);
  oResetEffects();
  EXPECT_EQ(breaths, 3);
}
