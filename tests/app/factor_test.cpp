// Factoring, polynomial roots and partial fractions on the program's own start-up, checked
// against plain arithmetic: factors multiplied back agree with the input at random points
// (exactly at integer points when every factor is exact, and as an expansion that leaves 0),
// roots put back into the polynomial leave a residual at rounding level, factors with rational
// coefficients are irreducible, and partial fractions added back agree with the fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/equiv.h"
#include "algebra/exact_poly.h"
#include "algebra/expand.h"
#include "algebra/factoring.h"
#include "algebra/partial_fractions.h"
#include "algebra/poly_roots.h"
#include "algebra/polynomial.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"
#include "notebook/notebook_hooks.h"
#include "numeric/calculate.h"

namespace {

class Factoring : public LoopTest {};

using Env = property::StepEnv;

// The program with the confirmation questions answered by `answer` (and counted).
int32_t RunWith(const std::function<void(Env&)>& body) {
  return property::RunOnProgram([&](Obj** theory) {
    Env env;
    env.theory = theory;
    auto saved = NotebookHooks().BigExpandDialog;
    NotebookHooks().BigExpandDialog = [&env](Obj**, uint8_t, uint8_t*) {
      ++env.asked;
      return env.answer;
    };
    UseCubicFormula = UseQuarticFormula = AlwaysPartialFractions = ExpandBigThings = 0;
    AutoSimplifyMode = 1;
    body(env);
    NotebookHooks().BigExpandDialog = saved;
  });
}

// Whether the tree holds a real leaf (a numeric root).
bool HoldsReal(Obj** e) {
  bool found = false;
  TravObj(
      e, [](Obj** node, void* data) { if ((*node)->type == 'r') *static_cast<bool*>(data) = true; },
      [](Obj**, void*) {}, &found);
  return found;
}

// A copy of e with every x replaced by a copy of value.
Obj** Substitute(Obj** e, Obj** x, Obj** value) {
  if (Equivalent(e, x)) return DupObj(value);
  ObjHolder copy(DupObj(e));
  for (int32_t i = FirstSubObj(copy.get()); i < (*copy)->count; ++i) {
    Obj** kid = SubObj(copy.get(), i);
    if (kid) SetObj(copy.get(), i, Substitute(kid, x, value));
  }
  return copy.release();
}

// The factors of a product (or the one factor), each with its multiplicity; a negation in
// front is left out.
std::vector<std::pair<Obj**, int32_t>> FactorsOf(Obj** e) {
  std::vector<std::pair<Obj**, int32_t>> out;
  if ((*e)->type == '-' && (*e)->count == 1) e = SubObj(e, 0);
  auto one = [&](Obj** f) {
    if ((*f)->type == '^' && IsInt(SubObj(f, 1))) out.push_back({SubObj(f, 0), GetInt(SubObj(f, 1))});
    else out.push_back({f, 1});
  };
  if ((*e)->type == '*') {
    for (int32_t i = 0; i < (*e)->count; ++i) one(SubObj(e, i));
  } else {
    one(e);
  }
  return out;
}

// Factor as the command runs it (automatic simplification off).
Obj** FactorStep(Obj** e) {
  uint8_t saved = AutoSimplifyMode;
  AutoSimplifyMode = 0;
  Obj** r = Factor(e);
  AutoSimplifyMode = saved;
  return r;
}

TEST_F(Factoring, FactorResults) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"0", "0"},
      {"1", "1"},
      {"-1", "-1"},
      {"97", "97"},
      {"360", "2^3*3^2*5"},
      {"6.0", "2*3"},
      {"1.5", "3/2"},
      {"2.25", "3^2/2^2"},
      {"1e19", "1e19"},
      // 600851475143 = 71*839*1471*6857, and 2^53 - 111 is prime (past trial division).
      {"600851475143.0", "71*839*1471*6857"},
      {"9007199254740881.0", "9007199254740881.0"},
      {"x^2*y^4", "(x*y^2)^2"},
      {"x^a*y^a", "(x*y)^a"},
      {"@%[2]*@%[x]", "@%[2*x]"},
      {"2*x + 4", "2*(x + 2)"},
      {"x^2 - 1", "(x + 1)*(x - 1)"},
      {"-(x^2 - 1)", "-(x + 1)*(x - 1)"},
      {"x^2 + 1", "(x + i)*(x - i)"},
      {"2*x^2 - 2", "2*(x + 1)*(x - 1)"},
      {"x^3 - x^2 - x + 1", "(x + 1)*(x - 1)^2"},
      // A cancelled leading term stored unsimplified is stripped before the form is made monic.
      {"x^2 + -(x^2) + x", "x"},
      {"sin(y)", "sin(y)"},
      // No factor divides by what the input never divided by: a leading coefficient that may be
      // 0 stays in its terms, and roots join under one only where no radicand can be negative.
      {"a*b + k*y", "a*b + k*y"},
      {"sin(x)*y + cos(x)*z", "z*cos(x) + y*sin(x)"},
      {"@%[x]*@%[x^3]", "@%[x]*@%[x^3]"},
      {"@%[x]*@%[x]", "@%[x]^2"},
      {"@%[x^2 + 1]*@%[y^2 + 1]", "@%[(x^2 + 1)*(y^2 + 1)]"},
  };
  RunWith([&](Env& env) {
    for (const Row& r : rows) EXPECT_EQ(env.Run(FactorStep, r.in), r.out) << r.in;
    EXPECT_EQ(env.Run(FactorOverReal, "x^2 + 1"), "x^2 + 1");
    EXPECT_EQ(env.Run(FactorOverReal, "x^3 + x"), "x*(x^2 + 1)");
    // A negative leading coefficient, and a square of a pair of complex factors.
    EXPECT_EQ(env.Run(FactorOverReal, "-x^3 - x"), "-x*(x^2 + 1)");
    EXPECT_EQ(env.Run(FactorOverReal, "x^5 - 2*x^4 + 2*x^3 - 4*x^2 + x - 2"), "(x - 2)*(x^2 + 1)^2");
    EXPECT_EQ(env.Run(FactorNice, "x^2 + 3/2*x + 1/2"), "1/2*(x + 1)*(2*x + 1)");
    EXPECT_EQ(env.Run(FactorInsideRoot, "y*@%[x^2 - 1]"), "y*@%[(x + 1)*(x - 1)]");
    EXPECT_EQ(env.asked, 0);
  });
}

