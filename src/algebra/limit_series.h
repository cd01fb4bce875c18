// Exact asymptotic series for limits. A limit x -> a is turned into t -> 0 from above (x = a + t,
// a - t, 1/t or -1/t), and the expression into a series in t:
//
//   exp(G) * ( sum of c_e(L) t^e  +  O(t^order) )   [ + M * theta ]
//
// - exponents e are fractions (square roots give halves);
// - each c_e is a Laurent polynomial in L = ln t whose coefficients are exact constants:
//   polynomials over the rationals in named atoms (pi, e, logarithms, radicals, values of
//   functions at constants), so that cancellation such as 1 - cos t = t^2/2 - ... is decided
//   exactly and not by rounding;
// - G, the growth, holds the parts of an exponent that tend to infinity (e^(1/t) and the like);
// - theta stands for a bounded oscillation (the sine of something that tends to infinity) with
//   amplitude M, which decides that a limit does not exist when M does not tend to 0.
//
// Whatever the engine cannot decide exactly it refuses (GiveUp), and the caller falls back to
// a numeric estimate; a series with too few terms to show its leading term asks for more
// (NeedMore). A constant is known to be zero when its polynomial cancels exactly; it is known
// not to be zero when its value is clearly away from 0 at double precision; anything between
// gives up rather than guess.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace limits {

struct GiveUp {};
struct NeedMore {};

// A fraction of 64-bit integers, normalised (den > 0, lowest terms). The wide integers keep
// the factorials and binomials of a dozen series terms exact; a result that does not fit
// gives up.
struct Q {
  int64_t n = 0;
  int64_t d = 1;
  Q() = default;
  Q(int64_t num) : n(num) {}  // NOLINT: integers are fractions
  Q(int64_t num, int64_t den);
  bool IsZero() const { return n == 0; }
  bool IsInteger() const { return d == 1; }
  double Value() const { return static_cast<double>(n) / static_cast<double>(d); }
};
Q operator+(Q a, Q b);
Q operator-(Q a, Q b);
Q operator-(Q a);
Q operator*(Q a, Q b);
Q operator/(Q a, Q b);
bool operator==(Q a, Q b);
bool operator!=(Q a, Q b);
bool operator<(Q a, Q b);
bool operator<=(Q a, Q b);
bool operator>(Q a, Q b);
bool operator>=(Q a, Q b);
// floor(a) as an integer.
int64_t Floor(Q a);
std::string ToString(Q a);

// ---- Constants ----

// A monomial of atoms: (atom index, exponent) pairs in atom order, no zero exponent.
using Mono = std::vector<std::pair<int32_t, int32_t>>;

// A constant: a polynomial over Q in the atoms (negative exponents allowed for monomials).
struct Cf {
  std::map<Mono, Q> terms;  // no zero coefficients
  Cf() = default;
  Cf(Q q) {  // NOLINT: fractions are constants
    if (!q.IsZero()) terms[{}] = q;
  }
  bool IsExactZero() const { return terms.empty(); }
};
Cf operator+(const Cf& a, const Cf& b);
Cf operator-(const Cf& a, const Cf& b);
Cf operator-(const Cf& a);
Cf operator*(const Cf& a, const Cf& b);
Cf operator*(const Cf& a, Q q);
// The fraction when the constant is one, else nothing.
std::optional<Q> Rational(const Cf& c);
double Value(const Cf& c);
// 0 when exactly zero, else the sign of its value when that is clearly away from 0; gives up
// when the value is too small to tell from rounding.
int32_t Sign(const Cf& c);
// 1/c; gives up when c is (or may be) zero.
Cf Inverse(const Cf& c);
// c^q for a rational exponent: exact for integers and for radicals of positive fractions;
// otherwise an atom. Gives up for a negative base with a fractional exponent.
Cf Power(const Cf& c, Q q);
Cf Exp(const Cf& c);
// ln c for c > 0 (gives up otherwise): logarithms of fractions are split over primes.
Cf Ln(const Cf& c);
Cf Sin(const Cf& c);
Cf Cos(const Cf& c);
Cf Arctan(const Cf& c);
// arcsin c for |c| <= 1; gives up outside.
Cf Arcsin(const Cf& c);
// The constant pi and an opaque constant known only by its value (keyed by its text, so that
// the same number met twice is the same atom).
Cf Pi();
Cf Number(double x);
// The atom f(c) for a function without special values here, with value fvalue.
Cf FunctionAtom(const char* name, const Cf& c, double fvalue);
// A readable form, for tests and traces.
std::string ToString(const Cf& c);

