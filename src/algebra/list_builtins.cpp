// Built-ins on lists and shapes, the shape of a value and the variable that stops a
// calculation.
#include "algebra/list_builtins.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "algebra/algebra_hooks.h"
#include "algebra/classes.h"
#include "algebra/definitions.h"
#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/simplify.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/not_built.h"
#include "core/special_reals.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "numeric/builtin_values.h"
#include "numeric/calc_state.h"
#include "numeric/calculate.h"
#include "numeric/gamma.h"
#include "numeric/stack_arith.h"
#include "numeric/value_stack.h"

uint8_t inSolveNewton = 0;

namespace {

constexpr int16_t kErrNoListValue = 13182;

enum : int32_t {
  kPolarToRect = 128,
  kRectToPolar = 129,
  kCylToRect = 130,
  kRectToCyl = 131,
  kSphToRect = 132,
  kRectToSph = 133,
  kRows = 144,
  kSize = 145,
  kCols = 146,
  kModulo = 160,
  kMinimum = 161,
  kMaximum = 162,
  kBeta = 168,
  kNewton = 169,
  kRandom = 170,
};

int32_t ChildCount(Obj** node) { return CalcChildCount(node); }
Obj** Child(Obj** node, int32_t i) { return CalcChild(node, i); }

[[noreturn]] void NoListValue(Obj** call) { ErrorNObj(kErrNoListValue, call); }

// A variable's value for the shape and extreme built-ins: its definition (tables excluded), or
// null when it has none. A temporary value counts as a number.
Obj** ValueExpression(Obj** v, bool* numeric) {
  Obj** value = nullptr;
  uint8_t tempType = 0;
  GetVarValue(v, &value, &tempType, nullptr, nullptr, nullptr, 1, 1);
  *numeric = tempType != 0;
  return value;
}

// ---- Lists of two ----

struct Pair {
  char type;
  uint8_t data[32];
  int32_t LongAt(int32_t i) const { return GetLongAt(data + 4 * i); }
  double RealAt(int32_t i) const { return ElementAsReal(type, data + ScalarLength(type) * i); }
  cx ComplexAt(int32_t i) const { return ElementAsComplex(type, data + ScalarLength(type) * i); }
};

Pair PopPair(Obj** call) {
  CalcObj(Child(call, 1));
  uint8_t* top = GetEntry(0);
  int32_t dims[3];
  if (EntryDims(top, dims, 3) != 2 || dims[0] != 1 || dims[1] != 2) NoListValue(call);
  Pair p;
  p.type = static_cast<char>(top[0]);
  memcpy(p.data, EntryData(top), static_cast<size_t>(2 * ScalarLength(p.type)));
  PopBytes();
  return p;
}

// a mod b with the sign of b. The remainder of INT32_MIN by -1 is 0 (the C++ operator traps).
void Modulo(Obj** call) {
  Pair p = PopPair(call);
  if (p.type == '1') {
    int32_t a = p.LongAt(0), b = p.LongAt(1);
    if (b == 0) {
      PushReal(oNAN);
      return;
    }
    int32_t r = b == -1 ? 0 : a % b;
    if (((a < 0) != (b < 0)) && r != 0) r += b;
    PushInt(r);
    return;
  }
  if (p.type == '3') {
    PushReal(oNAN);
    return;
  }
  double a = p.RealAt(0), b = p.RealAt(1);
  errno = 0;
  double r = std::fmod(a, b);
  if (errno != 0) {
    PushReal(oNAN);
    return;
  }
  if (((a < 0) != (b < 0)) && r != 0) r += b;
  PushReal(r);
}

void Beta(Obj** call) {
  Pair p = PopPair(call);
  if (p.type == '1') {
    int32_t a = p.LongAt(0), b = p.LongAt(1), sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) {
      // (a-1)! (b-1)! / (a+b-1)!, exact where the factorials are.
      PushInt(a - 1);
      FactorialInt();
      PushInt(b - 1);
      FactorialInt();
      MultStack();
      PushInt(sum - 1);
      FactorialInt();
      DivStack();
      return;
    }
  }
  if (p.type == '3') {
    cx a = p.ComplexAt(0), b = p.ComplexAt(1);
    PushComplex(cDiv(cMult(cGamma(a), cGamma(b)), cGamma(cAdd(a, b))));
    return;
  }
  double a = p.RealAt(0), b = p.RealAt(1);
  PushReal(Gamma(a) * Gamma(b) / Gamma(a + b));
}

