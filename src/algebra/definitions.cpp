// Knowledge lookups, the lazy definition search and the recording of definitions.
#include "algebra/definitions.h"

#include <cstring>
#include <vector>

#include "algebra/classes.h"
#include "algebra/conclusions.h"
#include "algebra/encode_one.h"
#include "algebra/equiv.h"
#include "algebra/integral_var.h"
#include "algebra/knowledge_effects.h"
#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/real_to_int.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "numeric/calculate.h"
#include "numeric/value_stack.h"

// While nonzero, GetVarDiff makes up a small step for a variable without a recorded differential
// instead of raising kErrNoDifferential.
uint8_t GetVarDiffCheat = 0;
// While nonzero, GetVarValue answers a variable that has no value statement with a new blank
// instead of null. EndCalcHack switches it off.
uint8_t CalcHack = 0;
namespace {
// The blanks handed out while CalcHack is set; the calculation only reads them.
std::vector<Obj**> gHackBlanks;
}  // namespace

// The blanks belong to gHackBlanks, so pointers to them that GetVarValue handed out are dead after
// this call.
void EndCalcHack() {
  CalcHack = 0;
  for (Obj** blank : gHackBlanks) DisposeObj(blank);
  gHackBlanks.clear();
}

namespace {

Obj** StripParens(Obj** e) {
  while (e && (*e)->type == oKind::Parens && (*e)->count >= 1) e = SubObj(e, 0);
  return e;
}

// The variable's index into its theory's records, which also serves as the key when the variable
// is used as a subscript.
int32_t VarNumber(Obj** decl) { return KindRecord<VarDefData>(decl)->knowledgeIndex; }

bool IsPredefDecl(Obj** decl) { return KindRecord<VarDefData>(decl)->behaviorPopup.value != 0; }

void ClearRecord(knowledge* k) {
  memset(static_cast<void*>(k), 0, sizeof *k);
  ForgetKnow(k);
}

// The two sides of the statement's expression, or false.
bool Sides(Obj** statement, uint8_t kind, Obj*** left, Obj*** right) {
  Obj** e = (*statement)->count >= 1 ? SubObj(statement, 0) : nullptr;
  if (e == nullptr || (*e)->type != kind || (*e)->count < 2) return false;
  *left = SubObj(e, 0);
  *right = SubObj(e, 1);
  return *left != nullptr && *right != nullptr;
}

Obj** RightSide(Obj** statement) { return SubObj(SubObj(statement, 0), 1); }

// While a conclusion replays, a conclusion still waiting to be derived again tells nothing: it
// shows what its sources said before they changed, and among such conclusions are the one
// replaying and all that follow from it. Taken as known, it would hand the step its own old
// result (x = -6/11 telling Isolate the sign of x), which the step did not have when it was
// first taken.
bool Unsettled(Obj** s) {
  return s != nullptr && (*s)->type == oKind::Conclusion && (EqFlags(s) & kEquationOutOfDate) != 0 &&
         KEFFECT(Replaying);
}

// The statement a slot holds, unless it is unsettled.
Obj** Settled(const DefSlot& slot) {
  Obj** s = slot.statement();
  return Unsettled(s) ? nullptr : s;
}

bool DigUp(Obj** theory, Obj** e, const char* kinds, bool* passedOver);

// Searches one slot: when not looked up and the search finds nothing, it becomes empty. One that
// passed over an unsettled conclusion stays to be looked up again once that conclusion is
// derived again.
void SearchSlot(Obj** e, DefSlot knowledge::*slot, const char* kinds) {
  // A slot is searched once. Finding nothing is stored as None, so later lookups skip the walk
  // through the theories.
  if (!(GetVarKnowledge(e)->*slot).notLookedUp()) return;
  bool passedOver = false;
  if (!DigUp(TheTheory, e, kinds, &passedOver) && !passedOver) {
    // The record is fetched again because growing an element list moves its records, which would
    // leave an earlier pointer dangling.
    knowledge* k = GetVarKnowledge(e);
    if ((k->*slot).notLookedUp()) k->*slot = DefSlot::None();
  }
}

bool Knowable(Obj** e) { return e != nullptr && IsKnowable(e); }

void ClearDefinitionMark(Obj** statement) {
  bool was = (EqFlags(statement) & kEquationDefinition) != 0;
  EqData(statement)->flags &= static_cast<uint8_t>(~kEquationDefinition);
  THOOK(DeDrawObj, statement);
  // Dependants are scanned only when the mark was really there, so clearing an unmarked statement
  // disturbs nothing.
  if (was) DQScan((*statement)->parent, statement, 0);
}

}  // namespace

