// The integrator's own corpus: families of integrands written from each method with random
// parameters, and integrands made by differentiating random elementary functions. Every answer
// must differentiate back to its integrand (at random points, by the tests' own evaluator); each
// family must be answered at least 90% of the time and the whole corpus at least 80%. Seeds are
// fixed. QUANTORA_LONG_CHECKS runs the full size (1,200 differentiated functions and four times
// the families); the default run is a quarter of it. The figures are printed per family.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "integrals_fixture.h"

namespace {

using Corpus = Integrals;

// One test case, described either by its integrand or by a function to differentiate. Run chooses
// by whether integrand is empty, so a template fills one of the two strings and leaves the other
// as "".
struct Problem {
  std::string integrand;   // text, or empty when antiderivative is set
  std::string antiderivative;   // a function to differentiate for the integrand
  // The interval on which an answer is compared with the integrand. Each template picks its own,
  // so that enough points are real: "ln(x)^2/x", for instance, uses 0.2 to 4 to keep off zero.
  double lo, hi;
};

// Running counts for one family. Both wrong and unjudged answers are also in answered, so total
// minus answered is the number of integrals left standing plus those that raised an error.
struct Tally {
  explicit Tally(std::string name) : family(std::move(name)) {}
  std::string family;
  int32_t total = 0, answered = 0, wrong = 0, unjudged = 0;
  std::vector<std::string> misses;
};

// A single generator feeds all draws, so adding or removing a draw changes every later problem of
// that family. The sequence also depends on the toolchain: the standard leaves open how
// uniform_int_distribution maps bits to numbers, and in which order the operands of a string + are
// evaluated.
class Rand {
 public:
  explicit Rand(uint32_t seed) : rng_(seed) {}
  // Both ends are included, and lo must not exceed hi.
  int32_t In(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
  // A non-zero integer in [-k, k].
  int32_t NonZero(int32_t k) {
    // Size and sign are drawn separately, so zero cannot come up and k must be at least 1.
    // NonZero(3) gives each of -3, -2, -1, 1, 2 and 3 with equal chance.
    int32_t v = In(1, k);
    return In(0, 1) ? v : -v;
  }
  // The list must not be empty, as that would ask for In(0, -1). The result refers into v: with a
  // braced list the vector dies at the end of the full expression, so callers copy the value or
  // use it at once. T has to be spelled out for such lists because it cannot be deduced from them.
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[static_cast<size_t>(In(0, static_cast<int32_t>(v.size()) - 1))]; }

 private:
  std::mt19937 rng_;
};

// Negative numbers are put in parentheses so that they can follow an operator or stand as an
// exponent: "x + (-3)", "x^(-2)".
std::string N(int32_t v) { return v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v); }
// a*x + b written plainly.
std::string Lin(int32_t a, int32_t b) {
  // Lin(1, 4) gives "x + 4", Lin(-1, 2) gives "(-1)*x + 2" and Lin(2, 0) gives "2*x". The result
  // may be a bare sum, so callers wrap it in parentheses or brackets before applying a power,
  // product or function.
  std::string t = (a == 1 ? "" : N(a) + "*") + "x";
  return b == 0 ? t : t + " + " + N(b);
}

using Family = std::function<Problem(Rand&)>;

