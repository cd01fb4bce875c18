// Fixture of the leaf, predefined-name and text tests: a main theory declaring the predefined
// names the tests use (bound to their ids) and the reader options that see them.
#pragma once

#include <string>

#include "expr_fixture.h"
#include "expr_text.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/predef.h"

class PredefTest : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    InstallTestStatementHooks();
    ResetPredefHooks();
    gDisplayedDigits = oREALDIGITS;
    main_ = NewTestMainTheory({{"pi", 1}, {"e", 2}, {"inf", 3}, {"i", 4}, {"log", 32},
                               {"sin", 256}, {"cos", 257}, {"arcsin", 272}, {"exp", 291},
                               {"ln", 307}, {"x"}, {"y"}});
    MainTheory = main_;
  }
  void TearDown() override {
    TheTheory = MainTheory = nullptr;
    DisposeObj(main_);
    ResetPredefHooks();
    gDisplayedDigits = oREALDIGITS;
    ExprTest::TearDown();
  }
  // Reads text with the main theory's names, numbers as 'i'/'r' unless asText.
  Obj** X(const std::string& text, bool asText = false) {
    ExprReadOptions options;
    options.theory = main_;
    options.encodeNumbers = !asText;
    return ReadExpr(text, options);
  }
  // Shows h and disposes it.
  std::string Show(Obj** h) {
    ObjHolder held(h);
    return ShowExpr(h);
  }
  std::string ShowS(Obj** h) {
    ObjHolder held(h);
    return ShowStructure(h);
  }
  // The declaration in the main theory named name.
  Obj** Decl(const char* name) {
    ObjHolder ref(X(name));
    return (*ref)->type == 'v' ? VarRefDecl(ref.get()) : nullptr;
  }

  Obj** main_ = nullptr;
};
