// The calculator: entry points, Calculate and its fallback, the per-kind handlers, temporary
// values and the recursion test of candidate definitions.
#include <cmath>
#include <string>

#include "calc_fixture.h"
#include "core/effects.h"
#include "core/memory.h"
#include "core/special_reals.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "numeric/calc_state.h"
#include "numeric/value_stack.h"
#include "stack_text.h"

namespace {

using Calculator = CalcTest;

TEST_F(Calculator, EntryPointsConvertTheirResult) {
  ObjHolder inf(X("1/0")), root(X("@%[-1]")), half(X("2.5")), big(X("1e10"));
  EXPECT_EQ(CalcToReal(inf.get()), oInfinity);
  EXPECT_TRUE(std::isnan(CalcToReal(root.get())));
  // A half goes up here: 2.5 gives 3, where cutting off or rounding to even would give 2.
  EXPECT_EQ(CalcToInt(half.get()), 3);
  cx c = CalcToComplex(root.get());
  EXPECT_EQ(c.re, 0.0);
  EXPECT_EQ(c.im, 1.0);
  double vx = 0, vy = 0, vz = 0;
  ObjHolder pair(X("[3, 4]")), triple(X("[1; 2; 3]"));
  CalcTo2Vector(pair.get(), vx, vy);
  EXPECT_EQ(vy, 4.0);
  CalcTo3Vector(triple.get(), vx, vy, vz);
  EXPECT_EQ(vz, 3.0);

  EXPECT_EQ(oCatchError([&] { CalcToInt(big.get()); }), kErrIntRange);
  oDropError();
  ObjHolder m(X("[1, 2; 3, 4]"));
  EXPECT_EQ(oCatchError([&] { CalcToReal(m.get()); }), kErrNotScalar);
  ASSERT_NE(ErrorObj, nullptr);
  EXPECT_EQ(ShowExpr(ErrorObj), "[1, 2; 3, 4]");
  oDropError();
  EXPECT_EQ(oCatchError([&] { CalcTo3Vector(pair.get(), vx, vy, vz); }), kErrNot3Vector);
  oDropError();
}

// An error names the innermost subexpression that failed; the next calculation starts clean.
TEST_F(Calculator, ErrorsNameTheFailingNodeAndLeaveNothingBehind) {
  std::string shown;
  EXPECT_EQ(ValueError("@%[1 + q]", &shown), kErrNoValue);
  EXPECT_EQ(shown, "q");
  EXPECT_EQ(ValueError("1 + 2*(3 + x)", &shown), kErrNoValue);
  EXPECT_EQ(shown, "x");
  // That calculation failed with entries on the stack.
  EXPECT_EQ(Value("2 + 3"), "long 5");
  EXPECT_FALSE(Logged("EndCalc"));
}

TEST_F(Calculator, CalculateFallsBackToTheParts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2 + 3", "5"},
      {"1/3", "0.3333333333333333"},
      {"x = 2 + 3", "x = 5"},
      {"2*2 = x + 1", "4 = x + 1"},
      {"[1 + 1, y]", "[2, y]"},
      {"x + sin(2)", "x + 0.9092974268256817"},
      {"@%[-4]", "2*i"},
      {"(1 + 2)*x^(1 + 1)", "3*x^2"},
      {"q", "q"},
  };
  // A part without a value keeps its form while its neighbours are calculated. In (1 + 2)*x^(1 +
  // 1) the x has no value, so neither the power nor the product has one, but 1 + 2 and 1 + 1 do,
  // which gives 3*x^2.
  for (const Case& c : cases) EXPECT_EQ(Calc(c.in), c.out) << c.in;
}

// Calls the calculator has no value for yet keep their function and calculate the argument.
TEST_F(Calculator, CallsWithoutValueKeepTheirFunction) {
  EXPECT_EQ(Calc("max(1 + 1)"), "max(2)");
  EXPECT_EQ(Calc("f(1 + 1)"), "f(2)");
  std::string shown;
  EXPECT_EQ(ValueError("f(2)", &shown), kErrNoDefinition);
  EXPECT_EQ(shown, "f(2)");
}

TEST_F(Calculator, NoValueKindsRaiseAndAreLogged) {
  std::string shown;
  EXPECT_EQ(ValueError("@A[1 + 1]", &shown), kErrCannotEvaluate);
  EXPECT_TRUE(Logged("UndefCalc"));
  EXPECT_EQ(ValueError("1 + @x[x, x, 1, 3]", &shown), kErrCannotEvaluate);
  EXPECT_EQ(ValueError("1 : 2", &shown), kErrCannotEvaluate);
  EXPECT_EQ(shown, "1:2");
  // Nodes with fewer children than their kind needs (damaged input) are refused, not read past.
  for (const char* damaged : {"@/[1]", "@+[]", "@*[]", "@^[2]", "@{[]", "@_[[1, 2]]"})
    EXPECT_NE(ValueError(damaged), 0) << damaged;
}