// Each family: its name and the templates it draws from.
std::vector<std::pair<std::string, std::vector<Family>>> Families() {
  // The lambdas capture nothing and take all their randomness from the Rand they are given, so
  // they may outlive this call. The order of the families matters: the test seeds them by
  // position, and moving one changes its problems.
  std::vector<std::pair<std::string, std::vector<Family>>> f;
  // Only the last template divides by a power of x, which is why its interval starts at 0.2
  // instead of crossing the pole at 0.
  f.push_back({"linearity and expansion", {
      [](Rand& r) { return Problem{N(r.NonZero(5)) + "*x^" + std::to_string(r.In(2, 6)) + " + " + N(r.NonZero(5)) + "*x + " + N(r.NonZero(9)), "", -3, 3}; },
      [](Rand& r) { return Problem{"(" + Lin(r.NonZero(4), r.NonZero(4)) + ")*(" + Lin(r.NonZero(4), r.NonZero(4)) + ")", "", -3, 3}; },
      [](Rand& r) { return Problem{"x*(x + " + N(r.NonZero(4)) + ")^" + std::to_string(r.In(2, 5)), "", -3, 3}; },
      [](Rand& r) { return Problem{N(r.NonZero(5)) + "*sin(x) + " + N(r.NonZero(5)) + "*cos(x) + " + N(r.NonZero(3)) + "*e^x", "", -3, 3}; },
      [](Rand& r) { return Problem{"(e^x + " + N(r.NonZero(3)) + ")^2", "", -2, 2}; },
      [](Rand& r) { return Problem{"x*(x^2 + " + N(r.NonZero(3)) + "*sin(x))", "", -3, 3}; },
      [](Rand& r) { return Problem{"(" + N(r.NonZero(4)) + " + x^2)^2/x^" + std::to_string(r.In(1, 3)), "", 0.2, 3}; },
  }});
  f.push_back({"linear arguments", {
      [](Rand& r) { return Problem{r.Pick<std::string>({"sin", "cos", "sinh", "cosh", "exp"}) + "(" + Lin(r.NonZero(5), r.NonZero(5)) + ")", "", -2, 2}; },
      [](Rand& r) { return Problem{"e^(" + Lin(r.NonZero(4), r.NonZero(4)) + ")", "", -1, 1}; },
      [](Rand& r) {
        // The exponents -1, 0 and 1 are left out. With -1 the answer is a logarithm instead of a
        // power, and the reciprocal template that follows covers that case.
        int32_t n = r.Pick<int32_t>({-4, -3, -2, 2, 3, 4, 5, 6});
        return Problem{"(" + Lin(r.NonZero(5), r.NonZero(5)) + ")^" + N(n), "", -3, 3};
      },
      [](Rand& r) { return Problem{N(r.NonZero(5)) + "/(" + Lin(r.NonZero(5), r.NonZero(5)) + ")", "", -3, 3}; },
      [](Rand& r) { return Problem{"@%[" + Lin(r.In(1, 5), r.NonZero(5)) + "]", "", 0, 4}; },
      [](Rand& r) { return Problem{"@$[" + Lin(r.In(1, 5), r.In(1, 5)) + ", 3]", "", 0.1, 3}; },
      [](Rand& r) { return Problem{"sec(" + Lin(r.NonZero(3), r.NonZero(3)) + ")^2", "", -0.3, 0.3}; },
      [](Rand& r) { return Problem{"1/((" + Lin(r.NonZero(4), r.NonZero(4)) + ")^2 + 1)", "", -3, 3}; },
      [](Rand& r) { return Problem{"tan(" + Lin(r.NonZero(3), r.NonZero(3)) + ")", "", -3, 3}; },
      [](Rand& r) { return Problem{"ln(" + Lin(r.In(1, 4), r.In(1, 4)) + ")", "", 0.1, 3}; },
      [](Rand& r) { return Problem{"cos(" + Lin(r.NonZero(4), r.NonZero(4)) + ")^2", "", -3, 3}; },
  }});
  // The typical shape is an inner function next to its derivative up to a constant, as in
  // 3*x*sin(x^2 + 2), where x^2 + 2 has the derivative 2*x. The template e^(a*x)/(1 + e^(b*x))
  // draws its two coefficients independently, so there they need not match.
  f.push_back({"derivative-divides", {
      [](Rand& r) { return Problem{N(r.NonZero(3)) + "*x*" + r.Pick<std::string>({"sin", "cos", "exp"}) + "(x^2 + " + N(r.NonZero(3)) + ")", "", -2, 2}; },
      [](Rand& r) { return Problem{N(r.NonZero(3)) + "*x^2*e^(x^3 + " + N(r.NonZero(2)) + ")", "", -1, 1}; },
      [](Rand& r) { return Problem{"cos(x)*sin(x)^" + std::to_string(r.In(2, 7)), "", -3, 3}; },
      [](Rand& r) { return Problem{"ln(x)^" + std::to_string(r.In(1, 5)) + "/x", "", 0.2, 4}; },
      [](Rand& r) { return Problem{"e^x/(e^x + " + N(r.In(1, 5)) + ")", "", -2, 2}; },
      [](Rand& r) { return Problem{"x/(x^2 + " + N(r.NonZero(5)) + ")", "", -3, 3}; },
      [](Rand& r) { return Problem{"x/@%[x^2 + " + N(r.In(1, 5)) + "]", "", -3, 3}; },
      [](Rand& r) {
        // The value a is drawn once and used twice, because 2*x + a must be the derivative of x^2
        // + a*x + b. Two separate draws would destroy that relation.
        int32_t a = r.NonZero(3), b = r.NonZero(5);
        return Problem{"(2*x + " + N(a) + ")*(x^2 + " + N(a) + "*x + " + N(b) + ")^" + std::to_string(r.In(2, 5)), "", -2, 2};
      },
      [](Rand& r) { return Problem{"cos(x)*e^(" + N(r.NonZero(3)) + "*sin(x))", "", -3, 3}; },
      [](Rand&) { return Problem{"1/(x*ln(x))", "", 1.2, 4}; },
      [](Rand& r) { return Problem{"arctan(x)^" + std::to_string(r.In(1, 3)) + "/(1 + x^2)", "", -3, 3}; },
      [](Rand& r) { return Problem{"x^3/(x^4 + " + N(r.In(1, 5)) + ")", "", -3, 3}; },
      [](Rand&) { return Problem{"e^x*cos(e^x)", "", -2, 1}; },
      [](Rand& r) { return Problem{"sin(x)/cos(x)^" + std::to_string(r.In(2, 5)), "", -1.2, 1.2}; },
      [](Rand& r) { return Problem{"e^(" + N(r.NonZero(3)) + "*x)/(1 + e^(" + N(r.NonZero(3)) + "*x))", "", -2, 2}; },
      [](Rand&) { return Problem{"e^x/(1 + e^(2*x))", "", -2, 2}; },
      [](Rand& r) {
        // The same n sets both powers, since x^(n-1) is the derivative of x^n up to the factor n.
        // With n = 3 the integrand is x^2*@%[x^3 + c]; with n = 1 the outer factor is x^0.
        const int32_t n = r.In(1, 4);
        return Problem{"x^" + std::to_string(n - 1) + "*@%[x^" + std::to_string(n) + " + " + N(r.In(1, 4)) + "]", "", 0, 2};
      },
  }});
  f.push_back({"by parts", {
      [](Rand& r) {
        return Problem{"x^" + std::to_string(r.In(1, 3)) + "*" + r.Pick<std::string>({"sin", "cos", "sinh", "cosh"}) + "(" + N(r.NonZero(3)) + "*x)", "", -2, 2};
      },
      [](Rand& r) { return Problem{"x^" + std::to_string(r.In(1, 4)) + "*e^(" + N(r.NonZero(3)) + "*x)", "", -1, 1}; },
      [](Rand& r) { return Problem{"x^" + N(r.Pick<int32_t>({-3, -2, 1, 2, 3, 4})) + "*ln(x)", "", 0.2, 4}; },
      [](Rand& r) { return Problem{"ln(x)^" + std::to_string(r.In(2, 4)), "", 0.2, 4}; },
      [](Rand& r) { return Problem{"x*ln(x)^" + std::to_string(r.In(2, 3)), "", 0.2, 4}; },
      [](Rand& r) { return Problem{"x^" + std::to_string(r.In(0, 2)) + "*arctan(" + N(r.In(1, 3)) + "*x)", "", -3, 3}; },
      [](Rand& r) { return Problem{r.Pick<std::string>({"arcsin(x)", "arccos(x)", "x*arcsin(x)", "arcsinh(x)", "arctanh(x)"}), "", -0.9, 0.9}; },
      [](Rand& r) {
        // Integrating by parts twice brings the same integral back, which must then be solved for.
        // Neither coefficient can be zero, so the product never collapses to a single factor.
        return Problem{"e^(" + N(r.NonZero(3)) + "*x)*" + r.Pick<std::string>({"sin", "cos"}) + "(" + N(r.NonZero(4)) + "*x)", "", -2, 2};
      },
      [](Rand& r) { return Problem{"ln(x^2 + " + N(r.In(1, 5)) + ")", "", -3, 3}; },
      [](Rand&) { return Problem{"x*sec(x)^2", "", -1.2, 1.2}; },
      [](Rand& r) { return Problem{"x*e^x*" + r.Pick<std::string>({"sin", "cos"}) + "(x)", "", -2, 2}; },
  }});
  // The intervals 0.1 to 1.4 and 0.2 to 1.3 lie strictly between 0 and pi/2, where tan, cot, sec
  // and csc are all finite. In the last template the constant is at least 2, so the denominator
  // cannot reach zero.
  f.push_back({"trigonometric and hyperbolic", {
      [](Rand& r) {
        // The lower bound of n depends on m so that the exponents are not both zero: m = 0 forces
        // n into 1 to 5, while m = 3 still allows n = 0, a pure power of sine.
        int32_t m = r.In(0, 5), n = r.In(m == 0 ? 1 : 0, 5);
        return Problem{"sin(x)^" + std::to_string(m) + "*cos(x)^" + std::to_string(n), "", -3, 3};
      },
      [](Rand& r) { return Problem{r.Pick<std::string>({"tan", "cot"}) + "(x)^" + std::to_string(r.In(2, 6)), "", 0.1, 1.4}; },
      [](Rand& r) { return Problem{r.Pick<std::string>({"sec", "csc"}) + "(x)^" + std::to_string(r.In(1, 6)), "", 0.1, 1.4}; },
      [](Rand& r) {
        int32_t a = r.In(1, 5), b = r.In(1, 5);
        // Equal frequencies are moved apart, so a = b = 5 becomes 5 and 6, and the product always
        // mixes two different frequencies.
        if (a == b) ++b;
        return Problem{r.Pick<std::string>({"sin", "cos"}) + "(" + N(a) + "*x)*" + r.Pick<std::string>({"sin", "cos"}) + "(" + N(b) + "*x)", "", -3, 3};
      },
      [](Rand& r) {
        int32_t m = r.In(0, 4), n = r.In(m == 0 ? 1 : 0, 4);
        return Problem{"sinh(x)^" + std::to_string(m) + "*cosh(x)^" + std::to_string(n), "", -2, 2};
      },
      [](Rand& r) { return Problem{r.Pick<std::string>({"tanh", "sech"}) + "(x)^" + std::to_string(r.In(2, 4)), "", -2, 2}; },
      [](Rand& r) { return Problem{r.Pick<std::string>({"sin", "cos"}) + "(" + Lin(r.NonZero(3), r.NonZero(3)) + ")^" + std::to_string(r.In(2, 4)), "", -3, 3}; },
      [](Rand& r) { return Problem{r.Pick<std::string>({"sec(x)*tan(x)", "sec(x)^2*tan(x)^2", "tan(x)*sec(x)^3", "csc(x)*cot(x)"}), "", 0.2, 1.3}; },
      [](Rand& r) { return Problem{"1/(" + N(r.In(2, 4)) + " + " + r.Pick<std::string>({"sin", "cos"}) + "(x))", "", -3, 3}; },
  }});
  f.push_back({"roots of quadratics", {
      [](Rand& r) { return Problem{"@%[" + N(r.In(1, 4) * r.In(1, 4)) + " - x^2]", "", -1, 1}; },
      [](Rand& r) { return Problem{"@%[x^2 + " + N(r.NonZero(5)) + "]", "", -4, 4}; },
      [](Rand& r) {
        // At x = 0 the radicand equals c, which is at least 1, so there is a real region around
        // zero even where the quadratic has real roots, as x^2 + 4*x + 1 does.
        int32_t p = r.In(1, 3), q = r.NonZero(4), c = r.In(1, 5);
        // p x^2 + q x + c with a real region
        return Problem{"1/@%[" + N(p) + "*x^2 + " + N(q) + "*x + " + N(c) + "]", "", -3, 3};
      },
      [](Rand& r) {
        // The radicand is (a + x)*(b - x) multiplied out, positive exactly between -a and b. With
        // a = 1 and b = 3 it is 3 + 2*x - x^2, and the interval -0.9 to 2.9 stays 0.1 inside each
        // root, where the integrand would blow up.
        int32_t a = r.In(1, 3), b = r.In(1, 3);
        return Problem{"1/@%[" + N(a * b) + " + " + N(b - a) + "*x - x^2]", "", -a + 0.1, b - 0.1};
      },
      [](Rand& r) { return Problem{"(" + Lin(r.NonZero(3), r.NonZero(3)) + ")/@%[x^2 + " + N(r.NonZero(3)) + "*x + " + N(r.In(3, 6)) + "]", "", -3, 3}; },
      [](Rand& r) { return Problem{"x^" + std::to_string(r.In(1, 3)) + "*@%[x^2 + " + N(r.NonZero(4)) + "]", "", -3, 3}; },
      [](Rand& r) { return Problem{"x^" + std::to_string(r.In(2, 4)) + "/@%[" + N(r.In(1, 3) * r.In(1, 3)) + " - x^2]", "", -0.9, 0.9}; },
      [](Rand& r) { return Problem{"1/(x*@%[x^2 + " + N(r.NonZero(4)) + "])", "", 0.5, 4}; },
      [](Rand& r) { return Problem{"(x^2 + " + N(r.In(1, 4)) + ")^(" + N(r.Pick<int32_t>({-3, 3})) + "/2)", "", -3, 3}; },
      [](Rand& r) { return Problem{"@%[" + N(r.In(1, 4)) + "*x - x^2]", "", 0.1, 0.9}; },
  }});
  f.push_back({"rational functions", {
      [](Rand& r) { return Problem{N(r.NonZero(5)) + "/(x^2 + " + N(r.NonZero(3)) + "*x + " + N(r.NonZero(6)) + ")", "", -3, 3}; },
      [](Rand& r) {
        // The two linear factors are drawn independently and may coincide, which leaves a single
        // repeated factor: (x + 1)*(x + 1)^2 is a triple pole.
        return Problem{"(" + Lin(r.NonZero(3), r.NonZero(3)) + ")/((" + Lin(1, r.NonZero(3)) + ")*(" + Lin(1, r.NonZero(3)) + ")^" + std::to_string(r.In(1, 3)) + ")", "", -3, 3};
      },
      [](Rand& r) { return Problem{"(x^3 + " + N(r.NonZero(4)) + ")/(x^2 + " + N(r.In(1, 4)) + ")", "", -3, 3}; },
      [](Rand& r) { return Problem{"1/(x^" + std::to_string(r.In(3, 4)) + " + " + N(r.NonZero(3)) + ")", "", -3, 3}; },
      [](Rand& r) { return Problem{"x/((x^2 + " + N(r.In(1, 3)) + ")^2*(x - " + N(r.NonZero(3)) + "))", "", -3, 3}; },
  }});
  // Each integrand turns rational under a suitable substitution. For 1/(2*@%[x] + @$[x, 3]) it is
  // x = t^6, which makes the two roots t^3 and t^2.
  f.push_back({"substitutions to rational", {
      [](Rand& r) { return Problem{"x/@%[x + " + N(r.In(1, 5)) + "]", "", 0.2, 3}; },
      [](Rand& r) { return Problem{"1/(" + N(r.In(1, 3)) + "*@%[x] + @$[x, 3])", "", 0.2, 3}; },
      [](Rand& r) { return Problem{"1/(x*@%[x + " + N(r.In(1, 5)) + "])", "", 0.2, 3}; },
      [](Rand& r) { return Problem{"x^" + std::to_string(r.In(1, 2)) + "*@$[2*x + " + N(r.NonZero(3)) + ", 3]", "", -3, 3}; },
      [](Rand& r) { return Problem{"@%[(x + " + N(r.In(1, 3)) + ")/(x + " + N(r.In(4, 6)) + ")]", "", 0.2, 3}; },
      [](Rand& r) { return Problem{"x^3*@%[" + N(r.In(1, 5)) + " + x^2]", "", -3, 3}; },
      [](Rand& r) { return Problem{"1/(x^2*@%[" + N(r.In(1, 5)) + " + x^2])", "", 0.2, 3}; },
      [](Rand& r) { return Problem{"@%[" + N(r.In(1, 3)) + " + x^(1/3)]/x^(2/3)", "", 0.2, 3}; },
      [](Rand& r) { return Problem{"1/(" + N(r.In(1, 4)) + " + e^(" + N(r.NonZero(3)) + "*x))", "", -2, 2}; },
      [](Rand& r) { return Problem{"e^(2*x)/(e^x + " + N(r.In(1, 5)) + ")", "", -2, 2}; },
      [](Rand& r) { return Problem{"1/(x*(ln(x)^2 + " + N(r.In(1, 5)) + "))", "", 0.2, 3}; },
      [](Rand& r) { return Problem{"1/(" + N(r.In(1, 4)) + " + cos(x)^2)", "", -1.4, 1.4}; },
  }});
  // Antiderivatives over a tower of exponentials, logarithms and trigonometric functions that no
  // single method above shapes: their derivatives are the integrands.
  f.push_back({"exp, log and trig towers", {
      [](Rand& r) { return Problem{"", "e^(" + N(r.NonZero(3)) + "*x)*ln(x)", 0.2, 3}; },
      [](Rand& r) { return Problem{"", "e^x/(x + " + N(r.In(1, 4)) + ")", 0.2, 3}; },
      [](Rand& r) { return Problem{"", "x^" + std::to_string(r.In(1, 2)) + "*e^(x^2)", -2, 2}; },
      [](Rand& r) { return Problem{"", "ln(x)*" + r.Pick<std::string>({"sin", "cos"}) + "(" + N(r.NonZero(3)) + "*x)", 0.2, 3}; },
      [](Rand& r) { return Problem{"", "e^(" + N(r.NonZero(2)) + "*x)*arctan(x)", -2, 2}; },
      [](Rand& r) { return Problem{"", "x*e^x*ln(x) + " + N(r.NonZero(3)) + "*e^x/x", 0.2, 3}; },
      [](Rand& r) { return Problem{"", "e^(x^2)/x^" + std::to_string(r.In(1, 2)), 0.2, 3}; },
  }});
  return f;
}

