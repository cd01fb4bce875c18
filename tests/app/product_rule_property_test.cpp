// The derivative of a product inside a simplification pass, on the program's own start-up:
// the terms the pass puts together from the factors' own results are the records the general
// path gives, and every derivative agrees with a central difference of the product at random
// points (the test's own evaluator, not the calculator).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "algebra/derivative.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "expr_property.h"
#include "expr_text.h"
#include "loop_test_env.h"

namespace {

class ProductRule : public LoopTest {};

using Env = property::StepEnv;

// The partial derivative operator in var.
Obj** Partial(const Env& env, const char* var) {
  Obj** op = NewUn('p', env.Read(var));
  SetDerivVariant(op, 'p');
  return op;
}

// "(f1)*(f2)*...*(fm)" of 3 to 12 factors drawn from pool; with distinct, none drawn twice.
std::string RandomProduct(std::mt19937& random, std::vector<const char*> pool, bool distinct = false) {
  if (distinct) std::shuffle(pool.begin(), pool.end(), random);
  std::string text;
  for (size_t m = std::min<size_t>(3 + random() % 10, pool.size()), k = 0; k < m; ++k) {
    text += (text.empty() ? "(" : "*(") + std::string(pool[distinct ? k : random() % pool.size()]) + ")";
  }
  return text;
}

// Factors in x that a product's list keeps as they stand, most of them sums whose derivative is
// 1 (the terms the pass puts together).
const std::vector<const char*> kPlainInX = {
    "x + 1", "x + 2", "x - 3", "x + 7", "x + 1/2", "x + 2.5", "x + \\xB9", "x", "x - 1",
    "2*x + 1", "x^2 + 1", "x^2 - x + 3", "sin(x)", "ln(x + 3)",
};

// Beside those, factors in x that the list takes apart or merges: powers (one a root, one a
// reciprocal), numbers that join the constant, a negation, a quotient, and 1 - x, the opposite
// of x - 1.
std::vector<const char*> InX() {
  std::vector<const char*> pool = kPlainInX;
  for (const char* f : {"1 - x", "(x + 1)^2", "x^3", "x^(1/3)", "(x + 3)^(-1)", "@%[x + 4]", "e^x", "3", "1/2",
                        "2.5", "-2", "\\xB9", "e", "-(x + 5)", "(x + 1)/(x + 6)"}) {
    pool.push_back(f);
  }
  return pool;
}

TEST_F(ProductRule, TermsPutTogetherAreTheRecordsOfTheGeneralPath) {
  // Beside the factors in x: other names (constant to the partial in x, or not known to be),
  // the imaginary unit, a power with a symbolic exponent, and products differentiated in y.
  std::vector<const char*> pool = InX();
  for (const char* f : {"y", "a", "y + 1", "x + y", "x + a", "i", "x + i", "x^y", "x*y + 1"}) pool.push_back(f);
  std::vector<const char*> plain = kPlainInX;
  for (const char* f : {"y + 1", "x + y", "x + i"}) plain.push_back(f);
  std::mt19937 random(1218);
  struct Case {
    std::string text;
    const char* var;
  };
  std::vector<Case> cases;
  for (int32_t k = 0; k < 1600; ++k) {
    cases.push_back({k % 2 ? RandomProduct(random, pool) : RandomProduct(random, plain, true), k % 10 == 9 ? "y" : "x"});
  }
  std::string longProduct;
  for (int32_t k = 1; k <= 32; ++k) longProduct += (k > 1 ? "*" : "") + std::string("(x + ") + std::to_string(k) + ")";
  cases.push_back({longProduct, "x"});
  cases.push_back({"(x + 1)*(x + 2)*(x + 3)", "x"});
  cases.push_back({"x*(x + 1)*y", "x"});
  // Opposite factors kept apart by one between them, which meet in the term without it.
  for (const char* c : {"(x - 1)*x*(1 - x)", "(1 - x)*x*(x - 1)", "(x - 1)*(x + 2)*(1 - x)", "(1 - x)*(x + 2)*(x - 1)",
                        "(x - 2)*(x + 1)*(2 - x)*(x + 5)", "(x - 1)*sin(x)*(1 - x)", "(x - 1)*(x + y)*(1 - x)"}) {
    cases.push_back({c, "x"});
  }
  property::RunOnProgram([&](Obj** theory) {
    Env env;
    env.theory = theory;
    const int32_t before = PassedProductTermsGiven();
    for (uint8_t autoMode : {0, 1}) {
      for (size_t k = 0; k < cases.size(); ++k) {
        // Every case with one pass (a further pass would mend a term put together wrong), a
        // part of them also with automatic simplification.
        if (autoMode == 1 && k % 4 != 0) continue;
        const Case& c = cases[k];
        ObjHolder results[2];
        int16_t codes[2];
        for (int32_t shortcut = 0; shortcut < 2; ++shortcut) {
          AutoSimplifyMode = autoMode;
          SetPassedProductRule(shortcut != 0);
          codes[shortcut] = oCatchError(
              [&] { results[shortcut].reset(SimplifyManip(nTimes(Partial(env, c.var), env.Read(c.text)))); });
          if (codes[shortcut] != 0) oDropError();
        }
        SetPassedProductRule(true);
        std::string where;
        EXPECT_EQ(codes[0], codes[1]) << c.text;
        EXPECT_TRUE(SameRecords(results[0].get(), results[1].get(), &where))
            << "d/d" << c.var << " " << c.text << (autoMode ? " (automatic)" : "") << ": " << where;
      }
    }
    // The shortcut took part: several terms per case on average.
    EXPECT_GT(PassedProductTermsGiven() - before, 2 * static_cast<int32_t>(cases.size()));
  });
}

TEST_F(ProductRule, DerivativesAgreeWithCentralDifferences) {
  // (f(x + h) - f(x - h)) / 2h in long double: with h = 1e-6 (1 + |x|) its truncation error is
  // about h^2 |f'''| / 6 and its rounding error about 1e-19 size / h, both far below 1e-7 of the
  // largest magnitude met evaluating f, while a term lost, doubled or of the wrong sign is off by
  // a sizeable part of f / (x + k).
  std::mt19937 random(7);
  std::vector<std::string> products;
  const std::vector<const char*> pool = InX();
  for (int32_t k = 0; k < 400; ++k) products.push_back(RandomProduct(random, pool));
  property::RunOnProgram([&](Obj** theory) {
    Env env;
    env.theory = theory;
    property::Evaluator evaluator(theory);
    std::uniform_real_distribution<double> at(-2.0, 2.0);
    int32_t checked = 0;
    AutoSimplifyMode = 1;  // as the program starts
    for (const std::string& text : products) {
      ObjHolder f(env.Read(text));
      ObjHolder df;
      ASSERT_EQ(oCatchError([&] { df.reset(SimplifyManip(nTimes(Partial(env, "x"), DupObj(f.get())))); }), 0)
          << text;
      for (int32_t p = 0; p < 3; ++p) {
        long double point[property::kNameCount] = {at(random), 0.5L, 0.5L, 0.5L, 0.5L};
        const long double x = point[0], h = 1e-6L * (1 + std::fabs(x));
        point[0] = x + h;
        property::Value above = evaluator.Eval(f.get(), point);
        point[0] = x - h;
        property::Value below = evaluator.Eval(f.get(), point);
        point[0] = x;
        property::Value symbolic = evaluator.Eval(df.get(), point);
        if (!above.ok || !below.ok || !symbolic.ok || !std::isfinite(std::abs(symbolic.v)) ||
            !std::isfinite(above.size) || !std::isfinite(below.size))
          continue;
        const property::Cx numeric = (above.v - below.v) / (2 * h);
        const long double scale = std::fmax(1.0L, std::fmax(std::abs(numeric), std::fmax(above.size, below.size)));
        EXPECT_LE(std::abs(symbolic.v - numeric), 1e-7L * scale)
            << "d/dx " << text << " at x = " << static_cast<double>(x) << ": " << ShowExpr(df.get());
        ++checked;
      }
    }
    // Nearly every point has a value (only points near a pole or outside a root's domain do not).
    EXPECT_GT(checked, 3 * static_cast<int32_t>(products.size()) * 9 / 10);
  });
}

}  // namespace
