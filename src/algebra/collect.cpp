// Collect and common factors.
#include "algebra/collect.h"

#include <vector>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/arith.h"
#include "algebra/classes.h"
#include "algebra/equiv.h"
#include "algebra/factor.h"
#include "algebra/polynomial.h"
#include "algebra/rules.h"
#include "algebra/simp_calls.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/rational.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"

namespace {

// Factor lists hold at most this many entries; the surplus is dropped (fewer factors are then
// recognised as common).
constexpr size_t kMaxFactors = 50;
// Peeling looks at most this many factors from each end of the terms.
constexpr int32_t kMaxPeel = 5;
// Integer powers up to this magnitude are written out as repeated factors.
constexpr int32_t kMaxSplitPower = 19;

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

struct Factor {
  Obj** base;  // points into a term (or at minusOne); not owned
  rt e;
};

// A rational exponent: an integer, a negated integer, a quotient of two integers or its
// negation.
bool RationalExponent(Obj** k, rt* out) {
  bool negative = Is(k, '-') && (*k)->count >= 1;
  Obj** v = negative ? SubObj(k, 0) : k;
  rt r{};
  if (Is(v, 'i')) {
    r = raRational(IntValue(v));
  } else if (Is(v, '/') && (*v)->count >= 2 && Is(SubObj(v, 0), 'i') && Is(SubObj(v, 1), 'i')) {
    r = rt{IntValue(SubObj(v, 0)), IntValue(SubObj(v, 1))};
    if (r.den == 0 || !raNormalize(&r)) return false;
  } else {
    return false;
  }
  if (negative) r.num = -r.num;
  *out = r;
  return true;
}

class FactorLister {
 public:
  explicit FactorLister(Obj** minusOne) : minusOne_(minusOne) {}

  void List(Obj** t, rt e, std::vector<Factor>& out) {
    if (t == nullptr) return;
    GoDeeper(t);
    rt scaled{};
    switch (static_cast<oKind>((*t)->type)) {
      case oKind::SquareRoot:
        if (raMult(e, rt{1, 2}, &scaled)) List(SubObj(t, 0), scaled, out);
        return;
      case oKind::Parens:
        List(SubObj(t, 0), e, out);
        return;
      case oKind::Product:
        for (int32_t i = 0; i < (*t)->count; ++i) {
          Obj** f = SubObj(t, i);
          if (GetClass(f) > kClassVariable) return;
          List(f, e, out);
        }
        return;
      case oKind::Negate:
        List(SubObj(t, 0), e, out);
        if (e.num % 2 != 0) Add(minusOne_, rt{1, 1}, out);
        return;
      case oKind::Quotient:
        if ((*t)->count < 2) break;
        List(SubObj(t, 1), rt{-e.num, e.den}, out);
        List(SubObj(t, 0), e, out);
        return;
      case oKind::Power: {
        rt k{};
        if ((*t)->count >= 2 && RationalExponent(SubObj(t, 1), &k) && raMult(e, k, &scaled)) {
          List(SubObj(t, 0), scaled, out);
          return;
        }
        break;
      }
      default:
        break;
    }
    if (GetClass(t) > kClassVariable) return;
    Add(t, e, out);
  }

