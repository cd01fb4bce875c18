// Expand: the drivers, products, powers and quotients.
#include "algebra/expand.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/arith.h"
#include "algebra/classes.h"
#include "algebra/equiv.h"
#include "algebra/monomial_product.h"
#include "algebra/partial_fractions.h"
#include "algebra/polynomial.h"
#include "algebra/rules.h"
#include "algebra/sign_safety.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"

uint8_t ExpandRecursive = 1;
int32_t ExpandRecursiveCounter = 0;
uint8_t ExpandBigThings = 0;

namespace {

// Factors base^k inside a product are written out up to this exponent.
constexpr int32_t kMaxProductUnroll = 49;
// Sums and matrices are raised by repeated products up to this exponent, constants up to the
// next, non-commuting products and matrix inverses within the third.
constexpr int32_t kMaxSumPower = 199;
constexpr int32_t kMaxConstantPower = 9999;
constexpr int32_t kMaxMatrixPower = 99;
// Estimated terms beyond which the user is asked first.
constexpr int32_t kBigExpansion = 75;
// The long loops breathe every so many terms.
constexpr int32_t kBreathEvery = 16;

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

bool Budget(int32_t limit) { return ExpandRecursive != 0 && ExpandRecursiveCounter <= limit; }

Obj** ExpandIf(Obj** e, int32_t limit) { return e != nullptr && Budget(limit) ? ExpandOne(e) : e; }

Obj** AutoSimp(Obj** e) { return AutoSimplifyMode ? Simplify(e) : e; }

bool IsConstantExpr(Obj** e) {
  return CallAlgebraHook(AlgebraHooks().IsConstant, "IsConstant", e, static_cast<Obj**>(nullptr));
}

// Gives a global a value for a scope and puts the old value back on every exit.
template <class T>
class SetForScope {
 public:
  SetForScope(T& global, T value) : global_(global), saved_(global) { global_ = value; }
  ~SetForScope() { global_ = saved_; }
  SetForScope(const SetForScope&) = delete;
  SetForScope& operator=(const SetForScope&) = delete;

