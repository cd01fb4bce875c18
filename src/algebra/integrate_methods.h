// The integrator's methods and the search that runs them (inside the integrator; the rest of the
// program calls Integrate). A search is one integration request: it integrates the integrand it is
// given and every integral a method hands back to it, remembers what it has tried, and stops
// after a fixed amount of work so that every request answers or gives up within a bounded time.
// The bound counts steps, not seconds, so that the same integral gets the same answer however
// loaded the machine is.
#pragma once

#include <cstdint>
#include <vector>

#include "algebra/integrate_expr.h"

// Predefined functions by id.
enum : int32_t {
  kIdSin = 256, kIdCos = 257, kIdTan = 258, kIdCsc = 260, kIdSec = 261, kIdCot = 262,
  kIdArcsin = 272, kIdArccos = 273, kIdArctan = 274, kIdArccsc = 276, kIdArcsec = 277, kIdArccot = 278,
  kIdSinh = 288, kIdCosh = 289, kIdTanh = 290, kIdExp = 291, kIdCsch = 292, kIdSech = 293, kIdCoth = 294,
  kIdArcsinh = 304, kIdArccosh = 305, kIdArctanh = 306, kIdLn = 307, kIdArccsch = 308, kIdArcsech = 309,
  kIdArccoth = 310
};

class IntegralSearch {
 public:
  explicit IntegralSearch(Obj** x) : x_(x) {}
  IntegralSearch(const IntegralSearch&) = delete;
  IntegralSearch& operator=(const IntegralSearch&) = delete;

  Obj** x() const { return x_; }
  // The antiderivative of f in x, checked by differentiating back; empty when none is found.
  Ex Integrate(const Ex& f);
  // The same for an integrand a method made up of smaller pieces (a remainder of integration by
  // parts, the integrand after a substitution): one level deeper.
  Ex Sub(const Ex& f);
  // candidate (settled) when it differentiates back to f, else empty; a method that tries several
  // ways checks each before it gives up on the next.
  Ex Check(Ex candidate, const Ex& f);
  // Uses up units of work; false (and nothing used) when the request has no more.
  bool Spend(int32_t units);
  int32_t depth() const { return depth_; }
  bool exhausted() const { return steps_ >= kMaxSteps; }

  // Work and depth bounds of one request. A step is an integrand taken up or a candidate checked.
  static constexpr int32_t kMaxSteps = 600;
  static constexpr int32_t kMaxDepth = 12;
  // How often the integral table is searched in one request (it scans all its rules each time).
  static constexpr int32_t kMaxTableSearches = 6;

 private:
  struct Seen {
    Ex integrand;
    Ex result;       // empty: none found
    bool open = true;  // still being worked on (a method came back to it)
  };
  Ex Work(const Ex& f);
  Ex Split(const Ex& f);
  Ex Methods(const Ex& f);
  Ex Table(const Ex& f);

  Obj** x_;
  int32_t steps_ = 0;
  int32_t depth_ = 0;
  int32_t tableSearches_ = 0;
  std::vector<Seen> seen_;
};

// ---- the methods: each gives a candidate antiderivative of f (checked by the search) or an
// empty Ex; integrals they need on the way go back to the search. ----

// f(a x + b) as F(a x + b)/a, every non-trivial linear argument in f being the same.
Ex IntegrateLinearArgument(IntegralSearch& s, const Ex& f);
// q(g(x)) g'(x) through u = g(x), for each part g of f that could be u.
Ex IntegrateDerivativeDivides(IntegralSearch& s, const Ex& f);
// Products and powers of sums multiplied out, when f is one and the result is a sum.
Ex IntegrateExpanded(IntegralSearch& s, const Ex& f);
// Integration by parts for the standard products: a polynomial times exp, sin, cos, sinh or cosh
// of a linear argument, a polynomial or rational function times ln, arctan, arcsin and the like,
// powers of a logarithm, and exp times sin or cos (solving for the integral that comes back).
Ex IntegrateByParts(IntegralSearch& s, const Ex& f);
// Powers and products of sin, cos, tan, sec, csc, cot and of their hyperbolic counterparts.
Ex IntegrateTrigonometric(IntegralSearch& s, const Ex& f);
// A rational function of sin x and cos x through t = tan(x/2).
Ex IntegrateHalfAngle(IntegralSearch& s, const Ex& f);
// Square roots of quadratics: completing the square, then the standard forms and the
// substitutions that make the integrand rational.
Ex IntegrateQuadraticRoot(IntegralSearch& s, const Ex& f);

// ---- shared helpers ----

// The constant factor c and the rest r of f (f = c r); false when f has no constant factor.
bool SplitConstantFactor(const Ex& f, Obj** x, Ex* c, Ex* r);
// a and b of an expression a x + b linear in x with a not zero; false otherwise.
bool LinearParts(Obj** e, Obj** x, Ex* a, Ex* b);
// The factors of a product (f itself when it is none), quotients split into numerator factors and
// denominator factors raised to -1.
std::vector<Ex> Factors(const Ex& f);
// The product of the factors (1 for none).
Ex Product(std::vector<Ex> factors);
// Whether e is a polynomial in x: sums, products and natural powers of x and of constants.
bool IsPolynomialIn(Obj** e, Obj** x);
// Whether e holds an approximate number.
bool HoldsReal(Obj** e);
