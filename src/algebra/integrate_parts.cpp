// Integration by parts, automatically, for the standard products:
//  - a logarithm, an inverse trigonometric or inverse hyperbolic function (or a natural power of
//    one) times what can be integrated: u is that function, whose derivative is algebraic;
//  - a polynomial times what can be integrated as often as the polynomial has degree (exp, sin,
//    cos, sinh, cosh of a linear argument, sec^2 ...): u is the polynomial, all at once
//    (the sum of (-1)^k P^(k) V_(k+1), V_k the k-th antiderivative of the rest);
//  - two factors each of which comes back to itself after two differentiations (exp times sin or
//    cos, and the hyperbolic pairs): by parts twice, the integral that comes back solved for.
#include <utility>
#include <vector>

#include "algebra/integrate_methods.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/leaves.h"
#include "expr/predef.h"

namespace {

constexpr int32_t kMaxDegree = 12;

// The functions whose derivative is algebraic: u in an integration by parts.
bool Inverse(int32_t id) {
  switch (id) {
    case kIdLn:
    case kIdArcsin:
    case kIdArccos:
    case kIdArctan:
    case kIdArccsc:
    case kIdArcsec:
    case kIdArccot:
    case kIdArcsinh:
    case kIdArccosh:
    case kIdArctanh:
    case kIdArccsch:
    case kIdArcsech:
    case kIdArccoth: return true;
    default: return false;
  }
}

// A logarithm to a base: log_b(u).
bool BaseLog(Obj** e) {
  if (e == nullptr || (*e)->type != oKind::Call || (*e)->count < 2) return false;
  Obj** f = SubObj(e, 0);
  if ((*f)->type != oKind::Subscript || (*f)->count < 1) return false;
  const int32_t base = PredefID(SubObj(f, 0));
  return base == kPredefLog10 || base == kIdLn;
}

// Such a function of x, or a natural power of one.
bool IsInverseFactor(const Ex& e, Obj** x) {
  if (IsConst(e, x)) return false;
  if (Inverse(CallId(e.get())) || BaseLog(e.get()) || CallId(e.get()) == kPredefLog10) return true;
  int32_t n = 0;
  return e.Is(oKind::Power) && e.count() == 2 && IntOf(e.sub(1), &n) && n >= 1 && n <= kMaxDegree &&
         (Inverse(CallId(e.at(0))) || BaseLog(e.at(0)) || CallId(e.at(0)) == kPredefLog10);
}

// exp, sin, cos, sinh or cosh of a linear argument, or a constant to a linear power: a factor
// whose derivatives and antiderivatives are its kind again. Its family: 1 exponential,
// 2 circular, 3 hyperbolic; 0 for anything else.
int32_t CyclicFamily(const Ex& e, Obj** x) {
  Obj** arg = nullptr;
  int32_t family = 0;
  const int32_t id = CallId(e.get());
  if (id == kIdSin || id == kIdCos || id == kIdSinh || id == kIdCosh || id == kIdExp) {
    arg = e.at(1);
    family = id == kIdExp ? 1 : id == kIdSin || id == kIdCos ? 2 : 3;
  } else if (e.Is(oKind::Power) && e.count() == 2 && IsConstant(e.at(0), x)) {
    arg = e.at(1);
    family = 1;
  }
  return arg != nullptr && !IsConstant(arg, x) && IsLinear(arg, x) ? family : 0;
}

Ex ByInverseFactor(IntegralSearch& s, const std::vector<Ex>& factors, size_t which) {
  Obj** x = s.x();
  std::vector<Ex> rest;
  for (size_t i = 0; i < factors.size(); ++i)
    if (i != which) rest.push_back(factors[i]);
  const Ex& u = factors[which];
  Ex W = rest.empty() ? Ex::Copy(x) : s.Sub(Settle(Product(rest)));
  if (!W) return {};
  Ex remainder = s.Sub(Settle(W * Deriv(u, x)));
  if (!remainder) return {};
  return u * std::move(W) - std::move(remainder);
}

// The polynomial times the rest, the rest integrated as often as the polynomial has degree.
Ex ByPolynomial(IntegralSearch& s, const Ex& P, const Ex& rest) {
  Obj** x = s.x();
  std::vector<Ex> derivatives{P};
  while (derivatives.size() <= static_cast<size_t>(kMaxDegree)) {
    Ex next = Deriv(derivatives.back(), x);
    if (IsZeroEx(next)) break;
    derivatives.push_back(std::move(next));
  }
  if (!IsConst(derivatives.back(), x)) return {};
  Ex V = rest, total;
  for (size_t k = 0; k < derivatives.size(); ++k) {
    V = s.Sub(V);
    if (!V) return {};
    Ex term = derivatives[k] * V;
    if (k % 2 == 1) term = -std::move(term);
    total = total ? std::move(total) + std::move(term) : std::move(term);
  }
  return total;
}

// I = u V1 - u' V2 + integral of V2 u'', and V2 u'' = k times the integrand: I = (u V1 - u' V2)/(1 - k).
Ex ByPartsTwice(IntegralSearch& s, const Ex& u, const Ex& dv, const Ex& f) {
  Obj** x = s.x();
  Ex V1 = s.Sub(dv);
  if (!V1) return {};
  Ex V2 = s.Sub(V1);
  if (!V2) return {};
  Ex du = Deriv(u, x);
  Ex ddu = Deriv(du, x);
  Ex k = Settle(V2 * ddu / f);
  if (!IsConst(k, x)) return {};
  Ex denominator = Settle(Int(1) - k);
  if (IsZeroEx(denominator)) return {};
  return (u * std::move(V1) - std::move(du) * std::move(V2)) / std::move(denominator);
}

}  // namespace

