// Linear arguments, derivative-divides and multiplying out: the integrand rewritten in a new
// variable or as a sum before it is integrated. A substitution u = g(x) is worked with x itself
// standing for u: the integrand is written in terms of g, g replaced by x, the result integrated
// in x, and x replaced by g in the antiderivative. No new name is declared on the way.
#include <utility>
#include <vector>

#include "algebra/equiv.h"
#include "algebra/integrate_methods.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/leaves.h"
#include "expr/predef.h"

namespace {

bool Same(Obj** a, Obj** b) { return a != nullptr && b != nullptr && Equivalent(a, b); }

void AddDistinct(std::vector<Ex>* list, Obj** e) {
  for (const Ex& seen : *list)
    if (Same(seen.get(), e)) return;
  list->push_back(Ex::Copy(e));
}

// The parts of e that stand as an argument: arguments of calls, bases of powers with a constant
// exponent, exponents of a constant base, radicands. Calls and powers of a constant base are
// listed themselves too when whole is set (u = sin x, u = e^x, u = ln x).
struct Parts {
  Obj** x;
  bool whole;
  std::vector<Ex> found;
};

void CollectParts(Obj** e, Parts* p) {
  oCheckStack();
  if (e == nullptr || IsConstant(e, p->x)) return;
  const uint8_t k = (*e)->type;
  const int32_t first = FirstSubObj(e);
  auto child = [&](int32_t i) { return i + first < (*e)->count ? SubObj(e, i + first) : nullptr; };
  if (k == oKind::Call && (*e)->count >= 2) {
    AddDistinct(&p->found, child(1));
    if (p->whole && PredefID(child(0)) != 0) AddDistinct(&p->found, e);
  } else if (k == oKind::Power && (*e)->count == 2) {
    if (IsConstant(child(1), p->x)) {
      AddDistinct(&p->found, child(0));
    } else if (IsConstant(child(0), p->x)) {
      AddDistinct(&p->found, child(1));
      if (p->whole) AddDistinct(&p->found, e);
    }
  } else if ((k == oKind::SquareRoot || k == oKind::Root) && (*e)->count >= 1) {
    AddDistinct(&p->found, child(0));
  } else if (k == oKind::Quotient && (*e)->count == 2 && p->whole) {
    if (!IsConstant(child(1), p->x)) AddDistinct(&p->found, child(1));
  }
  for (int32_t i = first; i < (*e)->count; ++i) CollectParts(SubObj(e, i), p);
}

// The factors of f into out; divisors are raised to -1 (a power's exponent negated).
void AddFactors(const Ex& f, std::vector<Ex>* out, bool divide) {
  oCheckStack();
  if (f.Is(oKind::Product)) {
    for (int32_t i = 0; i < f.count(); ++i) AddFactors(f.sub(i), out, divide);
  } else if (f.Is(oKind::Quotient) && f.count() == 2) {
    AddFactors(f.sub(0), out, divide);
    AddFactors(f.sub(1), out, !divide);
  } else if (f.Is(oKind::Negate) && f.count() == 1) {
    out->push_back(Int(-1));
    AddFactors(f.sub(0), out, divide);
  } else if (f.Is(oKind::Parens) && f.count() == 1) {
    AddFactors(f.sub(0), out, divide);
  } else if (!divide) {
    out->push_back(f);
  } else if (f.Is(oKind::Power) && f.count() == 2) {
    out->push_back(Pow(f.sub(0), -f.sub(1)));
  } else {
    out->push_back(Pow(f, Int(-1)));
  }
}

// Terms of e multiplied out: a product of sums, an integer power of a sum, a quotient with a sum
// over it. Empty when e is none of them or the result would have more than kMaxTerms terms.
constexpr int32_t kMaxTerms = 64;
constexpr int32_t kMaxPower = 8;

std::vector<Ex> TermsOf(const Ex& e) {
  if (e.Is(oKind::Sum)) {
    std::vector<Ex> t;
    for (int32_t i = 0; i < e.count(); ++i) t.push_back(e.sub(i));
    return t;
  }
  return {e};
}

bool Times(std::vector<Ex>* acc, const std::vector<Ex>& by) {
  if (acc->size() * by.size() > static_cast<size_t>(kMaxTerms)) return false;
  std::vector<Ex> next;
  for (const Ex& a : *acc)
    for (const Ex& b : by) next.push_back(a * b);
  *acc = std::move(next);
  return true;
}

// Whether factor is a sum or an integer power of one (*times set to the power).
bool SumPower(const Ex& factor, int32_t* times) {
  if (factor.Is(oKind::Sum)) {
    *times = 1;
    return true;
  }
  int32_t n = 0;
  if (factor.Is(oKind::Power) && factor.count() == 2 && Ex::Copy(factor.at(0)).Is(oKind::Sum) &&
      IntOf(factor.sub(1), &n) && n >= 2 && n <= kMaxPower) {
    *times = n;
    return true;
  }
  return false;
}

std::vector<Ex> MultipliedOut(const Ex& f) {
  Ex top = f, bottom;
  if (f.Is(oKind::Quotient) && f.count() == 2) {
    top = f.sub(0);
    bottom = f.sub(1);
  }
  std::vector<Ex> factors;
  if (top.Is(oKind::Product)) {
    for (int32_t i = 0; i < top.count(); ++i) factors.push_back(top.sub(i));
  } else {
    factors.push_back(top);
  }
  bool any = false;
  std::vector<Ex> acc{Int(1)};
  for (const Ex& factor : factors) {
    int32_t times = 0;
    if (SumPower(factor, &times)) {
      any = true;
      const std::vector<Ex> terms = TermsOf(factor.Is(oKind::Sum) ? factor : factor.sub(0));
      for (int32_t k = 0; k < times; ++k)
        if (!Times(&acc, terms)) return {};
    } else if (!Times(&acc, {factor})) {
      return {};
    }
  }
  if (!any || (acc.size() < 2)) return {};
  if (bottom)
    for (Ex& t : acc) t = std::move(t) / bottom;
  return acc;
}

// How the parts of an integrand relate to u = g: g itself; for g = B^h (B constant), every B^(c h)
// as u^c; for g = x^n, every x^m as u^(m/n).
struct Related {
  Ex g;
  Ex base, exponent;  // g = base^exponent, base constant
  Ex xPower;          // g = x^n: n
};

Related RelatedTo(const Ex& g, Obj** x) {
  Related r{g, {}, {}, {}};
  if (g.Is(oKind::Power) && g.count() == 2) {
    if (IsConstant(g.at(0), x)) {
      r.base = g.sub(0);
      r.exponent = g.sub(1);
    } else if (Same(g.at(0), x) && IsConstant(g.at(1), x)) {
      r.xPower = g.sub(1);
    }
  } else if (CallId(g.get()) == kIdExp) {
    r.base = Named(kPredefE);
    r.exponent = g.sub(1);
  }
  return r;
}

// e written with by standing for u = g; parts of e that do not relate to g are kept.
Ex Rewrite(const Ex& e, const Related& rel, Obj** x, const Ex& by) {
  oCheckStack();
  if (Same(e.get(), rel.g.get())) return by;
  if (rel.base) {
    Ex exponent;
    if (e.Is(oKind::Power) && e.count() == 2 && Same(e.at(0), rel.base.get())) exponent = e.sub(1);
    if (CallId(e.get()) == kIdExp && CallId(rel.g.get()) == kIdExp) exponent = e.sub(1);
    if (CallId(e.get()) == kIdExp && PredefID(rel.base.get()) == kPredefE) exponent = e.sub(1);
    if (exponent) {
      Ex c = Settle(exponent / rel.exponent);
      int32_t p = 0, q = 0;
      if (RationalOf(c.get(), &p, &q)) return Pow(by, std::move(c));
    }
  }
  if (rel.xPower) {
    if (Same(e.get(), x)) return Pow(by, Int(1) / rel.xPower);
    if (e.Is(oKind::Power) && e.count() == 2 && Same(e.at(0), x) && IsConstant(e.at(1), x))
      return Pow(by, e.sub(1) / rel.xPower);
  }
  const int32_t count = e.count();
  if (count == 0 || e.kind() == oKind::VarRef) return e;
  Ex rebuilt = e;
  for (int32_t i = FirstSubObj(e.get()); i < count; ++i) {
    if (e.at(i) == nullptr) continue;
    ObjHolder child(Rewrite(e.sub(i), rel, x, by).release());
    SetObj(rebuilt.get(), i, child.release());
  }
  return rebuilt;
}

}  // namespace

