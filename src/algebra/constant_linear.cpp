// The per-kind handlers of the constant and linear tests.
#include "algebra/constant_linear.h"

#include "core/memory.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"

namespace {

// The two definitions most recently followed by the constancy test. A definition met again
// while it is being followed is a cycle, which answers false. The guard is emptied when the
// outermost test returns, so a definition followed by one test is no "cycle" for the next.
Obj** recurCheck[2] = {nullptr, nullptr};
// Nesting of running IsConstant calls. It rises on entry and falls in a destructor, so each way
// out of the test is counted.
int32_t constantDepth = 0;
// The same guard for the definitions the linear test follows.
Obj** linearCheck[2] = {nullptr, nullptr};
int32_t linearDepth = 0;

// Operands are counted from FirstSubObj, so handlers need not know about slots before it. A
// missing operand gives null, which Con and Lin both answer with false.
Obj** Child(Obj** e, int32_t k) {
  int32_t i = FirstSubObj(e) + k;
  return i < (*e)->count ? SubObj(e, i) : nullptr;
}

bool Con(Obj** e, Obj** var) { return e != nullptr && IsConstant(e, var); }
bool Lin(Obj** e, Obj** var) { return e != nullptr && IsLinear(e, var); }

void icAlways(Obj**, Obj**, uint8_t* r) { *r = 1; }
void icNever(Obj**, Obj**, uint8_t* r) { *r = 0; }
// Letters before 'o' count as constant: a wildcard with letter 'n' answers 1, one with 'o' answers
// 0, whatever var is.
void icWild(Obj** e, Obj**, uint8_t* r) { *r = WildLetter(e) < 'o'; }

// Empty operands are skipped here, unlike in Con, so a node whose operands are all null is
// constant.
void icAllMust(Obj** e, Obj** var, uint8_t* r) {
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
    Obj** c = SubObj(e, i);
    if (c && !IsConstant(c, var)) {
      *r = 0;
      return;
    }
  }
  *r = 1;
}

// Functions whose value does not depend on their argument (ids 144..159).
bool ArgumentFree(Obj** f) { return f && (PredefSubID(f) & 240) == 144; }

// The function's name is not tested, only its argument and, for f_i(x), the subscript i. An
// argument-free function is constant even when its argument depends on var.
void icFcall(Obj** e, Obj** var, uint8_t* r) {
  Obj** f = Child(e, 0);
  bool c = Con(Child(e, 1), var);
  if (c && f && (*f)->type == oKind::Subscript) c = Con(Child(f, 1), var);
  *r = c || ArgumentFree(f);
}

// Answers from knowledge; false when knowledge gave no answer (*r is then false too).
bool icKnowable(Obj** x, Obj** var, uint8_t* r) {
  *r = 1;
  // This comes before the other questions, so var never counts as constant in itself, even with a
  // zero differential or a temporary value.
  if (var && KHOOK(Equivalent, x, var)) {
    *r = 0;
    return true;
  }
  if (KHOOK(GetVarConstant, x)) return true;
  bool temporary = false;
  Obj** def = KHOOK(GetVarDefinition, x, &temporary);
  if (temporary) return true;
  if (var && KHOOK(IsKnowable, var) && IsIndependent(x, var)) return true;
  *r = 0;
  // False lets icIndex go on to test the base and the subscript; icVarRefKnown ignores it and
  // keeps the answer 0.
  if (def == nullptr) return false;
  if ((*def)->type == oKind::Table || oStackOverflow()) return true;
  // With x defined through y and y through x, the test of x stores both definitions, meets the
  // first again in recurCheck[0] and answers "not constant" instead of recursing on.
  if (def == recurCheck[0] || def == recurCheck[1]) {
    recurCheck[0] = recurCheck[1] = nullptr;
    return true;
  }
  recurCheck[0] = recurCheck[1];
  recurCheck[1] = def;
  *r = IsConstant(def, var);
  return true;
}