KnowArray* TheTheoryKnowledge = nullptr;

KnowArray* TheoryKnowledge(Obj** theory) {
  return theory ? static_cast<KnowArray*>(KnowledgeHandle(theory)) : nullptr;
}

void SetTheory(Obj** theory) {
  if (theory == nullptr) {
    TheTheory = nullptr;
    TheTheoryKnowledge = nullptr;
    return;
  }
  if (theory == TheTheory && TheTheoryKnowledge) return;
  KnowArray* a = TheoryKnowledge(theory);
  if (a == nullptr) _oAssertionFailure(__FILE__, __LINE__, "SetTheoryImmature");
  TheTheory = theory;
  TheTheoryKnowledge = a;
}

// Gives back the old theory for a later SetTheory. Clearing both globals also gets past
// SetTheory's early return, so the knowledge pointer is read afresh even for the same theory.
Obj** ResetTheory() {
  Obj** old = TheTheory;
  TheTheory = nullptr;
  TheTheoryKnowledge = nullptr;
  return old;
}

bool IsKnowable(Obj** e) {
  oCheckStack();
  if (e == nullptr) return false;
  // The kind is read only after encoding, since encoding can change what the node is.
  EncodeOneObj(e);
  switch (static_cast<oKind>((*e)->type)) {
    case oKind::VarRef: {
      Obj** decl = VarRefDecl(e);
      return decl != nullptr && (*decl)->type == oKind::Declaration && !IsPredefDecl(decl);
    }
    case oKind::Subscript: {
      if ((*e)->count < 2) return false;
      Obj** base = SubObj(e, 0);
      Obj** sub = SubObj(e, 1);
      if (sub == nullptr || !Knowable(base)) return false;
      EncodeOneObj(sub);
      int32_t n = 0;
      switch (static_cast<oKind>((*sub)->type)) {
        case oKind::Integer:
          return true;
        case oKind::Real:
          // A real subscript counts when it holds a whole 32-bit value: 2.0 is accepted, 2.5 is
          // not.
          return oIsInt32Valued(RealValue(sub), &n);
        case oKind::VarRef: {
          Obj** d = VarRefDecl(sub);
          n = d ? VarNumber(d) : -1;
          // A variable without a declaration gives -1 and fails here. LookupElement applies the
          // same range, so a subscript accepted here does not reach its assertion.
          return n >= 0 && n < 65536;
        }
        default:
          return false;
      }
    }
    default:
      return false;
  }
}

// Finds the element's record or makes one, so a mere lookup can grow the list. The integer 2 and
// the real 2.0 share one key.
knowledge* LookupElement(KnowList* list, Obj** subscript) {
  EncodeOneObj(subscript);
  uint8_t keyKind = kKeyBad;
  int32_t keyValue = 0;
  int32_t n = 0;
  if ((*subscript)->type == oKind::Integer) {
    keyKind = kKeyInteger;
    keyValue = IntValue(subscript);
  } else if ((*subscript)->type == oKind::Real && oIsInt32Valued(RealValue(subscript), &n)) {
    keyKind = kKeyInteger;
    keyValue = n;
  } else if ((*subscript)->type == oKind::VarRef && VarRefDecl(subscript) &&
             (n = VarNumber(VarRefDecl(subscript))) >= 0 && n < 65536) {
    keyKind = kKeyVariable;
    keyValue = n;
  } else {
    _oAssertionFailure(__FILE__, __LINE__, "Bad Subscript");
  }
  // The whole list is searched for the key before a free record is taken; otherwise a free record
  // ahead of the match would give one subscript two records.
  for (knowledge& k : list->records) {
    if (k.keyKind == keyKind && k.keyValue == keyValue) return &k;
  }
  for (knowledge& k : list->records) {
    if (k.keyKind == kKeyFree) {
      k.keyKind = keyKind;
      k.keyValue = keyValue;
      return &k;
    }
  }
  size_t old = list->records.size();
  // The list doubles, 2 to 4 to 8, and the first new record is used. Resizing moves the records,
  // so pointers into this list from earlier calls must not be kept.
  list->records.resize(old == 0 ? 2 : old * 2);
  for (size_t i = old; i < list->records.size(); ++i) ClearRecord(&list->records[i]);
  knowledge* k = &list->records[old];
  k->keyKind = keyKind;
  k->keyValue = keyValue;
  return k;
}

