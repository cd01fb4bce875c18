// Calculating operators and ranges (derivative operators, differentials, sums, products over
// ranges, evaluation at a point, limits, definite integrals) and the list built-ins, with the
// knowledge layer installed for real. Results are checked against plain arithmetic: explicit loops, values near
// the limit point, roots substituted back.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "../numeric/stack_text.h"
#include "algebra/calc_operators.h"
#include "algebra/limits.h"
#include "algebra/list_builtins.h"
#include "algebra/simp_calls.h"
#include "calculus_fixture.h"
#include "core/effects.h"
#include "core/special_reals.h"
#include "expr/leaves.h"
#include "numeric/calc_notes.h"
#include "numeric/calc_state.h"
#include "numeric/value_stack.h"

namespace {

class CalcOps : public CalculusTest {
 protected:
  void SetUp() override {
    CalculusTest::SetUp();
    static const DeclSpec kNames[] = {
        {"k"}, {"g", 0, 5}, {"h", 0, 5}, {"A", 0, 3}, {"B", 0, 3},
        {"pol2rect", 128, 5}, {"rect2pol", 129, 5}, {"cyl2rect", 130, 5}, {"rect2cyl", 131, 5},
        {"sph2rect", 132, 5}, {"rect2sph", 133, 5}, {"rows", 144, 5}, {"size", 145, 5},
        {"cols", 146, 5}, {"mod", 160, 5}, {"min", 161, 5}, {"max", 162, 5}, {"Beta", 168, 5},
        {"newton", 169, 5}, {"rand", 170, 5}, {"insert", 171, 5}, {"inf", 3, 1}, {"i", 4, 1},
        {"u134", 134, 5}, {"u143", 143, 5}, {"u147", 147, 5}, {"u159", 159, 5}, {"u163", 163, 5},
        {"u191", 191, 5}};
    for (const DeclSpec& s : kNames)
      InsertObj(main_, (*main_)->count, NewTestDeclaration(s.name, s.cls, s.id));
    Ready();
    InstallCalcOperators();
    CalcHooks().RandomSeed = [this] { return &seed_; };
  }
  void TearDown() override {
    oResetEffects();
    CalculusTest::TearDown();
  }

  // The value CalcObj pushes for text, as "long 10" or "real 2.5".
  std::string Value(const std::string& text) {
    ObjHolder e(Bound(text));
    std::string out;
    int16_t code = oCatchError([&] {
      StartCalc(1);
      CalcObj(e.get());
      out = PopText();
    });
    EXPECT_EQ(code, 0) << text;
    oDropError();
    EXPECT_EQ(cStackLevel, cStackEnd) << text;
    return out;
  }
  double Real(const std::string& text) {
    ObjHolder e(Bound(text));
    double x = oNAN;
    int16_t code = oCatchError([&] { x = CalcToReal(e.get()); });
    EXPECT_EQ(code, 0) << text;
    oDropError();
    return x;
  }
  int16_t Error(const std::string& text, std::string* shown = nullptr) {
    ObjHolder e(Bound(text));
    int16_t code = oCatchError([&] { CalcToReal(e.get()); });
    if (shown) *shown = ErrorObj ? ShowExpr(ErrorObj) : "";
    oDropError();
    ResetErrorNObj();
    return code;
  }
  bool HasTemp(const char* name) {
    ObjHolder v(Bound(name));
    return (GetVarKnowledge(v.get())->flags & kKnowTemporary) != 0;
  }
  static std::string Num(double x) {
    char buf[40];
    snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
  }

