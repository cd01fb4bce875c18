// The root of an equation: Newton's method from the start a scan of the range finds.
#include "algebra/num_solve.h"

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
#include "expr/predef.h"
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

// e / (d x), term by term when e is a sum, so that the differential cancels in each term
// without expanding a quotient.
Obj** OverDifferential(Obj** e, Obj** x) {
  auto over = [&](Obj** term) { return Simplify(nDiv(term, nTimes(NewPredef(kPredefD), DupObj(x)))); };
  if ((*e)->type != '+') return over(e);
  ObjHolder sum(e);
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
    Obj** term = TakeObj(e, i);
    if (term) SetObj(e, i, over(term));
  }
  return sum.release();
}

// The value of e with the real v put in for x.
double ValueAt(Obj** e, Obj** x, double v) {
  ObjHolder value(NewReal(v));
  ObjHolder at(SubstAll(DupObj(e), x, value.get()));
  return CalcToReal(at.get());
}

}  // namespace

Obj** NumSolveDerivative(Obj** g, Obj** x) {
  ObjHolder dg(sDerivative(nTimes(NewPredef(kPredefD), DupObj(g))));
  dg.reset(Simplify(dg.release()));
  dg.reset(Simplify(ExpandIfAble(dg.release())));
  dg.reset(OverDifferential(dg.release(), x));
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
  // Exactly ten steps, no convergence test: from a start inside the right step they end on the
  // root or a neighbour of it in double precision.
  int16_t code = oCatchError([&] {
    for (int32_t k = 0; k < 10; ++k) v = v - ValueAt(g.get(), x, v) / ValueAt(dg.get(), x, v);
  });
  if (code != 0) {
    oDropError();
    v = std::nan("");
  }
  return NewReal(v);
}