// The seed in use is the number drawn; it is replaced by the fractional part of exp(s + 9.1).
double Draw() {
  auto& seed = CalcHooks().RandomSeed;
  if (!seed) oMissingHook("CalcHooks.RandomSeed");
  double* s = seed();
  double drawn = *s;
  double whole;
  *s = std::modf(std::exp(drawn + 9.1), &whole);
  return drawn;
}

void Random(Obj** call) {
  Pair p = PopPair(call);
  if (p.type == '3') {
    cx a = p.ComplexAt(0), b = p.ComplexAt(1);
    double s1 = Draw();
    double s2 = Draw();
    PushComplex(cx{a.re + s1 * (b.re - a.re), a.im + s2 * (b.im - a.im)});
    return;
  }
  double a = p.RealAt(0), b = p.RealAt(1);
  errno = 0;
  double s = Draw();
  double r = a + s * (b - a);
  PushReal(errno != 0 ? oNAN : r);
}

// ---- Coordinates ----

void Coordinates(Obj** call, int32_t id) {
  CalcObj(Child(call, 1));
  if (id <= kRectToPolar) {
    double a, b;
    Pop2Vector(a, b);
    if (id == kPolarToRect) {
      Push2Vector(a * std::cos(b), a * std::sin(b));
    } else {
      Push2Vector(std::sqrt(a * a + b * b), std::atan2(b, a));
    }
    return;
  }
  double a, b, c;
  Pop3Vector(a, b, c);
  switch (id) {
    case kCylToRect: Push3Vector(a * std::cos(b), a * std::sin(b), c); break;
    case kRectToCyl: Push3Vector(std::sqrt(a * a + b * b), std::atan2(b, a), c); break;
    case kSphToRect:
      Push3Vector(a * std::sin(b) * std::cos(c), a * std::sin(b) * std::sin(c), a * std::cos(b));
      break;
    default:
      Push3Vector(std::sqrt(a * a + b * b + c * c), std::atan2(std::sqrt(a * a + b * b), c),
                  std::atan2(b, a));
      break;
  }
}

// ---- Shapes ----

void Shape(Obj** call, int32_t id) {
  Obj** e = Child(call, 1);
  if (e == nullptr) NoListValue(call);
  int32_t rows = -1, cols = -1;
  if (IsKnowable(e)) {
    bool numeric = false;
    Obj** value = ValueExpression(e, &numeric);
    if (numeric) {
      rows = cols = 1;
    } else if (value != nullptr) {
      GetMatDims(value, &rows, &cols);
    }
  } else {
    GetMatDims(e, &rows, &cols);
  }
  int32_t r = id == kRows ? rows : id == kCols ? cols : rows * cols;
  bool unknown = id == kRows ? rows < 0 : id == kCols ? cols < 0 : (rows < 0 || cols < 0);
  if (unknown) {
    PushReal(oNAN);
  } else {
    PushInt(r);
  }
}

// ---- Newton's method ----

Obj** Calc(Obj** e) { return Calculate(e); }

Obj** ExpandTree(Obj** e) {
  auto& expand = AlgebraHooks().Expand;
  return expand ? expand(e) : e;
}

double Newton(Obj** call) {
  Obj** argument = Child(call, 1);
  int32_t rows = 0, cols = 0;
  if (argument != nullptr && (*argument)->type == oKind::Matrix) GetDimensions(argument, &rows, &cols);
  if (rows != 1 || cols != 3) NoListValue(call);
  ObjHolder f(Calc(DupObj(Child(argument, 0))));
  ObjHolder v;
  if (Obj** first = GetAVariable(Child(argument, 0), nullptr, nullptr, 2, false)) v.reset(DupObj(first));
  if (!v) {
    f.reset(Calc(f.release()));
    if (Obj** found = GetIndepVariable(f.get())) v.reset(DupObj(found));
  }
  if (!v) ErrorNObj(kErrNoDefinition, call);
  ObjHolder x(Calc(DupObj(Child(argument, 1))));
  // The slope is the partial derivative in v itself: differentiating through a new symbol, as
  // a name without declaration, would take it for a constant.
  ObjHolder g(f.release());
  Obj** op = NewUn('p', DupObj(v.get()));
  SetDerivVariant(op, 'p');
  Obj** dg = sDerivative(nTimes(op, DupObj(g.get())));
  ObjHolder slope(Simplify(ExpandTree(Simplify(dg))));
  int32_t steps = CalcToInt(Child(argument, 2));
  auto valueAt = [&](Obj** e, double at) {
    ObjHolder point(NewReal(at));
    ObjHolder there(SubstAll(DupObj(e), v.get(), point.get()));
    return CalcToReal(there.get());
  };
  double start = CalcToReal(x.get());
  for (int32_t k = 0; k < steps; ++k) {
    double at = CalcToReal(x.get());
    ObjHolder point(NewReal(at));
    Obj** gx = SubstAll(DupObj(g.get()), v.get(), point.get());
    Obj** sx = SubstAll(DupObj(slope.get()), v.get(), point.get());
    x.reset(nMinus(NewReal(at), nDiv(gx, sx)));
    oTakeABreath();
  }
  double root = CalcToReal(x.get());
  if (steps > 0) {
    // A root: the next step would be negligible, or the value has fallen to a negligible part of
    // the value at the start (a multiple root, where the steps shrink only slowly). Anything
    // else is the last point the steps reached, not a root, and says so.
    double value = valueAt(g.get(), root);
    double next = value / valueAt(slope.get(), root);
    bool reached = std::isfinite(root) && (std::fabs(next) <= 1e-8 * std::max(1.0, std::fabs(root)) ||
                                           std::fabs(value) <= 1e-10 * std::max(1.0, std::fabs(valueAt(g.get(), start))));
    if (!reached) {
      char text[128];
      snprintf(text, sizeof text, "after %d steps from %.10g: at %.10g the function is %.3g", steps, start, root, value);
      oSetMessageArgument(kErrNewtonNoRoot, text);
      ErrorNObj(kErrNewtonNoRoot, call);
    }
  }
  return root;
}

