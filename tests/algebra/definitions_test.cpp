// Knowledge lookups and definitions: lazy definitions, bounds, functions, orders, elements,
// differentials, and the calculator reaching values through the filled hooks.
#include <gtest/gtest.h>

#include "knowledge_fixture.h"
#include "expr/range_loop.h"

namespace {

// Each test puts typed statements into the main theory, calls Ready, and only then asks about a
// name, since the lookups work on compiled statements in the current theory.
class DefinitionsTest : public KnowledgeTest {
 protected:
  // Compiles, then makes the main theory current.
  void Ready() {
    Compile(main_);
    SetTheory(main_);
  }
  // Gives the value as text, so a test compares what was written and not a computed number. The
  // pointer starts null, and a lookup that finds nothing leaves it so, which reads as "none".
  std::string Value(const char* name) {
    ObjHolder v(Bound(name));
    Obj** value = nullptr;
    GetVarValue(v.get(), &value, nullptr, nullptr, nullptr, nullptr, 1, 0);
    return value ? ShowExpr(value) : "none";
  }
  // An error can be raised or returned. The raised one wins, so a test compares a single code
  // either way; 0 means the definition was recorded.
  int16_t Record(Obj** s, char kind) {
    int16_t code = 0;
    int16_t raised = oCatchError([&] { code = RecordDefinition(s, nullptr, kind); });
    return raised ? raised : code;
  }
};

TEST_F(DefinitionsTest, EquationsBecomeDefinitionsWhenLookedUp) {
  Obj** s = Assume("x = 3");
  Ready();
  EXPECT_FALSE(EqFlags(s) & kEquationDefinition);
  // Zeroed after the compile, so that the 1 expected below can come only from the lookup.
  ReMiniCompile = 0;
  EXPECT_EQ(Value("x"), "3");
  EXPECT_TRUE(EqFlags(s) & kEquationDefinition);
  EXPECT_EQ(ReMiniCompile, 1) << "a new definition asks for a mini compile";
  EXPECT_EQ(Value("y"), "none");

  autoDefinitions_ = false;
  Ready();
  // Clearing the flags removes the definition mark left by the first lookup. After the next
  // compile only automatic definition could give x a value, and that is switched off.
  EqData(s)->flags = 0;
  Ready();
  EXPECT_EQ(Value("x"), "none");
}

TEST_F(DefinitionsTest, OneDefinitionPerKindAndTheory) {
  Obj** three = Assume("x = 3");
  Obj** four = Assume("x = 4");
  Ready();
  MakeDefinition(three, 1, 1);
  EXPECT_TRUE(EqFlags(three) & kEquationDefinition);
  // x = 3 and x = 4 define the same name in one theory, so marking the second must take the mark
  // from the first.
  MakeDefinition(four, 1, 1);
  EXPECT_TRUE(EqFlags(four) & kEquationDefinition);
  EXPECT_FALSE(EqFlags(three) & kEquationDefinition);
  SetTheory(main_);
  EXPECT_EQ(Value("x"), "4");
}

// A conclusion waiting to be derived again says what its sources said before they changed:
// while conclusions replay it is no definition, found or made, and tells no bound; once derived
// again it is found as before. Outside a replay it is taken as it stands.
TEST_F(DefinitionsTest, ConclusionsWaitingToBeDerivedAgainTellNothingWhileReplaying) {
  // Nothing is solved here: with x = -2 the left side is 11*(-2) + 9 = -13, not 3. The source only
  // gives the conclusions something to depend on.
  Obj** source = Assume("11*x + 9 = 3");
  Obj** found = Conclude("x = -2", {source});
  Obj** made = Conclude("y = 5", {source});
  Obj** bound = Conclude("y > 2", {source});
  Ready();
  // Only y is made a definition beforehand. x is left for the lookup to find, so both ways to a
  // definition are tried against the out-of-date mark.
  MakeDefinition(made, 1, 1);
  for (Obj** c : {found, made, bound}) EqData(c)->flags |= kEquationOutOfDate;
  Ready();
  // The Replaying hook reads this member at each call, so switching it needs no new compile.
  replaying_ = true;
  EXPECT_EQ(Value("x"), "none");
  EXPECT_FALSE(EqFlags(found) & kEquationDefinition) << "an out-of-date conclusion is made no definition";
  EXPECT_EQ(Value("y"), "none");
  ObjHolder y(Bound("y"));
  Obj** lo = nullptr;
  GetVarBounds(y.get(), &lo, nullptr, nullptr);
  EXPECT_EQ(lo, nullptr);
  // Derived again: found, although it was passed over before.
  EqData(found)->flags &= static_cast<uint8_t>(~kEquationOutOfDate);
  EXPECT_EQ(Value("x"), "-2");
  replaying_ = false;
  // y = 5 still carries the out-of-date mark; it is found because the replay has ended.
  EXPECT_EQ(Value("y"), "5");
  GetVarBounds(y.get(), &lo, nullptr, nullptr);
  ASSERT_NE(lo, nullptr);
  EXPECT_EQ(ShowExpr(lo), "2");
}

TEST_F(DefinitionsTest, Bounds) {
  Assume("x > 0");
  Assume("x <= 1");
  Ready();
  ObjHolder x(Bound("x"));
  Obj** lo = nullptr;
  Obj** hi = nullptr;
  // Starts at a value the call has to overwrite. x > 0 is strict and x <= 1 is not, so the 1
  // expected below stands for an inclusive upper end alone.
  uint8_t inclusive = 9;
  GetVarBounds(x.get(), &lo, &hi, &inclusive);
  ASSERT_TRUE(lo && hi);
  EXPECT_EQ(ShowExpr(lo), "0");
  EXPECT_EQ(ShowExpr(hi), "1");
  EXPECT_EQ(inclusive, 1);

  // With the variable on the right the relation is refused, not turned round into y > 0.
  Obj** reversed = Assume("0 < y");
  Ready();
  EXPECT_EQ(Record(reversed, '<'), kErrVariableNotLeft);
}

TEST_F(DefinitionsTest, KindsOfDefinitionAndTheirErrors) {
  // z fails with kErrNoKnowledge because no declaration of it exists in the theory, while f is
  // declared with class 5, too high for a plain value.
  struct Case {
    const char* typed;
    char kind;
    int16_t code;
  } cases[] = {
      {"f(`p) = `p^2", 'f', 0},
      {"f(x) = x^2", 'f', kErrArgsNotWild},
      {"f([`p, `p]) = `p", 'f', kErrArgsNotDistinct},
      {"f([`p, `q]) = `p", 'f', 0},
      {"x^3 = 0", 'o', 0},
      {"x^1 = 0", 'o', kErrOrderRange},
      {"x^3 = 1", 'o', kErrOrderNotZero},
      {"x^y = 0", 'o', kErrOrderForm},
      {"x = x", '=', kErrDefinedAsItself},
      {"f = 2", '=', kErrClassTooHigh},
      {"z = 2", '=', kErrNoKnowledge},
      {"x + 1 = 2", '=', kErrVariableNotLeft},
      {"x < 2", '=', kErrNotDefinition},
      {"d*x = 0.5", 'd', 0},
      {"d*x*y = 1", 'd', kErrDifferentialForm},
  };
  DeclarePredef("d", kPredefD, main_);
  std::vector<Obj**> statements;
  // One statement per case in the same order, so index i below pairs a statement with its expected
  // code.
  for (const Case& c : cases) statements.push_back(Assume(c.typed));
  Ready();
  for (size_t i = 0; i < statements.size(); ++i) {
    EXPECT_EQ(Record(statements[i], cases[i].kind), cases[i].code) << cases[i].typed;
    // Keeps one case's error from carrying over into the next.
    ResetErrorNObj();
  }
  ObjHolder x(Bound("x"));
  // The order comes from x^3 = 0. The refused x^1 = 0, x^3 = 1 and x^y = 0 were tried after it and
  // must leave it alone.
  EXPECT_EQ(GetVarOrder(x.get()), 3);
}

TEST_F(DefinitionsTest, ElementRecordsAreKeyedByTheFullSubscript) {
  Ready();
  // 65537 is 65536 + 1, so a key cut to 16 bits would confuse it with subscript 1.
  ObjHolder a(Bound("x_1")), b(Bound("x_65537")), c(Bound("x_1.0")), half(Bound("x_1.5"));
  knowledge* ka = GetVarKnowledge(a.get());
  knowledge* kb = GetVarKnowledge(b.get());
  EXPECT_NE(ka, kb);
  EXPECT_EQ(GetVarKnowledge(c.get()), GetVarKnowledge(a.get())) << "1.0 is the subscript 1";
  EXPECT_EQ(oCatchError([&] { GetVarKnowledge(half.get()); }), kErrNoKnowledge);
  // Subscripts 2 to 8 add seven records to those of 1 and 65537; the record is then looked up
  // afresh instead of through kb.
  for (int32_t i = 2; i < 9; ++i) {
    ObjHolder e(Bound("x_" + std::to_string(i)));
    GetVarKnowledge(e.get());
  }
  EXPECT_EQ(GetVarKnowledge(b.get())->keyValue, 65537) << "records survive the list growing";
}

TEST_F(DefinitionsTest, Differentials) {
  Assume("x > 0");
  Assume("x <= 1");
  Ready();
  ObjHolder x(Bound("x"));
  EXPECT_EQ(oCatchError([&] { GetVarDiff(x.get()); }), kErrNoDifferential);
  // With this set, the lookup that just raised an error leaves a number on the value stack
  // instead, to be popped before EndCalc.
  GetVarDiffCheat = 1;
  StartCalc(1);
  GetVarDiff(x.get());
  EXPECT_DOUBLE_EQ(PopReal(), 0.0001);
  EndCalc();
}

TEST_F(DefinitionsTest, CalculationRecordsWhatItUsed) {
  Obj** def = Assume("x = 3");
  // No sources are given, so the single entry counted below must have come from the calculation.
  Obj** c = Conclude("y = 0", {});
  Ready();
  SetTheConclusion(c);
  ObjHolder e(Bound("x + 1"));
  EXPECT_EQ(CalcToReal(e.get()), 4);
  ASSERT_EQ(ContingCount(EqData(c)->contingencies), 1);
  EXPECT_EQ(ContingAt(EqData(c)->contingencies, 0), def);
}

TEST_F(DefinitionsTest, RangesTakeDeclaredBounds) {
  Assume("x > 1");
  Assume("x <= 5");
  Ready();
  ObjHolder x(Bound("x"));
  RangeLoop loop;
  // From -10 to 10 in steps of 1 makes 21 points. The strict x > 1 drops 1 and x <= 5 keeps 5,
  // which leaves 2, 3, 4 and 5.
  SetRange(x.get(), &loop, -10, 10, 1, 21);
  std::vector<double> points;
  // SetRange already stands on the first point, so it is taken before the first step.
  do points.push_back(loop.current);
  while (IncRange(&loop));
  EndRange(&loop);
  EXPECT_EQ(points, (std::vector<double>{2, 3, 4, 5}));
  EXPECT_EQ(GetVarKnowledge(x.get())->flags & kKnowTemporary, 0);
}

TEST_F(DefinitionsTest, ConstantAndLinearThroughKnowledge) {
  // The reference y contains no x itself; both answers depend on following this equation.
  Assume("y = a + x");
  Ready();
  ObjHolder y(Bound("y")), x(Bound("x"));
  EXPECT_FALSE(IsConstant(y.get(), x.get()));
  EXPECT_TRUE(IsLinear(y.get(), x.get()));
}

}  // namespace

