// Exact asymptotic series for limits: fractions, constants over named atoms, and series in t.
#include "algebra/limit_series.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/memory.h"

namespace limits {

// ---- Fractions ----

namespace {

using Wide = __int128;

int64_t Narrow(Wide x) {
  if (x > INT64_MAX || x < -INT64_MAX) throw GiveUp{};
  return static_cast<int64_t>(x);
}

Wide Gcd(Wide a, Wide b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    Wide r = a % b;
    a = b;
    b = r;
  }
  return a;
}

Q Make(Wide n, Wide d) {
  if (d == 0) throw GiveUp{};
  if (d < 0) {
    n = -n;
    d = -d;
  }
  Wide g = Gcd(n, d);
  if (g > 1) {
    n /= g;
    d /= g;
  }
  Q q;
  q.n = Narrow(n);
  q.d = Narrow(d);
  return q;
}

}  // namespace

Q::Q(int64_t num, int64_t den) { *this = Make(num, den); }

Q operator+(Q a, Q b) { return Make(Wide(a.n) * b.d + Wide(b.n) * a.d, Wide(a.d) * b.d); }
Q operator-(Q a, Q b) { return Make(Wide(a.n) * b.d - Wide(b.n) * a.d, Wide(a.d) * b.d); }
Q operator-(Q a) { return Make(-Wide(a.n), a.d); }
Q operator*(Q a, Q b) { return Make(Wide(a.n) * b.n, Wide(a.d) * b.d); }
Q operator/(Q a, Q b) { return Make(Wide(a.n) * b.d, Wide(a.d) * b.n); }
bool operator==(Q a, Q b) { return a.n == b.n && a.d == b.d; }
bool operator!=(Q a, Q b) { return !(a == b); }
bool operator<(Q a, Q b) { return Wide(a.n) * b.d < Wide(b.n) * a.d; }
bool operator<=(Q a, Q b) { return !(b < a); }
bool operator>(Q a, Q b) { return b < a; }
bool operator>=(Q a, Q b) { return !(a < b); }

int64_t Floor(Q a) {
  int64_t f = a.n / a.d;
  if (a.n % a.d != 0 && a.n < 0) --f;
  return f;
}

std::string ToString(Q a) {
  std::string s = std::to_string(a.n);
  if (a.d != 1) s += "/" + std::to_string(a.d);
  return s;
}

namespace {

// q^k for an integer k (either sign).
Q PowInt(Q q, int64_t k) {
  if (k < 0) return PowInt(Q(1) / q, -k);
  Q r(1);
  while (k > 0) {
    if (k & 1) r = r * q;
    k >>= 1;
    if (k > 0) q = q * q;
  }
  return r;
}

// ---- Atoms ----

struct Atom {
  enum Kind { kPi, kExp, kLn, kRoot, kOther } kind;
  std::string key;
  double value;
  // kExp: the exponent; for a rational exponent 1/s it is kept as s in `index`.
  Cf arg;
  int32_t index = 0;    // kRoot: the root's index; kExp: s of exp(1/s), 0 for another exponent
  int64_t radicand = 0; // kRoot: an integer > 1 free of index-th powers; kLn: the prime, 0 else
};

std::vector<Atom> gAtoms;
std::map<std::string, int32_t> gAtomIndex;

int32_t AtomOf(Atom a) {
  auto it = gAtomIndex.find(a.key);
  if (it != gAtomIndex.end()) return it->second;
  if (!std::isfinite(a.value)) throw GiveUp{};
  int32_t i = static_cast<int32_t>(gAtoms.size());
  gAtomIndex[a.key] = i;
  gAtoms.push_back(std::move(a));
  return i;
}

std::string Key(const Cf& c) {
  std::string s;
  for (const auto& [mono, q] : c.terms) {
    s += ToString(q);
    for (const auto& [atom, k] : mono) s += "*a" + std::to_string(atom) + "^" + std::to_string(k);
    s += ";";
  }
  return s.empty() ? "0" : s;
}

Cf AtomCf(int32_t atom, int32_t k = 1) {
  Cf c;
  c.terms[{{atom, k}}] = Q(1);
  return c;
}

// e^(1/s).
int32_t ExpAtom(int64_t s) {
  Atom a{Atom::kExp, "exp(1/" + std::to_string(s) + ")", std::exp(1.0 / static_cast<double>(s)), Cf(Q(1, s))};
  a.index = static_cast<int32_t>(s);
  return AtomOf(std::move(a));
}

// Brings the exponents of radicals into [0, index) and of e^(1/s) into [0, s), moving whole
// powers out: a fraction for radicals, powers of e for exponentials.
Q NormaliseMono(std::map<int32_t, int32_t>& m) {
  Q factor(1);
  bool again = true;
  while (again) {
    again = false;
    for (auto it = m.begin(); it != m.end();) {
      const Atom a = gAtoms[static_cast<size_t>(it->first)];
      int32_t k = it->second;
      int32_t n = a.kind == Atom::kRoot ? a.index : a.kind == Atom::kExp && a.index > 1 ? a.index : 0;
      if (n > 0 && (k < 0 || k >= n)) {
        int32_t whole = k >= 0 ? k / n : -((-k + n - 1) / n);
        it->second = k - whole * n;
        if (a.kind == Atom::kRoot) {
          factor = factor * PowInt(Q(a.radicand), whole);
        } else {
          m[ExpAtom(1)] += whole;
          again = true;
        }
      }
      if (it->second == 0) {
        it = m.erase(it);
      } else {
        ++it;
      }
    }
  }
  return factor;
}

void AddTerm(Cf& c, const Mono& mono, Q q) {
  if (q.IsZero()) return;
  auto it = c.terms.find(mono);
  if (it == c.terms.end()) {
    c.terms.emplace(mono, q);
    return;
  }
  it->second = it->second + q;
  if (it->second.IsZero()) c.terms.erase(it);
}

Mono ToMono(const std::map<int32_t, int32_t>& m) { return Mono(m.begin(), m.end()); }

double MonoValue(const Mono& mono) {
  double v = 1;
  for (const auto& [atom, k] : mono) v *= std::pow(gAtoms[static_cast<size_t>(atom)].value, k);
  return v;
}

double Scale(const Cf& c) {
  double s = 0;
  for (const auto& [mono, q] : c.terms) s += std::fabs(q.Value() * MonoValue(mono));
  return s;
}

// The only monomial of c with its coefficient, or nothing when c has several terms.
bool SingleTerm(const Cf& c, Mono* mono, Q* q) {
  if (c.terms.size() != 1) return false;
  *mono = c.terms.begin()->first;
  *q = c.terms.begin()->second;
  return true;
}

// Small primes for splitting logarithms and radicals of fractions.
const std::vector<int64_t>& Primes() {
  static const std::vector<int64_t> primes = [] {
    std::vector<int64_t> p;
    std::vector<bool> sieve(20000, true);
    for (int64_t i = 2; i < 20000; ++i) {
      if (!sieve[static_cast<size_t>(i)]) continue;
      p.push_back(i);
      for (int64_t j = i * i; j < 20000; j += i) sieve[static_cast<size_t>(j)] = false;
    }
    return p;
  }();
  return primes;
}

// n > 0 as prime powers; a cofactor without small prime factors comes last with power 1.
std::vector<std::pair<int64_t, int32_t>> Factorise(int64_t n) {
  std::vector<std::pair<int64_t, int32_t>> f;
  for (int64_t p : Primes()) {
    if (p * p > n) break;
    int32_t k = 0;
    while (n % p == 0) {
      n /= p;
      ++k;
    }
    if (k > 0) f.emplace_back(p, k);
  }
  if (n > 1) f.emplace_back(n, 1);
  return f;
}

int32_t LnAtom(int64_t p) {
  Atom a{Atom::kLn, "ln(" + std::to_string(p) + ")", std::log(static_cast<double>(p)), Cf()};
  a.radicand = p;
  return AtomOf(std::move(a));
}

// ln q for a fraction q > 0, over primes.
Cf LnRational(Q q) {
  if (q.n <= 0) throw GiveUp{};
  Cf r;
  for (const auto& [p, k] : Factorise(q.n)) r = r + AtomCf(LnAtom(p)) * Q(k);
  for (const auto& [p, k] : Factorise(q.d)) r = r - AtomCf(LnAtom(p)) * Q(k);
  return r;
}

// r^(p/s) for a fraction r > 0: a fraction times a power of a radical of an integer free of
// s-th powers.
Cf RootPower(Q r, Q e) {
  if (r.n <= 0) throw GiveUp{};
  if (e.IsInteger()) return Cf(PowInt(r, e.n));
  int64_t s = e.d;
  if (s > 64) throw GiveUp{};
  // (n/d)^(1/s) = (n d^(s-1))^(1/s) / d.
  Wide m = r.n;
  for (int64_t i = 1; i < s; ++i) m *= r.d;
  int64_t radicand = Narrow(m);
  Q outside(1, r.d);
  int64_t inner = 1;
  for (const auto& [p, k] : Factorise(radicand)) {
    outside = outside * PowInt(Q(p), k / s);
    for (int32_t i = 0; i < k % s; ++i) inner = Narrow(Wide(inner) * p);
  }
  Cf base(outside);
  if (inner > 1) {
    Atom a{Atom::kRoot, "root(" + std::to_string(inner) + "," + std::to_string(s) + ")",
           std::pow(static_cast<double>(inner), 1.0 / static_cast<double>(s)), Cf()};
    a.index = static_cast<int32_t>(s);
    a.radicand = inner;
    base = base * AtomCf(AtomOf(std::move(a)));
  }
  return Power(base, Q(e.n));
}

Cf Opaque(Atom::Kind kind, const std::string& key, double value, const Cf& arg) {
  return AtomCf(AtomOf(Atom{kind, key, value, arg}));
}

bool Equal(const Cf& a, const Cf& b) { return (a - b).IsExactZero(); }

}  // namespace