void NewtonBuiltin(Obj** call) {
  if (inSolveNewton) {
    PushReal(1.0);
    inSolveNewton = 0;
    return;
  }
  inSolveNewton = 1;
  double r = 0;
  // The method runs calculations of its own; the enclosing one keeps its values.
  int16_t code = oCatchError([&] { KeepCalcState([&] { r = Newton(call); }); });
  inSolveNewton = 0;
  if (code != 0) oError(code);
  PushReal(r);
}

// ---- GetIndepVariable ----

// The first node inside e that is Equivalent to shown, or null.
Obj** FindIn(Obj** e, Obj** shown) {
  oCheckStack();
  if (e == nullptr) return nullptr;
  if (Equivalent(e, shown)) return e;
  if (IsLeaf(e)) return nullptr;
  for (int32_t i = 0; i < ChildCount(e); ++i)
    if (Obj** found = FindIn(Child(e, i), shown)) return found;
  return nullptr;
}

// Calculates e from scratch (through definitions or not); on an error whose shown node is
// knowable, that node's place in e.
Obj** TryCalculate(Obj** e, uint8_t thru, bool* failed) {
  ObjHolder shown;
  int16_t code = oCatchError([&] {
    StartCalc(thru);
    CalcObj(e);
  });
  *failed = code != 0;
  if (code == 0) return nullptr;
  if (ErrorObj != nullptr && IsKnowable(ErrorObj)) shown.reset(DupObj(ErrorObj));
  oDropError();
  return shown ? FindIn(e, shown.get()) : nullptr;
}

}  // namespace

double MinMax(Obj** e, int32_t id, double current) {
  if (e == nullptr) return oNAN;
  if ((*e)->type == oKind::VarRef && IsKnowable(e)) {
    bool numeric = false;
    Obj** value = ValueExpression(e, &numeric);
    if (numeric) {
      CalcObj(e);
      return PopReal();
    }
    if (value == nullptr) return oNAN;
    CalcGoDeeper(value);
    double r = MinMax(value, id, current);
    CalcComeBack();
    return r;
  }
  if (IsLeaf(e) || ChildCount(e) == 0) {
    CalcObj(e);
    if ((*e)->type == kWildcardKind) {
      ObjHolder bound(PopObj());
      return MinMax(bound.get(), id, current);
    }
    return PopReal();
  }
  int32_t n = ChildCount(e);
  for (int32_t i = 0; i < n; ++i) {
    Obj** child = Child(e, i);
    double v;
    if (child != nullptr && (*child)->type == oKind::Matrix) {
      v = MinMax(child, id, current);
    } else {
      CalcObj(child);
      v = PopReal();
    }
    if (n == 1) current = v;
    if (id == kMinimum ? v < current : v > current) current = v;
  }
  return current;
}

void EvNonScalar(Obj** call, int32_t id) {
  if (id >= kPolarToRect && id <= kRectToSph) return Coordinates(call, id);
  if (id >= 134 && id <= 143) {
    CalcObj(Child(call, 1));
    NoListValue(call);
  }
  switch (id) {
    case kRows:
    case kSize:
    case kCols:
      return Shape(call, id);
    case kModulo:
      return Modulo(call);
    case kMinimum:
    case kMaximum:
      // From the infinities, so that the minimum of [inf, inf] is inf, not the largest double.
      PushReal(MinMax(Child(call, 1), id, id == kMinimum ? oInfinity : oNegInfinity));
      return;
    case kBeta:
      return Beta(call);
    case kNewton:
      return NewtonBuiltin(call);
    case kRandom:
      return Random(call);
    default:
      NoListValue(call);
  }
}