void icVarRefKnown(Obj** e, Obj** var, uint8_t* r) {
  // Class 1 is constant without further questions, and other predefined names are not. Both are
  // settled before icKnowable asks for knowledge.
  if (KHOOK(GetClass, e) == 1) {
    *r = 1;
  } else if (PredefID(e) != 0) {
    *r = 0;
  } else {
    icKnowable(e, var, r);
  }
}

void icVarRef(Obj** e, Obj** var, uint8_t* r) { icVarRefKnown(e, var, r); }

void icSym(Obj** e, Obj** var, uint8_t* r) {
  if (EncodeVar(e) != 'v') {
    // A name that does not encode as a variable requests a recompile and passes as constant
    // meanwhile. The linear test raises kErrUnboundName in the same case.
    ReCompile = 1;
    *r = 1;
    return;
  }
  icVarRefKnown(e, var, r);
}

void icIndex(Obj** e, Obj** var, uint8_t* r) {
  // A subscripted variable with a record of its own is judged as a whole. Only without an answer
  // from knowledge must base and subscript both be constant.
  if (KHOOK(IsKnowable, e) && icKnowable(e, var, r)) return;
  *r = !oStackOverflow() && Con(Child(e, 0), var) && Con(Child(e, 1), var);
}

void ilAlways(Obj**, Obj**, uint8_t* r) { *r = 1; }
void ilNever(Obj**, Obj**, uint8_t* r) { *r = 0; }

void ilAllMust(Obj** e, Obj** var, uint8_t* r) {
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
    Obj** c = SubObj(e, i);
    if (c && !IsLinear(c, var)) {
      *r = 0;
      return;
    }
  }
  *r = 1;
}

void ilParen(Obj** e, Obj** var, uint8_t* r) { *r = Lin(Child(e, 0), var); }

// Constant factors are passed over and one linear factor is allowed. In x, 3*x passes, while
// x*(x+1) fails at its second factor that is not constant.
void ilMult(Obj** e, Obj** var, uint8_t* r) {
  bool linearUsed = false;
  for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
    Obj** c = SubObj(e, i);
    if (c == nullptr || IsConstant(c, var)) continue;
    if (linearUsed || !IsLinear(c, var)) {
      *r = 0;
      return;
    }
    linearUsed = true;
  }
  *r = 1;
}

void ilDiv(Obj** e, Obj** var, uint8_t* r) { *r = Lin(Child(e, 0), var) && Con(Child(e, 1), var); }

// An exponent of 0 accepts a base of any shape and an exponent of 1 needs a linear base; otherwise
// base and exponent must both be constant, so x^2 fails.
void ilPow(Obj** e, Obj** var, uint8_t* r) {
  Obj** base = Child(e, 0);
  Obj** exponent = Child(e, 1);
  *r = Con(exponent, var) &&
       (IsZero(exponent) || Con(base, var) || (IsOne(exponent) && Lin(base, var)));
}

void ilRoot(Obj** e, Obj** var, uint8_t* r) { *r = Con(Child(e, 0), var) && Con(Child(e, 1), var); }
void ilChildConstant(Obj** e, Obj** var, uint8_t* r) { *r = Con(Child(e, 0), var); }

// Constancy is asked first, since a constant is linear too. Otherwise the definition decides: y
// defined as 2*x+1 is linear in x. A table, a missing definition or a cycle answers 0.
void ilKnowable(Obj** x, Obj** var, uint8_t* r) {
  if (IsConstant(x, var)) {
    *r = 1;
    return;
  }
  bool temporary = false;
  Obj** def = KHOOK(GetVarDefinition, x, &temporary);
  *r = 0;
  if (def == nullptr || (*def)->type == oKind::Table || oStackOverflow()) return;
  if (def == linearCheck[0] || def == linearCheck[1]) {
    linearCheck[0] = linearCheck[1] = nullptr;
    return;
  }
  linearCheck[0] = linearCheck[1];
  linearCheck[1] = def;
  *r = IsLinear(def, var);
}

