// Factoring, polynomial roots and partial fractions on the program's own start-up, checked
// against plain arithmetic: factors multiplied back agree with the input at random points
// (exactly at integer points when every factor is exact), roots put back into the polynomial
// leave a residual at rounding level, and partial fractions added back agree with the fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/equiv.h"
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

// The factors of a product (or the one factor), each with its multiplicity.
std::vector<std::pair<Obj**, int32_t>> FactorsOf(Obj** e) {
  std::vector<std::pair<Obj**, int32_t>> out;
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
  };
  RunWith([&](Env& env) {
    for (const Row& r : rows) EXPECT_EQ(env.Run(FactorStep, r.in), r.out) << r.in;
    EXPECT_EQ(env.Run(FactorOverReal, "x^2 + 1"), "x^2 + 1");
    EXPECT_EQ(env.Run(FactorOverReal, "x^3 + x"), "x*(x^2 + 1)");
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
    EXPECT_NE(numeric.find("(x - 1.259921049894873)"), std::string::npos) << numeric;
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
    EXPECT_EQ(env.asked, 0);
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
