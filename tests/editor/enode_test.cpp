// Editor nodes: slot errors, deep copies (and their cancel), traversal order, character location.
#include <gtest/gtest.h>

#include <string>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "editor/echar.h"
#include "editor/enode.h"
#include "editor_fixture.h"
#include "typeset/display_metrics.h"

namespace {

// Checks on small trees that editor nodes refuse slot access on leaves, copy themselves deeply,
// walk their subtree in pre-order and locate characters. Visit is the callback the traversal tests
// pass to traverseExpr. It appends to visited, which outlives a single test, so a test clears it
// before the walk whose text it compares.
std::string visited;
// A node with children gives '('. A node without children is read as a TLeaf, so an empty row must
// not be walked with this.
void Visit(eExpr* e) { visited += e->count ? '(' : static_cast<char>(static_cast<TLeaf*>(e)->ch); }

TEST(EditorNodes, SlotOperationsOnALeafAssertAndYieldNull) {
  oResetAssertionLog();
  TLeaf* l = NewLeaf('x', 0, 1);
  EXPECT_EQ(l->get(0), nullptr);
  EXPECT_EQ(l->take(0), nullptr);
  l->set(0, nullptr);
  std::string log = loggedInfo();
  EXPECT_NE(log.find("ExT"), std::string::npos);
  EXPECT_NE(log.find("ExS"), std::string::npos);
  delete l;
}

TEST(EditorNodes, DeepCopyIsDetachedAndOwnsItsChildren) {
  TRow* outer = NewRow("ab");
  TRow* inner = NewRow("cd");
  inner->color = 0xE0;
  inner->nudgeX = 5;
  outer->set(1, inner);
  visited.clear();
  eExpr* copy = outer->dupExpr();
  EXPECT_EQ(copy->parent, nullptr);
  ASSERT_NE(copy->get(1), inner);
  EXPECT_EQ(copy->get(1)->parent, copy);
  EXPECT_EQ(copy->get(1)->color, 0xE0);
  EXPECT_EQ(copy->get(1)->nudgeX, 5);
  EXPECT_EQ(copy->get(1)->get(0)->parent, copy->get(1));
  delete outer;  // the copy must stand on its own
  copy->traverseExpr(0, 1, Visit, nullptr);
  // '(' is the copied outer row, then comes 'a', then the copied inner row in the place of 'b'
  // with its two leaves.
  EXPECT_EQ(visited, "(a(cd");
  delete copy;
}

TEST(EditorNodes, CancelledCopyFreesWhatItCopied) {
  TRow* row = NewRow("abc");
  row->set(2, NewRow("de"));
  // Taken once the row is built, so the row's own blocks count on both sides of the comparison.
  int32_t before = TotalBlocksAllocated;
  oEffects().breath = [] { oError(kErrCancel); };
  int16_t err = oCatchError([&] { row->dupExpr(); });
  oResetEffects();
  EXPECT_EQ(err, kErrCancel);
  EXPECT_EQ(TotalBlocksAllocated, before);
  delete row;
}

TEST(EditorNodes, TraversalIsPreOrderAndShallowWithoutDeep) {
  TRow* row = NewRow("xy");
  row->set(1, NewRow("zw"));
  visited.clear();
  row->traverseExpr(0, 0, Visit, nullptr);
  EXPECT_EQ(visited, "(");
  visited.clear();
  row->traverseExpr(0, 1, Visit, nullptr);
  EXPECT_EQ(visited, "(x(zw");
  delete row;
}

TEST(EditorNodes, WhereCharFindsTheFirstOccurrenceInChildCoordinates) {
  TRow* row = NewRow("x+y=z");
  row->get(1)->zone.left += 3;  // a nudged item before '=' does not move '='
  // Three items of ten put '=' at 30; its own nudge does count, giving 32.
  row->get(3)->zone.left += 2;
  EXPECT_EQ(row->whereChar(Metrics, '='), 32);
  EXPECT_EQ(WhereChar(Metrics, row, '='), 32);
  EXPECT_EQ(row->whereChar(Metrics, 'q'), kNoChar);
  // For a missing character the free function still answers a position, where the method answers
  // kNoChar.
  EXPECT_EQ(WhereChar(Metrics, row, 'q'), 25);
  TRow* outer = NewRow("a");
  outer->set(0, row);
  row->zone.left = 7;
  // The nested row's left edge is added: 7 + 32.
  EXPECT_EQ(outer->whereChar(Metrics, '='), 39);
  delete outer;
}

// An empty seam on the not-built list is not available; any other one (pictures are built now,
// so an empty picture seam is a wiring fault) raises 13134.
TEST(EditorNodes, EmptySeamsRaiseWhatTheNotBuiltListSays) {
  TLeaf* l = NewLeaf('x', 0, 1);
  eUFO* picture = eNewUFO(nullptr, nullptr, 0);
  EXPECT_EQ(oCatchError([&] { delete picture->dupExpr(); }), kErrUnimplemented);
  delete picture;
  EXPECT_EQ(oCatchError([&] { l->encodeText(); }), kErrUnimplemented);
  delete l;
}

}  // namespace
