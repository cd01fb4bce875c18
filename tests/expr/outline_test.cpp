// Theories as containers, rows and outline levels, the outline operations on the tree and the
// display utilities (the typesetter's tests lay theories out).
#include <functional>

#include "theory_fixture.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/display_utils.h"

namespace {

using OutlineTest = TheoryTest;

TEST_F(OutlineTest, LCTheory) {
  Obj** a = NewTheory();
  Obj** b = NewTheory();
  InsertObj(main_, (*main_)->count, a);
  InsertObj(main_, (*main_)->count, b);
  EXPECT_EQ(LCTheory(a, main_), a);
  EXPECT_EQ(LCTheory(main_, a), a);
  EXPECT_EQ(LCTheory(main_, main_), main_);
  EXPECT_EQ(LCTheory(a, b), nullptr);
  EXPECT_EQ(LCTheory(nullptr, main_), nullptr);
}

TEST_F(OutlineTest, InsertDeclarationUnderAHeadingComment) {
  Fill(main_, {0, kInlineLevel, 0});
  (*At(main_, 0))->type = 'Q';
  (*At(main_, 0))->flags |= kFlagCollapsed;
  Obj** d = NewVarDef(NewSym("x"), 2);
  EXPECT_FALSE(InsertDeclaration(d, main_));
  EXPECT_EQ((*d)->index, FirstProp(main_) + 2);
  EXPECT_EQ((*d)->level, 1);
  (*At(main_, 0))->flags = 0;
  EXPECT_TRUE(InsertDeclaration(NewVarDef(NewSym("y"), 2), main_));

  Obj** kase = NewTheory();
  InsertObj(main_, (*main_)->count, kase);
  Fill(kase, {3});
  Obj** e = NewVarDef(NewSym("z"), 2);
  EXPECT_TRUE(InsertDeclaration(e, kase));
  EXPECT_EQ((*e)->index, FirstProp(kase));
  EXPECT_EQ((*e)->level, 0);
}

TEST_F(OutlineTest, WhereNewStatementsGo) {
  Fill(main_, {0, 1, 0, kInlineLevel});
  Obj** a = NewTestStatement('A', 7);
  InsertProp(a, nullptr);
  EXPECT_EQ(Levels(main_), "0 1 0 i 0");
  EXPECT_EQ((*a)->index, (*main_)->count - 1);

  Obj** b = NewTestStatement('A', 7);
  InsertProp(b, At(main_, 3));  // inline: its row's level
  EXPECT_EQ(Levels(main_), "0 1 0 i 0 0");
  EXPECT_EQ((*b)->index, FirstProp(main_) + 4);

  Obj** g = NewTestStatement('A', 7);
  InsertGraphProp(g, At(main_, 0));  // after the row and its kid, one level deeper
  EXPECT_EQ(Levels(main_), "0 1 1 0 i 0 0");

  ObjHolder detached(NewTestStatement('A', 0));
  ObjHolder p(NewTestStatement('A', 0));
  EXPECT_EQ(oCatchError([&] { InsertProp(p.get(), detached.get()); }), kErrNoTheory);
}

TEST_F(OutlineTest, GoDeeperGuardsTheStack) {
  ObjHolder x(ReadExpr("x + 1"));
  uintptr_t saved = mStackLimit;
  int32_t here = 0;
  mStackLimit = reinterpret_cast<uintptr_t>(&here) + 4096;
  int16_t code = oCatchError([&] { GoDeeper(x.get()); });
  mStackLimit = saved;
  EXPECT_EQ(code, kErrTooDeep);
  int32_t breaths = 0;
  oEffects().breath = [&] { ++breaths; };
  GoDeeper(x.get());
  EXPECT_EQ(breaths, 1);
}

// An error raised while statements are being removed or replaced (here by the unset hook that
// drops a statement's cached picture) must find the theory whole: no empty slot, every
// statement linked, a later insertion placed as usual, and nothing left allocated.
TEST_F(OutlineTest, ARaiseWhileRemovingStatementsLeavesTheTheoryWhole) {
  struct Case {
    const char* what;
    std::function<void(Obj** theory, int32_t first)> change;
    const char* levels;
  };
  const Case cases[] = {
      {"delete one", [](Obj** t, int32_t f) { DeleteObj(t, f + 1, f + 2); }, "0 2"},
      {"delete two", [](Obj** t, int32_t f) { DeleteObj(t, f, f + 2); }, "2"},
      {"replace", [](Obj** t, int32_t f) { SetObj(t, f + 1, NewTestStatement('A', 3)); },
       "0 3 2"},
  };
  for (const Case& c : cases) {
    Obj** theory = NewTheory();
    InsertObj(main_, (*main_)->count, theory);
    Fill(theory, {0, 1, 2});
    ExprHooks().DePxCache = nullptr;
    EXPECT_EQ(oCatchError([&] { c.change(theory, FirstProp(theory)); }), kErrUnimplemented)
        << c.what;
    InstallTestStatementHooks();
    EXPECT_EQ(Levels(theory), c.levels) << c.what;
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** s = SubObj(theory, i);
      ASSERT_NE(s, nullptr) << c.what;
      EXPECT_EQ((*s)->parent, theory);
      EXPECT_EQ((*s)->index, i);
    }
    Obj** after = NewTestStatement('A', 0);
    InsertProp(after, SubObj(theory, (*theory)->count - 1));
    EXPECT_EQ(SubObj(theory, (*theory)->count - 1), after) << c.what;
  }
}