// ---- Constants ----

AtomView ViewAtom(int32_t atom) {
  if (atom < 0 || static_cast<size_t>(atom) >= gAtoms.size()) return AtomView{};
  const Atom& a = gAtoms[static_cast<size_t>(atom)];
  AtomView view;
  switch (a.kind) {
    case Atom::kPi: view.kind = AtomView::kPi; break;
    case Atom::kExp: view.kind = AtomView::kExp; break;
    case Atom::kLn: view.kind = AtomView::kLn; break;
    case Atom::kRoot: view.kind = AtomView::kRoot; break;
    case Atom::kOther: view.kind = AtomView::kOther; break;
  }
  view.index = a.index;
  view.radicand = a.radicand;
  view.arg = a.arg;
  return view;
}

void ResetAtoms() {
  gAtoms.clear();
  gAtomIndex.clear();
}

namespace {
struct SavedScope {
  std::vector<Atom> atoms;
  std::map<std::string, int32_t> index;
  Q cap;
};
std::vector<SavedScope> gSaved;
}  // namespace

Scope::Scope() {
  gSaved.push_back(SavedScope{std::move(gAtoms), std::move(gAtomIndex), SeriesCap()});
  gAtoms.clear();
  gAtomIndex.clear();
}

Scope::~Scope() {
  gAtoms = std::move(gSaved.back().atoms);
  gAtomIndex = std::move(gSaved.back().index);
  SetSeriesCap(gSaved.back().cap);
  gSaved.pop_back();
}

Cf operator+(const Cf& a, const Cf& b) {
  Cf r = a;
  for (const auto& [mono, q] : b.terms) AddTerm(r, mono, q);
  return r;
}

Cf operator-(const Cf& a) {
  Cf r;
  for (const auto& [mono, q] : a.terms) r.terms.emplace(mono, -q);
  return r;
}

Cf operator-(const Cf& a, const Cf& b) { return a + -b; }

Cf operator*(const Cf& a, const Cf& b) {
  Cf r;
  for (const auto& [ma, qa] : a.terms) {
    for (const auto& [mb, qb] : b.terms) {
      std::map<int32_t, int32_t> m(ma.begin(), ma.end());
      for (const auto& [atom, k] : mb) m[atom] += k;
      Q factor = NormaliseMono(m);
      AddTerm(r, ToMono(m), qa * qb * factor);
    }
  }
  return r;
}

Cf operator*(const Cf& a, Q q) {
  if (q.IsZero()) return Cf();
  Cf r;
  for (const auto& [mono, c] : a.terms) r.terms.emplace(mono, c * q);
  return r;
}

std::optional<Q> Rational(const Cf& c) {
  if (c.terms.empty()) return Q(0);
  if (c.terms.size() == 1 && c.terms.begin()->first.empty()) return c.terms.begin()->second;
  return std::nullopt;
}

double Value(const Cf& c) {
  double v = 0;
  for (const auto& [mono, q] : c.terms) v += q.Value() * MonoValue(mono);
  return v;
}

int32_t Sign(const Cf& c) {
  if (c.IsExactZero()) return 0;
  if (auto q = Rational(c)) return q->n > 0 ? 1 : -1;
  double v = Value(c);
  // Atoms carry double rounding and the values of functions at a few ulps; a value this close
  // to 0 beside the size of its terms is not told apart from an exact cancellation.
  if (!std::isfinite(v) || std::fabs(v) <= 1e-10 * Scale(c)) throw GiveUp{};
  return v > 0 ? 1 : -1;
}

