// Products with operator factors, sums and products over ranges, evaluation at a point and
// numeric limits on the value stack.
#include "algebra/calc_operators.h"

#include <cmath>
#include <cstring>

#include "algebra/classes.h"
#include "algebra/definitions.h"
#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/list_builtins.h"
#include "algebra/simp_calls.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/special_reals.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/range_loop.h"
#include "expr/tree_ops.h"
#include "numeric/calc_state.h"
#include "numeric/calculate.h"
#include "numeric/stack_arith.h"
#include "numeric/value_stack.h"

namespace {

int32_t ChildCount(Obj** node) { return CalcChildCount(node); }
Obj** Child(Obj** node, int32_t i) { return CalcChild(node, i); }

// ---- Temporary values ----

// A variable's temporary state as it was before a handler gave it values of its own.
struct TempState {
  uint8_t set = 0;
  uint8_t type = 0;
  uint8_t value[16] = {};
};

TempState SaveTemp(Obj** v) {
  knowledge* k = GetVarKnowledge(v);
  TempState s;
  s.set = k->flags & kKnowTemporary;
  s.type = k->tempType;
  memcpy(s.value, k->tempValue, sizeof s.value);
  return s;
}

void RestoreTemp(Obj** v, const TempState& s) {
  knowledge* k = GetVarKnowledge(v);
  k->flags = static_cast<uint8_t>((k->flags & ~kKnowTemporary) | s.set);
  k->tempType = s.type;
  memcpy(k->tempValue, s.value, sizeof s.value);
}

// Runs work, then puts v's temporary state back as it was, whether work succeeded, failed or
// was cancelled; the error goes on afterwards.
template <class Work>
void KeepingTemp(Obj** v, Work&& work) {
  TempState saved = SaveTemp(v);
  int16_t code = oCatchError(work);
  RestoreTemp(v, saved);
  if (code != 0) oError(code);
}

bool IsClassTwoVariable(Obj** v) { return v != nullptr && IsKnowable(v) && GetClass(v) == 2; }

// ---- Products ----

// The central difference of what rest pushes, in the variable of the derivative operator op.
template <class Rest>
void EvPartial(Obj** op, Rest&& rest) {
  Obj** v = Child(op, 0);
  if (!IsClassTwoVariable(v)) ErrorNObj(kErrDerivativeVariable, v ? v : op);
  CalcObj(v);
  double x0 = PopReal();
  double h = VarDiffValue(v);
  KeepingTemp(v, [&] {
    SetTempValue(v, x0 + h / 2);
    rest();
    SetTempValue(v, x0 - h / 2);
    rest();
  });
  NegStack();
  AddStack();
  PushReal(h);
  DivStack();
}

// The values a sum or a product over a range runs through, given by the children of node from
// slot `from` on: (variable, value), (variable, low, high) or a range v = a : b. For one value
// single(v) runs with it set; otherwise looped(loop) runs on the range loop, set up at its first
// value. The loop's list is disposed and the variable's temporary state put back in any case.
template <class Single, class Looped>
void OverValues(Obj** node, int32_t from, Single&& single, Looped&& looped) {
  int32_t k = ChildCount(node) - from;
  if (k == 2) {
    Obj** v = Child(node, from);
    if (v == nullptr || !IsKnowable(v)) ErrorNObj(kErrRangeVariable, node);
    KeepingTemp(v, [&] {
      CalcObj(Child(node, from + 1));
      PopTempValue(v);
      single(v);
    });
    return;
  }
  Obj** v = k == 3 ? Child(node, from) : k == 1 ? GetRangeVar(Child(node, from)) : nullptr;
  if (k == 3 && !IsClassTwoVariable(v)) ErrorNObj(kErrRangeVariable, node);
  if (v == nullptr) ErrorNObj(k == 1 ? int16_t{kErrNoRangeVar} : int16_t{kErrCannotEvaluate}, node);
  int32_t low = 0, high = 0;
  if (k == 3) {
    CalcObj(Child(node, from + 1));
    low = PopInt();
    CalcObj(Child(node, from + 2));
    high = PopInt();
  }
  KeepingTemp(v, [&] {
    RangeLoop loop;
    int16_t code = oCatchError([&] {
      if (k == 3) {
        loop.initCalc(v, low, high);
      } else {
        loop.init(Child(node, from), 1.0, 1, 1);
      }
      looped(loop);
    });
    EndRange(&loop);
    if (code != 0) oError(code);
  });
}

// The sum of what rest pushes over the values of the summation s.
template <class Rest>
void EvSumProd(Obj** s, Rest&& rest) {
  OverValues(s, 0, [&](Obj**) { rest(); }, [&](RangeLoop& loop) {
    if (loop.last < 0) {
      PushInt(0);
      return;
    }
    rest();
    for (loop.i = 1; loop.i <= loop.last; ++loop.i) {
      loop.setCurrent();
      rest();
      AddStack();
      oTakeABreath();
    }
  });
}

bool IsDifferential(Obj** f) { return (*f)->type == 'v' && PredefID(f) == kPredefD; }

void caMult(Obj** node) { EvOpFromHere(node, 0); }

// A derivative operator of variant 117 or 118 carries its operand as second child and is the
// product of the two; any other operator, a range and a summation act only inside a product.
void caOperator(Obj** node) {
  int32_t variant = (*node)->type == 'p' ? DerivVariant(node) : 0;
  if ((variant == 117 || variant == 118) && Child(node, 1) != nullptr) {
    EvPartial(node, [&] { CalcObj(Child(node, 1)); });
    return;
  }
  ErrorNObj(kErrCannotEvaluate, node);
}

// ---- Products over ranges ----

void caPiProd(Obj** node) {
  Obj** f = Child(node, 0);
  if (f == nullptr) ErrorNObj(kErrCannotEvaluate, node);
  OverValues(node, 1, [&](Obj** v) { CalcAtValue(v, f); }, [&](RangeLoop& loop) {
    if (loop.last < 0) {
      PushInt(1);
      return;
    }
    // From the last value down, each new value the left factor: f(first) ... f(last) in that
    // order, which matters for matrices.
    for (loop.i = loop.last; loop.i >= 0; --loop.i) {
      loop.setCurrent();
      CalcObj(f);
      if (loop.i < loop.last) MultStack();
      oTakeABreath();
    }
  });
}

// ---- Evaluation at a point ----

void caEvalAt(Obj** node) {
  Obj** f = Child(node, 0);
  Obj** lower = Child(node, 1);
  Obj** upper = Child(node, 2);
  if (f == nullptr || lower == nullptr || (*lower)->type != '=' ||
      (upper != nullptr && (*upper)->type != '=')) {
    ErrorNObj(kErrEvalAtNotEquation, node);
  }
  Obj** v = Child(lower, 0);
  if (v == nullptr || !IsKnowable(v)) ErrorNObj(kErrEvalAtNotEquation, node);
  if (upper != nullptr && (Child(upper, 0) == nullptr || !Equivalent(Child(upper, 0), v)))
    ErrorNObj(kErrEvalAtNotEquation, node);
  KeepingTemp(v, [&] {
    if (upper != nullptr) {
      CalcObj(Child(upper, 1));
      PopTempValue(v);
      CalcObj(f);
    }
    CalcObj(Child(lower, 1));
    PopTempValue(v);
    CalcObj(f);
    if (upper != nullptr) {
      NegStack();
      AddStack();
    }
  });
}

// ---- Limits ----

double ValueAt(Obj** v, Obj** f, double x) {
  SetTempValue(v, x);
  CalcAtValue(v, f);
  return PopReal();
}

// The newest values of a limit's probes, newest first.
struct History {
  static constexpr int32_t kSize = 20;
  double h[kSize] = {};
  int32_t m = 0;
  void Push(double y) {
    memmove(h + 1, h, sizeof(double) * (kSize - 1));
    h[0] = y;
    if (m < kSize) ++m;
  }
};

bool NamesI(Obj** x) {
  oCheckStack();
  if (x == nullptr) return false;
  if (IsI(x)) return true;
  if (IsLeaf(x)) return false;
  for (int32_t i = 0; i < ChildCount(x); ++i)
    if (NamesI(Child(x, i))) return true;
  return false;
}

bool Within(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }

void caLimit(Obj** node) {
  Obj** v = Child(node, 0);
  Obj** target = Child(node, 1);
  Obj** f = Child(node, 2);
  int32_t direction = LimitDirection(node);
  if (v == nullptr || target == nullptr || f == nullptr ||
      (direction != '+' && direction != '-' && direction != 0 && direction != ' ')) {
    ErrorNObj(kErrCannotEvaluate, node);
  }
  // A complex point has no limit here. The point must name i: IsComplexNumber alone also takes a
  // plain real such as 0.5, whose limit is an ordinary one.
  if ((IsComplexNumber(target) && NamesI(target)) || !IsKnowable(v)) {
    CalcObj(target);
    PopBytes();
    PushReal(oNAN);
    return;
  }
  double r = 0;
  KeepingTemp(v, [&] {
    if (IsInf(target)) {
      r = ComputeLimit(v, oInfinity, 0, f, '-');
      return;
    }
    if ((*target)->type == '-' && Child(target, 0) != nullptr && IsInf(Child(target, 0))) {
      r = ComputeLimit(v, oNegInfinity, 0, f, '+');
      return;
    }
    CalcObj(target);
    double a = PopReal();
    const double h = 0.1340291204;
    if (direction == '+' || direction == '-') {
      r = ComputeLimit(v, a, h, f, direction);
    } else {
      double left = ComputeLimit(v, a, h, f, '-');
      double right = ComputeLimit(v, a, h, f, '+');
      if (std::isnan(left) || std::fabs(left) < oROUNDOFFERROR) left = 0;
      if (std::fabs(right) < oROUNDOFFERROR) right = 0;
      r = ReconcileLimits(v, f, a, left, right);
    }
    if (!std::isnan(r) && std::fabs(r) < oROUNDOFFERROR) r = 0;
  });
  PushReal(r);
}

// ---- Complex constants ----

bool ComplexLeaves(Obj** x, bool& realSeen) {
  oCheckStack();
  if (x == nullptr) return false;
  switch ((*x)->type) {
    case '+':
    case '-':
    case '/':
      for (int32_t i = 0; i < ChildCount(x); ++i)
        if (!ComplexLeaves(Child(x, i), realSeen)) return false;
      return true;
    case '*':
      return ChildCount(x) == 2 && ComplexLeaves(Child(x, 0), realSeen) &&
             ComplexLeaves(Child(x, 1), realSeen);
    case 'v':
    case '\'':
      return IsI(x);
    case 'r':
      realSeen = true;
      return true;
    case 'n':
      if (strpbrk(LeafText(x), ".")) realSeen = true;
      return true;
    default:
      return true;
  }
}

}  // namespace

