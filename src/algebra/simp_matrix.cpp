// Subscripts that pick elements, rows and blocks of matrices, the adjoint pushed inward, and
// conditionals that pick their first true case.
#include "algebra/simp_matrix.h"

#include <cmath>
#include <vector>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/classes.h"
#include "algebra/simp_calls.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/calc_state.h"
#include "numeric/calculate.h"
#include "numeric/value_stack.h"

namespace {

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

// Counts the cells whatever the shape, so a subscript pair passes as 1×2 or as 2×1.
int32_t Elements(Obj** m) {
  int32_t rows, cols;
  GetDimensions(m, &rows, &cols);
  return rows * cols;
}

}  // namespace

// A single index serves as both ends, so 3 gives lo = hi = 2, while 2:4 gives lo = 1 and hi = 3.
// The order of the ends is not checked: 4:2 gives lo = 3 and hi = 1, and the caller must handle
// that.
void getIndexRange(Obj** spec, int32_t max, int32_t& lo, int32_t& hi) {
  Obj** a = spec;
  Obj** b = spec;
  if (Is(spec, ':') && (*spec)->count >= 2 && SubObj(spec, 0) && SubObj(spec, 1)) {
    a = SubObj(spec, 0);
    b = SubObj(spec, 1);
  }
  // Both ends are checked before either output is written, so an error leaves lo and hi as the
  // caller set them.
  for (Obj** end : {a, b}) {
    int32_t v = CalcToInt(end);
    if (v < 1) ErrorNObj(kErrIndexBelowOne, end);
    if (v > max) ErrorNObj(kErrIndexTooLarge, end);
  }
  lo = CalcToInt(a) - 1;
  hi = CalcToInt(b) - 1;
}

void siIndex(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count < 2 || !SubObj(node, 0) || !SubObj(node, 1)) {
    *place = held.release();
    return;
  }
  SetObj(node, 0, SimpOne(TakeObj(node, 0)));
  SetObj(node, 1, SimpOne(TakeObj(node, 1)));
  Obj** b = SubObj(node, 0);
  Obj** s = SubObj(node, 1);
  auto isConstant = [](Obj** e) {
    return CallAlgebraHook(AlgebraHooks().IsConstant, "IsConstant", e, nullptr);
  };
  // The subscript must be constant because its ends are calculated to integers; a symbolic one
  // leaves the node in place with its children simplified.
  if (Is(b, 'm') && isConstant(s)) {
    int32_t rows, cols;
    GetDimensions(b, &rows, &cols);
    // The ranges start as the whole matrix, so a single subscript on a true matrix narrows only
    // the rows and keeps every column.
    int32_t r0 = 0, r1 = rows - 1, c0 = 0, c1 = cols - 1;
    bool vector = false;
    if (!Is(s, 'm')) {
      if (rows == 1 || cols == 1) {
        vector = true;
        // Here r0 and r1 become positions among all the elements, not rows, which is why the
        // vector case is built separately below.
        getIndexRange(s, rows * cols, r0, r1);
      } else {
        getIndexRange(s, rows, r0, r1);
      }
    } else if (Elements(s) == 2) {
      getIndexRange(SubObj(s, 0), rows, r0, r1);
      getIndexRange(SubObj(s, 1), cols, c0, c1);
    } else {
      ErrorNObj(kErrBadIndex, node);
    }
    // A range whose end is below its start selects nothing: the subscript stays.
    if (r1 < r0 || c1 < c0) {
      *place = held.release();
      return;
    }
    if (vector) {
      // Elements of a vector, counted along its one row or column.
      int32_t n = r1 - r0 + 1;
      if (n == 1) {
        *place = TakeObj(b, r0);
        return;
      }
      Obj** m = rows == 1 ? NewMatrix(1, n) : NewMatrix(n, 1);
      ObjHolder mHeld(m);
      for (int32_t i = 0; i < n; ++i) SetObj(m, i, TakeObj(b, r0 + i));
      *place = mHeld.release();
      return;
    }
    int32_t nr = r1 - r0 + 1, nc = c1 - c0 + 1;
    if (nr == 1 && nc == 1) {
      *place = TakeObj(b, r0 * cols + c0);
      return;
    }
    Obj** m = NewMatrix(nr, nc);
    ObjHolder mHeld(m);
    for (int32_t r = 0; r < nr; ++r) {
      // Elements lie row by row. For rows 2:3 and columns 1:2 of a 3×3 matrix, r0 = 1 and c0 = 0,
      // so places 0, 1, 2, 3 take elements 3, 4, 6, 7.
      for (int32_t c = 0; c < nc; ++c) SetObj(m, r * nc + c, TakeObj(b, (r0 + r) * cols + c0 + c));
    }
    *place = mHeld.release();
    return;
  }
  // A number is read as that multiple of the identity matrix: itself on the diagonal, zero
  // elsewhere. It has no dimensions, so the two indices are not held to a range.
  if ((IsInteger(b) || IsReal(b)) && Is(s, 'm') && isConstant(s)) {
    if (Elements(s) != 2) ErrorNObj(kErrBadIndex, node);
    int32_t i = CalcToInt(SubObj(s, 0)), j = CalcToInt(SubObj(s, 1));
    *place = i == j ? TakeObj(node, 0) : nZero();
    return;
  }
  *place = held.release();
}