Cf Inverse(const Cf& c) {
  if (Sign(c) == 0) throw GiveUp{};
  Mono mono;
  Q q;
  if (SingleTerm(c, &mono, &q)) {
    std::map<int32_t, int32_t> m;
    for (const auto& [atom, k] : mono) m[atom] = -k;
    Q factor = NormaliseMono(m);
    Cf r;
    r.terms[ToMono(m)] = Q(1) / q * factor;
    return r;
  }
  return Opaque(Atom::kOther, "inv(" + Key(c) + ")", 1 / Value(c), c);
}

Cf Power(const Cf& c, Q e) {
  if (e.IsZero()) return Cf(Q(1));
  if (e.IsInteger()) {
    if (e.n < 0) return Power(Inverse(c), -e);
    if (c.IsExactZero()) return Cf();
    Cf r(Q(1)), b = c;
    int64_t k = e.n;
    while (k > 0) {
      if (k & 1) r = r * b;
      k >>= 1;
      if (k > 0) b = b * b;
    }
    return r;
  }
  int32_t sign = Sign(c);
  if (sign <= 0) throw GiveUp{};
  Mono mono;
  Q q;
  if (SingleTerm(c, &mono, &q)) {
    Cf r = RootPower(q, e);
    for (const auto& [atom, k] : mono) {
      const Atom a = gAtoms[static_cast<size_t>(atom)];
      Q ke = e * Q(k);
      if (ke.IsInteger()) {
        r = r * AtomCf(atom, static_cast<int32_t>(ke.n));
      } else if (a.kind == Atom::kRoot) {
        r = r * RootPower(Q(a.radicand), ke / Q(a.index));
      } else if (a.kind == Atom::kExp) {
        r = r * Exp(a.arg * ke);
      } else {
        r = r * Opaque(Atom::kOther, "pow(a" + std::to_string(atom) + "," + ToString(ke) + ")",
                       std::pow(a.value, ke.Value()), Cf());
      }
    }
    return r;
  }
  return Opaque(Atom::kOther, "pow(" + Key(c) + "," + ToString(e) + ")", std::pow(Value(c), e.Value()), c);
}

Cf Exp(const Cf& c) {
  Cf r(Q(1));
  for (const auto& [mono, q] : c.terms) {
    if (mono.empty()) {
      // e^(p/s) = (e^(1/s))^p, whole powers of e moved out by the normalisation.
      if (q.n > 1000000 || q.n < -1000000) throw GiveUp{};
      r = r * AtomCf(ExpAtom(q.d), static_cast<int32_t>(q.n));
      continue;
    }
    if (mono.size() == 1 && mono[0].second == 1 && gAtoms[static_cast<size_t>(mono[0].first)].kind == Atom::kLn &&
        gAtoms[static_cast<size_t>(mono[0].first)].radicand > 0) {
      // e^(q ln p) = p^q.
      r = r * RootPower(Q(gAtoms[static_cast<size_t>(mono[0].first)].radicand), q);
      continue;
    }
    Cf term;
    term.terms[mono] = q;
    Atom a{Atom::kExp, "exp(" + Key(term) + ")", std::exp(Value(term)), term};
    r = r * AtomCf(AtomOf(std::move(a)));
  }
  return r;
}

Cf Ln(const Cf& c) {
  if (Sign(c) <= 0) throw GiveUp{};
  Mono mono;
  Q q;
  if (!SingleTerm(c, &mono, &q))
    return Opaque(Atom::kLn, "ln(" + Key(c) + ")", std::log(Value(c)), c);
  Cf r = LnRational(q);
  for (const auto& [atom, k] : mono) {
    const Atom a = gAtoms[static_cast<size_t>(atom)];
    Cf ln;
    switch (a.kind) {
      case Atom::kExp:
        ln = a.arg;
        break;
      case Atom::kRoot:
        ln = LnRational(Q(a.radicand)) * Q(1, a.index);
        break;
      default: {
        if (a.value <= 0) throw GiveUp{};
        Atom l{Atom::kLn, "ln(a" + std::to_string(atom) + ")", std::log(a.value), AtomCf(atom)};
        ln = AtomCf(AtomOf(std::move(l)));
      }
    }
    r = r + ln * Q(k);
  }
  return r;
}

Cf Pi() { return AtomCf(AtomOf(Atom{Atom::kPi, "pi", M_PI, Cf()})); }

namespace {
// Decimals with at most this many significant digits are exact fractions.
constexpr size_t kExactDigits = 12;
}  // namespace

Cf Number(double x) {
  if (!std::isfinite(x)) throw GiveUp{};
  if (x == std::floor(x) && std::fabs(x) < 9e15) return Cf(Q(static_cast<int64_t>(x)));
  // The shortest decimal that reads back as x, taken as the exact number it writes.
  char text[40];
  auto r = std::to_chars(text, text + sizeof text - 1, x);
  *r.ptr = 0;
  const char* e = strchr(text, 'e');
  int32_t exponent = e ? atoi(e + 1) : 0;
  std::string digits;
  int32_t decimals = 0;
  bool after = false;
  for (const char* p = text; *p && p != e; ++p) {
    if (*p == '.') {
      after = true;
    } else if (*p != '-') {
      digits += *p;
      if (after) ++decimals;
    }
  }
  int32_t scale = decimals - exponent;
  // A short decimal is taken exactly; a long one (a value calculated, not typed) stays an atom,
  // whose powers would only overflow the fractions.
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  if (digits.size() <= kExactDigits && scale >= 0 && scale <= 18) {
    Wide n = 0;
    for (char ch : digits) n = n * 10 + (ch - '0');
    Wide d = 1;
    for (int32_t i = 0; i < scale; ++i) d *= 10;
    if (x < 0) n = -n;
    if (n <= INT64_MAX && n >= -INT64_MAX && d <= INT64_MAX) return Cf(Make(n, d));
  }
  return Opaque(Atom::kOther, std::string("num(") + text + ")", x, Cf());
}

Cf FunctionAtom(const char* name, const Cf& c, double fvalue) {
  if (auto q = Rational(c)) return Opaque(Atom::kOther, std::string(name) + "(" + ToString(*q) + ")", fvalue, c);
  return Opaque(Atom::kOther, std::string(name) + "(" + Key(c) + ")", fvalue, c);
}

