// Symbolic integration.
#include "algebra/integrate.h"

#include <cmath>
#include <optional>

#include "algebra/algebra_hooks.h"
#include "algebra/classes.h"
#include "algebra/definite_value.h"
#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/exact_integration.h"
#include "algebra/integral_var.h"
#include "algebra/integrate_pipeline.h"
#include "algebra/simp_calls.h"
#include "algebra/simplify.h"
#include "core/assertion_log.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "numeric/calculate.h"

namespace {

using H = ObjHolder;

bool Is(Obj** e, uint8_t kind) { return e != nullptr && (*e)->type == kind; }
bool Knowable(Obj** v) { return v != nullptr && THOOK(IsKnowable, v); }
bool Constant(Obj** e, Obj** v) { return IsConstant(e, v); }

// A new constant of integration, or null when the casing preference is off.
Obj** NewConstantOfIntegration() { return IntegrationCasing() ? NewArbitraryConstant('r') : nullptr; }

// e plus a new constant of integration when casing is on. Consumes e.
Obj** PlusConstant(Obj** e) {
  H he(e);
  Obj** c = NewConstantOfIntegration();
  if (c == nullptr) return he.release();
  return nPlus(he.release(), c);
}

// e divided by the coefficient a unless a is the literal one. Consumes e; a is the caller's.
Obj** OverFactor(Obj** e, Obj** a) {
  if (IsOne(a)) return e;
  H he(e);
  Obj** copy = DupObj(a);
  return nDiv(he.release(), copy);
}

// The partial derivative operator in var (a copy).
Obj** PartialIn(Obj** var) {
  Obj** op = NewUn('p', DupObj(var));
  SetDerivVariant(op, 'p');
  return op;
}

// The error dialog of 13230 (no unwinding) and the integral without differential.
Obj** NoVariable(Obj** v, Obj** f) {
  H hv(v), hf(f);
  ErrorNObjDialog(kErrIntegralNoVariable, hf.get());
  return cantdoit(nullptr, hf.release());
}

// The variable of an own differential must not be a constant.
void CheckVariable(Obj** v) {
  if (Constant(v, nullptr)) ErrorNObj(kErrIntegralVarConstant, v);
}

using Handler = Obj** (*)(Obj** v, Obj** f);

// ---- the per-kind handlers; each consumes v and f ----

Obj** inConst(Obj** v, Obj** f) {
  H hv(v), hf(f);
  if (v == nullptr) {
    if (IsZero(f)) {
      Obj** c = NewConstantOfIntegration();
      return c ? c : hf.release();
    }
    return NoVariable(hv.release(), hf.release());
  }
  return nTimes(hf.release(), hv.release());
}

Obj** inVarRef(Obj** v, Obj** f) {
  H hv(v), hf(f);
  if (v == nullptr) return NoVariable(nullptr, hf.release());
  if (Constant(f, v)) return nTimes(hf.release(), hv.release());
  if (!IsLinear(f, v)) return cantdoit(hv.release(), hf.release());
  H a(GetFactor(f, v));
  if (!a) return cantdoit(hv.release(), hf.release());
  Obj** half = nDiv(NewInt(1), NewInt(2));
  return OverFactor(nTimes(half, nSquare(hf.release())), a.get());
}

Obj** inSym(Obj** v, Obj** f) {
  _oAssertionFailure(__FILE__, __LINE__, "inSym");
  return cantdoit(v, f);
}

Obj** inUnk(Obj** v, Obj** f) {
  DisposeObjQuiet(v);
  return f;
}

Obj** inAdd(Obj** v, Obj** f) {
  H hv(v), hf(f);
  for (int32_t i = FirstSubObj(f); i < (*f)->count; ++i) {
    Obj** term = TakeObj(f, i);
    SetObj(f, i, NewUnk());
    SetObj(f, i, Integrate(v ? DupObj(v) : nullptr, term));
  }
  return hf.release();
}

// Negation and parentheses: the operand replaced by its integral; parentheses are dropped.
Obj** inSub(Obj** v, Obj** f) {
  H hf(f);
  Obj** operand = TakeObj(f, 0);
  SetObj(f, 0, NewUnk());
  SetObj(f, 0, Integrate(v, operand));
  return hf.release();
}

Obj** inParen(Obj** v, Obj** f) {
  H hf(f);
  Obj** content = TakeObj(f, 0);
  hf.reset();
  return Integrate(v, content);
}

Obj** inMult(Obj** v, Obj** f) {
  H hv(v), hf(f);
  bool own = false;
  int32_t n = (*f)->count;
  if (v == nullptr && n >= 2) {
    Obj** last = SubObj(f, n - 1);
    if (IsD(SubObj(f, n - 2)) && Knowable(last)) {
      hv.reset(DupObj(last));
      DeleteObj(f, n - 2, n);
      own = true;
    } else if (IsDifferential(last)) {
      hv.reset(DupObj(SubObj(last, 1)));
      DeleteObj(f, n - 1, n);
      own = true;
    }
    if (own) {
      IntegralState().wedidntdoit = 0;
      CheckVariable(hv.get());
    }
  }
  v = hv.get();
  if ((*f)->count > 0) {
    Obj** first = SubObj(f, 0);
    if (v && Is(first, 'p') && (*first)->count >= 1 && SubObj(first, 0) &&
        Equivalent(SubObj(first, 0), v)) {
      DeleteObj(f, 0, 1);
      return SmoothObj(hf.release());
    }
    if (v == nullptr && IsD(first)) {
      DeleteObj(f, 0, 1);
      return PlusConstant(SmoothObj(hf.release()));
    }
  }
  if (v == nullptr) return cantdoit(nullptr, hf.release());
  H c(NewNary('*', 0)), r(NewNary('*', 0));
  while ((*f)->count > 0) {
    Obj** factor = TakeObj(f, 0);
    DeleteObj(f, 0, 1);
    Obj** into = (Is(factor, 's') || Constant(factor, v)) ? c.get() : r.get();
    InsertObj(into, (*into)->count, factor);
  }
  hf.reset();
  Obj** integral;
  if ((*r.get())->count == 0) {
    integral = DupObj(v);
  } else {
    integral = Integrate(DupObj(v), SmoothObj(r.release()));
  }
  InsertObj(c.get(), (*c.get())->count, integral);
  Obj** result = SmoothObj(c.release());
  if (own && !IntegralState().wedidntdoit) result = PlusConstant(result);
  return result;
}

// Whether e holds the constant infinity: a quotient by 0 on the way.
bool HoldsInfinity(Obj** e) {
  bool found = false;
  TravObj(
      e,
      [](Obj** node, void* data) {
        if ((*node)->type == oKind::VarRef && PredefID(node) == kPredefInfinity) *static_cast<bool*>(data) = true;
      },
      [](Obj**, void*) {}, &found);
  return found;
}

// The constant factors of a numerator or denominator taken out: a product gives its factors
// constant in v to the constant part and keeps the rest; a constant is replaced by one; a
// non-constant non-product is kept whole. Consumes e; the constant part is added to into.
Obj** Cleanup(Obj** e, Obj** v, Obj** into) {
  H he(e);
  if (Is(e, '*')) {
    H rest(NewNary('*', 0));
    while ((*e)->count > 0) {
      Obj** factor = TakeObj(e, 0);
      DeleteObj(e, 0, 1);
      Obj** to = Constant(factor, v) ? into : rest.get();
      InsertObj(to, (*to)->count, factor);
    }
    if ((*rest.get())->count == 0) return NewInt(1);
    return SmoothObj(rest.release());
  }
  if (Constant(e, v)) {
    InsertObj(into, (*into)->count, he.release());
    return NewInt(1);
  }
  return he.release();
}

Obj** inDiv(Obj** v, Obj** f) {
  H hv(v), hf(f);
  Obj** num = SubObj(f, 0);
  Obj** den = SubObj(f, 1);
  if (Constant(den, v)) {
    Obj** top = TakeObj(f, 0);
    SetObj(f, 0, NewUnk());
    SetObj(f, 0, Integrate(hv.release(), top));
    return hf.release();
  }
  if (Constant(num, v) && (Is(den, '^') || Is(den, '%'))) {
    Obj** u = DupObj(SubObj(den, 0));
    Obj** p = Is(den, '%') ? nDiv(NewInt(1), NewInt(2)) : DupObj(SubObj(den, 1));
    Obj** product = nTimes(DupObj(num), nPower(u, nNegate(p)));
    hf.reset();
    H r(Integrate(hv.release(), product));
    if (Is(r.get(), '*') && (*r.get())->count == 2 && IsOne(SubObj(r.get(), 0))) return TakeObj(r.get(), 1);
    return r.release();
  }
  if (v == nullptr) return cantdoit(nullptr, hf.release());
  // A denominator whose derivative is 0 (-2cos(x)^2 - 2sin(x)^2) is a constant written in v: the
  // quotient is the numerator's integral over it. The logarithm rule below would divide by that
  // derivative and give infinity times a logarithm.
  H slope(Simplify(Simplify(sDerivative(nTimes(PartialIn(v), DupObj(den))))));
  if (IsZero(slope.get())) {
    Obj** top = TakeObj(f, 0);
    SetObj(f, 0, NewUnk());
    SetObj(f, 0, Integrate(hv.release(), top));
    return hf.release();
  }
  Obj** ratio = nDiv(DupObj(num), slope.release());
  H q(Simplify(Simplify(Simplify(ratio))));
  if (Constant(q.get(), v) && !HoldsInfinity(q.get())) {
    Obj** ln = nFFcall(NewPredef(kPredefLn), TakeObj(f, 1));
    SetObj(f, 1, NewUnk());
    return nTimes(q.release(), ln);
  }
  q.reset();
  H c(NewNary('*', 0));
  H top(Cleanup(TakeObj(f, 0), v, c.get()));
  SetObj(f, 0, NewUnk());
  H numConst(SmoothObj(c.release()));
  c.reset(NewNary('*', 0));
  H bottom(Cleanup(TakeObj(f, 1), v, c.get()));
  SetObj(f, 1, NewUnk());
  H denConst(SmoothObj(c.release()));
  hf.reset();
  H rest(IsOne(bottom.get()) ? top.release() : nDiv(top.release(), bottom.release()));
  Obj** integral = cantdoit(hv.release(), rest.release());
  H outer(integral);
  bool numOne = Is(numConst.get(), '*') ? (*numConst.get())->count == 0 : IsOne(numConst.get());
  bool denOne = Is(denConst.get(), '*') ? (*denConst.get())->count == 0 : IsOne(denConst.get());
  if (numOne && denOne) return outer.release();
  Obj** k = denOne ? numConst.release()
                   : nDiv(numOne ? NewInt(1) : numConst.release(), denConst.release());
  return nTimes(k, outer.release());
}

// Square root, root and power of a linear expression. Each consumes v and f.
Obj** inSqrt(Obj** v, Obj** f) {
  H hv(v), hf(f);
  if (v == nullptr) return NoVariable(nullptr, hf.release());
  Obj** u = SubObj(f, 0);
  if (!IsLinear(u, v)) return cantdoit(hv.release(), hf.release());
  H a(GetFactor(u, v));
  if (!a) return cantdoit(hv.release(), hf.release());
  Obj** power = nPower(DupObj(u), nDiv(NewInt(3), NewInt(2)));
  return OverFactor(nTimes(nDiv(NewInt(2), NewInt(3)), power), a.get());
}

Obj** inRoot(Obj** v, Obj** f) {
  H hv(v), hf(f);
  if (v == nullptr) return NoVariable(nullptr, hf.release());
  Obj** u = SubObj(f, 0);
  Obj** n = SubObj(f, 1);
  if (!(Is(n, 'i') || Is(n, 'r')) || !IsLinear(u, v)) return cantdoit(hv.release(), hf.release());
  H a(GetFactor(u, v));
  if (!a) return cantdoit(hv.release(), hf.release());
  Obj** den = nPlus(nDiv(NewInt(1), DupObj(n)), NewInt(1));
  Obj** copyU = DupObj(u);
  return OverFactor(nDiv(nTimes(copyU, hf.release()), den), a.get());
}

// True when e simplifies to -1.
bool IsMinusOne(Obj** e) {
  H sum(Simplify(nPlus(DupObj(e), NewInt(1))));
  return IsZero(sum.get());
}

Obj** inPow(Obj** v, Obj** f) {
  H hv(v), hf(f);
  if (v == nullptr) return NoVariable(nullptr, hf.release());
  Obj** b = SubObj(f, 0);
  Obj** e = SubObj(f, 1);
  if (Constant(e, v) && IsLinear(b, v)) {
    H a(GetFactor(b, v));
    if (a) {
      // b^-1 integrates to a logarithm; the power rule would divide by zero.
      if (IsMinusOne(e)) return OverFactor(nFFcall(NewPredef(kPredefLn), DupObj(b)), a.get());
      Obj** e1 = nPlus(DupObj(e), NewInt(1));
      Obj** e2 = nPlus(DupObj(e), NewInt(1));
      return OverFactor(nDiv(nPower(DupObj(b), e1), e2), a.get());
    }
  } else if (Constant(b, v) && IsLinear(e, v)) {
    H a(GetFactor(e, v));
    if (a) {
      Obj** ln = nFFcall(NewPredef(kPredefLn), DupObj(b));
      return OverFactor(nDiv(hf.release(), ln), a.get());
    }
  }
  return cantdoit(hv.release(), Simplify(hf.release()));
}

Obj** inFcall(Obj** v, Obj** f) {
  H hv(v), hf(f);
  if (v == nullptr) return NoVariable(nullptr, hf.release());
  Obj** g = SubObj(f, 0);
  int32_t id = PredefID(g);
  if (id != 0 && (*f)->count >= 2) {
    H u(SimpOne(DupObj(SubObj(f, 1))));
    if (IsLinear(u.get(), v)) {
      H a(GetFactor(u.get(), v));
      if (a) {
        if (Obj** r = PredInteg(id, u.release())) return OverFactor(r, a.get());
      }
    }
  } else if (Is(g, '_') && (*g)->count >= 1) {
    int32_t base = PredefID(SubObj(g, 0));
    if (base == kPredefLog10 || base == kPredefLn) {
      if (Obj** r = inLog(v, DupObj(f))) return r;
    }
  }
  return cantdoit(hv.release(), hf.release());
}

Obj** inPartial(Obj** v, Obj** f) {
  if (v == nullptr) return NoVariable(nullptr, f);
  return cantdoit(v, f);
}

Obj** inIllegal(Obj** v, Obj** f) {
  H hv(v), hf(f);
  oIntegralState& s = IntegralState();
  ++s.illegalSeen;
  if (!(s.illegalIntegrand && IsSameThing(s.illegalIntegrand, f))) {
    ErrorNObjDialog(kErrIllegalIntegrand, f);
  }
  Obj** copy = DupObj(f);
  DisposeObjQuiet(s.illegalIntegrand);
  s.illegalIntegrand = copy;
  return cantdoit(hv.release(), hf.release());
}

Obj** inOther(Obj** v, Obj** f) { return cantdoit(v, f); }

// |u| with u linear in v, u = a·v + b: u·|u|/(2a). It is one antiderivative on the whole line,
// continuous where u changes sign, so a definite integral across u = 0 is its difference too.
Obj** inAbs(Obj** v, Obj** f) {
  H hv(v), hf(f);
  if (v == nullptr) return NoVariable(nullptr, hf.release());
  Obj** u = SubObj(f, 0);
  if (u == nullptr || !IsLinear(u, v)) return inIllegal(hv.release(), hf.release());
  H a(GetFactor(u, v));
  if (!a) return inIllegal(hv.release(), hf.release());
  Obj** copyU = DupObj(u);
  return OverFactor(nDiv(nTimes(copyU, hf.release()), NewInt(2)), a.get());
}

Obj** UnIntegral(Obj** v, Obj** f) {
  _oAssertionFailure(__FILE__, __LINE__, "UnIntegral");
  return cantdoit(v, f);
}

// The integration handler of each kind, indexed by kind code minus 32.
struct IntegralTable {
  Handler at[96];
  constexpr IntegralTable() : at() {
    for (Handler& h : at) h = UnIntegral;
    auto set = [this](uint8_t kind, Handler h) { at[kind - 32] = h; };
    for (uint8_t k : {'i', 'n', 'r'}) set(k, inConst);
    set('v', inVarRef);
    set('_', inVarRef);
    set('\'', inSym);
    set('?', inUnk);
    set('+', inAdd);
    set('-', inSub);
    set('(', inParen);
    set('*', inMult);
    set('/', inDiv);
    set('%', inSqrt);
    set('$', inRoot);
    set('^', inPow);
    set(';', inFcall);
    set('p', inPartial);
    for (uint8_t k : {'<', '=', '>', '[', '\\', ']'}) set(k, inIllegal);
    set('|', inAbs);
    for (uint8_t k : {'!', ')', '`', 'a', 'c', 'd', 'j', 'm', '{', 'l', ':'}) set(k, inOther);
  }
};
constexpr IntegralTable kIntegralMsg;

}  // namespace