 private:
  T& global_;
  T saved_;
};
using RecursionGuard = SetForScope<uint8_t>;

int32_t AskBig(Obj** shown) {
  return CallAlgebraHook(AlgebraHooks().AskConfirmation, "AskConfirmation", shown, &ExpandBigThings,
                         static_cast<uint8_t>(0));
}

// The estimated number of terms of base^n written out.
int64_t EstimatedSize(Obj** base, int32_t n) {
  int64_t slots = (*base)->count;
  if (n < 1) return slots;
  if (Is(base, '+')) slots *= slots;
  return slots * n;
}

// A product of n copies of e.
Obj** Copies(Obj** e, int32_t n) {
  ObjHolder p(NewNary('*', n));
  for (int32_t k = 0; k < n; ++k) SetObj(p.get(), k, DupObj(e));
  return p.release();
}

// Terms from..to (exclusive) of the sum f, each times every term of acc, terms of f outer.
Obj** SumTimesSum(Obj** f, int32_t from, int32_t to, Obj** acc) {
  int32_t na = (*acc)->count;
  int64_t total = static_cast<int64_t>(to - from) * na;
  if (total > kMaxNaryCount) oError(kErrTooManyOperands);
  ObjHolder sum(NewNary('+', static_cast<int32_t>(total)));
  int32_t k = 0;
  for (int32_t i = from; i < to; ++i) {
    for (int32_t j = 0; j < na; ++j, ++k) {
      ObjHolder a(DupObj(SubObj(f, i)));
      Obj** b = DupObj(SubObj(acc, j));
      SetObj(sum.get(), k, nTimes(a.release(), b));
      if (k % kBreathEvery == 0) oTakeABreath();
    }
  }
  return sum.release();
}

// The sums f and acc multiplied out and simplified. The products are formed a few terms of f at
// a time (at most kProductsAtOnce products), and each part is collected into the running
// result, so the working room stays small while the collected result grows as far as memory
// allows (the products of (x + y + z + 1)^20 by one more factor are 45,000 terms collecting to
// 12,341). Sums of monomials take the shortcut through exponent vectors, which gives the same;
// *passed is then set when the result is also what the automatic simplification's next pass
// would make of it (that pass is due when it is on), so the caller need not run that pass; acc
// is then disposed and its holder emptied before that result is built, which reuses its room.
Obj** MultiplySums(Obj** f, ObjHolder& accHolder, bool* passed) {
  constexpr int32_t kProductsAtOnce = 31999;
  int32_t nf = (*f)->count, na = (*accHolder.get())->count;
  int32_t per = std::max<int32_t>(1, kProductsAtOnce / std::max<int32_t>(na, 1));
  *passed = false;
  if (Obj** product = MultiplyMonomialSums(f, accHolder, per, AutoSimplifyMode != 0)) {
    *passed = AutoSimplifyMode != 0;
    return product;
  }
  Obj** acc = accHolder.get();
  if (per >= nf) return Simplify(SumTimesSum(f, 0, nf, acc));
  ObjHolder result;
  for (int32_t from = 0; from < nf; from += per) {
    ObjHolder part(Simplify(SumTimesSum(f, from, std::min(nf, from + per), acc)));
    if (!result) {
      result.reset(part.release());
      continue;
    }
    // The two term lists side by side in one sum (a node that is no sum is one term).
    auto terms = [](Obj** e) { return Is(e, '+') ? (*e)->count : 1; };
    int32_t nr = terms(result.get()), np = terms(part.get());
    ObjHolder both(NewNary('+', nr + np));
    int32_t k = 0;
    for (ObjHolder* side : {&result, &part}) {
      if (Is(side->get(), '+')) {
        for (int32_t i = 0; i < (*side->get())->count; ++i) SetObj(both.get(), k++, TakeObj(side->get(), i));
        side->reset();
      } else {
        SetObj(both.get(), k++, side->release());
      }
    }
    result.reset(Simplify(both.release()));
  }
  return result.release();
}

// The product f times acc, kept flat: factors of a product join the other product instead of
// nesting one binary product in the next, which would make every later class test of the
// product walk all the nested pairs again (exponential in the number of factors).
Obj** Prepend(Obj** f, Obj** acc) {
  ObjHolder left(f), right(acc);
  if (Is(acc, '*')) {
    if (Is(f, '*')) {
      for (int32_t i = (*f)->count; i-- > 0;) InsertObj(acc, 0, TakeObj(f, i));
      left.reset();
    } else {
      InsertObj(acc, 0, left.release());
    }
    return right.release();
  }
  if (Is(f, '*')) {
    InsertObj(f, (*f)->count, right.release());
    return left.release();
  }
  Obj** a = left.release();
  return nTimes(a, right.release());
}

// Whether a value |base|^n is a finite, non-zero real: a constant whose power cannot be
// written out in reals is kept as a power. A base the calculator cannot evaluate counts as
// representable (the simplifier then decides).
bool PowerRepresentable(Obj** base, int32_t n) {
  double magnitude = 0;
  int16_t code = oCatchError([&] {
    cx v = CalcToComplex(base);
    magnitude = std::hypot(v.re, v.im);
  });
  if (code != 0) {
    oDropError();
    return true;
  }
  if (!std::isfinite(magnitude)) return false;
  if (magnitude == 0 || magnitude == 1) return true;
  double logSize = n * std::log(magnitude);
  return logSize < std::log(std::numeric_limits<double>::max()) &&
         logSize > std::log(std::numeric_limits<double>::min());
}

}  // namespace

// ---- Drivers ---------------------------------------------------------------------------------

