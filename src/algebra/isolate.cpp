// Isolate and Move Over: the unwrapping handlers of each kind, the frontier of cases that the
// levels are undone on, and the case theories the cases are put into at the end.
//
// Every level is undone so that the cases together hold exactly where the level's relation
// holds, over the reals: squaring (a square root, an even root) keeps the condition that the
// other side is not negative, an even power or an absolute value below a bound gives both
// bounds at once, the inverse of a function keeps the range of that function's values, a
// division keeps the sign and the non-zero condition of what it divides by. A condition whose
// truth is known decides (the case is dropped, or it is the only one); an unknown one becomes
// the case's assumption.
#include "algebra/isolate.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <numbers>

#include "algebra/classes.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "algebra/number_guess.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/assertion_log.h"
#include "core/memory.h"
#include "expr/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "numeric/calculate.h"

namespace {

using H = ObjHolder;
using Status = oUnwrapState::Status;

constexpr int32_t kP = kMayPositive, kZ = kMayZero, kN = kMayNegative, kReal = kP | kZ | kN;

Obj** Kid(Obj** e, int32_t i) { return e && i >= 0 && i < (*e)->count ? SubObj(e, i) : nullptr; }
uint8_t KindOf(Obj** e) { return e ? (*e)->type : 0; }
// An integer, also as number text not yet compiled.
bool IsIntNode(Obj** e) { return e && ((*e)->type == oKind::Integer || ((*e)->type == oKind::NumberText && IsInt(e))); }
bool IntIs(Obj** e, int32_t v) { return IsIntNode(e) && GetInt(e) == v; }
bool Greater(uint8_t r) { return r == oKind::Greater || r == oKind::GreaterEqual; }
bool Less(uint8_t r) { return r == oKind::Less || r == oKind::LessEqual; }

// 1/X for a scalar, X^(-1) otherwise, so that a matrix or operator keeps its side.
Obj** Inverse(Obj** x) {
  uint8_t c = GetClass(x);
  if (c == kClassConstant || c == kClassVariable) return nRecip(x);
  return nPower(x, nMOne());
}

// Copies of the children of an n-ary node except child k, as one node of its kind, smoothed.
Obj** Others(Obj** node, int32_t k) {
  int32_t n = (*node)->count;
  H rest(NewNary((*node)->type, n - 1));
  int32_t j = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (i == k) continue;
    SetObj(rest.get(), j++, DupObj(SubObj(node, i)));
  }
  return SmoothObj(rest.release());
}

// a + t, with t appended when a already is a sum.
Obj** AddTerm(Obj** a, Obj** t) {
  if (KindOf(a) == oKind::Sum) {
    InsertObj(a, (*a)->count, t);
    return a;
  }
  return nPlus(a, t);
}

// R^(1/e).
Obj** RootOf(Obj** r, Obj** e) { return nPower(r, nDiv(nOne(), DupObj(e))); }

void Replace(Obj*** slot, Obj** value) {
  DisposeObj(*slot);
  *slot = value;
}

bool BlocksFront(Obj** factor) {
  uint8_t c = GetClass(factor);
  return c == kClassOperator || c == kClassFunction;
}

// ---- signs, domains and exponents ---------------------------------------------------------------

int32_t MirrorSign(int32_t s) { return (s & kZ) | ((s & kP) ? kN : 0) | ((s & kN) ? kP : 0); }

// The signs a + b may have, from the signs of a and b.
int32_t SumSign(int32_t a, int32_t b) {
  if (!a || !b) return 0;
  int32_t out = 0;
  for (int32_t x : {kP, kZ, kN}) {
    if (!(a & x)) continue;
    for (int32_t y : {kP, kZ, kN}) {
      if (!(b & y)) continue;
      if (x == kZ) out |= y;
      else if (y == kZ || x == y) out |= x;
      else out |= kReal;
    }
  }
  return out;
}

int32_t ProductSign(int32_t a, int32_t b) {
  if (!a || !b) return 0;
  int32_t out = (a | b) & kZ;
  if (((a & kP) && (b & kP)) || ((a & kN) && (b & kN))) out |= kP;
  if (((a & kP) && (b & kN)) || ((a & kN) && (b & kP))) out |= kN;
  return out;
}

// An exponent read as an exact fraction p/q (q > 0, in lowest terms), or as a real constant.
struct Exponent {
  bool rational = false, real = false;
  int64_t p = 0, q = 1;
  double value = 0;
};

bool Reduce(int64_t p, int64_t q, Exponent* out) {
  if (q == 0) return false;
  if (q < 0) {
    p = -p;
    q = -q;
  }
  int64_t g = std::gcd(p < 0 ? -p : p, q);
  if (g > 1) {
    p /= g;
    q /= g;
  }
  if (p > INT32_MAX || p < -INT32_MAX || q > INT32_MAX) return false;
  out->rational = out->real = true;
  out->p = p;
  out->q = q;
  out->value = static_cast<double>(p) / static_cast<double>(q);
  return true;
}

bool ExactRatio(Obj** e, Exponent* out) {
  oCheckStack();
  switch (static_cast<oKind>(KindOf(e))) {
    case oKind::Integer: case oKind::NumberText: return IsIntNode(e) && Reduce(GetInt(e), 1, out);
    case oKind::Parens: return ExactRatio(Kid(e, 0), out);
    case oKind::Negate:
      if ((*e)->count != 1 || !ExactRatio(Kid(e, 0), out)) return false;
      out->p = -out->p;
      out->value = -out->value;
      return true;
    case oKind::Quotient: {
      Exponent a, b;
      if ((*e)->count != 2 || !ExactRatio(Kid(e, 0), &a) || !ExactRatio(Kid(e, 1), &b) || b.p == 0) return false;
      return Reduce(a.p * b.q, a.q * b.p, out);
    }
    default: return false;
  }
}

// The exponent e: exact when written as integers, else its value when it is a real constant,
// read as a fraction when it is one with a small denominator (0.5 is 1/2).
Exponent ReadExponent(Obj** e) {
  Exponent out;
  if (!e || ExactRatio(e, &out)) return out;
  int16_t err = oCatchError([&] {
    if (!IsConstant(e, nullptr) || GetClass(e) == kClassMatrix) return;
    cx v = CalcToComplex(e);
    if (!std::isfinite(v.re) || v.im != 0) return;
    out.real = true;
    out.value = v.re;
    for (int64_t q = 1; q <= 5040; ++q) {
      if (5040 % q != 0) continue;
      double p = std::nearbyint(v.re * static_cast<double>(q));
      if (std::fabs(v.re * static_cast<double>(q) - p) <= 1e-12 * std::max(1.0, std::fabs(p)) &&
          std::fabs(p) < 1e9) {
        Reduce(static_cast<int64_t>(p), q, &out);
        return;
      }
    }
  });
  if (err) {
    oDropError();
    out = Exponent{};
  }
  return out;
}