// Over a table of polynomials FactorPoly's factors multiply back to the input (exactly when
// every factor is exact), every exact root put into the polynomial simplifies to 0, and every
// numeric root leaves a residual within rounding.
TEST_F(Factoring, FactorPolyAgainstArithmetic) {
  struct Row {
    const char* in;
    int32_t answer;   // to the formula questions
    int32_t factors;  // expected count of factors besides the leading coefficient (-1: any)
    bool exact;       // every factor exact
    bool substitutes; // the exact roots put back simplify to 0 (not for nested radicals)
  };
  const Row rows[] = {
      {"x - 7", 0, 1, true, true},
      {"x^2 - 1", 0, 2, true, true},
      {"2*x^2 - 2", 0, 2, true, true},
      {"3*x^2 + 5*x - 2", 0, 2, true, true},
      {"x^2 + x + 1", 0, 2, true, true},
      {"x^2 - 2", 0, 2, true, true},
      {"x^2 - a^2", 0, 2, true, false},
      {"x^2 - (a + b)*x + a*b", 0, 2, true, false},
      {"1/2*x^2 - 1/3*x - 1/6", 0, 2, true, true},
      {"x^3 - 3*x + 2", 0, 2, true, true},
      {"x^4 - 1", 0, 4, true, true},
      {"x^4 - 2*x^3 + 2*x - 1", 0, 2, true, true},
      {"x^5 - 2*x^4 - 10*x^3 + 20*x^2 + 9*x - 18", 0, 5, true, true},
      {"x^7 - 3*x^6 - 7*x^5 + 21*x^4 + 7*x^3 - 21*x^2 - x + 3", 0, 7, true, true},
      {"x^6 - 6*x^5 + 15*x^4 - 20*x^3 + 15*x^2 - 6*x + 1", 0, 1, true, true},
      {"x^5 - x - 1", 0, 5, false, false},
      {"x^3 - 2", 1, 3, true, false},
      {"x^3 - 2", 2, 3, false, false},
      {"x^3 + x + 1", 1, 3, true, false},
      {"x^4 + 3", 1, 4, true, false},
      {"x^4 + x + 1", 1, 4, true, false},
      {"x^4 + x + 1", 2, 4, false, false},
  };
  RunWith([&](Env& env) {
    AutoSimplifyMode = 0;
    ObjHolder x(env.Read("x"));
    for (const Row& r : rows) {
      SCOPED_TRACE(r.in);
      env.answer = r.answer;
      UseCubicFormula = UseQuarticFormula = 0;
      ObjHolder in(env.Read(r.in));
      ObjHolder out;
      {
        PolynomialVarGuard guard;
        ChoosePolynomialVar(x.get());
        int16_t code = oCatchError([&] { out.reset(FactorPoly(DupObj(in.get()))); });
        ASSERT_EQ(code, 0);
      }
      ObjHolder shown(Simplify(DupObj(out.get())));
      std::string text = ShowExpr(shown.get());
      EXPECT_EQ(property::AgreeAtPoints(env.theory, in.get(), out.get(), 3, r.exact ? 1e-15L : 1e-9L), "") << text;
      EXPECT_EQ(r.exact, !HoldsReal(out.get())) << text;
      auto factors = FactorsOf(out.get());
      if (r.factors >= 0) {
        EXPECT_EQ(static_cast<int32_t>(factors.size()) - 1, r.factors) << text;
      }
      // Every linear factor's root into the polynomial.
      PolynomialVarGuard guard;
      ChoosePolynomialVar(x.get());
      ObjHolder coefs(FormPoly(DupObj(in.get())));
      int32_t n = (*coefs)->count - 1;
      for (size_t k = 1; k < factors.size(); ++k) {
        ObjHolder form(FormPoly(DupObj(factors[k].first)));
        if ((*form)->count != 2) continue;
        ObjHolder root(Simplify(Simplify(nNegate(DupObj(SubObj(SubObj(form.get(), 0), 0))))));
        if (r.substitutes) {
          AutoSimplifyMode = 1;
          ObjHolder put(Substitute(in.get(), x.get(), root.get()));
          // Twice: one expansion may spend its budget on the powers before the products.
          ObjHolder zero(DoAutoSimplify(Expand(DoAutoSimplify(Expand(put.release())))));
          AutoSimplifyMode = 0;
          EXPECT_TRUE(IsZero(zero.get())) << ShowExpr(root.get()) << " leaves " << ShowExpr(zero.get());
        }
        if (std::string(r.in).find('a') != std::string::npos) continue;
        cx z = CalcToComplex(root.get());
        std::complex<long double> rv(z.re, z.im), value = 0;
        long double sum = 0;
        for (int32_t j = n; j >= 0; --j) {
          cx c = CalcToComplex(SubObj(SubObj(coefs.get(), j), 0));
          value = value * rv + std::complex<long double>(c.re, c.im);
          sum += std::abs(std::complex<long double>(c.re, c.im));
        }
        long double bound = 1e-9L * sum * std::pow(std::max<long double>(1, std::abs(rv)), n);
        EXPECT_LE(std::abs(value), bound) << "root " << ShowExpr(root.get());
      }
    }
  });
}