 private:
  static void Add(Obj** base, rt e, std::vector<Factor>& out) {
    // 1 to any power is no factor (the numerator of 1/x).
    if (IsOne(base)) return;
    if (out.size() < kMaxFactors) out.push_back({base, e});
  }
  Obj** minusOne_;
};

double Value(rt r) { return r.den == 0 ? 0 : static_cast<double>(r.num) / r.den; }

// a and b are sums whose terms pair up as each other's negations, in any order.
bool Opposite(Obj** a, Obj** b) {
  if (IsAddInverse(a, b)) return true;
  if (!Is(a, '+') || !Is(b, '+') || (*a)->count != (*b)->count) return false;
  std::vector<bool> used(static_cast<size_t>((*b)->count), false);
  for (int32_t i = 0; i < (*a)->count; ++i) {
    Obj** x = SubObj(a, i);
    bool found = false;
    for (int32_t j = 0; j < (*b)->count && !found; ++j) {
      if (used[static_cast<size_t>(j)]) continue;
      Obj** y = SubObj(b, j);
      bool nx = Is(x, '-') && (*x)->count >= 1;
      bool ny = Is(y, '-') && (*y)->count >= 1;
      if (nx == ny) continue;
      if (nx ? Equivalent(SubObj(x, 0), y) : Equivalent(x, SubObj(y, 0))) {
        used[static_cast<size_t>(j)] = true;
        found = true;
      }
    }
    if (!found) return false;
  }
  return true;
}

// Trees held in lists while a result is put together; what is still held at the end (an error
// left the work half done) is freed.
struct HeldTrees {
  std::vector<Obj**> a, b;
  HeldTrees() = default;
  HeldTrees(const HeldTrees&) = delete;
  HeldTrees& operator=(const HeldTrees&) = delete;
  ~HeldTrees() {
    for (Obj** f : a) DisposeObjQuiet(f);
    for (Obj** f : b) DisposeObjQuiet(f);
  }
};

// Whether e holds an undefined part ('?').
bool HoldsUnknown(Obj** e) {
  oCheckStack();
  if (e == nullptr) return false;
  if (IsUnk(e)) return true;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (HoldsUnknown(SubObj(e, i))) return true;
  return false;
}

// The denominators of e that depend on a name.
std::vector<Obj**> NamedDenominators(Obj** e) {
  std::vector<Obj**> out;
  TravObj(
      e,
      [](Obj** node, void* data) {
        auto* found = static_cast<std::vector<Obj**>*>(data);
        Obj** d = nullptr;
        if (Is(node, '/') && (*node)->count == 2) {
          d = SubObj(node, 1);
        } else if (Is(node, '^') && (*node)->count == 2 && SubObj(node, 1)) {
          rt k{};
          Obj** e = SubObj(node, 1);
          if (Is(e, '-') || (RationalExponent(e, &k) && k.num < 0)) d = SubObj(node, 0);
        }
        if (d != nullptr && !IsConstant(d, nullptr)) found->push_back(d);
      },
      [](Obj**, void*) {}, &out);
  return out;
}

// Numbers combined by sums, negations, products, quotients, powers and parentheses.
bool IsWrittenNumber(Obj** e) {
  if (e == nullptr) return false;
  if (IsCon(e)) return true;
  GoDeeper(e);
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Sum: case oKind::Negate: case oKind::Product: case oKind::Quotient: case oKind::Power:
    case oKind::Parens:
      break;
    default:
      return false;
  }
  if ((*e)->count < 1) return false;
  for (int32_t i = 0; i < (*e)->count; ++i) {
    if (!IsWrittenNumber(SubObj(e, i))) return false;
  }
  return true;
}

// base^|e| from a copy of base.
Obj** PowerOf(Obj** base, rt e) {
  int32_t num = e.num < 0 ? -e.num : e.num;
  return NewRatPower(DupObj(base), num, e.den);
}

}  // namespace

// ---- breakupints ----------------------------------------------------------------------------

Obj** breakupints(Obj** x) {
  if (x == nullptr) return nullptr;
  if (Is(x, 'i')) return FactorInt(x);
  ObjHolder held(x);
  GoDeeper(x);
  switch (static_cast<oKind>((*x)->type)) {
    case oKind::Product:
    case oKind::Sum:
    case oKind::Negate:
    case oKind::Quotient:
    case oKind::Matrix:
      for (int32_t i = FirstSubObj(x); i < (*x)->count; ++i) {
        if (SubObj(x, i)) SetObj(x, i, breakupints(TakeObj(x, i)));
      }
      break;
    case oKind::Power:
      if ((*x)->count >= 1 && SubObj(x, 0)) SetObj(x, 0, breakupints(TakeObj(x, 0)));
      break;
    default:
      break;
  }
  return held.release();
}

// ---- Common factors -------------------------------------------------------------------------

bool DividesAnew(Obj** after, Obj** before) {
  std::vector<Obj**> had = NamedDenominators(before);
  for (Obj** d : NamedDenominators(after)) {
    bool seen = false;
    for (Obj** b : had) seen = seen || Equivalent(d, b);
    if (!seen) return true;
  }
  return false;
}

