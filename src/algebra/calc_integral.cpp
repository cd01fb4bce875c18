// The calculation of a definite integral: its variable and limits from the node, the integrand
// evaluated with the variable set to each quadrature node, and nested integrals each with the
// tolerance of its own nesting level.
#include <cmath>

#include "algebra/calc_operators.h"
#include "algebra/definitions.h"
#include "algebra/integral_var.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/error_obj.h"
#include "numeric/calculate.h"
#include "numeric/quadrature.h"
#include "numeric/value_stack.h"

uint8_t integralrecursion = 1;

namespace {

// One level deeper while an integrand is evaluated, one back on every way out.
struct Deeper {
  Deeper() { ++integralrecursion; }
  ~Deeper() { --integralrecursion; }
};

oQuadSettings SettingsOfThisLevel() {
  oQuadSettings s;
  int32_t levels = kNumIntDefaultLevels;
  double tolerances[3];
  auto& prefs = CalcHooks().NumIntPrefs;
  bool have = prefs && prefs(&levels, tolerances);
  s.maxDepth = have ? levels : kNumIntDefaultLevels;
  s.factor = NumIntFactor(have ? tolerances : nullptr, integralrecursion);
  return s;
}

}  // namespace

void caIntegral(Obj** node) {
  Obj** integrand = CalcChild(node, 0);
  Obj** v = integrand ? GetIntegralVar(integrand) : nullptr;
  if (v == nullptr) ErrorNObj(kErrNoIntegralVar, node);
  if (CalcChildCount(node) != 3) ErrorNObj(kErrCannotEvaluate, node);
  CalcObj(CalcChild(node, 2));
  double hi = PopReal();
  CalcObj(CalcChild(node, 1));
  double lo = PopReal();
  oQuadSettings settings = SettingsOfThisLevel();
  if (std::isinf(lo) && lo == hi) {
    PushInt(0);
    return;
  }
  // The integrand carries its differential d x, so each of its values is divided by the
  // differential's value.
  double scale = VarDiffValue(v);
  QuadIntegrand f = [&](double x) {
    KeepTempOf(v, [&] {
      Deeper deeper;
      SetTempValue(v, x);
      uint8_t cheat = GetVarDiffCheat;
      GetVarDiffCheat = 1;
      int16_t code = oCatchError([&] { CalcObj(integrand); });
      GetVarDiffCheat = cheat;
      if (code != 0) oError(code);
    });
    oTakeABreath();
    cx value = PopComplex();
    return cx{value.re / scale, value.im / scale};
  };
  PushComplex(IntegrateLimits(f, lo, hi, settings));
}