knowledge* GetVarKnowledge(Obj** e) {
  if (e == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "GVK_NotElement");
    oError(kErrNoKnowledge);
  }
  if (!IsKnowable(e)) ErrorNObj(kErrNoKnowledge, e);
  // The theory of e is chosen only when none is set; otherwise the lookup stays in the current
  // theory.
  if (TheTheoryKnowledge == nullptr) SetTheory(GetObjTheory(e));
  std::vector<Obj**> subscripts;
  Obj** base = e;
  while ((*base)->type == oKind::Subscript) {
    subscripts.push_back(SubObj(base, 1));
    base = SubObj(base, 0);
  }
  Obj** decl = VarRefDecl(base);
  int32_t n = VarNumber(decl);
  // A declaration that has no index yet raises kErrNotCompiled, which RecordDefinition treats more
  // mildly than the other errors.
  if (n == kNewKnowledgeIndex || TheTheoryKnowledge == nullptr) oError(kErrNotCompiled);
  std::vector<knowledge>& records = TheTheoryKnowledge->records;
  // A number in range can still belong to a theory beside this one: the record must be the
  // declaration's own.
  if (n < 0 || n >= static_cast<int32_t>(records.size()) ||
      records[static_cast<size_t>(n)].declaration != decl) {
    ErrorNObj(kErrOutsideTheory, (*e)->parent ? (*e)->parent : e);
  }
  knowledge* k = &records[static_cast<size_t>(n)];
  // Subscripts were collected from the outside in, so they are walked backwards: for (x_1)_2 the
  // list holds 2, 1 and the walk takes element 1 of x, then element 2 of that.
  for (auto it = subscripts.rbegin(); it != subscripts.rend(); ++it) {
    if (k->elements == nullptr) {
      k->elements = new KnowList;
      k->elements->owner = k;
      k->elements->records.resize(2);
      for (knowledge& r : k->elements->records) ClearRecord(&r);
    }
    k = LookupElement(k->elements, *it);
  }
  return k;
}

namespace {

// Searches from the given theory outwards and each theory from its last statement up, so the
// innermost and latest match wins. The first match is recorded, marked as a definition and ends
// the search.
bool DigUp(Obj** theory, Obj** e, const char* kinds, bool* passedOver) {
  if (!KEFFECT(AutoDefinitions)) return false;
  for (Obj** t = theory; t && IsTheory(t); t = (*t)->parent) {
    for (int32_t i = (*t)->count - 1; i >= FirstProp(t); --i) {
      Obj** s = SubObj(t, i);
      if (s == nullptr) continue;
      if (Unsettled(s)) {
        *passedOver = true;
        continue;
      }
      bool found = false;
      if (IsEquation(s) && SubObj(s, 0)) {
        for (const char* k = kinds; *k && !found; ++k) {
          if (*k == oKind::NumberText) continue;
          // Each kind is tried in turn, and NotRecursive is asked only once RecordDefinition has
          // accepted the statement.
          found = RecordDefinition(s, e, *k) == 0 && NotRecursive(e, static_cast<uint8_t>(*k));
        }
      } else if ((*s)->type == oKind::Table && strchr(kinds, 'n')) {
        found = RecordTabulation(s, e);
      }
      if (!found) continue;
      Obj** current = ResetTheory();
      // The slot is already filled, so MakeDefinition only sets the mark (record is 0). The theory
      // is reset around it and then restored for the caller.
      MakeDefinition(s, 1, 0);
      ResetTheory();
      SetTheory(current);
      return true;
    }
  }
  return false;
}

}  // namespace

