// Compiling: knowledge arrays of nested theories, encoding of typed trees, declaration checks.
#include <gtest/gtest.h>

#include <string>

#include "algebra/algebra_handlers.h"
#include "expr/handlers.h"
#include "knowledge_fixture.h"

namespace {

using CompileTest = KnowledgeTest;

TEST_F(CompileTest, NestedTheoriesShareTheOuterRecords) {
  Obj** kase = AddTestCase(main_, {{"z"}});
  Obj** x3 = Assume("x = 3");
  Compile(main_);
  KnowArray* outer = TheoryKnowledge(main_);
  KnowArray* inner = TheoryKnowledge(kase);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(outer->records.size(), 5u);
  ASSERT_EQ(inner->records.size(), 6u);
  EXPECT_EQ(inner->records[0].declaration, DeclOf("x"));
  EXPECT_EQ(inner->records[5].declaration, NameLookup(kase, "z"));
  EXPECT_EQ(Number(DeclOf("x")), 0);
  EXPECT_EQ(Number(NameLookup(kase, "z")), 5);

  // What the main theory knows is known inside the case.
  Obj** z = Bound("z + x", kase);
  InsertObj(kase, (*kase)->count, NewAssum(z));
  SetTheory(kase);
  Obj** value = nullptr;
  GetVarValue(SubObj(z, 1), &value, nullptr, nullptr, nullptr, nullptr, 1, 0);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(ShowExpr(value), "3");
  EXPECT_TRUE(EqFlags(x3) & kEquationDefinition);
}

// A case's own equation for a name comes before the definition of the theory around it; the
// theory around it keeps its own value, and a case without one still sees it.
TEST_F(CompileTest, ACaseCalculatesWithItsOwnEquationFirst) {
  Obj** kase = AddTestCase(main_, {});
  Obj** other = AddTestCase(main_, {});
  Obj** x3 = Assume("x = 3");
  Compile(main_);
  auto valueIn = [&](Obj** theory) {
    Obj** x = Bound("x", theory);
    ObjHolder hold(x);
    SetTheory(theory);
    Obj** value = nullptr;
    GetVarValue(x, &value, nullptr, nullptr, nullptr, nullptr, 1, 0);
    std::string shown = value ? ShowExpr(value) : "none";
    ResetTheory();
    return shown;
  };
  EXPECT_EQ(valueIn(main_), "3");
  ASSERT_TRUE(EqFlags(x3) & kEquationDefinition);
  InsertObj(kase, (*kase)->count, NewAssum(Bound("x = 5", kase)));
  Compile(main_);
  EXPECT_EQ(valueIn(kase), "5");
  EXPECT_EQ(valueIn(main_), "3");
  EXPECT_EQ(valueIn(other), "3");
  EXPECT_TRUE(EqFlags(x3) & kEquationDefinition);
}

TEST_F(CompileTest, FunctionsFollowedByArgumentsBecomeCalls) {
  struct Case {
    const char* typed;
    const char* compiled;
  } cases[] = {
      {"2*f*x", "2*f(x)"},
      {"f*x", "f(x)"},
      {"f*x*y", "f(x)*y"},
      {"x*f*y", "x*f(y)"},
      {"y(x) + 1", "y*x + 1"},
      {"2*y(x)", "2*y*x"},
      {"f(x)", "f(x)"},
  };
  for (const Case& c : cases) {
    Obj** s = Assume(c.typed);
    Compile(main_);
    ObjHolder expected(Bound(c.compiled));
    EXPECT_EQ(ShowStructure(SubObj(s, 0)), ShowStructure(expected.get())) << c.typed;
  }
}

// Calls nested n deep, each argument in typed parentheses: every call asks its argument's
// class, which once walked everything below it; and every pair of parentheses taken out
// re-sized from there to the root. The classes worked out grow with the depth alone, and the
// statement is re-sized once, whatever its depth.
int64_t callClassesWorkedOut = 0;
void CountedFcallClass(Obj** e, uint8_t* cls) {
  ++callClassesWorkedOut;
  cmFcall(e, cls);
}

TEST_F(CompileTest, NestedCallsCompileInWorkInProportionToTheirDepth) {
  InitAlgebraTables();
  CommuMsg.Register(';', CountedFcallClass);
  int32_t resized = 0;
  TheoryHooks().DeSizeObj = [&](Obj**) { ++resized; };
  for (const int32_t depth : {1, 10, 400}) {
    SCOPED_TRACE(depth);
    std::string typed = "x", compiled = "x";
    for (int32_t i = 0; i < depth; ++i) {
      typed = "f(@([" + typed + "])";
      compiled = "f(" + compiled + ")";
    }
    Obj** s = Assume("y = " + typed);
    callClassesWorkedOut = 0;
    resized = 0;
    calls_.clear();
    Compile(main_);
    ObjHolder expected(Bound("y = " + compiled));
    EXPECT_EQ(ShowStructure(SubObj(s, 0)), ShowStructure(expected.get()));
    EXPECT_LE(callClassesWorkedOut, 3 * depth);
    EXPECT_EQ(resized, 1);
    EXPECT_EQ(Count("redraw"), 1);
    DeleteObj(main_, (*s)->index, (*s)->index + 1);
  }
  CommuMsg.Register(';', cmFcall);
}

TEST_F(CompileTest, ParenthesesGoInAFullCompileOnly) {
  Obj** s = Assume("@([x] + 1");
  Obj** parens = SubObj(SubObj(s, 0), 0);
  ReCompile = 0;
  ReMiniCompile = 1;
  CheckReCompile();
  EXPECT_EQ((*SubObj(SubObj(s, 0), 0))->type, '(') << "a mini compile keeps typed parentheses";
  EXPECT_EQ((*SubObj(SubObj(SubObj(s, 0), 0), 0))->type, 'v') << "and binds names";
  EXPECT_TRUE(gaveWay_.empty());
  ReCompile = 1;
  CheckReCompile();
  Obj** x = SubObj(SubObj(s, 0), 0);
  EXPECT_EQ((*x)->type, 'v');
  ASSERT_EQ(gaveWay_.size(), 1u) << "the parentheses were reported before they went";
  EXPECT_EQ(gaveWay_[0], std::make_pair(parens, x));
  EXPECT_EQ(ReCompile | ReMiniCompile, 0);
}

TEST_F(CompileTest, TableHeaderOfTwoFactorsBecomesACall) {
  Obj** table = NewTestStatement('N', 0);
  SetObj(table, 0, Typed("y*x"));
  InsertObj(main_, (*main_)->count, table);
  Compile(main_);
  EXPECT_EQ(ShowExpr(SubObj(table, 0)), "y(x)");
  EXPECT_EQ((*SubObj(SubObj(table, 0), 0))->type, 'v');
}

TEST_F(CompileTest, DeclarationChecks) {
  Obj** first = DeclOf("x");
  Obj** repeat = Decl(main_, "x");
  Obj** eq = Assume("x = 2");
  Compile(main_);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], kErrDeclaredTwice);
  EXPECT_EQ(shown_[0], "x");
  ASSERT_EQ(found_.size(), 1u);
  EXPECT_EQ(found_[0].first, first) << "the first declaration is shown, the repeat if it cannot be";
  EXPECT_EQ(found_[0].second, repeat);
  EXPECT_EQ((*SubObj(SubObj(eq, 0), 0))->type, 'v') << "the compile went on";

  Obj** bad = NewTestDeclaration("w", 2, 0);
  SetObj(bad, 0, Typed("w + 1"));
  InsertObj(main_, (*main_)->count, bad);
  EXPECT_EQ(oCatchError([&] { Compile(main_); }), kErrDeclarationName);
  EXPECT_EQ(ShowExpr(ErrorObj), "w + #1");
  EXPECT_EQ(found_.back(), std::make_pair(SubObj(bad, 0), static_cast<Obj**>(nullptr)));
}

