// The simplifier's arithmetic: sums, products, like terms, powers and roots, calls, subscripts,
// adjoints, conditionals, number recognition, UnCalculate and rationalizing.
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "algebra/arith.h"
#include "algebra/classes.h"
#include "algebra/number_guess.h"
#include "algebra/rationalize.h"
#include "algebra_fixture.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "numeric/calculate.h"

namespace {

// Constant: no name in it but predefined ones (the knowledge layer's IsConstant in the small).
void NoFreeName(Obj** node, void* data) {
  uint8_t k = (*node)->type;
  if (k == '\'' || (k == 'v' && PredefID(node) == 0)) *static_cast<bool*>(data) = false;
}

class ArithTest : public AlgebraTest {
 protected:
  void SetUp() override {
    AlgebraTest::SetUp();
    AlgebraHooks().IsConstant = [](Obj** e, Obj**) {
      bool constant = true;
      TravObj(e, NoFreeName, [](Obj**, void*) {}, &constant);
      return constant;
    };
    int32_t arcsin, flags;
    ArcInfo(kPredefSin, &arcsin, &flags);
    InsertObj(main_, (*main_)->count, NewTestDeclaration("arcsin", 5, arcsin));
  }
  // One pass (or two), shown; an error shows as "error N".
  std::string Passes(const char* in, int32_t n) {
    std::string out;
    int16_t code = oCatchError([&] {
      Obj** e = X(in);
      for (int32_t k = 0; k < n; ++k) e = Simplify(e);
      out = Show(e);
    });
    return code ? "error " + std::to_string(code) : out;
  }
  std::string Guess(double x, bool deep) {
    Obj** g = GuessRoundNumber(x, deep ? 1 : 0);
    return g ? Show(g) : "none";
  }
  struct Case {
    const char* in;
    const char* once;
    const char* twice;  // null: not checked
  };
  void Check(const Case* cases, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      EXPECT_EQ(Passes(cases[k].in, 1), cases[k].once) << cases[k].in;
      if (cases[k].twice) {
        EXPECT_EQ(Passes(cases[k].in, 2), cases[k].twice) << cases[k].in;
      }
    }
  }
};

TEST_F(ArithTest, Sums) {
  const Case cases[] = {
      {"x + 0", "x", nullptr},
      {"x - x", "0", nullptr},
      {"2*x + 3*x", "5*x", nullptr},
      {"x + x", "2*x", nullptr},
      {"x + x + x", "3*x", nullptr},
      {"1/2 + 1/3", "5/6", nullptr},
      {"0.5 + 1/3", "0.8333333333333333", nullptr},
      {"2000000000 + 2000000000", "4000000000.0", nullptr},
      {"-(-x)", "x", nullptr},
      {"-(a + b)", "-a - b", nullptr},
      {"2*i + 3", "3 + 2*i", nullptr},
      {"3 - i", "3 - i", nullptr},
      {"2.5*x + 1.5*x", "4.0*x", nullptr},
      {"2.5*x + x", "3.5*x", nullptr},
      {"x + 2.5*x", "3.5*x", nullptr},
      // The exact sum of the coefficients overflows: the term gets the real sum in front.
      {"2000000000*x + 2000000000*x", "4000000000.0*x", "4000000000.0*x"},
      // Like terms combine whatever their coefficients' kinds, wherever the sort puts them.
      {"3000000000.0*y^2 + x*y + 2*y^2 + x", "x + 3000000002.0*y^2 + x*y", nullptr},
      {"y*x*2.5 + x*y + 2*y*x*z", "3.5*x*y + 2*x*y*z", nullptr},
      {"-(3000000000.0*x) + 3000000000.0*x + y", "y", nullptr},
      // Integers beyond 32 bits are whole reals; back within 32 bits they are exact again.
      {"3000000000.0*x + 2000000000*x - 4000000000.0*x", "1000000000*x", nullptr},
      {"2000000000*x + 2000000000*x - 2000000000*x", "2000000000*x", nullptr},
      // A real that is not such an integer keeps the sum real.
      {"2.5*x + 1.5*x + x", "5.0*x", nullptr},
      {"3000000000.5*x - 3000000000.0*x", "0.5*x", nullptr},
      {"(1:5) + x", "(1:5) + x", nullptr},
      {"(1:5) + 2", "1 + 2:5 + 2", nullptr},
      {"(1:5) + (2:3) + x", "(2:3) + (1:5) + x", nullptr},
      // A term that simplifies to a negation gives its sign to the sum: no double minus is
      // left, and like terms meet.
      {"-(x*(-1))", "x", nullptr},
      {"-((4*x)*(-1)) - 4*x", "0", nullptr},
      {"-((b - a)*(-1)) + a", "b", nullptr},
      {"y - (x*(-1))*(-1) + 3*x", "2*x + y", nullptr},
  };
  Check(cases, std::size(cases));
  AutoSimplifyMode = 1;
  EXPECT_EQ(Passes("(1:5) + 2", 1), "3:7");
}

