// The integrator's exact back-ends as the pipeline calls them, and their check.
#include "algebra/exact_integration.h"

#include <cmath>

#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/integral_substitution.h"
#include "algebra/rational_integral.h"
#include "algebra/risch_norman.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"

namespace {

bool Is(Obj** e, oKind kind) { return e != nullptr && (*e)->type == kind; }

// Sample points of the check: irregular, both signs, mostly within a few units of 0 where
// integrands of textbook shape are defined, a few further out for those defined only there.
constexpr double kSamplePoints[] = {0.6180339887, -0.8314696123, 1.3762819610, -1.9129452507, 2.7320508076,
                                    -2.2360679775, 0.2679491924, 3.6055512755, -0.4142135624, 5.8309518948,
                                    -4.7958315233, 11.874342087, 0.0707106781, 23.4520787991};
constexpr int32_t kPointsJudged = 8;
constexpr int32_t kPointsNeeded = 3;

// The value of e with x set to v; false when it has none (a pole, a name without a value).
bool ValueAt(Obj** e, Obj** x, double v, cx* out) {
  ObjHolder value(NewReal(v));
  ObjHolder at(SubstAll(DupObj(e), x, value.get()));
  const int16_t err = oCatchError([&] { *out = CalcToComplex(at.get()); });
  if (err == kErrCancel) oError(err);
  if (err != 0) {
    oDropError();
    return false;
  }
  return std::isfinite(out->re) && std::isfinite(out->im);
}

}  // namespace

Obj** IntegrandOf(Obj** integral, Obj*** x) {
  if (!Is(integral, oKind::Integral) || (*integral)->count != 1) return nullptr;
  Obj** product = SubObj(integral, 0);
  if (!Is(product, oKind::Product) || (*product)->count < 3) return nullptr;
  const int32_t k = (*product)->count - 2;
  Obj** v = SubObj(product, k + 1);
  if (!IsD(SubObj(product, k)) || !THOOK(IsKnowable, v)) return nullptr;
  *x = v;
  if (k == 1) return DupObj(SubObj(product, 0));
  ObjHolder factors(NewNary(KindCode(oKind::Product), k));
  for (int32_t i = 0; i < k; ++i) SetObj(factors.get(), i, DupObj(SubObj(product, i)));
  return factors.release();
}

namespace {

// The number of nodes of e: the measure of an answer's size.
int32_t NodeCount(Obj** e) {
  int32_t n = 0;
  TravObj(
      e, [](Obj**, void* count) { ++*static_cast<int32_t*>(count); }, [](Obj**, void*) {}, &n);
  return n;
}

// A stage's answer kept only when it differentiates back.
Obj** Checked(Obj** answer, Obj** x, Obj** integrand) {
  if (answer == nullptr) return nullptr;
  ObjHolder held(answer);
  if (!DifferentiatesBackAtPoints(held.get(), integrand, x)) return nullptr;
  return held.release();
}

}  // namespace

bool DifferentiatesBackAtPoints(Obj** antiderivative, Obj** integrand, Obj** x) {
  // Integrals left in a sum (a part without an exact form) are taken from the integrand.
  ObjHolder rest(DupObj(antiderivative)), target(DupObj(integrand));
  if (Is(rest.get(), oKind::Sum)) {
    for (int32_t i = (*rest.get())->count - 1; i >= 0; --i) {
      Obj** term = SubObj(rest.get(), i);
      if (!Is(term, oKind::Integral)) continue;
      Obj** v = nullptr;
      ObjHolder part(IntegrandOf(term, &v));
      if (!part || !Equivalent(v, x)) return false;
      target.reset(nMinus(target.release(), part.release()));
      DeleteObj(rest.get(), i, i + 1);
    }
    if ((*rest.get())->count == 0) return false;
  }
  Obj** op = NewUn(KindCode(oKind::Derivative), DupObj(x));
  SetDerivVariant(op, 'p');
  ObjHolder derivative(Simplify(sDerivative(nTimes(op, rest.release()))));
  integrand = target.get();
  int32_t judged = 0;
  for (double v : kSamplePoints) {
    if (judged >= kPointsJudged) break;
    cx want{}, got{};
    if (!ValueAt(integrand, x, v, &want) || std::fabs(want.im) > 1e-12 * (1 + std::fabs(want.re))) continue;
    if (!ValueAt(derivative.get(), x, v, &got)) continue;
    ++judged;
    const double scale = 1 + std::hypot(want.re, want.im);
    if (std::hypot(got.re - want.re, got.im - want.im) > 1e-7 * scale) return false;
  }
  return judged >= kPointsNeeded;
}

Obj** IntegrateRationalFunction(Obj** x, Obj** integrand) {
  return Checked(IntegrateRational(x, integrand), x, integrand);
}

Obj** IntegrateBySubstitution(Obj** x, Obj** integrand) {
  using Method = Obj** (*)(Obj**, Obj**);
  for (Method method : {IntegrateRationalOfExp, IntegrateRationalOfLn, IntegrateRationalOfTrig,
                        IntegrateRootOfLinearFraction, IntegrateBinomialDifferential}) {
    if (Obj** r = Checked(method(x, integrand), x, integrand)) return r;
  }
  return nullptr;
}

Obj** IntegrateRischNorman(Obj** x, Obj** integrand) {
  return Checked(RischNormanAntiderivative(x, integrand), x, integrand);
}

Obj** IntegrateBeforeTable(Obj** integral) {
  Obj** x = nullptr;
  ObjHolder f(IntegrandOf(integral, &x));
  if (!f) return nullptr;
  return IntegrateRationalFunction(x, f.get());
}

Obj** IntegrateAfterTable(Obj** integral) {
  Obj** x = nullptr;
  ObjHolder f(IntegrandOf(integral, &x));
  if (!f) return nullptr;
  return IntegrateLateStages(x, f.get());
}

Obj** IntegrateLateStages(Obj** x, Obj** integrand) {
  // Both stages may answer a trigonometric or exponential integrand, in different shapes
  // (sin(x)^2 by t = tan x, or as -sin(x)cos(x)/2 + x/2): the smaller answer is kept.
  ObjHolder bySubstitution(IntegrateBySubstitution(x, integrand));
  ObjHolder byAnsatz(IntegrateRischNorman(x, integrand));
  if (!bySubstitution || !byAnsatz) return bySubstitution ? bySubstitution.release() : byAnsatz.release();
  bySubstitution.reset(Simplify(bySubstitution.release()));
  byAnsatz.reset(Simplify(byAnsatz.release()));
  return NodeCount(byAnsatz.get()) < NodeCount(bySubstitution.get()) ? byAnsatz.release() : bySubstitution.release();
}