Obj** ExpandOne(Obj** x) {
  if (x == nullptr) return nullptr;
  InitAlgebraTables();
  {
    ObjHolder held(x);
    oTakeABreath();
    GoDeeper(x);
    held.release();
  }
  ++ExpandRecursiveCounter;
  if ((*x)->count >= 2) {
    ObjHolder held(x);
    Obj** rule = CallAlgebraHook(AlgebraHooks().LookupTransformation, "LookupTransformation", x,
                                 static_cast<int32_t>(kExpansionRule));
    if (rule != nullptr) {
      held.release();  // the rule disposed it
      held.reset(rule);
    }
    oTakeABreath();
    x = held.release();
  }
  Obj** place = x;
  ExpandMsg[(*x)->type](x, &place);
  return place;
}

Obj** Expand(Obj** x) {
  if (x == nullptr) return nullptr;
  Obj** result;
  {
    SetForScope<int32_t> budget(ExpandRecursiveCounter, 0);
    RecursionGuard recursive(ExpandRecursive, 1);
    result = ExpandOne(x);
  }
  return DoAutoSimplify(result);
}

Obj** ExpandShallow(Obj** x) {
  if (x == nullptr) return nullptr;
  RecursionGuard recursive(ExpandRecursive, 0);
  return DoAutoSimplify(ExpandOne(DoAutoSimplify(x)));
}

void DistOverAssoc(uint8_t kind, Obj** x, Obj** container, bool onRight) {
  for (int32_t i = FirstSubObj(container); i < (*container)->count; ++i) {
    ObjHolder c(TakeObj(container, i));
    Obj** copy = DupObj(x);
    SetObj(container, i, onRight ? NewBin(kind, c.release(), copy) : NewBin(kind, copy, c.release()));
    if (i % kBreathEvery == 0) oTakeABreath();
  }
}

Obj** UnravelPower(Obj** node, Obj** base, int32_t n) {
  if (EstimatedSize(base, n) > kBigExpansion && AskBig(node) != 1) {
    ObjHolder b(DupObj(base));
    return nPower(b.release(), NewInt(n));
  }
  Obj** product = Copies(base, n);
  Obj** place = product;
  exMult(product, &place);
  return place;
}

Obj** destroyderivatives(Obj** x) {
  oCheckStack();
  if (x == nullptr) return nullptr;
  if (Is(x, 'p') || ((*x)->type == oKind::VarRef && IsDerivative(x))) {
    DisposeObj(x);
    return nZero();
  }
  ObjHolder held(x);
  auto redo = [&](int32_t i) {
    if (i < (*x)->count && SubObj(x, i) != nullptr) SetObj(x, i, destroyderivatives(TakeObj(x, i)));
  };
  switch (static_cast<oKind>((*x)->type)) {
    case oKind::Product:
      if ((*x)->count > 0) redo((*x)->count - 1);
      break;
    case oKind::Sum:
    case oKind::Negate:
      for (int32_t i = 0; i < (*x)->count; ++i) redo(i);
      break;
    case oKind::Quotient:
      redo(0);
      break;
    default:
      break;
  }
  return held.release();
}

// ---- Products --------------------------------------------------------------------------------

