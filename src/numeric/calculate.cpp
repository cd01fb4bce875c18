// The calculation driver: CalcObj and the entry points, Calculate and its fallback, temporary
// values, the recursion test of candidate definitions, and the calculator's hooks.
#include "numeric/calculate.h"

#include <cfenv>
#include <cstring>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kind_sets.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "numeric/calc_state.h"
#include "numeric/value_stack.h"

namespace {

oCalcHooks gHooks;

// The error object to give back after a calculation. An owned copy (left by an error that was
// caught and not dropped) is freed by the next attachment, so it is never given back.
Obj** RestorableErrorObj() { return ErrorObjOwned() ? nullptr : ErrorObj; }

void RestoreErrorObj(Obj** saved) {
  if (saved) {
    SetErrorNObj(saved);
  } else {
    ResetErrorNObj();
  }
}

template <class Pop>
auto CalcEntry(Obj** e, Pop pop) {
  Obj** saved = RestorableErrorObj();
  SetErrorNObj(e);
  StartCalc(1);
  CalcObj(e);
  auto result = pop();
  EndCalc();
  RestoreErrorObj(saved);
  return result;
}

// Codes that mean "no value as a whole": Calculate then calculates the parts instead.
bool IsPartialCode(int16_t code) {
  switch (code) {
    case 13182:
    case kErrNoDefinition:
    case 13238:
    case 13239:
    case 13240:
    case 13245:
    case 13246:
    case kErrNoValue:
      return true;
    default:
      return false;
  }
}

// Calculates the child in slot i in place. On an error that passes on, the child is put back
// unchanged before the error goes on.
void CalculateChild(Obj** e, int32_t i) {
  oCheckStack();
  if (SubObj(e, i) == nullptr) return;
  Obj** child = TakeObj(e, i);
  Obj** result = nullptr;
  int16_t code = oCatchError([&] { result = Calculate(child); });
  if (code != 0) {
    SetObj(e, i, child);
    oError(code);
  }
  SetObj(e, i, result);
}

// The children of e that carry values: a call, integral, summation or derivative operator keeps
// its first child (the function or the operator's own variable); a product over a range keeps
// its running variable.
void CalculateChildren(Obj** e) {
  CalcGoDeeper(e);
  int32_t first = FirstSubObj(e);
  uint8_t kind = (*e)->type;
  for (int32_t i = first; i < (*e)->count; ++i) {
    if (i == first && KindIn(kind, {oKind::Call, oKind::Integral, oKind::Summation, oKind::Derivative})) continue;
    if (i == first + 1 && kind == oKind::RangeProduct) continue;
    CalculateChild(e, i);
  }
  CalcComeBack();
}

KnowTemp TempRecord(Obj** var) {
  auto& encode = CalcHooks().EncodeObj;
  auto& know = CalcHooks().GetVarKnowledge;
  if (!encode) {
    oMissingHook("CalcHooks.EncodeObj");
  }
  if (!know) {
    oMissingHook("CalcHooks.GetVarKnowledge");
  }
  encode(var);
  return know(var);
}

// Whether e names something that is no variable (a name left undeclared, as when the question
// about it was cancelled). Such a name has no value to calculate with; the calculator reads it
// as NaN, which Calculate must not conclude as "no value exists".
// The walk keeps its own list, so a tree of any depth is looked through.
bool HasUndeclaredName(Obj** e) {
  std::vector<Obj**> pending{e};
  while (!pending.empty()) {
    Obj** node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    if ((*node)->type == oKind::Symbol) return true;
    for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) pending.push_back(SubObj(node, i));
  }
  return false;
}

}  // namespace

oCalcHooks& CalcHooks() { return gHooks; }
void ResetCalcHooks() { gHooks = oCalcHooks{}; }

void CalcGoDeeper(Obj** obj) {
  if (oStackOverflow()) ErrorNObj(kErrRecursionTooDeep, obj);
  oTakeABreath();
}

void CalcObj(Obj** e) {
  InitCalcMsg();
  if (e == nullptr) oError(kErrCannotEvaluate);
  // Handlers recurse through the tree; a tree deeper than the machine stack allows is refused
  // rather than crashing.
  if (oStackOverflow()) ErrorNObj(kErrRecursionTooDeep, e);
  Obj** saved = RestorableErrorObj();
  SetErrorNObj(e);
  CalcMsg[(*e)->type](e);
  RestoreErrorObj(saved);
}

double CalcToReal(Obj** e) { return CalcEntry(e, [] { return PopReal(); }); }
cx CalcToComplex(Obj** e) { return CalcEntry(e, [] { return PopComplex(); }); }
int32_t CalcToInt(Obj** e) { return CalcEntry(e, [] { return PopInt(); }); }