void ilVarRefBound(Obj** e, Obj** var, uint8_t* r) {
  if (var && (*var)->type == oKind::VarRef && VarRefDecl(var) == VarRefDecl(e)) {
    *r = 1;
  } else if (PredefID(e) != 0) {
    *r = IsConstant(e, var);
  } else {
    ilKnowable(e, var, r);
  }
}

void ilVarRef(Obj** e, Obj** var, uint8_t* r) { ilVarRefBound(e, var, r); }

void ilSym(Obj** e, Obj** var, uint8_t* r) {
  if (EncodeVar(e) != 'v') {
    // The request is set before the error is raised, because nothing after ErrorNObj can be
    // counted on to run.
    ReCompile = 1;
    ErrorNObj(kErrUnboundName, e);
  }
  ilVarRefBound(e, var, r);
}

void ilIndex(Obj** e, Obj** var, uint8_t* r) {
  if (KHOOK(IsKnowable, e)) {
    if (var && KHOOK(Equivalent, e, var)) {
      *r = 1;
      return;
    }
    ilKnowable(e, var, r);
    return;
  }
  *r = Lin(Child(e, 0), var) && Con(Child(e, 1), var);
}

}  // namespace

void InitConstantTables() {
  // Kind 'i' in both tables stands for the whole registration, so later calls return at once.
  if (IsConMsg.Has('i') && IsLinMsg.Has('i')) return;
  for (uint8_t k : {'i', 'n', 'r'}) {
    IsConMsg.Register(k, icAlways);
    IsLinMsg.Register(k, ilAlways);
  }
  for (uint8_t k : {'?', 'p', 's', 'l'}) IsConMsg.Register(k, icNever);
  IsConMsg.Register(kWildcardKind, icWild);
  for (uint8_t k : {'!', '$', '%', '(', ')', '*', '+', ',', '-', '/', ':', '<', '=', '>', '[',
                    '\\', ']', '^', 'a', 'c', 'd', 'j', 'm', 'x', '{', '|'}) {
    IsConMsg.Register(k, icAllMust);
  }
  IsConMsg.Register(';', icFcall);
  IsConMsg.Register('_', icIndex);
  IsConMsg.Register('v', icVarRef);
  IsConMsg.Register('\'', icSym);
  IsConMsg.SetFallback(icNever);

  for (uint8_t k : {'+', ',', '-', ':', 'a', 'm'}) IsLinMsg.Register(k, ilAllMust);
  IsLinMsg.Register('(', ilParen);
  for (uint8_t k : {'*', 'c', 'd'}) IsLinMsg.Register(k, ilMult);
  IsLinMsg.Register('/', ilDiv);
  IsLinMsg.Register('^', ilPow);
  IsLinMsg.Register('$', ilRoot);
  IsLinMsg.Register('%', ilChildConstant);
  IsLinMsg.Register('!', ilChildConstant);
  // A call is linear only when it is constant, so the constancy handler serves both tables: sin(x)
  // is not linear in x.
  IsLinMsg.Register(';', icFcall);
  IsLinMsg.Register('_', ilIndex);
  IsLinMsg.Register('v', ilVarRef);
  IsLinMsg.Register('\'', ilSym);
  IsLinMsg.SetFallback(ilNever);
}

bool IsConstant(Obj** expr, Obj** var) {
  oCheckStack();
  InitConstantTables();
  uint8_t r = 0;
  ++constantDepth;
  struct Leave {
    ~Leave() {
      // Only the outermost test empties the guard. Clearing it on an inner return would lose the
      // definitions still being followed further up.
      if (--constantDepth == 0) recurCheck[0] = recurCheck[1] = nullptr;
    }
  } leave;
  IsConMsg[(*expr)->type](expr, var, &r);
  return r != 0;
}

bool IsLinear(Obj** expr, Obj** var) {
  oCheckStack();
  InitConstantTables();
  uint8_t r = 0;
  ++linearDepth;
  struct Leave {
    ~Leave() {
      if (--linearDepth == 0) linearCheck[0] = linearCheck[1] = nullptr;
    }
  } leave;
  IsLinMsg[(*expr)->type](expr, var, &r);
  return r != 0;
}