// What kind of map b -> b^e is, over the reals: odd (one-to-one on the whole line), an even
// power (|b|^e), or an even root (b >= 0 only, never negative).
struct Shape {
  enum Kind : uint8_t { kNone, kOdd, kEvenPower, kEvenRoot } kind = kNone;
  bool negative = false;  // e < 0: decreasing, and 0 has no value
  int64_t p = 0, q = 1;   // e = p/q when exact
};

Shape ShapeOf(const Exponent& x) {
  Shape s;
  if (x.rational) {
    if (x.p == 0) return s;
    s.p = x.p;
    s.q = x.q;
    s.negative = x.p < 0;
    int64_t ap = x.p < 0 ? -x.p : x.p;
    s.kind = x.q % 2 == 0 ? Shape::kEvenRoot : (ap % 2 == 0 ? Shape::kEvenPower : Shape::kOdd);
    return s;
  }
  // An irrational power is real only for b >= 0, like an even root.
  if (x.real && x.value != 0 && std::isfinite(x.value)) {
    s.kind = Shape::kEvenRoot;
    s.negative = x.value < 0;
    s.p = 0;
  }
  return s;
}

// The root of a given index as a power: index a/b is the exponent b/a.
Shape RootShape(Obj** index) {
  Exponent x = ReadExponent(index);
  if (x.rational) {
    Exponent inv;
    if (x.p == 0 || !Reduce(x.q, x.p, &inv)) return Shape{};
    return ShapeOf(inv);
  }
  if (x.real && x.value != 0) {
    x.value = 1 / x.value;
    return ShapeOf(x);
  }
  return Shape{};
}

int32_t PowerSign(int32_t b, const Shape& s) {
  if (!b) return 0;
  switch (s.kind) {
    case Shape::kEvenPower: {
      int32_t out = (b & (kP | kN)) ? kP : 0;
      if ((b & kZ) && !s.negative) out |= kZ;
      return out;
    }
    case Shape::kEvenRoot: {
      int32_t out = (b & kP) ? kP : 0;
      if ((b & kZ) && !s.negative) out |= kZ;
      return out;
    }
    case Shape::kOdd: return s.negative ? b & ~kZ : b;
    case Shape::kNone: break;
  }
  return b == kP ? kP : kReal;
}

int32_t ConstantSign(Obj** e, bool* known) {
  int32_t out = kReal;
  *known = false;
  int16_t err = oCatchError([&] {
    if (!IsConstant(e, nullptr) || GetClass(e) == kClassMatrix) return;
    cx v = CalcToComplex(e);
    *known = true;
    if (!std::isfinite(v.re) || !std::isfinite(v.im)) {
      out = 0;
      return;
    }
    // A part below rounding noise is taken as possibly zero, so that a value that is exactly 0
    // but computed as -4e-16 never makes a case impossible.
    if (std::fabs(v.im) > 1e-12 * std::max(1.0, std::fabs(v.re))) {
      out = 0;
      return;
    }
    if (std::fabs(v.re) <= 1e-12) out = kZ | (v.re > 0 ? kP : (v.re < 0 ? kN : 0));
    else out = v.re > 0 ? kP : kN;
  });
  if (err) {
    oDropError();
    *known = false;
    out = kReal;
  }
  return out;
}

}  // namespace

namespace {

using Known = std::vector<std::pair<Obj**, int32_t>>;

int32_t SignOf(Obj** e, const Known* facts);

// What the assumptions say about the sign of e itself.
int32_t Assumed(Obj** e, const Known* facts) {
  int32_t s = kReal;
  if (facts)
    for (const auto& [what, sign] : *facts)
      if (Equivalent(what, e)) s &= sign;
  return s;
}

int32_t StructuralSign(Obj** e, const Known* facts) {
  auto sign = [facts](Obj** x) { return SignOf(x, facts); };
  switch (static_cast<oKind>(KindOf(e))) {
    case oKind::VarRef: {
      if (PredefID(e) > 0) return kReal;
      int32_t f = Possible(e);
      return f & kReal ? f & kReal : kReal;
    }
    case oKind::Parens: return sign(Kid(e, 0));
    case oKind::Negate: return (*e)->count == 1 ? MirrorSign(sign(Kid(e, 0))) : kReal;
    case oKind::Sum: {
      int32_t s = kZ;
      for (int32_t i = 0; i < (*e)->count; ++i) s = SumSign(s, sign(Kid(e, i)));
      return s;
    }
    case oKind::Product: {
      if (GetClass(e) == kClassMatrix) return kReal;
      int32_t s = kP;
      for (int32_t i = 0; i < (*e)->count; ++i) s = ProductSign(s, sign(Kid(e, i)));
      return s;
    }
    case oKind::Quotient: {
      int32_t d = sign(Kid(e, 1)) & ~kZ;
      return d ? ProductSign(sign(Kid(e, 0)), d) : 0;
    }
    case oKind::Power: return PowerSign(sign(Kid(e, 0)), ShapeOf(ReadExponent(Kid(e, 1))));
    case oKind::SquareRoot: return PowerSign(sign(Kid(e, 0)), Shape{Shape::kEvenRoot, false, 1, 2});
    case oKind::Root: return PowerSign(sign(Kid(e, 0)), RootShape(Kid(e, 1)));
    case oKind::Abs: {
      int32_t s = sign(Kid(e, 0));
      return (s & (kP | kN) ? kP : 0) | (s & kZ);
    }
    case oKind::Call: {
      int32_t a = sign(Kid(e, 1));
      if (!a) return 0;
      int32_t id = PredefID(Kid(e, 0));
      return id == kPredefExp || id == 289 ? kP : kReal;
    }
    default: return kReal;
  }
}

int32_t SignOf(Obj** e, const Known* facts) {
  if (!e) return kReal;
  oCheckStack();
  bool known = false;
  int32_t c = ConstantSign(e, &known);
  if (known) return c;
  int32_t s = StructuralSign(e, facts);
  // An assumption may narrow it, never widen it; one that leaves nothing (the case cannot
  // hold) leaves the structure's answer.
  int32_t a = s & Assumed(e, facts);
  return a ? a : s;
}

}  // namespace

int32_t RealSign(Obj** e) { return SignOf(e, nullptr); }

