// Generic constructors, matrices and the builders.
#include "core/errors.h"
#include "core/messages.h"
#include "core/resources.h"
#include "expr/constructors.h"
#include "expr_fixture.h"
#include "tree_text.h"

namespace {

using ConstructorsTest = ExprTest;

TEST_F(ConstructorsTest, NaryLimit) {
  // A node holds as many children as the largest block of the heap has slots: far more than
  // the 32,000 terms that once were the limit.
  EXPECT_GT(kMaxNaryCount, 1000000);
  Obj** big = NewNary('+', kMaxNaryCount);
  // The largest permitted node is really built. Its slots start out null, and the last one, at
  // index kMaxNaryCount - 1, must be readable.
  EXPECT_EQ((*big)->count, kMaxNaryCount);
  EXPECT_EQ(SubObj(big, kMaxNaryCount - 1), nullptr);
  DisposeObj(big);
  int32_t before = ObjLiveHandleCount();
  EXPECT_EQ(oCatchError([] { NewNary('+', kMaxNaryCount + 1); }), kErrTooManyOperands);
  // The refused request must leave no half-made record behind, so the count of live handles is the
  // same as before the call.
  EXPECT_EQ(ObjLiveHandleCount(), before);
  // Zero operands are allowed and give a node without children, not an error.
  EXPECT_EQ(ShowAndDispose(NewNary('*', 0)), "*()");
}

TEST_F(ConstructorsTest, MatricesAndDimensions) {
  Obj** m = NewMatrix(2, 3);
  EXPECT_EQ((*m)->count, 6);
  // The row count sits in the high 16 bits and the column count in the low 16, so 2 rows by 3
  // columns read 0x00020003.
  EXPECT_EQ(MatrixDimsWord(m), 0x00020003);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(SubObj(m, i), nullptr);
  // Neither value is a possible dimension, so a call that failed to write its results would show.
  int32_t rows = -1, cols = -1;
  GetDimensions(m, &rows, &cols);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 3);
  DisposeObj(m);

  Obj** x = Sym("x");
  GetDimensions(x, &rows, &cols);
  // A node that is not a matrix reports one row and zero columns, which sets it apart from a list
  // of one element.
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 0);
  DisposeObj(x);

  Obj** list = nList(Sym("a"), Sym("b"));
  GetDimensions(list, &rows, &cols);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(ShowAndDispose(list), "m1x2(a, b)");

  // A negative dimension, one dimension that is too large, and two modest ones whose product is
  // too large: 200 times 200 is 40000 elements. That is far below kMaxNaryCount, so matrices have
  // a tighter limit than NewNary.
  for (auto dims : {std::pair{-1, 2}, {40000, 1}, {200, 200}}) {
    EXPECT_EQ(oCatchError([&] { NewMatrix(dims.first, dims.second); }), kErrTooManyOperands);
  }
}

TEST_F(ConstructorsTest, Builders) {
  struct Case {
    // The table holds functions rather than trees, so each tree is made and disposed within its
    // own turn of the loop.
    Obj** (*make)();
    const char* tree;
  };
  // In the expected texts an underscore in an operand's place is a null operand, which the
  // builders keep as an empty slot. An underscore before a parenthesis is the index operator.
  const Case cases[] = {
      {[] { return nMinus(Sym("a"), Sym("b")); }, "+(a, -(b))"},
      {[] { return nCubeRoot(Sym("a")); }, "^(a, /(1, 3))"},
      {[] { return nRecip(Sym("a")); }, "/(1, a)"},
      {[] { return nSquare(Sym("a")); }, "^(a, 2)"},
      {[] { return nRoot(Sym("a"), nThree()); }, "$(a, 3)"},
      {[] { return nPlus(Sym("a"), Sym("b"), Sym("c"), Sym("d")); }, "+(a, b, c, d)"},
      {[] { return nTimes(Sym("a"), nullptr, Sym("c")); }, "*(a, _, c)"},
      {[] { return nDiv(Sym("a"), nullptr); }, "/(a, _)"},
      {[] { return nIndex(Sym("a"), nOne()); }, "_(a, 1)"},
      {[] { return nAbs(nRange(nZero(), nOne())); }, "|(:(0, 1))"},
      {[] { return nEqual(nFFcall(Sym("f"), Sym("x")), nPower(Sym("x"), nTwo())); },
       "=(;(f, x), ^(x, 2))"},
      {[] { return nList(Sym("a"), Sym("b"), Sym("c")); }, "m1x3(a, b, c)"},
      {[] { return nConditional(Sym("a"), Sym("p"), Sym("b"), Sym("q")); },
       "{(m2x2(a, p, b, q))"},
      {[] {
         // The arguments pair up row by row, each value with its condition: a with p, b with q, c
         // with r.
         return nTriConditional(Sym("a"), Sym("p"), Sym("b"), Sym("q"), Sym("c"), Sym("r"));
       },
       "{(m3x2(a, p, b, q, c, r))"},
  };
  for (const Case& c : cases) {
    Obj** tree = c.make();
    // A new tree hangs under nothing, so the caller owns it and may insert or dispose it.
    EXPECT_EQ((*tree)->parent, nullptr);
    EXPECT_EQ(ShowAndDispose(tree), c.tree);
  }
}

TEST_F(ConstructorsTest, LeavesAreFreshAndSymbolsTruncated) {
  Obj** a = nOne();
  Obj** b = nOne();
  // Two calls must give two handles. With a shared leaf, the two disposals below would free the
  // same record twice.
  EXPECT_NE(a, b);
  DisposeObj(a);
  DisposeObj(b);
  // The name has 36 characters, and the symbol keeps the first 31: 26 letters and the digits 0 to
  // 4.
  Obj** s = NewSym("abcdefghijklmnopqrstuvwxyz0123456789");
  EXPECT_EQ(ShowAndDispose(s), "abcdefghijklmnopqrstuvwxyz01234");
}

}  // namespace

namespace {

// The codes this layer raises have texts in the shipped resources.
TEST(ExprResources, RaisedCodesHaveTexts) {
  // The resources are global, so anything an earlier test loaded is dropped first. Otherwise it
  // could supply a text that these two files lack.
  oAppResources().Clear();
  for (const char* file : {"/resources/Quantora.rsrc", "/resources/expr.rsrc"}) {
    oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + file);
  }
  for (int16_t code : {kErrTooManyOperands, int16_t{kErrUnimplemented}, int16_t{kErrCancel}}) {
    const char* text = GetOneString(code, kErrorMessages);
    EXPECT_TRUE(text && *text) << code;
  }
  oAppResources().Clear();
}

}  // namespace
