// Simplification of function calls, factorials, absolute values and evaluate-at: constant
// calls and values are calculated and replaced by their exact forms when recognised.
#include "algebra/simp_calls.h"

#include <cfenv>
#include <cmath>
#include <vector>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/classes.h"
#include "algebra/equiv.h"
#include "algebra/integral_var.h"
#include "algebra/number_guess.h"
#include "algebra/sign_safety.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kind_sets.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr/wide_rational.h"
#include "numeric/calc_state.h"
#include "numeric/calculate.h"
#include "numeric/stack_arith.h"
#include "numeric/value_stack.h"

namespace {

// Past this n, n! has more digits than a number leaf holds (29! has 31), so it is not tried.
constexpr int32_t kMaxExactFactorial = 29;

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }

bool IsConstantExpr(Obj** e) { return CallAlgebraHook(AlgebraHooks().IsConstant, "IsConstant", e, nullptr); }

// The exact form of the value on top of the stack, or null.
Obj** GuessTop() {
  if (TopType() == '3') return GuessRoundComplex(PopComplex());
  return GuessRoundNumber(PopReal(), 0);
}

}  // namespace

int16_t QuietFold(int16_t code) {
  if (code == kErrCancel) oError(kErrCancel);
  if (code != 0) oDropError();
  return code;
}

Obj** SimpIntFunction(Obj** e) {
  ObjHolder held(e);
  Obj** form = nullptr;
  int16_t code = oCatchError([&] {
    // A value that left the range of a double on the way (exp(-1000) comes out as 0, exp(1000)
    // as infinity) has no exact form to guess: the call is kept.
    std::feclearexcept(FE_UNDERFLOW | FE_OVERFLOW);
    StartCalc(0);
    CalcObj(e);
    if (!std::fetestexcept(FE_UNDERFLOW | FE_OVERFLOW)) form = GuessTop();
    StartCalc(0);
  });
  if (QuietFold(code) != 0 || form == nullptr) return held.release();
  return form;
}

void siFcall(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count < 2 || !SubObj(node, 0) || !SubObj(node, 1)) {
    *place = held.release();
    return;
  }
  // (1/exp)(x), as "1/exp(x)" is typed, is the quotient of the functions: 1/exp(x). Read as a
  // power of exp it would be taken for exp's inverse function.
  // A leaf beside the functions is a number or a variable: a constant of the call.
  auto constantLeaf = [](Obj** leaf) {
    return KindIn((*leaf)->type, {oKind::Integer, oKind::Real, oKind::NumberText, oKind::VarRef}) &&
           GetClass(leaf) <= kClassVariable;
  };
  if (CallSpreads(SubObj(node, 0), constantLeaf)) {
    Obj** spread = SpreadCall(SubObj(node, 0), SubObj(node, 1));
    held.reset();
    *place = SimpOne(spread);
    return;
  }
  // g^(-1)(x) written as a power is the inverse function; 1/g as written is the reciprocal, which
  // simplifies to the same power, so how the function was written is read before that.
  const bool writtenAsPower = Is(SubObj(node, 0), '^');
  SetObj(node, 0, SimpOne(TakeObj(node, 0)));
  SetObj(node, 1, SimpOne(TakeObj(node, 1)));
  Obj** f = SubObj(node, 0);
  if (Is(f, '^') && (*f)->count >= 2 && SubObj(f, 0) && SubObj(f, 1)) {
    Obj** g = SubObj(f, 0);
    if (writtenAsPower && IsMOne(SubObj(f, 1)) && PredefID(g) != 0) {
      if (Obj** inverse = ArcPredef(PredefID(g), SubObj(node, 1))) {
        *place = inverse;
        return;
      }
      *place = held.release();
      return;
    }
    // g^k(x) = (g(x))^k.
    Obj** k = TakeObj(f, 1);
    ObjHolder kHeld(k);
    SetObj(node, 0, TakeObj(f, 0));
    *place = nPower(held.release(), kHeld.release());
    return;
  }
  if (IsConstantExpr(node)) {
    *place = SimpIntFunction(held.release());
    return;
  }
  if (int32_t id = PredefID(f)) {
    // ln(e^u) = u for real u, as ln(exp(u)).
    Obj** argument = SubObj(node, 1);
    if (id == kPredefLn && Is(argument, '^') && (*argument)->count >= 2 && PredefID(SubObj(argument, 0)) == kPredefE &&
        KnownReal(SubObj(argument, 1))) {
      *place = TakeObj(argument, 1);
      return;
    }
    if (UndoesOnlyOverReals(id) && !KnownReal(SubObj(node, 1))) {
      *place = held.release();
      return;
    }
    *place = SimpFcall(held.release(), id);
    return;
  }
  *place = held.release();
}

