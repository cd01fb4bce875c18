// The unwrapping handlers of Isolate and Move Over: for each kind, how many cases undoing one
// level gives (the plan of each case, with the assumption that tells it apart) and what each
// case leaves on either side.
#include "algebra/isolate_internal.h"

namespace isolate_detail {

// ---- plans: what each case of a level does -----------------------------------------------------

// The sign of e as far as the case's assumptions tell.
int32_t Sign(oUnwrapState* st, Obj** e) { return SignOf(e, &st->known); }

// A plan entry is an action and the assumption that tells the case apart.
enum Action : int32_t {
  kValue = 1,     // L = kept, R = the inverse of R
  kNegValue,      // L = kept, R = -(inverse of R); an inequality mirrors
  kRot90,         // the complex roots of x^4 = R and x^3 = R
  kRot120,
  kRot240,
  kRot270,
  kTwoSided,      // -(inverse) r kept and kept r inverse, holding together
  kTwoSidedZero,  // 0 <= kept and kept r inverse
  kDomain,        // kept >= 0 (an even root above a negative bound)
  kNegForm,       // the absolute value's second case: -kept r R on the last level, kept r' -R above
  kKeep,          // the relation as it stands, final
  kDivide,        // a product: the kept factor alone, the others divided out
  kDivideFlip,    // the same over a negative divisor: the inequality mirrors
  kZeroFactor,    // the other factors vanish: 0 r R
  kLog,           // keep the exponent: the logarithm of R
  kLogFlip,       // the same through a base below 1
  kRecip,         // a quotient keeping its denominator: d = n/R
};
enum Assume : int32_t {
  kNoAssume = 0,
  kRNonNeg,   // R >= 0
  kRPos,      // R > 0
  kRNeg,      // R < 0
  kRNonPos,   // R <= 0
  kRZero,     // R = 0
  kQPos,      // the other factors (the divisor) > 0
  kQNeg,
  kQZero,
  kQNonZero,
  kRange,     // the inverse function's range holds R
  kBaseOk,    // a logarithm's base: b > 0 and b <> 1
  kNumNonZero,  // the numerator <> 0 (and R <> 0 when it may be 0)
  kRNonZero,    // R <> 0
};
int32_t Plan(int32_t a, Assume s = kNoAssume) { return a | (s << 8); }
Action ActionOf(int32_t plan) { return static_cast<Action>(plan & 255); }
Assume AssumeOf(int32_t plan) { return static_cast<Assume>(plan >> 8); }

void SetPlan(oUnwrapState* st, int32_t* c, std::vector<int32_t> plan) {
  st->plan = std::move(plan);
  *c = static_cast<int32_t>(st->plan.size());
  st->assumeAlone = *c == 1 && AssumeOf(st->plan[0]) != kNoAssume;
}
int32_t PlanAt(oUnwrapState* st, int32_t c) {
  return c >= 0 && static_cast<size_t>(c) < st->plan.size() ? st->plan[static_cast<size_t>(c)] : Plan(kKeep);
}

// Counting that found nothing to undo, no solution, or every value of the kept part.
void Refuse(int32_t* c) { *c = 0; }
void NoSolution(oUnwrapState* st, int32_t* c) {
  *c = 0;
  st->noSolution = true;
}
// The relation holds wherever the kept part has a value: every value when it always has one;
// else it is left as it is.
void EveryValue(oUnwrapState* st, int32_t* c, Obj** kept) {
  *c = 0;
  st->everyValue = DefinedForAllReals(kept);
}

Obj** RelR(uint8_t kind, Obj** R) { return NewBin(kind, DupObj(R), nZero()); }

// The assumptions about R (the other side) of the shared codes.
void AssumeAboutR(Assume a, Obj** R, oUnwrapState* st) {
  switch (a) {
    case kRNonNeg: st->assumptions.push_back(RelR(']', R)); break;
    case kRPos: st->assumptions.push_back(RelR('>', R)); break;
    case kRNeg: st->assumptions.push_back(RelR('<', R)); break;
    case kRNonPos: st->assumptions.push_back(RelR('[', R)); break;
    case kRZero: st->assumptions.push_back(RelR('=', R)); break;
    case kRNonZero: st->assumptions.push_back(RelR('\\', R)); break;
    default: break;
  }
}

// ---- the bound family: square roots, roots, powers keeping the base, absolute values -----------

enum class Family : uint8_t { kPower, kAbs };

// Plans a level b^e r R (or |b| r R) keeping b.
void BoundCount(oUnwrapState* st, int32_t* c, Family fam, const Shape& shape, uint8_t r, Obj** R, Obj** kept,
                bool rotations3, bool rotations4) {
  int32_t s = Sign(st, R);
  Shape::Kind kind = fam == Family::kAbs ? Shape::kEvenPower : shape.kind;
  if (kind == Shape::kNone) return Refuse(c);
  if (!s) return NoSolution(st, c);
  if (r == oKind::Equal) {
    if (kind == Shape::kOdd) {
      // A negative power is never 0: b^(-1) = 0 has no solution (0^(-1) would be infinity).
      if (shape.negative && s == kZ) return NoSolution(st, c);
      Assume a = shape.negative && (s & kZ) ? kRNonZero : kNoAssume;
      if (rotations3) return SetPlan(st, c, {Plan(kValue), Plan(kRot120), Plan(kRot240)});
      return SetPlan(st, c, {Plan(kValue, a)});
    }
    int32_t m = Meets(s, shape.negative);
    if (m == 0) return NoSolution(st, c);
    Assume a = m == 1 ? kNoAssume : (shape.negative ? kRPos : kRNonNeg);
    if (kind == Shape::kEvenRoot) return SetPlan(st, c, {Plan(kValue, a)});
    if (fam == Family::kAbs) {
      if (s == kZ) return SetPlan(st, c, {Plan(kValue)});
      return SetPlan(st, c, {Plan(kValue, a), Plan(kNegForm, a)});
    }
    if (rotations4) return SetPlan(st, c, {Plan(kValue, a), Plan(kRot90, a), Plan(kNegValue, a), Plan(kRot270, a)});
    // An even power of a base of known sign has the root of that sign only.
    int32_t b = Sign(st, kept);
    if (b && !(b & kN)) return SetPlan(st, c, {Plan(kValue, a)});
    if (b && !(b & kP)) return SetPlan(st, c, {Plan(kNegValue, a)});
    return SetPlan(st, c, {Plan(kValue, a), Plan(kNegValue, a)});
  }
  // Inequalities go through increasing maps only.
  if (shape.negative && fam == Family::kPower) return Refuse(c);
  if (kind == Shape::kOdd) return SetPlan(st, c, {Plan(kValue)});
  Action second = fam == Family::kAbs ? kNegForm : kNegValue;
  // Above a bound: |b| > R holds for every b where R < 0 (|b| >= R where R <= 0).
  const bool strictAbove = r == oKind::GreaterEqual;
  if (kind == Shape::kEvenPower) {
    if (Greater(r)) {
      int32_t m = Meets(s, strictAbove);
      if (m == 0) return EveryValue(st, c, kept);
      int32_t b = fam == Family::kAbs ? kReal : Sign(st, kept);
      Assume a = m == 1 ? kNoAssume : (strictAbove ? kRPos : kRNonNeg);
      std::vector<int32_t> plan;
      if (!b || (b & (kP | kZ))) plan.push_back(Plan(kValue, a));
      if (!b || (b & (kN | kZ))) plan.push_back(Plan(second, a));
      if (m == -1) plan.push_back(Plan(kKeep, strictAbove ? kRNonPos : kRNeg));
      return SetPlan(st, c, plan);
    }
    int32_t m = Meets(s, r == oKind::Less);
    if (m == 0) return NoSolution(st, c);
    return SetPlan(st, c, {Plan(kTwoSided, m == 1 ? kNoAssume : (r == oKind::Less ? kRPos : kRNonNeg))});
  }
  // An even root: b >= 0, and b^e runs over every value >= 0.
  if (Greater(r)) {
    int32_t m = Meets(s, strictAbove);
    if (m == 1) return SetPlan(st, c, {Plan(kValue)});
    if (m == 0) return SetPlan(st, c, {Plan(kDomain)});
    if (strictAbove) return SetPlan(st, c, {Plan(kValue, kRPos), Plan(kDomain, kRNonPos)});
    return SetPlan(st, c, {Plan(kValue, kRNonNeg), Plan(kDomain, kRNeg)});
  }
  int32_t m = Meets(s, r == oKind::Less);
  if (m == 0) return NoSolution(st, c);
  return SetPlan(st, c, {Plan(kTwoSidedZero, m == 1 ? kNoAssume : (r == oKind::Less ? kRPos : kRNonNeg))});
}

// Performs case c of a bound level: kept is the child kept (taken out of L by the caller, who
// passes the inverse builder).
template <class Invert>
void BoundPerform(oUnwrapState* st, Obj*** L, Obj*** R, int32_t k, int32_t c, uint8_t* flip, uint8_t r, uint8_t* two,
                  Invert invert) {
  Action a = ActionOf(PlanAt(st, c));
  if (a == kKeep) {
    st->caseDone = true;
    return;
  }
  Obj** kept = TakeObj(*L, k);
  H hk(kept);
  switch (a) {
    case kValue: *R = invert(*R); break;
    case kNegValue:
      *R = nNegate(invert(*R));
      if (r != oKind::Equal) *flip = 1;
      break;
    case kRot90: *R = nTimes(NewPredef(kPredefI), invert(*R)); break;
    case kRot120: *R = nTimes(cuberoot1(false), invert(*R)); break;
    case kRot240: *R = nTimes(cuberoot1(true), invert(*R)); break;
    case kRot270: *R = nNegate(nTimes(NewPredef(kPredefI), invert(*R))); break;
    case kNegForm:
      if (st->finalLevel) {
        Replace(L, nNegate(hk.release()));
        return;
      }
      *R = nNegate(*R);
      if (r != oKind::Equal) *flip = 1;
      break;
    case kTwoSided: {
      Obj** bound = invert(*R);
      Obj** lower = NewBin(r, nNegate(DupObj(bound)), DupObj(hk.get()));
      *R = NewBin(r, hk.release(), bound);
      Replace(L, lower);
      *two = 1;
      return;
    }
    case kTwoSidedZero: {
      Obj** bound = invert(*R);
      Obj** lower = NewBin('[', nZero(), DupObj(hk.get()));
      *R = NewBin(r, hk.release(), bound);
      Replace(L, lower);
      *two = 1;
      return;
    }
    case kDomain:
      Replace(R, nZero());
      st->newKind = ']';
      break;
    default: break;
  }
  Replace(L, hk.release());
}

void BoundSetUp(oUnwrapState* st, Obj** R, int32_t c) { AssumeAboutR(AssumeOf(PlanAt(st, c)), R, st); }

// ---- the handlers ----------------------------------------------------------------------------

void uwOther(Obj***, Obj***, int32_t, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  if (mode == kUnwrapCount) *c = 0;
}

void uwAdd(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  if (mode == kUnwrapCount) {
    *c = k >= 0 && k < (**L)->count ? 1 : 0;
    return;
  }
  if (mode != kUnwrapPerform) return;
  Obj** negated = SmoothObj(nNegate(Others(*L, k)));
  Obj** kept = TakeObj(*L, k);
  *R = AddTerm(*R, negated);
  Replace(L, kept);
}

void uwSub(Obj*** L, Obj*** R, int32_t, int32_t mode, int32_t* c, uint8_t* flip, uint8_t, uint8_t*, oUnwrapState*) {
  if (mode == kUnwrapCount) *c = 1;
  if (mode != kUnwrapPerform) return;
  Replace(L, TakeObj(*L, 0));
  *R = SmoothObj(nNegate(*R));
  *flip = 1;
}

void uwSqrt(Obj*** L, Obj*** R, int32_t, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t* two,
            oUnwrapState* st) {
  const Shape root{Shape::kEvenRoot, false, 1, 2};
  if (mode == kUnwrapCount) return BoundCount(st, c, Family::kPower, root, r, *R, Kid(*L, 0), false, false);
  if (mode == kUnwrapSetUp) return BoundSetUp(st, *R, *c);
  BoundPerform(st, L, R, 0, *c, flip, r, two, [](Obj** v) { return nSquare(v); });
}

void uwRoot(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t* two,
            oUnwrapState* st) {
  // A part inside the index is not undone: the root always keeps its radicand.
  if (mode == kUnwrapCount) {
    if (k != 0) return Refuse(c);
    return BoundCount(st, c, Family::kPower, RootShape(Kid(*L, 1)), r, *R, Kid(*L, 0), false, false);
  }
  if (mode == kUnwrapSetUp) return BoundSetUp(st, *R, *c);
  Obj** index = SubObj(*L, 1);
  BoundPerform(st, L, R, 0, *c, flip, r, two, [index](Obj** v) { return nPower(v, DupObj(index)); });
}

void uwAbs(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t* two,
           oUnwrapState* st) {
  if (mode == kUnwrapCount) {
    if (k != 0 || GetClass(Kid(*L, 0)) == kClassMatrix) return Refuse(c);
    return BoundCount(st, c, Family::kAbs, Shape{Shape::kEvenPower, false, 1, 1}, r, *R, Kid(*L, 0), false, false);
  }
  if (mode == kUnwrapSetUp) return BoundSetUp(st, *R, *c);
  BoundPerform(st, L, R, 0, *c, flip, r, two, [](Obj** v) { return v; });
}

void uwParen(Obj*** L, Obj***, int32_t, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  if (mode == kUnwrapCount) *c = 1;
  if (mode == kUnwrapPerform) Replace(L, TakeObj(*L, 0));
}

void uwMat(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t*, uint8_t, uint8_t*, oUnwrapState*) {
  int32_t rows = 0, cols = 0;
  GetDimensions(*L, &rows, &cols);
  if (mode == kUnwrapCount) *c = k >= 0 && cols > 0 && k < rows * cols ? 1 : 0;
  if (mode != kUnwrapPerform) return;
  Replace(L, TakeObj(*L, k));
  *R = nIndex(*R, nList(NewInt(k / cols + 1), NewInt(k % cols + 1)));
}

// The cases of a division of an inequality by something of the signs s: the sign that keeps the
// relation r first, as r reads "divisor r 0" (each sign an assumption when there is a choice),
// then the divisor 0 when zero is allowed.
std::vector<int32_t> SignCases(int32_t s, uint8_t r, bool zeroCase) {
  bool pos = s & kP, neg = s & kN, zero = zeroCase && (s & kZ);
  int32_t n = (pos ? 1 : 0) + (neg ? 1 : 0) + (zero ? 1 : 0);
  bool choice = n > 1 || (!zeroCase && (s & kZ));
  std::vector<int32_t> plan;
  int32_t p = Plan(kDivide, choice ? kQPos : kNoAssume);
  int32_t m = Plan(kDivideFlip, choice ? kQNeg : kNoAssume);
  if (Less(r)) {
    if (neg) plan.push_back(m);
    if (pos) plan.push_back(p);
  } else {
    if (pos) plan.push_back(p);
    if (neg) plan.push_back(m);
  }
  if (zero) plan.push_back(Plan(kZeroFactor, choice ? kQZero : kNoAssume));
  return plan;
}

void uwMult(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t*,
            oUnwrapState* st) {
  Obj** p = *L;
  int32_t n = (*p)->count;
  if (mode == kUnwrapCount) {
    int32_t sign = kP;
    for (int32_t j = 0; j < n; ++j) {
      Obj** f = SubObj(p, j);
      if (j <= k && BlocksFront(f)) return Refuse(c);
      if (j != k) sign = ProductSign(sign, Sign(st, f));
    }
    st->otherFlags = sign;
    if (!sign) return NoSolution(st, c);
    if (r == oKind::Equal) {
      bool zero = sign & kZ, nonzero = sign & (kP | kN);
      std::vector<int32_t> plan;
      if (nonzero) plan.push_back(Plan(kDivide, zero ? kQNonZero : kNoAssume));
      if (zero) plan.push_back(Plan(kZeroFactor, nonzero ? kQZero : kNoAssume));
      return SetPlan(st, c, plan);
    }
    // A matrix factor has no sign to divide an inequality by.
    for (int32_t j = 0; j < n; ++j)
      if (j != k && GetClass(SubObj(p, j)) == kClassMatrix) return Refuse(c);
    return SetPlan(st, c, SignCases(sign, r, true));
  }
  int32_t plan = PlanAt(st, *c);
  if (mode == kUnwrapSetUp) {
    Assume a = AssumeOf(plan);
    if (a == kNoAssume) return;
    Obj** q = Others(p, k);
    uint8_t kind = a == kQPos ? '>' : a == kQNeg ? '<' : a == kQZero ? '=' : '\\';
    st->assumptions.push_back(NewBin(kind, q, nZero()));
    return;
  }
  Action a = ActionOf(plan);
  if (a == kZeroFactor) {
    // 0*u = R: the kept factor must have a value for the product to have one.
    if (DefinedForAllReals(SubObj(p, k))) Replace(L, nZero());
    st->caseDone = true;
    return;
  }
  Obj** before = k > 0 ? ExtrObj(p, 0, k) : nullptr;
  Obj** after = k + 1 < n ? ExtrObj(p, k + 1, n) : nullptr;
  Obj** kept = TakeObj(p, k);
  Obj** prod = NewNary('*', (before ? 1 : 0) + 1 + (after ? 1 : 0));
  int32_t at = 0;
  if (before) SetObj(prod, at++, Inverse(before));
  SetObj(prod, at++, *R);
  if (after) SetObj(prod, at++, Inverse(after));
  *R = SmoothObj(prod);
  Replace(L, kept);
  if (a == kDivideFlip) *flip = 1;
}

void uwDiv(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t*,
           oUnwrapState* st) {
  Obj** num = SubObj(*L, 0);
  Obj** den = SubObj(*L, 1);
  if (k != 0 && k != 1) {
    if (mode == kUnwrapCount) *c = 0;
    return;
  }
  if (mode == kUnwrapCount) {
    for (int32_t j = 0; j <= k; ++j)
      if (BlocksFront(SubObj(*L, j))) return Refuse(c);
    int32_t sd = Sign(st, den);
    if (!(sd & (kP | kN))) return NoSolution(st, c);
    if (k == 0) {
      // n/d r R: n r R*d where d <> 0, the relation mirrored where d < 0.
      if (r == oKind::Equal) return SetPlan(st, c, {Plan(kDivide, (sd & kZ) ? kQNonZero : kNoAssume)});
      if (GetClass(den) == kClassMatrix) return Refuse(c);
      return SetPlan(st, c, SignCases(sd, r, false));
    }
    // Keeping the denominator of an inequality would need the signs of d and R at once.
    if (r != oKind::Equal) return Refuse(c);
    // n/d = R: d = n/R where R <> 0 and n <> 0; where R = 0 and n = 0 the relation says only
    // d <> 0, and stays as it is.
    int32_t sR = Sign(st, *R), sn = Sign(st, num);
    if (!sR || !sn) return NoSolution(st, c);
    bool recip = (sR & (kP | kN)) && (sn & (kP | kN));
    bool zero = (sR & kZ) && (sn & kZ);
    std::vector<int32_t> plan;
    if (recip) plan.push_back(Plan(kRecip, ((sR | sn) & kZ) ? kNumNonZero : kNoAssume));
    if (zero) plan.push_back(Plan(kKeep, recip ? kRZero : kNoAssume));
    if (plan.empty()) return NoSolution(st, c);
    st->otherFlags = sR;
    return SetPlan(st, c, plan);
  }
  int32_t plan = PlanAt(st, *c);
  Assume as = AssumeOf(plan);
  if (mode == kUnwrapSetUp) {
    switch (as) {
      case kQNonZero: st->assumptions.push_back(NewBin('\\', DupObj(den), nZero())); break;
      case kQPos: st->assumptions.push_back(NewBin('>', DupObj(den), nZero())); break;
      case kQNeg: st->assumptions.push_back(NewBin('<', DupObj(den), nZero())); break;
      case kNumNonZero:
        if (st->otherFlags & kZ) st->assumptions.push_back(RelR('\\', *R));
        if (Sign(st, num) & kZ) st->assumptions.push_back(NewBin('\\', DupObj(num), nZero()));
        break;
      default: AssumeAboutR(as, *R, st);
    }
    return;
  }
  Action a = ActionOf(plan);
  if (a == kKeep) {
    st->caseDone = true;
    return;
  }
  if (k == 0) {
    *R = nTimes(*R, DupObj(den));
    Replace(L, TakeObj(*L, 0));
    if (a == kDivideFlip) *flip = 1;
    return;
  }
  *R = nDiv(DupObj(num), *R);
  Replace(L, TakeObj(*L, 1));
}

// The logarithm of R to the base b: the common logarithm for 10, the natural one for e, else
// the common logarithm subscripted by the base. The function is found (which may ask for its
// name) before R is handed over.
Obj** LogOf(Obj** base, Obj** R) {
  Obj** fn;
  if (IntIs(base, 10)) fn = NewPredef(kPredefLog10);
  else if (PredefID(base) == kPredefE) fn = NewPredef(kPredefLn);
  else fn = nIndex(NewPredef(kPredefLog10), DupObj(base));
  return nFFcall(fn, R);
}

// The value of a constant known to be real; NaN otherwise.
double RealValueOf(Obj** e) {
  double out = NAN;
  int16_t err = oCatchError([&] {
    if (!IsConstant(e, nullptr) || GetClass(e) == kClassMatrix) return;
    cx v = CalcToComplex(e);
    if (std::fabs(v.im) <= 1e-12 * std::max(1.0, std::fabs(v.re))) out = v.re;
  });
  if (err) {
    oDropError();
    return NAN;
  }
  return out;
}

// An increasing (or, flipped, decreasing) map onto the positive reals undone: b^u or exp(u).
void ExpCount(oUnwrapState* st, int32_t* c, uint8_t r, Obj** R, Obj** kept, bool flipped) {
  int32_t s = Sign(st, R);
  if (!s) return NoSolution(st, c);
  Action log = flipped ? kLogFlip : kLog;
  if (r == oKind::Equal) {
    if (!(s & kP)) return NoSolution(st, c);
    return SetPlan(st, c, {Plan(log)});
  }
  int32_t m = Meets(s, true);
  if (Greater(r)) {
    if (m == 1) return SetPlan(st, c, {Plan(log)});
    if (m == 0) return EveryValue(st, c, kept);
    return SetPlan(st, c, {Plan(log, kRPos), Plan(kKeep, kRNonPos)});
  }
  if (m == 0) return NoSolution(st, c);
  return SetPlan(st, c, {Plan(log, m == 1 ? kNoAssume : kRPos)});
}

void uwPow(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t* two,
           oUnwrapState* st) {
  Obj** base = SubObj(*L, 0);
  Obj** e = SubObj(*L, 1);
  if (k == 1) {
    // Keeping the exponent: b^u with b a constant above 0 other than 1.
    if (mode == kUnwrapCount) {
      double b = RealValueOf(base);
      if (!(b > 0) || b == 1) return Refuse(c);
      return ExpCount(st, c, r, *R, e, b < 1 && r != oKind::Equal);
    }
    if (mode == kUnwrapSetUp) return BoundSetUp(st, *R, *c);
    Action a = ActionOf(PlanAt(st, *c));
    if (a == kKeep) {
      st->caseDone = true;
      return;
    }
    *R = LogOf(base, *R);
    Replace(L, TakeObj(*L, 1));
    if (a == kLogFlip) *flip = 1;
    return;
  }
  if (k != 0) {
    if (mode == kUnwrapCount) Refuse(c);
    return;
  }
  Shape shape = ShapeOf(ReadExponent(e));
  if (mode == kUnwrapCount) {
    // The complex roots of x^3 = R and x^4 = R are cases only on the last level and with
    // automatic casing: over the reals they never hold, and a level below would have to undo a
    // square root or an absolute value of a complex number.
    bool rot = st->finalLevel && st->autoCasing;
    return BoundCount(st, c, Family::kPower, shape, r, *R, base, rot && IntIs(e, 3), rot && IntIs(e, 4));
  }
  if (mode == kUnwrapSetUp) return BoundSetUp(st, *R, *c);
  BoundPerform(st, L, R, 0, *c, flip, r, two, [e](Obj** v) { return RootOf(v, e); });
}

// ---- calls ---------------------------------------------------------------------------------------

// The real values a function takes, [lo, hi] with open or closed ends, less the open interval
// (gapLo, gapHi) or, when gapLo == gapHi, that one point. `inverse`: the function is itself an
// inverse (arcsin, ln ...), whose values are a range its undoing must keep as an assumption;
// for the others a value outside the range only means no solution. `order`: how an inequality
// goes through it (0 not at all, 1 increasing onto every real, 2 increasing onto the positive
// reals like exp, 3 increasing from the positive reals like ln).
struct FnRange {
  int32_t id;
  double lo, hi;
  bool loOpen, hiOpen;
  double gapLo, gapHi;
  bool gap, inverse;
  int32_t order;
};

constexpr double kPi = std::numbers::pi;
constexpr double kInf = HUGE_VAL;
constexpr FnRange kRanges[] = {
    {272, -kPi / 2, kPi / 2, false, false, 0, 0, false, true, 0},    // arcsin
    {273, 0, kPi, false, false, 0, 0, false, true, 0},               // arccos
    {274, -kPi / 2, kPi / 2, true, true, 0, 0, false, true, 0},      // arctan
    {276, -kPi / 2, kPi / 2, false, false, 0, 0, true, true, 0},     // arccsc, never 0
    {277, 0, kPi, false, false, kPi / 2, kPi / 2, true, true, 0},    // arcsec, never pi/2
    {278, 0, kPi, true, true, 0, 0, false, true, 0},                 // arccot, in (0, pi)
    {304, -kInf, kInf, true, true, 0, 0, false, true, 1},            // arcsinh
    {305, 0, kInf, false, true, 0, 0, false, true, 0},               // arccosh
    {306, -kInf, kInf, true, true, 0, 0, false, true, 0},            // arctanh
    {308, -kInf, kInf, true, true, 0, 0, true, true, 0},             // arccsch, never 0
    {309, 0, kInf, false, true, 0, 0, false, true, 0},               // arcsech
    {310, -kInf, kInf, true, true, 0, 0, true, true, 0},             // arccoth, never 0
    {307, -kInf, kInf, true, true, 0, 0, false, true, 3},            // ln
    {32, -kInf, kInf, true, true, 0, 0, false, true, 3},             // log
    {256, -1, 1, false, false, 0, 0, false, false, 0},               // sin
    {257, -1, 1, false, false, 0, 0, false, false, 0},               // cos
    {258, -kInf, kInf, true, true, 0, 0, false, false, 0},           // tan
    {260, -kInf, kInf, true, true, -1, 1, true, false, 0},           // csc
    {261, -kInf, kInf, true, true, -1, 1, true, false, 0},           // sec
    {262, -kInf, kInf, true, true, 0, 0, false, false, 0},           // cot
    {288, -kInf, kInf, true, true, 0, 0, false, false, 1},           // sinh
    {289, 1, kInf, false, true, 0, 0, false, false, 0},              // cosh
    {290, -1, 1, true, true, 0, 0, false, false, 0},                 // tanh
    {292, -kInf, kInf, true, true, 0, 0, true, false, 0},            // csch, never 0
    {293, 0, 1, true, false, 0, 0, false, false, 0},                 // sech
    {294, -kInf, kInf, true, true, -1, 1, true, false, 0},           // coth, with |R| = 1 out too
    {291, 0, kInf, true, true, 0, 0, false, false, 2},               // exp
};

const FnRange* RangeOf(int32_t id) {
  for (const FnRange& f : kRanges)
    if (f.id == id) return &f;
  return nullptr;
}

// Whether the real value v lies in the range: 1 yes, 0 no, -1 too close to an edge to tell.
int32_t InRange(const FnRange& f, double v) {
  // A value that is the edge itself (pi/2 written as such) is on it; one within rounding of it
  // may lie on either side.
  const double tol = 1e-12 * std::max(1.0, std::fabs(v));
  auto near = [&](double edge) { return std::isfinite(edge) && std::fabs(v - edge) <= tol; };
  bool unsure = false;
  if (v == f.lo) {
    if (f.loOpen) return 0;
  } else if (near(f.lo)) {
    if (f.loOpen) unsure = true;
  } else if (v < f.lo) {
    return 0;
  }
  if (v == f.hi) {
    if (f.hiOpen) return 0;
  } else if (near(f.hi)) {
    if (f.hiOpen) unsure = true;
  } else if (v > f.hi) {
    return 0;
  }
  if (f.gap) {
    // coth's values miss [-1, 1] with its ends; the other gaps are open.
    bool closed = f.id == 294;
    if (near(f.gapLo) || near(f.gapHi)) {
      if (closed || f.gapLo == f.gapHi) unsure = true;
    } else if (v > f.gapLo && v < f.gapHi) {
      return 0;
    }
  }
  return unsure ? -1 : 1;
}

// The range's ends as assumptions about R (lo <= R, R <= hi, finite ends only).
void AssumeRange(const FnRange& f, Obj** R, oUnwrapState* st) {
  auto bound = [](double v) -> Obj** {
    // The ends are 0, pi/2, pi and their negations.
    if (v == 0) return nZero();
    Obj** pi = NewPredef(kPredefPi);
    double m = v / kPi;
    Obj** out = std::fabs(std::fabs(m) - 0.5) < 1e-15 ? nDiv(pi, nTwo()) : pi;
    return m < 0 ? nNegate(out) : out;
  };
  if (std::isfinite(f.lo)) st->assumptions.push_back(NewBin(f.loOpen ? '<' : '[', bound(f.lo), DupObj(R)));
  if (std::isfinite(f.hi)) st->assumptions.push_back(NewBin(f.hiOpen ? '<' : '[', DupObj(R), bound(f.hi)));
}

// The predefined function of a call; 0 for none.
int32_t CallID(Obj** call) { return PredefID(Kid(call, 0)); }
bool IsLogSubscript(Obj** f) {
  if (KindOf(f) != oKind::Subscript) return false;
  int32_t id = PredefID(Kid(f, 0));
  return id == kPredefLog10 || id == kPredefLn;
}

// The call's own actions, beside the shared ones.
// The flipped ones undo a decreasing function (a logarithm to a base between 0 and 1): the
// relation turns round.
enum : int32_t { kCallValue = 40, kCallTwoSided, kCallBase, kCallValueFlipped, kCallTwoSidedFlipped };

void uwFcall(Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip, uint8_t r, uint8_t* two,
             oUnwrapState* st) {
  Obj** f = SubObj(*L, 0);
  int32_t id = CallID(*L);
  if (mode == kUnwrapCount) {
    *c = 0;
    int32_t s = Sign(st, *R);
    if (k == 0 && IsLogSubscript(f) && r == oKind::Equal) {
      // A part of the base of log_b(u) = R: the relation becomes u = b^R, which holds the
      // base where a later Isolate can reach it.
      if (!s) return NoSolution(st, c);
      double bv = RealValueOf(Kid(f, 1));
      if (std::isnan(bv)) return SetPlan(st, c, {Plan(kCallBase, kBaseOk)});
      if (!(bv > 0) || bv == 1) return NoSolution(st, c);
      return SetPlan(st, c, {Plan(kCallBase)});
    }
    if (k != 1) return;
    if (id <= 0) {
      // log_b(u) = R: u = b^R, for a base above 0 other than 1.
      if (!IsLogSubscript(f)) return;
      if (!s) return NoSolution(st, c);
      Obj** b = Kid(f, 1);
      double bv = RealValueOf(b);
      if (r == oKind::Equal) {
        if (!std::isnan(bv)) {
          if (!(bv > 0) || bv == 1) return NoSolution(st, c);
          return SetPlan(st, c, {Plan(kCallValue)});
        }
        return SetPlan(st, c, {Plan(kCallValue, kBaseOk)});
      }
      // An inequality keeps its direction through a base above 1 and turns round through a
      // base between 0 and 1; for a base not known to be either it is left as it is.
      if (bv > 1) return SetPlan(st, c, {Plan(Less(r) ? kCallTwoSided : kCallValue)});
      if (bv > 0 && bv < 1) return SetPlan(st, c, {Plan(Less(r) ? kCallValueFlipped : kCallTwoSidedFlipped)});
      return;
    }
    int32_t inverse = -1, bits = 0;
    ArcInfo(id, &inverse, &bits);
    if (inverse < 1 && id != kPredefLog10) return;
    const FnRange* range = RangeOf(id);
    if (!s) return NoSolution(st, c);
    Assume a = kNoAssume;
    if (range) {
      double v = RealValueOf(*R);
      int32_t in = std::isnan(v) ? -1 : InRange(*range, v);
      if (in == 0) {
        // Beyond the values the function takes: an inequality may hold everywhere.
        if (r == oKind::Equal || range->order == 0) return NoSolution(st, c);
        bool above = v > range->hi || (range->hiOpen && v >= range->hi);
        if (Less(r) == above) return EveryValue(st, c, Kid(*L, 1));
        return NoSolution(st, c);
      }
      bool bounded = std::isfinite(range->lo) || std::isfinite(range->hi);
      if (in == -1 && range->inverse && bounded && r == oKind::Equal) a = kRange;
    }
    if (r != oKind::Equal) {
      if (!range || range->order == 0) return;
      if (range->order == 1) return SetPlan(st, c, {Plan(kCallValue)});
      if (range->order == 2) return ExpCount(st, c, r, *R, Kid(*L, 1), false);
      return SetPlan(st, c, {Plan(Less(r) ? kCallTwoSided : kCallValue)});
    }
    if (bits & 8) return SetPlan(st, c, {Plan(kCallValue, a), Plan(kCallValue, a)});
    return SetPlan(st, c, {Plan(kCallValue, a)});
  }
  int32_t plan = PlanAt(st, *c);
  if (mode == kUnwrapSetUp) {
    Assume a = AssumeOf(plan);
    if (a == kRange) {
      if (const FnRange* range = RangeOf(id)) AssumeRange(*range, *R, st);
    } else if (a == kBaseOk) {
      Obj** b = Kid(f, 1);
      st->assumptions.push_back(NewBin('>', DupObj(b), nZero()));
      st->assumptions.push_back(NewBin('\\', DupObj(b), nOne()));
    } else {
      AssumeAboutR(a, *R, st);
    }
    return;
  }
  Action act = ActionOf(plan);
  if (act == kKeep) {
    st->caseDone = true;
    return;
  }
  if (act == kLog) {
    // exp(u) r R through ExpCount.
    *R = LogOf(NewPredef(kPredefE), *R);
    Replace(L, TakeObj(*L, 1));
    return;
  }
  Obj** value;
  if (static_cast<int32_t>(act) == kCallBase) {
    *R = nPower(DupObj(SubObj(f, 1)), *R);
    Replace(L, TakeObj(*L, 1));
    st->caseDone = true;
    return;
  }
  if (id <= 0) {
    // log_b(u) = R: u = b^R.
    value = nPower(DupObj(SubObj(f, 1)), *R);
  } else {
    value = ArcPredef(id, *R);
    if (value) DisposeObj(*R);
    else value = nFFcall(nPower(DupObj(f), nMOne()), *R);
  }
  if (static_cast<int32_t>(act) == kCallTwoSided || static_cast<int32_t>(act) == kCallTwoSidedFlipped) {
    // ln u < R: 0 < u < e^R; log_(1/2)(u) > R: 0 < u < (1/2)^R.
    Obj** kept = TakeObj(*L, 1);
    Obj** lower = NewBin('<', nZero(), DupObj(kept));
    *R = NewBin(static_cast<int32_t>(act) == kCallTwoSided ? r : MirrorRelation(r), kept, value);
    Replace(L, lower);
    *two = 1;
    return;
  }
  if (static_cast<int32_t>(act) == kCallValueFlipped) {
    // log_(1/2)(u) < R: u > (1/2)^R, which is above 0.
    *R = value;
    Replace(L, TakeObj(*L, 1));
    *flip = 1;
    return;
  }
  int32_t inverse = -1, bits = 0;
  if (id > 0) ArcInfo(id, &inverse, &bits);
  int32_t cc = *c;
  H held(value);
  if ((bits & 8) && cc >= 1) {
    held.reset(nNegate(held.release()));
    if (bits & 16) {
      Obj** pi = NewPredef(kPredefPi);
      held.reset(nPlus(pi, held.release()));
    }
  }
  // The periodic term: every solution of sin u = R is one of the two families. Only the
  // exponential's term 2*pi*i*n is never real, and automatic casing off leaves it out.
  if ((bits & 1) && (st->autoCasing || !(bits & 2))) {
    H pi(NewPredef(kPredefPi));
    H i((bits & 2) ? NewPredef(kPredefI) : nullptr);
    Obj** n = NewArbitraryConstant('i');
    Obj** t = i ? nTimes(nTwo(), pi.release(), i.release(), n) : nTimes(nTwo(), pi.release(), n);
    if (bits & 4) DeleteObj(t, 0, 1);
    t = SmoothObj(t);
    if (bits & 32) t = nList(nZero(), t);
    else if (bits & 64) t = nList(nZero(), t, nZero());
    else if (bits & 128) t = nList(nZero(), nZero(), t);
    held.reset(AddTerm(held.release(), t));
  }
  *R = held.release();
  Replace(L, TakeObj(*L, 1));
}

// The quadratic formula for a selected pair x, x^2 in a sum (k = -2), for an equation. Where
// the coefficient of x^2 may vanish, the cases assume it does not, and a third keeps the
// relation for where it does.
// The sign of a term's coefficient of x^2: the term with its square read as 1.
int32_t CoefficientSign(oUnwrapState* st, Obj** term, Obj** x) {
  oCheckStack();
  switch (static_cast<oKind>(KindOf(term))) {
    case oKind::Power:
      if (Equivalent(Kid(term, 0), x) && IntIs(Kid(term, 1), 2)) return kP;
      break;
    case oKind::Negate: return (*term)->count == 1 ? MirrorSign(CoefficientSign(st, Kid(term, 0), x)) : kReal;
    case oKind::Product: {
      int32_t s = kP;
      for (int32_t i = 0; i < (*term)->count; ++i) s = ProductSign(s, CoefficientSign(st, Kid(term, i), x));
      return s;
    }
    default: break;
  }
  return Sign(st, term);
}

void uwQuadratic(Obj*** L, Obj*** R, int32_t mode, int32_t* c, uint8_t r, oUnwrapState* st) {
  Obj** sum = *L;
  bool ok = KindOf(sum) == oKind::Sum && st->qpos1 >= 0 && st->qpos2 >= 0 && st->qpos1 < (*sum)->count &&
            st->qpos2 < (*sum)->count && st->qvar;
  auto coefficient = [&]() { return nDiv(DupObj(SubObj(sum, st->qpos2)), nSquare(DupObj(st->qvar))); };
  if (mode == kUnwrapCount) {
    if (!ok || r != oKind::Equal) return Refuse(c);
    int32_t s = CoefficientSign(st, SubObj(sum, st->qpos2), st->qvar);
    if (!(s & (kP | kN))) return Refuse(c);
    if (s & kZ) return SetPlan(st, c, {Plan(kValue, kQNonZero), Plan(kValue, kQNonZero), Plan(kKeep, kQZero)});
    return SetPlan(st, c, {Plan(kValue), Plan(kValue)});
  }
  int32_t plan = PlanAt(st, *c);
  if (mode == kUnwrapSetUp) {
    Assume as = AssumeOf(plan);
    if (as == kQNonZero || as == kQZero) st->assumptions.push_back(NewBin(as == kQZero ? '=' : '\\', coefficient(), nZero()));
    return;
  }
  if (mode != kUnwrapPerform || !ok) return;
  if (ActionOf(plan) == kKeep) {
    st->caseDone = true;
    return;
  }
  Obj** a = coefficient();
  Obj** b = nDiv(DupObj(SubObj(sum, st->qpos1)), DupObj(st->qvar));
  H ha(a), hb(b);
  SetObj(sum, st->qpos1, nZero());
  SetObj(sum, st->qpos2, nZero());
  Obj** cterm = nMinus(SmoothObj(DupObj(sum)), *R);
  Obj** disc = nPlus(nSquare(DupObj(b)), nNegate(nTimes(NewInt(4), DupObj(a), cterm)));
  Obj** s = nSqrt(disc);
  if (*c == 1) s = nNegate(s);
  *R = nDiv(nPlus(nNegate(hb.release()), s), nTimes(nTwo(), ha.release()));
  Replace(L, DupObj(st->qvar));
}

void CallHandler(oUnwrapState& st, Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip,
                 uint8_t r, uint8_t* two) {
  oCheckStack();
  if (k == kKeepQuadratic) return uwQuadratic(L, R, mode, c, r, &st);
  if (k == kKeepAbsolute) {
    if (KindOf(*L) == oKind::Abs) return uwAbs(L, R, 0, mode, c, flip, r, two, &st);
    if (mode == kUnwrapCount) *c = 0;
    return;
  }
  UnWrapMsg[(**L)->type](L, R, k, mode, c, flip, r, two, &st);
}

}  // namespace isolate_detail

using namespace isolate_detail;

void InstallUnwrapHandlers() {
  UnWrapMsg.Register('+', uwAdd);
  UnWrapMsg.Register('-', uwSub);
  UnWrapMsg.Register('%', uwSqrt);
  UnWrapMsg.Register('$', uwRoot);
  UnWrapMsg.Register('(', uwParen);
  UnWrapMsg.Register('m', uwMat);
  UnWrapMsg.Register(';', uwFcall);
  UnWrapMsg.Register('*', uwMult);
  UnWrapMsg.Register('/', uwDiv);
  UnWrapMsg.Register('^', uwPow);
  UnWrapMsg.Register('|', uwAbs);
  static const uint8_t kNothingToUndo[] = {'!', '\'', ')', ',', ':', '<', '=', '>', '?', '[', '\\', ']', '_', kWildcardKind,
                                           'a', 'c', 'd', 'i', 'j', 'l', 'n', 'p', 'r', 's', 'v', 'x', '{'};
  for (uint8_t k : kNothingToUndo) UnWrapMsg.Register(k, uwOther);
}
