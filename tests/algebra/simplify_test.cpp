// The simplification pass, automatic simplification and the Simplify command.
#include "algebra/simplify.h"

#include <vector>

#include "algebra/algebra_handlers.h"
#include "algebra/equiv.h"
#include "algebra_fixture.h"
#include "core/memory.h"
#include "core/messages.h"

namespace {

using SimplifyTest = AlgebraTest;

TEST_F(SimplifyTest, LeavesParenthesesAndChildren) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"@([x]", "x"},
      {"@([@([2]]", "2"},
      {"#12", "12"},
      {"#2.5", "2.5"},
      {"x = @([y]", "x = y"},
      {"[@([1], x; y, @([@([z]]]", "[1, x; y, z]"},
      {"@l[x, 0, @([x] | 0]", "@l[x, 0, x | 0]"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(Simplify(X(c.in))), c.out) << c.in;
}

TEST_F(SimplifyTest, SymbolsAreBoundToTheirDeclarations) {
  ObjHolder x(Simplify(NewSym("x"))), u(Simplify(NewSym("undeclared")));
  EXPECT_EQ((*x.get())->type, 'v');
  EXPECT_EQ((*u.get())->type, '\'');
}

TEST_F(SimplifyTest, TheResultCarriesTheFreshFlag) {
  ObjHolder e(Simplify(X("x = @([y]")));
  EXPECT_NE((*e.get())->flags & kFlagFresh, 0);
}

TEST_F(SimplifyTest, StatementKindsAreNotSimplified) {
  EXPECT_EQ(ShowStructure(ObjHolder(Simplify(X("@A[x]"))).get()), "@A[x]");
  EXPECT_TRUE(Logged("UnSimp"));
}

TEST_F(SimplifyTest, RulesRunAtEveryNodeAfterItsHandlerChildrenFirst) {
  static std::vector<std::string>* seen;
  std::vector<std::string> visits;
  seen = &visits;
  // The rule double records each node it is offered and rewrites y into z.
  AlgebraHooks().LookupTransformation = [](Obj** tree, int32_t kind) -> Obj** {
    EXPECT_EQ(kind, 1);
    seen->push_back(ShowExpr(tree));
    if ((*tree)->type == 'v' && ShowExpr(tree) == "y") {
      DisposeObj(tree);
      return NewSym("z");
    }
    return nullptr;
  };
  ObjHolder e(Simplify(X("x = @([y]")));
  EXPECT_EQ(ShowExpr(e.get()), "x = z");
  // The parentheses' pass is the pass of their content, whose result (z) is offered again.
  EXPECT_EQ(visits, (std::vector<std::string>{"x", "y", "z", "x = z"}));
  EXPECT_NE((*e.get())->flags & kFlagFresh, 0);
}

TEST_F(SimplifyTest, AutoSimplifyOffLeavesTheInputAlone) {
  int32_t passes = 0;
  static int32_t* counter;
  counter = &passes;
  AlgebraHooks().LookupTransformation = [](Obj**, int32_t) -> Obj** { return ++*counter, nullptr; };
  Obj** in = X("@([x]");
  Obj** out = DoAutoSimplify(in);
  EXPECT_EQ(out, in);
  EXPECT_EQ(passes, 0);
  DisposeObj(out);
}

TEST_F(SimplifyTest, AutoSimplifyRepeatsUntilNothingChangesAtMostTenTimes) {
  AutoSimplifyMode = 1;
  static int32_t rootPasses;
  rootPasses = 0;
  // Counts passes at the root (an equation): an already simple expression costs one.
  AlgebraHooks().LookupTransformation = [](Obj** tree, int32_t) -> Obj** {
    if ((*tree)->type == '=') ++rootPasses;
    return nullptr;
  };
  EXPECT_EQ(Show(DoAutoSimplify(X("x = 1"))), "x = 1");
  EXPECT_EQ(rootPasses, 1);

  // A rule that always rewrites: x = n becomes x = n + 1.
  rootPasses = 0;
  AlgebraHooks().LookupTransformation = [](Obj** tree, int32_t) -> Obj** {
    if ((*tree)->type != '=') return nullptr;
    ++rootPasses;
    int32_t n = IntValue(SubObj(tree, 1));
    SetObj(tree, 1, NewInt(n + 1));
    Obj** copy = DupObj(tree);
    DisposeObj(tree);
    return copy;
  };
  EXPECT_EQ(Show(DoAutoSimplify(X("x = 0"))), "x = 10");
  EXPECT_EQ(rootPasses, 10);
}