// What an atom of the current limit stands for, so that a constant can be written out as an
// expression: pi; e^arg (index s > 0: arg is 1/s); ln of the prime `radicand`, or ln(arg) when
// radicand is 0; the index-th root of the integer `radicand`; or an opaque value (kOther).
struct AtomView {
  enum Kind { kPi, kExp, kLn, kRoot, kOther } kind = kOther;
  int32_t index = 0;
  int64_t radicand = 0;
  Cf arg;
};
AtomView ViewAtom(int32_t atom);

// Forgets every atom; the start of each limit.
void ResetAtoms();
// Starts with no atoms and the default cap, and puts back the enclosing limit's atoms and cap
// when it ends (a limit calculated inside the expression of another one).
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

// ---- Series ----

// A Laurent polynomial in L = ln t (degree -> constant), no zero entries.
using LPoly = std::map<int32_t, Cf>;

// A bound on what is known: terms with exponents at or above `at` are unknown; `exact` when
// everything is known.
struct Order {
  bool exact = true;
  Q at;
};

struct Series {
  std::map<Q, LPoly> terms;  // exponent -> coefficient, no zero entries
  Order order;
  // A remainder smaller than every power of t (left when a smaller exponential was dropped).
  bool flat = false;
  // Growth exponent G: only exponents below 0, or 0 with powers of L of degree 2 and more.
  std::map<Q, LPoly> growth;
  // Not real on this side (an even root or logarithm of a negative part).
  bool undefined = false;
  // Amplitude of a bounded oscillation added to the series (null: none); it never tends to 0,
  // an amplitude that does is folded into the order.
  std::shared_ptr<Series> osc;
};

// Every series is cut at exponents at or above this bound (the caller raises it when it needs
// more terms).
void SetSeriesCap(Q cap);
Q SeriesCap();

Series Constant(const Cf& c);
// c * t^e.
Series Monomial(const Cf& c, Q e);
// ln t.
Series LogT();

Series Add(const Series& a, const Series& b);
Series Negate(const Series& a);
Series Mul(const Series& a, const Series& b);
Series Inverse(const Series& a);
Series Div(const Series& a, const Series& b);
// a^q for a constant rational q.
Series PowQ(const Series& a, Q q);
// a^b: through exp(b ln a) unless b is a constant fraction.
Series Pow(const Series& a, const Series& b);
Series ExpS(const Series& a);
Series LnS(const Series& a);
Series SinS(const Series& a);
Series CosS(const Series& a);
Series ArctanS(const Series& a);
// Functions whose derivative the engine can expand: arcsin, arccos, arsinh, arcosh, artanh.
enum class Inverse1 { kArcsin, kArccos, kArsinh, kArcosh, kArtanh };
Series InverseFunctionS(const Series& a, Inverse1 which);
Series AbsS(const Series& a);

// The behaviour of a series as t -> 0+.
struct Behaviour {
  enum Kind { kFinite, kPlusInfinity, kMinusInfinity, kNoLimit, kUndefined } kind = kFinite;
  Cf value;  // for kFinite
};
Behaviour LimitOf(const Series& s);

// Whether a series is known to tend to 0 (its leading exponent is positive, or it is flat).
bool TendsToZero(const Series& s);

std::string ToString(const Series& s);

}  // namespace limits