// Random elementary functions: one or two terms, each a number times a function built from
// polynomials, exp, ln, sin, cos, tan, arctan, arcsin, sqrt and the hyperbolic functions, alone,
// of a linear or polynomial argument, in products and in compositions.
std::string RandomFunction(Rand& r) {
  // a is always positive and b is any non-zero integer from -3 to 3. The atoms use a where the
  // sign matters, such as ln(a*x + a) and x^2 + a under a root or in a denominator.
  auto a = [&] { return r.In(1, 4); };
  auto b = [&] { return r.NonZero(3); };
  // The atoms refer to r, a and b by reference, so they are usable only during this call. Where a
  // braced list contains a(), every entry is built before Pick chooses: the atom with four
  // fractions spends four draws on constants and a fifth on the choice.
  const std::vector<std::function<std::string()>> atoms = {
      [&] { return "x^" + std::to_string(r.In(2, 6)); },
      [&] { return "(" + Lin(r.NonZero(4), b()) + ")^" + std::to_string(r.In(2, 5)); },
      [&] { return r.Pick<std::string>({"sin", "cos", "sinh", "cosh"}) + "(" + Lin(r.NonZero(4), b()) + ")"; },
      [&] { return "e^(" + Lin(r.NonZero(3), b()) + ")"; },
      [&] { return "ln(" + Lin(a(), a()) + ")"; },
      [&] { return "arctan(" + Lin(r.NonZero(3), b()) + ")"; },
      [&] {
        // The added constant is at least 1, so inner is positive for positive x, and both the
        // logarithm and the square root of it are real on the test's interval.
        const std::string inner = (r.In(0, 1) ? "x^2 + " : "x^3 + ") + N(a());
        const std::string f = r.Pick<std::string>({"sin", "cos", "exp", "ln", "arctan", "sqrt"});
        return f == "sqrt" ? "@%[" + inner + "]" : f + "(" + inner + ")";
      },
      [&] { return "x*e^(" + N(r.NonZero(3)) + "*x)"; },
      [&] { return "x^" + std::to_string(r.In(1, 2)) + "*" + r.Pick<std::string>({"sin", "cos"}) + "(" + N(r.NonZero(3)) + "*x)"; },
      [&] { return "x^" + std::to_string(r.In(1, 3)) + "*ln(x)"; },
      [&] { return "x*arctan(x)"; },
      [&] { return "e^(" + N(r.NonZero(2)) + "*x)*" + r.Pick<std::string>({"sin", "cos"}) + "(" + N(r.NonZero(3)) + "*x)"; },
      [&] { return "ln(x)^" + std::to_string(r.In(2, 3)); },
      [&] { return r.Pick<std::string>({"sin", "cos"}) + "(x)^" + std::to_string(r.In(2, 5)); },
      [&] { return r.Pick<std::string>({"tan(x)", "sec(x)", "tan(x)^2", "1/cos(x)^2"}); },
      [&] { return r.Pick<std::string>({"e^(sin(x))", "sin(e^x)", "ln(cos(x) + 2)", "@%[1 + e^x]", "arctan(e^x)", "ln(ln(x + 2))", "e^(@%[x])", "sin(ln(x))"}); },
      [&] { return r.Pick<std::string>({"1/(x + " + N(a()) + ")", "x/(x^2 + " + N(a()) + ")", "1/(x^2 + " + N(a()) + ")", "(x + 1)/(x^2 + x + " + N(a()) + ")"}); },
      [&] { return r.Pick<std::string>({"@%[x^2 + " + N(a()) + "]", "x*@%[x^2 + 1]", "arcsin(x/4)", "@%[16 - x^2]"}); },
      [&] { return r.Pick<std::string>({"x^2*e^(x^2)", "x*sin(x^2)*x", "e^x*ln(x)", "sin(x)*ln(x)", "x*e^(x^2)*cos(x)"}); },
  };
  auto term = [&] {
    // The empty string stands for a coefficient of 1. The atom goes in parentheses after it, so
    // that the number multiplies the whole atom.
    const std::string c = r.Pick<std::string>({"", "2*", "3*", "(-1)*", "(1/2)*", "(-3)*", "5*"});
    return c + "(" + r.Pick(atoms)() + ")";
  };
  // One function in three has two terms. They are drawn independently, so both may come from the
  // same atom.
  return r.In(0, 2) == 0 ? term() + " + " + term() : term();
}

