// The integral table at work.
#include "integrals/integral_table.h"

#include <algorithm>
#include <cmath>

#include "algebra/algebra_hooks.h"
#include "algebra/equiv.h"
#include "algebra/rules.h"
#include "algebra/sign_safety.h"
#include "algebra/simp_calls.h"
#include "algebra/value_ranges.h"
#include "algebra/wildcards.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/theories.h"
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

// Rules whose result is a power series cut off after a few terms (the exponential, logarithmic,
// hyperbolic sine and cosine integrals: e^(a x)/x, 1/ln x, x^m/ln x, sinh(a x)/x, cosh(a x)/x).
// Away from its centre such a sum is no antiderivative (at x = 2, d/dx of the series for e^x/x
// misses by 2e-5; inside a recursive rule by more than 10%), and a sum of powers reads as an exact
// answer. The integral stays as written instead; its value between limits is still calculated.
bool IsTruncatedSeries(size_t n) {
  for (size_t series : {2, 3, 21, 22, 29, 30, 31, 32})
    if (n == series) return true;
  return false;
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
  if ((*pattern)->type != oKind::Integral || (*pattern)->count < 1 || SubObj(pattern, 0) == nullptr)
    return hr.release();
  Obj** integrand = DupObj(SubObj(pattern, 0));
  // A negated integrand keeps its sign as a first factor, so that every pattern is one product.
  if ((*integrand)->type == oKind::Negate && (*integrand)->count == 1) {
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
  switch (static_cast<oKind>(kind)) {
    case oKind::Less: return l < r - margin;
    case oKind::Greater: return l > r + margin;
    case oKind::LessEqual: return l <= r + margin;
    case oKind::GreaterEqual: return l >= r - margin;
    case oKind::Equal: return std::fabs(l - r) <= margin;
    case oKind::NotEqual: return std::fabs(l - r) > margin;
    default: return false;
  }
}

// The opposite relation: what holds exactly when kind does not.
uint8_t Opposite(uint8_t kind) {
  switch (static_cast<oKind>(kind)) {
    case oKind::Less: return KindCode(oKind::GreaterEqual);
    case oKind::Greater: return KindCode(oKind::LessEqual);
    case oKind::LessEqual: return KindCode(oKind::Greater);
    case oKind::GreaterEqual: return KindCode(oKind::Less);
    case oKind::Equal: return KindCode(oKind::NotEqual);
    case oKind::NotEqual: return KindCode(oKind::Equal);
    default: return 0;
  }
}

// Whether a relation with the match's bindings in holds: both sides calculate to numbers that
// satisfy it (or, the opposite, that fail it), or the bounds the theory states for the names in
// it (a constant declared a > 0) decide it for every value they allow, or, for >= 0, the side is
// known to be non-negative, or its two sides are the same expression. Anything else is not known.
Truth Decide(Obj** relation) {
  if ((*relation)->count < 2) return Truth::kUnknown;
  Obj** left = SubObj(relation, 0);
  Obj** right = SubObj(relation, 1);
  const uint8_t kind = (*relation)->type;
  double l = NAN, v = NAN;
  const int16_t code = oCatchError([&] {
    l = CalcToReal(left);
    v = CalcToReal(right);
  });
  if (code == 0) {
    if (Compare(kind, l, v)) return Truth::kTrue;
    return Compare(Opposite(kind), l, v) ? Truth::kFalse : Truth::kUnknown;
  }
  QuietFold(code);
  const Truth bounded = RelationTruth(relation);
  if (bounded != Truth::kUnknown) return bounded;
  if ((kind == oKind::GreaterEqual && IsZero(right) && KnownNonNegative(left)) || (kind == oKind::LessEqual && IsZero(left) && KnownNonNegative(right)))
    return Truth::kTrue;
  // Both sides bound to the same expression (a^2 = b^2 with a and b the one constant n): the
  // relation is decided whatever value it has, so the case that holds is the answer instead of
  // a conditional that keeps the other case's division by a - b = 0.
  if (IsSameThing(left, right)) {
    switch (static_cast<oKind>(kind)) {
      case oKind::Equal:
      case oKind::LessEqual:
      case oKind::GreaterEqual: return Truth::kTrue;
      case oKind::NotEqual:
      case oKind::Less:
      case oKind::Greater: return Truth::kFalse;
      default: break;
    }
  }
  return Truth::kUnknown;
}

// A condition of a rule: the rule is used only when it is known to hold.
bool Holds(Obj** relation) {
  H r(PlugInWildcards(DupObj(relation)));
  return Decide(r.get()) == Truth::kTrue;
}

bool ConditionsHold(int32_t n) {
  for (Obj** relation : State().conditions[static_cast<size_t>(n)])
    if (!Holds(relation)) return false;
  return true;
}

// The rule's result with the match's bindings in. A result that chooses between cases is decided
// first, on its conditions alone: a case whose condition is known to hold is the result; when
// every condition is known to fail or its row has no formula, the rule says nothing about this integrand (its result would
// be undefined, the conclusion "= ?") and null is returned, so the search goes on. Cases not
// decided stay for the simplifier. Only what is used is put together, so the names of a result
// passed over are never asked about.
Obj** BoundResult(Obj** result) {
  Obj** cond = result;
  while (cond && (*cond)->type == oKind::Parens && (*cond)->count == 1) cond = SubObj(cond, 0);
  Obj** m = cond && (*cond)->type == oKind::Conditional && (*cond)->count >= 1 ? SubObj(cond, 0) : nullptr;
  if (m == nullptr || (*m)->type != oKind::Matrix || (MatrixDimsWord(m) & 0xFFFF) != 2) return PlugInWildcards(DupObj(result));
  const int32_t rows = MatrixDimsWord(m) >> 16;
  bool allFail = rows > 0;
  for (int32_t r = 0; r < rows && 2 * r + 1 < (*m)->count; ++r) {
    Obj** condition = SubObj(m, 2 * r + 1);
    Truth t = Truth::kUnknown;
    if (condition != nullptr) {
      H bound(PlugInWildcards(DupObj(condition)));
      t = Decide(bound.get());
    }
    Obj** value = SubObj(m, 2 * r);
    // A row without a formula ('?') gives nothing, whatever its condition.
    const bool formula = value != nullptr && (*value)->type != oKind::Unknown;
    if (t == Truth::kTrue && formula) return PlugInWildcards(DupObj(value));
    allFail = allFail && (t == Truth::kFalse || !formula);
  }
  return allFail ? nullptr : PlugInWildcards(DupObj(result));
}

// The table writes a function's linear argument as a*x, and gives the argument x alone a rule of
// its own only for some functions (1/(1 + cos(a*x)) has none for cos(x)). Every call in e whose
// argument is a bare name gets the argument 1*name, so a*x matches it with a = 1. Whether
// anything changed.
bool ArgumentsTimesOne(Obj** e) {
  if (e == nullptr) return false;
  GoDeeper(e);
  bool changed = false;
  if ((*e)->type == oKind::Call && (*e)->count >= 2) {
    Obj** arg = SubObj(e, 1);
    if (arg != nullptr && (*arg)->type == oKind::VarRef && PredefID(arg) == 0) {
      H product(NewNary('*', 2));
      SetObj(product.get(), 0, NewInt(1));
      SetObj(product.get(), 1, TakeObj(e, 1));
      SetObj(e, 1, product.release());
      return true;
    }
  }
  for (int32_t i = 0; i < (*e)->count; ++i) changed = ArgumentsTimesOne(SubObj(e, i)) || changed;
  return changed;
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
  auto search = [&](Obj** subjectForm) -> Obj** {
    for (size_t i = 1; i < end; ++i) {
      Obj** rule = s.irule[i];
      if (!IsRule(rule) || IsTruncatedSeries(i)) continue;
      s.tried.push_back(static_cast<int32_t>(i));
      H subject(DupObj(subjectForm));
      if (!EqWild(subject.get(), SubObj(rule, 0))) continue;
      if (!ConditionsHold(static_cast<int32_t>(i))) continue;
      Obj** result = BoundResult(SubObj(rule, 1));
      if (result == nullptr) continue;
      s.lastRule = static_cast<int32_t>(i);
      return result;
    }
    return nullptr;
  };
  if (Obj** result = search(integral)) return result;
  H timesOne(DupObj(integral));
  if (ArgumentsTimesOne(timesOne.get())) {
    if (Obj** result = search(timesOne.get())) return result;
  }
  return held.release();
}

void InstallIntegralTable() {
  oAlgebraHooks& h = AlgebraHooks();
  if (!h.IntegralTable) h.IntegralTable = TableIntegral;
  if (!h.IntegralTableLoaded) h.IntegralTableLoaded = IntegralTablesLoaded;
}

}  // namespace qintegrals