namespace {

// c as r pi with a fraction r, when it is one.
std::optional<Q> PiMultiple(const Cf& c) {
  if (c.IsExactZero()) return Q(0);
  Mono mono;
  Q q;
  if (!SingleTerm(c, &mono, &q) || mono.size() != 1 || mono[0].second != 1) return std::nullopt;
  if (gAtoms[static_cast<size_t>(mono[0].first)].kind != Atom::kPi) return std::nullopt;
  return q;
}

Cf Sqrt(int64_t n) { return RootPower(Q(n), Q(1, 2)); }

// sin(r pi) where 12 r is a whole number.
std::optional<Cf> SinOfPiMultiple(Q r) {
  Q twelfths = r * Q(12);
  if (!twelfths.IsInteger()) return std::nullopt;
  int64_t k = ((twelfths.n % 24) + 24) % 24;  // r mod 2, in twelfths
  bool negative = k >= 12;
  if (negative) k -= 12;
  if (k > 6) k = 12 - k;  // sin(pi - x) = sin x
  Cf v;
  switch (k) {
    case 0: v = Cf(); break;
    case 2: v = Cf(Q(1, 2)); break;
    case 3: v = Sqrt(2) * Q(1, 2); break;
    case 4: v = Sqrt(3) * Q(1, 2); break;
    case 6: v = Cf(Q(1)); break;
    default: return std::nullopt;
  }
  return negative ? -v : v;
}

}  // namespace

Cf Sin(const Cf& c) {
  if (auto r = PiMultiple(c)) {
    if (auto v = SinOfPiMultiple(*r)) return *v;
  }
  return FunctionAtom("sin", c, std::sin(Value(c)));
}

Cf Cos(const Cf& c) {
  if (auto r = PiMultiple(c)) {
    if (auto v = SinOfPiMultiple(*r + Q(1, 2))) return *v;
  }
  return FunctionAtom("cos", c, std::cos(Value(c)));
}

Cf Arctan(const Cf& c) {
  if (c.IsExactZero()) return Cf();
  const std::pair<Cf, Q> known[] = {{Cf(Q(1)), Q(1, 4)}, {Sqrt(3), Q(1, 3)}, {Sqrt(3) * Q(1, 3), Q(1, 6)}};
  for (const auto& [x, r] : known) {
    if (Equal(c, x)) return Pi() * r;
    if (Equal(c, -x)) return Pi() * -r;
  }
  return FunctionAtom("arctan", c, std::atan(Value(c)));
}

Cf Arcsin(const Cf& c) {
  if (c.IsExactZero()) return Cf();
  const std::pair<Cf, Q> known[] = {
      {Cf(Q(1)), Q(1, 2)}, {Cf(Q(1, 2)), Q(1, 6)}, {Sqrt(2) * Q(1, 2), Q(1, 4)}, {Sqrt(3) * Q(1, 2), Q(1, 3)}};
  for (const auto& [x, r] : known) {
    if (Equal(c, x)) return Pi() * r;
    if (Equal(c, -x)) return Pi() * -r;
  }
  double v = Value(c);
  if (!(std::fabs(v) < 1)) throw GiveUp{};
  return FunctionAtom("arcsin", c, std::asin(v));
}

std::string ToString(const Cf& c) {
  if (c.IsExactZero()) return "0";
  std::string s;
  for (const auto& [mono, q] : c.terms) {
    if (!s.empty()) s += " + ";
    s += ToString(q);
    for (const auto& [atom, k] : mono) {
      s += "*" + gAtoms[static_cast<size_t>(atom)].key;
      if (k != 1) s += "^" + std::to_string(k);
    }
  }
  return s;
}

// ---- Series ----