bool DefinedForAllReals(Obj** e) {
  if (!e) return false;
  oCheckStack();
  auto all = [&] {
    for (int32_t i = 0; i < (*e)->count; ++i)
      if (!DefinedForAllReals(Kid(e, i))) return false;
    return true;
  };
  switch (static_cast<oKind>(KindOf(e))) {
    case oKind::Integer: case oKind::Real: case oKind::NumberText: return true;
    case oKind::VarRef: {
      int32_t id = PredefID(e);
      return id == 0 || id == kPredefPi || id == kPredefE;
    }
    case oKind::Sum: case oKind::Product: case oKind::Negate: case oKind::Parens: return all();
    case oKind::Quotient: return all() && !(RealSign(Kid(e, 1)) & kZ) && RealSign(Kid(e, 1));
    case oKind::Power: {
      if (!all()) return false;
      Exponent x = ReadExponent(Kid(e, 1));
      int32_t b = RealSign(Kid(e, 0));
      if (x.rational && x.q == 1 && x.p >= 0) return true;
      Shape s = ShapeOf(x);
      if (s.kind == Shape::kOdd || s.kind == Shape::kEvenPower) return !s.negative || !(b & kZ);
      if (s.kind == Shape::kEvenRoot) return !(b & kN) && (!s.negative || !(b & kZ));
      return b == kP;
    }
    case oKind::SquareRoot: return all() && !(RealSign(Kid(e, 0)) & kN);
    case oKind::Root: {
      if (!all()) return false;
      Shape s = RootShape(Kid(e, 1));
      int32_t b = RealSign(Kid(e, 0));
      if (s.kind == Shape::kOdd) return !s.negative || !(b & kZ);
      return s.kind == Shape::kEvenRoot && !(b & kN) && (!s.negative || !(b & kZ));
    }
    case oKind::Abs: return all();
    case oKind::Call: {
      if (!DefinedForAllReals(Kid(e, 1))) return false;
      switch (PredefID(Kid(e, 0))) {
        case 256: case 257: case 274: case 288: case 289: case 290: case 291: case 304: return true;
        default: return false;
      }
    }
    default: return false;
  }
}