TEST_F(Factoring, FormulaQuestions) {
  RunWith([&](Env& env) {
    AutoSimplifyMode = 0;
    // x^3 - 2 has no root +-1, +-2: the cubic question decides.
    env.answer = 0;
    EXPECT_EQ(env.Run(FactorStep, "x^3 - 2"), "x^3 - 2");
    EXPECT_EQ(env.asked, 1);
    env.answer = 1;
    EXPECT_EQ(env.Run(FactorStep, "x^3 - 2"),
              "(x - 2^(1/3))*(x - 2^(1/3)*(-1/2 + 1/2*@%[3]*i))*(x - 2^(1/3)*(-1/2 - 1/2*@%[3]*i))");
    EXPECT_EQ(env.asked, 2);
    // A remembered answer asks no more.
    UseCubicFormula = 2;
    std::string numeric = env.Run(FactorStep, "x^3 - 2");
    EXPECT_NE(numeric.find("(x - 1.2599210498948732)"), std::string::npos) << numeric;
    EXPECT_EQ(env.asked, 2);
    // Five rational roots: the numeric path, recognised back exactly, without a question.
    ObjHolder quintic(Expand(env.Read("(x - 3)*(x + 3)*(2*x - 1)*(x - 5)*(x + 4)")));
    EXPECT_EQ(env.Run(FactorStep, ShowExpr(quintic.get())), "2*(x - 5)*(x + 4)*(x + 3)*(x - 3)*(x - 1/2)");
    EXPECT_EQ(env.asked, 2);
  });
}