TEST_F(ArithTest, ProductsAndQuotients) {
  const Case cases[] = {
      {"x*1", "x", nullptr},
      {"0*x", "0", nullptr},
      {"2*3*x", "6*x", nullptr},
      {"x*2", "2*x", nullptr},
      {"(-2)*x", "-2*x", nullptr},
      // A product whose class rises gets a factor 1 inside its negation, never inside a call.
      {"sin(f)*(-1)", "-sin(f)*1", nullptr},
      {"x*x", "x^2", nullptr},
      {"x^2*x^3", "x^5", nullptr},
      {"x/x", "1", nullptr},
      {"x^2/x", "x", nullptr},
      {"2/4", "1/2", nullptr},
      {"x/2", "1/2*x", nullptr},
      {"1/0", "inf", nullptr},
      {"-1/0", "-inf", nullptr},
      {"0/0", "?", nullptr},
      {"1/i", "-i", nullptr},
      {"i*i", "i^2", "-1"},
      {"@%[8]*x", "(2*@%[2])*x", "2*@%[2]*x"},
      {"1/@%[2]", "1/2*@%[2]", nullptr},
      {"(a/b)*(x/y)", "(a*x)/(b*y)", nullptr},
      // Constants commute to the front of matrices, which keep their order.
      {"A*2*M", "2*A*M", nullptr},
      {"M*A", "M*A", nullptr},
  };
  Check(cases, std::size(cases));
}

TEST_F(ArithTest, LikeFactors) {
  const Case cases[] = {
      {"x^2*x^a", "x^(2 + a)", nullptr},
      {"@%[x]*@%[x]", "@%[x]^2", nullptr},
      // Bases that are numbers merge under a common exponent; variables never do.
      {"2^x*3^x", "(3*2)^x", "6^x"},
      {"x^a*y^a", "x^a*y^a", nullptr},
      {"@%[2]*@%[3]", "@%[3*2]", "@%[6]"},
      {"@$[2, 3]*@$[5, 3]", "@$[5*2, 3]", "@$[10, 3]"},
      // Additive inverses: the sign is kept as a power of -1.
      {"(x - y)^a*(y - x)^b", "(-1)^a*(-x + y)^(a + b)", nullptr},
  };
  Check(cases, std::size(cases));
}

// A product's list keeps each factor's class from the sort to the rebuilding, except for the
// factors merged or replaced on the way: debug builds check every class handed on against a
// walk of the factor, and log a difference. Factors here change class as they merge (inverse
// bases leave -1, numbers under one exponent merge, exponents that overflow become real),
// beside matrices, operators and calls, whose classes decide where the product is split.
TEST_F(ArithTest, ProductClassesHandedOnAgreeWithTheFactors) {
  const char* products[] = {
      "(x - y)^a*(y - x)^b*x",        "2^x*3^x*y",
      "@%[2]*@%[3]*x",                "x^2000000000*x^2000000000*y",
      "A*2*M*x*A",                    "sin(f)*(-1)*x*x",
      "(x + 1)*(x + 2)*(x + 1)*M*2",  "x*(-x)*y*(-y)",
      "@%[x]*@%[x]*@%[y]*M",          "(a/b)*(x/y)*(b/a)",
      "(x - y)*(y - x)*z",            "(x - 1)^2*(1 - x)*M",
  };
  oResetAssertionLog();
  for (const char* p : products) {
    SCOPED_TRACE(p);
    EXPECT_NE(Passes(p, 2).rfind("error", 0), 0u);
  }
#ifndef NDEBUG
  EXPECT_EQ(loggedInfo().find("class"), std::string::npos) << loggedInfo();
#endif
}

TEST_F(ArithTest, Powers) {
  const Case cases[] = {
      {"2^3", "8", nullptr},
      {"300^2", "300^2", nullptr},
      {"2^(1/2)", "@%[2]", nullptr},
      {"2^(1/3)", "2^(1/3)", nullptr},
      {"1^x", "1", nullptr},
      {"0^2", "0", nullptr},
      {"0^0", "?", nullptr},
      {"0^(-1)", "inf", nullptr},
      {"2^1000", "2^1000", nullptr},
      {"10^(-200)", "1/10^200", nullptr},
      {"x^1", "x", nullptr},
      {"x^0", "1", nullptr},
      {"i^2", "-1", nullptr},
      {"i^7", "-i", nullptr},
      {"(x*y)^2", "(x*y)^2", nullptr},
      {"(x^2)^3", "x^6", nullptr},
      {"(-x)^3", "-x^3", nullptr},
      {"(-x)^2", "(-1)^2*x^2", "x^2"},
      // (-x)^y = (-1)^y*x^y only for x >= 0 or y an integer or odd root.
      {"(-x)^y", "(-x)^y", nullptr},
      {"(-x)^(1/3)", "(-1)^(1/3)*x^(1/3)", nullptr},
      {"(-pi)^y", "(-1)^y*pi^y", nullptr},
      {"(-f(x))^3", "-f(x)^3", nullptr},
      {"x^(-2)", "1/x^2", nullptr},
  };
  Check(cases, std::size(cases));
}

