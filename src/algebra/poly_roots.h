// Roots of polynomials in the current polynomial variable: FactorPoly splits a polynomial into
// its leading coefficient times powers of monic factors, by the gcd with the derivative (repeated
// factors), trial division by x +- 1 and x +- 2, the quadratic formula, Cardano's and Ferrari's
// formulas when the user agrees, and numeric roots (Laguerre's method with deflation and
// polishing) turned back into exact numbers where they are recognised.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

struct Obj;
class QPoly;

// The highest degree among the factors the last solving pass left unsolved, at least 1 when it
// solved one: 2 or more means a factor of degree 3 or more is left.
extern int32_t maxorder;
// Remembered answers to the cubic and quartic formula questions (0: ask).
extern uint8_t UseCubicFormula;
extern uint8_t UseQuarticFormula;
// Set while a cubic or quartic with floating-point coefficients is solved: intermediate values
// are calculated.
extern uint8_t IsAllNumerical;

// Table limits: at most this many factors; square-free, trial and partial numeric factors are
// appended while fewer than kFactorGrowLimit are held, linear factors of solved polynomials
// while fewer than kFactorLinearLimit.
inline constexpr int32_t kMaxFactors = 50;
inline constexpr int32_t kFactorGrowLimit = 49;
inline constexpr int32_t kFactorLinearLimit = 46;

// A polynomial (consumed, a sum) in PolynomialVar as leading coefficient times its factors, each
// raised to its multiplicity when that is not 1. The formula questions go through
// AskConfirmation.
Obj** FactorPoly(Obj** p);

// The factor table of one FactorPoly call: coefficient forms with their multiplicities.
struct FactorTable {
  Obj** factors[kMaxFactors] = {};
  int32_t mult[kMaxFactors] = {};
  int32_t n = 0;
  FactorTable() = default;
  FactorTable(const FactorTable&) = delete;
  FactorTable& operator=(const FactorTable&) = delete;
  ~FactorTable();
  // Appends a form (taken) with a multiplicity while fewer than limit entries are held; else
  // disposes it. True when appended.
  bool Append(Obj** form, int32_t m, int32_t limit);
};

// Divides the other factors by factor k as often as it divides, counting their multiplicities
// into k, then drops factors that are 1 or have multiplicity 0.
void dividethrough(int32_t k, FactorTable& t);
// One solving pass over the table: quadratics always, cubics and quartics by formula or
// numerically and higher degrees numerically when formulas is set. True when a factor was
// solved.
bool SureFireSolutions(FactorTable& t, bool formulas);
// The three roots of x^3 + a2 x^2 + a1 x + a0 by Cardano's formula; the coefficients stay the
// caller's. False (no roots) when the branch of the cube roots cannot be chosen because the
// coefficients have no numeric value.
bool MakeCubicRoots(Obj** a2, Obj** a1, Obj** a0, Obj*** r1, Obj*** r2, Obj*** r3);
// Numeric roots of factor k; true when every root was found and polished.
bool NumericalRoots(int32_t k, FactorTable& t);
// Improves the root estimate x of the polynomial a[0] + a[1] x + ... + a[m] x^m; true on
// success.
bool Laguerre(const std::complex<double>* a, int32_t m, std::complex<double>* x, double tol, bool polish);
// Numeric roots of p, square-free with rational coefficients, certified to double precision:
// the real ones with the imaginary part exactly 0, in ascending order, then the others in
// conjugate pairs, the one above the axis first. False when a root has no double value.
bool ApproximateRoots(const QPoly& p, std::vector<std::complex<double>>* roots);
// Whether x has the shape of a calculated complex number with a non-zero imaginary part: i,
// c*i, -i, -(c*i), a + i, a + c*i or a - c*i.
bool isstrictcomplex(Obj** x);
