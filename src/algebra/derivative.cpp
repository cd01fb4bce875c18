// Symbolic differentiation: the per-kind rules of DerivativeMsg (sum, product, quotient, power
// and chain rules, absolute values, integrals, products over ranges) and the derivatives of
// the predefined functions.
#include "algebra/derivative.h"

#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/arith.h"
#include "algebra/classes.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/order.h"
#include "algebra/rules.h"
#include "algebra/simplify.h"
#include "algebra/term_list.h"
#include "core/messages.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"

namespace {

using H = ObjHolder;

// Predefined ids met only here.
enum : int32_t {
  kTan = 258, kCsc = 260, kSec = 261, kCot = 262,
  kArcSin = 272, kArcCos = 273, kArcTan = 274, kArcCsc = 276, kArcSec = 277, kArcCot = 278,
  kSinh = 288, kCosh = 289, kTanh = 290, kCsch = 292, kSech = 293, kCoth = 294,
  kArcSinh = 304, kArcCosh = 305, kArcTanh = 306, kArcCsch = 308, kArcSech = 309, kArcCoth = 310,
  kBesselJ = 48, kBesselY = 49, kBesselI = 50, kBesselK = 51,
};

Obj** Dup(Obj** e) { return DupObj(e); }

// The variable of a partial operator; null for the differential d (which differentiates in
// every variable at once).
Obj** OpVar(Obj** op) { return (*op)->type == oKind::Derivative && (*op)->count >= 1 ? SubObj(op, 0) : nullptr; }

// Constant for the operator: in its variable, or in every variable for d.
bool Con(Obj** e, Obj** op) { return IsConstant(e, OpVar(op)); }

// A partial's variable must be able to hold a value and be of class 2.
void CheckPartialVariable(Obj** op, bool needKnowable) {
  if ((*op)->type != oKind::Derivative) return;
  Obj** y = OpVar(op);
  if (y == nullptr || (needKnowable && !IsKnowable(y)) || GetClass(y) != kClassVariable)
    ErrorNObj(kErrDerivativeVariable, op);
}

// The derivative of e by op; consumes both. Kinds without a rule keep op * e.
Obj** Deriv(Obj** op, Obj** e) {
  H hop(op), he(e);
  GoDeeper(e);
  const uint8_t kind = (*e)->type;
  if (!DerivativeMsg.Has(kind)) return nTimes(hop.release(), he.release());
  Obj** place = nullptr;
  DerivativeMsg[kind](hop.release(), he.release(), &place);
  return place;
}

// The derivative of a part, with a copy of the operator; part is consumed.
Obj** DerivPart(Obj** op, Obj** part) {
  H hp(part);
  Obj** opCopy = Dup(op);
  return Deriv(opCopy, hp.release());
}

Obj** Half() { return nDiv(nOne(), nTwo()); }

// ---- leaves ----

void dvConst(Obj** op, Obj** e, Obj*** place) {
  DisposeObj(op);
  DisposeObj(e);
  *place = nZero();
}

void dvUnk(Obj** op, Obj** e, Obj*** place) {
  DisposeObj(op);
  *place = e;
}

void dvOther(Obj** op, Obj** e, Obj*** place) { *place = nTimes(op, e); }

// A reference (or anything that is a knowable name) x.
Obj** VarLike(Obj** op, Obj** x) {
  H hop(op), hx(x);
  if ((*op)->type != oKind::Derivative) return IsConstant(x, nullptr) ? nZero() : nTimes(hop.release(), hx.release());
  CheckPartialVariable(op, true);
  Obj** y = OpVar(op);
  if (Equivalent(x, y)) return nOne();
  if (IsIndependent(x, y) || IsConstant(x, y)) return nZero();
  return nTimes(hop.release(), hx.release());
}

void dvVarRef(Obj** op, Obj** e, Obj*** place) { *place = VarLike(op, e); }

void dvSym(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  if (EncodeVar(e) == 'v') {
    *place = VarLike(hop.release(), he.release());
    return;
  }
  *place = nTimes(hop.release(), he.release());
}

void dvWild(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  if ((*op)->type == oKind::Derivative) {
    CheckPartialVariable(op, false);
    if (Equivalent(e, OpVar(op))) {
      *place = nOne();
      return;
    }
  }
  if (GetClass(e) == kClassConstant) {
    *place = nZero();
    return;
  }
  *place = nTimes(hop.release(), he.release());
}

void dvIndex(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  if (IsKnowable(e)) {
    *place = VarLike(hop.release(), he.release());
    return;
  }
  if ((*e)->count >= 2 && SubObj(e, 0) && Con(SubObj(e, 1), op)) {
    Obj** base = TakeObj(e, 0);
    SetObj(e, 0, Deriv(hop.release(), base));
    *place = he.release();
    return;
  }
  *place = nTimes(hop.release(), he.release());
}

// ---- operators ----

void dvParen(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  Obj** content = TakeObj(e, 0);
  *place = nTimes(hop.release(), content);
}

// Sums and negations: each child replaced by its derivative.
void dvEach(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
    Obj** child = TakeObj(e, i);
    if (child) SetObj(e, i, DerivPart(op, child));
  }
  *place = he.release();
}