oIntegralState& IntegralState() {
  static oIntegralState state;
  return state;
}

void ResetIntegralState() {
  oIntegralState& s = IntegralState();
  DisposeObjQuiet(s.illegalIntegrand);
  s = oIntegralState{};
}

namespace {
// While a definite integral is integrated, no constant of integration is made: it cancels
// between the limits, and a constant without a value would stop the antiderivative from being
// calculated at the limits.
int32_t gDefinite = 0;
}  // namespace

WithoutConstantsOfIntegration::WithoutConstantsOfIntegration() { ++gDefinite; }
WithoutConstantsOfIntegration::~WithoutConstantsOfIntegration() { --gDefinite; }

bool IntegrationCasing() {
  if (gDefinite > 0) return false;
  const auto& hook = AlgebraHooks().AutoCasing;
  return hook && hook();
}

Obj** GetFactor(Obj** e, Obj** var) {
  Obj** d = sDerivative(nTimes(PartialIn(var), DupObj(e)));
  H r(Simplify(Simplify(d)));
  if (IsZero(r.get())) return nullptr;
  return r.release();
}

Obj** cantdoit(Obj** var, Obj** integrand) {
  H hv(var);
  IntegralState().wedidntdoit = 1;
  H f(SimpOne(integrand));
  if (!hv) return NewUn('j', f.release());
  bool operatorFactor = false;
  if (Is(f.get(), '*')) {
    for (int32_t i = 0; i < (*f.get())->count && !operatorFactor; ++i)
      operatorFactor = GetClass(SubObj(f.get(), i)) == kClassOperator;
  }
  if (!Is(f.get(), '*') || operatorFactor) {
    Obj** product = NewNary('*', 0);
    InsertObj(product, 0, f.release());
    f.reset(product);
  }
  Obj** product = f.get();
  InsertObj(product, (*product)->count, NewPredef(kPredefD));
  InsertObj(product, (*product)->count, hv.release());
  return NewUn('j', f.release());
}