// The caller gets false both when nothing was found and when an unsettled conclusion was passed
// over; SearchSlot needs the difference and calls DigUp itself.
bool DigUpVarKnowledge(Obj** theory, Obj** e, const char* kinds) {
  bool passedOver = false;
  return DigUp(theory, e, kinds, &passedOver);
}

void GetVarValue(Obj** e, Obj*** value, uint8_t* tempType, cx* complex, double* real,
                 int32_t* integer, uint8_t search, uint8_t noTable) {
  knowledge* k = GetVarKnowledge(e);
  // A temporary value stands in for a definition, so no search is made for one.
  bool temporary = (k->flags & kKnowTemporary) != 0;
  // The search accepts an equation, a function definition or a table.
  if (search && !temporary) SearchSlot(e, &knowledge::value, "=fn");
  k = GetVarKnowledge(e);
  Obj** d = Settled(k->value);
  Obj** result = nullptr;
  if (d && (*d)->type == oKind::Table) {
    result = noTable ? nullptr : d;
  } else if (d) {
    // A conclusion that carries an error has no usable value, so its error is raised again and
    // shown on that conclusion.
    if ((*d)->type == oKind::Conclusion && EqData(d)->error != 0) ErrorNObj(static_cast<int16_t>(EqData(d)->error), d);
    Obj** expr = SubObj(d, 0);
    if (expr == nullptr || (*expr)->type != oKind::Equal) ErrorNObj(kErrDefinitionNotEquation, d);
    result = SubObj(expr, 1);
  } else if (CalcHack) {
    // Blanks are made only when no statement is held. A table refused through noTable still gives
    // null.
    result = NewUnk();
    gHackBlanks.push_back(result);
  }
  if (value) *value = result;
  k = GetVarKnowledge(e);
  if (tempType) {
    *tempType = (k->flags & kKnowTemporary) ? k->tempType : 0;
    // tempType tells how the bytes of tempValue are read: '1' integer, '2' real, '3' complex. The
    // value is copied only if the caller passed a pointer of that type.
    if (*tempType == '1' && integer) memcpy(integer, k->tempValue, sizeof *integer);
    if (*tempType == '2' && real) memcpy(real, k->tempValue, sizeof *real);
    if (*tempType == '3' && complex) memcpy(complex, k->tempValue, sizeof *complex);
  }
}

// Both slots are searched before the record is fetched, because a search can change it. The
// expressions returned are the right sides inside the statements, not copies, so the caller must
// not dispose them.
void GetVarBounds(Obj** e, Obj*** lower, Obj*** upper, uint8_t* inclusive) {
  SearchSlot(e, &knowledge::lower, ">]");
  SearchSlot(e, &knowledge::upper, "<[");
  knowledge* k = GetVarKnowledge(e);
  Obj** lo = Settled(k->lower);
  Obj** hi = Settled(k->upper);
  uint8_t flags = k->flags;
  if (lower) *lower = lo ? RightSide(lo) : nullptr;
  if (upper) *upper = hi ? RightSide(hi) : nullptr;
  if (lo) AppendConting(nullptr, lo);
  if (hi) AppendConting(nullptr, hi);
  // The lower bound counts 2 and the upper 1: x >= 0 with x < 5 gives 2, and both ends included
  // gives 3.
  if (inclusive) {
    *inclusive = static_cast<uint8_t>(((flags & kKnowLowerInclusive) ? 2 : 0) +
                                      ((flags & kKnowUpperInclusive) ? 1 : 0));
  }
}