void caFcallWithLists(Obj** call) {
  Obj** name = BindCallName(call);
  int32_t id = name != nullptr ? PredefID(name) : 0;
  if (id >= kFnListFirst && id <= kFnListLast && id != kFnInsert) return EvNonScalar(call, id);
  caFcall(call);
}

void GetMatDims(Obj** e, int32_t* rows, int32_t* cols) {
  *rows = *cols = -1;
  if (e == nullptr) return;
  auto one = [&] { *rows = *cols = 1; };
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::Factorial: case oKind::Less: case oKind::Equal: case oKind::Greater: case oKind::LessEqual:
    case oKind::NotEqual: case oKind::GreaterEqual:
    case oKind::Dot: case oKind::Integer: case oKind::NumberText: case oKind::Real: case oKind::Abs:
      return one();
    case oKind::Root: case oKind::SquareRoot: case oKind::Parens: case oKind::EvalAt: case oKind::Negate:
    case oKind::Power: case oKind::Integral:
      return GetMatDims(Child(e, 0), rows, cols);
    case oKind::Adjoint:
      return GetMatDims(Child(e, 0), cols, rows);
    case oKind::Matrix:
      GetDimensions(e, rows, cols);
      return;
    case oKind::Product: {
      // The rows of the first factor that is no scalar and the columns of the last one. A
      // column vector is no scalar, so a 2 by 3 matrix times a 3 by 1 vector is 2 by 1.
      int32_t n = ChildCount(e);
      *rows = *cols = 1;
      auto scan = [&](int32_t first, int32_t step, bool wantRows) {
        for (int32_t i = first; i >= 0 && i < n; i += step) {
          int32_t r, c;
          GetMatDims(Child(e, i), &r, &c);
          if (r < 0 || c < 0 || r != 1 || c != 1) {
            (wantRows ? *rows : *cols) = r < 0 || c < 0 ? -1 : wantRows ? r : c;
            return;
          }
        }
      };
      scan(0, 1, true);
      scan(n - 1, -1, false);
      return;
    }
    case oKind::Sum:
      for (int32_t i = 0; i < ChildCount(e); ++i) {
        int32_t r, c;
        GetMatDims(Child(e, i), &r, &c);
        if (r > *rows) *rows = r;
        if (c > *cols) *cols = c;
      }
      return;
    case oKind::Wildcard: {
      uint8_t* entry = GetCalcWild(e);
      if (entry == nullptr || EntryIsScalar(entry)) return one();
      int32_t dims[3] = {0, 0, 0};
      int32_t k = EntryDims(entry, dims, 3);
      *rows = dims[0];
      *cols = k > 1 ? dims[1] : 0;
      return;
    }
    case oKind::VarRef: {
      if (PredefID(e) != 0 || GetClass(e) <= 2) return one();
      if (!ThruVars) return;
      bool numeric = false;
      Obj** value = ValueExpression(e, &numeric);
      if (numeric) return one();
      if (value == nullptr) return;
      CalcGoDeeper(value);
      GetMatDims(value, rows, cols);
      CalcComeBack();
      return;
    }
    default:
      break;
  }
  // Anything else is tried: a trial calculation in which names without value are placeholders.
  uint8_t* level = cStackLevel;
  CalcHack = 1;
  int16_t code = oCatchError([&] {
    CalcObj(e);
    int32_t dims[3] = {0, 0, 0};
    uint8_t* top = GetEntry(0);
    int32_t k = EntryDims(top, dims, 3);
    if (k == 0) {
      *rows = *cols = 1;
    } else {
      *rows = dims[0];
      *cols = k > 1 ? dims[1] : 1;
    }
  });
  EndCalcHack();
  cStackLevel = level;
  if (code != 0) {
    oDropError();
    *rows = *cols = -1;
  }
}

Obj** GetIndepVariable(Obj** e) {
  if (e == nullptr) return nullptr;
  Obj** found = nullptr;
  Obj** savedError = ErrorObjOwned() ? nullptr : ErrorObj;
  KeepCalcState([&] {
    bool failed = false;
    found = TryCalculate(e, 1, &failed);
    if (found == nullptr && !failed) found = TryCalculate(e, 0, &failed);
  });
  if (savedError) {
    SetErrorNObj(savedError);
  } else {
    ResetErrorNObj();
  }
  return found;
}