Obj** inLog(Obj** var, Obj** call) {
  H hc(call);
  if (var == nullptr) {
    ErrorNObj(kErrIntegralNoVariable, call);
  }
  Obj** fn = SubObj(call, 0);
  Obj** base = (*fn)->count >= 2 ? SubObj(fn, 1) : nullptr;
  Obj** u = SubObj(call, 1);
  if (base == nullptr || !Constant(base, var) || !IsLinear(u, var)) return nullptr;
  H a(GetFactor(u, var));
  if (!a) return nullptr;
  // log_b(u/e) = log_b(u) - 1/ln(b): the product rule's extra term cancels.
  Obj** copyU = DupObj(u);
  Obj** arg = TakeObj(call, 1);
  SetObj(call, 1, nDiv(arg, NewPredef(kPredefE)));
  return OverFactor(nTimes(copyU, hc.release()), a.get());
}

Obj** IntegrateDirect(Obj** var, Obj** f) {
  if (var == nullptr || f == nullptr) return nullptr;
  Handler h = nullptr;
  switch (static_cast<oKind>((*f)->type)) {
    case oKind::VarRef:
    case oKind::Subscript: h = inVarRef; break;
    case oKind::SquareRoot: h = inSqrt; break;
    case oKind::Root: h = inRoot; break;
    case oKind::Power: h = inPow; break;
    case oKind::Call: h = inFcall; break;
    default: return nullptr;
  }
  const uint8_t unevaluated = IntegralState().wedidntdoit;
  H r(h(DupObj(var), DupObj(f)));
  IntegralState().wedidntdoit = unevaluated;
  if (Is(r.get(), KindCode(oKind::Integral))) return nullptr;
  return r.release();
}

