// The selection list of an editing context: growth, collisions, saved copies, re-pointing and
// Shift extension of carets.
#include <gtest/gtest.h>

#include <string>

#include "core/assertion_log.h"
#include "core/memory.h"
#include "editor/eselect.h"
#include "editor_fixture.h"
#include "platform/graphics.h"

namespace {

// Exercises the selection list on a root row of 'a', 'b' and an inner row "de". The list is an
// array of esel entries ended by one with a null node, reached both through the context and
// through the global eTheSelection, which have to agree when the array moves. Tests add entries
// with eSelect, eSelectInContext or eArrowSel and read the result back as text through List.
// eSaveSel empties the list into a copy that eDisposeSel later frees.
class Selection : public ::testing::Test {
 protected:
  ExprContext ctx{};
  TRow* root = nullptr;
  void SetUp() override {
    ctx.sels = static_cast<esel*>(oAllocMem(2 * sizeof(esel)));
    ctx.selCapacity = 2;
    root = NewRow("abc");
    root->set(2, NewRow("de"));
    ResetContext(&ctx, root);
    TheExprContext = &ctx;
    eTheSelection = ctx.sels;
  }
  void TearDown() override {
    TheExprContext = nullptr;
    eTheSelection = nullptr;
    mShiftModifier = 0;
    // Frees the array the context holds now, which need not be the one from SetUp, as growth
    // replaces it.
    _oDisposeMem(ctx.sels);
    delete root;
  }
  std::string List() {
    std::string out;
    for (esel* e = ctx.sels; e->node; e++)
      out += "[" + std::string(e->node == root ? "root" : "inner") + " " + std::to_string(e->from) +
             "," + std::to_string(e->to) + "]";
    return out;
  }
};

TEST_F(Selection, ListGrowsByDoublingAndTheGlobalFollows) {
  eSelect(root, 0, 1);
  EXPECT_EQ(ctx.selCapacity, 2);
  esel* before = ctx.sels;
  eSelect(root->get(2), 0, 1);
  // The second entry collides with the first (the inner row lies inside the root).
  EXPECT_EQ(List(), "");
  eSelect(root->get(2), 0, 1);
  TRow* other = NewRow("q");
  // Two entries and the terminator need three places, so the capacity of 2 doubles to 4.
  eSelect(other, 0, 0);
  EXPECT_EQ(ctx.selCapacity, 4);
  EXPECT_NE(ctx.sels, before);
  EXPECT_EQ(eTheSelection, ctx.sels);
  EXPECT_EQ(eSelCount(ctx.sels), 2);
  delete other;
}

TEST_F(Selection, SelectingInsideASelectedNodeRemovesTheOldEntryAndAnswersIt) {
  eSelect(root, 1, 3);
  esel inner = {root->get(2), 0, 2, 0, 0};
  esel* ousted = eSelectInContext(&ctx, &inner);
  ASSERT_NE(ousted, nullptr);
  EXPECT_EQ(ousted->node, root);
  EXPECT_EQ(ousted->to, 3);
  EXPECT_EQ(List(), "");
  esel none = {nullptr, 0, 0, 0, 0};
  EXPECT_EQ(eSelectInContext(&ctx, &none), nullptr);
}

TEST_F(Selection, SavedCopyIsRepointedAndOnlyItIsFreed) {
  eSelect(root, 3, 3);
  esel* copy = eSaveSel();
  EXPECT_EQ(List(), "");
  TRow* shorter = NewRow("x");
  eReplaceSel(root, shorter);
  EXPECT_EQ(copy[0].node, shorter);
  // The old caret stood at 3, after three items; the new row has one item, so it becomes 1.
  EXPECT_EQ(copy[0].from, 1);  // clamped to the new node's whole range
  oResetAssertionLog();
  // This array did not come from eSaveSel, so disposing of it logs "eDS" and leaves the saved copy
  // in place.
  esel foreign[1];
  eDisposeSel(foreign);
  EXPECT_NE(loggedInfo().find("eDS"), std::string::npos);
  EXPECT_EQ(StartSavedSel, copy);
  eDisposeSel(copy);
  EXPECT_EQ(StartSavedSel, nullptr);
  delete shorter;
}

TEST_F(Selection, ShiftExtendsACaretLeavingAChildOverIt) {
  esel old = {root->get(2), 0, 0, 0, 0};
  mShiftModifier = 1;
  eArrowSel(root, 2, 0, &old);
  // The caret came out of child 2, so the extension covers that child, from 2 to 3.
  EXPECT_EQ(List(), "[root 2,3]");
  mShiftModifier = 0;
  // Saving empties the list, so the next arrow starts afresh; the copy itself is not needed.
  eSaveSel();
  eDisposeSel(StartSavedSel);
  eArrowSel(root, 1, 0, &old);
  EXPECT_EQ(List(), "[root 1,1]");
}

TEST_F(Selection, EndSelOfARootlessLeafKeepsTheCallersEntry) {
  TLeaf* l = NewLeaf('x', 0, 1);
  esel s = {root, 4, 4, 0, 0};
  l->getEndSel(&s);
  EXPECT_EQ(s.node, root);
  root->getEndSel(&s);
  EXPECT_EQ(s.node, root->get(0));
  delete l;
}

int32_t marked = 0;

TEST_F(Selection, ACaretOutsideTheVisibleZoneMarksTheExpressionChanged) {
  eHooks().preModify = [](eExpr*) {};
  eHooks().postModify = [](eExpr*) { marked++; };
  TPort widget;
  // The visible part is 15 wide and 100 high, so the horizontal position decides what is in view.
  widget.portZone = {0, 0, 15, 100, 0, 0};
  TheExprWidget = &widget;
  root->flags |= kSizeValid;
  for (int32_t i = 0; i < root->count; i++) root->get(i)->flags |= kSizeValid;
  eOrigin[0] = eOrigin[1] = 0;
  marked = 0;
  eArrowSel(root->get(0), 0, 0, nullptr);  // the first leaf, 0..10: in view
  EXPECT_EQ(marked, 0);
  eArrowSel(root->get(2), 0, 0, nullptr);  // the inner row, 20..30: out of view
  EXPECT_EQ(marked, 1);
  // The widget is a local, so the global pointer must be cleared before the test returns.
  TheExprWidget = nullptr;
  eHooks() = EditorHooks{};
}

}  // namespace