void CalcTo2Vector(Obj** e, double& x, double& y) {
  CalcEntry(e, [&] {
    Pop2Vector(x, y);
    return 0;
  });
}

void CalcTo3Vector(Obj** e, double& x, double& y, double& z) {
  CalcEntry(e, [&] {
    Pop3Vector(x, y, z);
    return 0;
  });
}

Obj** Calculate(Obj** e) {
  oCheckStack();
  if (e == nullptr) return nullptr;
  if ((*e)->type == oKind::Equal) {
    int32_t first = FirstSubObj(e);
    for (int32_t i = first; i < first + 2 && i < (*e)->count; ++i) CalculateChild(e, i);
    return e;
  }
  Obj** saved = RestorableErrorObj();
  Obj** result = nullptr;
  int16_t code = oCatchError([&] {
    // A value beyond the range of a double comes out as infinity (or, combined with others, as
    // NaN): that is no answer for a finite expression, so it is refused with a sentence. An
    // infinity that needs no overflow (ln 0, 1/0) is given as it is.
    std::feclearexcept(FE_OVERFLOW);
    StartCalc(1);
    CalcObj(e);
    bool beyond = std::fetestexcept(FE_OVERFLOW) && TopHasNonFinite();
    result = PopObj();
    EndCalc();
    if (beyond) {
      DisposeObj(result);
      result = nullptr;
      oError(kErrBeyondRange);
    }
  });
  // A value that is not a number because a name in e names no variable: e has no value as a
  // whole, as with a variable that has none (the names were bound while calculating).
  if (code == 0 && IsUnk(result) && HasUndeclaredName(e)) {
    DisposeObj(result);
    RestoreErrorObj(saved);
    code = kErrNoValue;
  } else if (code == 0) {
    RestoreErrorObj(saved);
    DisposeObj(e);
    return result;
  } else {
    if (!IsPartialCode(code)) oError(code);
    oDropError();
  }
  ResetErrorNObj();
  if (!IsLeaf(e)) CalculateChildren(e);
  return e;
}

Obj** CalculateIt(Obj** e) {
  ObjHolder result(Calculate(e));
  auto& simplify = CalcHooks().DoAutoSimplify;
  if (!simplify) {
    oMissingHook("CalcHooks.DoAutoSimplify");
  }
  return simplify(result.release());
}

void SetTempValue(Obj** var, double x) {
  KnowTemp t = TempRecord(var);
  *t.flags |= kTempValueFlag;
  *t.type = '2';
  memcpy(t.value, &x, sizeof x);
}

void PopTempValue(Obj** var) {
  KnowTemp t = TempRecord(var);
  uint8_t* entry = GetEntry(0);
  char type = static_cast<char>(entry[0]);
  int32_t size = ScalarLength(type);
  if (size == 0) oError(kErrBadValueType);
  *t.flags |= kTempValueFlag;
  *t.type = static_cast<uint8_t>(type);
  memset(t.value, 0, 16);
  // Of a matrix only the first element is kept.
  memcpy(t.value, EntryData(entry), static_cast<size_t>(size));
  PopBytes();
}

void ResetTempValue(Obj** var) {
  KnowTemp t = TempRecord(var);
  *t.flags &= static_cast<uint8_t>(~kTempValueFlag);
}

void CalcAtValue(Obj** var, Obj** e) {
  int16_t code = oCatchError([&] { CalcObj(e); });
  ResetTempValue(var);
  if (code != 0) oError(code);
}

bool NotRecursive(Obj** d, uint8_t kind) {
  if (kind != '=' && kind != 'f' && kind != 'd') return true;
  InitNumStack();
  uint8_t* level = cStackLevel;
  int16_t code = oCatchError([&] {
    if (kind == '=') {
      CalcObj(d);
      return;
    }
    // The candidate is tried as it would be used: the differential d times the variable, or the
    // function applied to 0.
    ObjHolder copy(DupObj(d));
    ObjHolder other(kind == 'd' ? NewPredef(kPredefD) : nZero());
    ObjHolder trial(kind == 'd' ? nTimes(other.release(), copy.release())
                                : nFFcall(copy.release(), other.release()));
    CalcObj(trial.get());
  });
  cStackLevel = level;
  if (code == 0) return true;
  oDropError();
  return code != kErrRecursionTooDeep;
}

uint8_t* GetCalcWild(Obj** wildcard) {
  uint8_t letter = WildLetter(wildcard);
  if (letter < 'a' || letter > 'z') return nullptr;
  return CurrentArgs[letter - 'a'];
}