  double seed_ = 0.25;
};

// ---- Operators in products ----

TEST_F(CalcOps, DerivativeOperatorAndDifferential) {
  Assume("x = 3");
  Assume("d*x = 0.001");
  Ready();
  EXPECT_NEAR(Real("@p[x | 112]*x^2"), 6.0, 1e-9);
  EXPECT_FALSE(HasTemp("x"));
  EXPECT_EQ(Value("x"), "long 3");  // the definition again, not the last probe
  // A temporary value the variable had before comes back.
  ObjHolder x(Bound("x"));
  SetTempValue(x.get(), 7.0);
  EXPECT_NEAR(Real("@p[x | 112]*x^3"), 3 * 49.0, 1e-6);
  EXPECT_EQ(Value("x"), "long 7");
  ResetTempValue(x.get());
  // Standing alone, variants 117 and 118 carry their operand.
  EXPECT_NEAR(Real("@p[x, x^2 | 117]"), 6.0, 1e-9);
  EXPECT_NEAR(Real("@p[x, x^2 + x | 118]"), 7.0, 1e-9);
  // The differential before the last factor is that variable's differential.
  EXPECT_EQ(Value("d*x"), "real 0.001");
  EXPECT_EQ(Value("2*d*x"), "real 0.002");
  std::string shown;
  EXPECT_EQ(Error("d*y", &shown), kErrNoDifferential);
  EXPECT_EQ(shown, "y");
  EXPECT_EQ(Error("@p[a | 112]*a^2", &shown), kErrDerivativeVariable);
  EXPECT_EQ(Error("@p[x | 112]", &shown), kErrCannotEvaluate);
  // Elsewhere d is an ordinary factor.
  EXPECT_EQ(Error("d*x*2", &shown), 13182);
  EXPECT_EQ(shown, "d");
}

// Derivative operators against the derivative itself at random points, without a declared
// differential (the default step of 1e-4).
TEST_F(CalcOps, CentralDifferenceMatchesTheDerivative) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> point(-2, 2);
  for (int32_t trial = 0; trial < 10; ++trial) {
    double at = point(rng);
    ObjHolder x(Bound("x"));
    SetTempValue(x.get(), at);
    EXPECT_NEAR(Real("@p[x | 112]*(x^3 - 2*x)"), 3 * at * at - 2, 1e-7) << at;
    EXPECT_NEAR(Real("@p[x | 112]*sin(x)"), std::cos(at), 1e-8) << at;
    ResetTempValue(x.get());
  }
}

// ---- Sums and products over ranges ----

TEST_F(CalcOps, SumsAndProducts) {
  struct Case {
    const char* in;
    const char* value;
  } cases[] = {
      {"@s[k, 1, 4]*k", "long 10"},
      {"@s[k, 5, 4]*k", "long 0"},
      {"@s[k, 1, 100]*k^2", "long 338350"},
      {"@s[k = 1:4]*k", "long 10"},
      {"@s[k, 3]*k^2", "long 9"},
      {"2*@s[k, 1, 3]*k*k", "long 28"},
      {"@x[k, k, 1, 5]", "long 120"},
      {"@x[k, k, 3, 1]", "long 1"},
      {"@x[k^2, k, 3]", "long 9"},
      {"@x[k, k = 1:4]", "long 24"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.in), c.value) << c.in;
  EXPECT_FALSE(HasTemp("k"));
  std::string shown;
  EXPECT_EQ(Error("@s[a, 1, 3]*a", &shown), kErrRangeVariable);
  EXPECT_EQ(Error("@x[a, a, 1, 3]", &shown), kErrRangeVariable);
  // A sum inside a larger calculation leaves the rest of the stack alone.
  EXPECT_EQ(Value("1 + @s[k, 1, 4]*k + 100"), "long 111");
}

TEST_F(CalcOps, MatrixProductsKeepTheirOrder) {
  std::string abc = Value("[1, 2; 3, 4]*[0, 1; 1, 1]*[2, 0; 1, 3]");
  ObjHolder ab(Bound("[1, 2; 3, 4]*[0, 1; 1, 1]"));
  ObjHolder abValue(Calculate(ab.release()));
  ObjHolder product(nTimes(abValue.release(), Bound("[2, 0; 1, 3]")));
  StartCalc(1);
  CalcObj(product.get());
  EXPECT_EQ(abc, PopText());
  EXPECT_NE(abc, Value("[0, 1; 1, 1]*[1, 2; 3, 4]*[2, 0; 1, 3]"));
  // The product over a range keeps f(first) ... f(last) in order.
  EXPECT_EQ(Value("@x[[1, k; 0, 1]*[1, 0; k, 1], k, 1, 2]"),
            Value("[1, 1; 0, 1]*[1, 0; 1, 1]*[1, 2; 0, 1]*[1, 0; 2, 1]"));
}