// The product rule. Factors take part in written order while they commute with what follows
// them (class 1 to 3, or a summation); at the first operator or function the operator stays
// applied to the rest of the product, unevaluated, so non-commuting factors keep their order.
void dvMult(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  const int32_t first = FirstSubObj(e);
  const int32_t n = (*e)->count - first;
  H sum(NewNary('+', n));
  int32_t k = n;
  for (int32_t i = 0; i < n; ++i) {
    Obj** f = SubObj(e, first + i);
    if (GetClass(f) > kClassMatrix && !IsSummation(f)) {
      k = i;
      break;
    }
    H term(Dup(e));
    Obj** fi = TakeObj(term.get(), first + i);
    SetObj(term.get(), first + i, DerivPart(op, fi));
    SetObj(sum.get(), i, term.release());
  }
  if (k < n) {
    H term(NewNary('*', k + 1));
    for (int32_t i = 0; i < k; ++i) SetObj(term.get(), i, Dup(SubObj(e, first + i)));
    Obj** rest = SimpOne(ExtrObj(e, first + k, first + n));
    SetObj(term.get(), k, nTimes(Dup(op), rest));
    SetObj(sum.get(), k, term.release());
    DeleteObj(sum.get(), k + 1, n);
  }
  *place = SmoothObj(sum.release());
}

void dvDiv(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  Obj** u = SubObj(e, 0);
  Obj** v = SubObj(e, 1);
  H du(DerivPart(op, Dup(u)));
  H dv(DerivPart(op, Dup(v)));
  Obj** left = nTimes(Dup(v), du.release());
  H hl(left);
  Obj** right = nTimes(Dup(u), dv.release());
  Obj** num = nMinus(hl.release(), right);
  H hn(num);
  *place = SimpOne(nDiv(hn.release(), nSquare(Dup(v))));
}

void dvSqrt(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  H du(DerivPart(op, Dup(SubObj(e, 0))));
  Obj** top = nTimes(Half(), du.release());
  *place = nDiv(top, he.release());
}