void exMult(Obj** node, Obj*** place) {
  ObjHolder held(node);
  // A summation in front applies to the factors after it.
  if ((*node)->count >= 2 && Is(SubObj(node, 0), 's')) {
    ObjHolder summation(TakeObj(node, 0));
    DeleteObj(node, 0, 1);
    ObjHolder rest(SmoothObj(held.release()));
    if (Obj** written = ExpIteration(rest.get(), summation.get(), '+')) {
      *place = written;
      return;
    }
    held.reset(nTimes(summation.release(), rest.release()));
    node = held.get();
  }
  uint8_t productClass = GetClass(node);

  // Small integer powers become repeated factors. A sum base is written out only within the
  // size that the power handler would write out without asking; beyond it the user is asked,
  // and a declined power stays as it is (and is not offered again below).
  std::vector<Obj**> factors;
  std::vector<uint8_t> keep;
  struct FactorList {
    std::vector<Obj**>* list;
    ~FactorList() {
      for (Obj** f : *list) DisposeObjQuiet(f);
    }
  } owned{&factors};
  for (int32_t i = 0; i < (*node)->count; ++i) {
    Obj** f = TakeObj(node, i);
    if (f == nullptr) continue;
    factors.push_back(f);
    keep.push_back(0);
    if (!Is(f, '^') || (*f)->count < 2 || !IsInt(SubObj(f, 1))) continue;
    int32_t k = GetInt(SubObj(f, 1));
    if (k < 0 || k > kMaxProductUnroll) continue;
    Obj** base = SubObj(f, 0);
    if (Is(base, '+') && (*base)->count >= 2 && EstimatedSize(base, k) > kBigExpansion && AskBig(f) != 1) {
      keep.back() = 1;
      continue;
    }
    factors.pop_back();
    keep.pop_back();
    ObjHolder power(f);
    for (int32_t c = 0; c < k; ++c) {
      factors.push_back(nullptr);
      factors.back() = DupObj(base);
      keep.push_back(0);
    }
  }
  held.reset();  // the emptied product

  auto take = [&](size_t i) {
    Obj** f = factors[i];
    factors[i] = nullptr;
    if (!keep[i]) f = ExpandIf(f, kExpandBudget);
    return AutoSimp(f);
  };
  ObjHolder acc;
  if (factors.empty()) {
    acc.reset(nOne());
  } else {
    acc.reset(take(factors.size() - 1));
    for (size_t i = factors.size() - 1; i-- > 0;) {
      ObjHolder f(take(i));
      Obj** a = acc.get();
      bool passed = false;
      if (Is(f.get(), '+') && Is(a, '+')) {
        acc.reset(MultiplySums(f.get(), acc, &passed));
      } else if (Is(f.get(), '+')) {
        DistOverAssoc('*', a, f.get(), true);
        acc.reset(Simplify(f.release()));
      } else if (Is(a, '+')) {
        DistOverAssoc('*', f.get(), a, false);
        f.reset();
        acc.reset(Simplify(acc.release()));
      } else if (Is(f.get(), 'm') || Is(a, 'm')) {
        Obj** left = f.release();
        Obj** right = acc.release();
        acc.reset(CallAlgebraHook(AlgebraHooks().ExpMatrix, "ExpMatrix", left, right));
      } else if (IsDerivative(f.get())) {
        Obj** product = nTimes(f.release(), acc.release());
        acc.reset(CallAlgebraHook(AlgebraHooks().sDerivative, "sDerivative", product));
      } else if (Is(f.get(), '*') && (*f)->count > 0 && Is(SubObj(f.get(), (*f)->count - 1), 'p')) {
        int32_t last = (*f)->count - 1;
        Obj** op = TakeObj(f.get(), last);
        Obj** product = nTimes(op, acc.release());
        SetObj(f.get(), last,
               DoAutoSimplify(CallAlgebraHook(AlgebraHooks().sDerivative, "sDerivative", product)));
        acc.reset(f.release());
      } else if (Is(f.get(), 's')) {
        if (Obj** written = ExpIteration(a, f.get(), '+')) {
          acc.reset(written);
        } else {
          acc.reset(nTimes(f.release(), acc.release()));
        }
      } else {
        acc.reset(Prepend(f.release(), acc.release()));
      }
      if (!passed) acc.reset(AutoSimp(acc.release()));
    }
  }
  if (GetClass(acc.get()) == kClassOperator && productClass != kClassOperator) {
    acc.reset(destroyderivatives(acc.release()));
  }
  *place = AutoSimp(acc.release());
}

// ---- Powers ----------------------------------------------------------------------------------

bool PowerSpreadsOverRealFactors(Obj** e) {
  int32_t p = 0, q = 0;
  return ExactRational(e, &p, &q) && q % 2 != 0;
}

std::vector<Obj**> FactorsToSpreadOver(const std::vector<Obj**>& factors) {
  std::vector<Obj**> known, unknown;
  for (Obj** f : factors) (KnownNonNegative(f) ? known : unknown).push_back(f);
  std::vector<Obj**> out;
  if (unknown.size() >= 2 && known.empty()) return out;
  for (Obj** f : known) out.push_back(DupObj(f));
  if (unknown.size() == 1) {
    out.push_back(DupObj(unknown[0]));
  } else if (unknown.size() >= 2) {
    Obj** rest = NewNary('*', static_cast<int32_t>(unknown.size()));
    for (size_t i = 0; i < unknown.size(); ++i) SetObj(rest, static_cast<int32_t>(i), DupObj(unknown[i]));
    out.push_back(rest);
  }
  return out;
}