namespace {

// Whether a value of the signs s meets "R >= 0" (strict: "R > 0"): 1 always, 0 never, -1 when
// it depends on the names.
int32_t Meets(int32_t s, bool strict) {
  int32_t ok = strict ? kP : (kP | kZ);
  if (!s || !(s & ok)) return 0;
  return (s & ~ok) ? -1 : 1;
}

// ---- plans: what each case of a level does -----------------------------------------------------

// The sign of e as far as the case's assumptions tell.
int32_t Sign(oUnwrapState* st, Obj** e) { return SignOf(e, &st->known); }

// The signs the assumptions "E r 0" (or "0 r E") of a case give E.
void Learn(Known& facts, const std::vector<oUnwrapState::Level>& levels) {
  facts.clear();
  for (const auto& level : levels) {
    for (Obj** a : level.assumptions) {
      uint8_t r = KindOf(a);
      Obj** e = nullptr;
      if (!Kid(a, 0) || !Kid(a, 1)) continue;
      if (IsZero(Kid(a, 1))) e = Kid(a, 0);
      else if (IsZero(Kid(a, 0))) {
        e = Kid(a, 1);
        r = MirrorRelation(r);
      }
      if (!e) continue;
      int32_t sign = r == oKind::Greater ? kP : r == oKind::Less ? kN : r == oKind::GreaterEqual ? kP | kZ : r == oKind::LessEqual ? kN | kZ : r == oKind::Equal ? kZ : r == oKind::NotEqual ? kP | kN : kReal;
      facts.emplace_back(e, sign);
    }
  }
}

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

// ---- the frontier ----------------------------------------------------------------------------

using Case = oUnwrapState::Case;

Obj** TwinIn(Obj** root, Obj** node, Obj** copy) {
  if (node == root) return copy;
  Obj** p = TwinIn(root, (*node)->parent, copy);
  return p ? Kid(p, (*node)->index) : nullptr;
}

// A copy of a case, with copies of its relations and assumptions.
Case CopyCase(const Case& from) {
  Case c;
  c.path = from.path;
  c.conjDone = from.conjDone;
  c.status = from.status;
  for (Obj** r : from.conj) c.conj.push_back(DupObj(r));
  for (const auto& level : from.levels) {
    oUnwrapState::Level copy{level.c, level.n, {}};
    for (Obj** a : level.assumptions) copy.assumptions.push_back(DupObj(a));
    c.levels.push_back(std::move(copy));
  }
  return c;
}

std::vector<Obj**> TakeAssumptions(oUnwrapState& st) {
  std::vector<Obj**> out = std::move(st.assumptions);
  st.assumptions.clear();
  return out;
}

// A theory around statement (or one around that) already assumes a: the case theory the step
// made when it was first taken, holding what the replay would assume again.
bool AssumedAround(Obj** statement, Obj** a) {
  for (Obj** t = statement ? (*statement)->parent : nullptr; t && IsTheory(t); t = (*t)->parent) {
    for (int32_t i = FirstProp(t); i < (*t)->count; ++i) {
      Obj** s = SubObj(t, i);
      if (s && (*s)->type == oKind::Assumption && (*s)->count > 0 && Equivalent(SubObj(s, 0), a)) return true;
    }
  }
  return false;
}

// Performs case c of the level on relation j of case i; returns how many relations now stand
// in its place (2 when it became two that hold together).
size_t UnWrapOne(oUnwrapState& st, size_t i, size_t j, int32_t c, int32_t k) {
  Obj** rel = st.frontier[i].conj[j];
  // The sides are handed to the handler, which keeps both valid trees on every exit; an error
  // puts back what it had then.
  Obj** L = TakeObj(rel, 0);
  Obj** R = TakeObj(rel, 1);
  uint8_t flip = 0, two = 0;
  int32_t cc = c;
  st.caseDone = false;
  st.newKind = 0;
  int16_t err = oCatchError([&] { CallHandler(st, &L, &R, k, kUnwrapPerform, &cc, &flip, (*rel)->type, &two); });
  SetObj(rel, 0, L);
  SetObj(rel, 1, R);
  if (err) oError(err);
  Case& kase = st.frontier[i];
  if (st.caseDone) kase.conjDone[j] = 1;
  if (two) {
    // lower r kept and kept r upper: the lower one turned round, so that both keep the part on
    // the left for the levels below.
    Obj** lower = TakeObj(rel, 0);
    Obj** upper = TakeObj(rel, 1);
    DisposeObj(rel);
    FlipRelational(lower);
    kase.conj[j] = lower;
    kase.conj.insert(kase.conj.begin() + static_cast<std::ptrdiff_t>(j) + 1, upper);
    kase.conjDone.insert(kase.conjDone.begin() + static_cast<std::ptrdiff_t>(j) + 1, kase.conjDone[j]);
    return 2;
  }
  if (st.newKind) (*rel)->type = st.newKind;
  else if (flip) (*rel)->type = MirrorRelation((*rel)->type);
  return 1;
}

using Work = std::deque<std::pair<size_t, size_t>>;

// Splits case i at its relation j into n cases: the copies first (each set up with its
// assumptions and queued for the relations after j), then case 0 in place.
size_t Split(oUnwrapState& st, size_t i, size_t j, int32_t k, int32_t n, Work& work) {
  if (st.frontier[i].path.size() >= static_cast<size_t>(kMaxCaseLevels) + 1) {
    st.error = kErrTooManyCases;
    return 1;
  }
  auto setUp = [&](int32_t c) {
    Obj** rel = st.frontier[i].conj[j];
    Obj** L = SubObj(rel, 0);
    Obj** R = SubObj(rel, 1);
    uint8_t flip = 0, two = 0;
    int32_t cc = c;
    // Counting and case set-up only read the sides.
    CallHandler(st, &L, &R, k, kUnwrapSetUp, &cc, &flip, (*rel)->type, &two);
    return TakeAssumptions(st);
  };
  for (int32_t c = 1; c < n; ++c) {
    if (st.frontier.size() >= static_cast<size_t>(kMaxCases)) {
      st.error = kErrTooManyCases;
      break;
    }
    Case copy = CopyCase(st.frontier[i]);
    copy.levels.push_back({c, n, setUp(c)});
    copy.path.insert(copy.path.begin(), {c, n});
    st.frontier.push_back(std::move(copy));
    size_t at = st.frontier.size() - 1;
    size_t advance = UnWrapOne(st, at, j, c, k);
    work.emplace_back(at, j + advance);
  }
  if (st.error) return 1;
  st.frontier[i].levels.push_back({0, n, setUp(0)});
  st.frontier[i].path.insert(st.frontier[i].path.begin(), {0, n});
  return UnWrapOne(st, i, j, 0, k);
}

// Undoes the level whose kept child has index k on relation j of case i; returns how far the
// relation index moves on.
size_t UnWrapConjunct(oUnwrapState& st, size_t i, size_t j, int32_t k, Work& work) {
  Obj** rel = st.frontier[i].conj[j];
  uint8_t r = (*rel)->type;
  int32_t n = 0;
  uint8_t flip = 0, two = 0;
  st.ResetLevel();
  Learn(st.known, st.frontier[i].levels);
  {
    Obj** L = SubObj(rel, 0);
    Obj** R = SubObj(rel, 1);
    CallHandler(st, &L, &R, k, kUnwrapCount, &n, &flip, r, &two);
  }
  if (flip) (*rel)->type = MirrorRelation(r);
  Case& kase = st.frontier[i];
  if (st.noSolution) {
    kase.status = Status::kNoSolution;
    return 1;
  }
  if (st.everyValue) {
    // A relation that always holds adds nothing to the others it holds together with.
    if (kase.conj.size() > 1) {
      DisposeObj(rel);
      kase.conj.erase(kase.conj.begin() + static_cast<std::ptrdiff_t>(j));
      kase.conjDone.erase(kase.conjDone.begin() + static_cast<std::ptrdiff_t>(j));
      return 0;
    }
    kase.status = Status::kEveryValue;
    return 1;
  }
  if (n == 0) {
    // Nothing to undo here: the relation stays as it is, also for the levels below.
    kase.conjDone[j] = 1;
    return 1;
  }
  if (st.replaying && n > 1) {
    if (st.replayNext >= st.replayPath.size()) ErrorNObj(kErrReplayNewCases, SubObj(rel, 0));
    auto [c, m] = st.replayPath[st.replayNext++];
    if (c >= n) ErrorNObj(kErrReplayCaseGone, SubObj(rel, 0));
    if (m != n && c == m - 1 && c > 0) ErrorNObj(kErrReplayCaseCount, SubObj(rel, 0));
    return UnWrapOne(st, i, j, c, k);
  }
  if (n == 1) {
    if (st.assumeAlone) {
      Obj** L = SubObj(rel, 0);
      Obj** R = SubObj(rel, 1);
      int32_t c0 = 0;
      CallHandler(st, &L, &R, k, kUnwrapSetUp, &c0, &flip, (*rel)->type, &two);
      std::vector<Obj**> as = TakeAssumptions(st);
      if (st.replaying) {
        // A replay finds its case theory made already, assuming what the step assumed. An
        // assumption no theory around the conclusion holds is a case the step did not make:
        // the conclusion without it would claim more than follows.
        const bool held = std::all_of(as.begin(), as.end(), [](Obj** a) { return AssumedAround(TheConclusion, a); });
        DisposeDetached(as);
        if (!held) ErrorNObj(kErrReplayNewCases, SubObj(rel, 0));
      } else {
        st.frontier[i].levels.push_back({0, 1, std::move(as)});
      }
    }
    return UnWrapOne(st, i, j, 0, k);
  }
  return Split(st, i, j, k, n, work);
}

void UnWrapFrontier(oUnwrapState& st, int32_t k) {
  Work work;
  for (size_t i = 0; i < st.frontier.size(); ++i) work.emplace_back(i, 0);
  while (!work.empty() && !st.error) {
    auto [i, j] = work.front();
    work.pop_front();
    while (!st.error) {
      const Case& kase = st.frontier[i];
      if (kase.status != Status::kOpen || j >= kase.conj.size()) break;
      if (kase.conjDone[j] || !IsUnwrapRelation(kase.conj[j])) {
        ++j;
        continue;
      }
      j += UnWrapConjunct(st, i, j, k, work);
    }
  }
}

// Undoes the levels from the top of the left side down to the one whose kept child is part
// (with null: the quadratic pair's sum), on every case of the frontier.
void UnWrapLeft(oUnwrapState& st, Obj** part, bool final) {
  oCheckStack();
  Obj** P;
  int32_t k;
  if (!part) {
    P = st.qsum;
    k = kKeepQuadratic;
  } else {
    P = (*part)->parent;
    k = (*part)->index;
  }
  if (!P) return;
  if (!IsUnwrapRelation((*P)->parent)) {
    UnWrapLeft(st, P, false);
    if (st.error) return;
  }
  st.finalLevel = final;
  UnWrapFrontier(st, k);
}

bool OnRightSide(Obj** part, Obj** rel) {
  Obj** p = part;
  while ((*p)->parent != rel) p = (*p)->parent;
  return (*p)->index == 1;
}

// Move Over of node e whose parent p is its relation or the relation's left side; the frontier
// is the one case holding that relation.
void MoveOne(oUnwrapState& st, Obj** e) {
  Obj** p = (*e)->parent;
  Obj** rel = IsUnwrapRelation(p) ? p : (*p)->parent;
  if (p == rel) {
    Obj** whole = TakeObj(rel, 0);
    SetObj(rel, 0, nZero());
    SetObj(rel, 1, nMinus(TakeObj(rel, 1), whole));
    return;
  }
  uint8_t kind = (*p)->type;
  int32_t at = (*e)->index;
  if (kind == oKind::Quotient) {
    if (at == 0) {
      UnWrapLeft(st, SubObj(p, 1), true);
      if ((*rel)->type == oKind::Equal && st.frontier.size() == 1 && st.frontier[0].conj.size() == 1 &&
          st.frontier[0].status == Status::kOpen) {
        Obj** done = st.frontier[0].conj[0];
        for (int32_t side = 0; side < 2; ++side) {
          Obj** s = TakeObj(done, side);
          if (KindOf(s) == oKind::Quotient) {
            Obj** a = TakeObj(s, 0);
            Obj** b = TakeObj(s, 1);
            SetObj(s, 0, b);
            SetObj(s, 1, a);
            SetObj(done, side, s);
          } else {
            SetObj(done, side, nRecip(s));
          }
        }
      }
    } else {
      UnWrapLeft(st, SubObj(p, 0), true);
    }
    return;
  }
  if (ObjMap[kind - 32] & kMapBinary) {
    UnWrapLeft(st, SubObj(p, 1 - at), true);
    return;
  }
  if (ObjMap[kind - 32] & kMapUnary) {
    UnWrapLeft(st, e, true);
    return;
  }
  if (!(ObjMap[kind - 32] & kMapNary)) return;
  bool first = false;
  if (kind == oKind::Product) {
    for (int32_t j = 0; j <= at; ++j) {
      uint8_t cl = GetClass(SubObj(p, j));
      if (cl == kClassOperator || cl == kClassFunction) {
        st.error = kErrMoveBlocked;
        return;
      }
      if (cl == kClassMatrix) {
        bool endsAtE = j == at && (at == 0 || at == (*p)->count - 1);
        if (!endsAtE) {
          st.error = kErrMoveBlocked;
          return;
        }
        first = at == 0;
      }
    }
  }
  Obj** rest = Others(p, at);
  Obj** moved = DupObj(e);
  Obj** left = first ? NewBin(kind, moved, rest) : NewBin(kind, rest, moved);
  SetObj(rel, 0, left);
  UnWrapLeft(st, SubObj(left, first ? 1 : 0), true);
}

// ---- the end: the cases into the notebook -------------------------------------------------------

bool SameRelation(Obj** a, Obj** b) {
  uint8_t ka = KindOf(a), kb = KindOf(b);
  if (ka == kb && Equivalent(Kid(a, 0), Kid(b, 0)) && Equivalent(Kid(a, 1), Kid(b, 1))) return true;
  return ka == MirrorRelation(kb) && Equivalent(Kid(a, 0), Kid(b, 1)) && Equivalent(Kid(a, 1), Kid(b, 0));
}

// The case's relation: its one relation, or the product of its relations (each once, a lower
// bound written with the part on the right, so that the product reads as a chain).
Obj** CaseRelation(Case& c) {
  std::vector<Obj**> keep;
  for (Obj** r : c.conj) {
    bool met = false;
    for (Obj** k : keep) met = met || SameRelation(k, r);
    if (met) DisposeObj(r);
    else keep.push_back(r);
  }
  c.conj.clear();
  c.conjDone.clear();
  if (keep.size() == 1) return keep[0];
  Obj** product = NewNary('*', static_cast<int32_t>(keep.size()));
  for (size_t i = 0; i < keep.size(); ++i) {
    Obj** r = keep[i];
    if ((*r)->type == oKind::Greater || (*r)->type == oKind::GreaterEqual) FlipRelational(r);
    SetObj(product, static_cast<int32_t>(i), r);
  }
  return product;
}

bool HasAssumptions(const Case& c) {
  for (const auto& level : c.levels)
    if (!level.assumptions.empty()) return true;
  return false;
}

// Puts the surviving cases into the notebook: the first case's relation takes the place of the
// original one in its statement S; the others go into copies of S. Splits become case theories
// (the first in S's place, the others after it), each starting with the assumptions of its case;
// a single case with assumptions gets a case theory of its own. Every insertion and removal in
// S's theory is journalled.
class Placer {
 public:
  Placer(oUnwrapState& st, Obj** statement, Obj** rel0) : st_(st), s_(statement), rel0_(rel0) {
    for (Obj** p = rel0; p != statement; p = (*p)->parent) path_.insert(path_.begin(), (*p)->index);
  }