double VarDiffValue(Obj** v) {
  // A variable without a declared differential gets the default one. Working out the default
  // may start calculations of its own, so the enclosing one is kept.
  double h = 0;
  uint8_t cheat = GetVarDiffCheat;
  GetVarDiffCheat = 1;
  int16_t code = oCatchError([&] {
    KeepCalcState([&] {
      GetVarDiff(v);
      h = PopReal();
    });
  });
  GetVarDiffCheat = cheat;
  if (code != 0) oError(code);
  return h;
}

void KeepTempOf(Obj** v, const std::function<void()>& work) { KeepingTemp(v, work); }

void EvOpFromHere(Obj** product, int32_t n) {
  oCheckStack();
  int32_t count = ChildCount(product);
  Obj** factor = Child(product, n);
  if (factor == nullptr) ErrorNObj(kErrCannotEvaluate, product);
  if (n >= count - 1) {
    CalcObj(factor);
    return;
  }
  auto rest = [&] { EvOpFromHere(product, n + 1); };
  if ((*factor)->type == 'p') {
    EvPartial(factor, rest);
    return;
  }
  if (IsDifferential(factor) && n == count - 2) {
    Obj** last = Child(product, n + 1);
    if (last != nullptr && IsKnowable(last)) {
      GetVarDiff(last);
      return;
    }
  }
  if ((*factor)->type == 's') {
    EvSumProd(factor, rest);
    return;
  }
  // The rest first, then this factor as the left one: matrix products keep their order.
  rest();
  CalcObj(factor);
  oTakeABreath();
  MultStack();
}