std::vector<Ex> Factors(const Ex& f) {
  std::vector<Ex> out;
  AddFactors(f, &out, false);
  return out;
}

Ex Product(std::vector<Ex> factors) {
  if (factors.empty()) return Int(1);
  Ex p = std::move(factors[0]);
  for (size_t i = 1; i < factors.size(); ++i) p = std::move(p) * std::move(factors[i]);
  return p;
}

// A sum written in x whose derivative is 0 (cosh(x)^2 - sinh(x)^2) is a constant: taken for one
// it is a constant factor, where a rule for a function of x would divide by its derivative.
bool ConstantInDisguise(const Ex& e, Obj** x) { return e.Is(oKind::Sum) && IsZeroEx(Deriv(e, x)); }

bool SplitConstantFactor(const Ex& f, Obj** x, Ex* c, Ex* r) {
  if (!(f.Is(oKind::Product) || f.Is(oKind::Quotient) || f.Is(oKind::Negate))) return false;
  std::vector<Ex> constant, rest;
  for (Ex& factor : Factors(f)) {
    const bool fixed = IsConst(factor, x) || ConstantInDisguise(factor, x) ||
                       (factor.Is(oKind::Power) && ConstantInDisguise(factor.sub(0), x) && IsConstant(factor.at(1), x));
    (fixed ? constant : rest).push_back(std::move(factor));
  }
  if (constant.empty() || rest.empty()) return false;
  *c = Settle(Product(std::move(constant)));
  *r = Product(std::move(rest));
  return !IsOneEx(*c);
}