TEST_F(CalcOps, SumsAndProductsAgainstPlainArithmetic) {
  EXPECT_NEAR(Real("@s[k, 0, 20]*1/Gamma(k + 1)"), std::exp(1.0), 1e-15);
  for (int32_t n = 1; n <= 50; ++n) {
    int32_t closed = (n * (n + 1) / 2) * (n * (n + 1) / 2);
    EXPECT_EQ(Value("@s[k, 1, " + std::to_string(n) + "]*k^3"), "long " + std::to_string(closed));
  }
  EXPECT_NEAR(Real("@x[1 + 1/k, k, 1, 10]"), 11.0, 1e-14);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> bound(-30, 30);
  for (int32_t trial = 0; trial < 10; ++trial) {
    int32_t lo = bound(rng), hi = bound(rng);
    double sum = 0, product = 1;
    for (int32_t k = lo; k <= hi; ++k) {
      sum += std::sin(k) + k;
      product *= 1 + std::cos(k) / 4;
    }
    std::string range = std::to_string(lo) + ", " + std::to_string(hi);
    EXPECT_NEAR(Real("@s[k, " + range + "]*(sin(k) + k)"), sum, 1e-9) << range;
    EXPECT_NEAR(Real("@x[1 + cos(k)/4, k, " + range + "]"), product, 1e-12 * std::fabs(product)) << range;
  }
}

// ---- Evaluation at a point ----

TEST_F(CalcOps, EvaluationAtAPoint) {
  EXPECT_EQ(Value("@)[x^2, x = 1, x = 2]"), "long 3");
  EXPECT_EQ(Value("@)[x^2, x = 3]"), "long 9");
  EXPECT_EQ(Value("1 + @)[x^2, x = 1, x = 2]"), "long 4");
  std::string shown;
  EXPECT_EQ(Error("@)[x^2, x < 1]", &shown), kErrEvalAtNotEquation);
  EXPECT_EQ(Error("@)[x^2, x = 1, y = 2]", &shown), kErrEvalAtNotEquation);
  EXPECT_FALSE(HasTemp("x"));
}

// ---- Cancel ----

TEST_F(CalcOps, ACancelLeavesNoTemporaryValue) {
  const char* cases[] = {"@s[k, 1, 1000]*k", "@x[k, k, 1, 1000]", "@)[@s[k, 1, 1000]*k*x, x = 2]",
                         "@l[x, 1, @s[k, 1, 1000]*k*x | 32]", "@)[@p[x | 112]*@s[k, 1, 1000]*k*x, x = 2]"};
  for (const char* c : cases) {
    int32_t breaths = 0;
    oEffects().breath = [&] {
      if (++breaths == 50) oError(kErrCancel);
    };
    EXPECT_EQ(Error(c), kErrCancel) << c;
    oEffects().breath = nullptr;
    EXPECT_FALSE(HasTemp("k")) << c;
    EXPECT_FALSE(HasTemp("x")) << c;
    EXPECT_EQ(Value("1 + 1"), "long 2");
  }
}

// ---- Limits ----

TEST_F(CalcOps, Limits) {
  struct Case {
    const char* in;
    double value;
  } cases[] = {
      {"@l[x, 0, sin(x)/x | 32]", 1.0},
      {"@l[x, 0, 1/x | 43]", oInfinity},
      {"@l[x, 0, -1/x | 43]", oNegInfinity},
      {"@l[x, inf, 1/x | 32]", 0.0},
      {"@l[x, 1, x^2 | 45]", 1.0},
  };
  for (const Case& c : cases) EXPECT_EQ(Real(c.in), c.value) << c.in;
  EXPECT_EQ(Value("@l[x, 0, sin(x)/x | 32]"), "real 1");
  std::string shown;
  EXPECT_EQ(Error("@l[x, 0, 1/x | 32]", &shown), kErrLimitSidesDiffer);
  EXPECT_TRUE(std::isnan(Real("@l[x, 1.5 + 2.0*i, x | 32]")));
  EXPECT_EQ(Error("@l[x, 0, x | 7]", &shown), kErrCannotEvaluate);
  EXPECT_FALSE(HasTemp("x"));
}