double ComputeLimit(Obj** v, double a, double h, Obj** f, int32_t side) {
  bool infinite = std::isinf(a);
  double x = a == oInfinity ? 10492842.0 : a == oNegInfinity ? -10392023.0 : side == '+' ? a + h : a - h;
  History hist;
  double y = ValueAt(v, f, x);
  hist.Push(y);
  int32_t towardZero = 0, rising = 0, falling = 0, diverging = 0;
  for (int32_t k = 0; k < 10000; ++k) {
    x = infinite ? 100 * x : (x + a) / 2;
    if ((side == '+' && x <= a) || (side == '-' && x >= a)) break;
    y = ValueAt(v, f, x);
    // A value that prints short at 14 digits and has stopped moving is taken as printed, so
    // that sin(x)/x gives 1 rather than 0.99999999999999989.
    char text[40];
    FormatReal(y, text, true, 2);
    if (strlen(text) <= 9) {
      if (Within(y, hist.h[0], 1e-5)) return StringToReal(text);
      for (int32_t j = 0; j + 3 < hist.m; ++j) {
        if (Within(hist.h[j + 1], hist.h[j], 1e-5) && Within(hist.h[j + 2], hist.h[j], 1e-5) &&
            Within(hist.h[j + 3], hist.h[j], 1e-5)) {
          return hist.h[j];
        }
      }
    }
    if (std::fabs(y) < 1e-200 || std::fabs(y) > 1e200) {
      if (towardZero > 3) return 0;
      if (rising > 0 && y > 1e50) return oInfinity;
      if (falling > 0 && y < -1e50) return oNegInfinity;
      return std::fabs(y) >= 1e-200 ? y : 0;
    }
    // The first probe's value gives way to the first round's.
    if (k == 0) {
      hist.h[0] = y;
    } else {
      hist.Push(y);
    }
    const double* H = hist.h;
    int32_t m = hist.m;
    bool diverges = false;
    for (int32_t j = 0; j <= 16 && j + 2 < m && !diverges; ++j)
      diverges = std::fabs(H[j] - H[j + 1]) > 3 * std::fabs(H[j + 1] - H[j + 2]) && H[j + 1] != H[j + 2];
    diverging = diverges ? diverging + 1 : 0;
    if (m == 1) {
      ++towardZero;
      ++rising;
    } else {
      bool small = true, up = true, down = true;
      for (int32_t i = 1; i < m; ++i) {
        small = small && std::fabs(H[i]) < 1e-20;
        up = up && H[i] > 1e50;
        down = down && H[i] < -1e50;
        for (int32_t j = i + 1; j < m; ++j) {
          small = small && std::fabs(H[i]) <= std::fabs(H[j]);
          up = up && H[i] >= H[j];
          down = down && H[i] <= H[j];
        }
      }
      towardZero += small;
      rising += up;
      falling += down;
    }
    bool settled = k <= 5;
    if (!settled) {
      settled = true;
      for (int32_t i = 0; i < 5 && settled; ++i)
        for (int32_t j = i + 1; j < 5 && settled; ++j) settled = Within(H[i], H[j], 1e-20);
    }
    if (settled) {
      if (towardZero > 5) return 0;
      if (k > 10 && rising == 0 && falling == 0) return y;
    }
    if (diverging <= 20) {
      if (towardZero > 5) return 0;
      if (rising > 5) return oInfinity;
      if (falling > 5) return oNegInfinity;
    }
  }
  double ya = ValueAt(v, f, a);
  if (ya > 1e50) return y < 0 ? oNegInfinity : ya;
  if (ya < -1e50) return y >= 0 ? oInfinity : ya;
  if (std::isnan(ya)) return y;
  return ya;
}