// u^e: the base's part e u^(e-1) D(u) and the exponent's part u^e ln(u) D(e).
Obj** PowerRule(Obj** op, Obj** e) {
  H hop(op), he(e);
  Obj** u = SubObj(e, 0);
  Obj** x = SubObj(e, 1);
  H t1, t2;
  if (!Con(u, op)) {
    if (GetClass(u) <= kClassVariable) {
      H du(DerivPart(op, Dup(u)));
      Obj** pow = nPower(Dup(u), nMinus(Dup(x), nOne()));
      t1.reset(nTimes(Dup(x), pow, du.release()));
    } else if (Equivalent(u, op)) {
      // Powers of an operator compose.
      t1.reset(nPower(Dup(u), nPlus(Dup(x), nOne())));
    } else if ((*x)->type == oKind::Integer) {
      // The derivative of the remaining power stays an operator for a later pass.
      H w(SimpOne(nPower(Dup(u), nMinus(Dup(x), nOne()))));
      Obj** a = nTimes(nTimes(Dup(op), Dup(u)), Dup(w.get()));
      H ha(a);
      Obj** b = nTimes(Dup(u), Dup(op), w.release());
      t1.reset(nPlus(ha.release(), b));
    } else {
      return nTimes(hop.release(), he.release());
    }
  }
  if (!Con(x, op)) {
    H dx(DerivPart(op, Dup(x)));
    if (PredefID(u) == kPredefE) {
      t2.reset(nTimes(Dup(e), dx.release()));
    } else {
      Obj** ln = nFcall(kPredefLn, Dup(u));
      t2.reset(nTimes(Dup(e), ln, dx.release()));
    }
  }
  if (t1 && t2) return nPlus(t1.release(), t2.release());
  if (t1) return t1.release();
  if (t2) return t2.release();
  return nZero();
}

void dvPow(Obj** op, Obj** e, Obj*** place) { *place = PowerRule(op, e); }

// The root of index n of u is differentiated as u^(1/n).
void dvRoot(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  Obj** u = TakeObj(e, 0);
  H hu(u);
  Obj** n = TakeObj(e, 1);
  Obj** pow = nPower(hu.release(), nRecip(n));
  he.reset();
  *place = PowerRule(hop.release(), pow);
}

// log to the base b of u, as the call (log_b)(u).
Obj** LogBase(Obj** op, Obj** call) {
  H hop(op), hc(call);
  Obj** b = SubObj(SubObj(call, 0), 1);
  Obj** u = SubObj(call, 1);
  H part1, part2;
  if (!Con(u, op)) {
    H du(DerivPart(op, Dup(u)));
    Obj** below = nTimes(Dup(u), nFcall(kPredefLn, Dup(b)));
    part1.reset(nDiv(du.release(), below));
  }
  if (!Con(b, op)) {
    H db(DerivPart(op, Dup(b)));
    Obj** top = nTimes(Dup(call), db.release());
    H ht(top);
    Obj** below = nTimes(Dup(b), nFcall(kPredefLn, Dup(b)));
    part2.reset(nNegate(nDiv(ht.release(), below)));
  }
  if (part1 && part2) return nPlus(part1.release(), part2.release());
  if (part1) return part1.release();
  if (part2) return part2.release();
  return nZero();
}

// Bessel functions of order n: J and Y by (F(n-1) - F(n+1))/2, I by (F(n-1) + F(n+1))/2, K by
// the negation of I's form.
Obj** BesselRule(Obj** op, Obj** call, int32_t id) {
  H hop(op), hc(call);
  Obj** fn = SubObj(call, 0);
  Obj** base = SubObj(fn, 0);
  Obj** n = SubObj(fn, 1);
  Obj** u = SubObj(call, 1);
  auto F = [&](Obj** order) { return nFFcall(nIndex(Dup(base), order), Dup(u)); };
  H below(F(nMinus(Dup(n), nOne())));
  H above(F(nPlus(Dup(n), nOne())));
  Obj** pair = id == kBesselJ || id == kBesselY ? nMinus(below.release(), above.release())
                                                  : nPlus(below.release(), above.release());
  H hp(pair);
  H du(DerivPart(op, Dup(u)));
  Obj** r = nTimes(Half(), hp.release(), du.release());
  return id == kBesselK ? nNegate(r) : r;
}