// Exact integers beyond 32 bits stay exact (16 digits and more as number text, written '#')
// up to the 31 digits a number leaf holds; past that the expression stays as it was, never a
// rounded real. Expected values are Python's integers.
TEST_F(ArithTest, ExactIntegersBeyond32Bits) {
  const Case cases[] = {
      {"123456789012*987654321098", "#121932631136585886175176", nullptr},
      {"#9007199254740993*3", "#27021597764222979", nullptr},
      {"1/(123456789*987654321)", "1/#121932631112635269", nullptr},
      {"2147483647 + 2147483647", "4294967294.0", nullptr},
      {"4294967296*4294967296*x + 4294967296*4294967296*x", "#36893488147419103232*x", nullptr},
      {"4294967296*4294967296 - 4294967296*4294967296 + 1", "1", nullptr},
      {"#12345678901234567*2 - #24691357802469134", "0", nullptr},
      {"#10000000000000000/3 + 1/3", "#10000000000000001/3", nullptr},
      {"1000000007*1000000009*1000000021", "#1000000037000000399000001323", nullptr},
      {"1/(1000000007*1000000009) + 1/1000000007", "1000000010/#1000000016000000063", nullptr},
      {"@![25]", "#15511210043330985984000000", nullptr},
      {"@![29]", "#8841761993739701954543616000000", nullptr},
      {"@|[-#12345678901234567]", "#12345678901234567", nullptr},
      {"#12345678901234567 + #12345678901234567*x - #12345678901234567*x", "#12345678901234567", nullptr},
      // 31 digits is the bound. A constant or a coefficient past it stops the simplification
      // with a sentence (never a rounded real, never like terms left apart); n! and powers of
      // wide numbers stay whole.
      {"#3333333333333333333333333333333*3", "#9999999999999999999999999999999", nullptr},
      {"#3333333333333333333333333333333*30 - 1", "error 13577", nullptr},
      {"#1000000000000000*#1000000000000000*100", "error 13577", nullptr},
      {"#9999999999999999999999999999999*x + #9999999999999999999999999999999*x", "error 13577", nullptr},
      {"#9999999999999999999999999999999*x + x", "error 13577", nullptr},
      {"#9999999999999999999999999999999 + 1/3", "error 13577", nullptr},
      {"#9999999999999999999999999999999 + #10000000000000000/3", "error 13577", nullptr},
      {"#9999999999999999999999999999999*x - #9999999999999999999999999999998*x", "x", nullptr},
      {"@![30]", "@![30]", nullptr},
      {"#12345678901234567^2", "#12345678901234567^2", nullptr},
  };
  Check(cases, std::size(cases));
  // Two passes change nothing more: a wide leaf equals itself.
  EXPECT_EQ(Passes("123456789012*987654321098 + x", 2), "x + #121932631136585886175176");
}

// Random products and sums of integers up to 15 digits (reals in the tree, each exact)
// against 128-bit arithmetic: every result exact, and a real only where it has 15 digits or
// fewer.
TEST_F(ArithTest, RandomWideArithmeticIsExact) {
  auto text = [](__int128 v) {
    bool negative = v < 0;
    unsigned __int128 m = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
    std::string s;
    do {
      s.insert(s.begin(), static_cast<char>('0' + static_cast<int32_t>(m % 10)));
      m /= 10;
    } while (m);
    return std::make_pair(negative, s);
  };
  auto shown = [&](__int128 v) {
    auto [negative, digits] = text(v);
    std::string leaf = digits.size() <= 9 ? digits : digits.size() <= 15 ? digits + ".0" : "#" + digits;
    return negative ? "-" + leaf : leaf;
  };
  std::mt19937_64 random(2026);
  for (int32_t k = 0; k < 200; ++k) {
    int64_t a = static_cast<int64_t>(random() % 1000000000000000) + 1;
    int64_t b = static_cast<int64_t>(random() % 1000000000000000) + 1;
    int64_t c = static_cast<int64_t>(random() % 1000000000) - 500000000;
    const std::string in = text(a).second + "*" + text(b).second + " + " + std::to_string(c);
    EXPECT_EQ(Passes(in.c_str(), 1), shown(static_cast<__int128>(a) * b + c)) << in;
    const std::string diff = text(a).second + "*" + text(b).second + "*x - " + text(b).second + "*x*" +
                             std::to_string(c < 0 ? -c : c);
    const __int128 coefficient = static_cast<__int128>(b) * (a - (c < 0 ? -c : c));
    EXPECT_EQ(Passes(diff.c_str(), 2), coefficient == 0 ? "0" : shown(coefficient) + "*x") << diff;
  }
}

TEST_F(ArithTest, DeclaredOrderOfAVariable) {
  AlgebraHooks().GetVarOrder = [](Obj** v) { return ShowExpr(v) == "x" ? 3 : -1; };
  EXPECT_EQ(Passes("x^3", 1), "0");
  EXPECT_EQ(Passes("x^5", 1), "0");
  EXPECT_EQ(Passes("x^2", 1), "x^2");
  EXPECT_EQ(Passes("y^5", 1), "y^5");
}

TEST_F(ArithTest, Roots) {
  const Case cases[] = {
      // x may be negative: an even power under a root comes out as |x|; an odd one stays.
      {"@%[x^2]", "@|[x]", nullptr},
      {"@%[x^3]", "@%[x^3]", nullptr},
      {"@%[pi^3]", "pi*@%[pi]", nullptr},
      {"@$[x^5, 3]", "x*@$[x^2, 3]", nullptr},
      {"@%[x^(4/3)]", "@$[x^2, 3]", nullptr},
      // (sqrt a)^4 has no real value where a < 0, a^2 has one: the root stays.
      {"@%[a]^4", "@%[a]^4", nullptr},
      {"@%[x^(-3)]", "@%[1/x^3]", nullptr},
      {"@$[x^(1/2), 3]", "@$[x^(1/2), 3]", nullptr},
      {"@%[x^(1/a)]", "@%[x^(1/a)]", nullptr},
      {"@%[x^(-4)]", "1/x^2", nullptr},
      // For x < 0, sqrt(x)*x^(1/3) is complex while x^(5/6) is real.
      {"@%[x]*x^(1/3)", "@%[x]*x^(1/3)", nullptr},
      {"@%[x]*@%[x]", "@%[x]^2", "@%[x]^2"},
      {"@%[2]*@%[2]", "@%[2]^2", "2"},
  };
  Check(cases, std::size(cases));
}