TEST_F(Factoring, NumericRootsAndTheTableLimit) {
  RunWith([&](Env& env) {
    AutoSimplifyMode = 0;
    ObjHolder x(env.Read("x"));
    PolynomialVarGuard guard;
    ChoosePolynomialVar(x.get());
    {
      // A root with an imaginary part of 1e-20 beside the real part 3 is the real 3.
      FactorTable t;
      t.Append(FormPoly(env.Read("x - 3 - 1e-20*i")), 1, kMaxFactors);
      ASSERT_TRUE(NumericalRoots(0, t));
      ObjHolder f(Simplify(CleanupPoly(DupObj(t.factors[t.n - 1]))));
      EXPECT_EQ(ShowExpr(f.get()), "x - 3");
    }
    for (int32_t held : {46, 44}) {
      FactorTable t;
      for (int32_t k = 0; k + 1 < held; ++k) t.Append(FormPoly(env.Read("x + " + std::to_string(100 + k))), 1, kMaxFactors);
      t.Append(FormPoly(env.Read("x^2 - 1")), 1, kMaxFactors);
      EXPECT_EQ(SureFireSolutions(t, false), held == 44) << held;
      EXPECT_EQ(t.n, held == 44 ? 45 : 46) << held;
    }
  });
}

// ---- Exact factoring over the rationals ------------------------------------------------------

// The text of p in x as a user types it: exact integers of any length and fractions.
std::string PolyText(const QPoly& p) {
  std::string out;
  QNum c;
  for (int32_t k = p.Degree(); k >= 0; --k) {
    fmpq_poly_get_coeff_fmpq(c.get(), p.get(), k);
    if (fmpq_is_zero(c.get())) continue;
    char* text = fmpq_get_str(nullptr, 10, c.get());
    std::string t = text;
    flint_free(text);
    bool negative = t[0] == '-';
    if (negative) t.erase(0, 1);
    out += out.empty() ? (negative ? "-" : "") : (negative ? " - " : " + ");
    out += "(" + t + ")";
    if (k >= 1) out += "*x";
    if (k >= 2) out += "^" + std::to_string(k);
  }
  return out.empty() ? "0" : out;
}

// The program's own reading of the text with its numbers as typed (number text, not reals).
Obj** ReadTyped(const Env& env, const std::string& text) {
  return ReadExpr(text, {.encodeNumbers = false, .theory = env.theory});
}

// A factor of the result that reads as a polynomial in x with rational coefficients, or false.
bool RationalFactor(Obj** f, Obj** x, QPoly* out) { return ReadQPoly(f, x, out); }

// in - out expanded and simplified is 0.
bool MultipliesBack(Obj** in, Obj** out) {
  ObjHolder difference(nMinus(DupObj(out), DupObj(in)));
  ObjHolder zero(DoAutoSimplify(Expand(difference.release())));
  return IsZero(zero.get());
}