namespace {

// factor^e (e copied), expanded when the budget allows.
Obj** RaiseTo(Obj** factor, Obj** e, bool expand) {
  ObjHolder f(factor);
  Obj** power = nPower(f.release(), DupObj(e));
  return expand ? ExpandIf(power, kExpandBudget) : power;
}

// A scalar product, quotient or other operand raised to e, distributed over its parts.
Obj** DistributePower(Obj** b, Obj** e) {
  ObjHolder base(b);
  if (Is(b, '*')) {
    int32_t n = (*b)->count;
    for (int32_t i = 0; i < n; ++i) {
      Obj** f = SubObj(b, i);
      if (i < n - 1 && GetClass(f) > kClassVariable) {
        // The rest does not commute: it stays one product raised to e.
        ObjHolder rest(ExtrObj(b, i, n));
        DeleteObj(b, i, n);
        InsertObj(b, i, RaiseTo(SmoothObj(rest.release()), e, false));
        break;
      }
      SetObj(b, i, RaiseTo(TakeObj(b, i), e, true));
    }
    return base.release();
  }
  if (Is(b, '/') || Is(b, '(')) {
    for (int32_t i = 0; i < (*b)->count; ++i) SetObj(b, i, RaiseTo(TakeObj(b, i), e, true));
    return base.release();
  }
  bool leaf = (*b)->count == 0;
  return RaiseTo(base.release(), e, !leaf);
}

// The product's factors regrouped by FactorsToSpreadOver, in place; false when none can leave.
bool RegroupForSpreading(Obj** product) {
  std::vector<Obj**> factors;
  for (int32_t i = 0; i < (*product)->count; ++i) factors.push_back(SubObj(product, i));
  std::vector<Obj**> spread = FactorsToSpreadOver(factors);
  if (spread.empty()) return false;
  if (spread.size() == factors.size()) {
    for (Obj** f : spread) DisposeObj(f);
    return true;
  }
  DeleteObj(product, 0, (*product)->count);
  for (Obj** f : spread) InsertObj(product, (*product)->count, f);
  return true;
}

// Integer value of an integer literal or its negation.
bool IntegerValue(Obj** e, int32_t* n) {
  if (!IsInteger(e)) return false;
  *n = GetInt(e);
  return true;
}

}  // namespace