void dvFcall(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  Obj** g = SubObj(e, 0);
  Obj** u = (*e)->count >= 2 ? SubObj(e, 1) : nullptr;
  if (g && u) {
    int32_t id = PredefID(g);
    if (id != 0 && (*u)->type != oKind::Matrix) {
      *place = DerivIntFunction(hop.release(), he.release(), id);
      return;
    }
    if ((*g)->type == oKind::Subscript && (*g)->count >= 2 && SubObj(g, 1)) {
      int32_t base = PredefID(SubObj(g, 0));
      if (base == kPredefLog10 || base == kPredefLn) {
        *place = LogBase(hop.release(), he.release());
        return;
      }
      if (base >= kBesselJ && base <= kBesselK) {
        *place = BesselRule(hop.release(), he.release(), base);
        return;
      }
    }
  }
  *place = nTimes(hop.release(), he.release());
}

// |u|: D(u) where u > 0, -D(u) where u < 0; no value where u = 0.
void dvAbs(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  Obj** u = SubObj(e, 0);
  H d1(DerivPart(op, Dup(u)));
  H d2(DerivPart(op, Dup(u)));
  H c1(NewBin('>', Dup(u), nZero()));
  H c2(NewBin('<', Dup(u), nZero()));
  Obj** v2 = nNegate(d2.release());
  *place = SimpOne(nConditional(d1.release(), c1.release(), v2, c2.release()));
}

// An indefinite integral differentiated by d gives its integrand (which carries its
// differential).
void dvInte(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  if (IsD(op) && (*e)->count >= 1 && (*e)->count <= 2 && SubObj(e, 0)) {
    *place = TakeObj(e, 0);
    return;
  }
  *place = nTimes(hop.release(), he.release());
}

// A product P of f over a range: P * S * (D f)/f, S the summation over the same range applied
// to the logarithmic derivative after it.
void dvProd(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  const int32_t n = (*e)->count;
  Obj** f = n >= 1 ? SubObj(e, 0) : nullptr;
  if (f == nullptr || n < 2) {
    *place = nTimes(hop.release(), he.release());
    return;
  }
  H s(NewNary('s', n - 1));
  for (int32_t i = 1; i < n; ++i)
    if (SubObj(e, i)) SetObj(s.get(), i - 1, Dup(SubObj(e, i)));
  Obj** df = nTimes(hop.release(), Dup(f));
  H hdf(df);
  Obj** log = nDiv(hdf.release(), Dup(f));
  H hlog(log);
  Obj** sOp = s.release();
  H hs(sOp);
  Obj** p = he.release();
  *place = nTimes(p, hs.release(), hlog.release());
}

void dvSum(Obj** op, Obj** e, Obj*** place) { dvConst(op, e, place); }

void dvIllegal(Obj** op, Obj** e, Obj*** place) {
  H hop(op), he(e);
  oErrorDialog(kErrDerivativeOfRelation);
  *place = nTimes(hop.release(), he.release());
}

}  // namespace

