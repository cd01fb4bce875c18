// Fixture of the rule and Transform tests: the matching fixture with the rule lookup as the
// simplification pass's rule hook, identity handlers for the arithmetic kinds, and a
// conclusion being derived whose dependencies collect the rules used.
#pragma once

#include <vector>

#include "algebra/conclusions.h"
#include "algebra/rule_hooks.h"
#include "algebra/rules.h"
#include "match_fixture.h"

class RuleTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    ResetRuleHooks();
    AlgebraHooks().LookupTransformation = nullptr;
    InstallRuleHooks();
    InstallIdentityHandlers();
    ExprHooks().DeFrockConclusion = [](Obj**) {};
    // The conclusion being derived, whose dependencies collect the rules used.
    conclusion_ = NewAssum(X("z = 1"));
    InsertObj(main_, (*main_)->count, conclusion_);
    TxConclusion(conclusion_, nullptr);
    SetTheConclusion(conclusion_);
  }
  void TearDown() override {
    SetTheConclusion(nullptr);
    ClearReplacements();
    ResetRuleHooks();
    MatchTest::TearDown();
  }
  // Appends a rule pattern -> replacement of kind to theory; returns it.
  Obj** AddRule(Obj** theory, const char* pattern, const char* replacement, int32_t kind) {
    Obj** rule = NewRule(X(pattern), X(replacement));
    SetRuleKind(rule, kind);
    InsertObj(theory, (*theory)->count, rule);
    return rule;
  }
  // The rules the conclusion being derived depends on.
  std::vector<Obj**> Used() {
    std::vector<Obj**> v;
    Obj** list = EqData(conclusion_)->contingencies;
    for (int32_t i = 0; i < ContingCount(list); ++i) v.push_back(ContingAt(list, i));
    return v;
  }
  Obj** conclusion_ = nullptr;
};

