// Fixture of the algebra tests: a main theory declaring the names the tests use, the reader
// that sees them, and doubles for the hooks the engine calls up through (no rules, names
// knowable when they are references).
#pragma once

#include <string>

#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/simplify.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/theory_hooks.h"
#include "expr_fixture.h"
#include "expr_text.h"

class AlgebraTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    InstallTestStatementHooks();
    ResetPredefHooks();
    ResetAlgebraHooks();
    ResetTheoryHooks();
    ResetAlgebraTables();
    InitAlgebraTables();
    AutoSimplifyMode = 0;
    main_ = NewTestMainTheory({{"pi", 1}, {"e", 2}, {"inf", 3}, {"i", 4}, {"d", 16},
                               {"sin", 256}, {"x"}, {"y"}, {"z"}, {"a"}, {"b"}, {"B"},
                               {"xy"}, {"k", 0, 1}, {"A", 0, 3}, {"M", 0, 3}, {"f", 0, 5},
                               {"g", 0, 5}});
    MainTheory = TheTheory = main_;
    AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
    // Every reference is knowable; a variable's knowledge is its declaration, which names no
    // independent-variable statement.
    TheoryHooks().IsKnowable = [](Obj** v) { return (*v)->type == 'v'; };
    TheoryHooks().GetVarKnowledge = [](Obj** v) -> void* { return VarRefDecl(v); };
    TheoryHooks().KnowledgeIndep = [](void*) -> Obj** { return nullptr; };
  }
  void TearDown() override {
    TheTheory = MainTheory = nullptr;
    DisposeObj(main_);
    ResetAlgebraHooks();
    ResetTheoryHooks();
    ResetPredefHooks();
    ResetAlgebraTables();
    AutoSimplifyMode = 0;
    ExprTest::TearDown();
  }

 public:
  // Reads text with the main theory's names, numbers as integers and reals.
  Obj** X(const std::string& text) {
    ExprReadOptions options;
    options.theory = main_;
    options.encodeNumbers = true;
    return ReadExpr(text, options);
  }

 protected:
  // Shows h and disposes it.
  std::string Show(Obj** h) {
    ObjHolder held(h);
    return ShowExpr(h);
  }
  // The kinds whose handlers the arithmetic part of the engine registers keep their node.
  static void InstallIdentityHandlers() {
    for (uint8_t k : {'+', '-', '*', '/', '^', '$', '%', '!', '|', ';', ')', '_', 'a', '{'}) {
      SimplifyMsg.Register(k, [](Obj** node, Obj*** place) { *place = node; });
    }
  }

  Obj** main_ = nullptr;
};
