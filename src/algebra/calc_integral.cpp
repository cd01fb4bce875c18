// The calculation of a definite integral: its variable and limits from the node, the integrand
// evaluated with the variable set to each quadrature node, and nested integrals each with the
// tolerance of its own nesting level.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "algebra/calc_operators.h"
#include "algebra/definitions.h"
#include "algebra/integral_var.h"
#include "algebra/limits.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/error_obj.h"
#include "numeric/calc_notes.h"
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
  int32_t levels = kNumIntDefaultLevels, minimum = 0;
  double tolerances[3];
  auto& prefs = CalcHooks().NumIntPrefs;
  bool have = prefs && prefs(&levels, &minimum, tolerances);
  s.maxDepth = have ? levels : kNumIntDefaultLevels;
  s.minDepth = have ? std::clamp(minimum, 0, std::min(s.maxDepth, kNumIntMostFirstDepth)) : 0;
  s.tolerance = NumIntFactor(have ? tolerances : nullptr, integralrecursion);
  return s;
}

// x rounded to a multiple of 10^place.
double RoundAtPlace(double x, int32_t place) {
  if (x == 0) return 0;
  int32_t significant = static_cast<int32_t>(std::floor(std::log10(std::fabs(x)))) - place + 1;
  if (significant > 0) return RoundToDigits(x, significant);
  double unit = std::pow(10.0, place);
  return std::fabs(x) >= unit / 2 ? std::copysign(unit, x) : 0.0;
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
  oQuadResult r = Integrate(f, lo, hi, settings);
  cx value = r.value;
  if (!r.met && integralrecursion == 1 && std::isfinite(value.re) && std::isfinite(value.im)) {
    // Missed the tolerance: only the digits the error estimate supports, and a note that says so;
    // no digit at all is an error.
    double size = std::hypot(value.re, value.im);
    int32_t digits = DigitsKnown(size, r.error);
    char text[128];
    if (digits <= 0) {
      snprintf(text, sizeof text, "estimate %.3g, error about %.1e", value.re, r.error);
      oSetMessageArgument(kErrIntegralNoDigits, text);
      ErrorNObj(kErrIntegralNoDigits, node);
    }
    if (digits < 15) {
      // Both parts at the place of the last digit known.
      int32_t place = static_cast<int32_t>(std::floor(std::log10(size))) - digits + 1;
      value = cx{RoundAtPlace(value.re, place), RoundAtPlace(value.im, place)};
    }
    snprintf(text, sizeof text, "%#.*g, error about %.1e, tolerance %.0e", digits, value.re, r.error,
             settings.tolerance);
    NoteCalc(kMsgIntegralEstimated, text);
  }
  PushComplex(value);
}
