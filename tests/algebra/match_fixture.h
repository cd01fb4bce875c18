// Fixture of the matching and rule tests: the algebra fixture with the wildcard hooks in, an
// empty binding table, and a constant test that knows the fixture's names (a reference is
// constant when its declaration's class is 1; anything else undeclared is not).
#pragma once

#include <string>

#include "algebra/equiv.h"
#include "algebra/nary_match.h"
#include "algebra/wildcards.h"
#include "algebra_fixture.h"

class MatchTest : public AlgebraTest {
 protected:
  void SetUp() override {
    AlgebraTest::SetUp();
    ClearWildArgs();
    InstallWildcardHooks();
    AlgebraHooks().IsConstant = [](Obj** e, Obj**) { return IsConstantDouble(e); };
    AlgebraHooks().AutoCasing = [] { return false; };
  }
  void TearDown() override {
    ClearWildArgs();
    AlgebraTest::TearDown();
  }
  static bool IsConstantDouble(Obj** e) {
    uint8_t k = (*e)->type;
    if (k == 'v') {
      Obj** d = VarRefDecl(e);
      return d && KindRecord<VarDefData>(d)->classPopup.value == 1;
    }
    if (k == '\'' || k == '`' || k == '?') return false;
    for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
      Obj** c = SubObj(e, i);
      if (c && !IsConstantDouble(c)) return false;
    }
    return true;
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
