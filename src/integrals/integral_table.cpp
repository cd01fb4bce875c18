// The integral table at work.
#include "integrals/integral_table.h"

#include <algorithm>
#include <cmath>

#include "algebra/algebra_hooks.h"
#include "algebra/rules.h"
#include "algebra/sign_safety.h"
#include "algebra/wildcards.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"
#include "integrals/rule_builders.h"
#include "integrals/rule_table.h"
#include "numeric/calculate.h"

namespace qintegrals {

namespace {

using H = ObjHolder;
using Builder = Obj** (*)(int32_t);
const Builder kGimme[16] = {nullptr,     GimmeRule1,  GimmeRule2,  GimmeRule3,
                            GimmeRule4,  GimmeRule5,  GimmeRule6,  GimmeRule7,
                            GimmeRule8,  GimmeRule9,  GimmeRule10, GimmeRule11,
                            GimmeRule12, GimmeRule13, GimmeRule14, GimmeRule15};

// The placeholder letters and the predefined objects they stand for.
struct Placeholders {
  int32_t ids[128] = {};
  constexpr Placeholders() {
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ12345";
    const int32_t id[] = {1,   2,   3,   4,   16,  32,  307, 256, 257, 258, 260,
                          261, 262, 272, 273, 274, 276, 277, 278, 288, 289, 290,
                          292, 293, 294, 304, 305, 306, 308, 309, 310};
    for (int32_t i = 0; i < 31; ++i) ids[static_cast<uint8_t>(letters[i])] = id[i];
  }
};
constexpr Placeholders kPlaceholders;

struct TableState {
  int32_t intrulecount = kIntegralRuleCount;
  std::vector<Obj**> integrationrule = std::vector<Obj**>(kIntegralRuleSlots, nullptr);
  std::vector<Obj**> irule = std::vector<Obj**>(kIntegralRuleSlots, nullptr);
  std::vector<std::vector<Obj**>> conditions =
      std::vector<std::vector<Obj**>>(kIntegralRuleSlots);
  uint8_t iload = 0;
  uint8_t oIntegralTablesLoaded = 0;
  uint8_t ireject = 0;
  int32_t lastRule = 0;
  std::vector<int32_t> tried;
};

TableState& State() {
  static TableState s;
  return s;
}

// Placeholders in force for one match and the building of its result; bindings are cleared
// after, so no copy of the subject outlives the match.
struct PlaceholderScope {
  const int32_t* saved = WildPlaceholders();
  PlaceholderScope() { SetWildPlaceholders(kPlaceholders.ids); }
  ~PlaceholderScope() {
    SetWildPlaceholders(saved);
    ClearWildArgs();
  }
};

void Dispose(Obj**& h) {
  DisposeObjQuiet(h);
  h = nullptr;
}

bool IsRule(Obj** r) { return r != nullptr && (*r)->count >= 2 && SubObj(r, 0) && SubObj(r, 1); }

// The end marker: the placeholder of e.
Obj** NewEndMarker() { return NewWild('B'); }
bool IsEndMarker(Obj** h) {
  return h != nullptr && (*h)->type == kWildcardKind && WildLetter(h) == 'B';
}

// The rule with its integrand made one flat product, each factor smoothed.
Obj** Normalise(Obj** rule) {
  H hr(rule);
  if (!IsRule(rule)) return hr.release();
  Obj** pattern = SubObj(rule, 0);
  if ((*pattern)->type != 'j' || (*pattern)->count < 1 || SubObj(pattern, 0) == nullptr)
    return hr.release();
  Obj** integrand = DupObj(SubObj(pattern, 0));
  // A negated integrand keeps its sign as a first factor, so that every pattern is one product.
  if ((*integrand)->type == '-' && (*integrand)->count == 1) {
    integrand = nTimes(nNegate(NewInt(1)), TakeObj(H(integrand).get(), 0));
  }
  integrand = RemoveParensObj(integrand);
  Obj** flat = NewUn('j', integrand);
  Obj** result = DupObj(SubObj(rule, 1));
  return NewSimplifyRule(flat, result);
}

// Match copies from the normalised rules and the end markers in both arrays.
void BuildMatchCopies() {
  TableState& s = State();
  for (int32_t i = 1; i < s.intrulecount && i < kIntegralRuleSlots; ++i) {
    Dispose(s.irule[static_cast<size_t>(i)]);
    if (Obj** r = s.integrationrule[static_cast<size_t>(i)]) s.irule[static_cast<size_t>(i)] = DupObj(r);
  }
  if (s.intrulecount < kIntegralRuleSlots) {
    const size_t end = static_cast<size_t>(s.intrulecount);
    Dispose(s.irule[end]);
    Dispose(s.integrationrule[end]);
    s.irule[end] = NewEndMarker();
    s.integrationrule[end] = NewEndMarker();
  }
}

// Values compared with a margin for rounding; a value that is not finite decides nothing.
bool Compare(uint8_t kind, double l, double r) {
  if (!std::isfinite(l) || !std::isfinite(r)) return false;
  const double margin = 1e-12 * std::max({1.0, std::fabs(l), std::fabs(r)});
  switch (kind) {
    case '<': return l < r - margin;
    case '>': return l > r + margin;
    case '[': return l <= r + margin;
    case ']': return l >= r - margin;
    case '=': return std::fabs(l - r) <= margin;
    case '\\': return std::fabs(l - r) > margin;
    default: return false;
  }
}

// Whether a condition's relation, with the match's bindings put in, is known to hold: both
// sides calculate to numbers that satisfy it, or (a side that has no number) the difference is
// known to be non-negative for >=. Anything else is not known, and the rule is passed over.
bool Holds(Obj** relation) {
  H r(PlugInWildcards(DupObj(relation)));
  if ((*r.get())->count < 2) return false;
  Obj** left = SubObj(r.get(), 0);
  Obj** right = SubObj(r.get(), 1);
  const uint8_t kind = (*r.get())->type;
  double l = NAN, v = NAN;
  if (oCatchError([&] {
        l = CalcToReal(left);
        v = CalcToReal(right);
      }) == 0) {
    return Compare(kind, l, v);
  }
  if (kind == ']' && IsZero(right)) return KnownNonNegative(left);
  if (kind == '[' && IsZero(left)) return KnownNonNegative(right);
  return false;
}

bool ConditionsHold(int32_t n) {
  for (Obj** relation : State().conditions[static_cast<size_t>(n)])
    if (!Holds(relation)) return false;
  return true;
}

}  // namespace

oIntegralTableDialogs& IntegralTableDialogs() {
  static oIntegralTableDialogs d;
  return d;
}

int32_t& intrulecount() { return State().intrulecount; }

bool IntegralTablesLoaded() { return State().iload || State().oIntegralTablesLoaded; }

const int32_t* IntegralPlaceholderIds() { return kPlaceholders.ids; }

void LoadIntegralTables() {
  TableState& s = State();
  const int32_t last = std::min(s.intrulecount, kIntegralRuleSlots - 1);
  for (int32_t k = 1; k < kIntegralRuleSlots; ++k) {
    Dispose(s.integrationrule[static_cast<size_t>(k)]);
    for (Obj** c : s.conditions[static_cast<size_t>(k)]) DisposeObjQuiet(c);
    s.conditions[static_cast<size_t>(k)].clear();
  }
  // The end marker's number is filled by BuildMatchCopies; its block builder would make a
  // reference into the current notebook.
  for (int32_t k = 1; k < last; ++k) {
    const int32_t block = std::min((k - 1) / kIntegralBlockSize + 1, kIntegralLastBlock);
    Obj** rule = Normalise(kGimme[block](k));
    s.integrationrule[static_cast<size_t>(k)] = rule;
    if (IsRule(rule)) s.conditions[static_cast<size_t>(k)] = NewIntegralRuleConditions(k);
  }
  BuildMatchCopies();
  s.iload = s.oIntegralTablesLoaded = 1;
}

void UnloadIntegralTables() {
  TableState& s = State();
  for (size_t k = 0; k < s.integrationrule.size(); ++k) {
    Dispose(s.integrationrule[k]);
    Dispose(s.irule[k]);
    for (Obj** c : s.conditions[k]) DisposeObjQuiet(c);
    s.conditions[k].clear();
  }
  s.iload = s.oIntegralTablesLoaded = s.ireject = 0;
  s.lastRule = 0;
  s.tried.clear();
}

Obj** IntegralRule(int32_t n) {
  if (n < 1 || n >= kIntegralRuleSlots) return nullptr;
  return State().integrationrule[static_cast<size_t>(n)];
}

int32_t LastIntegralRule() { return State().lastRule; }
const std::vector<int32_t>& IntegralRulesTried() { return State().tried; }

Obj** TableIntegral(Obj** integral) {
  H held(integral);
  TableState& s = State();
  s.lastRule = 0;
  s.tried.clear();
  if (!IntegralTablesLoaded()) {
    if (s.ireject) {
      s.ireject = 0;
      return held.release();
    }
    const auto& ask = IntegralTableDialogs().load;
    if (!ask || !ask()) {
      s.ireject = 1;
      return held.release();
    }
    LoadIntegralTables();
  }
  const size_t end = static_cast<size_t>(std::min(s.intrulecount, kIntegralRuleSlots - 1));
  if (!IsEndMarker(s.integrationrule[end])) {
    const auto& ask = IntegralTableDialogs().reload;
    if (!ask || !ask()) return held.release();
    BuildMatchCopies();
  }
  PlaceholderScope scope;
  for (size_t i = 1; i < end; ++i) {
    Obj** rule = s.irule[i];
    if (!IsRule(rule)) continue;
    s.tried.push_back(static_cast<int32_t>(i));
    H subject(DupObj(integral));
    if (!EqWild(subject.get(), SubObj(rule, 0))) continue;
    if (!ConditionsHold(static_cast<int32_t>(i))) continue;
    Obj** result = PlugInWildcards(DupObj(SubObj(rule, 1)));
    s.lastRule = static_cast<int32_t>(i);
    return result;
  }
  return held.release();
}

void InstallIntegralTable() {
  oAlgebraHooks& h = AlgebraHooks();
  if (!h.IntegralTable) h.IntegralTable = TableIntegral;
}

}  // namespace qintegrals