TEST_F(Factoring, ProductsOfRationalLinearFactorsComeBackExactly) {
  RunWith([&](Env& env) {
    ObjHolder x(env.Read("x"));
    // (x - 3)(x - 4)...(x - (d + 2)): the numeric path gave 3.9999999999999547 from degree 5
    // and complex pairs at degree 16.
    for (int32_t d = 5; d <= 20; ++d) {
      SCOPED_TRACE(d);
      QPoly p;
      fmpq_poly_one(p.get());
      std::vector<std::string> want;
      for (int32_t k = 3; k <= d + 2; ++k) {
        QPoly f;
        fmpq_poly_set_coeff_si(f.get(), 1, 1);
        fmpq_poly_set_coeff_si(f.get(), 0, -k);
        fmpq_poly_mul(p.get(), p.get(), f.get());
        want.push_back("x - " + std::to_string(k));
      }
      ObjHolder out(FactorStep(ReadTyped(env, PolyText(p))));
      std::vector<std::string> got;
      for (auto& [f, m] : FactorsOf(out.get()))
        for (int32_t j = 0; j < m; ++j) got.push_back(ShowExpr(f));
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << ShowExpr(out.get());
    }
    // Random products c (a1 x - b1)...(ak x - bk), repeated factors included: the roots b/a and
    // their multiplicities come back exactly, and so does c times the a's.
    std::mt19937 rng(83);
    std::uniform_int_distribution<int32_t> small(1, 9), root(-20, 20), degree(2, 9);
    for (int32_t round = 0; round < 60; ++round) {
      QPoly p;
      fmpq_poly_set_si(p.get(), small(rng) * (round % 2 ? -1 : 1));
      std::vector<std::pair<int32_t, int32_t>> roots;  // b, a
      int32_t n = degree(rng);
      for (int32_t k = 0; k < n; ++k) {
        if (k > 0 && small(rng) <= 2) roots.push_back(roots.back());
        else roots.push_back({root(rng), small(rng)});
        QPoly f;
        fmpq_poly_set_coeff_si(f.get(), 1, roots.back().second);
        fmpq_poly_set_coeff_si(f.get(), 0, -roots.back().first);
        fmpq_poly_mul(p.get(), p.get(), f.get());
      }
      std::string text = PolyText(p);
      SCOPED_TRACE(text);
      ObjHolder in(ReadTyped(env, text));
      ObjHolder out(FactorStep(DupObj(in.get())));
      EXPECT_FALSE(HoldsReal(out.get())) << ShowExpr(out.get());
      std::vector<std::pair<QNum, int32_t>> found;
      for (auto& [f, m] : FactorsOf(out.get())) {
        QPoly q;
        ASSERT_TRUE(RationalFactor(f, x.get(), &q)) << ShowExpr(f);
        if (q.Degree() == 0) continue;
        ASSERT_EQ(q.Degree(), 1) << ShowExpr(f);
        QNum r, c1;
        fmpq_poly_get_coeff_fmpq(r.get(), q.get(), 0);
        fmpq_poly_get_coeff_fmpq(c1.get(), q.get(), 1);
        fmpq_div(r.get(), r.get(), c1.get());
        fmpq_neg(r.get(), r.get());
        found.push_back({r, m});
      }
      for (auto& [b, a] : roots) {
        QNum r;
        fmpq_set_si(r.get(), b, a);
        int32_t expected = static_cast<int32_t>(std::count(roots.begin(), roots.end(), std::make_pair(b, a)));
        int32_t got = 0;
        for (auto& [q, m] : found)
          if (fmpq_equal(q.get(), r.get())) got += m;
        EXPECT_GE(got, expected) << b << "/" << a;
      }
      // Multiplied out exactly (the program's own arithmetic holds fractions of 32-bit integers,
      // which these products outgrow).
      QPoly back;
      ASSERT_TRUE(ReadQPoly(out.get(), x.get(), &back)) << ShowExpr(out.get());
      EXPECT_TRUE(fmpq_poly_equal(back.get(), p.get())) << ShowExpr(out.get());
    }
  });
}