bool IsPolynomialIn(Obj** e, Obj** x) {
  oCheckStack();
  if (e == nullptr) return false;
  if (IsConstant(e, x)) return true;
  const uint8_t k = (*e)->type;
  if (k == oKind::VarRef || k == oKind::Subscript) return true;
  if (k == oKind::Sum || k == oKind::Product || k == oKind::Negate || k == oKind::Parens) {
    for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
      if (!IsPolynomialIn(SubObj(e, i), x)) return false;
    return true;
  }
  if (k == oKind::Quotient && (*e)->count == 2) return IsConstant(SubObj(e, 1), x) && IsPolynomialIn(SubObj(e, 0), x);
  int32_t n = 0;
  return k == oKind::Power && (*e)->count == 2 && IntOf(Ex::Copy(SubObj(e, 1)), &n) && n >= 1 &&
         IsPolynomialIn(SubObj(e, 0), x);
}

Ex IntegrateByParts(IntegralSearch& s, const Ex& f) {
  Obj** x = s.x();
  std::vector<Ex> factors = Factors(f);
  for (size_t i = 0; i < factors.size() && !s.exhausted(); ++i) {
    if (!IsInverseFactor(factors[i], x)) continue;
    if (Ex r = s.Check(ByInverseFactor(s, factors, i), f)) return r;
  }
  std::vector<Ex> polynomial, rest;
  for (const Ex& factor : factors) (IsPolynomialIn(factor.get(), x) ? polynomial : rest).push_back(factor);
  if (!polynomial.empty() && !rest.empty()) {
    if (Ex r = s.Check(ByPolynomial(s, Settle(Product(polynomial)), Settle(Product(rest))), f)) return r;
  }
  // Two of one family (sin x cos 3x) are a sum by the trigonometric rules instead.
  const int32_t family0 = factors.size() == 2 ? CyclicFamily(factors[0], x) : 0;
  const int32_t family1 = factors.size() == 2 ? CyclicFamily(factors[1], x) : 0;
  if (family0 != 0 && family1 != 0 && family0 != family1) {
    // u the circular factor, else the hyperbolic one; dv the other.
    const bool firstIsU = family0 > family1;
    const Ex& u = factors[firstIsU ? 0 : 1];
    const Ex& dv = factors[firstIsU ? 1 : 0];
    if (Ex r = s.Check(ByPartsTwice(s, u, dv, f), f)) return r;
  }
  return {};
}