Obj** DerivIntFunction(Obj** dop, Obj** call, int32_t id) {
  H hop(dop), hc(call);
  if ((*call)->count >= 2 && SubObj(call, 1)) {
    Obj** arg = TakeObj(call, 1);
    SetObj(call, 1, SimpOne(arg));
  }
  Obj** u = (*call)->count >= 2 ? SubObj(call, 1) : nullptr;
  if (u == nullptr) return nTimes(hop.release(), hc.release());
  auto U = [&] { return Dup(u); };
  auto F = [&](int32_t k) { return nFcall(k, U()); };
  auto Sq = [&] { return nSquare(U()); };
  Obj** fp = nullptr;
  switch (id) {
    case kPredefSin: fp = F(kPredefCos); break;
    case kPredefCos: fp = nNegate(F(kPredefSin)); break;
    case kTan: fp = nSquare(F(kSec)); break;
    case kCsc: { H a(F(kCsc)); fp = nNegate(nTimes(a.release(), F(kCot))); break; }
    case kSec: { H a(F(kSec)); fp = nTimes(a.release(), F(kTan)); break; }
    case kCot: fp = nNegate(nSquare(F(kCsc))); break;
    case kPredefLog10: fp = nDiv(nFcall(kPredefLog10, NewPredef(kPredefE)), U()); break;
    case kArcSin: fp = nRecip(nSqrt(nMinus(nOne(), Sq()))); break;
    case kArcCos: fp = nNegate(nRecip(nSqrt(nMinus(nOne(), Sq())))); break;
    case kArcTan: fp = nRecip(nPlus(nOne(), Sq())); break;
    // arccsc u = arcsin(1/u) and arcsec u = arccos(1/u): the factor |u| (not u) keeps the sign
    // right for u < -1 as well as for u > 1.
    case kArcCsc: { H a(nAbs(U())); fp = nNegate(nRecip(nTimes(a.release(), nSqrt(nMinus(Sq(), nOne()))))); break; }
    case kArcSec: { H a(nAbs(U())); fp = nRecip(nTimes(a.release(), nSqrt(nMinus(Sq(), nOne())))); break; }
    case kArcCot: fp = nNegate(nRecip(nPlus(nOne(), Sq()))); break;
    case kSinh: fp = F(kCosh); break;
    case kCosh: fp = F(kSinh); break;
    case kTanh: fp = nSquare(F(kSech)); break;
    case kPredefExp: fp = F(kPredefExp); break;
    case kCsch: { H a(F(kCsch)); fp = nNegate(nTimes(a.release(), F(kCoth))); break; }
    case kSech: { H a(F(kSech)); fp = nNegate(nTimes(a.release(), F(kTanh))); break; }
    case kCoth: fp = nNegate(nSquare(F(kCsch))); break;
    case kArcSinh: fp = nRecip(nSqrt(nPlus(Sq(), nOne()))); break;
    case kArcCosh: fp = nRecip(nSqrt(nMinus(Sq(), nOne()))); break;
    case kArcTanh: fp = nRecip(nMinus(nOne(), Sq())); break;
    case kPredefLn: fp = nRecip(U()); break;
    case kArcCsch: { H a(nAbs(U())); fp = nNegate(nRecip(nTimes(a.release(), nSqrt(nPlus(nOne(), Sq()))))); break; }
    case kArcSech: { H a(U()); fp = nNegate(nRecip(nTimes(a.release(), nSqrt(nMinus(nOne(), Sq()))))); break; }
    case kArcCoth: fp = nRecip(nMinus(nOne(), Sq())); break;
    default: return nTimes(hop.release(), hc.release());
  }
  H hf(fp);
  Obj** du = Deriv(hop.release(), U());
  return nTimes(hf.release(), du);
}

Obj** sDerivative(Obj** request) {
  if (request == nullptr || (*request)->type != oKind::Product || (*request)->count - FirstSubObj(request) != 2)
    return request;
  H hr(request);
  const int32_t first = FirstSubObj(request);
  if (!SubObj(request, first) || !SubObj(request, first + 1)) return hr.release();
  Obj** op = TakeObj(request, first);
  H hop(op);
  Obj** e = TakeObj(request, first + 1);
  hr.reset();
  return Deriv(hop.release(), e);
}

// ---- The product rule inside a simplification pass ----
//
// Why the terms may be put together: a term of the product rule, f1 ... D(fi) ... fn, has its
// pass in the general product's list. Each factor fj is simplified there on its own (the same
// pass for every term, so its result sj is asked once); D(fi), when it comes out as 1, leaves the
// list's constant and entries alone. The list then sorts its entries by class and
// MultOrderSameKey, and a merge sort leaves a run alone when each entry is not after the next; it
// merges neighbours that are equal or additive inverses, and nothing else when both are to the
// power 1 and no powers or roots. So when the sj come out as such entries, each neighbour
// apart from the next (and, for term i, s(i-1) from s(i+1)), the list rebuilds the term as the
// new product s1 ... s(i-1) s(i+1) ... sn marked as a pass's result, of the class of its
// factors, which no factor 1 follows.