  void Place(std::vector<Case*> cases) {
    Group(cases, 0, nullptr);
    if (movedFrom_) _oAssertionFailure(__FILE__, __LINE__, "Placer: S not placed");
  }
  int32_t made = 0;

 private:
  // The statement for a case: S the first time, a copy after.
  Obj** StatementFor(Case& c) {
    Obj** stmt = used_ ? DupObj(s_) : s_;
    Obj** slot = rel0_;
    if (used_) {
      slot = stmt;
      for (int32_t i : path_) slot = SubObj(slot, i);
      (*stmt)->level = 0;
    }
    used_ = true;
    Obj** rel = CaseRelation(c);
    SetMe(slot, rel);
    c.relation = rel;
    if (slot == rel0_) rel0_ = rel;
    return stmt;
  }

  // Takes S out of its theory (journalled) and puts theory t in its place, S's outline level
  // going to t.
  void ReplaceS(Obj** t) {
    Obj** theory = (*s_)->parent;
    int32_t index = (*s_)->index;
    // S holds the first case still to be placed: it goes into t itself and is journalled as a
    // move once it is there, so that Undo brings back this very statement, which conclusions may
    // name. Once placed, S leaves for good.
    if (!used_ && st_.moved) {
      movedFrom_ = theory;
      movedAt_ = index;
      movedLevel_ = (*s_)->level;
    } else if (st_.deleting) {
      st_.deleting(s_);
    }
    (*t)->level = (*s_)->level;
    (*s_)->level = 0;
    TakeObj(theory, index);
    DeleteObj(theory, index, index + 1);
    InsertObj(theory, index, t);
    last_ = t;
  }
  void Journal(Obj** t) {
    ++made;
    if (st_.inserted) st_.inserted(t);
  }

  static void AddAssumptions(Obj** theory, std::vector<Obj**>& as) {
    for (Obj** a : as) AppendProp(NewAssum(a), theory);
    as.clear();
  }

