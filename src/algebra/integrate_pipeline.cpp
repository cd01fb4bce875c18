// The integration of an integrand in a known variable: the search over the methods.
#include "algebra/integrate_pipeline.h"

#include <functional>
#include <optional>
#include <utility>

#include "algebra/algebra_hooks.h"
#include "algebra/equiv.h"
#include "algebra/exact_integration.h"
#include "algebra/exact_poly.h"
#include "algebra/integrate.h"
#include "algebra/integrate_check.h"
#include "algebra/integrate_methods.h"
#include "algebra/rational_integral.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/variables.h"

namespace {

// The search of the request being worked on; integrals met on the way (a remainder a table rule
// leaves, simplified inside a method) join it instead of starting one of their own.
IntegralSearch* gActive = nullptr;

struct ActiveSearch {
  IntegralSearch* saved = gActive;
  explicit ActiveSearch(IntegralSearch* s) { gActive = s; }
  ~ActiveSearch() { gActive = saved; }
  ActiveSearch(const ActiveSearch&) = delete;
  ActiveSearch& operator=(const ActiveSearch&) = delete;
};

struct DepthStep {
  int32_t& depth;
  explicit DepthStep(int32_t& d) : depth(d) { ++depth; }
  ~DepthStep() { --depth; }
  DepthStep(const DepthStep&) = delete;
  DepthStep& operator=(const DepthStep&) = delete;
};

// The integrator notes an integral left unevaluated in its state; the integrals the search only
// tries (on the table) must not count.
struct KeepUnevaluatedFlag {
  uint8_t saved = IntegralState().wedidntdoit;
  KeepUnevaluatedFlag() = default;
  ~KeepUnevaluatedFlag() { IntegralState().wedidntdoit = saved; }
  KeepUnevaluatedFlag(const KeepUnevaluatedFlag&) = delete;
  KeepUnevaluatedFlag& operator=(const KeepUnevaluatedFlag&) = delete;
};

// A method run so that an error inside it (a form the simplifier refuses, a tree too deep) only
// means that the method found nothing. A cancel goes through.
template <class Method>
Ex Attempt(Method&& method) {
  Ex r;
  const int16_t err = oCatchError([&] { r = method(); });
  if (err == kErrCancel) oError(err);
  if (err != 0) {
    oDropError();
    return {};
  }
  return r;
}

// The antiderivative of a rational function with rational coefficients, exactly: a polynomial
// term by term, a proper quotient through the exact rational integrator.
Ex ExactRational(const Ex& f, Obj** x) {
  QPoly num, den;
  if (!ReadQRational(f.get(), x, &num, &den)) return {};
  if (den.Degree() < 1) {
    // The denominator is monic: 1.
    QPoly integral;
    fmpq_poly_integral(integral.get(), num.get());
    return Ex::Take(QPolyTree(integral, x));
  }
  return Ex::Take(IntegrateRational(x, f.get()));
}

// p |u| for a polynomial p and u = a x + b, both with rational coefficients. With P the
// antiderivative of p u that vanishes at the root of u, F = |u| P/u: on either side of the root
// |u| = ±u, so F' = ±(p u) = p |u|, and F is continuous across the root, where P/u is a
// polynomial because P vanishes there.
Ex TimesAbsOfLinear(const Ex& f, Obj** x) {
  std::vector<Ex> factors = Factors(f);
  int32_t at = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(factors.size()); ++i) {
    if (!factors[static_cast<size_t>(i)].Is(oKind::Abs)) continue;
    if (at >= 0) return {};
    at = i;
  }
  if (at < 0) return {};
  Ex abs = factors[static_cast<size_t>(at)];
  factors.erase(factors.begin() + at);
  QPoly p, u;
  if (!ReadQPoly(Product(std::move(factors)).get(), x, &p) || !ReadQPoly(abs.sub(0).get(), x, &u) ||
      u.Degree() != 1)
    return {};
  QPoly pu, integral, quotient;
  fmpq_poly_mul(pu.get(), p.get(), u.get());
  fmpq_poly_integral(integral.get(), pu.get());
  // The root of u is -b/a.
  QNum a, b, root, value;
  fmpq_poly_get_coeff_fmpq(a.get(), u.get(), 1);
  fmpq_poly_get_coeff_fmpq(b.get(), u.get(), 0);
  fmpq_div(root.get(), b.get(), a.get());
  fmpq_neg(root.get(), root.get());
  fmpq_poly_evaluate_fmpq(value.get(), integral.get(), root.get());
  fmpq_poly_sub_fmpq(integral.get(), integral.get(), value.get());
  fmpq_poly_div(quotient.get(), integral.get(), u.get());
  return std::move(abs) * Ex::Take(QPolyTree(quotient, x));
}