namespace {

Q gCap(8);
// Powers of a small part a composition takes at most; beyond, its truncation shows in the order.
constexpr int32_t kMaxComposeTerms = 40;

// Sets the cap for a computation and puts it back afterwards, also when it gives up.
struct CapScope {
  Q saved;
  explicit CapScope(Q cap) : saved(gCap) { gCap = cap; }
  ~CapScope() { gCap = saved; }
};

using Terms = std::map<Q, LPoly>;

void AddLP(LPoly& a, const LPoly& b, const Cf& factor = Cf(Q(1))) {
  for (const auto& [deg, c] : b) {
    Cf sum = a.count(deg) ? a[deg] + c * factor : c * factor;
    if (sum.IsExactZero()) {
      a.erase(deg);
    } else {
      a[deg] = sum;
    }
  }
}

LPoly MulLP(const LPoly& a, const LPoly& b) {
  LPoly r;
  for (const auto& [da, ca] : a) {
    for (const auto& [db, cb] : b) {
      LPoly one{{da + db, ca * cb}};
      AddLP(r, one);
    }
  }
  return r;
}

LPoly ScaleLP(const LPoly& a, const Cf& c) {
  LPoly r;
  for (const auto& [deg, x] : a) {
    Cf y = x * c;
    if (!y.IsExactZero()) r[deg] = y;
  }
  return r;
}

void AddTo(Terms& t, Q e, const LPoly& p) {
  LPoly& slot = t[e];
  AddLP(slot, p);
  if (slot.empty()) t.erase(e);
}

Terms SubTerms(const Terms& a, const Terms& b) {
  Terms r = a;
  for (const auto& [e, p] : b) AddTo(r, e, ScaleLP(p, Cf(Q(-1))));
  return r;
}

Order MinOrder(Order a, Order b) {
  if (a.exact) return b;
  if (b.exact) return a;
  return a.at <= b.at ? a : b;
}

Order At(Q q) { return Order{false, q}; }

Q MinQ(Q a, Q b) { return a < b ? a : b; }

// Drops the terms the order or the cap leave unknown.
void Cut(Series& s) {
  Q limit = s.order.exact ? gCap : MinQ(s.order.at, gCap);
  bool dropped = false;
  for (auto it = s.terms.lower_bound(limit); it != s.terms.end();) {
    it = s.terms.erase(it);
    dropped = true;
  }
  if (dropped) s.order = MinOrder(s.order, At(gCap));
}

bool IsZeroSeries(const Series& s) {
  return s.terms.empty() && s.order.exact && !s.flat && s.growth.empty() && !s.osc && !s.undefined;
}

Series UndefinedSeries() {
  Series s;
  s.undefined = true;
  return s;
}

// The lowest exponent that may hold a nonzero term: the first term's, or the order's when no
// term is known; none for the exact zero.
std::optional<Q> VLow(const Series& s) {
  if (!s.terms.empty()) return s.terms.begin()->first;
  if (!s.order.exact) return s.order.at;
  return std::nullopt;
}

// The sign of x L^m for L = ln t -> -infinity.
int32_t SignWithL(const Cf& c, int32_t m) {
  int32_t s = Sign(c);
  return (m % 2 != 0) ? -s : s;
}

// The highest-degree entry of a coefficient with its sign as t -> 0+; every entry must be
// decidably nonzero.
std::pair<int32_t, int32_t> TopOf(const LPoly& p) {
  for (const auto& [deg, c] : p) Sign(c);  // gives up on an entry that may be zero
  const auto& [deg, c] = *p.rbegin();
  return {deg, SignWithL(c, deg)};
}

// +1 when exp(G) grows without bound, -1 when it vanishes faster than any power of t.
int32_t GrowthSign(const Terms& g) {
  if (g.empty()) return 0;
  return TopOf(g.begin()->second).second;
}

// The leading term of a series without growth: its exponent and coefficient. NeedMore when no
// term is known below the order; gives up for the exact zero.
std::pair<Q, LPoly> Lead(const Series& s) {
  if (s.terms.empty()) {
    if (!s.order.exact) throw NeedMore{};
    throw GiveUp{};
  }
  const auto& [e, p] = *s.terms.begin();
  for (const auto& [deg, c] : p) Sign(c);
  return {e, p};
}

Series WithoutOsc(const Series& s) {
  Series r = s;
  r.osc.reset();
  return r;
}

// Folds an oscillation whose amplitude tends to 0 into the order (or the flat remainder).
void FoldOsc(Series& s) {
  if (oStackOverflow()) throw GiveUp{};  // a series nested past the stack gives up
  if (!s.osc) return;
  const Series& m = *s.osc;
  if (IsZeroSeries(m)) {
    s.osc.reset();
    return;
  }
  if (!TendsToZero(m)) return;
  if (!s.growth.empty()) {
    if (GrowthSign(s.growth) < 0) throw GiveUp{};
    s.flat = true;
  } else if (!m.growth.empty()) {
    s.flat = true;
  } else {
    std::optional<Q> v = VLow(m);
    if (v) {
      s.order = MinOrder(s.order, At(*v));
      Cut(s);
    }
  }
  s.osc.reset();
}

// sum of a_j R^j for j = 0, 1, ... over the terms R's exponents leave below the cap; R has no
// growth and tends to 0. coefficient(j) gives a_j; `terms` > 0 stops after that many (a
// polynomial), else the series is infinite and its truncation shows in the order.
Series Compose(const Series& R, const std::function<Cf(int32_t)>& coefficient, int32_t terms = 0) {
  if (oStackOverflow()) throw GiveUp{};  // a series nested past the stack gives up
  if (R.osc || !R.growth.empty() || R.undefined) throw GiveUp{};
  std::optional<Q> w = VLow(R);
  Series sum = Constant(coefficient(0));
  if (!w) {
    sum.flat = R.flat;
    return sum;
  }
  if (*w <= Q(0)) throw GiveUp{};
  // The powers R^j with j w below the cap are all that reach below it.
  int32_t n = 0;
  while (n < kMaxComposeTerms && Q(n + 1) * *w < gCap) ++n;
  if (terms > 0) n = std::min(n, terms - 1);
  Series power = R;
  for (int32_t j = 1; j <= n; ++j) {
    if (j > 1) power = Mul(power, R);
    Cf a = coefficient(j);
    if (!a.IsExactZero()) sum = Add(sum, Mul(Constant(a), power));
  }
  bool infinite = terms == 0 || terms - 1 > n;
  if (infinite) sum.order = MinOrder(sum.order, At(Q(n + 1) * *w));
  sum.flat = sum.flat || R.flat;
  Cut(sum);
  return sum;
}

Cf Factorial(int32_t j) {
  Q f(1);
  for (int32_t i = 2; i <= j; ++i) f = f * Q(i);
  return Cf(f);
}

// a = k t^e (1 + R) for a series without growth or oscillation; k a coefficient with one
// power of L. Returns k, m, e and R.
struct Split {
  Cf k;
  int32_t m;
  Q e;
  Series R;
};

Split SplitLead(const Series& a) {
  if (oStackOverflow()) throw GiveUp{};  // a series nested past the stack gives up
  auto [e, p] = Lead(a);
  if (p.size() != 1) throw GiveUp{};
  Split s;
  s.m = p.begin()->first;
  s.k = p.begin()->second;
  s.e = e;
  Cf inv = Inverse(s.k);
  for (auto it = std::next(a.terms.begin()); it != a.terms.end(); ++it) {
    LPoly shifted;
    for (const auto& [deg, c] : it->second) shifted[deg - s.m] = c * inv;
    s.R.terms[it->first - e] = shifted;
  }
  s.R.order = a.order.exact ? a.order : At(a.order.at - e);
  s.R.flat = a.flat;
  return s;
}

Series CheckNoOsc(const Series& a) {
  if (a.osc) throw GiveUp{};
  return a;
}

// The part of a series at exponent 0 split from the rest: below 0 (to a growth), at 0 and
// above.
struct Parts {
  Terms below;
  LPoly zero;
  Series above;
};

Parts SplitAtZero(const Series& a) {
  if (!a.order.exact && a.order.at <= Q(0)) throw NeedMore{};
  Parts p;
  for (const auto& [e, c] : a.terms) {
    if (e < Q(0)) {
      p.below[e] = c;
    } else if (e == Q(0)) {
      p.zero = c;
    } else {
      p.above.terms[e] = c;
    }
  }
  p.above.order = a.order;
  p.above.flat = a.flat;
  return p;
}

// Whether a series without growth tends to +-infinity (its leading term has a negative exponent
// or is a positive power of L); +1 or -1 then, 0 otherwise.
int32_t InfiniteSign(const Series& a) {
  if (!a.growth.empty()) {
    if (GrowthSign(a.growth) < 0) return 0;
    Series main = WithoutOsc(a);
    main.growth.clear();
    return TopOf(Lead(main).second).second;
  }
  if (a.terms.empty()) {
    if (!a.order.exact && a.order.at <= Q(0)) throw NeedMore{};
    return 0;
  }
  auto [e, p] = Lead(a);
  auto [deg, sign] = TopOf(p);
  if (e < Q(0) || (e == Q(0) && deg > 0)) return sign;
  return 0;
}

Series OscOne() {
  Series s;
  s.osc = std::make_shared<Series>(Constant(Cf(Q(1))));
  return s;
}

}  // namespace

void SetSeriesCap(Q cap) { gCap = cap; }
Q SeriesCap() { return gCap; }

Series Constant(const Cf& c) {
  Series s;
  if (!c.IsExactZero()) s.terms[Q(0)] = LPoly{{0, c}};
  return s;
}

Series Monomial(const Cf& c, Q e) {
  Series s;
  if (!c.IsExactZero()) s.terms[e] = LPoly{{0, c}};
  Cut(s);
  return s;
}

Series LogT() {
  Series s;
  s.terms[Q(0)] = LPoly{{1, Cf(Q(1))}};
  return s;
}

