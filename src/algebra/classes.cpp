// Algebraic classes (the CommuMsg handlers) and commutation.
#include "algebra/classes.h"

#include <algorithm>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/class_hint.h"
#include "algebra/equiv.h"
#include "algebra/integral_var.h"
#include "core/assertion_log.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/theory_hooks.h"
#include "expr/variables.h"

namespace {

// A missing child comes back as null, which GetClass counts as a constant and CommutesWith
// accepts, so callers need no count check of their own.
Obj** Child(Obj** e, int32_t i) { return i < (*e)->count ? SubObj(e, i) : nullptr; }

int32_t ElementCount(Obj** m) { return (*m)->count; }

// Largest class of the elements of a matrix (1 when it has none).
uint8_t LargestElementClass(Obj** m) {
  uint8_t c = kClassConstant;
  for (int32_t i = 0; i < ElementCount(m); ++i) c = std::max(c, GetClass(SubObj(m, i)));
  return c;
}

bool IsMatrix(Obj** e) { return e && (*e)->type == oKind::Matrix; }

// A list (a one-row matrix) counts its largest element class; anything else its own class.
uint8_t ListOrClass(Obj** e) {
  // Only a single row is read as a list. A matrix with more rows goes through cmMat and so counts
  // as at least class 3, even when its elements are all constants.
  if (IsMatrix(e)) {
    int32_t rows, cols;
    GetDimensions(e, &rows, &cols);
    if (rows == 1) return LargestElementClass(e);
  }
  return GetClass(e);
}

uint8_t LargestChildClass(Obj** e) {
  uint8_t c = kClassConstant;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) c = std::max(c, GetClass(SubObj(e, i)));
  return c;
}

// Only class 3 is lowered, to 2. Operators and functions (4 and 5) pass through unchanged.
uint8_t MatrixToScalar(uint8_t c) { return c == kClassMatrix ? kClassVariable : c; }

struct ClassHint {
  Obj** node = nullptr;
  uint8_t cls = 0;
};
// A single slot, matched by the node's address alone. It does not own the node, so it must be
// forgotten before that tree is changed or freed.
ClassHint classHint;

}  // namespace

void HintClass(Obj** node, uint8_t cls) { classHint = ClassHint{node, cls}; }
void ForgetClassHint() { classHint = ClassHint{}; }

uint8_t GetClass(Obj** e) {
  // The null test matters because an empty hint also has a null node. Without it a null expression
  // would match and be answered with class 0.
  if (e != nullptr && e == classHint.node) return classHint.cls;
  oCheckStack();
  if (e == nullptr) return kClassConstant;
  InitAlgebraTables();
  // Starting from 0, which is outside 1..5, makes a handler that sets nothing fail the range check
  // below.
  uint8_t cls = 0;
  CommuMsg[(*e)->type](e, &cls);
  if (cls < kClassConstant || cls > kClassFunction) {
    _oAssertionFailure(__FILE__, __LINE__, "GetClass:invalid 't'");
    return kClassOperator;
  }
  return cls;
}

// Compares the body's class cb with the variable's class cv. With cb = cv = 2 and constant bounds,
// r is 1, and the result is 2 if GetAVariable finds a variable in the body, otherwise 1.
uint8_t cmEnclosing(Obj** body, Obj** variable, Obj** bound1, Obj** bound2) {
  uint8_t cb = GetClass(body);
  uint8_t cv = variable ? GetClass(variable) : cb;
  // Without a first bound the result starts from the variable's own class, since no value replaces
  // the variable.
  uint8_t r = bound1 ? GetClass(bound1) : cv;
  if (bound2) r = std::max(r, GetClass(bound2));
  // Something in the body ranks above the bound variable, so binding the variable cannot lower the
  // class.
  if (cb > cv) return std::max(r, cb);
  // A body that ranks below its variable cannot depend on it, so the bounds do not matter either.
  if (cb < cv) return cb;
  if (body && GetAVariable(body, variable, nullptr, 0, false) != nullptr) return std::max(r, cb);
  return r;
}