bool IsNumber(const Ex& e) {
  int32_t p = 0, q = 0;
  return RationalOf(e.get(), &p, &q);
}

// e with numbers and negations multiplied into the sums they stand before, as a person writes an
// antiderivative put together from parts: 1/2*(x*ln(x) - 1/2*x) becomes 1/2*x*ln(x) - 1/4*x, and
// sin(2*(3*x + 1)) becomes sin(6*x + 2).
Ex Distributed(const Ex& e) {
  oCheckStack();
  const uint8_t k = e.kind();
  const bool compound = k == oKind::Sum || k == oKind::Product || k == oKind::Negate || k == oKind::Call ||
                        k == oKind::Power || k == oKind::Quotient || k == oKind::SquareRoot || k == oKind::Root;
  if (!compound) return e;
  Ex rebuilt = e;
  for (int32_t i = k == oKind::Call ? 1 : 0; i < e.count(); ++i) {
    ObjHolder child(Distributed(e.sub(i)).release());
    SetObj(rebuilt.get(), i, child.release());
  }
  auto sumOf = [](Ex total, Ex term) { return total ? std::move(total) + std::move(term) : std::move(term); };
  if (k == oKind::Negate && rebuilt.count() == 1 && rebuilt.sub(0).Is(oKind::Sum)) {
    Ex inner = rebuilt.sub(0), total;
    for (int32_t i = 0; i < inner.count(); ++i) total = sumOf(std::move(total), -inner.sub(i));
    return total;
  }
  if (k == oKind::Product) {
    // A product of numbers and one sum.
    Ex c = Int(1), sum;
    for (int32_t i = 0; i < rebuilt.count(); ++i) {
      Ex factor = rebuilt.sub(i);
      if (IsNumber(factor)) {
        c = std::move(c) * std::move(factor);
      } else if (factor.Is(oKind::Sum) && !sum) {
        sum = std::move(factor);
      } else {
        return rebuilt;
      }
    }
    if (!sum) return rebuilt;
    Ex total;
    for (int32_t i = 0; i < sum.count(); ++i) total = sumOf(std::move(total), Distributed(c * sum.sub(i)));
    return total;
  }
  return rebuilt;
}

// The terms of a sum that do not depend on x left out: an antiderivative is one up to a constant.
Ex WithoutConstantTerms(const Ex& e, Obj** x) {
  if (!e.Is(oKind::Sum)) return e;
  Ex total;
  for (int32_t i = 0; i < e.count(); ++i) {
    Ex term = e.sub(i);
    if (IsConst(term, x)) continue;
    total = total ? std::move(total) + std::move(term) : std::move(term);
  }
  return total ? total : e;
}

// The answer in the form it is shown: settled, with numbers multiplied into sums where that
// leaves it no longer; kept as it was when the tidied form fails the check.
Ex Tidy(Ex answer, const Ex& f, Obj** x) {
  answer = Settle(std::move(answer));
  Ex tidied = answer;
  for (int32_t pass = 0; pass < 3; ++pass) {
    Ex next = Settle(WithoutConstantTerms(Settle(Distributed(tidied)), x));
    const bool same = IsSameThing(next.get(), tidied.get());
    tidied = std::move(next);
    if (same) break;
  }
  if (IsSameThing(tidied.get(), answer.get())) return answer;
  return IsAntiderivative(tidied.get(), f.get(), x) ? tidied : answer;
}