// The result is left on the value stack. A recorded differential is calculated from its right
// side; without one, the outcome depends on GetVarDiffCheat.
void GetVarDiff(Obj** e) {
  SearchSlot(e, &knowledge::differential, "d");
  Obj** d = Settled(GetVarKnowledge(e)->differential);
  if (d) {
    Obj** right = RightSide(d);
    GoDeeper(right);
    CalcObj(right);
    ComeBack();
    return;
  }
  if (!GetVarDiffCheat) ErrorNObj(kErrNoDifferential, e);
  Obj** lo = nullptr;
  Obj** hi = nullptr;
  GetVarBounds(e, &lo, &hi, nullptr);
  if (lo && hi) {
    // Copies are calculated, so the statements holding the bounds stay untouched. Bounds 0 and 10
    // give a step of 0.001.
    ObjHolder l(DupObj(lo)), h(DupObj(hi));
    double span = CalcToReal(h.get()) - CalcToReal(l.get());
    PushReal(span * 0.0001);
    return;
  }
  PushReal(0.0001);
}

int32_t GetVarOrder(Obj** e) {
  SearchSlot(e, &knowledge::order, "o");
  Obj** d = Settled(GetVarKnowledge(e)->order);
  if (d == nullptr) return -1;
  // The statement has the form x^n = 0, so this digs out the exponent: x^3 = 0 gives 3. Recorded
  // orders start at 2, so -1 can only mean that there is none.
  return GetInt(SubObj(SubObj(SubObj(d, 0), 0), 1));
}

// A variable counts as constant when its recorded differential is zero, as in dx = 0. A missing or
// unsettled statement means not constant.
void GetVarConstant(Obj** e, uint8_t* constant) {
  SearchSlot(e, &knowledge::differential, "d");
  Obj** d = Settled(GetVarKnowledge(e)->differential);
  *constant = d != nullptr && IsZero(RightSide(d));
}