  // Places cases that share their first `depth` levels, into container (null: S's theory, at
  // S's place).
  void Group(std::vector<Case*> g, size_t depth, Obj** container) {
    oCheckStack();
    Case* first = g[0];
    size_t m = depth;
    std::vector<Obj**> singles;
    while (m < first->levels.size() && first->levels[m].n == 1) {
      for (Obj** a : first->levels[m].assumptions) singles.push_back(a);
      first->levels[m].assumptions.clear();
      for (size_t i = 1; i < g.size(); ++i) {
        DisposeDetached(g[i]->levels[m].assumptions);
        g[i]->levels[m].assumptions.clear();
      }
      ++m;
    }
    if (!container && !singles.empty()) {
      Obj** t = NewTheory();
      AddAssumptions(t, singles);
      ReplaceS(t);
      Rest(g, m, t);
      Journal(t);
      return;
    }
    if (container) AddAssumptions(container, singles);
    Rest(g, m, container);
  }

  void Rest(std::vector<Case*> g, size_t m, Obj** container) {
    // Cases whose levels end here (every case but one only when a split stopped early) are
    // placed as they are.
    std::vector<Case*> more;
    for (Case* c : g) {
      if (m < c->levels.size()) {
        more.push_back(c);
        continue;
      }
      Obj** stmt = StatementFor(*c);
      if (container) {
        AppendProp(stmt, container);
        if (stmt == s_ && movedFrom_) {
          st_.moved(s_, movedFrom_, movedAt_, movedLevel_);
          movedFrom_ = nullptr;
        }
      } else if (stmt != s_) {
        Obj** after = last_ ? last_ : s_;
        InsertObj((*after)->parent, (*after)->index + 1, stmt);
        last_ = stmt;
        Journal(stmt);
      }
    }
    if (more.empty()) return;
    g = std::move(more);
    // A split: the cases in order of their number at this level.
    std::stable_sort(g.begin(), g.end(), [m](Case* a, Case* b) { return a->levels[m].c < b->levels[m].c; });
    std::vector<std::vector<Case*>> subs;
    for (Case* c : g) {
      if (subs.empty() || subs.back()[0]->levels[m].c != c->levels[m].c) subs.emplace_back();
      subs.back().push_back(c);
    }
    if (subs.size() == 1 && subs[0][0]->levels[m].assumptions.empty()) return Group(subs[0], m + 1, container);
    bool firstTheory = true;
    for (auto& sub : subs) {
      Obj** t = NewTheory();
      (*t)->level = firstTheory ? 0 : kInlineLevel;
      AddAssumptions(t, sub[0]->levels[m].assumptions);
      for (size_t i = 1; i < sub.size(); ++i) {
        DisposeDetached(sub[i]->levels[m].assumptions);
        sub[i]->levels[m].assumptions.clear();
      }
      if (container) {
        Group(sub, m + 1, t);
        AppendProp(t, container);
      } else if (firstTheory) {
        ReplaceS(t);
        Group(sub, m + 1, t);
        Journal(t);
      } else {
        (*t)->level = kInlineLevel;
        Obj** theory = (*last_)->parent;
        Group(sub, m + 1, t);
        InsertObj(theory, (*last_)->index + 1, t);
        last_ = t;
        Journal(t);
      }
      firstTheory = false;
    }
  }

  oUnwrapState& st_;
  Obj** s_;
  Obj** rel0_;
  std::vector<int32_t> path_;
  bool used_ = false;
  Obj** last_ = nullptr;
  // Where S was before ReplaceS, until S is placed in the case theory.
  Obj** movedFrom_ = nullptr;
  int32_t movedAt_ = 0;
  uint8_t movedLevel_ = 0;
};

// Ends the unwrapping of the relation rel0 (its working copy unwrapped in st's frontier): drops
// the cases without solution and puts the others into the notebook, or leaves rel0 as it was
// when nothing is left or the relation holds for every value.
void Finish(oUnwrapState& st, Obj** rel0) {
  std::vector<Case*> alive;
  for (Case& c : st.frontier) {
    if (c.status == Status::kNoSolution) oUnwrapState::DropCase(c);
    else alive.push_back(&c);
  }
  if (alive.empty()) {
    st.outcome = oUnwrapState::Outcome::kNoSolution;
    st.frontier.clear();
    return;
  }
  if (alive.size() == 1 && alive[0]->status == Status::kEveryValue && !HasAssumptions(*alive[0])) {
    st.outcome = oUnwrapState::Outcome::kEveryValue;
    oUnwrapState::DropCase(*alive[0]);
    st.frontier.clear();
    return;
  }
  st.outcome = oUnwrapState::Outcome::kCases;
  Obj** s = GetObjProp(rel0);
  if (st.replaying || !s || !(*s)->parent) {
    // Without a theory to split in, the first case alone.
    for (size_t i = 1; i < alive.size(); ++i) oUnwrapState::DropCase(*alive[i]);
    // (erase, not resize: GCC's -O3 array-bounds check misreads the resize's growing path)
    alive.erase(alive.begin() + 1, alive.end());
    for (auto& level : alive[0]->levels) {
      DisposeDetached(level.assumptions);
      level.assumptions.clear();
    }
    alive[0]->levels.clear();
    Obj** rel = CaseRelation(*alive[0]);
    SetMe(rel0, rel);
    alive[0]->relation = rel;
  } else {
    Placer placer(st, s, rel0);
    placer.Place(alive);
    st.madeTheories = placer.made;
  }
  std::vector<Case> kept;
  for (Case* c : alive) kept.push_back(std::move(*c));
  st.frontier = std::move(kept);
}

}  // namespace

// ---- public --------------------------------------------------------------------------------------

oUnwrapState::~oUnwrapState() {
  for (Case& c : frontier) DropCase(c);
  DisposeObjQuiet(qvar);
  for (Obj** a : assumptions) DisposeObjQuiet(a);
}

void oUnwrapState::DropCase(Case& c) {
  for (Obj** r : c.conj) DisposeObjQuiet(r);
  c.conj.clear();
  c.conjDone.clear();
  for (auto& level : c.levels) {
    for (Obj** a : level.assumptions) DisposeObjQuiet(a);
    level.assumptions.clear();
  }
}