namespace {

bool passedProductRule = true;
int32_t passedTermsGiven = 0;

// A product's list for one term at most.
struct ScratchList {
  TermList* list = NewEmptyTermList('*', TermListCapacityOfCount(1));
  ~ScratchList() { DisposeTermList(list); }
};

// Whether a product's list is still as it began: no entry and the exact constant 1.
bool ListAsNew(const TermList* l) {
  return l->count == 0 && l->constIsRational && l->wideConst < 0 && l->constNum == 1 && l->constDen == 1;
}

// Whether a product's list takes the simplified factor s as one entry, s itself to the power 1,
// with its constant left alone, and gives it back in RecoverMult as it stands.
bool EntryAsItStands(Obj** s) {
  const uint8_t k = (*s)->type;
  if (k == oKind::Product || k == oKind::Quotient || k == oKind::Negate || k == oKind::Power ||
      k == oKind::Root || k == oKind::SquareRoot)
    return false;
  ScratchList scratch;
  Obj** copy = Dup(s);
  AppSimplifiedTerm(scratch.list, copy, '*', '/', '^', 1);
  const TermList* l = scratch.list;
  return l->count == 1 && l->entries[0].term == copy && l->entries[0].num == 1 && l->entries[0].den == 1 &&
         l->constIsRational && l->wideConst < 0 && l->constNum == 1 && l->constDen == 1;
}

// FactorSort's order: the class first, then MultOrderSameKey.
bool FactorAfter(Obj** a, uint8_t ca, Obj** b, uint8_t cb) {
  if (ca != cb) return ca > cb;
  return MultOrderSameKey(a, b) == kOrderAfter;
}

// Neighbours a product's list leaves in their places and apart (see above).
bool StayApart(Obj** a, uint8_t ca, Obj** b, uint8_t cb) {
  return !FactorAfter(a, ca, b, cb) && !Equivalent(a, b) && !IsAddInverse(a, b);
}

bool RealDerivativeHook() {
  using Fn = Obj** (*)(Obj**);
  const auto& hook = AlgebraHooks().sDerivative;
  const Fn* target = hook.target<Fn>();
  return target != nullptr && *target == &sDerivative;
}

// Whether D(fi), standing as a factor of its term, leaves the term's list as it found it: an
// integer or a sum of integers (what the rule gives for x + k) that comes out as 1. Only such
// parts are asked, so asking simplifies nothing a second time that could show a message. (A term
// whose first factor is the integer 1 and whose others are plain variables and powers takes the
// monomials' path, which gives the list's result when the integer is below 2.)
bool PartIsOne(Obj** part) {
  if ((*part)->type == oKind::Sum) {
    for (int32_t i = 0; i < (*part)->count; ++i) {
      Obj** c = SubObj(part, i);
      if (c == nullptr || (*c)->type != oKind::Integer) return false;
    }
  } else if ((*part)->type != oKind::Integer) {
    return false;
  }
  ScratchList scratch;
  AppAnyTerm(scratch.list, Dup(part), '*', '/', '^', 1);
  return ListAsNew(scratch.list);
}

}  // namespace

bool ProductRuleInPass(Obj** op, Obj** product) {
  if (!passedProductRule || op == nullptr || product == nullptr || !IsDerivative(op) ||
      (*product)->type != oKind::Product || FirstSubObj(product) != 0)
    return false;
  const int32_t n = (*product)->count;
  if (n < 3 || !RealDerivativeHook() || RulesOfKindMayApply(kSimplificationRule)) return false;
  for (int32_t j = 0; j < n; ++j) {
    Obj** f = SubObj(product, j);
    if (f == nullptr) return false;
    const uint8_t k = (*f)->type;
    if (k == oKind::Product || k == oKind::Quotient || k == oKind::Negate || IsDerivative(f) ||
        GetClass(f) >= kClassMatrix)
      return false;
  }
  return true;
}