// Returns a code when the statement does not fit this kind, which lets callers try another, and
// raises for errors found after it fitted. A null variable accepts whichever variable the
// statement defines.
int16_t RecordDefinition(Obj** statement, Obj** variable, char kind) {
  oCheckStack();
  // These three kinds are not relation signs; their statements are equations, so the sides are
  // looked for under '='.
  bool special = kind == kDefineDifferential || kind == kDefineFunction || kind == kDefineOrder;
  Obj** left = nullptr;
  Obj** right = nullptr;
  if (!IsEquation(statement) ||
      !Sides(statement, static_cast<uint8_t>(special ? '=' : kind), &left, &right)) {
    return kErrNotDefinition;
  }
  Obj** v = nullptr;
  int32_t order = 0;
  switch (kind) {
    case kDefineDifferential: {
      if (IsDifferential(left)) {
        v = SubObj(left, 1);
        break;
      }
      if ((*left)->type == oKind::Product && (*left)->count >= 1 && IsD(SubObj(left, 0))) return kErrDifferentialForm;
      return kErrNotDefinition;
      break;
    }
    case kDefineFunction: {
      if ((*left)->type != oKind::Call || (*left)->count < 2) return kErrNotDefinition;
      Obj** arg = StripParens(SubObj(left, 1));
      if (arg == nullptr) return kErrArgsNotWild;
      // The argument is one wildcard or a one-row matrix of different wildcards. With wildcards a
      // and b, f(a, b) passes, and f(a, a) gives kErrArgsNotDistinct.
      if ((*arg)->type != kWildcardKind) {
        int32_t rows = 0, cols = 0;
        GetDimensions(arg, &rows, &cols);
        if ((*arg)->type != oKind::Matrix || rows != 1) return kErrArgsNotWild;
        for (int32_t i = 0; i < cols; ++i) {
          Obj** w = SubObj(arg, i);
          if (w == nullptr || (*w)->type != kWildcardKind) return kErrArgsNotWild;
          for (int32_t j = 0; j < i; ++j) {
            if (IsSameThing(w, SubObj(arg, j))) return kErrArgsNotDistinct;
          }
        }
      }
      Obj** f = SubObj(left, 0);
      if (!Knowable(f) || GetClass(f) != 5) return kErrNotFunction;
      v = f;
      break;
    }
    case kDefineOrder: {
      if ((*left)->type != oKind::Power || (*left)->count < 2) return kErrNotDefinition;
      Obj** exponent = SubObj(left, 1);
      if (exponent) EncodeOneObj(exponent);
      if (exponent == nullptr || (*exponent)->type != oKind::Integer || !Knowable(SubObj(left, 0))) return kErrOrderForm;
      EncodeOneObj(right);
      if (!IsZero(right)) return kErrOrderNotZero;
      v = SubObj(left, 0);
      order = IntValue(exponent);
      break;
    }
    default:
      if (Knowable(left)) {
        // Classes above 4 cannot be defined by a plain relation; a function, class 5, has to come
        // through the 'f' kind.
        if (GetClass(left) > 4) return kErrClassTooHigh;
        if ((*left)->type == (*right)->type && Equivalent(left, right)) return kErrDefinedAsItself;
        v = left;
      } else {
        return (*left)->type == oKind::Symbol ? int16_t{kErrNoKnowledge} : int16_t{kErrVariableNotLeft};
      }
      break;
  }
  // A definition of another variable is reported as no definition, so DigUp simply moves on to the
  // next kind or statement.
  if (variable && !Equivalent(variable, v)) return kErrNotDefinition;
  // The record is reached once under a catch. When the theory is merely not compiled yet the mark
  // stays; after other errors the statement loses it. Either way the error is raised again.
  int16_t code = oCatchError([&] { GetVarKnowledge(v); });
  if (code != 0) {
    if (code != kErrNotCompiled) ClearDefinitionMark(statement);
    oError(code);
  }
  if (kind == kDefineOrder && (order < 2 || order > 250)) ErrorNObj(kErrOrderRange, statement);
  DefSlot knowledge::*slot = &knowledge::value;
  switch (kind) {
    case KindCode(oKind::Less):
    case KindCode(oKind::LessEqual):
      slot = &knowledge::upper;
      break;
    case KindCode(oKind::Greater):
    case KindCode(oKind::GreaterEqual):
      slot = &knowledge::lower;
      break;
    case kDefineDifferential:
      slot = &knowledge::differential;
      break;
    case kDefineOrder:
      slot = &knowledge::order;
      break;
    default:
      break;
  }
  Obj** old = (GetVarKnowledge(v)->*slot).statement();
  // An older definition in the same theory gives way and loses its mark. One in another theory
  // keeps its mark, though this slot now holds the new statement.
  if (old && old != statement && (*old)->parent == (*statement)->parent) MakeDefinition(old, 0, 0);
  knowledge* k = GetVarKnowledge(v);
  k->*slot = DefSlot::Of(statement);
  // Strict relations clear the flag and inclusive ones set it, so a flag left by an earlier bound
  // does not survive.
  if (kind == oKind::Less) k->flags &= static_cast<uint8_t>(~kKnowUpperInclusive);
  if (kind == oKind::LessEqual) k->flags |= kKnowUpperInclusive;
  if (kind == oKind::Greater) k->flags &= static_cast<uint8_t>(~kKnowLowerInclusive);
  if (kind == oKind::GreaterEqual) k->flags |= kKnowLowerInclusive;
  return 0;
}

// Tables keep the mark as bit 4 of their options and equations in their flags. Taking away a mark
// that was set also sends its dependants through DQScan; setting one does not.
void SetDefinitionBit(Obj** statement, uint8_t bit) {
  bool was;
  if ((*statement)->type == oKind::Table) {
    uint8_t options = KEFFECT(TableOptions, statement);
    was = (options & 4) != 0;
    KEFFECT(SetTableOptions, statement, static_cast<uint8_t>(bit ? options | 4 : options & ~4));
  } else {
    was = (EqFlags(statement) & kEquationDefinition) != 0;
    if (bit) EqData(statement)->flags |= kEquationDefinition;
    else EqData(statement)->flags &= static_cast<uint8_t>(~kEquationDefinition);
  }
  THOOK(DeDrawObj, statement);
  if (was && !bit) DQScan((*statement)->parent, statement, 0);
}

bool HasDefinitionMark(Obj** statement) {
  if ((*statement)->type == oKind::Table) return (KEFFECT(TableOptions, statement) & 4) != 0;
  // IsEquation is asked first because EqFlags reads the equation record, which other kinds do not
  // have.
  return IsEquation(statement) && (EqFlags(statement) & kEquationDefinition) != 0;
}