// True if an integral node, type 'j', occurs at any depth. A sum that was integrated only in part
// therefore counts as not answered.
bool HoldsIntegral(Obj** e) {
  bool found = false;
  // The callbacks capture nothing, so the result travels through the data pointer, which is the
  // address of found.
  TravObj(
      e, [](Obj** node, void* data) { if ((*node)->type == 'j') *static_cast<bool*>(data) = true; },
      [](Obj**, void*) {}, &found);
  return found;
}

// Run must return void because ASSERT_EQ leaves the function with a plain return. That return ends
// only the current problem, and the corpus goes on with the next one.
class CorpusRun : public Corpus {
 protected:
  // Integrates the problem and adds it to the tally.
  void Run(const Problem& p, Tally* t) {
    ObjHolder integrand;
    std::string text = p.integrand;
    if (text.empty()) {
      integrand.reset(Derivative(p.antiderivative));
      // The derivative is printed and then read back as input, so ShowExpr must produce text that
      // parses to the same function. The answer is judged against the tree, not the text, so a
      // mismatch between the two would show up as a wrong answer.
      text = ShowExpr(integrand.get());
    } else {
      integrand.reset(Bound(text));
    }
    SCOPED_TRACE(t->family + ": " + text);
    // Counted before integrating, so a problem that raises an error still lowers the answered
    // rate.
    ++t->total;
    ObjHolder r;
    // The parentheses around text make d*x multiply the whole integrand; without them, in "x^2 +
    // 3" only the 3 would be integrated. The assertion also protects the lines below, which need r
    // to hold a result.
    ASSERT_EQ(oCatchError([&] { r.reset(Integral("@j[(" + text + ")*d*x]")); }), 0);
    if (HoldsIntegral(r.get())) {
      // Giving up is no failure by itself and only lowers the rate. The list stops at 12 texts to
      // keep the report short, while the counts stay complete.
      if (t->misses.size() < 12) t->misses.push_back(text);
      return;
    }
    ++t->answered;
    int32_t judged = 0;
    ::testing::AssertionResult back = DifferentiatesBackTo(r.get(), integrand.get(), p.lo, p.hi, &judged);
    if (!back) {
      ++t->wrong;
      ADD_FAILURE() << "wrong answer " << back.message();
    } else if (judged < 5) {
      // Agreement at fewer than five points is too little evidence, so it fails the test even
      // though nothing disagreed.
      ++t->unjudged;
      ADD_FAILURE() << "too few points judged for " << ShowExpr(r.get());
    }
  }
  static void Report(const Tally& t) {
    // The inner conditional avoids a division by zero when the tally is empty, which then prints
    // 0.0%.
    std::printf("%-30s %5d answered of %5d (%5.1f%%), %d wrong\n", t.family.c_str(), t.answered, t.total,
                100.0 * t.answered / (t.total ? t.total : 1), t.wrong);
    for (const std::string& m : t.misses) std::printf("    not answered: %s\n", m.c_str());
  }
};