namespace {
// The kinds of integrand the integrator's search takes apart; the others keep the rule of their
// kind (a relation or an absolute value is shown as not integrable, a placeholder stays).
bool TakenApart(uint8_t kind) {
  switch (static_cast<oKind>(kind)) {
    case oKind::VarRef:
    case oKind::Subscript:
    case oKind::Sum:
    case oKind::Negate:
    case oKind::Parens:
    case oKind::Product:
    case oKind::Quotient:
    case oKind::SquareRoot:
    case oKind::Root:
    case oKind::Power:
    case oKind::Call: return true;
    default: return false;
  }
}

// One request (an outermost Integrate) asks the table about an integral once: the integral a
// nested call left unanswered comes back to each caller unchanged.
int32_t gDepth = 0;
Obj** gTableMiss = nullptr;
struct RequestDepth {
  RequestDepth() { ++gDepth; }
  ~RequestDepth() {
    if (--gDepth == 0) {
      DisposeObjQuiet(gTableMiss);
      gTableMiss = nullptr;
    }
  }
};
}  // namespace

Obj** Integrate(Obj** var, Obj** integrand) {
  H hv(var), hf(integrand);
  oCheckStack();
  RequestDepth depth;
  if (var != nullptr && !Constant(integrand, var) && TakenApart((*integrand)->type))
    return IntegrateInVariable(hv.release(), hf.release());
  Handler h = Constant(integrand, var) ? inConst : nullptr;
  if (h == nullptr) {
    uint8_t kind = (*integrand)->type;
    h = kind >= 32 && kind < 128 ? kIntegralMsg.at[kind - 32] : UnIntegral;
  }
  // The exact stages that answer did integrate: the flag cantdoit set goes back as it was.
  const uint8_t unanswered = IntegralState().wedidntdoit;
  auto answered = [unanswered](Obj** e) {
    IntegralState().wedidntdoit = unanswered;
    return e;
  };
  const bool ownVariable = var != nullptr;
  H r(h(hv.release(), hf.release()));
  // Without a variable the handlers pass the integrand with its own differential on to Integrate
  // in that variable, where the search has asked the table already.
  if (!Is(r.get(), 'j') || !ownVariable) return r.release();
  if (Obj** exact = IntegrateBeforeTable(r.get())) return answered(exact);
  const auto& table = AlgebraHooks().IntegralTable;
  if (!table || (gTableMiss && IsSameThing(gTableMiss, r.get()))) {
    if (Obj** late = IntegrateAfterTable(r.get())) return answered(late);
    return r.release();
  }
  H answer(table(r.release()));
  if (Is(answer.get(), 'j')) {
    if (Obj** late = IntegrateAfterTable(answer.get())) return answered(late);
    Obj** copy = DupObj(answer.get());
    DisposeObjQuiet(gTableMiss);
    gTableMiss = copy;
  }
  return answer.release();
}