double ReconcileLimits(Obj** v, Obj** f, double a, double left, double right) {
  if ((left == oInfinity && right == oNegInfinity) || (left == oNegInfinity && right == oInfinity))
    return oNAN;
  if (std::isinf(left)) return left;
  if (std::isinf(right)) return right;
  if (std::fabs(left) < 0.1 && std::fabs(right) < 0.1 && ((left < 0 && right > 0) || (left > 0 && right < 0)))
    return 0;
  if (std::fabs(left - right) >= 1e-5) {
    double y = ValueAt(v, f, a);
    if (!std::isnan(y) && Within(left, y, 1e-5) && Within(right, y, 1e-5)) return y;
    return oNAN;
  }
  return (left + right) / 2;
}

bool IsComplexNumber(Obj** x) {
  bool realSeen = false;
  return ComplexLeaves(x, realSeen) && realSeen;
}

void InstallCalcOperators() {
  InitCalcMsg();
  CalcMsg.Register('*', caMult);
  CalcMsg.Register('p', caOperator);
  CalcMsg.Register('x', caPiProd);
  CalcMsg.Register(')', caEvalAt);
  CalcMsg.Register('l', caLimit);
  CalcMsg.Register(';', caFcallWithLists);
  CalcMsg.Register('j', caIntegral);
}