// Random products of factors of degree 1 to 4 with small coefficients: the factored form
// expands back to the input exactly, and each factor left with rational coefficients (the
// formula questions are declined, so cubics and quartics without rational roots stay) is
// irreducible over the rationals. QUANTORA_LONG_CHECKS multiplies the rounds.
TEST_F(Factoring, RandomPolynomialsExpandBackWithIrreducibleFactors) {
  const int32_t rounds = std::getenv("QUANTORA_LONG_CHECKS") ? 2000 : 500;
  RunWith([&](Env& env) {
    env.answer = 0;
    ObjHolder x(env.Read("x"));
    std::mt19937 rng(87);
    std::uniform_int_distribution<int32_t> coef(-6, 6), count(1, 3), deg(1, 4), den(1, 4);
    int32_t asked = 0;
    for (int32_t round = 0; round < rounds; ++round) {
      QPoly p;
      fmpq_poly_set_si(p.get(), 1);
      fmpq_poly_scalar_div_si(p.get(), p.get(), den(rng));
      for (int32_t k = count(rng); k > 0; --k) {
        QPoly f;
        int32_t d = deg(rng);
        for (int32_t j = 0; j < d; ++j) fmpq_poly_set_coeff_si(f.get(), j, coef(rng));
        fmpq_poly_set_coeff_si(f.get(), d, 1 + (coef(rng) + 6) / 4);
        fmpq_poly_mul(p.get(), p.get(), f.get());
      }
      if (p.Degree() < 1) continue;
      std::string text = PolyText(p);
      SCOPED_TRACE(text);
      ObjHolder in(ReadTyped(env, text));
      ObjHolder out;
      ASSERT_EQ(oCatchError([&] { out.reset(FactorStep(DupObj(in.get()))); }), 0);
      EXPECT_FALSE(HoldsReal(out.get())) << ShowExpr(out.get());
      EXPECT_TRUE(MultipliesBack(in.get(), out.get())) << ShowExpr(out.get());
      for (auto& [f, m] : FactorsOf(out.get())) {
        QPoly q;
        if (RationalFactor(f, x.get(), &q) && q.Degree() >= 2) {
          EXPECT_GE(q.Degree(), 3) << "a quadratic is split by its formula: " << ShowExpr(f);
          EXPECT_TRUE(IsIrreducibleOverQ(q)) << ShowExpr(f);
        }
      }
      asked = env.asked;
    }
    // Cubics and quartics without rational roots were met, and asked about.
    EXPECT_GT(asked, 0);
  });
}

// Polynomials in several names with rational coefficients factor over the rationals (before,
// some failed with 13248 and others came back merely collected); factors in one name are split
// further as in that name alone. Each result multiplies back.
TEST_F(Factoring, PolynomialsInSeveralNames) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"x^2 - y^2", "(x + y)*(x - y)"},
      {"x^3 - y^3", "(x - y)*(x^2 + y^2 + x*y)"},
      {"x^4 - y^4", "(x + y)*(x - y)*(x^2 + y^2)"},
      {"x^3*y - x*y^3 + x^2 - y^2", "(x + y)*(x - y)*(x*y + 1)"},
      {"x^2 + y^2", "x^2 + y^2"},
      {"x^2*y - 2*y", "y*(x + @%[2])*(x - @%[2])"},
      {"6*x*y + 4*x + 9*y + 6", "(2*x + 3)*(3*y + 2)"},
      {"x^2/2 - y^2/8", "1/8*(2*x + y)*(2*x - y)"},
  };
  RunWith([&](Env& env) {
    for (const Row& r : rows) {
      EXPECT_EQ(env.Run(FactorStep, r.in), r.out) << r.in;
      ObjHolder in(env.Read(r.in)), out(env.Read(r.out));
      EXPECT_TRUE(MultipliesBack(in.get(), out.get())) << r.in;
    }
    EXPECT_EQ(env.asked, 0);
  });
}