void CommonFactors(Obj** container, Obj*** common) {
  *common = nullptr;
  int32_t first = FirstSubObj(container);
  for (int32_t i = first; i < (*container)->count; ++i) {
    if (SubObj(container, i)) SetObj(container, i, breakupints(TakeObj(container, i)));
  }
  ObjHolder minusOne(nMOne());
  FactorLister lister(minusOne.get());
  std::vector<Factor> list;
  bool any = false;
  for (int32_t i = first; i < (*container)->count; ++i) {
    Obj** t = SubObj(container, i);
    if (t == nullptr || IsZero(t)) continue;
    if (!any) {
      lister.List(t, rt{1, 1}, list);
      any = true;
      continue;
    }
    std::vector<Factor> term;
    lister.List(t, rt{1, 1}, term);
    std::vector<bool> found(list.size(), false);
    for (const Factor& f : term) {
      bool matched = false;
      for (size_t k = 0; k < list.size(); ++k) {
        if (found[k]) continue;
        if (Equivalent(f.base, list[k].base) || Opposite(f.base, list[k].base)) {
          found[k] = true;
          if (Value(f.e) <= Value(list[k].e)) list[k].e = f.e;
          matched = true;
          break;
        }
      }
      if (!matched && list.size() < kMaxFactors) {
        list.push_back({f.base, f.e.num < 0 ? f.e : rt{0, 1}});
        found.push_back(true);
      }
    }
    for (size_t k = 0; k < list.size(); ++k) {
      if (!found[k] && list[k].e.num >= 0) list[k].e = rt{0, 1};
      if (list[k].e.num == 1 && list[k].e.den == 2) list[k].e = rt{0, 1};
    }
  }

  // The common product P over the common denominator Q.
  HeldTrees held;
  std::vector<Obj**>& top = held.a;
  std::vector<Obj**>& bottom = held.b;
  for (const Factor& f : list) {
    if (f.e.num > 0) top.push_back(PowerOf(f.base, f.e));
    else if (f.e.num < 0) bottom.push_back(PowerOf(f.base, f.e));
  }
  auto productOf = [](const std::vector<Obj**>& factors) {
    ObjHolder p(NewNary('*', static_cast<int32_t>(factors.size())));
    for (size_t k = 0; k < factors.size(); ++k) SetObj(p.get(), static_cast<int32_t>(k), DupObj(factors[k]));
    return SmoothObj(p.release());
  };
  if (!top.empty() || !bottom.empty()) {
    // A common factor that is zero (the x - x of (x - 4)*(x - x)) divides a child into 0/0,
    // which is undefined: then nothing is taken out, and the children stay as they were.
    HeldTrees before;
    for (int32_t i = first; i < (*container)->count; ++i)
      before.a.push_back(SubObj(container, i) ? DupObj(SubObj(container, i)) : nullptr);
    // A factor that does not divide a child exactly (x out of (sqrt x)^2, whose value needs
    // x >= 0) leaves a division by it behind, which has no value where it is 0: then too.
    bool undefined = false;
    for (int32_t i = first; i < (*container)->count; ++i) {
      if (SubObj(container, i) == nullptr) continue;
      ObjHolder t(TakeObj(container, i));
      if (!bottom.empty()) t.reset(nTimes(t.release(), productOf(bottom)));
      if (!top.empty()) t.reset(nDiv(t.release(), productOf(top)));
      SetObj(container, i, Simplify(Simplify(t.release())));
      Obj** was = before.a[static_cast<size_t>(i - first)];
      undefined = undefined || (HoldsUnknown(SubObj(container, i)) && !HoldsUnknown(was)) ||
                  DividesAnew(SubObj(container, i), was);
    }
    if (undefined) {
      for (int32_t i = first; i < (*container)->count; ++i) {
        Obj**& kept = before.a[static_cast<size_t>(i - first)];
        if (kept == nullptr) continue;
        SetObj(container, i, kept);
        kept = nullptr;
      }
      *common = NewNary('*', 0);
      return;
    }
  }
  ObjHolder result(NewNary('*', static_cast<int32_t>(top.size() + bottom.size())));
  int32_t k = 0;
  for (Obj**& f : top) {
    SetObj(result.get(), k++, f);
    f = nullptr;
  }
  for (Obj**& f : bottom) {
    SetObj(result.get(), k++, nRecip(f));
    f = nullptr;
  }
  top.clear();
  bottom.clear();
  *common = result.release();
}