namespace {

// The calculator's quadrature of a definite integral: 0 and its value, or the error that stopped
// it (kErrNoValue: a name without a value; -1: no finite value). A cancel goes through.
int16_t Quadrature(Obj** integral, double* value) {
  int16_t err = oCatchError([&] { *value = CalcToReal(integral); });
  if (err == kErrCancel) oError(err);
  if (err != 0) {
    oDropError();
    return err;
  }
  return std::isfinite(*value) ? 0 : -1;
}

// Whether e, a function of var, is continuous for every real value of var whatever values its
// other names take: sums, products and natural powers of var and of names, divided by what does
// not depend on var, in the exponential, sine, cosine and the hyperbolic sine and cosine. Such an
// antiderivative gives F(b) - F(a) for every pair of limits.
constexpr int32_t kIdSinh = 288, kIdCosh = 289;

bool ContinuousEverywhere(Obj** e, Obj** var) {
  oCheckStack();
  if (e == nullptr) return false;
  if (Constant(e, var)) return true;
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::VarRef: return Equivalent(e, var);
    case oKind::Sum:
    case oKind::Product:
    case oKind::Negate:
    case oKind::Parens:
      for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i)
        if (!ContinuousEverywhere(SubObj(e, i), var)) return false;
      return true;
    case oKind::Quotient: return (*e)->count == 2 && Constant(SubObj(e, 1), var) && ContinuousEverywhere(SubObj(e, 0), var);
    case oKind::Power: {
      if ((*e)->count != 2) return false;
      Obj** base = SubObj(e, 0);
      Obj** exponent = SubObj(e, 1);
      if (Is(exponent, KindCode(oKind::Integer)) && IntValue(exponent) >= 0) return ContinuousEverywhere(base, var);
      return Is(base, KindCode(oKind::VarRef)) && PredefID(base) == kPredefE && ContinuousEverywhere(exponent, var);
    }
    case oKind::Call: {
      if ((*e)->count != 2) return false;
      const int32_t id = PredefID(SubObj(e, 0));
      const bool entire = id == kPredefSin || id == kPredefCos || id == kPredefExp || id == kIdSinh ||
                          id == kIdCosh;
      return entire && ContinuousEverywhere(SubObj(e, 1), var);
    }
    default: return false;
  }
}