// ---- CommuMsg handlers --------------------------------------------------------------------

void cmCon(Obj**, uint8_t* cls) { *cls = kClassConstant; }
void cmUnk(Obj**, uint8_t* cls) { *cls = kClassConstant; }
void cmUndef(Obj**, uint8_t* cls) { *cls = kClassConstant; }
void cmRange(Obj**, uint8_t* cls) { *cls = kClassOperator; }
void cmDLinear(Obj**, uint8_t* cls) { *cls = kClassOperator; }

// The letter alone decides: up to n is a constant, o to q an operator, anything later a variable.
// So a gives 1, p gives 4 and x gives 2.
void cmWild(Obj** e, uint8_t* cls) {
  uint8_t letter = WildLetter(e);
  *cls = letter <= 'n' ? kClassConstant : letter <= 'q' ? kClassOperator : kClassVariable;
}

// A reference that does not lead to a declaration answers 0, which GetClass logs and turns into
// the operator class.
void cmVarRef(Obj** e, uint8_t* cls) {
  Obj** decl = VarRefDecl(e);
  *cls = decl && (*decl)->type == oKind::Declaration
             ? static_cast<uint8_t>(KindRecord<VarDefData>(decl)->classPopup.value)
             : 0;
}

void cmSym(Obj** e, uint8_t* cls) {
  if (EncodeVar(e) == 'v') {
    cmVarRef(e, cls);
  } else {
    *cls = kClassOperator;
  }
}

void cmFact(Obj** e, uint8_t* cls) { *cls = GetClass(Child(e, 0)); }
void cmSqrt(Obj** e, uint8_t* cls) { *cls = GetClass(Child(e, 0)); }
void cmParen(Obj** e, uint8_t* cls) { *cls = GetClass(Child(e, 0)); }
void cmAdjoint(Obj** e, uint8_t* cls) { *cls = GetClass(Child(e, 0)); }

void cmRoot(Obj** e, uint8_t* cls) { *cls = std::max(GetClass(Child(e, 0)), GetClass(Child(e, 1))); }
void cmDiv(Obj** e, uint8_t* cls) { cmRoot(e, cls); }
void cmPow(Obj** e, uint8_t* cls) { cmRoot(e, cls); }

void cmArgs(Obj** e, uint8_t* cls) { *cls = LargestChildClass(e); }

// A product applies its last factor when that is an operator or a function; otherwise
// operators and functions standing earlier do not raise its class.
// The last factor's class is computed once: a product nested in the last factor of a product,
// and so on down, would otherwise be walked twice per level.
void cmMult(Obj** e, uint8_t* cls) {
  int32_t n = (*e)->count;
  uint8_t last = kClassConstant;
  if (n > 0) {
    // With factor classes 2, 4 the last factor decides and the product is 4. With 4, 2 the
    // operator has something to act on, the loop below skips it, and the product is 2.
    last = GetClass(SubObj(e, n - 1));
    if (last >= kClassOperator) {
      *cls = last;
      return;
    }
  }
  uint8_t c = kClassConstant;
  for (int32_t i = 0; i < n; ++i) {
    uint8_t f = i == n - 1 ? last : GetClass(SubObj(e, i));
    if (f < kClassOperator) c = std::max(c, f);
  }
  *cls = c;
}

// The floor of 3 keeps a matrix of constants from passing as a scalar, while an operator among the
// elements still raises it to 4.
void cmMat(Obj** e, uint8_t* cls) { *cls = std::max<uint8_t>(LargestElementClass(e), kClassMatrix); }

void cmCrossProd(Obj** e, uint8_t* cls) {
  uint8_t c = 0;
  cmRoot(e, &c);
  *cls = std::max<uint8_t>(c, kClassMatrix);
}