void siFact(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count < 1 || !SubObj(node, 0)) {
    *place = held.release();
    return;
  }
  int32_t n;
  if (IsInteger(SubObj(node, 0)) && (n = GetInt(SubObj(node, 0))) >= 0 && n <= kMaxExactFactorial) {
    // n! exactly, its digits fitting in a number leaf.
    WideQ f{1, 1};
    bool fits = true;
    for (int32_t k = 2; k <= n && fits; ++k) fits = wqMult(f, WideFromInt(k), &f);
    if (fits) {
      *place = WideIntTree(f.num);
      return;
    }
  }
  if (IsInteger(SubObj(node, 0))) {
    Obj** value = nullptr;
    int16_t code = oCatchError([&] {
      StartCalc(0);
      CalcObj(node);
      value = PopObj();
    });
    // Only an exact integer replaces n!. Up to 18! the value is an integer a double holds
    // exactly, written as its digits; beyond, it came back rounded (past 170! as infinity),
    // and n! is kept as it is.
    bool exact = QuietFold(code) == 0 && value && IsInteger(value);
    if (QuietFold(code) == 0 && value && (*value)->type == oKind::Real) {
      double v = RealValue(value);
      if (v >= 0 && v == std::floor(v) && v < 9007199254740992.0) {
        char digits[32];
        snprintf(digits, sizeof digits, "%.0f", v);
        DisposeObj(value);
        value = NewNum(digits);
        exact = true;
      }
    }
    if (exact) {
      *place = value;
      return;
    }
    if (value) DisposeObj(value);
  }
  SetObj(node, 0, SimpOne(TakeObj(node, 0)));
  *place = held.release();
}

void siAbs(Obj** node, Obj*** place) {
  ObjHolder held(node);
  if ((*node)->count < 1 || !SubObj(node, 0)) {
    *place = held.release();
    return;
  }
  ObjHolder u(SimpOne(TakeObj(node, 0)));
  held.reset();
  if (Is(u.get(), '-') && (*u.get())->count >= 1 && SubObj(u.get(), 0)) {
    Obj** inner = TakeObj(u.get(), 0);
    u.reset(inner);
  }
  // An exact number wider than 32 bits is its own magnitude: the calculator would round it.
  WideQ exact;
  if (WideExactValue(u.get(), &exact) && exact.num > 0) {
    *place = u.release();
    return;
  }
  Obj** form = nullptr;
  int16_t code = oCatchError([&] {
    if (!IsConstantExpr(u.get())) return;
    StartCalc(0);
    CalcObj(u.get());
    AbsStack();
    form = GuessTop();
    StartCalc(0);
  });
  if (QuietFold(code) == 0 && form) {
    *place = form;
    return;
  }
  *place = nAbs(u.release());
}

namespace {

struct EaData {
  Obj** var;
  bool ok;
};

void EaVisit(Obj** node, void* data) {
  auto* d = static_cast<EaData*>(data);
  if (!d->ok) return;
  uint8_t k = (*node)->type;
  if (k == oKind::Integral) {
    Obj** integrand = (*node)->count >= 1 ? SubObj(node, FirstSubObj(node)) : nullptr;
    Obj** iv = integrand ? GetIntegralVar(integrand) : nullptr;
    if (iv == nullptr || !IsIndependent(iv, d->var)) d->ok = false;
  } else if (k == oKind::Derivative) {
    Obj** first = (*node)->count >= 1 ? SubObj(node, 0) : nullptr;
    if (first && !IsIndependent(first, d->var)) d->ok = false;
  }
}

}  // namespace

bool eaOK(Obj** e, Obj** var) {
  EaData data{var, true};
  TravObj(e, EaVisit, [](Obj**, void*) {}, &data);
  return data.ok;
}

void siEvalAt(Obj** node, Obj*** place) {
  Obj** simplified = nullptr;
  siOther(node, &simplified);
  ObjHolder held(simplified);
  node = simplified;
  if (!Is(node, ')')) {
    *place = held.release();
    return;
  }
  int32_t n = (*node)->count;
  Obj** eq1 = n >= 2 ? SubObj(node, 1) : nullptr;
  Obj** eq2 = n >= 3 ? SubObj(node, 2) : nullptr;
  if (!Is(eq1, '=') || (n >= 3 && !Is(eq2, '='))) {
    Obj** shown = held.release();
    ObjHolder keep(shown);
    ErrorNObj(kErrEvalAtNotEquation, shown);
  }
  Obj** var = SubObj(eq1, 0);
  Obj** e = SubObj(node, 0);
  if (var == nullptr || e == nullptr || !THOOK(IsKnowable, var)) {
    *place = held.release();
    return;
  }
  if (eq2 && !Equivalent(SubObj(eq2, 0), var)) {
    *place = held.release();
    return;
  }
  if (eaOK(node, var)) {
    Obj** a = SubObj(eq1, 1);
    if (eq2 == nullptr) {
      *place = SubstAll(DupObj(e), var, a);
    } else {
      Obj** upper = SubstAll(DupObj(e), var, SubObj(eq2, 1));
      ObjHolder upperHeld(upper);
      Obj** lower = SubstAll(DupObj(e), var, a);
      *place = nMinus(upperHeld.release(), lower);
    }
    return;
  }
  if (Is(e, '+') || Is(e, '-')) {
    ObjHolder sum(TakeObj(node, 0));
    for (int32_t i = 0; i < (*sum.get())->count; ++i) {
      Obj** child = TakeObj(sum.get(), i);
      if (child == nullptr) continue;
      Obj** wrapped = DupObj(node);
      SetObj(wrapped, 0, child);
      SetObj(sum.get(), i, wrapped);
    }
    *place = sum.release();
    return;
  }
  *place = held.release();
}
