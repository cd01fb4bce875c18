// Transform: the choice among the matching transform rules, its replay, and Trace.
#include "algebra/derivation_steps.h"
#include "algebra/transform.h"

#include <string>
#include <vector>

#include "algebra/algebra_hooks.h"
#include "algebra/arith.h"
#include "algebra/conclusions.h"
#include "algebra/knowledge_effects.h"
#include "algebra/rule_hooks.h"
#include "algebra/rules.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"

// Applies one transform rule to a subject, sharing the candidate list (replacements, txrules,
// nreplacements) and startid with the choice dialog. UserTransform fills the list, asks the user
// when more than one rule matched, and records the rule taken. ReTransform finds that recorded
// rule again in a conclusion and tries it alone, with no dialog. The dialog reads its page through
// TransAmbigCandidate and the two paging tests, so the list must stay filled while it is open.
int32_t startid = 0;

namespace {

template <class Fn>
const Fn& Need(const Fn& hook, const char* name) {
  if (!hook) MissingAlgebraHook(name);
  return hook;
}

Obj** NiceOne(Obj** e) { return SimpNiceOne(e); }

void RememberRule(Obj** rule) {
  RememberStepContingent(TheConclusion, rule);
}

// Every transform rule that matches, from the current theory outward.
void CollectCandidates(Obj** subject) {
  FirstOne = 0;
  ClearReplacements();
  direction = 0;
  if (TheTheory == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "LookupTrans");
    return;
  }
  allintheory(subject, kTransformRule, TheTheory);
}

// Candidate index the user chose, or -1 for cancel.
int32_t Choose(Obj** subject) {
  startid = 0;
  for (;;) {
    int32_t answer = Need(RuleHooks().DoTransformAmbiguityDialog, "DoTransformAmbiguityDialog")(subject);
    if (answer == 5) {
      // Moves on only if the next page has a first candidate: with 5 candidates startid goes from
      // 0 to 4 and then stays there.
      if (startid + kTransAmbigPageSize < nreplacements) startid += kTransAmbigPageSize;
    } else if (answer == 6) {
      if (startid >= kTransAmbigPageSize) startid -= kTransAmbigPageSize;
    } else if (answer >= 1 && answer <= kTransAmbigPageSize) {
      // An answer counts within the page: with startid 4, answer 2 is candidate index 5. On a last
      // page that is not full, an answer past the end, such as 3 with six candidates, counts as
      // cancel.
      int32_t chosen = startid + answer - 1;
      return chosen < nreplacements ? chosen : -1;
    } else {
      return -1;
    }
  }
}

}  // namespace

Obj** UserTransform(Obj** subject) {
  ObjHolder held(subject);
  struct Drop {
    ~Drop() { ClearReplacements(); }
  } drop;
  oTakeABreath();
  CollectCandidates(subject);
  int32_t chosen = -1;
  if (nreplacements == 1) {
    chosen = 0;
  } else if (nreplacements > 1) {
    chosen = Choose(subject);
  }
  if (chosen < 0) {
    // No match and a cancel end alike: the step is recorded with no rule, and the subject is still
    // simplified.
    RememberRule(nullptr);
    return NiceOne(held.release());
  }
  Obj** result = replacements[static_cast<size_t>(chosen)];
  // Emptying the slot takes the result out of the list, so that ClearReplacements, below or in
  // Drop, no longer reaches it.
  replacements[static_cast<size_t>(chosen)] = nullptr;
  ObjHolder kept(result);
  RememberRule(txrules[static_cast<size_t>(chosen)]);
  ClearReplacements();
  held.reset();
  return NiceOne(kept.release());
}

Obj** ReTransform(Obj** subject, int32_t* stepData, Obj** conclusion) {
  ObjHolder held(subject);
  int32_t index = *stepData;
  if (index == -1) return NiceOne(held.release());
  Obj** rule = Need(RuleHooks().GetStepContingent, "GetStepContingent")(conclusion, index);
  if (rule == nullptr || (*rule)->type != oKind::Rule || (*rule)->count < 2) ErrorNObj(kErrStepRuleGone, subject);
  struct Drop {
    ~Drop() { ClearReplacements(); }
  } drop;
  direction = 0;
  ClearReplacements();
  // Only the recorded rule is tried, so its result is taken from index 0; without a match the step
  // yields the simplified subject.
  if (!TryThisRule(subject, rule)) return NiceOne(held.release());
  Obj** result = replacements[0];
  replacements.clear();
  txrules.clear();
  nreplacements = 0;
  held.reset();
  return NiceOne(result);
}

Obj** TransAmbigCandidate(int32_t i) {
  int32_t k = startid + i;
  bool there = i >= 0 && i < kTransAmbigPageSize && k < nreplacements &&
               k < static_cast<int32_t>(replacements.size());
  return there ? replacements[static_cast<size_t>(k)] : nullptr;
}

bool TransAmbigNextPage() { return startid + kTransAmbigPageSize < nreplacements; }

bool TransAmbigPreviousPage() { return startid != 0; }

int32_t Trace(Obj** a, Obj** b, const char* text) {
  // The candidates are the caller's: they are shown, never disposed here.
  struct Restore {
    ~Restore() {
      replacements.clear();
      txrules.clear();
      nreplacements = 0;
    }
  } restore;
  ClearReplacements();
  startid = 0;
  replacements = {a, b};
  txrules = {nullptr, nullptr};
  nreplacements = 2;
  ObjHolder shown(NewSym(text));
  return Need(RuleHooks().DoTransformAmbigShortDialog, "DoTransformAmbigShortDialog")(shown.get());
}
