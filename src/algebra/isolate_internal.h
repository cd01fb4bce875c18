// What the parts of Isolate and Move Over share: small tree helpers, the signs a value may
// have and how exponents read, and the plans of the cases of one level.
#pragma once

#include "algebra/isolate.h"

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
#include "algebra/constant_linear.h"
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

namespace isolate_detail {

using H = ObjHolder;
using Status = oUnwrapState::Status;

constexpr int32_t kP = kMayPositive, kZ = kMayZero, kN = kMayNegative, kReal = kP | kZ | kN;

inline Obj** Kid(Obj** e, int32_t i) { return e && i >= 0 && i < (*e)->count ? SubObj(e, i) : nullptr; }
inline uint8_t KindOf(Obj** e) { return e ? (*e)->type : 0; }
// An integer, also as number text not yet compiled.
inline bool IsIntNode(Obj** e) {
  return e && ((*e)->type == oKind::Integer || ((*e)->type == oKind::NumberText && IsInt(e)));
}
inline bool IntIs(Obj** e, int32_t v) { return IsIntNode(e) && GetInt(e) == v; }
inline bool Greater(uint8_t r) { return r == oKind::Greater || r == oKind::GreaterEqual; }
inline bool Less(uint8_t r) { return r == oKind::Less || r == oKind::LessEqual; }

// 1/X for a scalar, X^(-1) otherwise, so that a matrix or operator keeps its side.
inline Obj** Inverse(Obj** x) {
  uint8_t c = GetClass(x);
  if (c == kClassConstant || c == kClassVariable) return nRecip(x);
  return nPower(x, nMOne());
}

// Copies of the children of an n-ary node except child k, as one node of its kind, smoothed.
inline Obj** Others(Obj** node, int32_t k) {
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
inline Obj** AddTerm(Obj** a, Obj** t) {
  if (KindOf(a) == oKind::Sum) {
    InsertObj(a, (*a)->count, t);
    return a;
  }
  return nPlus(a, t);
}

// R^(1/e).
inline Obj** RootOf(Obj** r, Obj** e) { return nPower(r, nDiv(nOne(), DupObj(e))); }

inline void Replace(Obj*** slot, Obj** value) {
  DisposeObj(*slot);
  *slot = value;
}

inline bool BlocksFront(Obj** factor) {
  uint8_t c = GetClass(factor);
  return c == kClassOperator || c == kClassFunction;
}

// ---- signs, domains and exponents (isolate_signs.cpp) ------------------------------------------

// A sign set is kP | kZ | kN: the signs a value may have (0: no value at all).
int32_t MirrorSign(int32_t s);
// The signs a + b and a b may have, from the signs of a and b.
int32_t SumSign(int32_t a, int32_t b);
int32_t ProductSign(int32_t a, int32_t b);

// An exponent read as an exact fraction p/q (q > 0, in lowest terms), or as a real constant.
struct Exponent {
  bool rational = false, real = false;
  int64_t p = 0, q = 1;
  double value = 0;
};

bool Reduce(int64_t p, int64_t q, Exponent* out);
Exponent ReadExponent(Obj** e);

// What kind of map b -> b^e is, over the reals: odd (one-to-one on the whole line), an even
// power (|b|^e), or an even root (b >= 0 only, never negative).
struct Shape {
  enum Kind : uint8_t { kNone, kOdd, kEvenPower, kEvenRoot } kind = kNone;
  bool negative = false;  // e < 0: decreasing, and 0 has no value
  int64_t p = 0, q = 1;   // e = p/q when exact
};

Shape ShapeOf(const Exponent& x);
// The root of a given index as a power: index a/b is the exponent b/a.
Shape RootShape(Obj** index);
// The signs b^e may have, from the signs of b.
int32_t PowerSign(int32_t b, const Shape& s);
// The sign of a constant e, when it can be told (known set).
int32_t ConstantSign(Obj** e, bool* known);

// What a case's assumptions say: each expression with the signs it may have.
using Known = std::vector<std::pair<Obj**, int32_t>>;
// The signs e may have, from its structure, narrowed by facts when given.
int32_t SignOf(Obj** e, const Known* facts);
// Whether a value of the signs s meets "R >= 0" (strict: "R > 0"): 1 always, 0 never, -1 when
// it depends on the names.
int32_t Meets(int32_t s, bool strict);
// The signs the assumptions "E r 0" (or "0 r E") of a case's levels give E.
void Learn(Known& facts, const std::vector<oUnwrapState::Level>& levels);

// ---- the unwrapping handlers (isolate_handlers.cpp) --------------------------------------------

// Undoes one level by the handler of the kind of L (k: the child kept, or kKeepQuadratic).
void CallHandler(oUnwrapState& st, Obj*** L, Obj*** R, int32_t k, int32_t mode, int32_t* c, uint8_t* flip,
                 uint8_t r, uint8_t* two);

}  // namespace isolate_detail
