// Exact polynomial arithmetic over the rationals (FLINT): polynomials with integer or rational
// coefficients are read from expression trees once, divided, gcd'd, made square-free and
// factored exactly, and written back as trees once. Factoring, partial fractions and the
// integration of rational functions use it before any floating point, so that rational roots
// come out exact (3, not 3.9999999999999547) and coefficients stay exact fractions.
//
// A tree is read exactly only when every number in it is exact: integers, number text of an
// integer (of any length), integral reals up to 2^53 (larger integers are held as reals whose
// last digits are not known) and quotients of those. Anything else (a decimal, a name other than
// the variables, a call) makes the reading fail, and the caller keeps its general path.
#pragma once

#include <flint/fmpq.h>
#include <flint/fmpq_mpoly.h>
#include <flint/fmpq_poly.h>
#include <flint/fmpz_poly.h>

#include <cstdint>
#include <vector>

struct Obj;

// Degrees above this are not read (the polynomial forms of the program stop at the same place).
inline constexpr int32_t kMaxExactDegree = 999;

// A polynomial in one variable with rational coefficients (owns its FLINT value).
class QPoly {
 public:
  QPoly() { fmpq_poly_init(p_); }
  ~QPoly() { fmpq_poly_clear(p_); }
  QPoly(const QPoly& o) {
    fmpq_poly_init(p_);
    fmpq_poly_set(p_, o.p_);
  }
  QPoly& operator=(const QPoly& o) {
    if (this != &o) fmpq_poly_set(p_, o.p_);
    return *this;
  }
  fmpq_poly_struct* get() { return p_; }
  const fmpq_poly_struct* get() const { return p_; }
  // -1 for the zero polynomial.
  int32_t Degree() const { return static_cast<int32_t>(fmpq_poly_degree(p_)); }
  bool IsZero() const { return fmpq_poly_is_zero(p_) != 0; }

 private:
  fmpq_poly_t p_;
};

// A rational number (owns its FLINT value).
class QNum {
 public:
  QNum() { fmpq_init(q_); }
  ~QNum() { fmpq_clear(q_); }
  QNum(const QNum& o) {
    fmpq_init(q_);
    fmpq_set(q_, o.q_);
  }
  QNum& operator=(const QNum& o) {
    if (this != &o) fmpq_set(q_, o.q_);
    return *this;
  }
  fmpq* get() { return q_; }
  const fmpq* get() const { return q_; }

 private:
  fmpq_t q_;
};

// ---- Reading and writing trees ----------------------------------------------------------------

// The exact value of a number tree (integers, integer text, integral reals up to 2^53, their
// negations, sums, products and quotients, integer powers); false when it is not one.
bool ReadExactNumber(Obj** e, QNum* out);
// e (not consumed) as a polynomial in var with rational coefficients; false when it is not one
// (another name, a non-integer power of the variable, an inexact number, a degree above
// kMaxExactDegree). Powers of sums are multiplied out.
bool ReadQPoly(Obj** e, Obj** var, QPoly* out);
// e (not consumed) as a quotient of two such polynomials, num/den in lowest terms with den
// monic; false when it is not one or the denominator is zero.
bool ReadQRational(Obj** e, Obj** var, QPoly* num, QPoly* den);

// The tree of an exact number: an integer, or a quotient of integers, negated below zero.
// Integers beyond 32 bits are whole reals or number text (expr/wide_rational.h); one of more
// digits than a number leaf holds raises kErrTooManyDigits (no rounded value stands for it).
Obj** ExactNumberTree(const fmpq* q);
// The tree of p in var, highest power first; 0 for the zero polynomial.
Obj** QPolyTree(const QPoly& p, Obj** var);

// ---- Factoring --------------------------------------------------------------------------------

// An irreducible factor over the rationals with its multiplicity.
struct QFactor {
  QPoly f;
  int32_t mult = 1;
};

// p = unit * product of factors^mult, each factor irreducible over the rationals. With monic
// set every factor is monic and unit is p's leading coefficient; otherwise each factor has
// coprime integer coefficients and a positive leading coefficient, and unit is the rest. The
// factors come in ascending degree, then in FLINT's order. p must not be zero.
void FactorOverQ(const QPoly& p, bool monic, QNum* unit, std::vector<QFactor>* factors);
// The numerators of the partial fractions of num / (unit * product of f_i^m_i), a proper
// fraction whose factors are pairwise coprime: numerators[i][j - 1] stands over f_i^j, of
// degree below f_i's. Each part comes from the Chinese remainder theorem (num / unit times the
// inverse of the other factors modulo f_i^m_i), then its expansion in powers of f_i. False when
// two factors share a root.
bool PartialFractionParts(const QPoly& num, const QNum& unit, const std::vector<QFactor>& fs,
                          std::vector<std::vector<QPoly>>* numerators);
// Whether p (of degree at least 1) is irreducible over the rationals.
bool IsIrreducibleOverQ(const QPoly& p);

// ---- Several variables ------------------------------------------------------------------------

// The factorisation of a polynomial in several variables with rational coefficients: the
// variables (handles into the source tree, not owned) and the factors as trees.
struct MultiFactors {
  std::vector<Obj**> vars;
  Obj** constant = nullptr;          // the rational constant factor (owned)
  std::vector<Obj**> factors;        // each irreducible over the rationals (owned)
  std::vector<int32_t> mult;
  MultiFactors() = default;
  MultiFactors(const MultiFactors&) = delete;
  MultiFactors& operator=(const MultiFactors&) = delete;
  ~MultiFactors();
};

// The names a sum (not consumed) is a polynomial in, when it is one with rational coefficients
// in at least two of them: every leaf a number, a variable reference or a subscripted name of
// class at most variable. False otherwise.
bool CollectPolyVariables(Obj** e, std::vector<Obj**>* vars);
// Factors a polynomial in the variables CollectPolyVariables found (at least two) over the
// rationals; false when it cannot be read exactly or FLINT declines.
bool FactorMultivariate(Obj** e, MultiFactors* out);
