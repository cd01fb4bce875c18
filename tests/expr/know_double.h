// A stand-in for the knowledge layer in the constant, linear and range-loop tests: definitions,
// bounds and temporary values kept by variable name, numbers calculated from their leaves, and
// independence through one 'I' statement per test.
#pragma once

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "expr_fixture.h"
#include "expr_text.h"
#include "core/effects.h"
#include "core/special_reals.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaves.h"
#include "expr/theory_hooks.h"
#include "expr/variables.h"

// Gives derived tests a small main theory and answers the knowledge and theory hooks from maps
// keyed by a variable's printed text. Tests fill the maps through Define, Bound and Independent or
// directly, and the code under test reads them back through the hooks. SetUp clears old hooks
// before Install sets these, and builds main_ before any text is read against it. The fixture owns
// the stored trees, and TearDown frees them before the theory whose declarations they refer to.
class KnowTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    InstallTestStatementHooks();
    ResetTheoryHooks();
    ResetKnowHooks();
    ResetCompileFlags();
    main_ = NewTestMainTheory({{"x"}, {"y"}, {"a", 0, 1}, {"k"}, {"b"}, {"f", 0, 5}, {"sin", 256, 5}});
    MainTheory = main_;
    Install();
  }
  void TearDown() override {
    for (auto& [name, tree] : defs_) DisposeObj(tree);
    for (auto& [name, b] : bounds_) {
      DisposeObj(b.lower);
      DisposeObj(b.upper);
    }
    DisposeObj(indep_);
    TheTheory = MainTheory = nullptr;
    DisposeObj(main_);
    ResetKnowHooks();
    ResetTheoryHooks();
    ResetCompileFlags();
    ExprTest::TearDown();
  }

  // Names are looked up in main_, so this works only after SetUp has built it. The caller owns the
  // tree unless it is stored in a map.
  Obj** X(const std::string& text) {
    ExprReadOptions o;
    o.encodeNumbers = true;
    o.theory = main_;
    return ReadExpr(text, o);
  }
  static std::string NameOf(Obj** e) { return ShowExpr(e); }
  void Define(const std::string& name, const std::string& def) { defs_[name] = X(def); }
  void Bound(const std::string& name, const char* lower, const char* upper, uint8_t inclusive) {
    auto old = bounds_.find(name);
    if (old != bounds_.end()) {
      DisposeObj(old->second.lower);
      DisposeObj(old->second.upper);
    }
    // A null text means no bound on that side, and it stays null in the map.
    bounds_[name] = {lower ? X(lower) : nullptr, upper ? X(upper) : nullptr, inclusive};
  }
  // Declares the names in the text independent of each other (one 'I' statement).
  void Independent(const std::string& names) { indep_ = NewIndep(X(names), 1); }

  void Install() {
    oKnowHooks& h = KnowHooks();
    h.EncodeObj = [](Obj**) {};
    h.IsKnowable = [](Obj** e) {
      // A subscripted name counts when its base, child 0, is a variable reference.
      Obj** base = (*e)->type == '_' ? SubObj(e, 0) : e;
      return base && (*base)->type == 'v';
    };
    TheoryHooks().IsKnowable = h.IsKnowable;
    // Trees match only if their structure text is the same; no algebra is tried.
    h.Equivalent = [](Obj** a, Obj** b) { return ShowStructure(a) == ShowStructure(b); };
    h.GetClass = [](Obj** e) {
      if ((*e)->type == 'v') return KindRecord<VarDefData>(VarRefDecl(e))->classPopup.value;
      return IsCon(e) ? 1 : 2;
    };
    h.GetVarConstant = [this](Obj** e) { return constants_.count(NameOf(e)) != 0; };
    // The two answers are independent: a variable with a temporary value but no definition gives
    // null with *temporary set to true. A definition is lent, not copied.
    h.GetVarDefinition = [this](Obj** e, bool* temporary) -> Obj** {
      *temporary = temps_.count(NameOf(e)) != 0;
      auto it = defs_.find(NameOf(e));
      return it == defs_.end() ? nullptr : it->second;
    };
    h.GetVarBounds = [this](Obj** e, Obj*** lo, Obj*** hi, uint8_t* inclusive) {
      auto it = bounds_.find(NameOf(e));
      *lo = *hi = nullptr;
      *inclusive = 0;
      if (it == bounds_.end()) return;
      *lo = it->second.lower;
      *hi = it->second.upper;
      *inclusive = it->second.inclusive;
    };
    h.CalcToReal = [](Obj** e) {
      oTakeABreath();
      // Unknowns are answered before GetReal, which raises for a tree that is not a number.
      return IsUnk(e) ? oNAN : GetReal(e);
    };
    h.SetTempValue = [this](Obj** v, double x) {
      temps_[NameOf(v)] = x;
      // Kept after ResetTempValue erases the value, so a test can check the whole sequence of
      // points.
      points_.push_back(x);
    };
    h.ResetTempValue = [this](Obj** v) { temps_.erase(NameOf(v)); };
    h.CalcToTempValue = [this](Obj** v, Obj** e) {
      double x = GetReal(e);
      temps_[NameOf(v)] = x;
      points_.push_back(x);
    };
    oTheoryHooks& t = TheoryHooks();
    t.IsSameThing = [](Obj** a, Obj** b) { return ShowStructure(a) == ShowStructure(b); };
    t.GetVarKnowledge = [this](Obj** v) -> void* {
      if (indep_ == nullptr) return nullptr;
      std::string names = ShowExpr(SubObj(indep_, 0));
      return names.find(NameOf(v)) != std::string::npos ? indep_ : nullptr;
    };
    // The opaque pointer is the 'I' statement that GetVarKnowledge returned, so the two hooks must
    // agree on its type.
    t.KnowledgeIndep = [](void* k) { return static_cast<Obj**>(k); };
  }

  struct BoundSpec {
    Obj** lower;
    Obj** upper;
    uint8_t inclusive;
  };
  Obj** main_ = nullptr;
  Obj** indep_ = nullptr;
  std::map<std::string, Obj**> defs_;
  std::map<std::string, BoundSpec> bounds_;
  std::map<std::string, double> temps_;
  // Only the presence of a name counts; the stored number is not read.
  std::map<std::string, int> constants_;
  std::vector<double> points_;  // temporary values given, in order
};