TEST_F(ArithTest, CallsFactorialsAbsoluteValuesAndEvaluateAt) {
  const Case cases[] = {
      {"@![5]", "120", nullptr},
      {"@![x + 0]", "@![x]", nullptr},
      {"sin(pi/6)", "1/2", nullptr},
      {"(sin^2)(x)", "sin(x)^2", nullptr},
      {"(sin^-1)(x)", "arcsin(x)", nullptr},
      {"sin(arcsin(x))", "x", nullptr},
      {"@|[-x]", "@|[x]", nullptr},
      {"@|[-3/4]", "3/4", nullptr},
      {"@([@([2 + 3]]", "5", nullptr},
      {"@)[x^2, x = 3]", "3^2", "9"},
      {"@)[x^2, x = 1, x = 3]", "3^2 - 1^2", "8"},
      {"@)[x^2, 3]", "error 13215", nullptr},
      {"@)[x^2, x = 1, 3]", "error 13215", nullptr},
  };
  Check(cases, std::size(cases));
}

TEST_F(ArithTest, EvaluateAtIsDistributedOverASumHoldingAnIntegralOverItsVariable) {
  AlgebraHooks().sIntegral = [](Obj** integral) { return integral; };
  // The integral's variable is x itself, so substituting would be wrong.
  EXPECT_EQ(Passes("@)[y + @j[x*d*x], x = 3]", 1), "@)[y, x = 3] + @)[@j[x*d*x], x = 3]");
}

TEST_F(ArithTest, Subscripts) {
  const Case cases[] = {
      {"[1, 2, 3]_2", "2", nullptr},
      {"[1, 2, 3]_(2:3)", "[2, 3]", nullptr},
      {"[1, 2, 3; 4, 5, 6; 7, 8, 9]_[1:2, 2]", "[2; 5]", nullptr},
      {"[1, 2, 3; 4, 5, 6; 7, 8, 9]_3", "[7, 8, 9]", nullptr},
      {"[1, 2; 3, 4]_[2, 3]", "error 13226", nullptr},
      {"[1, 2; 3, 4]_0", "error 13227", nullptr},
      {"[1, 2; 3, 4]_[2:1, 1]", "[1, 2; 3, 4]_[2:1, 1]", nullptr},
      {"[1, 2; 3, 4]_[1, 1, 1]", "error 13236", nullptr},
      {"7_[2, 2]", "7", nullptr},
      {"7_[1, 2]", "0", nullptr},
      {"7_[1, 2, 3]", "error 13236", nullptr},
      {"[1, 2; 3, 4]_x", "[1, 2; 3, 4]_x", nullptr},
  };
  Check(cases, std::size(cases));
}

TEST_F(ArithTest, AdjointsAndConditionals) {
  const Case cases[] = {
      {"@a[A*M]", "@a[M]*@a[A]", nullptr},
      {"@a[x*y]", "@a[x]*@a[y]", nullptr},
      {"@a[i]", "-i", nullptr},
      {"@a[@a[x]]", "x", nullptr},
      {"@a[5]", "5", nullptr},
      {"@a[pi]", "pi", nullptr},
      {"@a[sin(x)]", "sin(@a[x])", nullptr},
      {"@{[[x, 1 < 0; y, 2 < 1]]", "?", nullptr},
      {"@{[[x + 0, 1 < 0; y, 2 > 1]]", "y", nullptr},
      {"@{[[x + 0, 1 < 0; y, z]]", "@{[[x, 1 < 0; y, z]]", nullptr},
      {"@{[[x, 1, 2]]", "error 13214", nullptr},
      // A condition that cannot be calculated leaves the cases to be simplified one by one; an
      // error raised there reaches the caller (it once freed the cases twice).
      {"@{[[[1, 2; 3, 4]_0, z]]", "error 13227", nullptr},
      {"@{[[x, z; [1, 2; 3, 4]_0, 1 > 0]]", "error 13227", nullptr},
  };
  Check(cases, std::size(cases));
}

TEST_F(ArithTest, NumberRecognition) {
  struct {
    double x;
    bool deep;
    const char* form;
  } cases[] = {
      {0.5, false, "1/2"},
      {0.333333333333333, false, "1/3"},
      {0.0, false, "0"},
      {10000000.0, false, "none"},
      {90000.0, false, "none"},
      {1.4142135623730951, false, "@%[2]"},
      {0.7071067811865476, false, "@%[2]/2"},
      {3.141592653589793, false, "1*pi"},
      {1.5707963267948966, false, "1/2*pi"},
      {2.718281828459045, false, "1*e"},
      {1.2599210498948732, false, "none"},
      {1.2599210498948732, true, "@$[2, 3]"},
      {1e200, false, "none"},
      {1e200, true, "none"},
      {1e-200, true, "none"},
      {INFINITY, true, "none"},
      {NAN, true, "none"},
  };
  for (const auto& c : cases) EXPECT_EQ(Guess(c.x, c.deep), c.form) << c.x << " deep " << c.deep;
  // The golden ratio comes back as a sum of a fraction and a root.
  Obj** phi = GuessRoundNumber(1.618033988749895, 0);
  ASSERT_NE(phi, nullptr);
  EXPECT_EQ((*phi)->type, '+');
  EXPECT_NEAR(CalcToReal(phi), (1 + std::sqrt(5.0)) / 2, 1e-14);
  DisposeObj(phi);
}