TEST_F(CorpusRun, FamiliesAndDifferentiatedFunctions) {
  // Only the presence of the variable counts, so setting it to 0 also selects the full run.
  const bool full = std::getenv("QUANTORA_LONG_CHECKS") != nullptr;
  // The first family has 7 templates and so yields 28 problems by default and 112 in the full run.
  const int32_t perTemplate = full ? 16 : 4;
  const int32_t generated = full ? 1200 : 300;
  Tally all("whole corpus");
  uint32_t seed = 99;
  for (const auto& [name, templates] : Families()) {
    Tally t(name);
    // Each family has its own generator, seeded 99, 100 and so on, so editing the templates of one
    // family leaves the problems of the others unchanged.
    Rand r(seed++);
    for (const Family& make : templates)
      for (int32_t k = 0; k < perTemplate; ++k) Run(make(r), &t);
    Report(t);
    EXPECT_EQ(t.wrong, 0) << name;
    // Comparing integers avoids rounding at the limit. Of 28 problems 26 must be answered, since
    // 26 * 10 = 260 reaches 252 and 25 * 10 = 250 does not.
    EXPECT_GE(t.answered * 10, t.total * 9) << name << ": " << t.answered << " of " << t.total;
    all.total += t.total;
    all.answered += t.answered;
    all.wrong += t.wrong;
  }
  Tally g("differentiated functions");
  Rand r(2024);
  // The interval suits every atom's domain limits: x stays positive for ln(x) and @%[x], and below
  // 4 for arcsin(x/4) and @%[16 - x^2].
  for (int32_t k = 0; k < generated; ++k) Run(Problem{"", RandomFunction(r), 0.2, 2.5}, &g);
  Report(g);
  // No rate is demanded of this group alone; its unanswered functions count only towards the 80%
  // limit on the whole corpus.
  EXPECT_EQ(g.wrong, 0);
  all.total += g.total;
  all.answered += g.answered;
  all.wrong += g.wrong;
  Report(all);
  EXPECT_GE(all.answered * 10, all.total * 8) << all.answered << " of " << all.total;
}

}  // namespace
