// Rule statements, the rule lookup and product flattening.
#include "algebra/rules.h"

#include <unordered_map>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/conclusions.h"
#include "algebra/rule_hooks.h"
#include "algebra/wildcards.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"

uint8_t direction = 0;
std::vector<Obj**> replacements;
std::vector<Obj**> txrules;
int32_t nreplacements = 0;
uint8_t FirstOne = 1;

oRuleHooks& RuleHooks() {
  static oRuleHooks hooks;
  return hooks;
}

void ResetRuleHooks() { RuleHooks() = oRuleHooks{}; }

namespace {

Obj** NewRuleOfKind(Obj** pattern, Obj** replacement, int32_t kind) {
  ObjHolder p(pattern), r(replacement);
  Obj** rule = NewObj('H', RecordExtra('H', 2, sizeof(RuleData)));
  (*rule)->count = 2;
  SetObj(rule, 0, p.release());
  SetObj(rule, 1, r.release());
  RuleData* d = KindRecord<RuleData>(rule);
  *d = RuleData{};
  d->popup.menuId = kRuleMenu;
  SetRuleKind(rule, kind);
  return rule;
}

// A rule statement that can be tried: two sides present.
bool UsableRule(Obj** s) {
  return s && (*s)->type == oKind::Rule && (*s)->count >= 2 && SubObj(s, 0) && SubObj(s, 1);
}

// The rule statements of a theory in its order, as of TheoryEdits = edits. Every node a pass
// simplifies asks for the rules of its theories, and most theories hold many statements and
// few rules: the walk goes over the rules only. A statement becomes a rule only as a new record
// stored into the theory, which counts as an edit; whether a rule can be tried and its kind are
// read at each look-up.
struct RuleStatements {
  uint32_t edits = 0;
  std::vector<Obj**> list;
};
std::unordered_map<Obj**, RuleStatements>& RuleLists() {
  static auto* lists = new std::unordered_map<Obj**, RuleStatements>;
  return *lists;
}
std::vector<Obj**> RulesOf(Obj** theory) {
  auto& lists = RuleLists();
  // A list is good until some theory changes; the lists of theories gone are dropped then.
  if (!lists.empty() && lists.begin()->second.edits != TheoryEdits) lists.clear();
  auto [it, made] = lists.try_emplace(theory);
  RuleStatements& r = it->second;
  if (made || r.edits != TheoryEdits) {
    r.list.clear();
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** s = SubObj(theory, i);
      if (s != nullptr && (*s)->type == oKind::Rule) r.list.push_back(s);
    }
    r.edits = TheoryEdits;
  }
  // A copy: trying a rule may change a theory, and with it the lists.
  return r.list;
}

// The rules of kind directly in theory, in order.
bool ScanTheory(Obj** subject, int32_t kind, Obj** theory) {
  for (Obj** s : RulesOf(theory)) {
    if (!UsableRule(s) || RuleKind(s) != kind) continue;
    if (TryThisRule(subject, s) && FirstOne) return true;
  }
  return false;
}

}  // namespace

Obj** NewRule(Obj** pattern, Obj** replacement) {
  return NewRuleOfKind(pattern, replacement, kTransformRule);
}

Obj** NewSimplifyRule(Obj** pattern, Obj** replacement) {
  return NewRuleOfKind(pattern, replacement, kSimplificationRule);
}

int32_t RuleKind(Obj** rule) {
  if (rule == nullptr || (*rule)->type != oKind::Rule) return 0;
  return KindRecord<RuleData>(rule)->popup.value;
}

void SetRuleKind(Obj** rule, int32_t kind) {
  RuleData* d = KindRecord<RuleData>(rule);
  d->popup.value = kind;
  d->popup.itemCode = kRuleMenu << 8 | kind;
}

void ClearReplacements() {
  for (Obj** r : replacements) DisposeObjQuiet(r);
  replacements.clear();
  txrules.clear();
  nreplacements = 0;
}

bool TryThisRule(Obj** subject, Obj** rule) {
  if (!EqWild(subject, SubObj(rule, direction))) return false;
  Obj** result = PlugInWildcards(DupObj(SubObj(rule, 1 - direction)));
  replacements.push_back(result);
  txrules.push_back(rule);
  nreplacements = static_cast<int32_t>(replacements.size());
  GoDeeper(rule);
  ComeBack();
  return true;
}

bool allintheory(Obj** subject, int32_t kind, Obj** theory) {
  for (Obj** t = theory; t != nullptr; t = (*t)->parent) {
    if (ScanTheory(subject, kind, t)) return true;
  }
  return false;
}

Obj** LookupTransformation(Obj** subject, int32_t kind) {
  direction = 0;
  if (kind < 0) {
    direction = 1;
    kind = -kind;
  }
  if (TheTheory == nullptr) return nullptr;
  FirstOne = 1;
  ClearReplacements();
  // Results found are disposed if the scan or the bookkeeping raises.
  struct Drop {
    bool armed = true;
    ~Drop() {
      if (armed) ClearReplacements();
    }
  } drop;
  if (!ScanTheory(subject, kind, TheTheory) && (*TheTheory)->parent) {
    allintheory(subject, kind, (*TheTheory)->parent);
  }
  if (replacements.empty()) return nullptr;
  Obj** rule = txrules[0];
  ObjHolder result(replacements[0]);
  replacements[0] = nullptr;
  drop.armed = false;
  ClearReplacements();
  AppendConting(nullptr, rule);
  // Quiet: a cancel inside the disposal would leave the subject half freed.
  DisposeObjQuiet(subject);
  return result.release();
}

bool RulesOfKindMayApply(int32_t kind) {
  using Lookup = Obj** (*)(Obj**, int32_t);
  const auto& hook = AlgebraHooks().LookupTransformation;
  const Lookup* target = hook.target<Lookup>();
  if (!hook || !target || *target != &LookupTransformation) return true;
  for (Obj** t = TheTheory; t != nullptr; t = (*t)->parent) {
    for (Obj** s : RulesOf(t)) {
      if (UsableRule(s) && RuleKind(s) == kind) return true;
    }
  }
  return false;
}

void InstallRuleHooks() {
  InstallWildcardHooks();
  if (!AlgebraHooks().LookupTransformation) AlgebraHooks().LookupTransformation = LookupTransformation;
}

// ---- Product flattening ---------------------------------------------------------------------

int32_t CountTheMults(Obj** product) {
  oCheckStack();
  int32_t n = 0;
  for (int32_t i = 0; i < (*product)->count; ++i) {
    Obj** f = SubObj(product, i);
    n += f && (*f)->type == oKind::Product ? CountTheMults(f) : 1;
  }
  return n;
}

void CollectThemObj(Obj** product, Obj** into, int32_t* countme) {
  oCheckStack();
  for (int32_t i = 0; i < (*product)->count; ++i) {
    Obj** f = SubObj(product, i);
    if (f && (*f)->type == oKind::Product) {
      CollectThemObj(f, into, countme);
    } else {
      SetObj(into, (*countme)++, SmoothObj2(TakeObj(product, i)));
    }
  }
}

Obj** RemoveParensObj(Obj** e) {
  if (e == nullptr || (*e)->type != oKind::Product) return e;
  ObjHolder held(e);
  ObjHolder flat(NewNary('*', CountTheMults(e)));
  int32_t countme = 0;
  CollectThemObj(e, flat.get(), &countme);
  return flat.release();
}