Series Add(const Series& a, const Series& b) {
  if (oStackOverflow()) throw GiveUp{};  // a series nested past the stack gives up
  if (a.undefined || b.undefined) return UndefinedSeries();
  if (IsZeroSeries(a)) return b;
  if (IsZeroSeries(b)) return a;
  if (a.osc && b.osc) throw GiveUp{};
  Series r;
  Terms d = SubTerms(a.growth, b.growth);
  if (!d.empty()) {
    // Different exponential growths: the smaller one is below every power of the larger.
    r = GrowthSign(d) > 0 ? a : b;
    r.flat = true;
    r.osc = a.osc ? a.osc : b.osc;
    FoldOsc(r);
    return r;
  }
  r.growth = a.growth;
  r.terms = a.terms;
  for (const auto& [e, p] : b.terms) AddTo(r.terms, e, p);
  r.order = MinOrder(a.order, b.order);
  r.flat = a.flat || b.flat;
  r.osc = a.osc ? a.osc : b.osc;
  Cut(r);
  FoldOsc(r);
  return r;
}

Series Negate(const Series& a) {
  Series r = a;
  for (auto& [e, p] : r.terms) p = ScaleLP(p, Cf(Q(-1)));
  return r;
}

Series Mul(const Series& a, const Series& b) {
  if (oStackOverflow()) throw GiveUp{};  // a series nested past the stack gives up
  if (a.undefined || b.undefined) return UndefinedSeries();
  if (a.osc && b.osc) throw GiveUp{};
  if (IsZeroSeries(a) || IsZeroSeries(b)) return Series{};
  Series r;
  r.growth = a.growth;
  for (const auto& [e, p] : b.growth) AddTo(r.growth, e, p);
  std::optional<Q> va = VLow(a), vb = VLow(b);
  if (!a.order.exact && vb) r.order = MinOrder(r.order, At(a.order.at + *vb));
  if (!b.order.exact && va) r.order = MinOrder(r.order, At(b.order.at + *va));
  Q limit = r.order.exact ? gCap : MinQ(r.order.at, gCap);
  bool dropped = false;
  for (const auto& [ea, pa] : a.terms) {
    for (const auto& [eb, pb] : b.terms) {
      Q e = ea + eb;
      if (e >= limit) {
        dropped = true;
        continue;
      }
      AddTo(r.terms, e, MulLP(pa, pb));
    }
  }
  if (dropped && r.order.exact) r.order = At(gCap);
  r.flat = a.flat || b.flat;
  Cut(r);
  if (a.osc) r.osc = std::make_shared<Series>(Mul(*a.osc, WithoutOsc(b)));
  if (b.osc) r.osc = std::make_shared<Series>(Mul(WithoutOsc(a), *b.osc));
  FoldOsc(r);
  return r;
}

Series Inverse(const Series& a) {
  if (oStackOverflow()) throw GiveUp{};  // a series nested past the stack gives up
  if (a.undefined) return UndefinedSeries();
  CheckNoOsc(a);
  Series main = a;
  main.growth.clear();
  Split s = SplitLead(main);
  Series sum;
  {
    // 1/(1 + R) = sum (-R)^j, computed far enough that the shift by -e stays below the cap.
    CapScope cap(gCap + s.e);
    sum = Compose(s.R, [](int32_t j) { return Cf(Q(j % 2 == 0 ? 1 : -1)); });
  }
  Series lead;
  lead.terms[-s.e] = LPoly{{-s.m, Inverse(s.k)}};
  Series r = Mul(lead, sum);
  for (const auto& [e, p] : a.growth) r.growth[e] = ScaleLP(p, Cf(Q(-1)));
  r.flat = r.flat || a.flat;
  return r;
}

Series Div(const Series& a, const Series& b) { return Mul(a, Inverse(b)); }

Series PowQ(const Series& a, Q q) {
  if (oStackOverflow()) throw GiveUp{};  // a series nested past the stack gives up
  if (q.IsZero()) return Constant(Cf(Q(1)));
  if (a.undefined) return UndefinedSeries();
  if (q.IsInteger()) {
    if (q.n < 0) return Inverse(PowQ(a, -q));
    Series r = Constant(Cf(Q(1))), b = a;
    int64_t k = q.n;
    while (k > 0) {
      if (k & 1) r = Mul(r, b);
      k >>= 1;
      if (k > 0) b = Mul(b, b);
    }
    return r;
  }
  CheckNoOsc(a);
  Series main = a;
  main.growth.clear();
  if (IsZeroSeries(main)) {
    if (q > Q(0)) return Series{};
    throw GiveUp{};
  }
  Split s = SplitLead(main);
  if (s.m != 0) throw GiveUp{};
  if (Sign(s.k) < 0) return UndefinedSeries();
  Series sum;
  {
    CapScope cap(gCap - q * s.e);
    // (1 + R)^q = sum binomial(q, j) R^j.
    sum = Compose(s.R, [q](int32_t j) {
      Q c(1);
      for (int32_t i = 0; i < j; ++i) c = c * (q - Q(i)) / Q(i + 1);
      return Cf(c);
    });
  }
  Series r = Mul(Monomial(Power(s.k, q), q * s.e), sum);
  for (const auto& [e, p] : a.growth) r.growth[e] = ScaleLP(p, Cf(q));
  r.flat = r.flat || a.flat;
  return r;
}

Series Pow(const Series& a, const Series& b) {
  if (a.undefined || b.undefined) return UndefinedSeries();
  bool constant = b.order.exact && !b.flat && !b.osc && b.growth.empty() &&
                  (b.terms.empty() || (b.terms.size() == 1 && b.terms.begin()->first == Q(0) &&
                                       b.terms.begin()->second.size() == 1 && b.terms.begin()->second.count(0)));
  if (constant) {
    Cf c = b.terms.empty() ? Cf() : b.terms.begin()->second.at(0);
    if (auto q = Rational(c)) return PowQ(a, *q);
  }
  return ExpS(Mul(b, LnS(a)));
}

Series ExpS(const Series& a) {
  if (a.undefined) return UndefinedSeries();
  CheckNoOsc(a);
  if (!a.growth.empty()) {
    // e^(e^G) for a G that grows: the engine has no scale for it.
    if (GrowthSign(a.growth) > 0) throw GiveUp{};
    // a vanishes faster than any power: e^a = 1 + (that).
    Series one = Constant(Cf(Q(1)));
    one.flat = true;
    return one;
  }
  Parts p = SplitAtZero(a);
  Cf c;
  Q k(0);
  Terms growth = p.below;
  for (const auto& [deg, x] : p.zero) {
    if (deg == 0) {
      c = x;
    } else if (deg == 1) {
      auto q = Rational(x);
      if (!q) throw GiveUp{};
      k = *q;  // e^(k ln t) = t^k
    } else if (deg >= 2) {
      growth[Q(0)][deg] = x;
    } else {
      throw GiveUp{};
    }
  }
  Series sum;
  {
    CapScope cap(gCap - k);
    sum = Compose(p.above, [](int32_t j) { return Inverse(Factorial(j)); });
  }
  Series r = Mul(Monomial(Exp(c), k), sum);
  r.growth = growth;
  r.flat = r.flat || a.flat;
  return r;
}