void exPow(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count < 2 || SubObj(node, 0) == nullptr || SubObj(node, 1) == nullptr) {
    *place = held.release();
    return;
  }
  Obj** b = SubObj(node, 0);
  Obj** e = SubObj(node, 1);
  bool productLike = Is(b, '*') || Is(b, '-');
  uint8_t cls = productLike ? GetClass(b) : 0;

  // Scalars: the power goes onto every factor; a negation gives the factor (-1)^e. For an
  // exponent like 1/2 that holds only for factors known non-negative.
  if (productLike && cls <= kClassVariable && !PowerSpreadsOverRealFactors(e)) {
    bool spreads = Is(b, '-') ? (*b)->count >= 1 && KnownNonNegative(SubObj(b, 0)) : RegroupForSpreading(b);
    if (!spreads) {
      *place = held.release();
      return;
    }
  }
  if (productLike && cls <= kClassVariable) {
    ObjHolder exponent(DupObj(e));
    ObjHolder base(TakeObj(node, 0));
    held.reset();
    ObjHolder sign;
    if (Is(base.get(), '-')) {
      sign.reset(nPower(nMOne(), DupObj(exponent.get())));
      base.reset(TakeObj(base.get(), 0));
    }
    ObjHolder spread(DistributePower(base.release(), exponent.get()));
    *place = sign ? nTimes(sign.release(), spread.release()) : spread.release();
    return;
  }

  // Matrix products: repeated factors, or reversed inverses for negative powers.
  int32_t n = 0;
  if (productLike && cls == kClassMatrix && IntegerValue(e, &n)) {
    if (n >= 2 && n <= kMaxMatrixPower) {
      *place = Copies(b, n);
      return;
    }
    if (n <= -1 && n >= -kMaxMatrixPower) {
      ObjHolder sign;
      Obj** inner = b;
      if (Is(b, '-')) {
        sign.reset(nPower(nMOne(), DupObj(e)));
        inner = SubObj(b, 0);
      }
      std::vector<Obj**> items;
      if (Is(inner, '*')) {
        for (int32_t i = 0; i < (*inner)->count; ++i) items.push_back(SubObj(inner, i));
      } else {
        items.push_back(inner);
      }
      int32_t m = static_cast<int32_t>(items.size());
      int32_t total = -n * m + (sign ? 1 : 0);
      ObjHolder product(NewNary('*', total));
      int32_t k = total;
      if (sign) SetObj(product.get(), 0, sign.release());
      for (int32_t rep = 0; rep < -n; ++rep) {
        for (Obj** f : items) SetObj(product.get(), --k, nPower(DupObj(f), nMOne()));
      }
      *place = product.release();
      return;
    }
    for (int32_t i = 0; i < 2; ++i) SetObj(node, i, ExpandIf(TakeObj(node, i), kExpandBudget));
    *place = held.release();
    return;
  }

  // Quotients: numerator and denominator each raised.
  if (Is(b, '/') && (*b)->count >= 2) {
    ObjHolder q(TakeObj(node, 0));
    ObjHolder exponent(TakeObj(node, 1));
    held.reset();
    ObjHolder top(RaiseTo(TakeObj(q.get(), 0), exponent.get(), true));
    Obj** bottom = RaiseTo(TakeObj(q.get(), 1), exponent.get(), true);
    *place = nDiv(top.release(), bottom);
    return;
  }

  // General case.
  for (int32_t i = 0; i < 2; ++i) SetObj(node, i, ExpandIf(TakeObj(node, i), kExpandBudget));
  b = SubObj(node, 0);
  e = SubObj(node, 1);
  bool bigBase = (Is(b, '+') || Is(b, 'm')) && (*b)->count >= 2;
  if (IsInt(e)) {
    n = GetInt(e);
    if (bigBase && n >= 1 && n <= kMaxSumPower) {
      *place = UnravelPower(node, b, n);
      return;
    }
    if (bigBase && Is(b, 'm') && n == 0) {
      *place = nOne();
      return;
    }
    if (!bigBase && IsConstantExpr(b)) {
      if (n == 0) {
        *place = nOne();
        return;
      }
      // A power whose value lies beyond the reals stays a power: written out it would end as
      // infinity (or zero).
      if (n >= 1 && n <= kMaxConstantPower && PowerRepresentable(b, n)) {
        *place = UnravelPower(node, b, n);
        return;
      }
    }
  } else if (Is(e, '-') && (*e)->count >= 1 && IsInt(SubObj(e, 0)) && Is(b, 'm') && (*b)->count >= 2) {
    n = GetInt(SubObj(e, 0));
    if (n >= 1 && n <= kMaxMatrixPower) {
      Obj** written = UnravelPower(node, b, n);
      *place = CallAlgebraHook(AlgebraHooks().InvertMatrix, "InvertMatrix", written);
      return;
    }
  }
  *place = held.release();
}

// ---- Quotients -------------------------------------------------------------------------------