TEST_F(OutlineTest, RowAndKidArithmetic) {
  Fill(main_, {0, 1, 2, 1, 0});
  int32_t f = FirstProp(main_);
  EXPECT_EQ(PropAndKids(main_, f), f + 4);
  EXPECT_EQ(PropAndKids(main_, f + 1), f + 3);
  EXPECT_EQ(NextPropRow(main_, f), f + 1);
  (*At(main_, 0))->flags |= kFlagCollapsed;
  EXPECT_EQ(NextPropRow(main_, f), f + 4);
  EXPECT_EQ(NextPropRow(main_, (*main_)->count), (*main_)->count);

  Obj** m2 = NewMainTheory(nullptr);
  ObjHolder held(m2);
  Fill(m2, {0, kInlineLevel, kInlineLevel, 1, 0});
  EXPECT_EQ(PropAndInlaws(m2, f), f + 3);
  EXPECT_EQ(PropAndKids(m2, f), f + 4);
  EXPECT_EQ(NextPropRow(m2, f + 2), f + 3);
  EXPECT_EQ(StartOfRowProp(At(m2, 2)), At(m2, 0));

  (*At(m2, 0))->level = kInlineLevel;
  StartOfRowProp(At(m2, 2));
  EXPECT_TRUE(Logged("StartOfRowProp: All inline."));
}

TEST_F(OutlineTest, ExposeStopsAtLockedAncestors) {
  Fill(main_, {0, 1, 2});
  (*At(main_, 0))->flags |= kFlagCollapsed | kFlagLocked;
  (*At(main_, 1))->flags |= kFlagCollapsed;
  Obj** leaf = SubObj(At(main_, 2), 0);
  EXPECT_EQ(ExposeThis(leaf), At(main_, 0));
  EXPECT_TRUE((*At(main_, 0))->flags & kFlagCollapsed);
  EXPECT_FALSE((*At(main_, 1))->flags & kFlagCollapsed);
}

TEST_F(OutlineTest, Indenting) {
  CountBeeps();
  Fill(main_, {0, 0});
  Obj** p = At(main_, 1);
  EXPECT_FALSE(IndentProp(p));
  EXPECT_EQ(Levels(main_), "0 1");
  EXPECT_FALSE(IndentProp(p));
  EXPECT_EQ(Levels(main_), "0 i");
  OutdentProp(p);  // inline: its row start's kid
  EXPECT_EQ(Levels(main_), "0 1");
  OutdentProp(p);
  EXPECT_EQ(Levels(main_), "0 0");
  OutdentProp(p);
  EXPECT_EQ(Levels(main_), "0 0");
  EXPECT_EQ(Beeps(), 1);
  // Under a deeper row: after that row's kid of one level deeper, which the caller exposes.
  Fill(main_, {1, 2, 0});
  EXPECT_TRUE(IndentProp(At(main_, 4)));
  EXPECT_EQ(Levels(main_), "0 0 1 2 1");
}

