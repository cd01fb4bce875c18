// Fills the hooks through which the expression layer and the calculator reach knowledge,
// definitions and conclusions; and the hooks of the notebook effects these need.
#include <cstring>

#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/classes.h"
#include "algebra/conclusions.h"
#include "algebra/equiv.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/range_loop.h"
#include "expr/handlers.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "numeric/calc_state.h"
#include "numeric/calculate.h"

// Keeps the single table of notebook effects and connects the knowledge code to the algebra,
// expression, theory, knowledge and calculator hook tables. InstallKnowledge builds its lookup
// tables and then fills those slots, directly where signatures agree and through small lambdas
// where they differ. The effects table is created empty on the first call, so its owners can fill
// it whatever the order of static initialisation.
oKnowledgeEffects& KnowledgeEffects() {
  static oKnowledgeEffects effects;
  return effects;
}

// Assigning a fresh struct empties every slot but keeps the table's address, so references already
// held stay valid.
void ResetKnowledgeEffects() { KnowledgeEffects() = oKnowledgeEffects{}; }

namespace {

std::vector<oKnownVar> KnownVars(Obj** theory) {
  std::vector<oKnownVar> vars;
  KnowArray* a = TheoryKnowledge(theory);
  if (a == nullptr) return vars;
  for (const knowledge& k : a->records) {
    // Skipped records make the result shorter than the record array, so a position in vars is not
    // a record index.
    if (k.declaration == nullptr) continue;
    oKnownVar v{SubObj(k.declaration, 0), KindRecord<VarDefData>(k.declaration)->classPopup.value, {}};
    if (k.elements) {
      for (const knowledge& e : k.elements->records) {
        if (e.keyKind == kKeyInteger) {
          v.elements.push_back({1, e.keyValue, nullptr});
        } else if (e.keyKind == kKeyVariable && e.keyValue < static_cast<int32_t>(a->records.size())) {
          Obj** d = a->records[static_cast<size_t>(e.keyValue)].declaration;
          if (d) v.elements.push_back({2, 0, SubObj(d, 0)});
        }
      }
    }
    vars.push_back(v);
  }
  return vars;
}

}  // namespace

void InstallKnowledge() {
  InitEncodeTable();
  InitAlgebraTables();
  oAlgebraHooks& g = AlgebraHooks();
  g.IsConstant = IsConstant;
  g.GetRangeVar = GetRangeVar;
  g.GetVarOrder = GetVarOrder;

  oExprHooks& x = ExprHooks();
  x.DupConclusion = DupConclusion;
  x.DeFrockConclusion = DeFrockConclusion;
  x.ResetTheory = ResetTheory;
  x.FreeKnowledge = [](void* k) { FreeKnowArray(static_cast<KnowArray*>(k)); };

  oTheoryHooks& t = TheoryHooks();
  t.SetReCompile = [] { ReCompile = ReMiniCompile = 1; };
  t.GetVarKnowledge = [](Obj** v) -> void* { return GetVarKnowledge(v); };
  // Expects the record pointer that GetVarKnowledge above hands out, not the KnowArray that
  // FreeKnowledge takes.
  t.KnowledgeIndep = [](void* k) { return k ? static_cast<knowledge*>(k)->independence : nullptr; };
  t.IsKnowable = IsKnowable;
  t.KnownVars = KnownVars;
  t.QueryForNewNames = [] { return QueryForNewNames != 0; };

  oKnowHooks& k = KnowHooks();
  k.EncodeObj = EncodeObj;
  k.IsKnowable = IsKnowable;
  k.Equivalent = Equivalent;
  k.GetClass = [](Obj** e) { return static_cast<int32_t>(GetClass(e)); };
  k.GetVarConstant = [](Obj** e) {
    // Starts at 0 so that a lookup that writes nothing reads as not constant.
    uint8_t c = 0;
    GetVarConstant(e, &c);
    return c != 0;
  };
  k.GetVarDefinition = [](Obj** e, bool* temporary) {
    Obj** value = nullptr;
    uint8_t type = 0;
    GetVarValue(e, &value, &type, nullptr, nullptr, nullptr, 1, 0);
    *temporary = type != 0;
    return value;
  };
  k.GetVarBounds = GetVarBounds;
  // Range loops work out their bounds inside sums and products: the enclosing calculation keeps
  // its values.
  k.CalcToReal = [](Obj** e) {
    double x = 0;
    KeepCalcState([&] { x = CalcToReal(e); });
    return x;
  };
  k.SetTempValue = SetTempValue;
  k.ResetTempValue = ResetTempValue;
  // The value passes from CalcObj to PopTempValue through the calculator's state, so no other
  // calculation may come between them.
  k.CalcToTempValue = [](Obj** var, Obj** e) {
    CalcObj(e);
    PopTempValue(var);
  };

  oCalcHooks& c = CalcHooks();
  c.EncodeObj = EncodeObj;
  c.EncodeVar = [](Obj** s) { EncodeVar(s); };
  c.IsKnowable = IsKnowable;
  c.GetVarKnowledge = [](Obj** e) {
    knowledge* r = GetVarKnowledge(e);
    // Flags and type go out as addresses inside the record, so writes through them change the
    // record itself.
    return KnowTemp{&r->flags, &r->tempType, r->tempValue};
  };
  c.GetVarValue = GetVarValue;
  c.AppendConting = [](Obj** d) { AppendConting(nullptr, d); };
}