TEST_F(SimplifyTest, SimplifyManipFollowsTheMode) {
  static int32_t rootPasses;
  // A rule that turns x = 0 into x = 1 once.
  AlgebraHooks().LookupTransformation = [](Obj** tree, int32_t) -> Obj** {
    if ((*tree)->type != '=') return nullptr;
    ++rootPasses;
    if (IsZero(SubObj(tree, 1))) SetObj(tree, 1, NewInt(1));
    return nullptr;
  };
  rootPasses = 0;
  EXPECT_EQ(Show(SimplifyManip(X("x = 0"))), "x = 1");
  EXPECT_EQ(rootPasses, 1);
  AutoSimplifyMode = 1;
  rootPasses = 0;
  EXPECT_EQ(Show(SimplifyManip(X("x = 0"))), "x = 1");
  EXPECT_EQ(rootPasses, 2);  // the second pass finds nothing to change
}

TEST_F(SimplifyTest, ErrorsInsideAPassReachTheCallerAndLeakNothing) {
  AutoSimplifyMode = 1;
  for (int32_t after : {1, 3, 6}) {
    int32_t breaths = 0;
    oEffects().breath = [&] {
      if (++breaths == after) oError(kErrCancel);
    };
    EXPECT_EQ(oCatchError([&] { DisposeObj(DoAutoSimplify(X("[x, @([y]; @([@([z]], 2]"))); }),
              kErrCancel)
        << after;
  }
  oEffects().breath = nullptr;
  SimplifyMsg.Register('+', siOther);
  SimplifyMsg.Register(')', [](Obj** node, Obj*** place) {
    DisposeObj(node);
    *place = nullptr;
    oError(13215);
  });
  EXPECT_EQ(oCatchError([&] { DisposeObj(DoAutoSimplify(X("x + @)[x, 2]"))); }), 13215);
  EXPECT_EQ(ErrorCount, 0);
}

// A chain of n negations over x, built without recursion.
Obj** DeepChain(int32_t n) {
  Obj** e = NewSym("x");
  for (int32_t k = 0; k < n; ++k) e = nNegate(e);
  return e;
}

TEST_F(SimplifyTest, TooDeepATreeRaisesInsteadOfOverflowing) {
  SimplifyMsg.Register('-', siOther);
  uintptr_t saved = mStackLimit;
  mStackLimit = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - 64 * 1024;
  int16_t code = oCatchError([&] { DisposeObj(Simplify(DeepChain(5000))); });
  mStackLimit = saved;
  EXPECT_EQ(code, kErrTooDeep);
  // The node where the stack ran out is still thousands deep: too deep to copy for the
  // error, which is shown without it.
  EXPECT_EQ(ErrorObj, nullptr);
  oDropError();
}

TEST_F(SimplifyTest, DerivativeOperatorAppliedToAnOperand) {
  // The derivative double: d/dx applied to the product keeps the operator bare in front.
  // The derivative double hands the product back: operator times operand, the operator bare.
  AlgebraHooks().sDerivative = [](Obj** product) { return product; };
  SimplifyMsg.Register('*', siOther);
  EXPECT_EQ(ShowStructure(ObjHolder(Simplify(X("@p[x, @([y] | 117]"))).get()),
            "@p[x, @*[1, y] | 117]");
}

TEST_F(SimplifyTest, IntegralsGoToTheIntegrator) {
  AlgebraHooks().sIntegral = [](Obj** integral) -> Obj** {
    DisposeObj(integral);
    return NewSym("done");
  };
  EXPECT_EQ(Show(Simplify(X("@j[x*d*x]"))), "done");
}

// (The Simplify command, step 1 on the selection and the note on an integral that stays, is the
// notebook's: engine_commands_test.)
TEST_F(SimplifyTest, SimplifyManipTakesOffParentheses) {
  EXPECT_EQ(Show(SimplifyManip(X("@([x]"))), "x");
}

TEST_F(SimplifyTest, SmoothObj2SimplifiesThroughThePass) {
  SimplifyMsg.Register('+', siOther);
  EXPECT_EQ(Show(SmoothObj2(X("a + @([b]"))), "a + b");
}

}  // namespace
