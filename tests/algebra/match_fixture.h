// Fixture of the matching and rule tests: the algebra fixture with the knowledge layer in and
// the main theory compiled (letter classes ask IsConstant), the wildcard hooks in, and an
// empty binding table.
#pragma once

#include <string>

#include "algebra/equiv.h"
#include "algebra/nary_match.h"
#include "algebra/wildcards.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "expr/knowledge_hooks.h"
#include "algebra_fixture.h"

class MatchTest : public AlgebraTest {
 protected:
  void SetUp() override {
    AlgebraTest::SetUp();
    ClearWildArgs();
    InstallWildcardHooks();
    ResetKnowHooks();
    ResetKnowledgeEffects();
    InstallKnowledge();
    oKnowledgeEffects& e = KnowledgeEffects();
    e.AutoDefinitions = [] { return false; };  // no notebook is active
    e.ReDeriveDependants = [] { return false; };
    e.ApplyMode = [] { return false; };
    e.FromKeyboard = [] { return false; };
    e.Replaying = [] { return false; };
    TheoryHooks().MeasureName = [](Obj**, int32_t, oGraphPort*, oZone* z) { *z = oZone{0, 0, 10, 12, 6, 9}; };
    TheoryHooks().DeSizeObj = [](Obj**) {};
    TheoryHooks().DeDrawObj = [](Obj**) {};
    int16_t code = oCatchError([&] {
      Compile(main_);
      SetTheory(main_);
    });
    EXPECT_EQ(code, 0) << loggedInfo();
    AlgebraHooks().AutoCasing = [] { return false; };
  }
  void TearDown() override {
    ClearWildArgs();
    ResetTheory();
    AlgebraTest::TearDown();
  }
  // Matches subject text against pattern text.
  bool Match(const std::string& subject, const std::string& pattern) {
    ObjHolder s(X(subject)), p(X(pattern));
    return EqWild(s.get(), p.get());
  }
  // The binding of a letter as text ("-" when unbound).
  std::string Bound(char letter) {
    Obj** b = WildArgs[static_cast<size_t>(letter - 'a')];
    return b ? ShowExpr(b) : "-";
  }
  std::string Slot(int32_t slot) {
    Obj** b = WildArgs[static_cast<size_t>(slot)];
    return b ? ShowExpr(b) : "-";
  }
  // PlugInWildcards of the replacement text.
  std::string Plug(const std::string& replacement) { return Show(PlugInWildcards(X(replacement))); }
};