bool LinearParts(Obj** e, Obj** x, Ex* a, Ex* b) {
  if (e == nullptr || IsConstant(e, x) || !IsLinear(e, x)) return false;
  Ex slope = Deriv(Ex::Copy(e), x);
  if (!slope || IsZeroEx(slope) || !IsConst(slope, x)) return false;
  ObjHolder zero(NewInt(0));
  *a = std::move(slope);
  *b = Settle(Subst(Ex::Copy(e), x, zero.get()));
  return true;
}

bool HoldsReal(Obj** e) {
  bool found = false;
  TravObj(
      e, [](Obj** node, void* data) { if ((*node)->type == oKind::Real) *static_cast<bool*>(data) = true; },
      [](Obj**, void*) {}, &found);
  return found;
}

Ex IntegrateLinearArgument(IntegralSearch& s, const Ex& f) {
  Obj** x = s.x();
  Parts parts{x, false, {}};
  CollectParts(f.get(), &parts);
  Ex linear;
  for (const Ex& p : parts.found) {
    if (Same(p.get(), x) || !IsLinear(p.get(), x)) continue;
    if (linear && !Same(linear.get(), p.get())) return {};
    linear = p;
  }
  Ex a, b;
  if (!linear || !LinearParts(linear.get(), x, &a, &b)) return {};
  // x stands for u = a x + b: the integrand at x = (u - b)/a, over a.
  Ex back = (Ex::Copy(x) - b) / a;
  Ex h = Settle(Subst(f, x, back.get()));
  Ex H = s.Sub(h);
  if (!H) return {};
  return Subst(H, x, linear.get()) / a;
}

// Whether e holds an absolute value other than as a logarithm's argument: what putting g back
// makes of powers of e^(ln x) and the like over the reals (|x| for x, |x^3|^(5/3) for x^5), right
// where the integrand is real but not a form to show while another method may find the plain one.
namespace {
bool HoldsBareAbs(Obj** e) {
  struct Count {
    int32_t abs = 0, lnOfAbs = 0;
  } count;
  TravObj(
      e,
      [](Obj** node, void* data) {
        auto* c = static_cast<Count*>(data);
        const uint8_t k = (*node)->type;
        if (k == oKind::Abs) ++c->abs;
        if (k == oKind::Call && (*node)->count == 2 && PredefID(SubObj(node, 0)) == kIdLn &&
            (*SubObj(node, 1))->type == oKind::Abs)
          ++c->lnOfAbs;
      },
      [](Obj**, void*) {}, &count);
  return count.abs > count.lnOfAbs;
}
}  // namespace

Ex IntegrateDerivativeDivides(IntegralSearch& s, const Ex& f) {
  Obj** x = s.x();
  Parts parts{x, true, {}};
  CollectParts(f.get(), &parts);
  ObjHolder marker(NewInt(2));
  int32_t tried = 0;
  for (const Ex& g : parts.found) {
    if (Same(g.get(), x) || IsLinear(g.get(), x)) continue;
    if (++tried > 8 || s.exhausted()) break;
    Ex slope = Deriv(g, x);
    if (!slope || IsZeroEx(slope)) continue;
    Ex q = Settle(f / slope);
    // q must be a function of g alone.
    const Related rel = RelatedTo(g, x);
    if (!IsConst(Rewrite(q, rel, x, Ex::Copy(marker.get())), x)) continue;
    Ex h = Settle(Rewrite(q, rel, x, Ex::Copy(x)));
    Ex H = s.Sub(h);
    if (!H) continue;
    Ex F = Settle(Subst(H, x, g.get()));
    if (HoldsBareAbs(F.get()) && !HoldsBareAbs(f.get())) continue;
    if (Ex checked = s.Check(F, f)) return checked;
  }
  return {};
}

Ex IntegrateExpanded(IntegralSearch& s, const Ex& f) {
  std::vector<Ex> terms = MultipliedOut(f);
  if (terms.empty()) return {};
  Ex sum;
  for (Ex& t : terms) sum = sum ? std::move(sum) + std::move(t) : std::move(t);
  sum = Settle(std::move(sum));
  if (!sum.Is(oKind::Sum)) return {};
  return s.Sub(sum);
}
