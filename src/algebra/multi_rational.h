// Rational functions in a few variables with rational coefficients, on FLINT's multivariate
// polynomials: read from an expression tree through a callback that gives the value of what is
// not arithmetic (a kernel such as e^x, sin x or a root), kept in lowest terms. The integrator's
// substitutions read an integrand as a rational function of the kernels they substitute, and the
// Risch-Norman stage works in the polynomial ring of its tower.
#pragma once

#include <flint/fmpq_mpoly.h>

#include <cstdint>
#include <functional>

#include "algebra/exact_poly.h"

struct Obj;

// Readings and products stop at this total degree and this many terms: beyond them the
// integrator's work would outgrow its time.
inline constexpr int32_t kMaxMultiRationalDegree = 64;
inline constexpr int32_t kMaxMultiRationalTerms = 4000;

// A ring of polynomials in n variables over Q (its FLINT context).
class MRing {
 public:
  explicit MRing(int32_t n) : n_(n) { fmpq_mpoly_ctx_init(ctx_, n, ORD_DEGREVLEX); }
  ~MRing() { fmpq_mpoly_ctx_clear(ctx_); }
  MRing(const MRing&) = delete;
  MRing& operator=(const MRing&) = delete;
  const fmpq_mpoly_ctx_struct* ctx() const { return ctx_; }
  int32_t Vars() const { return n_; }

 private:
  fmpq_mpoly_ctx_t ctx_;
  int32_t n_;
};

// A polynomial of a ring (which must outlive it).
class MPoly {
 public:
  explicit MPoly(const MRing& r) : r_(&r) { fmpq_mpoly_init(p_, r.ctx()); }
  MPoly(const MPoly& o) : r_(o.r_) {
    fmpq_mpoly_init(p_, r_->ctx());
    fmpq_mpoly_set(p_, o.p_, r_->ctx());
  }
  MPoly& operator=(const MPoly& o) {
    if (this != &o) fmpq_mpoly_set(p_, o.p_, r_->ctx());
    return *this;
  }
  ~MPoly() { fmpq_mpoly_clear(p_, r_->ctx()); }
  fmpq_mpoly_struct* get() { return p_; }
  const fmpq_mpoly_struct* get() const { return p_; }
  const MRing& Ring() const { return *r_; }
  const fmpq_mpoly_ctx_struct* ctx() const { return r_->ctx(); }
  bool IsZero() const { return fmpq_mpoly_is_zero(p_, ctx()) != 0; }
  int32_t Terms() const { return static_cast<int32_t>(fmpq_mpoly_length(p_, ctx())); }
  int32_t Degree(int32_t var) const { return static_cast<int32_t>(fmpq_mpoly_degree_si(p_, var, ctx())); }
  int32_t TotalDegree() const { return static_cast<int32_t>(fmpq_mpoly_total_degree_si(p_, ctx())); }
  // Whether the polynomial is too big to go on with.
  bool TooBig() const { return TotalDegree() > kMaxMultiRationalDegree || Terms() > kMaxMultiRationalTerms; }

  static MPoly Constant(const MRing& r, const fmpq* c);
  static MPoly Gen(const MRing& r, int32_t var);

 private:
  const MRing* r_;
  fmpq_mpoly_t p_;
};

// num/den, den not zero.
struct MRat {
  MPoly num, den;
  explicit MRat(const MRing& r);
  MRat(const MPoly& n, const MPoly& d) : num(n), den(d) {}
};

// Each false when a result grows too big (or a division by zero).
bool MAdd(const MRat& a, const MRat& b, MRat* out);
bool MMul(const MRat& a, const MRat& b, MRat* out);
bool MDiv(const MRat& a, const MRat& b, MRat* out);
bool MPow(const MRat& a, int32_t n, MRat* out);
// Lowest terms, the denominator's leading coefficient 1.
bool MReduce(MRat* a);

// Reads e (not consumed) through kernel, which is asked first about every node: it returns 1
// with the node's value in *out, 0 to have the node read as arithmetic (numbers, sums,
// negations, products, quotients, integer powers, parentheses), or -1 to refuse the reading.
// A node that is neither refuses it. False when refused or too big.
using MKernel = std::function<int32_t(Obj** e, MRat* out)>;
bool ReadMRat(Obj** e, const MRing& ring, const MKernel& kernel, MRat* out);

// a's polynomial in variable var as a univariate polynomial; false when a holds another
// variable.
bool MToQPoly(const MPoly& a, int32_t var, QPoly* out);
// a with variable var replaced by -var.
MPoly MFlipSign(const MPoly& a, int32_t var);