// ---- Handlers -------------------------------------------------------------------------------

namespace {

// The candidate of a term for peeling: factor k from the front or the back of a product (under
// any negations), the term itself for k = 0 when it is no product.
Obj** Candidate(Obj** t, int32_t k, bool back) {
  while (Is(t, '-') && (*t)->count >= 1) t = SubObj(t, 0);
  if (t == nullptr) return nullptr;
  if (!Is(t, '*')) return k == 0 ? t : nullptr;
  int32_t n = (*t)->count;
  if (k >= n) return nullptr;
  int32_t at = back ? n - 1 - k : k;
  if (back) {
    for (int32_t i = 0; i < at; ++i) {
      if (GetClass(SubObj(t, i)) > kClassMatrix) return nullptr;
    }
  }
  return SubObj(t, at);
}

// Peels the factors equal in every term off one end; returns them in order of peeling.
std::vector<Obj**> Peel(Obj** sum, bool back) {
  std::vector<Obj**> peeled;
  int32_t n = (*sum)->count;
  if (n < 2) return peeled;
  for (int32_t k = 0; k < kMaxPeel; ++k) {
    Obj** c0 = Candidate(SubObj(sum, 0), k, back);
    if (c0 == nullptr || IsOne(c0)) break;
    bool same = true;
    for (int32_t i = 1; i < n && same; ++i) {
      Obj** c = Candidate(SubObj(sum, i), k, back);
      same = c != nullptr && Equivalent(c, c0);
    }
    if (!same) break;
    peeled.push_back(DupObj(c0));
    for (int32_t i = 0; i < n; ++i) SetMe(Candidate(SubObj(sum, i), k, back), nOne());
  }
  return peeled;
}

}  // namespace

void coAdd(Obj** node, Obj*** place) {
  ObjHolder held(node);
  PolynomialVarGuard guard;
  ChoosePolynomialVar(node);
  Obj** c = nullptr;
  CommonFactors(node, &c);
  ObjHolder common(SmoothObj(c));
  if (!Is(node, '+')) {
    // A matrix (or a negation) keeps its shape: the common factors go in front.
    Obj** rest = held.release();
    if (IsOne(common.get())) {
      *place = rest;
      return;
    }
    Obj** front = common.release();
    *place = nTimes(front, rest);
    return;
  }
  HeldTrees peeled;
  std::vector<Obj**>& front = peeled.a;
  std::vector<Obj**>& back = peeled.b;
  front = Peel(node, false);
  back = Peel(node, true);
  ObjHolder rest(CleanupPoly(FormPoly(held.release())));
  int32_t n = static_cast<int32_t>(front.size() + back.size()) + 1;
  ObjHolder f(NewNary('*', n));
  int32_t k = 0;
  for (Obj**& x : front) {
    SetObj(f.get(), k++, x);
    x = nullptr;
  }
  SetObj(f.get(), k++, rest.release());
  // Back factors were peeled from the outside in.
  for (size_t i = back.size(); i-- > 0;) {
    SetObj(f.get(), k++, back[i]);
    back[i] = nullptr;
  }
  front.clear();
  back.clear();
  Obj** product = SmoothObj(f.release());
  if (IsOne(common.get())) {
    *place = SimpOne(product);
    return;
  }
  *place = SimpOne(nTimes(common.release(), product));
}

