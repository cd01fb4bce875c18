// Sign and domain reasoning for Isolate and Move Over: the signs a value may have, read from
// its structure and from the assumptions of a case, exponents read as exact fractions and the
// shape of a power, where an expression has a value for every real, and parity.
#include "algebra/isolate_internal.h"

namespace isolate_detail {

// ---- signs, domains and exponents ---------------------------------------------------------------

int32_t MirrorSign(int32_t s) { return (s & kZ) | ((s & kP) ? kN : 0) | ((s & kN) ? kP : 0); }

// The signs a + b may have, from the signs of a and b.
int32_t SumSign(int32_t a, int32_t b) {
  // An empty set on either side means that operand has no value, so the sum has none either.
  if (!a || !b) return 0;
  int32_t out = 0;
  // Goes through each pair of signs one from a and one from b and collects what the sum of such a
  // pair can be. For kP + kN the sizes decide, so all three signs are possible; {kP, kZ} + kP
  // stays kP.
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
  // Both sets are nonempty here, so a zero allowed on either side is enough to allow a zero
  // product. With a = kP | kZ and b = kN this gives kZ, and the pair kP, kN below adds kN.
  int32_t out = (a | b) & kZ;
  if (((a & kP) && (b & kP)) || ((a & kN) && (b & kN))) out |= kP;
  if (((a & kP) && (b & kN)) || ((a & kN) && (b & kP))) out |= kN;
  return out;
}

// Writes p/q to out in lowest terms with q > 0. On false, out is left untouched, and the callers
// rely on that to keep their defaults.
bool Reduce(int64_t p, int64_t q, Exponent* out) {
  if (q == 0) return false;
  if (q < 0) {
    p = -p;
    q = -q;
  }
  // For p = 0 the gcd is q itself, so zero is stored as 0/1.
  int64_t g = std::gcd(p < 0 ? -p : p, q);
  if (g > 1) {
    p /= g;
    q /= g;
  }
  // With both parts within 32 bits, the cross products that ExactRatio forms from two such
  // fractions fit in int64_t, and p can be negated without overflow.
  if (p > INT32_MAX || p < -INT32_MAX || q > INT32_MAX) return false;
  out->rational = out->real = true;
  out->p = p;
  out->q = q;
  out->value = static_cast<double>(p) / static_cast<double>(q);
  return true;
}

// Reads a tree made only of integers, parentheses, negations and quotients as a fraction, without
// floating point. Any other node makes the whole reading fail.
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
      // (a.p/a.q) / (b.p/b.q) by cross multiplication: (1/2)/(3/4) gives 4/6, reduced to 2/3. The
      // test above has ruled out a zero divisor.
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
    // Tries the divisors of 5040 in rising order, so the smallest fitting denominator wins: 0.75
    // fails for 1, 2 and 3 and gives p = 3 at q = 4. If none fits, out stays real but not
    // rational, and ShapeOf treats it as irrational.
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
  // The error may come after fields were set, so the result goes back to neither rational nor
  // real.
  if (err) {
    oDropError();
    out = Exponent{};
  }
  return out;
}

// An exponent of 0, or one that could not be read, keeps kNone, so callers must deal with that
// kind themselves.
Shape ShapeOf(const Exponent& x) {
  Shape s;
  if (x.rational) {
    if (x.p == 0) return s;
    s.p = x.p;
    s.q = x.q;
    s.negative = x.p < 0;
    int64_t ap = x.p < 0 ? -x.p : x.p;
    // In lowest terms an even q implies an odd p, so testing q first is unambiguous: 3/2 is an
    // even root, 2/3 an even power, 1/3 odd.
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
    // Swapping p and q inverts the index, and Reduce moves a minus sign back to the numerator:
    // index -2 becomes the exponent -1/2, a negative even root. Index 0 has no root.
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
      // Both signs of the base land on positive. Zero is kept only for a positive exponent, as 0
      // has no value under a negative one.
      int32_t out = (b & (kP | kN)) ? kP : 0;
      if ((b & kZ) && !s.negative) out |= kZ;
      return out;
    }
    case Shape::kEvenRoot: {
      // A negative base adds nothing here, so a base that can only be negative yields the empty
      // set: no real value.
      int32_t out = (b & kP) ? kP : 0;
      if ((b & kZ) && !s.negative) out |= kZ;
      return out;
    }
    case Shape::kOdd: return s.negative ? b & ~kZ : b;
    case Shape::kNone: break;
  }
  // Without a known shape, as for x^n with an unknown n, only a base that is surely positive tells
  // anything.
  return b == kP ? kP : kReal;
}