Obj** PassedDerivativeOfProduct(Obj** op, Obj** product) {
  H hop(op), he(product);
  GoDeeper(product);
  const int32_t n = (*product)->count;
  // Each factor's derivative as the product rule forms it, then each factor's own pass.
  std::vector<H> parts(static_cast<size_t>(n)), passed(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) parts[static_cast<size_t>(j)].reset(DerivPart(op, Dup(SubObj(product, j))));
  for (int32_t j = 0; j < n; ++j) passed[static_cast<size_t>(j)].reset(SimpOne(Dup(SubObj(product, j))));
  auto s = [&](int32_t j) { return passed[static_cast<size_t>(j)].get(); };
  std::vector<uint8_t> cls(static_cast<size_t>(n));
  bool together = true;
  for (int32_t j = 0; j < n && together; ++j) {
    cls[static_cast<size_t>(j)] = GetClass(s(j));
    together = cls[static_cast<size_t>(j)] == GetClass(SubObj(product, j)) && cls[static_cast<size_t>(j)] < kClassMatrix &&
               EntryAsItStands(s(j));
  }
  auto apart = [&](int32_t a, int32_t b) {
    return StayApart(s(a), cls[static_cast<size_t>(a)], s(b), cls[static_cast<size_t>(b)]);
  };
  for (int32_t j = 0; j + 1 < n && together; ++j) together = apart(j, j + 1);
  H sum(NewNary('+', n));
  for (int32_t i = 0; i < n; ++i) {
    H& part = parts[static_cast<size_t>(i)];
    const bool shortcut = together && (i == 0 || i == n - 1 || apart(i - 1, i + 1)) && PartIsOne(part.get());
    if (!shortcut) {
      H term(Dup(product));
      SetObj(term.get(), i, part.release());
      SetObj(sum.get(), i, SimpOne(term.release()));
      continue;
    }
    H term(NewNary('*', n - 1));
    int32_t at = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (j != i) SetObj(term.get(), at++, Dup(s(j)));
    }
    (*term.get())->flags |= kFlagFresh;
    SetObj(sum.get(), i, term.release());
    ++passedTermsGiven;
  }
  Obj** r = SumOfPassedTerms(sum.release());
  (*r)->flags |= kFlagFresh;
  return r;
}

void SetPassedProductRule(bool on) { passedProductRule = on; }

int32_t PassedProductTermsGiven() { return passedTermsGiven; }

void InstallDerivatives() {
  for (uint8_t k : {'i', 'n', 'r'}) DerivativeMsg.Register(k, dvConst);
  DerivativeMsg.Register('?', dvUnk);
  DerivativeMsg.Register('v', dvVarRef);
  DerivativeMsg.Register('\'', dvSym);
  DerivativeMsg.Register(kWildcardKind, dvWild);
  DerivativeMsg.Register('_', dvIndex);
  DerivativeMsg.Register('(', dvParen);
  DerivativeMsg.Register('+', dvEach);
  DerivativeMsg.Register('-', dvEach);
  DerivativeMsg.Register('*', dvMult);
  DerivativeMsg.Register('/', dvDiv);
  DerivativeMsg.Register('%', dvSqrt);
  DerivativeMsg.Register('^', dvPow);
  DerivativeMsg.Register('$', dvRoot);
  DerivativeMsg.Register(';', dvFcall);
  DerivativeMsg.Register('|', dvAbs);
  DerivativeMsg.Register('j', dvInte);
  DerivativeMsg.Register('x', dvProd);
  DerivativeMsg.Register('s', dvSum);
  for (uint8_t k : {'<', '=', '>', '[', '\\', ']'}) DerivativeMsg.Register(k, dvIllegal);
  for (uint8_t k : {'!', ')', 'a', 'c', 'd', 'm', '{', 'l', ',', ':', 'p'}) DerivativeMsg.Register(k, dvOther);
  if (!AlgebraHooks().sDerivative) AlgebraHooks().sDerivative = sDerivative;
}