// The rows of the fault report: exact roots, also where a factor repeats or a root is a
// fraction, a cube root's formula checked against the numeric roots, and numeric roots of an
// irreducible quintic shown as approximate numbers (nothing guessed into an exact form).
TEST_F(Factoring, ReportedRowsFactorExactly) {
  RunWith([&](Env& env) {
    AutoSimplifyMode = 0;
    EXPECT_EQ(env.Run(FactorStep, "x^5 - 25*x^4 + 245*x^3 - 1175*x^2 + 2754*x - 2520"),
              "(x - 7)*(x - 6)*(x - 5)*(x - 4)*(x - 3)");
    EXPECT_EQ(env.Run(FactorStep, "30*x^5 - 113*x^4 - 800*x^3 + 725*x^2 + 830*x + 168"),
              "30*(x - 7)*(x + 4)*(x - 3/2)*(x + 2/5)*(x + 1/3)");
    EXPECT_EQ(env.Run(FactorStep, "5*x^4 + 7*x^3 - 4*x^2"), "5*x^2*(x + 1/10*@%[129] + 7/10)*(x - 1/10*@%[129] + 7/10)");
    // 2 (x + 6)(x - 3)(x^3 - 5)^2, the cubic by its formula.
    env.answer = 1;
    std::string eighth = env.Run(FactorStep, "2*x^8 + 6*x^7 - 36*x^6 - 20*x^5 - 60*x^4 + 360*x^3 + 50*x^2 + 150*x - 900");
    EXPECT_EQ(eighth,
              "2*(x + 6)*(x - 5^(1/3))^2*(x - 3)*(x - 5^(1/3)*(-1/2 + 1/2*@%[3]*i))^2*(x - 5^(1/3)*(-1/2 - 1/2*@%[3]*i))^2");
    ObjHolder in(env.Read("2*x^8 + 6*x^7 - 36*x^6 - 20*x^5 - 60*x^4 + 360*x^3 + 50*x^2 + 150*x - 900"));
    ObjHolder out(env.Read(eighth));
    EXPECT_EQ(property::AgreeAtPoints(env.theory, in.get(), out.get(), 5, 1e-12L), "");
    // Three real roots by Cardano's formula (complex cube roots) agree with their numeric values.
    ObjHolder cubic(env.Read("x^3 - 3*x + 1"));
    ObjHolder split(FactorStep(DupObj(cubic.get())));
    EXPECT_FALSE(HoldsReal(split.get())) << ShowExpr(split.get());
    EXPECT_EQ(property::AgreeAtPoints(env.theory, cubic.get(), split.get(), 7, 1e-12L), "") << ShowExpr(split.get());
    // x^5 - x - 1 is irreducible: one real root and two complex pairs, approximate.
    ObjHolder quintic(FactorStep(env.Read("x^5 - x - 1")));
    auto factors = FactorsOf(quintic.get());
    EXPECT_EQ(factors.size(), 5u) << ShowExpr(quintic.get());
    EXPECT_TRUE(HoldsReal(quintic.get()));
    EXPECT_NE(ShowExpr(quintic.get()).find("(x - 1.167303978261"), std::string::npos) << ShowExpr(quintic.get());
  });
}

// Partial fractions: the terms add back to the fraction at random points.
TEST_F(Factoring, PartialFractionsAddBack) {
  struct Row {
    const char* n;
    const char* d;
    int32_t terms;
  };
  const Row rows[] = {
      {"1", "(x - 1)*(x + 1)", 2},
      {"3*x + 5", "(x - 2)*(x + 3)", 2},
      {"1", "(x - 1)^2", 2},
      {"x^2 + 1", "(x - 1)^3", 3},
      {"1", "(x - 1)*(x^2 + 1)", 3},
      {"x", "(x^2 + x + 1)*(x + 2)^2", 4},
      {"1", "(x - 1)*(x - 2)*(x - 3)*(x - 4)", 4},
      {"x^3 - 1", "(x + 1)*(x - 2)*(x^2 + 3)*(x - 5)", 5},
      {"1", "(x - a)*(x + a)", 2},
      {"x + b", "(x - a)^2*(x + b)", 3},
      {"2/3*x", "(3*x - 1)*(2*x + 5)", 2},
  };
  RunWith([&](Env& env) {
    env.answer = 1;
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.n) + " / " + r.d);
      ObjHolder n(env.Read(r.n)), d(env.Read(r.d));
      ObjHolder fraction(nDiv(DupObj(n.get()), DupObj(d.get())));
      Obj** split = nullptr;
      int16_t code = oCatchError([&] { split = PartialFractions(DupObj(n.get()), DupObj(d.get())); });
      ASSERT_EQ(code, 0);
      ASSERT_NE(split, nullptr);
      ObjHolder sum(split);
      EXPECT_EQ((*sum)->count, r.terms) << ShowExpr(sum.get());
      EXPECT_EQ(property::AgreeAtPoints(env.theory, fraction.get(), sum.get(), 5), "") << ShowExpr(sum.get());
    }
  });
}

