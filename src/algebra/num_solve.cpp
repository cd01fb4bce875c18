// The root of an equation: Newton's method from the start a scan of the range finds.
#include "algebra/num_solve.h"

#include <algorithm>
#include <cmath>

#include "algebra/algebra_hooks.h"
#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/simplify.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "expr/error_obj.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"
#include "numeric/newton_start.h"

namespace {

// Expand of e (consumed). Without Expand, or where it needs partial fractions (not available
// yet), e is taken as it is.
Obj** ExpandIfAble(Obj** e) {
  auto& expand = AlgebraHooks().Expand;
  if (!expand) return e;
  Obj** result = nullptr;
  int16_t code = oCatchError([&] { result = expand(DupObj(e)); });
  if (code == kErrNotAvailable) {
    oDropError();
    ResetErrorNObj();
    return e;
  }
  if (code != 0) {
    DisposeObj(e);
    oError(code);
  }
  DisposeObj(e);
  return result;
}

// The value of e with the real v put in for x.
double ValueAt(Obj** e, Obj** x, double v) {
  ObjHolder value(NewReal(v));
  ObjHolder at(SubstAll(DupObj(e), x, value.get()));
  return CalcToReal(at.get());
}

}  // namespace

Obj** NumSolveDerivative(Obj** g, Obj** x) {
  // The partial operator in x, not the differential d: a definition of x, such as the solve's
  // own conclusion x = r, must not make x a constant whose differential is 0.
  ObjHolder op(NewUn('p', DupObj(x)));
  SetDerivVariant(op.get(), 'p');
  ObjHolder dg(sDerivative(nTimes(op.release(), DupObj(g))));
  dg.reset(Simplify(dg.release()));
  dg.reset(ExpandIfAble(dg.release()));
  dg.reset(Simplify(dg.release()));
  return Simplify(dg.release());
}

Obj** EssentialNumSolve(Obj** x, Obj** equation, double lo, double hi) {
  int32_t first = FirstSubObj(equation);
  ObjHolder g(nMinus(DupObj(SubObj(equation, first)), DupObj(SubObj(equation, first + 1))));
  ObjHolder dg(NumSolveDerivative(g.get(), x));
  int32_t findgoodcount = 0;
  double v = FindGoodInterval(
      lo, hi, kNumSolveScanPoints, [&](double t) { return ValueAt(g.get(), x, t); },
      [&](double t) { return ValueAt(dg.get(), x, t); }, findgoodcount);
  // Ten steps: from a start inside the right step they end on the root or a neighbour of it in
  // double precision. Where they end elsewhere (no sign change in the range, a start the steps
  // run away from), the last point is no root, and the solution is the undefined value instead.
  double start = v;
  int16_t code = oCatchError([&] {
    for (int32_t k = 0; k < 10; ++k) v = v - ValueAt(g.get(), x, v) / ValueAt(dg.get(), x, v);
    double value = ValueAt(g.get(), x, v);
    double next = value / ValueAt(dg.get(), x, v);
    bool reached = std::isfinite(v) && (std::fabs(next) <= 1e-8 * std::max(1.0, std::fabs(v)) ||
                                        std::fabs(value) <= 1e-10 * std::max(1.0, std::fabs(ValueAt(g.get(), x, start))));
    if (!reached) v = std::nan("");
  });
  if (code != 0) {
    oDropError();
    v = std::nan("");
  }
  return NewReal(v);
}