TEST_F(ArithTest, NegativeNumbersFindNoUndefinedForm) {
  Obj** g = GuessRoundNumber(-1.2599210498948732, 1);
  std::string shown = g ? Show(g) : "none";
  EXPECT_EQ(shown.find('?'), std::string::npos) << shown;
  EXPECT_EQ(shown.find("inf"), std::string::npos) << shown;
}

TEST_F(ArithTest, ComplexRecognition) {
  EXPECT_EQ(Show(GuessRoundComplex(cx{3.0000000000000004, 1e-17})), "3");
  EXPECT_EQ(Show(GuessRoundComplex(cx{0, 2})), "2*i");
  EXPECT_EQ(Show(GuessRoundComplex(cx{0.5, -1})), "1/2 - i");
  EXPECT_EQ(GuessRoundComplex(cx{0.5, 1e-3 * M_PI * M_E}), nullptr);
}

TEST_F(ArithTest, UnCalculate) {
  EXPECT_EQ(Show(UnCalculate(X("x + 0.25"))), "x + 1/4");
  EXPECT_EQ(Show(UnCalculate(X("1e-14"))), "0");
  EXPECT_EQ(Show(UnCalculate(X("12 + x"))), "12 + x");
  EXPECT_EQ(Show(UnCalculate(X("#0.5 * y"))), "1/2*y");
}

TEST_F(ArithTest, AnIntegerTimesAFactorGivesTheRecordsOfTheGeneralProduct) {
  // c*f with an integer c first is simplified without the product's list when the factor comes
  // out plain; f*c always takes the list. Both must give the same records, flags included.
  const char* coefficients[] = {"0", "1", "2", "3", "12", "2147483647", "(-2)", "2.5"};
  const char* factors[] = {"x", "y", "i", "inf", "k", "A", "x^2", "x^7", "y^(-1)", "x^1", "x^0",
                           "x^2.5", "x^y", "i^2", "k^3", "A^2", "inf^2", "(x^2)^3", "x*y", "x^2/y",
                           "x + 1", "-x", "sin(x)", "2", "x^(1/2)", "(x)", "x^(2 - 1)"};
  for (const char* c : coefficients) {
    for (const char* f : factors) {
      // Built as trees, so that a product or a sum can stand as the factor without parentheses.
      std::string front = std::string(c) + " * (" + f + ")", back = std::string("(") + f + ") * " + c;
      ObjHolder a, b;
      int16_t errorA = oCatchError([&] { a.reset(Simplify(nTimes(X(c), X(f)))); });
      int16_t errorB = oCatchError([&] { b.reset(Simplify(nTimes(X(f), X(c)))); });
      EXPECT_EQ(errorA, errorB) << front << " / " << back;
      std::string where;
      EXPECT_TRUE(SameRecords(a.get(), b.get(), &where)) << front << " / " << back << ": " << where;
    }
  }
}

TEST_F(ArithTest, AMonomialInOrderGivesTheRecordsOfTheGeneralProduct) {
  // c*f1*f2... (or f1*f2... alone) whose factors come out as plain powers of variables already in
  // canonical order is kept without the product's list; in the reverse order it always takes
  // the list, which sorts it. Both must give the same records, flags included, for orders the
  // list keeps and orders it changes alike. The factors commute (matrices, functions and the
  // differential do not, and a product keeps their order).
  const char* coefficients[] = {"", "0", "1", "2", "2147483647", "(-2)", "2.5"};
  const char* factors[] = {"x", "y", "z", "a", "B", "xy", "i", "k", "inf", "x^2", "y^3",
                           "x^1", "x^0", "k^2", "i^2", "x^y", "x^(1/2)"};
  auto product = [&](const char* c, const std::vector<const char*>& fs) {
    std::vector<Obj**> parts;
    if (*c) parts.push_back(X(c));
    for (const char* f : fs) parts.push_back(X(f));
    Obj** p = NewNary('*', static_cast<int32_t>(parts.size()));
    for (size_t k = 0; k < parts.size(); ++k) SetObj(p, static_cast<int32_t>(k), parts[k]);
    return p;
  };
  auto reversed = [&](const char* c, std::vector<const char*> fs) {
    std::vector<Obj**> parts;
    for (size_t k = fs.size(); k-- > 0;) parts.push_back(X(fs[k]));
    if (*c) parts.push_back(X(c));
    Obj** p = NewNary('*', static_cast<int32_t>(parts.size()));
    for (size_t k = 0; k < parts.size(); ++k) SetObj(p, static_cast<int32_t>(k), parts[k]);
    return p;
  };
  std::mt19937 random(87);
  std::vector<std::vector<const char*>> tuples;
  for (const char* f : factors)
    for (const char* g : factors) tuples.push_back({f, g});
  for (int32_t k = 0; k < 300; ++k) {
    std::vector<const char*> t;
    for (size_t m = 3 + random() % 3; m-- > 0;) t.push_back(factors[random() % std::size(factors)]);
    tuples.push_back(t);
  }
  for (const char* c : coefficients) {
    for (const std::vector<const char*>& t : tuples) {
      std::string text = c;
      for (const char* f : t) text += std::string(text.empty() ? "" : "*") + f;
      ObjHolder a, b;
      int16_t errorA = oCatchError([&] { a.reset(Simplify(product(c, t))); });
      int16_t errorB = oCatchError([&] { b.reset(Simplify(reversed(c, t))); });
      EXPECT_EQ(errorA, errorB) << text;
      std::string where;
      EXPECT_TRUE(SameRecords(a.get(), b.get(), &where)) << text << ": " << ShowExpr(a.get()) << " / "
                                                         << ShowExpr(b.get()) << ": " << where;
    }
  }
}