// The general stages on the integrand of a request the search did not answer: they hold bounds
// of their own, so a search that spent its steps on methods that led nowhere still gets them.
Ex LateStages(const Ex& f, Obj** x) {
  Ex r = Attempt([&] { return Ex::Take(IntegrateLateStages(x, f.get())); });
  if (!r) return {};
  r = Settle(std::move(r));
  if (HoldsReal(r.get()) && !HoldsReal(f.get())) return {};
  return IsAntiderivative(r.get(), f.get(), x) ? r : Ex();
}

// A rational function whose denominator has a factor without exact logarithms: the exact
// integrator's answer over the other factors, checked against the integrand less the part it
// leaves as an integral; *left is that part's integrand.
Ex PartialRational(const Ex& f, Obj** x, Ex* left) {
  QPoly num, den;
  if (!ReadQRational(f.get(), x, &num, &den)) return {};
  Ex r = Attempt([&] { return Ex::Take(IntegrateRational(x, f.get())); });
  if (!r || !r.Is(oKind::Sum)) return {};
  Ex done, h;
  for (int32_t i = 0; i < r.count(); ++i) {
    Ex term = r.sub(i);
    if (!term.Is(oKind::Integral)) {
      done = done ? std::move(done) + std::move(term) : std::move(term);
      continue;
    }
    Obj** v = nullptr;
    Ex integrand = Ex::Take(IntegrandOf(term.get(), &v));
    if (h || !integrand || !Equivalent(v, x)) return {};
    h = std::move(integrand);
  }
  if (!done || !h) return {};
  done = Settle(std::move(done));
  if (HoldsReal(done.get()) || !IsAntiderivative(done.get(), Settle(f - h).get(), x)) return {};
  *left = std::move(h);
  return done;
}

// The names of predefined functions a request needs and the notebook has not declared. The
// methods try many forms that are never shown (a tan(x/2) substitution, cos where only sin is
// written); naming each function as it is first built would ask the user about functions the
// answer does not hold. While a request runs, a function without a name gets a declaration of
// the request's own; the answer found then gets references the notebook's way (NewPredef, which
// asks for the name of a function the notebook lacks), and only for what it holds.
class DeferredNames {
 public:
  DeferredNames() : saved_(PredefHooks().queryNewPredefName) {
    PredefHooks().queryNewPredefName = [this](int32_t id) { return MakeVarRef(DeclarationOf(id)); };
  }
  ~DeferredNames() {
    PredefHooks().queryNewPredefName = saved_;
    for (auto& [id, decl] : made_) DisposeObjQuiet(decl);
  }
  DeferredNames(const DeferredNames&) = delete;
  DeferredNames& operator=(const DeferredNames&) = delete;

  // e (consumed) with the request's own declarations replaced by the notebook's.
  Obj** Rebind(Obj** e) {
    if (made_.empty() || e == nullptr) return e;
    PredefHooks().queryNewPredefName = saved_;
    ObjHolder held(e);
    Obj** r = Replace(held.release());
    PredefHooks().queryNewPredefName = [this](int32_t id) { return MakeVarRef(DeclarationOf(id)); };
    return r;
  }

 private:
  Obj** DeclarationOf(int32_t id) {
    for (auto& [known, decl] : made_)
      if (known == id) return decl;
    char name[32];
    IDToShortName(id, name);
    Obj** decl = NewVarDef(NewSym(name), 2);
    made_.emplace_back(id, decl);
    SetBehavior(decl, id);
    return decl;
  }
  Obj** Replace(Obj** e) {
    oCheckStack();
    ObjHolder held(e);
    if ((*e)->type == oKind::VarRef) {
      for (auto& [id, decl] : made_)
        if (VarRefDecl(e) == decl) return NewPredef(id);
      return held.release();
    }
    for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
      Obj** child = TakeObj(e, i);
      if (child != nullptr) SetObj(e, i, Replace(child));
    }
    return held.release();
  }

  std::function<Obj**(int32_t)> saved_;
  std::vector<std::pair<int32_t, Obj**>> made_;
};

}  // namespace