namespace {

Obj** Adjoint(Obj** u) { return NewUn('a', u); }

// Each child of u replaced by one pass on its adjoint.
Obj** Distribute(Obj** u) {
  ObjHolder held(u);
  for (int32_t i = FirstSubObj(u); i < (*u)->count; ++i) {
    // The child is detached first because SimpOne consumes it even on an error; left in u, it
    // would be disposed twice.
    if (Obj** c = TakeObj(u, i)) SetObj(u, i, SimpOne(Adjoint(c)));
  }
  return held.release();
}

}  // namespace

void siAdjoint(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count < 1 || !SubObj(node, 0)) {
    *place = held.release();
    return;
  }
  ObjHolder u(SimpOne(TakeObj(node, 0)));
  held.reset();
  Obj** x = u.get();
  switch (static_cast<oKind>((*x)->type)) {
    // These kinds are returned as their own adjoint, with no wrapper.
    case oKind::Factorial: case oKind::Unknown: case oKind::Integer: case oKind::Real: case oKind::Abs:
      *place = u.release();
      return;
    case oKind::Root: case oKind::SquareRoot: case oKind::Symbol: case oKind::Sum: case oKind::Negate:
    case oKind::Quotient: case oKind::Range: case oKind::Less: case oKind::Equal:
    case oKind::Greater: case oKind::LessEqual: case oKind::GreaterEqual: case oKind::Power:
    case oKind::Cross: case oKind::Dot: case oKind::Integral: case oKind::Derivative: case oKind::Summation:
    case oKind::RangeProduct:
      *place = Distribute(u.release());
      return;
    case oKind::Product: {
      // The adjoint of a matrix product reverses its factors: A B C becomes C B A before each
      // factor gets its adjoint. All are taken out before any is put back, so none is overwritten.
      // Other products keep their order.
      if (GetClass(x) == kClassMatrix) {
        int32_t n = (*x)->count;
        std::vector<Obj**> factors;
        for (int32_t i = 0; i < n; ++i) factors.push_back(TakeObj(x, i));
        for (int32_t i = 0; i < n; ++i) SetObj(x, i, factors[n - 1 - i]);
      }
      *place = Distribute(u.release());
      return;
    }
    case oKind::Call: {
      Obj** f = (*x)->count >= 1 ? SubObj(x, 0) : nullptr;
      if (f && PredefID(f) != 0 && (*x)->count >= 2) {
        // For a predefined function the adjoint moves onto the argument, and this pass does not
        // simplify it again there.
        SetObj(x, 1, Adjoint(TakeObj(x, 1)));
        *place = u.release();
      } else {
        *place = Adjoint(u.release());
      }
      return;
    }
    // Two adjoints cancel; the inner expression is detached before its wrapper is disposed.
    case oKind::Adjoint: {
      Obj** inner = (*x)->count >= 1 ? TakeObj(x, 0) : nullptr;
      if (inner == nullptr) {
        *place = u.release();
        return;
      }
      u.reset();
      *place = inner;
      return;
    }
    case oKind::VarRef:
      // The imaginary unit changes sign, other predefined names are unchanged, and any other
      // variable keeps the adjoint around it.
      if (IsI(x)) *place = nNegate(u.release());
      else if (PredefID(x) == 0) *place = Adjoint(u.release());
      else *place = u.release();
      return;
    default:
      *place = Adjoint(u.release());
      return;
  }
}

void siConditional(Obj** node, Obj*** place) {
  ObjHolder held(node);
  Obj** m = (*node)->count >= 1 ? SubObj(node, 0) : nullptr;
  int32_t rows = 0, cols = 0;
  if (Is(m, 'm')) GetDimensions(m, &rows, &cols);
  // cols is still 0 when the child is not a matrix, so this one test rejects both a wrong kind and
  // a wrong width.
  if (cols != 2) ErrorNObj(kErrConditionalShape, node);
  int32_t chosen = -1;
  int16_t code = oCatchError([&] {
    for (int32_t r = 0; r < rows && chosen < 0; ++r) {
      StartCalc(0);
      // Each row holds a value and then its condition, so row r has its condition at 2r + 1. Rows
      // after the first true one are not calculated.
      CalcObj(SubObj(m, 2 * r + 1));
      bool truth;
      if (TopType() == '1') {
        truth = PopInt() != 0;
      } else {
        double v = PopReal();
        // NaN compares unequal to zero and would count as true. Raised inside the error frame, it
        // leaves the conditional undecided instead.
        if (std::isnan(v)) oError(kErrConditionNaN);
        truth = v != 0.0;
      }
      if (truth) chosen = r;
    }
    StartCalc(0);
  });
  // A condition that can't be calculated stops the search even if a later row is true, since an
  // earlier case might still apply.
  if (QuietFold(code) != 0) {
    // The cases are simplified out of the node: the handler owns what it is given and disposes
    // of it when an error leaves it, so the node must not hold it as well.
    Obj** cases = TakeObj(node, 0);
    siOther(cases, &cases);
    SetObj(node, 0, cases);
    *place = held.release();
    return;
  }
  if (chosen < 0) {
    *place = NewUnk();
    return;
  }
  // The chosen value is detached before the node is disposed, and only this value is simplified.
  Obj** value = TakeObj(m, 2 * chosen);
  held.reset();
  *place = SimpOne(value);
}
