// Fixture of the calculus tests: the knowledge layer and the simplifier installed for real, a
// main theory that names the predefined functions (q stays undeclared, an operator), and helpers that differentiate, simplify
// and calculate.
#pragma once

#include <cmath>
#include <string>

#include "algebra/derivative.h"
#include "algebra/equiv.h"
#include "algebra/simplify.h"
#include "expr/error_obj.h"
#include "knowledge_fixture.h"

class CalculusTest : public KnowledgeTest {
 protected:
  void SetUp() override {
    KnowledgeTest::SetUp();
    AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return nullptr; };
    InstallDerivatives();
    static const DeclSpec kNames[] = {
        {"z"}, {"d", 16, 4}, {"e", 2, 1}, {"pi", 1, 1},
        {"sin", 256, 5}, {"cos", 257, 5}, {"tan", 258, 5}, {"csc", 260, 5}, {"sec", 261, 5},
        {"cot", 262, 5}, {"arcsin", 272, 5}, {"arccos", 273, 5}, {"arctan", 274, 5},
        {"arccsc", 276, 5}, {"arcsec", 277, 5}, {"arccot", 278, 5}, {"sinh", 288, 5},
        {"cosh", 289, 5}, {"tanh", 290, 5}, {"exp", 291, 5}, {"csch", 292, 5}, {"sech", 293, 5},
        {"coth", 294, 5}, {"arcsinh", 304, 5}, {"arccosh", 305, 5}, {"arctanh", 306, 5},
        {"ln", 307, 5}, {"arccsch", 308, 5}, {"arcsech", 309, 5}, {"arccoth", 310, 5},
        {"log", 32, 5}, {"J", 48, 5}, {"Y", 49, 5}, {"I", 50, 5}, {"K", 51, 5},
        {"Gamma", 35, 5}, {"Ai", 52, 5}};
    for (const DeclSpec& s : kNames)
      InsertObj(main_, (*main_)->count, NewTestDeclaration(s.name, s.cls, s.id));
    Ready();
  }
  void Ready() {
    Compile(main_);
    SetTheory(main_);
  }

  // The partial operator in var.
  Obj** Partial(const char* var) {
    Obj** op = NewUn('p', Bound(var));
    SetDerivVariant(op, 'p');
    return op;
  }
  // Passes of the simplifier until one changes nothing (at most 10). Consumes e.
  static Obj** Settle(Obj** e) {
    for (int32_t pass = 0; pass < 10; ++pass) {
      ObjHolder before(DupObj(e));
      e = Simplify(e);
      if (IsSameThing(e, before.get())) break;
    }
    return e;
  }
  // The simplified partial derivative of text in var.
  Obj** Derivative(const std::string& text, const char* var = "x") {
    return Settle(sDerivative(nTimes(Partial(var), Bound(text))));
  }
  std::string Raw(const std::string& text, const char* op = "d") {
    Obj** o = std::string(op) == "d" ? Bound("d") : Partial(op);
    ObjHolder r(sDerivative(nTimes(o, Bound(text))));
    return ShowExpr(r.get());
  }
  // The value of e (the caller's) with x set to v.
  double At(Obj** e, double v, const char* var = "x") {
    ObjHolder x(Bound(var)), value(NewReal(v));
    ObjHolder at(SubstAll(DupObj(e), x.get(), value.get()));
    return CalcToReal(at.get());
  }
};