void coMultDiv(Obj** node, Obj*** place) {
  ObjHolder original(DupObj(node));
  ObjHolder sum(NewUn('+', node));
  Obj** c = nullptr;
  CommonFactors(sum.get(), &c);
  ObjHolder common(c);
  // Every factor of a product is common to it alone: none means they could not be taken out
  // (a zero factor), and the product stays as it was.
  if ((*common)->count == 0) {
    *place = original.release();
    return;
  }
  Obj** reduced = TakeObj(sum.get(), 0);
  if (IsOne(reduced) && (*common)->count > 0) {
    // Every factor was taken out: what remains is no factor of the result.
    DisposeObj(reduced);
  } else if (Is(reduced, '*')) {
    ObjHolder r(reduced);
    for (int32_t i = 0; i < (*reduced)->count; ++i) {
      InsertObj(common.get(), (*common)->count, TakeObj(reduced, i));
    }
  } else {
    InsertObj(common.get(), (*common)->count, reduced);
  }
  *place = SmoothObj(common.release());
}

void coPow(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count < 2 || SubObj(node, 0) == nullptr || SubObj(node, 1) == nullptr) {
    *place = held.release();
    return;
  }
  Obj** base = SubObj(node, 0);
  Obj** e = SubObj(node, 1);
  if (IsInteger(e)) {
    int32_t n = GetInt(e);
    if (n >= -kMaxSplitPower && n <= kMaxSplitPower) {
      int32_t m = n < 0 ? -n : n;
      ObjHolder p(NewNary('*', m));
      for (int32_t k = 0; k < m; ++k) {
        Obj** f = DupObj(base);
        SetObj(p.get(), k, n < 0 ? nPower(f, nMOne()) : f);
      }
      *place = m <= 1 ? SmoothObj(p.release()) : p.release();
      return;
    }
  } else if (Is(e, '+')) {
    int32_t n = (*e)->count;
    ObjHolder p(NewNary('*', n));
    for (int32_t k = 0; k < n; ++k) {
      ObjHolder b(DupObj(base));
      SetObj(p.get(), k, nPower(b.release(), DupObj(SubObj(e, k))));
    }
    *place = p.release();
    return;
  } else if (Is(e, '*')) {
    ObjHolder p(DupObj(base));
    for (int32_t k = 0; k < (*e)->count; ++k) p.reset(nPower(p.release(), DupObj(SubObj(e, k))));
    *place = p.release();
    return;
  }
  *place = held.release();
}

void coEvalAt(Obj** node, Obj*** place) {
  ObjHolder held(node);
  int32_t n = (*node)->count;
  Obj** e = n >= 1 ? SubObj(node, 0) : nullptr;
  Obj** lower = n >= 2 ? SubObj(node, 1) : nullptr;
  Obj** upper = n >= 3 ? SubObj(node, 2) : nullptr;
  if (!Is(lower, '=') || (n >= 3 && !Is(upper, '='))) ErrorNObj(kErrEvalAtNotEquation, node);
  Obj** var = (*lower)->count >= 2 ? SubObj(lower, 0) : nullptr;
  bool knowable = var != nullptr && TheoryHooks().IsKnowable && TheoryHooks().IsKnowable(var);
  bool sameVar = upper == nullptr || ((*upper)->count >= 2 && Equivalent(SubObj(upper, 0), var));
  if (!knowable || !sameVar || !Is(e, 'j') || (*e)->count != 1) {
    *place = held.release();
    return;
  }
  ObjHolder integral(TakeObj(node, 0));
  InsertObj(integral.get(), 1, TakeObj(lower, 1));
  if (upper != nullptr) InsertObj(integral.get(), 2, TakeObj(upper, 1));
  *place = integral.release();
}

void coOther(Obj** node, Obj*** place) { *place = node; }

Obj** Collect(Obj** x) {
  if (x == nullptr) return nullptr;
  InitAlgebraTables();
  {
    ObjHolder held(x);
    // A number written out stays as it is: split into primes and signs (3*(-1) for -3,
    // 1*1/3*1 for 1/3) it says nothing Collect is asked for.
    if (IsWrittenNumber(x)) return held.release();
    GoDeeper(x);
    if (Obj** rule = CallAlgebraHook(AlgebraHooks().LookupTransformation, "LookupTransformation", x,
                                     -static_cast<int32_t>(kExpansionRule))) {
      held.release();  // the rule disposed it
      return rule;
    }
    held.release();
  }
  Obj** place = x;
  CollectMsg[(*x)->type](x, &place);
  return place;
}