TEST_F(OutlineTest, DraggingRows) {
  CountBeeps();
  Fill(main_, {0, 0, 1, 2});
  // Row 1 (with its kids) becomes row 0's kid.
  EXPECT_TRUE(MovePropWithKids(main_, FirstProp(main_) + 1, FirstProp(main_), false, true, false));
  EXPECT_EQ(Levels(main_), "0 1 2 3");

  // A level above 254 is refused.
  (*At(main_, 0))->level = 254;
  EXPECT_FALSE(MovePropWithKids(main_, FirstProp(main_) + 1, FirstProp(main_), false, true, false));
  EXPECT_EQ(Levels(main_), "254 1 2 3");
  EXPECT_EQ(Beeps(), 1);

  // An inline move over a locked statement.
  (*At(main_, 2))->flags |= kFlagLocked;
  int16_t code = oCatchError([&] {
    MovePropWithKids(main_, FirstProp(main_) + 1, FirstProp(main_), false, false, true);
  });
  EXPECT_EQ(code, kErrLockedInline);
  EXPECT_EQ(ErrorObj != nullptr, true);
}

// Expanding inside a collapsed sum of five terms showing terms 0..k: the range and the last
// term shown, for a range beyond, inside or across the terms shown.
TEST_F(OutlineTest, StepsOfCollapsedTerms) {
  const struct {
    int32_t k, where;
    bool stepped;
    int32_t level, after, step;
  } cases[] = {
      {1, 2 << 16 | 5, true, 2, 3 << 16 | 5, 1},   // one term more, the range after it
      {4, 5 << 16 | 6, true, 4, 4, 0},             // the last term shows: the range moves only
      {2, 0 << 16 | 1, true, 1, 1, -1},            // one term fewer
      {0, 0 << 16 | 0, true, 0, 0x10000 | 5, 0},   // none fewer than one
      {1, 1 << 16 | 3, false, 1, 1 << 16 | 3, 0},  // across: the ordinary expansion
  };
  ObjHolder sum(ReadExpr("a + b + c + d + e"));
  for (const auto& c : cases) {
    (*sum.get())->level = static_cast<uint8_t>(c.k);
    int32_t where = c.where, step = 7;
    EXPECT_EQ(StepCollapsedTerms(sum.get(), &where, &step), c.stepped) << c.k;
    EXPECT_EQ((*sum.get())->level, c.level) << c.k;
    EXPECT_EQ(where, c.after) << c.k;
    EXPECT_EQ(step, c.step) << c.k;
  }
}

TEST_F(OutlineTest, DisplayUtilities) {
  EXPECT_EQ(NDigits(0.1, 0, 10), 2);
  EXPECT_EQ(NDigits(1, 0, 0), 1);
  struct Case {
    double re, im;
    uint8_t r, g, b;
  } cases[] = {{1, 0, 255, 255, 0}, {0, 5, 255, 0, 127}, {0, 0, 0, 255, 127}};
  for (const Case& c : cases) {
    uint8_t rgb[3];
    SetComplexColoring(c.re, c.im, rgb, false);
    EXPECT_EQ(rgb[0], c.r) << c.re << " " << c.im;
    EXPECT_EQ(rgb[1], c.g) << c.re << " " << c.im;
    EXPECT_EQ(rgb[2], c.b) << c.re << " " << c.im;
  }
}

TEST_F(OutlineTest, NothingMovesIntoItsOwnKids) {
  CountBeeps();
  Fill(main_, {0, 1, 2});
  int32_t f = FirstProp(main_);
  EXPECT_FALSE(MovePropWithKids(main_, f, f + 1, false, true, false));
  EXPECT_EQ(Levels(main_), "0 1 2");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(OutlineTest, UnsetHooksRaise) {
  ResetTheoryHooks();
  Fill(main_, {0, 1});
  EXPECT_EQ(oCatchError([&] { ExposeThis(At(main_, 1)); }), kErrUnimplemented);
#ifndef NDEBUG
  // Only debug builds log which hook was missing.
  EXPECT_TRUE(Logged("DeSizeObj"));
#endif
}

TEST_F(OutlineTest, CollapsingEveryRow) {
  Fill(main_, {0, 1, 0, 0, 0});
  SetObj(At(main_, 1), 0, ReadExpr("a + b"));
  collapseThem = ignoreExprs = 1;
  TravObj(main_, CollapseObj, nothing);
  EXPECT_TRUE((*At(main_, 0))->flags & kFlagCollapsed);
  EXPECT_FALSE((*At(main_, 3))->flags & kFlagCollapsed);   // no kids
  EXPECT_FALSE((*SubObj(At(main_, 1), 0))->flags & kFlagCollapsed);  // expressions left alone
  collapseThem = ignoreExprs = 0;
  TravObj(main_, CollapseObj, nothing);
  EXPECT_FALSE((*At(main_, 0))->flags & kFlagCollapsed);
}

}  // namespace