void cmDotProd(Obj** e, uint8_t* cls) {
  uint8_t c = 0;
  cmRoot(e, &c);
  *cls = MatrixToScalar(c);
}

void cmAbs(Obj** e, uint8_t* cls) { *cls = MatrixToScalar(GetClass(Child(e, 0))); }

void cmIndex(Obj** e, uint8_t* cls) {
  *cls = std::max(GetClass(Child(e, 0)), ListOrClass(Child(e, 1)));
}

// The function's own class is not consulted; only its arguments and any subscript count.
void cmFcall(Obj** e, uint8_t* cls) {
  Obj** f = Child(e, 0);
  Obj** arg = Child(e, 1);
  uint8_t c = kClassConstant;
  if (IsMatrix(arg)) {
    int32_t rows, cols;
    GetDimensions(arg, &rows, &cols);
    // A one-row matrix of up to 10 elements is taken as an argument list, so two variables as
    // arguments give 2. With 11 elements the same row is classed as a matrix and gives at least 3.
    c = rows == 1 && ElementCount(arg) <= 10 ? LargestElementClass(arg) : GetClass(arg);
  } else {
    c = GetClass(arg);
  }
  if (f && (*f)->type == oKind::Subscript) c = std::max(c, ListOrClass(Child(f, 1)));
  *cls = c;
}

void cmConditional(Obj** e, uint8_t* cls) {
  Obj** first = Child(e, 0);
  *cls = IsMatrix(first) ? LargestElementClass(first) : GetClass(first);
}

// A limit's children are its variable, the value approached and the expression: the
// expression is the body, bound by the variable, and the value approached its bound.
void cmLimit(Obj** e, uint8_t* cls) { *cls = cmEnclosing(Child(e, 2), Child(e, 0), Child(e, 1), nullptr); }

void cmIntegral(Obj** e, uint8_t* cls) {
  Obj** integrand = Child(e, 0);
  Obj** var = integrand ? GetIntegralVar(integrand) : nullptr;
  if (var == nullptr) {
    *cls = GetClass(integrand);
    return;
  }
  int32_t n = (*e)->count;
  // With no limits the variable stands in as its own bound, because an indefinite integral still
  // depends on it.
  if (n <= 1) *cls = cmEnclosing(integrand, var, var, nullptr);
  else if (n == 2) *cls = cmEnclosing(integrand, var, Child(e, 1), nullptr);
  else *cls = cmEnclosing(integrand, var, Child(e, 1), Child(e, 2));
}

void cmEvalAt(Obj** e, uint8_t* cls) {
  Obj** body = Child(e, 0);
  Obj** eq1 = Child(e, 1);
  // Binding needs a complete equation, whose left side is the variable and right side the point.
  // If either equation is malformed, the body's class is used as it is.
  if (eq1 && (*eq1)->type == oKind::Equal && (*eq1)->count >= 2) {
    if ((*e)->count < 3) {
      *cls = cmEnclosing(body, SubObj(eq1, 0), SubObj(eq1, 1), nullptr);
      return;
    }
    Obj** eq2 = Child(e, 2);
    if (eq2 && (*eq2)->type == oKind::Equal && (*eq2)->count >= 2) {
      *cls = cmEnclosing(body, SubObj(eq1, 0), SubObj(eq1, 1), SubObj(eq2, 1));
      return;
    }
  }
  *cls = GetClass(body);
}

void cmPiProd(Obj** e, uint8_t* cls) {
  // The children are body, variable, low and high. With two or fewer there is no separate variable
  // to bind, so the body's class stands.
  if ((*e)->count > 2) {
    *cls = cmEnclosing(Child(e, 0), Child(e, 1), Child(e, 2), (*e)->count >= 4 ? Child(e, 3) : nullptr);
  } else {
    *cls = GetClass(Child(e, 0));
  }
}

// ---- Commutation ---------------------------------------------------------------------------