Series LnS(const Series& a) {
  if (a.undefined) return UndefinedSeries();
  CheckNoOsc(a);
  Series main = a;
  main.growth.clear();
  Split s = SplitLead(main);
  if (s.m != 0) throw GiveUp{};
  if (Sign(s.k) < 0) return UndefinedSeries();
  Series r = Compose(s.R, [](int32_t j) { return j == 0 ? Cf() : Cf(Q(j % 2 == 1 ? 1 : -1, j)); });
  r = Add(r, Constant(Ln(s.k)));
  if (!s.e.IsZero()) {
    Series et;
    et.terms[Q(0)] = LPoly{{1, Cf(s.e)}};
    r = Add(r, et);
  }
  Series g;
  g.terms = a.growth;
  r = Add(r, g);
  r.flat = r.flat || a.flat;
  return r;
}

namespace {

// sin and cos of a series that tends to a finite constant c0: c0 and the rest R.
struct Near {
  Cf c0;
  Series R;
};

Near NearConstant(const Series& a) {
  Parts p = SplitAtZero(a);
  if (!p.below.empty()) throw GiveUp{};
  Near n;
  for (const auto& [deg, x] : p.zero) {
    if (deg != 0) throw GiveUp{};
    n.c0 = x;
  }
  n.R = p.above;
  return n;
}

Series SinCos(const Series& a, bool sine) {
  if (a.undefined) return UndefinedSeries();
  CheckNoOsc(a);
  if (!a.growth.empty()) {
    if (GrowthSign(a.growth) > 0) return OscOne();
    Series r = sine ? a : Constant(Cf(Q(1)));
    r.flat = true;
    return r;
  }
  if (InfiniteSign(a) != 0) return OscOne();
  Near n = NearConstant(a);
  Series cosR = Compose(n.R, [](int32_t j) {
    if (j % 2 != 0) return Cf();
    return Inverse(Factorial(j)) * Q(j % 4 == 0 ? 1 : -1);
  });
  Series sinR = Compose(n.R, [](int32_t j) {
    if (j % 2 == 0) return Cf();
    return Inverse(Factorial(j)) * Q(j % 4 == 1 ? 1 : -1);
  });
  Cf s = Sin(n.c0), c = Cos(n.c0);
  if (sine) return Add(Mul(Constant(s), cosR), Mul(Constant(c), sinR));
  return Add(Mul(Constant(c), cosR), Negate(Mul(Constant(s), sinR)));
}

}  // namespace

Series SinS(const Series& a) { return SinCos(a, true); }
Series CosS(const Series& a) { return SinCos(a, false); }

Series ArctanS(const Series& a) {
  if (oStackOverflow()) throw GiveUp{};  // a series nested past the stack gives up
  if (a.undefined) return UndefinedSeries();
  CheckNoOsc(a);
  if (!a.growth.empty() && GrowthSign(a.growth) < 0) {
    Series r = a;
    r.flat = true;
    return r;
  }
  if (int32_t s = InfiniteSign(a)) {
    // arctan a = +-pi/2 - arctan(1/a) for a -> +-infinity.
    return Add(Constant(Pi() * Q(s, 2)), Negate(ArctanS(Inverse(a))));
  }
  Near n = NearConstant(a);
  auto small = [](const Series& u) {
    return Compose(u, [](int32_t j) {
      if (j % 2 == 0) return Cf();
      return Cf(Q(j % 4 == 1 ? 1 : -1, j));
    });
  };
  if (n.c0.IsExactZero()) return small(n.R);
  // arctan(c + R) = arctan c + arctan(R / (1 + c^2 + c R)).
  Series denominator = Add(Constant(Cf(Q(1)) + n.c0 * n.c0), Mul(Constant(n.c0), n.R));
  return Add(Constant(Arctan(n.c0)), small(Div(n.R, denominator)));
}

namespace {

// The inverse functions at an end of their real domain, a = c + R with c = end: arcsin and arccos
// at +-1, arcosh at 1, artanh at +-1. The Taylor series there has a square-root branch (or a
// logarithm), so the half-angle forms
//   arccos(1 - u) = 2 arctan(sqrt(u/(2 - u))),   arcosh(1 + u) = 2 ln(sqrt(u/2) + sqrt(1 + u/2)),
//   artanh a = (ln(1 + a) - ln(1 - a))/2
// move it into square roots and logarithms, whose series are undefined on the side outside the
// domain, so that side has no limit instead of a guessed one.
Series AtDomainEnd(const Series& a, Inverse1 which, int32_t end) {
  Cf one(Q(1));
  if (which == Inverse1::kArtanh)
    return Mul(Constant(Cf(Q(1, 2))), Add(LnS(Add(Constant(one), a)), Negate(LnS(Add(Constant(one), Negate(a))))));
  // u >= 0 inside the domain: the distance from the end.
  Series u = end > 0 ? Add(Constant(one), Negate(a)) : Add(Constant(one), a);
  if (which == Inverse1::kArcosh) {
    u = Negate(u);
    Series half = Mul(Constant(Cf(Q(1, 2))), u);
    Series root = Add(PowQ(half, Q(1, 2)), PowQ(Add(Constant(one), half), Q(1, 2)));
    return Mul(Constant(Cf(Q(2))), LnS(root));
  }
  // arccos at the end: 2 arctan(sqrt(u/(2 - u))) for +1, pi minus that for -1.
  Series angle = Mul(Constant(Cf(Q(2))), ArctanS(PowQ(Div(u, Add(Constant(Cf(Q(2))), Negate(u))), Q(1, 2))));
  Series arccos = end > 0 ? angle : Add(Constant(Pi()), Negate(angle));
  if (which == Inverse1::kArccos) return arccos;
  return Add(Constant(Pi() * Q(1, 2)), Negate(arccos));
}

}  // namespace

