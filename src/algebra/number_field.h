// Exact arithmetic in a simple algebraic number field K = Q(θ) = Q[t]/(m(t)), m monic and
// irreducible over the rationals, and in polynomials in x over K. The integrator splits an
// irreducible denominator over such a field (a square root or a real root of a cubic adjoined)
// so that its logarithms and arctangents get exact coefficients. A field with a real θ decides
// the sign of its elements exactly (Arb enclosures of θ, refined until the sign is certain) and
// writes its elements as trees through a tree for θ.
#pragma once

#include <cstdint>
#include <vector>

#include "algebra/exact_poly.h"
#include "expr/obj.h"

class NumberField {
 public:
  // m (monic, irreducible over Q, degree >= 1) with θ its real root number realRoot counted
  // upward from the least (-1: θ is not real, and signs cannot be decided). thetaTree writes θ
  // and is taken.
  NumberField(const QPoly& m, int32_t realRoot, Obj** thetaTree);
  ~NumberField();
  NumberField(const NumberField&) = delete;
  NumberField& operator=(const NumberField&) = delete;

  const QPoly& Modulus() const { return m_; }
  int32_t Degree() const { return m_.Degree(); }

  // Elements are polynomials in t of degree below m's.
  QPoly Reduce(const QPoly& a) const;
  QPoly Mul(const QPoly& a, const QPoly& b) const;
  // The inverse of a non-zero element.
  QPoly Inv(const QPoly& a) const;
  static QPoly Rational(const fmpq* q);
  static QPoly Theta();

  // -1, 0 or 1; 2 when θ is not real or the sign could not be decided.
  int32_t Sign(const QPoly& a) const;
  // The tree of an element: a polynomial in θ's tree.
  Obj** Tree(const QPoly& a) const;
  Obj** ThetaTree() const { return theta_; }

 private:
  QPoly m_;
  int32_t realRoot_;
  Obj** theta_;
};

// A polynomial in x over a number field: coefficients from x^0 upward, without zero leading
// coefficients (the zero polynomial is empty).
using KPoly = std::vector<QPoly>;

int32_t KDegree(const KPoly& a);
bool KEqual(const KPoly& a, const KPoly& b);
KPoly KFromQ(const QPoly& p);
KPoly KAdd(const KPoly& a, const KPoly& b);
KPoly KSub(const KPoly& a, const KPoly& b);
KPoly KMul(const NumberField& k, const KPoly& a, const KPoly& b);
KPoly KScale(const NumberField& k, const KPoly& a, const QPoly& c);
KPoly KDerivative(const KPoly& a);
// a = q b + r with deg r < deg b (b non-zero).
void KDivRem(const NumberField& k, const KPoly& a, const KPoly& b, KPoly* q, KPoly* r);
KPoly KMonic(const NumberField& k, const KPoly& a);
// s a + t b = g, g the monic gcd of a and b (not both zero).
void KXGcd(const NumberField& k, const KPoly& a, const KPoly& b, KPoly* s, KPoly* t, KPoly* g);
// The tree of a in var, highest power first.
Obj** KTree(const NumberField& k, const KPoly& a, Obj** var);

// q = k^2 * d with d a square-free integer (as far as trial division by small primes finds the
// square factors of a large number); k >= 0.
void SquareFreeSplit(const fmpq* q, QNum* k, fmpz_t d);