TEST_F(ArithTest, LikeTermsSideBySideGiveTheRecordsOfLikeTermsApart) {
  // A run of like terms is joined as the sum's list takes it, before the sort; the same terms
  // interleaved with another monomial's meet only after the sort, in the same order. Both must
  // give the same records, errors included: integers that overflow 32 bits, runs that cancel,
  // and runs after a real, whose additions round in their order (1e16 + 1 + 1 is 1e16 in
  // doubles, 1e16 + 2 is not).
  const std::vector<const char*> runs[] = {
      {"1", "2", "3", "4"},
      {"2", "3", "-5", "7"},
      {"2147483647", "1", "1", "-2"},
      {"2000000000", "2000000000", "-2000000000"},
      {"10000000000000000.0", "1", "1"},
      {"1", "1", "10000000000000000.0", "1", "1"},
      {"3000000000.0", "2", "2"},
      {"2.5", "3", "4"},
      {"1/2", "1/3", "2", "3"},
      {"(-2)", "5", "(-3)"},
  };
  const char* monomials[][2] = {{"x", "y"}, {"x^2", "x*y"}, {"x*y^3", "y"}};
  auto term = [](const char* c, const char* m) { return std::string(c) + "*" + m; };
  for (const auto& first : runs) {
    for (const auto& second : runs) {
      for (const auto& m : monomials) {
        std::string together, apart;
        for (const char* c : first) together += (together.empty() ? "" : " + ") + term(c, m[0]);
        for (const char* c : second) together += " + " + term(c, m[1]);
        for (size_t k = 0; k < std::max(first.size(), second.size()); ++k) {
          if (k < first.size()) apart += (apart.empty() ? "" : " + ") + term(first[k], m[0]);
          if (k < second.size()) apart += (apart.empty() ? "" : " + ") + term(second[k], m[1]);
        }
        ObjHolder a, b;
        int16_t errorA = oCatchError([&] { a.reset(Simplify(X(together))); });
        int16_t errorB = oCatchError([&] { b.reset(Simplify(X(apart))); });
        EXPECT_EQ(errorA, errorB) << together << " / " << apart;
        std::string where;
        EXPECT_TRUE(SameRecords(a.get(), b.get(), &where))
            << together << " = " << ShowExpr(a.get()) << " / " << apart << " = " << ShowExpr(b.get()) << ": " << where;
      }
    }
  }
}

// Value of a simplified polynomial in x and y at a point, by plain arithmetic; NaN for a node
// the polynomial cannot hold.
double ValueAt(Obj** e, double x, double y) {
  switch ((*e)->type) {
    case 'i': return IntValue(e);
    case 'r': return RealValue(e);
    case 'n': return NumToReal(e);
    case 'v': return ShowExpr(e) == "x" ? x : ShowExpr(e) == "y" ? y : NAN;
    case '(': return ValueAt(SubObj(e, 0), x, y);
    case '-': return -ValueAt(SubObj(e, 0), x, y);
    case '/': return ValueAt(SubObj(e, 0), x, y) / ValueAt(SubObj(e, 1), x, y);
    case '^': return std::pow(ValueAt(SubObj(e, 0), x, y), ValueAt(SubObj(e, 1), x, y));
    case '+':
    case '*': {
      double v = (*e)->type == '+' ? 0 : 1;
      for (int32_t i = 0; i < (*e)->count; ++i) {
        double t = ValueAt(SubObj(e, i), x, y);
        v = (*e)->type == '+' ? v + t : v * t;
      }
      return v;
    }
    default: return NAN;
  }
}

TEST_F(ArithTest, LongSumsOverFewMonomialsAgreeWithPlainArithmetic) {
  // Sums of many terms over a few monomials in every written form of a term: each like term
  // combined once, and the value at random points that of the sum as written.
  std::mt19937 random(35);
  for (int32_t round = 0; round < 12; ++round) {
    int32_t n = 40 + static_cast<int32_t>(random() % 260);
    std::string text;
    std::set<std::pair<int32_t, int32_t>> monomials;
    std::vector<std::tuple<double, int32_t, int32_t>> terms;
    for (int32_t k = 0; k < n; ++k) {
      int32_t c = 1 + static_cast<int32_t>(random() % 9), p = static_cast<int32_t>(random() % 4),
              q = static_cast<int32_t>(random() % 3);
      bool negative = random() % 3 == 0;
      std::string power = p == 0 ? "" : p == 1 ? "x" : "x^" + std::to_string(p);
      std::string other = q == 0 ? "" : q == 1 ? "y" : "y^" + std::to_string(q);
      std::string monomial = power.empty() ? other : other.empty() ? power : power + "*" + other;
      std::string term;
      switch (random() % 4) {
        case 0: term = std::to_string(c) + (monomial.empty() ? "" : "*" + monomial); break;
        case 1: term = monomial.empty() ? std::to_string(c) : monomial + "*" + std::to_string(c); break;
        case 2: term = monomial.empty() ? "1" : monomial; c = 1; break;
        default: term = std::to_string(c) + ".5" + (monomial.empty() ? "" : "*" + monomial); break;
      }
      double coefficient = term.find(".5") != std::string::npos ? c + 0.5 : c;
      text += (k == 0 ? "" : negative ? " - " : " + ") + term;
      terms.emplace_back(k > 0 && negative ? -coefficient : coefficient, p, q);
      monomials.insert({p, q});
    }
    ObjHolder result(Simplify(X(text)));
    int32_t shown = (*result.get())->type == '+' ? (*result.get())->count : 1;
    EXPECT_LE(shown, static_cast<int32_t>(monomials.size())) << text << " = " << ShowExpr(result.get());
    for (int32_t point = 0; point < 3; ++point) {
      double x = 0.5 + (random() % 1000) / 1000.0, y = -1.5 + (random() % 1000) / 1000.0;
      double expected = 0;
      for (auto [coefficient, p, q] : terms) expected += coefficient * std::pow(x, p) * std::pow(y, q);
      EXPECT_NEAR(ValueAt(result.get(), x, y), expected, 1e-9 * (1 + std::fabs(expected)))
          << text << " = " << ShowExpr(result.get());
    }
  }
}

