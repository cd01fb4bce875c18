// Products with operator factors, sums and products over ranges, evaluation at a point and
// numeric limits on the value stack.
#include "algebra/calc_operators.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "algebra/classes.h"
#include "algebra/definitions.h"
#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/knowledge.h"
#include "algebra/limits.h"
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
#include "numeric/calc_notes.h"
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

bool IsDifferential(Obj** f) { return (*f)->type == oKind::VarRef && PredefID(f) == kPredefD; }

void caMult(Obj** node) { EvOpFromHere(node, 0); }

// A derivative operator of variant 117 or 118 carries its operand as second child and is the
// product of the two; any other operator, a range and a summation act only inside a product.
void caOperator(Obj** node) {
  int32_t variant = (*node)->type == oKind::Derivative ? DerivVariant(node) : 0;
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
  if (f == nullptr || lower == nullptr || (*lower)->type != oKind::Equal ||
      (upper != nullptr && (*upper)->type != oKind::Equal)) {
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

bool NamesI(Obj** x) {
  oCheckStack();
  if (x == nullptr) return false;
  if (IsI(x)) return true;
  if (IsLeaf(x)) return false;
  for (int32_t i = 0; i < ChildCount(x); ++i)
    if (NamesI(Child(x, i))) return true;
  return false;
}

// The figures of an estimated limit, for the note the Calculate command shows.
std::string EstimateText(const LimitResult& r) {
  char text[96];
  if (r.kind != LimitResult::kValue) {
    snprintf(text, sizeof text, "%s", r.kind == LimitResult::kPlusInfinity ? "grows without bound" : "falls without bound");
  } else if (r.value == 0 && r.error == 0) {
    // Every value calculated near the point was 0: there is no disagreement to bound.
    snprintf(text, sizeof text, "0, every value calculated near the point is 0");
  } else if (r.value == 0) {
    snprintf(text, sizeof text, "0, error below %.1e", r.error);
  } else {
    snprintf(text, sizeof text, "%#.*g, error below %.1e", std::max(r.digits, 1), r.value, r.error);
  }
  return text;
}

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
  int32_t side = direction == '+' || direction == '-' ? direction : 0;
  LimitResult r;
  KeepingTemp(v, [&] {
    r = ExactLimit(v, target, f, side);
    if (r.kind != LimitResult::kUnknown && r.kind != LimitResult::kUndefined) return;
    double a;
    if (IsInf(target)) {
      a = oInfinity;
    } else if ((*target)->type == oKind::Negate && Child(target, 0) != nullptr && IsInf(Child(target, 0))) {
      a = oNegInfinity;
    } else {
      CalcObj(target);
      a = PopReal();
    }
    r = NumericLimit(v, a, f, side);
  });
  switch (r.kind) {
    case LimitResult::kValue:
    case LimitResult::kPlusInfinity:
    case LimitResult::kMinusInfinity:
      if (r.approximate) NoteCalc(kMsgLimitEstimated, EstimateText(r));
      PushReal(r.kind == LimitResult::kValue ? r.value
               : r.kind == LimitResult::kPlusInfinity ? oInfinity : oNegInfinity);
      return;
    case LimitResult::kSidesDiffer:
      ErrorNObj(kErrLimitSidesDiffer, node);
    case LimitResult::kOscillates:
      ErrorNObj(kErrLimitOscillates, node);
    default:
      ErrorNObj(kErrLimitUndetermined, node);
  }
}

// ---- Complex constants ----

bool ComplexLeaves(Obj** x, bool& realSeen) {
  oCheckStack();
  if (x == nullptr) return false;
  switch (static_cast<oKind>((*x)->type)) {
    case oKind::Sum:
    case oKind::Negate:
    case oKind::Quotient:
      for (int32_t i = 0; i < ChildCount(x); ++i)
        if (!ComplexLeaves(Child(x, i), realSeen)) return false;
      return true;
    case oKind::Product:
      return ChildCount(x) == 2 && ComplexLeaves(Child(x, 0), realSeen) &&
             ComplexLeaves(Child(x, 1), realSeen);
    case oKind::VarRef:
    case oKind::Symbol:
      return IsI(x);
    case oKind::Real:
      realSeen = true;
      return true;
    case oKind::NumberText:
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
  if ((*factor)->type == oKind::Derivative) {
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
  if ((*factor)->type == oKind::Summation) {
    EvSumProd(factor, rest);
    return;
  }
  // The rest first, then this factor as the left one: matrix products keep their order.
  rest();
  CalcObj(factor);
  oTakeABreath();
  MultStack();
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