bool IntegralSearch::Spend(int32_t units) {
  if (steps_ + units > kMaxSteps) {
    steps_ = kMaxSteps;
    return false;
  }
  steps_ += units;
  return true;
}

Ex IntegralSearch::Integrate(const Ex& f) {
  oCheckStack();
  if (!f) return {};
  Ex g = Settle(f);
  for (const Seen& s : seen_)
    if (IsSameThing(s.integrand.get(), g.get())) return s.open ? Ex() : s.result;
  if (depth_ >= kMaxDepth || !Spend(1)) return {};
  const size_t at = seen_.size();
  seen_.push_back(Seen{g, Ex(), true});
  Ex r;
  {
    DepthStep step(depth_);
    r = Work(g);
  }
  seen_[at].result = r;
  seen_[at].open = false;
  return r;
}

Ex IntegralSearch::Sub(const Ex& f) { return Integrate(f); }

Ex IntegralSearch::Check(Ex candidate, const Ex& f) {
  if (!candidate || !Spend(1)) return {};
  candidate = Settle(std::move(candidate));
  if (HoldsReal(candidate.get()) && !HoldsReal(f.get())) return {};
  if (!IsAntiderivative(candidate.get(), f.get(), x_)) return {};
  return candidate;
}

Ex IntegralSearch::Work(const Ex& f) {
  if (IsConst(f, x_)) return Settle(f * Ex::Copy(x_));
  if (f.Is(oKind::Sum)) {
    if (Ex r = Split(f)) return r;
    return Methods(f);
  }
  if (f.Is(oKind::Negate) && f.count() == 1) {
    Ex r = Integrate(f.sub(0));
    return r ? Settle(-std::move(r)) : Ex();
  }
  Ex c, rest;
  if (SplitConstantFactor(f, x_, &c, &rest)) {
    if (Ex r = Integrate(rest)) return Settle(std::move(c) * std::move(r));
    // The table's rules also hold constant factors of their own: it sees the integrand as given
    // as well as the forms the methods make of it.
    return exhausted() ? Ex() : Check(Attempt([&] { return Table(f); }), f);
  }
  return Methods(f);
}

// A sum term by term: every term's antiderivative, or none.
Ex IntegralSearch::Split(const Ex& f) {
  Ex total;
  for (int32_t i = 0; i < f.count(); ++i) {
    Ex r = Integrate(f.sub(i));
    if (!r) return {};
    total = total ? std::move(total) + std::move(r) : std::move(r);
  }
  return total ? Settle(std::move(total)) : Int(0);
}

Ex IntegralSearch::Methods(const Ex& f) {
  Obj** x = x_;
  auto tryMethod = [&](auto&& method) -> Ex {
    if (exhausted()) return {};
    return Check(Attempt(method), f);
  };
  const bool sum = f.Is(oKind::Sum);
  if (!sum) {
    if (Ex r = tryMethod([&] { return Ex::Take(IntegrateDirect(x, f.get())); })) return r;
    if (Ex r = tryMethod([&] { return IntegrateLinearArgument(*this, f); })) return r;
    if (Ex r = tryMethod([&] { return IntegrateDerivativeDivides(*this, f); })) return r;
  }
  // Rational functions with rational coefficients always integrate, exactly.
  if (Ex r = tryMethod([&] { return ExactRational(f, x); })) return r;
  if (!sum) {
    if (Ex r = tryMethod([&] { return IntegrateQuadraticRoot(*this, f); })) return r;
    if (Ex r = tryMethod([&] { return TimesAbsOfLinear(f, x); })) return r;
    if (Ex r = tryMethod([&] { return IntegrateByParts(*this, f); })) return r;
    if (Ex r = tryMethod([&] { return IntegrateTrigonometric(*this, f); })) return r;
    if (Ex r = tryMethod([&] { return IntegrateExpanded(*this, f); })) return r;
  }
  if (Ex r = tryMethod([&] { return Table(f); })) return r;
  if (Ex r = tryMethod([&] { return IntegrateHalfAngle(*this, f); })) return r;
  // The general stages for what no method above shapes come last: substitutions that make an
  // algebraic integrand rational, and the Risch-Norman ansatz.
  if (Ex r = tryMethod([&] { return Ex::Take(IntegrateLateStages(x, f.get())); })) return r;
  return {};
}