void oUnwrapState::ResetLevel() {
  otherFlags = kMayAnything;
  plan.clear();
  noSolution = everyValue = assumeAlone = caseDone = false;
  newKind = 0;
  for (Obj** a : assumptions) DisposeObjQuiet(a);
  assumptions.clear();
}
int32_t Possible(Obj** e) {
  oCheckStack();
  int32_t flags = kMayAnything;
  bool done = false;
  int16_t err = oCatchError([&] {
    if (IsConstant(e, nullptr) && GetClass(e) != kClassMatrix) {
      cx v = CalcToComplex(e);
      if (v.im != 0) flags = kMayNotReal;
      else flags = v.re > 0 ? kMayPositive : (v.re == 0 ? kMayZero : kMayNegative);
      done = true;
    }
  });
  if (err) oDropError();
  if (done) return flags;
  flags = kMayAnything;
  if (KindOf(e) != oKind::VarRef || PredefID(e) > 0) return flags;
  err = oCatchError([&] {
    if (!IsKnowable(e)) return;
    Obj** lo = nullptr;
    Obj** hi = nullptr;
    uint8_t inclusive = 0;
    GetVarBounds(e, &lo, &hi, &inclusive);
    if (lo) {
      int32_t f = Possible(lo);
      if (!(f & kMayNegative)) {
        flags &= ~kMayNegative;
        if (!(f & kMayZero) || !(inclusive & 2)) flags &= ~kMayZero;
      }
    }
    if (hi) {
      int32_t f = Possible(hi);
      if (!(f & kMayPositive)) {
        flags &= ~kMayPositive;
        if (!((f & kMayZero) && (inclusive & 1))) flags &= ~kMayZero;
      }
    }
  });
  if (err) {
    oDropError();
    return kMayAnything;
  }
  return flags;
}

namespace {
int32_t ParityOfNumber(Obj** e) {
  oCheckStack();
  if (IsIntNode(e)) return (GetInt(e) % 2 == 0) ? kParityEven : kParityOdd;
  if (KindOf(e) == oKind::Quotient && (*e)->count == 2) {
    Obj** p = SubObj(e, 0);
    Obj** q = SubObj(e, 1);
    if (IsIntNode(p) && GetInt(p) % 2 == 0) return kParityEven;
    if (!IsIntNode(q)) return kParityOdd;
    return ParityOfNumber(q);
  }
  if (KindOf(e) == oKind::Negate && (*e)->count == 1) return ParityOfNumber(SubObj(e, 0));
  return -1;
}
}  // namespace

int32_t IsEven(Obj** e) {
  if (!e) return kParityUndetermined;
  bool knowable = false, constant = false;
  int16_t err = oCatchError([&] {
    knowable = KindOf(e) == oKind::VarRef && IsKnowable(e);
    constant = IsConstant(e, nullptr);
  });
  if (err) {
    oDropError();
    return kParityUndetermined;
  }
  int32_t direct = ParityOfNumber(e);
  if (direct >= 0) return direct;
  if (!knowable && !constant) return kParityUnknowable;
  if (!constant || GetClass(e) == kClassMatrix) return kParityUndetermined;
  int32_t result = kParityUndetermined;
  err = oCatchError([&] {
    H value(Calculate(DupObj(e)));
    H exact(UnCalculate(value.release()));
    int32_t p = ParityOfNumber(exact.get());
    if (p >= 0) result = p;
  });
  if (err) {
    oDropError();
    return kParityUndetermined;
  }
  return result;
}

Obj** cuberoot1(bool negative) {
  Obj** i = NewPredef(kPredefI);
  Obj** im = nTimes(i, nDiv(nSqrt(nThree()), nTwo()));
  return nPlus(nNegate(nDiv(nOne(), nTwo())), negative ? nNegate(im) : im);
}

bool IsUnwrapRelation(Obj** e) {
  uint8_t t = KindOf(e);
  return t == oKind::Less || t == oKind::Equal || t == oKind::Greater || t == oKind::LessEqual ||
         t == oKind::GreaterEqual;
}

uint8_t MirrorRelation(uint8_t kind) {
  switch (static_cast<oKind>(kind)) {
    case oKind::Less: return '>';
    case oKind::Greater: return '<';
    case oKind::LessEqual: return ']';
    case oKind::GreaterEqual: return '[';
    default: return kind;
  }
}

void FlipRelational(Obj** relation) {
  if (!IsRelational(relation)) _oAssertionFailure(__FILE__, __LINE__, "FlipRelational");
  else (*relation)->type = MirrorRelation((*relation)->type);
  Obj** a = TakeObj(relation, 0);
  Obj** b = TakeObj(relation, 1);
  SetObj(relation, 0, b);
  SetObj(relation, 1, a);
}

Obj** RelationAbove(Obj** part) {
  for (Obj** p = part ? (*part)->parent : nullptr; p; p = (*p)->parent) {
    if (ObjMap[(*p)->type - 32] & kMapStatement) return nullptr;
    if (IsUnwrapRelation(p)) return p;
  }
  return nullptr;
}

Obj** CheckWrap(oUnwrapState& st, Obj** part, Obj** second) {
  if (!part || (ObjMap[(*part)->type - 32] & kMapStatement)) return nullptr;
  // Up through parentheses that are not a call's argument parentheses.
  while ((*part)->parent && KindOf((*part)->parent) == oKind::Parens) {
    Obj** paren = (*part)->parent;
    Obj** above = (*paren)->parent;
    if (KindOf(above) == oKind::Call && (*paren)->index == 1) break;
    part = paren;
  }
  if (KindOf((*part)->parent) == oKind::Abs) {
    st.absValue = 1;
    st.qsum = part;
    return part;
  }
  if (!second) return part;
  if (ObjMap[(*second)->type - 32] & kMapStatement) return nullptr;
  // Which of the two is the base of a square. A statement as typed holds its exponent as number
  // text until it is compiled.
  auto isSquareBase = [](Obj** x) {
    Obj** p = (*x)->parent;
    if (KindOf(p) != oKind::Power || (*x)->index != 0) return false;
    Obj** e = Kid(p, 1);
    return IntIs(e, 2) || (KindOf(e) == oKind::NumberText && IsInt(e) && GetInt(e) == 2);
  };
  Obj** linear = part;
  Obj** square = second;
  if (isSquareBase(part) && !isSquareBase(second)) std::swap(linear, square);
  if (!isSquareBase(square)) return nullptr;
  if (!Equivalent(linear, square)) return nullptr;
  // Each climbs through products and negations (the square through its power first) to one sum.
  auto termOf = [](Obj** x, Obj** start) -> Obj** {
    Obj** t = start;
    (void)x;
    while ((*t)->parent && (KindOf((*t)->parent) == oKind::Product || KindOf((*t)->parent) == oKind::Negate)) t = (*t)->parent;
    return KindOf((*t)->parent) == oKind::Sum ? t : nullptr;
  };
  Obj** t1 = termOf(linear, linear);
  Obj** t2 = termOf(square, (*square)->parent);
  if (!t1 || !t2 || (*t1)->parent != (*t2)->parent || t1 == t2) return nullptr;
  st.quadratic = 1;
  st.qsum = (*t1)->parent;
  st.qpos1 = (*t1)->index;
  st.qpos2 = (*t2)->index;
  DisposeObjQuiet(st.qvar);
  st.qvar = DupObj(linear);
  return st.qsum;
}