Series InverseFunctionS(const Series& a, Inverse1 which) {
  if (a.undefined) return UndefinedSeries();
  CheckNoOsc(a);
  Cf one(Q(1));
  if (int32_t s = InfiniteSign(a); s != 0 || !a.growth.empty()) {
    if (!a.growth.empty() && GrowthSign(a.growth) < 0) throw GiveUp{};
    if (s == 0) s = InfiniteSign(a);
    // The logarithmic forms at infinity.
    if (which == Inverse1::kArsinh) {
      Series x = s > 0 ? a : Negate(a);
      Series r = LnS(Add(x, PowQ(Add(Mul(x, x), Constant(one)), Q(1, 2))));
      return s > 0 ? r : Negate(r);
    }
    if (which == Inverse1::kArcosh && s > 0)
      return LnS(Add(a, PowQ(Add(Mul(a, a), Constant(-one)), Q(1, 2))));
    return UndefinedSeries();
  }
  Near n = NearConstant(a);
  Cf c = n.c0;
  Cf c2 = c * c;
  // The value at c, and the domain: the derivative must be finite there.
  Cf value;
  switch (which) {
    case Inverse1::kArcsin:
    case Inverse1::kArccos: {
      int32_t inside = Sign(one - c2);
      if (inside < 0) return UndefinedSeries();
      if (inside == 0) return AtDomainEnd(a, which, Sign(c));
      value = which == Inverse1::kArcsin ? Arcsin(c) : Pi() * Q(1, 2) - Arcsin(c);
      break;
    }
    case Inverse1::kArsinh:
      value = Ln(c + Power(c2 + one, Q(1, 2)));
      break;
    case Inverse1::kArcosh: {
      int32_t above = Sign(c - one);
      if (above == 0) return AtDomainEnd(a, which, 1);
      if (above < 0) return UndefinedSeries();
      value = Ln(c + Power(c2 - one, Q(1, 2)));
      break;
    }
    case Inverse1::kArtanh: {
      int32_t inside = Sign(one - c2);
      if (inside < 0) return UndefinedSeries();
      if (inside == 0) return AtDomainEnd(a, which, Sign(c));
      value = Ln((one + c) * Inverse(one - c)) * Q(1, 2);
      break;
    }
  }
  std::optional<Q> w = VLow(n.R);
  if (!w) return Constant(value);
  if (*w <= Q(0)) throw GiveUp{};
  int32_t terms = 1;
  while (Q(terms) * *w < gCap) ++terms;
  // The Taylor coefficients at c from the derivative's series in a formal variable u.
  std::vector<Cf> derivative;
  {
    CapScope cap{Q(terms)};
    Series x = Add(Constant(c), Monomial(one, Q(1)));
    Series x2 = Mul(x, x);
    Series d;
    switch (which) {
      case Inverse1::kArcsin: d = PowQ(Add(Constant(one), Negate(x2)), Q(-1, 2)); break;
      case Inverse1::kArccos: d = Negate(PowQ(Add(Constant(one), Negate(x2)), Q(-1, 2))); break;
      case Inverse1::kArsinh: d = PowQ(Add(Constant(one), x2), Q(-1, 2)); break;
      case Inverse1::kArcosh: d = PowQ(Add(x2, Constant(-one)), Q(-1, 2)); break;
      case Inverse1::kArtanh: d = Inverse(Add(Constant(one), Negate(x2))); break;
    }
    for (int32_t j = 0; j < terms; ++j) {
      auto it = d.terms.find(Q(j));
      if (it == d.terms.end()) {
        derivative.push_back(Cf());
        continue;
      }
      if (it->second.size() != 1 || !it->second.count(0)) throw GiveUp{};
      derivative.push_back(it->second.at(0));
    }
    for (const auto& [e, p] : d.terms)
      if (!e.IsInteger() || e < Q(0)) throw GiveUp{};
  }
  return Compose(n.R, [&](int32_t j) {
    if (j == 0) return value;
    if (j - 1 >= static_cast<int32_t>(derivative.size())) throw GiveUp{};
    return derivative[static_cast<size_t>(j - 1)] * Q(1, j);
  });
}

Series AbsS(const Series& a) {
  if (a.undefined) return UndefinedSeries();
  CheckNoOsc(a);
  if (IsZeroSeries(a)) return a;
  Series main = a;
  main.growth.clear();
  if (main.terms.empty()) {
    if (main.order.exact) throw GiveUp{};
    if (main.order.at <= Q(0)) throw NeedMore{};
    return a;  // |O(t^k)| is O(t^k)
  }
  auto [e, p] = Lead(main);
  (void)e;
  return TopOf(p).second > 0 ? a : Negate(a);
}

bool TendsToZero(const Series& s) {
  Behaviour b = LimitOf(s);
  return b.kind == Behaviour::kFinite && b.value.IsExactZero();
}

Behaviour LimitOf(const Series& s) {
  if (oStackOverflow()) throw GiveUp{};  // a series nested past the stack gives up
  Behaviour b;
  if (s.undefined) {
    b.kind = Behaviour::kUndefined;
    return b;
  }
  Series main = WithoutOsc(s);
  if (!main.growth.empty()) {
    if (GrowthSign(main.growth) < 0) {
      b.kind = Behaviour::kFinite;
    } else {
      main.growth.clear();
      auto [e, p] = Lead(main);
      (void)e;
      b.kind = TopOf(p).second > 0 ? Behaviour::kPlusInfinity : Behaviour::kMinusInfinity;
    }
  } else if (main.terms.empty()) {
    if (!main.order.exact && main.order.at <= Q(0)) throw NeedMore{};
    b.kind = Behaviour::kFinite;
  } else {
    auto [e, p] = Lead(main);
    auto [deg, sign] = TopOf(p);
    if (e < Q(0) || (e == Q(0) && deg > 0)) {
      b.kind = sign > 0 ? Behaviour::kPlusInfinity : Behaviour::kMinusInfinity;
    } else {
      b.kind = Behaviour::kFinite;
      if (e == Q(0) && p.count(0)) b.value = p.at(0);
    }
  }
  if (!s.osc) return b;
  // A bounded oscillation whose amplitude does not tend to 0.
  Behaviour m = LimitOf(*s.osc);
  bool amplitudeStays = m.kind == Behaviour::kPlusInfinity || m.kind == Behaviour::kMinusInfinity ||
                        (m.kind == Behaviour::kFinite && Sign(m.value) != 0);
  if (!amplitudeStays) throw GiveUp{};
  if (b.kind == Behaviour::kFinite) {
    b.kind = Behaviour::kNoLimit;
    return b;
  }
  // The main part grows: it wins only when the amplitude is small beside it.
  Behaviour ratio = LimitOf(Div(*s.osc, main));
  if (ratio.kind == Behaviour::kFinite && ratio.value.IsExactZero()) return b;
  throw GiveUp{};
}

std::string ToString(const Series& s) {
  if (s.undefined) return "undefined";
  std::string out;
  auto terms = [](const Terms& t) {
    std::string r;
    for (const auto& [e, p] : t) {
      for (const auto& [deg, c] : p) {
        if (!r.empty()) r += " + ";
        r += "(" + ToString(c) + ")";
        if (deg != 0) r += "*L^" + std::to_string(deg);
        if (!e.IsZero()) r += "*t^" + ToString(e);
      }
    }
    return r;
  };
  if (!s.growth.empty()) out += "exp(" + terms(s.growth) + ")*";
  out += "(" + terms(s.terms);
  if (!s.order.exact) out += " + O(t^" + ToString(s.order.at) + ")";
  if (s.flat) out += " + flat";
  out += ")";
  if (s.osc) out += " + osc*" + ToString(*s.osc);
  return out;
}

}  // namespace limits
