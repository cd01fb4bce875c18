// Structural equality, substitution and the additive-inverse test.
#include "algebra/equiv.h"

#include <functional>

#include "algebra_fixture.h"
#include "core/memory.h"

namespace {

class EquivTest : public AlgebraTest {
 protected:
  struct Pair {
    const char* a;
    const char* b;
    bool equivalent;
    bool sameThing;
  };
  void Check(const Pair& p) {
    ObjHolder a(X(p.a)), b(X(p.b));
    EXPECT_EQ(Equivalent(a.get(), b.get()), p.equivalent) << p.a << " vs " << p.b;
    EXPECT_EQ(IsSameThing(a.get(), b.get()), p.sameThing) << p.a << " vs " << p.b;
  }
};

TEST_F(EquivTest, LeavesAndStructure) {
  const Pair cases[] = {
      {"2", "2.0", false, true},
      {"2", "2.5", false, false},
      {"?", "?", false, true},
      {"1.0", "1.00000000000001", true, true},  // 1e-14 apart
      {"1.0", "1.000000000001", false, false},  // 1e-12 apart
      {"0.0", "0.0", true, true},
      {"0.0", "1e-300", false, false},
      {"x", "@([x]", true, true},
      {"@([@([x]]", "x", true, true},
      {"a + b", "a + b", true, true},
      {"a + b", "b + a", false, false},
      {"[1, 2, 3; 4, 5, 6]", "[1, 2; 3, 4; 5, 6]", false, false},
      {"[1, 2; 3, 4]", "[1, 2; 3, 4]", true, true},
      {"sin(x)", "sin(y)", false, false},
      {"x^2", "x^2.0", false, true},
      {"#12", "12", true, true},  // number text is encoded by the comparison
      {"@l[x, 0, x | 43]", "@l[x, 0, x | 45]", true, true},  // the direction word is not compared
  };
  for (const Pair& p : cases) Check(p);
}

TEST_F(EquivTest, SymbolsAreBoundByTheComparison) {
  ObjHolder sym(NewSym("x")), ref(X("x")), other(NewSym("undeclared"));
  EXPECT_TRUE(Equivalent(sym.get(), ref.get()));
  EXPECT_EQ((*sym.get())->type, 'v');
  EXPECT_FALSE(Equivalent(other.get(), ref.get()));
  EXPECT_EQ((*other.get())->type, '\'');
}

TEST_F(EquivTest, ReferencesCompareTheirDeclarations) {
  Obj** main = NewTestMainTheory({{"x"}, {"x"}});
  Obj** kase = AddTestCase(main, {{"x"}, {"x", 0, 1}});
  ObjHolder held(main);
  ObjHolder r1(MakeVarRef(SubObj(main, 2))), r2(MakeVarRef(SubObj(main, 3)));
  ObjHolder c1(MakeVarRef(SubObj(kase, 1))), c2(MakeVarRef(SubObj(kase, 2)));
  EXPECT_TRUE(Equivalent(r1.get(), r1.get()));
  EXPECT_FALSE(Equivalent(r1.get(), r2.get()));  // one theory: different declarations
  EXPECT_TRUE(Equivalent(r1.get(), c1.get()));   // across theories, same class and behaviour
  EXPECT_FALSE(Equivalent(r1.get(), c2.get()));  // class 1 against class 2
}

TEST_F(EquivTest, StatementsCompareChildrenOnly) {
  ObjHolder a1(X("@A[x + 1]")), a2(X("@A[x + 1]")), c(X("@C[x + 1]")), a3(X("@A[x + 2]"));
  KindData(*a2.get())[8] = 0x5A;  // an assumption's flags live in its kind data
  (*a2.get())->flags |= kFlagCollapsed;
  EXPECT_TRUE(Equivalent(a1.get(), a2.get()));
  EXPECT_FALSE(Equivalent(a1.get(), c.get()));
  seqDifferentProp = nullptr;
  EXPECT_FALSE(Equivalent(a1.get(), a3.get()));
  EXPECT_EQ(seqDifferentProp, SubObj(a1.get(), 0));
  seqDifferentProp = nullptr;
}

TEST_F(EquivTest, GraphSettingsDecideWhenTheGraphsLayerCompares) {
  ObjHolder p1(X("@L[x]")), p2(X("@L[x]"));
  EXPECT_TRUE(Equivalent(p1.get(), p2.get()));
  AlgebraHooks().GraphSettingsEqual = [](Obj**, Obj**) { return false; };
  EXPECT_FALSE(Equivalent(p1.get(), p2.get()));
}

TEST_F(EquivTest, IntegralsOfZeroDifferWhileCasesAreSplit) {
  ObjHolder j1(X("@j[0]")), j2(X("@j[0]"));
  AlgebraHooks().AutoCasing = [] { return true; };
  EXPECT_FALSE(Equivalent(j1.get(), j2.get()));
  EXPECT_TRUE(IsSameThing(j1.get(), j2.get()));
  AlgebraHooks().AutoCasing = [] { return false; };
  EXPECT_TRUE(Equivalent(j1.get(), j2.get()));
}

TEST_F(EquivTest, WildcardsOnlyOnThePatternSideAndOnlyInWildMode) {
  int calls = 0;
  AlgebraHooks().ProcessWild = [&](Obj**, Obj**) { return ++calls, true; };
  ObjHolder x(X("x")), w(X("`a"));
  EXPECT_FALSE(Equivalent(x.get(), w.get()));
  UseWild = 1;
  EXPECT_TRUE(Equiv(x.get(), w.get()));
  EXPECT_FALSE(Equiv(w.get(), x.get()));  // a subject wildcard is a plain leaf
  EXPECT_EQ(calls, 1);
  UseWild = 0;
}

TEST_F(EquivTest, AddInverse) {
  struct {
    const char* a;
    const char* b;
    bool inverse;
  } cases[] = {
      {"a - b", "-a + b", true},
      {"a - b", "b - a", false},
      {"a - b", "-a - b", false},
      {"a + b", "-a + -b + c", false},
      {"@+[]", "@+[]", true},
  };
  for (const auto& c : cases) {
    ObjHolder a(X(c.a)), b(X(c.b));
    EXPECT_EQ(IsAddInverse(a.get(), b.get()), c.inverse) << c.a << " / " << c.b;
  }
}

TEST_F(EquivTest, SubstAllReplacesEveryOccurrenceWithFreshCopies) {
  ObjHolder old(X("x")), rep(X("y"));
  EXPECT_EQ(Show(SubstAll(X("x + f(x)"), old.get(), rep.get())), "y + f(y)");
  ObjHolder twice(X("2*y"));
  EXPECT_EQ(Show(SubstAll(X("x"), old.get(), twice.get())), "2*y");
  EXPECT_EQ(Show(SubstAll(X("a*b"), old.get(), rep.get())), "a*b");
  EXPECT_EQ(ShowExpr(old.get()), "x");
  EXPECT_EQ(ShowExpr(rep.get()), "y");
  EXPECT_EQ(ShowExpr(twice.get()), "2*y");
}

TEST_F(EquivTest, SubstAllWalksChildSlotsOnly) {
  // A case theory's first slot is a payload word (its knowledge), never a child to visit.
  ObjHolder old(X("x")), rep(X("y"));
  Obj** kase = X("@T[@A[x = 1]]");
  static int32_t knowledge;
  SetKnowledgeHandle(kase, &knowledge);
  Obj** result = SubstAll(kase, old.get(), rep.get());
  EXPECT_EQ(KnowledgeHandle(result), &knowledge);
  SetKnowledgeHandle(result, nullptr);
  EXPECT_EQ(ShowStructure(ObjHolder(result).get()), "@T[@A[@=[y, 1]]]");
}

// A chain of n negations over x, built without recursion.
Obj** DeepChain(int32_t n) {
  Obj** e = NewSym("x");
  for (int32_t k = 0; k < n; ++k) e = nNegate(e);
  return e;
}

TEST_F(EquivTest, TooDeepATreeRaisesInsteadOfOverflowing) {
  uintptr_t saved = mStackLimit;
  mStackLimit = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - 64 * 1024;
  ObjHolder a(DeepChain(5000)), b(DeepChain(5000));
  int16_t code = oCatchError([&] { Equivalent(a.get(), b.get()); });
  mStackLimit = saved;
  EXPECT_EQ(code, kErrTooDeep);
  // The node where the stack ran out is still thousands deep: too deep to copy for the
  // error, which is shown without it.
  EXPECT_EQ(ErrorObj, nullptr);
  oDropError();
}


// The record the repeated simplification keeps instead of a copy: each later tree gets the
// answer IsSameThing gives against a copy, and ends with the same nodes encoded in place.
class SameThingRecordTest : public EquivTest {
 protected:
  // 'x' reads with the main theory's names and numbers; 'r' reads symbols and number text
  // unbound, as text typed but not yet compiled.
  Obj** Read(char how, const char* text) {
    return how == 'x' ? X(text) : ReadExpr(text, ExprReadOptions{});
  }
  void ExpectAnswerOfACopy(Obj** before, const std::function<Obj**()>& later, bool same,
                           const std::string& what) {
    ObjHolder held(before), viaCopy(later()), viaRecord(later());
    SameThingRecord record;
    ASSERT_TRUE(record.Take(before)) << what;
    ObjHolder copy(DupObj(before));
    EXPECT_EQ(IsSameThing(viaCopy.get(), copy.get()), same) << what;
    EXPECT_EQ(record.SameAs(viaRecord.get()), same) << what;
    std::string where;
    EXPECT_TRUE(SameRecords(viaCopy.get(), viaRecord.get(), &where)) << what << ": " << where;
  }
};

TEST_F(SameThingRecordTest, AnswersAsACopyWould) {
  struct Case {
    char beforeHow;
    const char* before;
    char afterHow;
    const char* after;
    bool same;
  };
  static const Case cases[] = {
      {'x', "a + b", 'x', "a + b", true},
      {'x', "a + b", 'x', "b + a", false},
      {'x', "a + b", 'x', "a + b + z", false},
      {'x', "a + b + z", 'x', "a + b", false},
      {'x', "a*(b + z)", 'x', "a*(b + y)", false},
      {'x', "x", 'x', "@([x]", true},
      {'x', "@([@([x]]*y", 'x', "x*y", true},
      {'x', "2", 'x', "2.0", true},
      {'x', "2.0", 'x', "2", true},
      {'x', "2", 'x', "2.5", false},
      {'x', "1.0", 'x', "1.00000000000001", true},
      {'x', "1.0", 'x', "1.000000000001", false},
      {'x', "0.0", 'x', "1e-300", false},
      {'x', "x + ?", 'x', "x + ?", true},
      {'x', "x^2", 'x', "x^2.0", true},
      {'x', "sin(x)", 'x', "sin(y)", false},
      {'x', "#12*x", 'x', "12*x", true},
      {'x', "12*x", 'x', "#12*x", true},
      {'r', "x + 12", 'x', "x + 12", true},   // bound and parsed by the comparison
      {'x', "x + 12", 'r', "x + 12", true},   // the later tree is encoded in place
      {'r', "q + 1", 'r', "q + 1", true},     // names no theory declares
      {'r', "q + 1", 'r', "w + 1", false},
      {'x', "-x + y*z + 2", 'r', "-x + y*(z + 1) + 2", false},  // encoded up to the difference
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " then " + c.after);
    ExpectAnswerOfACopy(Read(c.beforeHow, c.before), [&] { return Read(c.afterHow, c.after); },
                        c.same, std::string(c.before) + " then " + c.after);
  }
}