// With record nonzero the statement is also entered into its theory's knowledge; callers that pass
// 0 have done so already or only want the mark changed.
void MakeDefinition(Obj** statement, uint8_t make, uint8_t record) {
  oCheckStack();
  int16_t code = record ? kErrNotDefinition : 0;
  Obj** theory = (*statement)->parent;
  bool equation = IsEquation(statement);
  bool table = (*statement)->type == oKind::Table;
  if (equation || table) {
    SetDefinitionBit(statement, make ? 1 : 0);
    if (record) {
      Obj** saved = ResetTheory();
      SetTheory(theory);
      if (equation) {
        int16_t first = 0;
        // '=' comes last because function, differential and order definitions are equations too
        // and must be tried in their own form first.
        for (char kind : {'f', '<', '>', '[', ']', 'd', 'o', '='}) {
          int16_t c = RecordDefinition(statement, nullptr, kind);
          if (c == 0) {
            first = 0;
            code = 0;
            break;
          }
          // The first telling code is kept: for f(a, a) = a the 'f' try gives kErrArgsNotDistinct,
          // and the later kErrVariableNotLeft from '=' does not replace it.
          if (first == 0 && c != kErrNotDefinition) first = c;
          code = first ? first : int16_t{kErrNotDefinition};
        }
      } else {
        code = RecordTabulation(statement, nullptr) ? 0 : kErrNotDefinition;
      }
      ResetTheory();
      SetTheory(saved);
    }
  }
  if (code != 0 && make) {
    ErrorNObjDialog(code, statement);
    // A statement that could not be recorded loses the mark set above, so the mark and the
    // knowledge agree, and no recompile is requested.
    if (equation || table) SetDefinitionBit(statement, 0);
    return;
  }
  ReMiniCompile = 1;
}

bool RecordTabulation(Obj** table, Obj** variable) {
  oCheckStack();
  Obj** header = (*table)->count > FirstSubObj(table) ? SubObj(table, FirstSubObj(table)) : nullptr;
  if (header == nullptr || IsUnk(header)) return false;
  Obj** name = (*header)->type == oKind::Call && (*header)->count >= 1 ? SubObj(header, 0) : header;
  bool ok = Knowable(name) && ((GetClass(name) == 5) == (header == name));
  if (!ok) {
    // Outside a strong compile a table with an unusable header is passed over quietly, so DigUp
    // can try tables freely.
    if (StrongCompile) ErrorNObj(kErrTableHeader, name);
    return false;
  }
  if (variable && !Equivalent(variable, name)) return false;
  Obj** old = GetVarKnowledge(name)->value.statement();
  if (old && old != table) MakeDefinition(old, 0, 0);
  GetVarKnowledge(name)->value = DefSlot::Of(table);
  return true;
}

// Takes a single variable or a matrix of variables and enters the statement in each one's record.
void RecordIndependence(Obj** statement) {
  Obj** first = (*statement)->count >= 1 ? SubObj(statement, 0) : nullptr;
  std::vector<Obj**> vars;
  if (Knowable(first)) {
    vars.push_back(first);
  } else if (first && (*first)->type == oKind::Matrix) {
    for (int32_t i = 0; i < (*first)->count; ++i) vars.push_back(SubObj(first, i));
  } else {
    if (StrongCompile) ErrorNObj(kErrIndepNotVariable, first ? first : statement);
    return;
  }
  for (Obj** v : vars) {
    // The loop stops at the first entry that is no variable; those before it stay recorded.
    if (!Knowable(v)) {
      if (StrongCompile) ErrorNObj(kErrIndepNotVariable, v ? v : statement);
      return;
    }
    knowledge* k = GetVarKnowledge(v);
    // Recording the same statement again is harmless. A second statement about the variable never
    // replaces the first and is an error only in a strong compile.
    if (k->independence == nullptr || k->independence == statement) {
      k->independence = statement;
    } else if (StrongCompile) {
      ErrorNObj(kErrIndepTwice, statement);
    }
  }
}