// F(b) - F(a) is the integral from a to b only where F is continuous on [a, b] and the integrand
// has no singularity there that makes the integral diverge: an antiderivative with a jump (an
// arctangent of a quotient whose denominator crosses 0) or a pole between the limits (1/x^2
// over [-1, 1] gives -2) would give a wrong value. With numbers for every name the evaluation is
// held against the program's quadrature of the integral: another value, no quadrature, or an
// antiderivative without a number at a limit, and the evaluation is not taken. With names
// without values nothing can be calculated, and the evaluation is taken only for an
// antiderivative continuous for every value of the variable.
// *quadrature is set where the quadrature found a value.
bool EvaluationGivesTheIntegral(Obj** evaluation, Obj** integral, Obj** var, std::optional<double>* quadrature) {
  Obj** antiderivative = SubObj(evaluation, 0);
  double q = 0;
  const int16_t found = Quadrature(integral, &q);
  if (found == kErrNoValue) return ContinuousEverywhere(antiderivative, var);
  if (found != 0) return false;
  *quadrature = q;
  // F at the limit in slot i (var = value) of the evaluation, complex where F takes the
  // logarithm of a negative number on the way.
  cx lo{}, hi{};
  auto at = [&](int32_t i, cx* value) {
    Obj** limit = SubObj(evaluation, i);
    if (!Is(limit, '=') || (*limit)->count < 2) return false;
    H put(SubstAll(DupObj(antiderivative), SubObj(limit, 0), SubObj(limit, 1)));
    if (int16_t err = oCatchError([&] { *value = CalcToComplex(put.get()); })) {
      if (err == kErrCancel) oError(err);
      oDropError();
      return false;
    }
    return std::isfinite(value->re) && std::isfinite(value->im);
  };
  if (!at(1, &lo) || !at(2, &hi)) return false;
  const double tolerance = 1e-5 * (1 + std::fabs(q));
  return std::fabs(hi.re - lo.re - q) <= tolerance && std::fabs(hi.im - lo.im) <= tolerance;
}