TEST_F(CalcOps, LimitsWithKnownValues) {
  struct Case {
    const char* in;
    double value;
  } cases[] = {
      {"@l[x, 0, sin(3*x)/x | 32]", 3},
      {"@l[x, 1, (x^2 - 1)/(x - 1) | 32]", 2},
      {"@l[x, 0, x*sin(1/x) | 32]", 0},
      {"@l[x, inf, (x + 1)/x | 32]", 1},
      {"@l[x, inf, arctan(x) | 32]", M_PI / 2},
      {"@l[x, 0, (1 - cos(x))/x^2 | 43]", 0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(Real(c.in), c.value, 1e-4) << c.in;
  // Where the function is continuous the limit is its value there, and so are values close by.
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> point(-3, 3);
  for (int32_t trial = 0; trial < 10; ++trial) {
    double a = point(rng);
    std::string at = Num(a);
    double limit = Real("@l[x, " + at + ", x^3 - 2*x + exp(x) | 32]");
    double near = Real("@)[x^3 - 2*x + exp(x), x = " + Num(a + 1e-7) + "]");
    EXPECT_NEAR(limit, near, 1e-4) << at;
  }
}

// ---- List built-ins ----

TEST_F(CalcOps, ListBuiltins) {
  struct Case {
    const char* in;
    const char* value;
  } cases[] = {
      {"mod([-7, 3])", "long 2"},
      {"mod([7, -3])", "long -2"},
      {"mod([7, 3])", "long 1"},
      {"mod([-7.5, 2])", "real 0.5"},
      {"mod([5, 0])", "real nan"},
      {"mod([-2147483647 - 1, -1])", "long 0"},
      {"min([3, 1, 2])", "real 1"},
      {"max([3, [7, 5], 2])", "real 7"},
      {"min([1/0, 1/0])", "real inf"},
      {"min([1/0])", "real inf"},
      {"rows([1, 2, 3; 4, 5, 6])", "long 2"},
      {"cols([1, 2, 3; 4, 5, 6])", "long 3"},
      {"size([1, 2, 3; 4, 5, 6])", "long 6"},
      {"rows(5)", "long 1"},
      {"cols(5)", "long 1"},
      {"size(5)", "long 1"},
      {"rows(y)", "real nan"},
      {"Beta([2, 3])", "real 0.08333333333333333"},
      {"newton([x^2 - 2, 1, 5])", "real 1.4142135623730951"},
      {"newton([x^2 - 2, 1, 0])", "real 1"},
      {"newton([x^2 - 2, newton([x, 3, 2]), 0])", "real 1"},
      {"rect2sph([0, 0, 1])", "real 1x3 [[1, 0, 0]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.in), c.value) << c.in;
  EXPECT_NEAR(Real("Beta([2.0, 3.0])"), 1.0 / 12, 1e-13 / 12);
  double px, py;
  ObjHolder polar(Bound("pol2rect([2, pi/2])"));
  CalcTo2Vector(polar.get(), px, py);
  EXPECT_EQ(px, 1.2246467991473532e-16);
  EXPECT_EQ(py, 2.0);
  // Newton's root substituted back; a start the steps never bring to a root (the only real
  // root of x^3 - 9x^2/2 + x - 9/2 is 9/2) says so instead of giving the last point, while a
  // double root, reached slowly, is still a root.
  double root = Real("newton([x^3 - x - 1, 1.5, 8])");
  EXPECT_NEAR(root * root * root - root - 1, 0, 1e-14);
  EXPECT_EQ(Error("newton([x^3 - 9*x^2/2 + x - 9/2, -11/5, 20])"), kErrNewtonNoRoot);
  EXPECT_EQ(Real("newton([x^3 - 9*x^2/2 + x - 9/2, 4, 20])"), 4.5);
  EXPECT_NEAR(Real("newton([(x - 1)^2, 3, 40])"), 1, 1e-6);
  std::string shown;
  for (const char* call : {"u134([1, 2])", "u143(1)", "u147([1, 2])", "u159(1)", "u163([1, 2])",
                           "u191([1, 2])"})
    EXPECT_EQ(Error(call), 13182) << call;
  EXPECT_EQ(Error("mod([1, 2, 3])"), 13182);
  EXPECT_EQ(Error("newton([x, 1])"), 13182);
  EXPECT_FALSE(inSolveNewton);
}

TEST_F(CalcOps, RandomDrawsFollowTheSeed) {
  double first = Real("rand([0, 1])");
  double second = Real("rand([0, 1])");
  double whole;
  EXPECT_EQ(first, 0.25);
  EXPECT_EQ(second, std::modf(std::exp(first + 9.1), &whole));
  double scaled = Real("rand([10, 20])");
  EXPECT_EQ(scaled, 10 + 10 * std::modf(std::exp(second + 9.1), &whole));
}

// Built-ins on random lists against the same computed by hand.
TEST_F(CalcOps, ListBuiltinsOnRandomData) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> number(-1000, 1000);
  for (int32_t trial = 0; trial < 20; ++trial) {
    int32_t a = number(rng), b = number(rng);
    if (b == 0) b = 7;
    int32_t r = a % b;
    if ((a < 0) != (b < 0) && r != 0) r += b;
    EXPECT_EQ(Value("mod([" + std::to_string(a) + ", " + std::to_string(b) + "])"),
              "long " + std::to_string(r));
    std::vector<int32_t> list(5);
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) {
      list[i] = number(rng);
      text += (i ? ", " : "") + std::to_string(list[i]);
    }
    text += "]";
    int32_t lo = list[0], hi = list[0];
    for (int32_t v : list) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_EQ(Real("min(" + text + ")"), lo) << text;
    EXPECT_EQ(Real("max(" + text + ")"), hi) << text;
    // Polar coordinates there and back.
    double x = a / 100.0, y = b / 100.0;
    double r2 = 0, t = 0, bx = 0, by = 0;
    ObjHolder to(Bound("rect2pol([" + Num(x) + ", " + Num(y) + "])"));
    CalcTo2Vector(to.get(), r2, t);
    ObjHolder back(Bound("pol2rect([" + Num(r2) + ", " + Num(t) + "])"));
    CalcTo2Vector(back.get(), bx, by);
    EXPECT_NEAR(bx, x, 1e-12);
    EXPECT_NEAR(by, y, 1e-12);
  }
}

// ---- Shapes and the variable that stops a calculation ----

TEST_F(CalcOps, ShapesOfValues) {
  Assume("A = [1, 2; 3, 4; 5, 6]");
  Ready();
  struct Case {
    const char* in;
    int32_t rows, cols;
  } cases[] = {
      {"[1, 2, 3; 4, 5, 6]*[1; 2; 3]", 2, 1},
      {"[1, 2, 3]*[1; 2; 3]", 1, 1},
      {"2*[1; 2; 3]*x", 3, 1},
      {"[1, 2, 3] + 1", 1, 3},
      {"@a[[1, 2, 3]]", 3, 1},
      {"A", 3, 2},
      {"A*x", 3, 2},
      {"x", 1, 1},
      {"B", -1, -1},
      {"sin(x) + [1, 2]", 1, 2},
  };
  StartCalc(1);
  for (const Case& c : cases) {
    ObjHolder e(Bound(c.in));
    int32_t rows = 0, cols = 0;
    GetMatDims(e.get(), &rows, &cols);
    EXPECT_EQ(rows, c.rows) << c.in;
    EXPECT_EQ(cols, c.cols) << c.in;
  }
  // A wildcard bound to a matrix entry on the stack.
  ObjHolder m(Bound("[1, 2]")), w(Bound("`p"));
  CalcObj(m.get());
  CurrentArgs['p' - 'a'] = cStackLevel;
  int32_t rows = 0, cols = 0;
  GetMatDims(w.get(), &rows, &cols);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(cols, 2);
  // A trial that fails leaves the placeholder mode off.
  ObjHolder bad(Bound("sin([1, 2] + [1, 2, 3])"));
  GetMatDims(bad.get(), &rows, &cols);
  EXPECT_EQ(rows, -1);
  EXPECT_EQ(CalcHack, 0);
  StartCalc(1);
}

TEST_F(CalcOps, IndependentVariable) {
  Assume("y = 2");
  Ready();
  ObjHolder e(Bound("x + y"));
  Obj** v = GetIndepVariable(e.get());
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(ShowExpr(v), "x");
  ObjHolder known(Bound("y + 1"));
  EXPECT_EQ(ShowExpr(GetIndepVariable(known.get())), "y");  // through no definitions
  ObjHolder number(Bound("2 + 3"));
  EXPECT_EQ(GetIndepVariable(number.get()), nullptr);
  // A calculation in progress keeps its stack and its bindings.
  StartCalc(1);
  PushInt(41);
  uint8_t* level = cStackLevel;
  CurrentArgs[0] = level;
  GetIndepVariable(e.get());
  EXPECT_EQ(cStackLevel, level);
  EXPECT_EQ(CurrentArgs[0], level);
  EXPECT_EQ(PopText(), "long 41");
  EXPECT_EQ(ThruVars, 1);
}

// ---- User-defined functions through real definitions ----

TEST_F(CalcOps, UserFunctionsThroughDefinitions) {
  Assume("f(`p) = `p^2");
  Assume("g([`p, `q]) = `p - `q");
  Ready();
  EXPECT_EQ(Value("f(3)"), "long 9");
  EXPECT_EQ(Value("g([5, 2])"), "long 3");
  EXPECT_EQ(Value("f(f(2)) + @s[k, 1, 3]*f(k)"), "long 30");
  std::string shown;
  EXPECT_EQ(Error("f([1, 2])", &shown), kErrArgumentCount);
  EXPECT_EQ(shown, "f([1, 2])");
}

// ---- Definite integrals ----

// The integrals' settings come from the notebook's preferences through a hook; here the
// defaults, with the nesting level each integral saw.
class CalcIntegral : public CalcOps {
 protected:
  void SetUp() override {
    CalcOps::SetUp();
    CalcHooks().NumIntPrefs = [this](int32_t* levels, int32_t* minimum, double tolerances[3]) {
      levelsSeen_.push_back(integralrecursion);
      *levels = 43;
      *minimum = 0;
      tolerances[0] = 1e-8;
      tolerances[1] = 1e-4;
      tolerances[2] = 1e-2;
      return true;
    };
  }
  void TearDown() override {
    CalcHooks().NumIntPrefs = nullptr;
    CalcOps::TearDown();
  }
  std::vector<int32_t> levelsSeen_;
};

TEST_F(CalcIntegral, ClosedForms) {
  const double pi = std::acos(-1.0);
  struct Case {
    const char* text;
    double want;
    double relative;
  };
  const Case cases[] = {
      {"@j[x^2*d*x, 0, 1]", 1.0 / 3, 1e-8},
      {"@j[sin(x)*d*x, 0, pi]", 2, 1e-8},
      {"@j[1/(1 + x^2)*d*x, 0, 1]", pi / 4, 1e-8},
      {"@j[cos(x)*d*x, 0, 100]", std::sin(100.0), 1e-8},
      {"@j[x^(-2)*d*x, 1, inf]", 1, 1e-8},
      {"@j[e^(-x)*d*x, 0, inf]", 1, 1e-8},
      {"@j[e^(-x^2)*d*x, -inf, inf]", std::sqrt(pi), 1e-8},
      {"@j[1/(1 + x^2)*d*x, -inf, inf]", pi, 1e-8},
      {"@j[@|[x - 1]*d*x, 0, 2]", 1, 1e-7},
      {"@j[ln(x)*d*x, 0, 1]", -1, 1e-7},
      {"@j[x^(-1/2)*d*x, 0, 1]", 2, 1e-7},
      {"@j[sin(x)/x*d*x, -1, 1]", 1.892166140734366, 1e-8},
      {"@j[x^2*d*x, 1, 0]", -1.0 / 3, 1e-8},
      {"@j[1*d*x, 5, 5]", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Real(c.text), c.want, c.relative * std::fabs(c.want)) << c.text;
    EXPECT_FALSE(HasTemp("x")) << c.text;
  }
}

// What the error estimate says reaches the user: a kink inside is integrated to the tolerance
// without a note; a tolerance missed leaves a note and only the digits the estimate supports;
// an integral with no digit known (a pole inside) is an error.
TEST_F(CalcIntegral, EstimatesThatMissTheToleranceSaySo) {
  ClearCalcNotes();
  EXPECT_NEAR(Real("@j[@|[x - 1]*d*x, 0, 2]"), 1, 1e-8);
  EXPECT_EQ(TakeCalcNote().code, 0);
  double v = Real("@j[(1 - x)^(-1/2)*d*x, 0, 1]");
  oCalcNote note = TakeCalcNote();
  EXPECT_EQ(note.code, kMsgIntegralEstimated);
  // The note shows the value with its digits; one unit of the last is at least the distance to 2.
  std::string shown = note.text.substr(0, note.text.find(','));
  EXPECT_EQ(std::strtod(shown.c_str(), nullptr), v) << note.text;
  size_t digits = shown.size() - (shown.find('.') == std::string::npos ? 0 : 1);
  EXPECT_LE(std::fabs(v - 2), std::pow(10.0, 1.0 - static_cast<double>(digits))) << note.text;
  EXPECT_EQ(Error("@j[1/(x - 0.3)*d*x, 0, 1]"), kErrIntegralNoDigits);
  EXPECT_FALSE(HasTemp("x"));
}

// A declared differential only scales the integrand's values: the integral is the same.
TEST_F(CalcIntegral, DeclaredDifferentialDividesOut) {
  Assume("d*x = 0.25");
  Ready();
  EXPECT_NEAR(Real("@j[x^3*d*x, 0, 2]"), 4.0, 4e-8);
}

TEST_F(CalcIntegral, ErrorsShowTheIntegral) {
  std::string shown;
  EXPECT_EQ(Error("@j[x^2, 0, 1]", &shown), kErrNoIntegralVar);
  EXPECT_EQ(shown, "@j[x^2, 0, 1]");
  EXPECT_EQ(Error("@j[x^2*d*x, 0]", &shown), kErrCannotEvaluate);
  EXPECT_EQ(shown, "@j[x^2*d*x, 0]");
  EXPECT_EQ(Error("@j[x^2*d*x]"), kErrCannotEvaluate);
  // An undefined limit gives an undefined value, not an error.
  EXPECT_TRUE(std::isnan(Real("@j[x^2*d*x, 0, ?]")));
}

// The inner integral is calculated at nesting level 2 (factor 1e-4), and the level comes back to
// 1 afterwards, also when the inner integrand fails.
TEST_F(CalcIntegral, NestedIntegralUsesItsLevel) {
  EXPECT_NEAR(Real("@j[@j[x*y*d*y, 0, 1]*d*x, 0, 1]"), 0.25, 1e-6);
  ASSERT_FALSE(levelsSeen_.empty());
  EXPECT_EQ(levelsSeen_.front(), 1);
  for (size_t i = 1; i < levelsSeen_.size(); ++i) EXPECT_EQ(levelsSeen_[i], 2);
  EXPECT_EQ(integralrecursion, 1);
  EXPECT_EQ(Error("@j[@j[f(y)*d*y, 0, 1]*d*x, 0, 1]"), 13223);
  EXPECT_EQ(integralrecursion, 1);
  EXPECT_FALSE(HasTemp("x"));
  EXPECT_FALSE(HasTemp("y"));
}

TEST_F(CalcIntegral, CancelLeavesNoTemporaryValue) {
  int32_t breaths = 0;
  oEffects().breath = [&] {
    if (++breaths == 40) oError(kErrCancel);
  };
  EXPECT_EQ(Error("@j[@j[x*y*d*y, 0, 1]*d*x, 0, 1]"), kErrCancel);
  oEffects().breath = nullptr;
  EXPECT_FALSE(HasTemp("x"));
  EXPECT_FALSE(HasTemp("y"));
  EXPECT_EQ(integralrecursion, 1);
  // A value the variable had before comes back.
  ObjHolder x(Bound("x"));
  SetTempValue(x.get(), 7.0);
  EXPECT_NEAR(Real("@j[x*d*x, 0, 1] + x"), 7.5, 1e-9);
  EXPECT_TRUE(HasTemp("x"));
  ResetTempValue(x.get());
}

}  // namespace