TEST_F(SameThingRecordTest, ReferencesCompareTheirDeclarations) {
  Obj** main = NewTestMainTheory({{"x"}, {"x"}});
  Obj** kase = AddTestCase(main, {{"x"}, {"x", 0, 1}});
  ObjHolder held(main);
  struct Case {
    Obj** before;
    Obj** after;
    bool same;
  } cases[] = {
      {SubObj(main, 2), SubObj(main, 2), true},
      {SubObj(main, 2), SubObj(main, 3), false},  // one theory: different declarations
      {SubObj(main, 2), SubObj(kase, 1), true},   // across theories, same class and behaviour
      {SubObj(main, 2), SubObj(kase, 2), false},  // class 1 against class 2
  };
  for (const Case& c : cases) {
    ExpectAnswerOfACopy(nPlus(MakeVarRef(c.before), NewInt(1)),
                        [&] { return nPlus(MakeVarRef(c.after), NewInt(1)); }, c.same,
                        "references");
  }
}

TEST_F(SameThingRecordTest, RefusesWhatItCannotStandFor) {
  SameThingRecord record;
  for (const char* text : {"[1, 2; 3, 4]", "x + [1, 2; 3, 4]", "@A[x + 1]", "@j[0]", "x + @L[x]"}) {
    ObjHolder tree(X(text));
    EXPECT_FALSE(record.Take(tree.get())) << text;
  }
  ObjHolder deep(DeepChain(SameThingRecord::kMaxDepth + 1));
  EXPECT_FALSE(record.Take(deep.get()));
  EXPECT_FALSE(record.Take(nullptr));
}

TEST_F(SameThingRecordTest, RepeatedSimplificationStopsAtTheSameTree) {
  // Passes that change a tree a little each time (a sum's last integer counts down to zero)
  // run until a pass leaves the tree as it was, whether the record or a copy is kept.
  SimplifyMsg.Register('+', [](Obj** node, Obj*** place) {
    *place = node;
    Obj** last = SubObj(node, (*node)->count - 1);
    if ((*last)->type == 'i' && IntValue(last) > 0) SetIntValue(last, IntValue(last) - 1);
  });
  AutoSimplifyMode = 1;
  const struct {
    const char* text;
    const char* result;
  } cases[] = {
      {"x + 3", "x + 0"},
      {"[x + 3, 1]", "[x + 0, 1]"},  // kept as a copy
      {"x + 12", "x + 2"},           // ten passes at most
  };
  for (const auto& c : cases) EXPECT_EQ(Show(DoAutoSimplify(X(c.text))), c.result) << c.text;
}

}  // namespace