// Exact arithmetic modulo the prime 2^61 - 1, where every fraction with a denominator below it
// has a value: two different sums of monomials with rational coefficients agree at a random
// point with a chance of about degree / 2^61.
constexpr uint64_t kPrime = (uint64_t{1} << 61) - 1;
uint64_t ModMul(uint64_t a, uint64_t b) { return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % kPrime); }
uint64_t ModPow(uint64_t a, uint64_t n) {
  uint64_t r = 1;
  for (; n > 0; n >>= 1, a = ModMul(a, a)) {
    if (n & 1) r = ModMul(r, a);
  }
  return r;
}
uint64_t ModOf(int64_t v) { return v >= 0 ? static_cast<uint64_t>(v) % kPrime : kPrime - static_cast<uint64_t>(-v) % kPrime; }
uint64_t ModInverse(uint64_t a) { return ModPow(a, kPrime - 2); }

// The exact value of a simplified sum over x and y at (x, y), modulo the prime; false for a
// node an exact polynomial cannot hold (a real, say).
bool ExactValueAt(Obj** e, uint64_t x, uint64_t y, uint64_t* value) {
  if (e == nullptr) return false;
  uint64_t a, b;
  switch ((*e)->type) {
    case 'i': *value = ModOf(IntValue(e)); return true;
    case 'v': {
      std::string name = ShowExpr(e);
      if (name != "x" && name != "y") return false;
      *value = name == "x" ? x : y;
      return true;
    }
    case '-':
      if (!ExactValueAt(SubObj(e, 0), x, y, &a)) return false;
      *value = (kPrime - a) % kPrime;
      return true;
    case '/':
      if (!ExactValueAt(SubObj(e, 0), x, y, &a) || !ExactValueAt(SubObj(e, 1), x, y, &b) || b == 0) return false;
      *value = ModMul(a, ModInverse(b));
      return true;
    case '^':
      if (!ExactValueAt(SubObj(e, 0), x, y, &a) || (*SubObj(e, 1))->type != 'i' || IntValue(SubObj(e, 1)) < 0) {
        return false;
      }
      *value = ModPow(a, static_cast<uint64_t>(IntValue(SubObj(e, 1))));
      return true;
    case '+':
    case '*': {
      bool sum = (*e)->type == '+';
      uint64_t v = sum ? 0 : 1;
      for (int32_t i = 0; i < (*e)->count; ++i) {
        if (!ExactValueAt(SubObj(e, i), x, y, &a)) return false;
        v = sum ? (v + a) % kPrime : ModMul(v, a);
      }
      *value = v;
      return true;
    }
    default: return false;
  }
}

TEST_F(ArithTest, LongSumsAgreeWithExactArithmetic) {
  // Sums of hundreds to thousands of terms with integer and fractional coefficients written
  // before or after their monomial, over few monomials and over many: the simplified sum holds
  // one term per monomial whose coefficients do not cancel, and its exact value at random points
  // is that of the sum as written.
  std::mt19937_64 random(3535);
  struct Round {
    int32_t terms, maxX, maxY;
  };
  const Round rounds[] = {{300, 0, 0}, {400, 1, 0}, {2000, 3, 1}, {3000, 69, 0}, {1500, 40, 5}, {2500, 7, 7}};
  for (const Round& round : rounds) {
    std::string text;
    // Per monomial (p, q): the sum of its coefficients as an exact fraction num/den.
    std::map<std::pair<int32_t, int32_t>, std::pair<int64_t, int64_t>> sums;
    for (int32_t k = 0; k < round.terms; ++k) {
      int32_t p = static_cast<int32_t>(random() % (round.maxX + 1)), q = static_cast<int32_t>(random() % (round.maxY + 1));
      int64_t num = 1 + static_cast<int64_t>(random() % 40), den = random() % 3 == 0 ? 2 + static_cast<int64_t>(random() % 5) : 1;
      bool negative = random() % 3 == 0;
      std::string coefficient = std::to_string(num) + (den == 1 ? "" : "/" + std::to_string(den));
      std::string x = p == 0 ? "" : p == 1 ? "x" : "x^" + std::to_string(p);
      std::string y = q == 0 ? "" : q == 1 ? "y" : "y^" + std::to_string(q);
      std::string monomial = x.empty() ? y : y.empty() ? x : x + "*" + y;
      std::string term = monomial.empty() ? coefficient
                         : random() % 2 == 0 ? (den == 1 ? coefficient : "(" + coefficient + ")") + "*" + monomial
                         : den == 1 ? monomial + "*" + coefficient
                         : monomial + "/" + std::to_string(den) + "*" + std::to_string(num);
      if (num == 1 && den == 1 && !monomial.empty() && random() % 2 == 0) term = monomial;
      text += (k == 0 ? (negative ? "-" : "") : negative ? " - " : " + ") + term;
      auto& [n, d] = sums[{p, q}];
      if (d == 0) d = 1;
      n = n * den + (negative ? -num : num) * d;
      d *= den;
      int64_t g = std::gcd(n, d);
      n /= g;
      d /= g;
    }
    int32_t nonzero = 0;
    for (const auto& [monomial, sum] : sums) nonzero += sum.first != 0 ? 1 : 0;
    ObjHolder result(Simplify(X(text)));
    Obj** r = result.get();
    int32_t shown = (*r)->type == '+' ? (*r)->count : IsZero(r) ? 0 : 1;
    EXPECT_EQ(shown, nonzero) << round.terms << " terms: " << ShowExpr(r);
    for (int32_t point = 0; point < 3; ++point) {
      uint64_t x = 1 + random() % (kPrime - 1), y = 1 + random() % (kPrime - 1);
      uint64_t expected = 0;
      for (const auto& [monomial, sum] : sums) {
        uint64_t c = ModMul(ModOf(sum.first), ModInverse(ModOf(sum.second)));
        expected = (expected + ModMul(c, ModMul(ModPow(x, monomial.first), ModPow(y, monomial.second)))) % kPrime;
      }
      uint64_t value = 0;
      ASSERT_TRUE(ExactValueAt(r, x, y, &value)) << round.terms << " terms: " << ShowExpr(r);
      EXPECT_EQ(value, expected) << round.terms << " terms: " << ShowExpr(r);
    }
  }
}