namespace {

TEST_F(DefinitionsTest, CompileEntryPointsClearTheirFlags) {
  Assume("x = 3");
  VirginCompile(main_);
  // The flags are joined with or, so the result is 0 only if each of them is 0.
  EXPECT_EQ(ReCompile | ReMiniCompile | GroupDeSize | StrongCompile, 0);
  ReMiniCompile = 1;
  CheckReMiniCompile();
  EXPECT_EQ(ReMiniCompile, 0);
  ForceReCompile();
  EXPECT_EQ(ReCompile | ReMiniCompile | GroupDeSize, 0);
  Obj** assumption = Assume("y = 1");
  AppendConting(assumption, main_);
  SetTheConclusion(assumption);
  AppendConting(nullptr, assumption);
  EXPECT_EQ(EqData(assumption)->contingencies, nullptr) << "an assumption has no list to grow";
}

}  // namespace

namespace {

TEST_F(DefinitionsTest, ClassesAndCommutationWithKnowledge) {
  Decl(main_, "P", 3);
  Ready();
  ObjHolder m(Bound("M")), p(Bound("P"));
  EXPECT_FALSE(CommutesWith(m.get(), p.get()));
  // The declaration goes in at the end of the theory and counts only after the Ready that follows.
  InsertObj(main_, (*main_)->count, NewIndep(Bound("[M, P]"), 1));
  Ready();
  EXPECT_TRUE(CommutesWith(m.get(), p.get())) << "declared independent";

  ObjHolder dx(Bound("@p[x | 100]")), dy(Bound("@p[y | 100]")), x(Bound("x")), y(Bound("y"));
  EXPECT_FALSE(CommutesWith(dx.get(), y.get()));
  InsertObj(main_, (*main_)->count, NewIndep(Bound("[x, y]"), 1));
  Ready();
  EXPECT_TRUE(CommutesWith(dx.get(), y.get()));
  // Independence of x and y frees the partial by x to pass y, but it still acts on x itself.
  EXPECT_FALSE(CommutesWith(dx.get(), x.get()));
  EXPECT_TRUE(CommutesWith(dx.get(), dy.get()));
}

}  // namespace