// The integral table on f as it stands. Constants of integration are off for the whole search,
// so a rule's constant term is 0; an integral a rule leaves for later is worked out by the search.
Ex IntegralSearch::Table(const Ex& f) {
  const auto& table = AlgebraHooks().IntegralTable;
  if (!table || tableSearches_ >= kMaxTableSearches) return {};
  ++tableSearches_;
  Ex answer;
  {
    KeepUnevaluatedFlag keep;
    answer = Ex::Take(table(cantdoit(DupObj(x_), DupObj(f.get()))));
  }
  const auto& loaded = AlgebraHooks().IntegralTableLoaded;
  if (!loaded || !loaded()) tableSearches_ = kMaxTableSearches;
  if (!answer || answer.Is(oKind::Integral)) return {};
  return Settle(std::move(answer));
}

Obj** FindAntiderivative(Obj** x, Obj** f) {
  if (x == nullptr || f == nullptr) return nullptr;
  if (gActive != nullptr && Equivalent(gActive->x(), x)) return gActive->Integrate(Ex::Copy(f)).release();
  std::optional<DeferredNames> names;
  if (PredefHooks().queryNewPredefName) names.emplace();
  Ex found;
  {
    IntegralSearch search(x);
    ActiveSearch active(&search);
    WithoutConstantsOfIntegration noConstants;
    Ex r = search.Integrate(Ex::Copy(f));
    if (!r && search.exhausted()) r = LateStages(Ex::Copy(f), x);
    if (r) found = Tidy(std::move(r), Ex::Copy(f), x);
  }
  if (names) found = Ex::Take(names->Rebind(found.release()));
  return found.release();
}

Obj** IntegrateInVariable(Obj** x, Obj** f) {
  ObjHolder hx(x), hf(f);
  if (gActive != nullptr && Equivalent(gActive->x(), x)) {
    if (Ex r = gActive->Integrate(Ex::Copy(f))) return r.release();
    return cantdoit(hx.release(), hf.release());
  }
  std::optional<DeferredNames> names;
  if (PredefHooks().queryNewPredefName) names.emplace();
  Ex found, rest;
  {
    IntegralSearch search(x);
    ActiveSearch active(&search);
    WithoutConstantsOfIntegration noConstants;
    Ex r = search.Integrate(Ex::Copy(f));
    if (!r && search.exhausted()) r = LateStages(Ex::Copy(f), x);
    if (r) {
      found = Tidy(std::move(r), Ex::Copy(f), x);
    } else if (Ex part = PartialRational(Ex::Copy(f), x, &rest)) {
      found = std::move(part);
    } else if ((*f)->type == oKind::Sum) {
      // A sum whose terms did not all integrate: those that did, plus the integral of the others.
      for (int32_t i = 0; i < (*f)->count; ++i) {
        Ex term = Ex::Copy(SubObj(f, i));
        Ex part = search.Integrate(term);
        Ex& into = part ? found : rest;
        Ex add = part ? std::move(part) : std::move(term);
        into = into ? std::move(into) + std::move(add) : std::move(add);
      }
    }
  }
  if (names) {
    found = Ex::Take(names->Rebind(found.release()));
    rest = Ex::Take(names->Rebind(rest.release()));
    oIntegralState& state = IntegralState();
    state.illegalIntegrand = names->Rebind(state.illegalIntegrand);
  }
  if (!found) return cantdoit(hx.release(), hf.release());
  if (!rest) return found.release();
  // Not simplified here: simplifying would take up the integral left in it again.
  return (std::move(found) + Ex::Take(cantdoit(hx.release(), rest.release()))).release();
}
