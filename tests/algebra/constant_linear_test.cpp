// Whether an expression is constant or linear in a variable, with knowledge from a stand-in.
#include <gtest/gtest.h>

#include "know_double.h"
#include "algebra/constant_linear.h"

namespace {

// Runs IsConstant and IsLinear on parsed text, with x as the default variable. The knowledge they
// consult is set up inside each test through Define, Independent, temps_ and constants_, so one
// expression can change its answer partway through a test.
class ConstantLinearTest : public KnowTest {
 protected:
  bool Constant(const std::string& e, const std::string& var = "x") {
    // An empty var leaves v holding null, which asks whether e is constant with no particular
    // variable in mind.
    ObjHolder t(X(e)), v(var.empty() ? nullptr : X(var));
    return IsConstant(t.get(), v.get());
  }
  bool Linear(const std::string& e, const std::string& var = "x") {
    ObjHolder t(X(e)), v(X(var));
    return IsLinear(t.get(), v.get());
  }
};

TEST_F(ConstantLinearTest, ConstantByKind) {
  // A call follows its argument, so f(2) is constant and f(x) is not. Plain y fails too, since
  // nothing yet says it is independent of x.
  struct Case {
    const char* expr;
    bool constant;
  } cases[] = {
      {"x + 1", false}, {"2 + 3.5", true}, {"?", false}, {"a", true},   {"y", false},
      {"`a", true},     {"`p", false},     {"f(2)", true}, {"f(x)", false}, {"[1, a; 2, 3]", true},
      {"x_2", false},   {"y_2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Constant(c.expr), c.constant) << c.expr;
  EXPECT_TRUE(Constant("a + 2", ""));
  EXPECT_FALSE(Constant("x", "")) << "a name without knowledge is not constant";
}

TEST_F(ConstantLinearTest, KnowledgeMakesNamesConstant) {
  EXPECT_FALSE(Constant("sin(y)"));
  Independent("[x, y]");
  EXPECT_TRUE(Constant("sin(y)"));
  EXPECT_FALSE(Constant("sin(x)")) << "x is not independent of itself";

  EXPECT_FALSE(Constant("k"));
  temps_["k"] = 2.5;
  EXPECT_TRUE(Constant("k")) << "a temporary value counts as constant";
  // Emptied first so that the next check rests on constants_ alone.
  temps_.clear();
  constants_["k"] = 1;
  EXPECT_TRUE(Constant("k")) << "a differential defined as zero";
}

TEST_F(ConstantLinearTest, DefinitionsAreFollowed) {
  // Following b gives a + x, which contains x and so is not constant, but has it only to the first
  // power.
  Define("b", "a + x");
  EXPECT_FALSE(Constant("b"));
  EXPECT_TRUE(Linear("b"));
  Define("k", "2*a");
  // The definition followed by one test is no cycle for the next.
  EXPECT_TRUE(Constant("k"));
  EXPECT_TRUE(Constant("k"));
  EXPECT_TRUE(Constant("k + a"));
}

TEST_F(ConstantLinearTest, DefinitionsInTermsOfEachOtherGiveFalse) {
  // y leads to b + 1 and b leads back to y, so the search must end with false instead of recursing
  // forever.
  Define("y", "b + 1");
  Define("b", "y");
  EXPECT_FALSE(Constant("y"));
  EXPECT_FALSE(Constant("b"));
  EXPECT_FALSE(Linear("y"));
  EXPECT_FALSE(Linear("b*b"));
}

TEST_F(ConstantLinearTest, LinearByKind) {
  // With y constant, x*y and x/y are linear, while y/x and y^x still are not because x is in the
  // denominator or exponent.
  constants_["y"] = 1;
  struct Case {
    const char* expr;
    bool linear;
  } cases[] = {
      {"3*x + 2", true}, {"x*y", true},   {"x*x", false},  {"x^1", true},   {"x^2", false},
      {"x/y", true},     {"y/x", false},  {"x^0", true},   {"y^x", false},  {"-x + 1", true},
      {"?", false},      {"f(x)", false}, {"f(y)", true},  {"x = y", false}, {"[x, 2*x]", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Linear(c.expr), c.linear) << c.expr;
  constants_.clear();
  EXPECT_FALSE(Linear("x/y")) << "y is not constant in x now";
  EXPECT_FALSE(Linear("x*y"));
}

TEST_F(ConstantLinearTest, UnboundNames) {
  ReCompile = 0;
  EXPECT_TRUE(Constant("z + 1")) << "an unbound name is taken as constant";
  EXPECT_EQ(ReCompile, 1) << "and asks for another compile";
  // Reset so that the final check sees only the request made by IsLinear, which must survive the
  // error it raises.
  ReCompile = 0;
  ObjHolder t(X("x + z")), v(X("x"));
  EXPECT_EQ(oCatchError([&] { IsLinear(t.get(), v.get()); }), kErrUnboundName);
  ASSERT_NE(ErrorObj, nullptr);
  EXPECT_EQ(ShowExpr(ErrorObj), "z");
  EXPECT_EQ(ReCompile, 1);
}

}  // namespace