// known = true with an empty result is a real answer: the constant was computed but has no finite
// real value. When known is false the result is kReal, which narrows nothing.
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
    // A computed -4e-16 gives kZ | kN, whereas -0.5 gives just kN.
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

// What the assumptions say about the sign of e itself.
int32_t Assumed(Obj** e, const Known* facts) {
  // Facts about the same expression are intersected: e >= 0 and e <= 0 together leave kZ.
  // Contradicting facts leave 0, which SignOf handles.
  int32_t s = kReal;
  if (facts)
    for (const auto& [what, sign] : *facts)
      if (Equivalent(what, e)) s &= sign;
  return s;
}

// Children are read through SignOf, so constants and assumptions count at every depth. Operands
// are treated as independent: x^2 + 1 gives kP, since kP | kZ plus kP is kP, but x*x written as a
// product of an unrestricted x gives kReal.
int32_t StructuralSign(Obj** e, const Known* facts) {
  auto sign = [facts](Obj** x) { return SignOf(x, facts); };
  switch (static_cast<oKind>(KindOf(e))) {
    case oKind::VarRef: {
      if (PredefID(e) > 0) return kReal;
      int32_t f = Possible(e);
      // Possible may also report values that are not real. Those flags are masked off, and if no
      // real sign is left the answer falls back to kReal rather than to the empty set.
      return f & kReal ? f & kReal : kReal;
    }
    case oKind::Parens: return sign(Kid(e, 0));
    case oKind::Negate: return (*e)->count == 1 ? MirrorSign(sign(Kid(e, 0))) : kReal;
    case oKind::Sum: {
      // kZ is the neutral start for SumSign, as kP is for ProductSign in the product below.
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
      // The quotient has no value where the divisor is 0, so that sign is dropped first. A divisor
      // that can only be 0 leaves nothing, and the quotient gets the empty set.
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
      // An argument without a value leaves the call without one, even for functions whose values
      // are positive.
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
  // A constant is settled by its number, including the empty set, before structure or assumptions
  // are looked at.
  int32_t c = ConstantSign(e, &known);
  if (known) return c;
  int32_t s = StructuralSign(e, facts);
  // An assumption may narrow it, never widen it; one that leaves nothing (the case cannot
  // hold) leaves the structure's answer.
  int32_t a = s & Assumed(e, facts);
  return a ? a : s;
}

// Whether a value of the signs s meets "R >= 0" (strict: "R > 0"): 1 always, 0 never, -1 when
// it depends on the names.
int32_t Meets(int32_t s, bool strict) {
  // The empty set counts as never. For s = kP | kZ the plain test gives 1, while the strict one
  // gives -1 because zero would fail it.
  int32_t ok = strict ? kP : (kP | kZ);
  if (!s || !(s & ok)) return 0;
  return (s & ~ok) ? -1 : 1;
}

// Rebuilds facts from scratch. The entries point into the assumptions' own trees and are not
// copies, so facts must not be used once those trees are changed or disposed.
void Learn(Known& facts, const std::vector<oUnwrapState::Level>& levels) {
  facts.clear();
  for (const auto& level : levels) {
    for (Obj** a : level.assumptions) {
      uint8_t r = KindOf(a);
      Obj** e = nullptr;
      if (!Kid(a, 0) || !Kid(a, 1)) continue;
      if (IsZero(Kid(a, 1))) e = Kid(a, 0);
      else if (IsZero(Kid(a, 0))) {
        // With zero on the left the relation is turned round: 0 >= x is read as x <= 0 and gives
        // kN | kZ. An assumption with no zero side, such as x > 3, is skipped.
        e = Kid(a, 1);
        r = MirrorRelation(r);
      }
      if (!e) continue;
      int32_t sign = r == oKind::Greater        ? kP
                     : r == oKind::Less         ? kN
                     : r == oKind::GreaterEqual ? kP | kZ
                     : r == oKind::LessEqual    ? kN | kZ
                     : r == oKind::Equal        ? kZ
                     : r == oKind::NotEqual     ? kP | kN
                                                : kReal;
      facts.emplace_back(e, sign);
    }
  }
}

}  // namespace isolate_detail

using namespace isolate_detail;

int32_t RealSign(Obj** e) { return SignOf(e, nullptr); }

// Whether e has a real value whatever real values its variables take. Signs come from RealSign, so
// bounds on a variable count: the square root of x passes if x has a lower bound of 0. Node kinds
// not listed give false.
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
    // The divisor must be unable to be 0 and must also have some value, since an empty sign set
    // has no kZ bit either.
    case oKind::Quotient: return all() && !(RealSign(Kid(e, 1)) & kZ) && RealSign(Kid(e, 1));
    case oKind::Power: {
      if (!all()) return false;
      Exponent x = ReadExponent(Kid(e, 1));
      int32_t b = RealSign(Kid(e, 0));
      // Must come before the shape tests, because ShapeOf gives kNone for the exponent 0.
      if (x.rational && x.q == 1 && x.p >= 0) return true;
      Shape s = ShapeOf(x);
      if (s.kind == Shape::kOdd || s.kind == Shape::kEvenPower) return !s.negative || !(b & kZ);
      if (s.kind == Shape::kEvenRoot) return !(b & kN) && (!s.negative || !(b & kZ));
      // For an exponent of unknown shape, as in 2^x, the base has to be surely positive.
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

// Gives one flag for a constant, and for a variable the flags its bounds leave. Anything else gets
// kMayAnything. A bound is judged by calling this function on it, so symbolic bounds work too.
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
      // A lower bound that cannot be negative rules out negative values. Zero goes too, unless the
      // bound may itself be 0 and is inclusive (bit 2): x > 0 leaves no zero, x >= 0 keeps it.
      if (!(f & kMayNegative)) {
        flags &= ~kMayNegative;
        if (!(f & kMayZero) || !(inclusive & 2)) flags &= ~kMayZero;
      }
    }
    if (hi) {
      int32_t f = Possible(hi);
      // The mirror image for the upper bound, whose inclusive bit is 1.
      if (!(f & kMayPositive)) {
        flags &= ~kMayPositive;
        if (!((f & kMayZero) && (inclusive & 1))) flags &= ~kMayZero;
      }
    }
  });
  // The flags may be half narrowed when an error strikes, so the full set is returned instead.
  if (err) {
    oDropError();
    return kMayAnything;
  }
  return flags;
}

namespace {
// Returns -1 when the form gives no verdict; IsEven tests for >= 0. In a quotient an even
// numerator decides first, then the denominator: 2/3 and 1/2 are both even, 5/3 is odd.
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
  // Parity is unknowable for what is neither a constant nor a knowable variable. A knowable
  // variable is merely undetermined.
  if (!knowable && !constant) return kParityUnknowable;
  if (!constant || GetClass(e) == kClassMatrix) return kParityUndetermined;
  int32_t result = kParityUndetermined;
  err = oCatchError([&] {
    // Works on a copy, so e stays as it is. The constant is computed and turned back into exact
    // form, whose parity can then be read; without a verdict the result stays undetermined.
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