// A name declared a thousand times (a file that repeats a declaration line) gives one alert that
// counts the repeats and selects the first of them.
TEST_F(CompileTest, RepeatedDeclarationsGiveOneAlert) {
  Obj** first = DeclOf("x");
  for (int32_t i = 0; i < 999; ++i) Decl(main_, "x");
  Obj** eq = Assume("x = 2");
  Compile(main_);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], kErrDeclaredTwiceMany);
  EXPECT_EQ(shown_[0], "x");
  ASSERT_EQ(found_.size(), 1u);
  EXPECT_EQ(found_[0].first, first);
  EXPECT_EQ((*SubObj(SubObj(eq, 0), 0))->type, 'v') << "the compile went on";
}

TEST_F(CompileTest, DefinitionMarkOnANonRelationIsRemoved) {
  Obj** s = Assume("x + 1");
  EqData(s)->flags |= kEquationDefinition;
  Obj** t = Assume("y = 2");
  EqData(t)->flags |= kEquationDefinition;
  Compile(main_);
  EXPECT_FALSE(EqFlags(s) & kEquationDefinition);
  EXPECT_TRUE(EqFlags(t) & kEquationDefinition);
}

TEST_F(CompileTest, PersistentUnboundNameDoesNotHang) {
  // A table whose refresh asks whether its unbound header name is constant: every pass asks
  // for another compile.
  Obj** table = NewTestStatement('N', 0);
  SetObj(table, 0, Typed("z"));
  InsertObj(main_, (*main_)->count, table);
  static int32_t refreshes;
  refreshes = 0;
  KnowledgeEffects().RefreshTable = [](Obj** t) {
    ++refreshes;
    IsConstant(SubObj(t, 0), nullptr);
  };
  Compile(main_);
  EXPECT_EQ((*SubObj(table, 0))->type, '\'');
  EXPECT_EQ(refreshes, 3) << "the passes are bounded";
  EXPECT_EQ(declareDialogs_, 1) << "asked once, then told not to ask again";
}

}  // namespace
