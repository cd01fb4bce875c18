// A theory laid out as rows (outline levels indent, rows under a collapsed one hide, a case keeps
// room for its bracket), drawn and erased around its statements; the hatching of a zone. The
// statements are doubles of fixed size (20 x 10 unless given) that record their drawing.
#include <map>
#include <vector>

#include "expr/rows.h"
#include "expr/theories.h"
#include "expr_text.h"
#include "typeset/display_metrics.h"
#include "typeset/theory_layout.h"
#include "typeset_fixture.h"

namespace {

std::map<Obj**, oZone>* gSizes = nullptr;
std::vector<Obj**>* gDrawn = nullptr;

class TheoryLayoutTest : public TypesetTest {
 protected:
  void SetUp() override {
    TypesetTest::SetUp();
    // Disposing the statements drops what they would keep: nothing here.
    InstallTestStatementHooks();
    ExprHooks().DeFrockConclusion = [](Obj**) {};
    ExprHooks().DisposeComment = [](Obj**) {};
    gSizes = &sizes;
    gDrawn = &drawn;
    SizeMsg.Register('A', [](DrawContext&, Obj** s) {
      auto it = gSizes->find(s);
      const oZone z = it != gSizes->end() ? it->second : oZone{0, 0, 20, 10, 5, 8};
      Metrics.tWidth = z.right;
      Metrics.tHeight = z.bottom;
      Metrics.tMath = 5;
    });
    DrawMsg.Register('A', [](DrawContext&, Obj** s) { gDrawn->push_back(s); });
    // Rows indent 12 a level; no statement icons.
    Metrics.dIconSize = 12;
    Metrics.dShowIcons = Metrics.gShowIcons = 0;
    Metrics.theSize = 0;
    main_ = NewMainTheory(nullptr);
  }
  void TearDown() override {
    DisposeObj(main_);
    gSizes = nullptr;
    gDrawn = nullptr;
    TypesetTest::TearDown();
  }
  Obj** Fill(Obj** theory, std::initializer_list<int32_t> levels) {
    for (int32_t l : levels) InsertObj(theory, (*theory)->count, NewTestStatement('A', static_cast<uint8_t>(l)));
    return theory;
  }
  Obj** At(Obj** theory, int32_t k) { return SubObj(theory, FirstProp(theory) + k); }

  std::map<Obj**, oZone> sizes;
  std::vector<Obj**> drawn;
  Obj** main_ = nullptr;
};

TEST_F(TheoryLayoutTest, SizeTheoryHidesUnderCollapsedRows) {
  Obj** kase = NewTheory();
  InsertObj(main_, (*main_)->count, kase);
  Fill(kase, {0, 1, 2, 3, 2, 1, 0});
  (*At(kase, 1))->flags |= kFlagCollapsed;
  oZone z{0, 0, 0, 0, 0, 0};
  SizeTheory(Metrics, kase, &z);
  for (int32_t k : {2, 3, 4}) EXPECT_TRUE((*At(kase, k))->flags & kFlagHidden) << k;
  for (int32_t k : {0, 1, 5, 6}) EXPECT_FALSE((*At(kase, k))->flags & kFlagHidden) << k;
  EXPECT_EQ(ObjZone(At(kase, 5)).top, 10 + 13);  // the collapsed row is h + 3 high
  EXPECT_EQ(ObjZone(At(kase, 5)).left, 12);
  EXPECT_EQ(z.bottom, 10 + 13 + 10 + 10);
  EXPECT_EQ(z.math, 8);
  DrawTheory(Metrics, kase);
  EXPECT_EQ(drawn.size(), 4u);

  Obj** wide = NewTheory();
  InsertObj(main_, (*main_)->count, wide);
  Fill(wide, {0});
  sizes[At(wide, 0)] = oZone{0, 0, 100, 10, 0, 0};
  oZone w{0, 0, 0, 0, 0, 0};
  SizeTheory(Metrics, wide, &w);
  EXPECT_EQ(w.right, 128);

  Obj** empty = NewTheory();
  InsertObj(main_, (*main_)->count, empty);
  oZone e{10, 40, 0, 0, 0, 0};
  SizeTheory(Metrics, empty, &e);
  EXPECT_EQ(e.right, 32);
  EXPECT_EQ(e.bottom, 40);
}

// Inline statements share their row's start: collapsing it hides the next row's kid, not them.
TEST_F(TheoryLayoutTest, InlineStatementsStayWithACollapsedRow) {
  Fill(main_, {0, kInlineLevel, kInlineLevel, 1, 0});
  (*At(main_, 0))->flags |= kFlagCollapsed;
  oZone z{0, 0, 0, 0, 0, 0};
  SizeTheory(Metrics, main_, &z);
  EXPECT_FALSE((*At(main_, 2))->flags & kFlagHidden);
  EXPECT_TRUE((*At(main_, 3))->flags & kFlagHidden);
}

TEST_F(TheoryLayoutTest, ErasingKeepsTheStatementsShown) {
  Fill(main_, {0, 0});
  oZone z{0, 0, 0, 0, 0, 0};
  SizeTheory(Metrics, main_, &z);
  port.calls.clear();
  EraseTheory(Metrics, oZone{0, 0, 10, 15, 0, 0}, main_, oPoint{0, 0});
  // The erase area as recorded: the zone, then each rectangle kept out of it.
  const std::vector<DrawCall> erased = port.Of("eraseArea");
  ASSERT_EQ(erased.size(), 1u);
  std::vector<oZone> keep;
  for (size_t i = 4; i + 3 < erased[0].args.size(); i += 4)
    keep.push_back(oZone{erased[0].args[i], erased[0].args[i + 1], erased[0].args[i + 2], erased[0].args[i + 3], 0, 0});
  ASSERT_EQ(keep.size(), 2u);
  EXPECT_EQ(keep[0].right, 10);
  EXPECT_EQ(keep[1].top, 10);
  EXPECT_EQ(keep[1].bottom, 15);
}

TEST_F(TheoryLayoutTest, CrossHatchingNeedsRoom) {
  port.calls.clear();
  CrossHatchZone(Metrics, oZone{0, 0, 2, 6, 0, 0});
  EXPECT_TRUE(port.Of("lineTo").empty());
  CrossHatchZone(Metrics, oZone{0, 0, 40, 20, 0, 0});
  EXPECT_FALSE(port.Of("lineTo").empty());
}

}  // namespace