// The antiderivative simplified until a pass leaves it as it was (at most 10 passes), so that
// the table's constant term and the integrals a rule leaves for later are worked out before it
// is judged. Consumes e.
Obj** Settled(Obj** e) {
  H current(e);
  for (int32_t pass = 0; pass < 10; ++pass) {
    H next(Simplify(DupObj(current.get())));
    const bool same = IsSameThing(next.get(), current.get());
    current.reset(next.release());
    if (same) break;
  }
  return current.release();
}

}  // namespace

Obj** sIntegral(Obj** integral) {
  H hn(integral);
  if ((*integral)->count < 1 || SubObj(integral, 0) == nullptr) return hn.release();
  H var;
  if (Obj** found = GetIntegralVar(SubObj(integral, 0))) {
    CheckVariable(found);
    var.reset(DupObj(found));
  }
  H f(TakeObj(integral, 0));
  SetObj(integral, 0, NewUnk());
  if (AutoSimplifyMode) f.reset(Simplify(Simplify(f.release())));
  int32_t n = (*integral)->count;
  // The integral template's empty limits are no limits: the integral is indefinite.
  bool emptyLimits = n > 1;
  for (int32_t i = 1; i < n; ++i) emptyLimits = emptyLimits && IsUnk(SubObj(integral, i));
  if (n == 1 || emptyLimits) return Integrate(nullptr, f.release());
  if (!var) {
    SetObj(integral, 0, f.release());
    return hn.release();
  }
  if (n < 3) {
    H at(NewNary(KindCode(oKind::EvalAt), 0));
    InsertObj(at.get(), 0, Integrate(nullptr, f.release()));
    Obj** limit = TakeObj(integral, 1);
    SetObj(integral, 1, NewUnk());
    if (!Is(limit, KindCode(oKind::Equal))) limit = nEqual(DupObj(var.get()), limit);
    InsertObj(at.get(), 1, limit);
    return at.release();
  }
  // The integral as given, to keep when its antiderivative does not give its value.
  H given(DupObj(integral));
  SetObj(given.get(), 0, DupObj(f.get()));
  H at(NewNary(KindCode(oKind::EvalAt), 0));
  {
    WithoutConstantsOfIntegration definite;
    InsertObj(at.get(), 0, Settled(Integrate(nullptr, f.release())));
  }
  for (int32_t i = 1; i <= 2; ++i) {
    Obj** limit = TakeObj(integral, i);
    SetObj(integral, i, NewUnk());
    if (!Is(limit, KindCode(oKind::Equal))) limit = nEqual(DupObj(var.get()), limit);
    InsertObj(at.get(), i, limit);
  }
  // Not integrated, or an integral in the variable left inside the antiderivative (a rule's
  // remainder): there is nothing to evaluate between the limits that could be checked.
  Obj** antiderivative = SubObj(at.get(), 0);
  if (Is(antiderivative, KindCode(oKind::Integral)) || !eaOK(antiderivative, var.get())) return given.release();
  std::optional<double> quadrature;
  if (EvaluationGivesTheIntegral(at.get(), given.get(), var.get(), &quadrature)) return at.release();
  // F(b) - F(a) is not the value, but with every name valued F's one-sided limits at the limits
  // and its arctangents made continuous between them may give it.
  if (quadrature) {
    if (Obj** value = ValueAcrossJumps(at.get(), var.get(), *quadrature)) return value;
  }
  return given.release();
}

void InstallIntegrator() {
  oAlgebraHooks& h = AlgebraHooks();
  if (!h.sIntegral) h.sIntegral = sIntegral;
}
