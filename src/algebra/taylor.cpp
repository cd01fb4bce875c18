// Taylor polynomials by repeated differentiation, with exact coefficients recognised from their
// calculated values.
#include "algebra/taylor.h"

#include "algebra/equiv.h"
#include "algebra/number_guess.h"
#include "algebra/simplify.h"
#include "core/messages.h"
#include "expr/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/tree_ops.h"
#include "numeric/calculate.h"

namespace {

using H = ObjHolder;

// The expansion variable and point of the expansion running (the point null means 0); both
// belong to TaylorExpand's caller.
Obj** variable = nullptr;
Obj** exppnt = nullptr;

Obj** PointCopy() { return exppnt ? DupObj(exppnt) : nZero(); }

// The partial operator in the expansion variable.
Obj** PartialOp() {
  Obj** op = NewUn('p', DupObj(variable));
  SetDerivVariant(op, 'p');
  return op;
}

bool FindPartial(Obj** e, Obj** var, Obj** parent) {
  if (e == nullptr) return false;
  if ((*e)->type == 'p' && (*e)->count >= 1 && SubObj(e, 0) && Equivalent(SubObj(e, 0), var)) {
    SetErrorNObj(parent ? parent : e);
    return true;
  }
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
    if (FindPartial(SubObj(e, i), var, e)) return true;
  return false;
}

}  // namespace

int32_t TaylorClampOrder(int32_t order) {
  return order < kTaylorMinOrder ? kTaylorMinOrder : order > kTaylorMaxOrder ? kTaylorMaxOrder : order;
}

bool includespartial(Obj** e, Obj** var) { return FindPartial(e, var, nullptr); }

Obj** OtherTaylor(Obj** f, int32_t N) {
  H hf(f);
  H sum(NewNary('+', N));
  H p(PointCopy());
  {
    Obj** value = Calculate(p.get());
    p.release();
    p.reset(value);
  }
  for (int32_t k = 0; k < N; ++k) {
    // c_k = f(point)/k!, calculated and recognised as an exact number.
    Obj** pointCopy = PointCopy();
    H pc(pointCopy);
    H at(SubstAll(DupObj(hf.get()), variable, pc.get()));
    H q(nDiv(at.release(), NewUn('!', NewInt(k))));
    Obj** c = Calculate(q.get());
    q.release();
    H hc(UnCalculate(c));
    Obj** shift = nMinus(DupObj(variable), DupObj(p.get()));
    Obj** power = nPower(shift, NewInt(k));
    SetObj(sum.get(), k, nTimes(hc.release(), power));
    if (k == N - 1) break;
    const uint8_t wasAuto = AutoSimplifyMode;
    AutoSimplifyMode = 0;
    struct Restore {
      uint8_t was;
      ~Restore() { AutoSimplifyMode = was; }
    } restore{wasAuto};
    hf.reset(SimpOne(nTimes(PartialOp(), hf.release())));
    if (includespartial(hf.get(), variable)) {
      oErrorDialog(kErrTaylorNoDerivative);
      ResetErrorNObj();
      DeleteObj(sum.get(), k + 1, N);
      break;
    }
  }
  return SmoothObj(sum.release());
}

Obj** DeriveTaylor(Obj** f, int32_t N) {
  H hf(f);
  if (IsLinear(f, variable)) return hf.release();
  const int32_t first = FirstSubObj(f);
  switch ((*f)->type) {
    case '*': {
      for (int32_t i = first; i < (*f)->count - 1; ++i)
        if (!IsConstant(SubObj(f, i), variable)) return OtherTaylor(hf.release(), N);
      Obj** last = TakeObj(f, (*f)->count - 1);
      SetObj(f, (*f)->count - 1, DeriveTaylor(last, N));
      return hf.release();
    }
    case '+':
    case '-':
      for (int32_t i = first; i < (*f)->count; ++i) {
        Obj** child = TakeObj(f, i);
        if (child) SetObj(f, i, DeriveTaylor(child, N));
      }
      return hf.release();
    case '^': {
      Obj** base = SubObj(f, 0);
      Obj** exponent = SubObj(f, 1);
      if (base && exponent && Equivalent(base, variable) && (*exponent)->type == 'i' &&
          N > GetInt(exponent))
        return hf.release();
      return OtherTaylor(hf.release(), N);
    }
    default: return OtherTaylor(hf.release(), N);
  }
}

Obj** TaylorExpand(Obj** f, int32_t N, Obj** var, Obj** point) {
  struct Scope {
    Obj** v;
    Obj** p;
    ~Scope() {
      variable = v;
      exppnt = p;
    }
  } scope{variable, exppnt};
  variable = var;
  exppnt = point;
  return DeriveTaylor(f, N);
}