TEST_F(Factoring, PartialFractionsThroughExpand) {
  RunWith([&](Env& env) {
    env.answer = 1;
    EXPECT_EQ(env.Run(Expand, "1/((x - 1)*(x + 1))"), "-1/(2*(x + 1)) + 1/(2*(x - 1))");
    EXPECT_EQ(env.Run(Expand, "x/(x - 1)^2"), "1/(x - 1) + 1/(x - 1)^2");
    EXPECT_EQ(env.Run(Expand, "1/(x - 1)"), "1/(x - 1)");
    EXPECT_EQ(env.Run(Expand, "1/(x - 1)^300"), "1/(x - 1)^300");
    // A denominator typed as a sum is factored first; a constant over a denominator is one
    // quotient, without a factor 1.
    EXPECT_EQ(env.Run(Expand, "(3*x + 5)/(x^2 + 4*x + 3)"), "2/(x + 3) + 1/(x + 1)");
    EXPECT_EQ(env.Run(Expand, "(3*x + 5)/(x^2 + 1)"), "5/(x^2 + 1) + 3*x/(x^2 + 1)");
    EXPECT_EQ(env.Run(Expand, "(x^5 + 1)/(2*x^3 - 2*x)"), "-1/(2*x) + 1/(2*(x - 1)) + 1/2*x^2 + 1/2");
    EXPECT_EQ(env.asked, 0);
    for (const char* f : {"(3*x + 5)/(x^2 + 4*x + 3)", "(x^5 + 1)/(2*x^3 - 2*x)", "1/(9*x^4 - 12*x^3 + 4*x^2)",
                          "(x^2 + 1)/((x^2 - 4)*(x - 2))"}) {
      ObjHolder in(env.Read(f));
      ObjHolder out(Expand(env.Read(f)));
      EXPECT_EQ(property::AgreeAtPoints(env.theory, in.get(), out.get(), 3), "") << f << " " << ShowExpr(out.get());
      EXPECT_FALSE(HoldsReal(out.get())) << ShowExpr(out.get());
    }
    // A quadratic factor gets the numerators c0 and c1*x.
    EXPECT_EQ(env.Run(Expand, "1/((x - 1)*(x^2 + 1))"), "1/(2*(x - 1)) - 1/(2*(x^2 + 1)) - x/(2*(x^2 + 1))");
    // Four factors ask first; declined, the fraction is not split (its denominator is
    // multiplied out as any other).
    env.answer = 0;
    EXPECT_EQ(env.Run(Expand, "1/((x - 1)*(x - 2)*(x - 3)*(x - 4))"), "1/(x^4 - 10*x^3 + 35*x^2 - 50*x + 24)");
    EXPECT_EQ(env.asked, 1);
    env.answer = 1;
    EXPECT_EQ(env.Run(Expand, "1/((x - 1)*(x - 2)*(x - 3)*(x - 4))"),
              "1/(6*(x - 4)) - 1/(2*(x - 3)) + 1/(2*(x - 2)) - 1/(6*(x - 1))");
    EXPECT_EQ(env.asked, 2);
    // Not split: not proper, too few unknowns, a power beyond 255, 51 factors, and a symbolic
    // system of more than 8 unknowns.
    std::string many = "(x - 1)";
    for (int32_t k = 2; k <= 51; ++k) many += "*(x - " + std::to_string(k) + ")";
    std::string nine = "(x - a)";
    for (int32_t k = 2; k <= 9; ++k) nine += "*(x - " + std::to_string(k) + "*a)";
    struct Refused {
      const char* n;
      std::string d;
      const char* result;
    };
    const Refused refused[] = {{"x^3", "(x - 1)*(x + 1)", "null"},
                               {"1", "x - 1", "null"},
                               {"1", "(x - 1)^300", "null"},
                               {"1", "(x - 1)*(x^2 + 1)^256", "null"},
                               {"1", many, "error 13251"},
                               {"1", nine, "null"}};
    for (const Refused& r : refused) {
      std::string got;
      ObjHolder n(env.Read(r.n)), d(env.Read(r.d));
      int16_t code = oCatchError([&] {
        Obj** split = PartialFractions(n.get(), d.get());
        got = split ? ShowExpr(split) : "null";
        if (split) {
          (void)n.release();
          (void)d.release();
          DisposeObj(split);
        }
      });
      if (code != 0) {
        oDropError();
        got = "error " + std::to_string(code);
      }
      EXPECT_EQ(got, r.result) << r.n << " / " << r.d;
    }
  });
}

}  // namespace