TEST_F(Calculator, Relations) {
  struct Case {
    const char* in;
    const char* value;
  } cases[] = {
      {"3 = 3.0000000000000004", "long 1"},
      {"1 = 1.00001", "long 0"},
      {"0 = 1e-300", "long 0"},
      {"? = 1", "real nan"},
      {"2 <> 2", "long 0"},
      {"2 <> 3", "long 1"},
      {"? <> 3", "real nan"},
      {"[1, 2] = [1, 2]", "long 1"},
      {"[1, 2] = [1.0, 2.5]", "long 0"},
      {"1 < 2", "long 1"},
      {"2 <= 2", "long 1"},
      {"1 > 2", "long 0"},
      {"1 >= ?", "real nan"},
      {"@%[-1] < 1", "real nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.in), c.value) << c.in;
  // Ordering needs numbers: = compares whole matrices, but < raises for one. A complex operand
  // raises nothing and gives nan, as @%[-1] < 1 shows.
  EXPECT_EQ(ValueError("[1, 2] < 3"), kErrNotScalar);
}

TEST_F(Calculator, Conditional) {
  // Each row holds a value and its condition, and the first row whose condition holds gives the
  // result: 1 < 0 fails and 2 > 1 holds, so 7 is taken. A condition of 0.5 counts as true. With no
  // true row the result is nan, also when a condition is itself ?.
  EXPECT_EQ(Value("@{[[5, 1 < 0; 7, 2 > 1]]"), "long 7");
  EXPECT_EQ(Value("@{[[5, 1 < 0; 7, 2 < 1]]"), "real nan");
  EXPECT_EQ(Value("@{[[5, 1 < 0; 7, ?]]"), "real nan");
  EXPECT_EQ(Value("@{[[5, 0.5; 7, 1]]"), "long 5");
  std::string shown;
  EXPECT_EQ(ValueError("@{[[5, 1 < 0, 3]]", &shown), kErrConditionalShape);
  EXPECT_EQ(shown, "@{[[5, 1 < 0, 3]]");
}

TEST_F(Calculator, NumbersAndRoots) {
  struct Case {
    const char* in;
    const char* value;
  } cases[] = {
      {"4.0", "long 4"},
      {"4.5", "real 4.5"},
      {"1e20", "real 1e+20"},
      {"2147483648", "real 2147483648"},
      {"@$[-27, 3]", "real -3"},
      {"@%[-27]", "complex (0, 5.196152422706632)"},
      {"@![4]", "long 24"},
      {"@|[-7]", "real 7"},
      {"-(2147483647 + 1)", "real -2147483648"},
  };
  // The type follows from the steps, not just from the final value: 2147483647 + 1 leaves the long
  // range and becomes real, and the negated result stays real although -2147483648 would fit a
  // long.
  for (const Case& c : cases) {
    std::string got;
    EXPECT_EQ(oCatchError([&] { got = Value(c.in, true); }), 0) << c.in;
    EXPECT_EQ(got, c.value) << c.in;
  }
  ObjHolder bad(X("1 + #1..2", true));
  EXPECT_EQ(oCatchError([&] { CalcToReal(bad.get()); }), kErrNotANumber);
  EXPECT_EQ(ShowExpr(ErrorObj), "#1..2");
  oDropError();
}

TEST_F(Calculator, Matrices) {
  // Written order kept: the left factor is calculated last and lies on top.
  EXPECT_EQ(Value("[1, 2; 3, 4]*[5; 6]"), "real 2x1 [[17], [39]]");
  // A 1x2 times a 2x1 collapses to a number, 1*3 + 2*4 = 11, not to a 1x1 matrix.
  EXPECT_EQ(Value("[1, 2]*[3; 4]"), "real 11");
  EXPECT_EQ(ValueError("[5; 6]*[1, 2; 3, 4]"), kErrProductSizes);
  EXPECT_EQ(Value("[1, 2 + i]"), "complex 1x2 [[(1, 0), (2, 1)]]");
  // The transposed matrix is conjugated too; negating the zero imaginary part of 1 gives the -0.
  EXPECT_EQ(Value("@a[[1, i]]"), "complex 2x1 [[(1, -0)], [(0, -1)]]");
  EXPECT_EQ(Value("@d[[1, 2, 3], [4; 5; 6]]"), "long 32");
  EXPECT_EQ(Value("@c[[1, 0, 0], [0, 1, 0]]"), "long 1x3 [[0, 0, 1]]");
  EXPECT_EQ(ValueError("[1, [1, 2]]"), kErrNotScalar);

  Obj** wide = NewMatrix(1, 4097);
  for (int32_t k = 0; k < 4097; ++k) SetObj(wide, k, nOne());
  ObjHolder held(wide);
  EXPECT_EQ(oCatchError([&] { CalcToReal(wide); }), kErrDimensions);
  EXPECT_EQ(ErrorObj != nullptr && (*ErrorObj)->type == 'm', true);
  oDropError();
}

TEST_F(Calculator, Indexing) {
  Define("a", "[10, 20, 30]");
  struct Case {
    const char* in;
    const char* value;
  } cases[] = {
      {"a_2", "long 20"},
      {"a_4", "real nan"},
      {"a_0", "real nan"},
      {"a_[1, 2]", "long 20"},
      {"a_[2, 1]", "real nan"},
      {"[1, 2; 3, 4]_[2, 1]", "long 3"},
      {"[1, 2; 3, 4]_2", "long 1x2 [[3, 4]]"},
      {"[10, q, 30]_3", "long 30"},
      {"(2*a)_3", "real 60"},
  };
  // Indexes start at 1, and one outside the matrix gives nan, not an error. A single index picks
  // an element of a row vector but a whole row of a 2x2 matrix. As a is 1x3, a_[1, 2] is 20 and
  // a_[2, 1] is outside. [10, q, 30]_3 has to work although q has no value.
  for (const Case& c : cases) EXPECT_EQ(Value(c.in), c.value) << c.in;
  EXPECT_EQ(ValueError("a_[1, 2, 3]"), kErrBadIndex);
  // An element with a value of its own comes first.
  Define("a_2", "7");
  EXPECT_EQ(Value("a_2"), "long 7");
}

TEST_F(Calculator, VariablesAndTemporaryValues) {
  Define("y", "x^2");
  Define("x", "3");
  EXPECT_EQ(Value("y + 1"), "long 10");
  // One entry for the definition of y and one for that of x, which y = x^2 leads to: 3^2 + 1 = 10.
  EXPECT_EQ(contings_.size(), 2u);

  ObjHolder x(X("x")), e(X("x + 1"));
  StartCalc(1);
  // The temporary value goes before the definition x = 3, and setting it again replaces it.
  SetTempValue(x.get(), 2.5);
  EXPECT_EQ(Value("x*2"), "real 5");
  SetTempValue(x.get(), 4.0);
  EXPECT_EQ(Value("x"), "long 4");  // a whole double is a long
  PushComplex(cx{1, 2});
  PopTempValue(x.get());
  EXPECT_EQ(Value("x"), "complex (1, 2)");
  StartCalc(1);
  PushComplex(cx{4, 0});
  PopTempValue(x.get());
  // CalcAtValue leaves the value of x + 1 on the stack and clears the temporary value. The complex
  // (4, 0) ends up as long 5, not as a complex number.
  CalcAtValue(x.get(), e.get());
  EXPECT_EQ(PopText(), "long 5");
  EXPECT_EQ(Value("x"), "long 3");  // the temporary value is gone

  // Cleared also when the evaluation fails.
  ObjHolder bad(X("x + q"));
  SetTempValue(x.get(), 9);
  EXPECT_EQ(oCatchError([&] { CalcAtValue(x.get(), bad.get()); }), kErrNoValue);
  oDropError();
  EXPECT_EQ(Value("x"), "long 3");

  // Of a matrix only the first element is kept.
  StartCalc(1);
  PushMatrix(1, 2, {R(6.5), L(1)});
  PopTempValue(x.get());
  EXPECT_EQ(Value("x"), "real 6.5");
  // Value does not clear the temporary value as CalcAtValue does, so it is removed here.
  ResetTempValue(x.get());

  // A table as a definition gives its value at the current argument.
  Define("q", "@N[1]");
  Obj** table = nullptr;
  CalcHooks().CalcTabulation = [&](Obj** argument, Obj** t) {
    EXPECT_EQ(argument, nullptr);
    table = t;
    PushInt(42);
  };
  EXPECT_EQ(Value("q + 1"), "long 43");
  // The hook gets the very table stored in the record, not a copy.
  EXPECT_EQ(table, records_["q"].definition);

  // Without ThruVars a variable has no value.
  ObjHolder y(X("y"));
  StartCalc(0);
  EXPECT_EQ(oCatchError([&] { CalcObj(y.get()); }), kErrNoValue);
  oDropError();
}

// A definition that uses itself ends with the depth guard, long before the value stack fills.
TEST_F(Calculator, EndlessDefinitionsStopAtTheDepthGuard) {
  Define("x", "x + 1");
  char here;
  uintptr_t savedLimit = mStackLimit;
  // Puts the limit 512 KB below this frame, on a stack that grows downwards, so the guard ends the
  // recursion early whatever the size of the thread's stack. The old limit is put back below, as
  // this one refers to a frame that ends with the test.
  mStackLimit = reinterpret_cast<uintptr_t>(&here) - 512 * 1024;
  std::string shown;
  EXPECT_EQ(ValueError("2*x", &shown), kErrRecursionTooDeep);
  EXPECT_EQ(Calc("y + 2*3"), "y + 6");
  ObjHolder d(X("x"));
  EXPECT_FALSE(NotRecursive(d.get(), '='));
  mStackLimit = savedLimit;
}

TEST_F(Calculator, WildcardsReadTheirBoundEntries) {
  ObjHolder w(X("`a + 1")), unbound(X("`b"));
  StartCalc(1);
  PushInt(41);
  // Slot 0 belongs to `a and points at the entry itself, so the 41 must stay on the stack while `a
  // is read. `b has no slot set and reads as nan.
  CurrentArgs[0] = GetEntry(0);
  EXPECT_EQ(GetCalcWild(unbound.get()), nullptr);
  CalcObj(w.get());
  EXPECT_EQ(PopText(), "long 42");
  CalcObj(unbound.get());
  EXPECT_EQ(PopText(), "real nan");
}

TEST_F(Calculator, NotRecursiveIsFalseOnlyForTheDepthGuard) {
  Define("x", "2");
  ObjHolder d(X("x + 1")), nodef(X("q"));
  EXPECT_TRUE(NotRecursive(d.get(), '='));
  EXPECT_TRUE(NotRecursive(nodef.get(), '='));
  EXPECT_TRUE(NotRecursive(d.get(), 'A'));
  int16_t raise = kErrRecursionTooDeep;
  // The hook runs during the evaluation and reads raise by reference, so assigning kErrCancel
  // below changes the error. That one says nothing about recursion, and the answer becomes true.
  oEffects().breath = [&] { oError(raise); };
  StartCalc(1);
  PushInt(7);
  uint8_t* level = cStackLevel;
  EXPECT_FALSE(NotRecursive(d.get(), '='));
  // The 7 pushed before must survive: the failed evaluation drops only its own entries.
  EXPECT_EQ(cStackLevel, level);
  raise = kErrCancel;
  EXPECT_TRUE(NotRecursive(d.get(), '='));
  EXPECT_EQ(cStackLevel, level);
  // The hook refers to the local raise, so it must not outlive this test.
  oResetEffects();
}

TEST_F(Calculator, PopObjBuildsNumbersComplexAndMatrices) {
  struct Case {
    cx value;
    const char* shown;
  } cases[] = {
      {{0, -1}, "-i"},  {{2, 3}, "2 + 3*i"}, {{0, 1}, "i"},       {{0, -2.5}, "-2.5*i"},
      {{-1, 1}, "-1 + i"}, {{3, 1e-20}, "3"}, {{oNAN, 1}, "?"},   {{1e20, 1}, "1e20"},
  };
  StartCalc(1);
  for (const Case& c : cases) {
    const uint8_t header[2] = {'3', 0};
    PushBytes(header, 16, &c.value);
    ObjHolder h(PopObj());
    // An imaginary part is dropped when it is negligible beside the real part: 3 + 1e-20*i shows
    // 3, and 1e20 + i shows 1e20 although its imaginary part is 1. A nan real part turns the whole
    // number into ?.
    EXPECT_EQ(ShowExpr(h.get()), c.shown) << c.value.re << " " << c.value.im;
  }
  PushMatrix(2, 2, {L(1), R(2.5), R(oNAN), C(0, 1)});
  ObjHolder m(PopObj());
  EXPECT_EQ(ShowExpr(m.get()), "[1, 2.5; ?, i]");
  EXPECT_EQ(cStackLevel, cStackEnd);
}

// (The Calculate command and the number commands are the notebook's: engine_commands_test.)
TEST_F(Calculator, CalculateItSimplifiesTheResult) {
  // CalculateIt hands the calculated result to the automatic simplification.
  EXPECT_EQ(oCatchError([&] { ObjHolder r(CalculateIt(X("1 + 1"))); }), kErrUnimplemented);
  oDropError();
  // Negation makes the step visible: 1 + 1 is calculated to 2 first, and the hook turns that into
  // -2.
  CalcHooks().DoAutoSimplify = [](Obj** e) { return nNegate(e); };
  ObjHolder r(CalculateIt(X("1 + 1")));
  EXPECT_EQ(ShowExpr(r.get()), "-2");
}

}  // namespace