namespace {

bool IsProductOrQuotient(Obj** x) { return KindOf(x) == oKind::Product || KindOf(x) == oKind::Quotient; }

void AppendFactor(Obj** product, Obj** factor) { InsertObj(product, (*product)->count, factor); }

}  // namespace

bool CanRearrange(Obj**& part, Obj** rel) {
  constexpr int32_t kMostRounds = 4;
  for (int32_t round = 0;; ++round) {
    Obj** p = (*part)->parent;
    if (p == rel || (*p)->parent == rel) return true;
    Obj** g = (*p)->parent;
    if (round == kMostRounds || !IsProductOrQuotient(p) || !(IsProductOrQuotient(g) || KindOf(g) == oKind::Negate))
      return false;
    // A quotient a/b becomes the product a*(1/b); a part that was b is now 1/b.
    if (KindOf(p) == oKind::Quotient) {
      const bool denominator = (*part)->index == 1;
      Obj** a = TakeObj(p, 0);
      Obj** reciprocal = nDiv(nOne(), TakeObj(p, 1));
      Obj** product = nTimes(a, reciprocal);
      SetMe(p, product);
      p = product;
      if (denominator) part = reciprocal;
    }
    if (KindOf(g) == oKind::Negate) {
      // -(P) becomes P*(-1).
      AppendFactor(p, nNegate(nOne()));
      SetMe(g, TakeMe(p));
    } else if (KindOf(g) == oKind::Quotient && (*p)->index == 1) {
      // N/P becomes (1/part)*(N/P'), the part replaced by 1 in P.
      const int32_t k = (*part)->index;
      Obj** taken = TakeObj(p, k);
      SetObj(p, k, nOne());
      Obj** reciprocal = nDiv(nOne(), taken);
      Obj** holder = NewNary('*', 2);
      Obj** quotient = RepMe(g, holder);
      SetObj(holder, 0, reciprocal);
      SetObj(holder, 1, quotient);
      part = reciprocal;
    } else if (KindOf(g) == oKind::Quotient) {
      // P/d becomes P*(1/d).
      AppendFactor(p, nDiv(nOne(), TakeObj(g, 1)));
      SetMe(g, TakeMe(p));
    } else {
      // A product takes P's factors in P's place.
      const int32_t at = (*p)->index, n = (*p)->count;
      std::vector<Obj**> factors;
      for (int32_t i = 0; i < n; ++i) factors.push_back(TakeObj(p, i));
      DeleteObj(g, at, at + 1);
      for (int32_t i = 0; i < n; ++i) InsertObj(g, at + i, factors[static_cast<size_t>(i)]);
    }
  }
}

namespace {

// Move Over on the working copy: the part climbs through one-child parents and call arguments;
// products, quotients and negations above it are flattened when they can be; else its parent
// is isolated first and, in each case, the part is moved from there.
void MoveOver(oUnwrapState& st, Obj** part, Obj** work) {
  while ((*part)->parent != work) {
    Obj** p = (*part)->parent;
    bool unary = ObjMap[(*p)->type - 32] & kMapUnary;
    bool argument = KindOf(p) == oKind::Call && (*part)->index == 1;
    if (!unary && !argument) break;
    part = p;
  }
  Obj** p = (*part)->parent;
  if (p == work || (*p)->parent == work || CanRearrange(part, work)) {
    MoveOne(st, part);
    return;
  }
  p = (*part)->parent;
  int32_t at = (*part)->index;
  uint8_t kind = (*p)->type;
  UnWrapLeft(st, p, false);
  if (st.error) return;
  std::vector<Case> pending = std::move(st.frontier);
  st.frontier.clear();
  std::vector<Case> done;
  int16_t met = 0;
  for (Case& c : pending) {
    Obj** moving = nullptr;
    if (c.status == Status::kOpen && c.conj.size() == 1 && !c.conjDone[0]) {
      Obj** left = SubObj(c.conj[0], 0);
      if (KindOf(left) == kind && at < (*left)->count) moving = SubObj(left, at);
    }
    if (!moving) {
      done.push_back(std::move(c));
      continue;
    }
    st.frontier.clear();
    st.frontier.push_back(std::move(c));
    st.error = 0;
    MoveOne(st, moving);
    if (st.error) met = st.error;
    for (Case& d : st.frontier) done.push_back(std::move(d));
    st.frontier.clear();
  }
  st.frontier = std::move(done);
  st.error = met;
}

}  // namespace

void EssentialUnWrap(oUnwrapState& st, Obj** part, bool isolate) {
  st.error = 0;
  for (Case& c : st.frontier) oUnwrapState::DropCase(c);
  st.frontier.clear();
  st.outcome = oUnwrapState::Outcome::kCases;
  st.madeTheories = 0;
  Obj** rel = RelationAbove(part);
  if (!rel) ErrorNObj(kErrNotInRelation, GetObjProp(part));
  const bool flipped = OnRightSide(part, rel);
  // The unwrapping works on a copy; the statement changes only when it is done.
  Case whole;
  whole.conj = {DupObj(rel)};
  whole.conjDone = {0};
  Obj** work = whole.conj[0];
  if (!st.replaying) whole.path = {{0, 1}};
  st.frontier.push_back(std::move(whole));
  Obj** wpart = TwinIn(rel, part, work);
  if (st.qsum) st.qsum = TwinIn(rel, st.qsum, work);
  if (flipped) FlipRelational(work);
  if (isolate) {
    if (st.quadratic) UnWrapLeft(st, nullptr, true);
    else if ((*wpart)->parent != work) UnWrapLeft(st, wpart, true);
  } else if (!st.quadratic && !st.absValue) {
    MoveOver(st, wpart, work);
    // The part moved over ends on the side it came from.
    if (flipped)
      for (Case& c : st.frontier)
        for (Obj** r : c.conj)
          if (IsRelational(r)) FlipRelational(r);
  }
  Finish(st, rel);
}

Obj** SimplifyCaseRelation(Obj** relation) {
  H rel(relation);
  bool conjunction = KindOf(relation) == oKind::Product && (*relation)->count > 1;
  for (int32_t i = 0; conjunction && i < (*relation)->count; ++i) conjunction = IsRelational(SubObj(relation, i));
  if (!conjunction) return DoAutoSimplify(rel.release());
  std::vector<Obj**> kept;
  H out(NewNary('*', 0));
  for (int32_t i = 0; i < (*relation)->count; ++i) {
    Obj** one = DoAutoSimplify(TakeObj(relation, i));
    bool met = false;
    for (int32_t j = 0; j < (*out.get())->count && !met; ++j) met = SameRelation(SubObj(out.get(), j), one);
    if (met) DisposeObj(one);
    else InsertObj(out.get(), (*out.get())->count, one);
  }
  if ((*out.get())->count == 1) return TakeObj(out.get(), 0);
  return out.release();
}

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