namespace {

bool IsEmptyForm(Obj** form) { return form == nullptr || (*form)->count == 0; }

// Partial fractions of n/d when d is a product or a power of a sum and a polynomial variable
// is found in it; null when not tried or not found. n and d are consumed only on success.
Obj** TryPartialFractions(Obj** n, Obj** d) {
  bool product = Is(d, '*');
  bool powerOfSum = Is(d, '^') && (*d)->count >= 2 && Is(SubObj(d, 0), '+');
  if (!product && !powerOfSum) return nullptr;
  PolynomialVarGuard guard;
  std::vector<Obj**> slots;
  for (int32_t i = 0; i < (*d)->count; ++i) {
    Obj** s = SubObj(d, i);
    if (s == nullptr) continue;
    if (Is(s, '^') && (*s)->count >= 2 && IsInteger(SubObj(s, 1))) s = SubObj(s, 0);
    slots.push_back(s);
  }
  bool chosen = false;
  for (Obj** s : slots) {
    if ((chosen = ChoosePolynomialVar(s))) break;
  }
  if (!chosen) return nullptr;
  bool poly = IsPoly(n);
  for (size_t i = 0; i < slots.size() && !poly; ++i) poly = IsPoly(slots[i]);
  if (!poly) return nullptr;
  return CallAlgebraHook(AlgebraHooks().PartialFractions, "PartialFractions", n, d);
}

}  // namespace

void exDiv(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count < 2 || SubObj(node, 0) == nullptr || SubObj(node, 1) == nullptr) {
    *place = held.release();
    return;
  }
  ObjHolder top(TakeObj(node, 0));
  ObjHolder bottom(TakeObj(node, 1));
  held.reset();
  if (Obj** split = TryPartialFractions(top.get(), bottom.get())) {
    (void)top.release();
    (void)bottom.release();
    *place = split;
    return;
  }
  if (Obj** split = ExpandPartialFractions(top.get(), bottom.get())) {
    *place = split;
    return;
  }
  if (Budget(kExpandBudget)) {
    top.reset(Simplify(ExpandOne(top.release())));
    bottom.reset(Simplify(ExpandOne(bottom.release())));
  }

  if (Is(top.get(), '+') || Is(top.get(), '^')) {
    PolynomialVarGuard guard;
    if (ChoosePolynomialVar(top.get()) && IsPoly(bottom.get())) {
      bool wasAuto = AutoSimplifyMode != 0;
      SetForScope<uint8_t> autoOn(AutoSimplifyMode, 1);
      oTakeABreath();
      Obj** q = nullptr;
      Obj** r = nullptr;
      DividePoly(top.release(), DupObj(bottom.get()), &q, &r);
      ObjHolder quotient(q), remainder(r);
      if (!IsEmptyForm(quotient.get())) {
        ObjHolder rest(CleanupPoly(remainder.release()));
        ObjHolder whole(CleanupPoly(quotient.release()));
        if (IsZero(rest.get()) || Equivalent(rest.get(), ObjHolder(nZero()).get())) {
          *place = wasAuto ? Simplify(ExpandOne(whole.release())) : whole.release();
          return;
        }
        ObjHolder fraction(nDiv(rest.release(), DupObj(bottom.get())));
        if (wasAuto) {
          Obj** rForm = FormPoly(DupObj(SubObj(fraction.get(), 0)));
          int32_t rTerms = (*rForm)->count;
          DisposeObj(rForm);
          Obj** dForm = FormPoly(DupObj(bottom.get()));
          int32_t dTerms = (*dForm)->count;
          DisposeObj(dForm);
          if (rTerms > dTerms) {
            SetForScope<int32_t> reset(ExpandRecursiveCounter, 0);
            RecursionGuard recursive(ExpandRecursive, 1);
            fraction.reset(DoAutoSimplify(ExpandOne(fraction.release())));
          }
        }
        Obj** f = fraction.release();
        *place = DoAutoSimplify(nPlus(whole.release(), f));
        return;
      }
      top.reset(CleanupPoly(remainder.release()));
    }
  }
  if (Is(top.get(), '+')) {
    DistOverAssoc('/', bottom.get(), top.get(), true);
    *place = top.release();
    return;
  }
  if (Is(top.get(), 'm')) {
    Obj** inverse = nRecip(bottom.release());
    *place = CallAlgebraHook(AlgebraHooks().ExpMatrix, "ExpMatrix", inverse, top.release());
    return;
  }
  Obj** n = top.release();
  *place = nDiv(n, bottom.release());
}