TEST_F(ArithTest, MultiplyByOne) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a/i", "a/i"},
      // The denominator is multiplied out on the source's domain, where each root's radicand is
      // at least 0: (1 + sqrt 2)(1 - sqrt 2) = -1, (x + 3 sqrt 2)(x - 3 sqrt 2) = x^2 - 18,
      // (1 - sqrt x)(1 + sqrt x) = 1 - x, (3 sqrt x + 1)^2 = 9x + 6 sqrt x + 1.
      {"1/(1 + @%[2])", "(1*(1 - @%[2]))/(-1)"},
      {"1/(3*@%[2] + x)", "(1*(-3*@%[2] + x))/(x^2 - 18)"},
      {"1/(-@%[x] + 1)", "(1*(@%[x] + 1))/(-x + 1)"},
      {"1/(3*x^(1/2) + 1)", "(1*(3*x^(1/2) + 1))/(6*@%[x] + 9*x + 1)"},
      {"1/@%[2]", "(1*@%[2])/@%[2]^2"},
      // Simplifying twice leaves 2*sqrt(3) as it was: its roots are multiplied in.
      {"1/(2*@%[3])", "(1*@%[3])/(2*@%[3]^2)"},
      {"a/b", "a/b"},
      {"a + b", "a + b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(MultiplyByOne(X(c.in))), c.out) << c.in;
}

TEST_F(ArithTest, SimpNiceOneRebuildsWithoutCombining) {
  EXPECT_EQ(Show(SimpNiceOne(X("x*2*x"))), "2*x*x");
}

// A cancel raised by the breath function inside a numeric fold stops the pass; it is never
// taken for "not folded".
TEST_F(ArithTest, CancelInsideANumericFoldStopsThePass) {
  for (const char* in : {"sin(pi/6) + 2^(1/2)", "1/2 + y^2", "@|[-3/4]", "@![5]", "@{[[x, 1 < 0; y, 2 < 1]]"}) {
    for (int32_t after = 1; after < 200; ++after) {
      int32_t breaths = 0, live = ObjLiveHandleCount();
      bool raised = false;
      oEffects().breath = [&] {
        if (++breaths == after) {
          raised = true;
          oError(kErrCancel);
        }
      };
      int16_t code = oCatchError([&] { DisposeObjQuiet(Simplify(X(in))); });
      oEffects().breath = nullptr;
      oDropError();  // frees the copy of the node the error showed
      if (!raised) break;
      EXPECT_EQ(code, kErrCancel) << in << " after " << after;
      EXPECT_EQ(ObjLiveHandleCount(), live) << "left allocated: " << in << " after " << after;
    }
  }
}

}  // namespace

namespace {

using ArithDerivativeTest = ArithTest;

// The differential applies to the factors after it; the double shows what it was given.
TEST_F(ArithDerivativeTest, DerivativeOperatorsApplyToWhatFollowsThem) {
  static std::string* given;
  std::string seen;
  given = &seen;
  AlgebraHooks().sDerivative = [](Obj** product) -> Obj** {
    *given += ShowExpr(product) + "; ";
    DisposeObj(product);
    return NewInt(7);
  };
  EXPECT_EQ(Passes("d*(x^2)", 1), "7");
  EXPECT_EQ(seen, "d*x^2; ");
  seen.clear();
  EXPECT_EQ(Passes("y*d*(x*x)", 1), "7*y");
  EXPECT_EQ(seen, "d*x^2; ");
}

}  // namespace

namespace {

using ArithCommandTest = ArithTest;

// (The command, step 14 on the selection, is the notebook's: engine_commands_test.)
TEST_F(ArithCommandTest, UnCalculateGuessesTheFraction) {
  EXPECT_EQ(ShowExpr(ObjHolder(UnCalculate(ReadExpr("0.5"))).get()), "1/2");
}

}  // namespace