namespace {

// b commutes with x, or with each element of x when x is a matrix used as a list.
bool CommutesWithEach(Obj** b, Obj** x) {
  if (x == nullptr) return true;
  if (IsMatrix(x)) {
    for (int32_t i = 0; i < ElementCount(x); ++i) {
      if (!CommutesWith(b, SubObj(x, i))) return false;
    }
    return true;
  }
  return CommutesWith(b, x);
}

bool CommutesWithChildren(Obj** b, Obj** a) {
  for (int32_t i = FirstSubObj(a); i < (*a)->count; ++i) {
    Obj** c = SubObj(a, i);
    if (c && !CommutesWith(b, c)) return false;
  }
  return true;
}

bool Knowable(Obj** var) {
  return var && THOOK(IsKnowable, var);
}

bool ConstantIn(Obj** e, Obj** var) {
  return CallAlgebraHook(AlgebraHooks().IsConstant, "IsConstant", e, var);
}

}  // namespace

bool CommutesWith(Obj** a, Obj** b) {
  oCheckStack();
  if (a == nullptr || b == nullptr) return true;
  // A matrix and a variable (3 + 2) pass here, while two matrices (3 + 3) or an operator and a
  // variable (4 + 2) go on to the tests by kind.
  if (GetClass(a) + GetClass(b) < 6 || Equivalent(a, b)) return true;
  uint8_t kb = (*b)->type;
  switch (static_cast<oKind>((*a)->type)) {
    case oKind::Call: {
      Obj** f = Child(a, 0);
      if (f && (*f)->type == oKind::Subscript && !CommutesWithEach(b, Child(f, 1))) return false;
      return CommutesWithEach(b, Child(a, 1));
    }
    case oKind::Subscript: {
      Obj** base = Child(a, 0);
      if (!CommutesWith(b, base)) return false;
      // The test above also succeeds when b equals the base, through Equivalent. This line turns
      // that case down, so A does not change places with a subscripted A.
      if (base && Equivalent(b, base)) return false;
      return CommutesWithEach(b, Child(a, 1));
    }
    case oKind::Matrix:
      if (kb == oKind::Matrix) return false;
      // The roles are swapped so that b's kind decides. The VarRef and leaf cases answer false for
      // a matrix in second place, which stops the two from swapping forever.
      return CommutesWith(b, a);
    case oKind::Derivative: {
      Obj** var = Child(a, 0);
      if (!Knowable(var)) return false;
      if (kb == oKind::Derivative) return true;
      if (kb == oKind::Summation) {
        for (int32_t i = 0; i < (*b)->count; ++i) {
          Obj** c = SubObj(b, i);
          if (c && !CommutesWith(c, a)) return false;
        }
        return true;
      }
      // A derivative operator acts on what follows it, so b may pass only if it does not depend on
      // the variable: y passes a derivative in x, but x does not.
      return ConstantIn(b, var);
    }
    case oKind::Summation: {
      Obj** range = Child(a, 0);
      Obj** var = range ? CallAlgebraHook(AlgebraHooks().GetRangeVar, "GetRangeVar", range) : nullptr;
      if (!Knowable(var)) return false;
      // An ordinary factor may cross the summation only if it is constant in the range variable.
      // Against another operator, the children of a are tested one by one.
      if (kb != oKind::Derivative && kb != oKind::Summation) return ConstantIn(b, var);
      return CommutesWithChildren(b, a);
    }
    case oKind::VarRef:
      if (kb == oKind::Matrix) return false;
      if (kb != oKind::VarRef) return CommutesWith(b, a);
      return IsIndependent(a, b);
    case oKind::Conditional:
      return CommutesWithEach(b, Child(a, 0));
    default:
      // A leaf has no parts to examine, so a derivative or summation decides with the roles
      // swapped. Any other pair that gets this far is taken not to commute.
      if (IsLeaf(a)) return kb == oKind::Derivative || kb == oKind::Summation ? CommutesWith(b, a) : false;
      return CommutesWithChildren(b, a);
  }
}
