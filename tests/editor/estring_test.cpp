// Rows: the co-string ring across replacements, Backspace at the start of template slots, the
// empty slot in guide mode and the quarter rule of clicks between items.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "editor/eselect.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor_fixture.h"
#include "typeset/display_metrics.h"

namespace {

// Characters of the leaves of a subtree, '[' ']' around each row.
std::string Text(eExpr* e) {
  // An unfilled slot prints as '_'. A header counts as a template, so a whole tree prints as
  // "{[...]}".
  if (!e) return "_";
  if (e->isString() || e->isTemplate()) {
    std::string out = e->isString() ? "[" : "{";
    for (int32_t i = 0; i < e->count; i++) out += Text(e->get(i));
    return out + (e->isString() ? "]" : "}");
  }
  // Whatever is neither a row nor a template is read as a TLeaf, so the trees passed in must hold
  // no other kind of node.
  return std::string(1, static_cast<char>(static_cast<TLeaf*>(e)->ch));
}

eSimpString* Row(const char* chars) {
  int32_t n = static_cast<int32_t>(strlen(chars));
  eSimpString* s = eNewString(n);
  for (int32_t i = 0; i < n; i++) s->set(i, NewLeaf(static_cast<uint8_t>(chars[i]), 0, 10));
  return s;
}

eTemplate* Template2(eString* a, eString* b) {
  // Set just before new, so that the object is allocated with room for one more child pointer; the
  // second of the two slots needs it.
  mObjectExtraSize = static_cast<int32_t>(sizeof(eExpr*));
  eTemplate* t = new eTemplate();
  InitExpr(t);
  t->init(2);
  t->set(0, a);
  t->set(1, b);
  return t;
}

int32_t modifications = 0;

// Gives a test an empty context with room for one selection entry and its terminator, and installs
// modification hooks. The test builds its own tree and passes it to Root before using the
// selection. From then on the header owns the text, so deleting root in TearDown frees the whole
// tree.
class Rows : public ::testing::Test {
 protected:
  ExprContext ctx{};
  eHeader* root = nullptr;
  void SetUp() override {
    ctx.sels = static_cast<esel*>(oAllocMem(2 * sizeof(esel)));
    ctx.selCapacity = 2;
    eHooks().preModify = [](eExpr*) { modifications++; };
    eHooks().postModify = [](eExpr*) {};
    TheExprContext = &ctx;
    eTheSelection = ctx.sels;
  }
  void Root(eString* text) {
    root = eNewHeader(text, nullptr);
    ResetContext(&ctx, root);
  }
  void TearDown() override {
    TheExprContext = nullptr;
    eHooks() = EditorHooks{};
    delete root;
    _oDisposeMem(ctx.sels);
  }
};

TEST_F(Rows, ReplacementKeepsTheNewStringInTheRing) {
  eSimpString* a = Row("ab");
  eSimpString* b = Row("c");
  a->coAttach(b);
  eSimpString* top = eNewString(2);
  top->set(0, a);
  top->set(1, b);
  Root(top);
  // Replaces the items from 1 to 2, the 'b', with nothing. The result is a new string that takes
  // over the place of a in the tree and in the ring, so the test goes on with t and no longer uses
  // a.
  eString* t = a->replace(1, 2, 0);
  EXPECT_EQ(Text(root), "{[[a][c]]}");
  // In a ring of two, each string's coNext is the other one.
  EXPECT_EQ(t->coNext, b);
  EXPECT_EQ(b->coNext, t);
  t->coAttach(b);  // already cohorts: nothing changes
  EXPECT_EQ(t->coNext, b);
}

TEST_F(Rows, BackspaceAtTheStartOfTheSecondSlotJoinsTheSlots) {
  eTemplate* frac = Template2(Row("a"), Row("b"));
  eSimpString* text = eNewString(1);
  text->set(0, frac);
  Root(text);
  esel caret = {frac->get(1), 0, 0, 0, 0};
  // backspace is not passed an entry; the caret reaches it through the global TheSel.
  TheSel = &caret;
  frac->get(1)->backspace(-1);
  EXPECT_EQ(Text(root), "{[ab]}");
  ASSERT_EQ(eSelCount(ctx.sels), 1);
  EXPECT_EQ(ctx.sels[0].node, root->get(0));
  // The template has given way to its joined contents, and the caret stays where the slots met,
  // between 'a' and 'b'.
  EXPECT_EQ(ctx.sels[0].from, 1);
  EXPECT_EQ(ctx.sels[0].to, 1);
}

TEST_F(Rows, BackspaceAtTheStartOfTheFirstSlotSelectsOrDeletes) {
  eTemplate* full = Template2(Row("a"), eNewBlank());
  eTemplate* empty = Template2(eNewBlank(), eNewBlank());
  eSimpString* text = eNewString(2);
  text->set(0, full);
  text->set(1, empty);
  Root(text);
  esel caret = {full->get(0), 0, 0, 0, 0};
  TheSel = &caret;
  full->get(0)->backspace(-1);
  // One slot still holds text, so the first Backspace changes nothing in the tree and selects the
  // template as a single item.
  EXPECT_EQ(Text(root), "{[{[a][]}{[][]}]}");
  ASSERT_EQ(eSelCount(ctx.sels), 1);
  EXPECT_EQ(ctx.sels[0].node, text);
  EXPECT_EQ(ctx.sels[0].to - ctx.sels[0].from, 1);
  esel caret2 = {empty->get(0), 0, 0, 0, 0};
  TheSel = &caret2;
  empty->get(0)->backspace(-1);
  // With both slots blank the template is removed at once. From here on, empty must not be used.
  EXPECT_EQ(Text(root), "{[{[a][]}]}");
}

TEST_F(Rows, BackspaceAtTheStartOfTheTextGoesToTheComment) {
  // Static, so that the hook's lambda can write to it without a capture.
  static eExpr* joined;
  joined = nullptr;
  eHooks().deleteAtStartOfExpr = [](eExpr* e) { joined = e; };
  Root(Row("x"));
  esel caret = {root->get(0), 0, 0, 0, 0};
  TheSel = &caret;
  root->get(0)->backspace(-1);
  EXPECT_EQ(joined, root->get(0));
}

std::string seen;
void SeeExpr(eExpr* e) { seen += e->isString() ? "S" : "x"; }

TEST_F(Rows, TraversalOfACaretVisitsNothingInAFullRowAndTheRowWhenEmpty) {
  Root(Row("ab"));
  eString* text = static_cast<eString*>(root->get(0));
  esel caret = {text, 1, 1, 0, 0};
  seen.clear();
  text->traverseSel(&caret, 0, 1, SeeExpr, nullptr, nullptr);
  // A caret at 1 spans no item, so nothing is visited; seen is still empty for the range below,
  // which spans 'b' alone.
  EXPECT_EQ(seen, "");
  esel range = {text, 1, 2, 0, 0};
  text->traverseSel(&range, 0, 1, SeeExpr, nullptr, nullptr);
  EXPECT_EQ(seen, "x");
  EXPECT_EQ(InsertedSel.to, 2);
  eSimpString* empty = eNewBlank();
  esel inEmpty = {empty, 0, 0, 0, 0};
  seen.clear();
  empty->traverseSel(&inEmpty, 0, 1, SeeExpr, nullptr, nullptr);
  // An empty row has no items to visit, so the caret's visit goes to the row itself.
  EXPECT_EQ(seen, "S");
  // This row was not put under root, so the test has to delete it.
  delete empty;
}

TEST_F(Rows, ArrowsAtTheEdgesOfTheText) {
  eTemplate* t = Template2(Row("a"), Row("b"));
  eSimpString* text = eNewString(2);
  text->set(0, t);
  text->set(1, NewLeaf('z', 0, 1));
  Root(text);
  esel start = {text, 0, 0, 0, 0};
  text->arrowLeft(&start);  // the start of the root string keeps the selection
  ASSERT_EQ(eSelCount(ctx.sels), 1);
  EXPECT_EQ(ctx.sels[0].node, text);
  EXPECT_EQ(ctx.sels[0].from, 0);
  // Empties the list, so that the entry made by the next arrow is again at index 0; the saved copy
  // is freed straight away.
  eSaveSel();
  eDisposeSel(StartSavedSel);
  esel inSlot = {t->get(0), 0, 0, 0, 0};
  t->get(0)->arrowLeft(&inSlot);  // the start of a template's first slot: before the template
  EXPECT_EQ(ctx.sels[0].node, text);
  EXPECT_EQ(ctx.sels[0].from, 0);
  eSaveSel();
  eDisposeSel(StartSavedSel);
  esel slotEnd = {t->get(1), 1, 1, 0, 0};
  t->get(1)->arrowRight(&slotEnd);  // the end of the last slot: after the template
  EXPECT_EQ(ctx.sels[0].node, text);
  EXPECT_EQ(ctx.sels[0].from, 1);
  eSaveSel();
  eDisposeSel(StartSavedSel);
  esel firstEnd = {t->get(0), 1, 1, 0, 0};
  t->get(0)->arrowRight(&firstEnd);  // the end of another slot: the start of the next
  EXPECT_EQ(ctx.sels[0].node, t->get(1));
  EXPECT_EQ(ctx.sels[0].from, 0);
}

TEST(RowLayout, EmptySlotInGuideModeIsATwelveSquare) {
  eSimpString* s = eNewBlank();
  SetGuideVars(1, 0, 0, 0);
  s->size(Metrics);
  EXPECT_EQ(s->zone.right, 12);
  EXPECT_EQ(s->zone.bottom, 12);
  EXPECT_EQ(s->zone.math, 6);
  SetGuideVars(0, 0, 0, 0);
  // A row whose size is still valid is not measured again, so the 12 from guide mode has to be
  // invalidated first.
  s->desize();
  s->size(Metrics);
  EXPECT_EQ(s->zone.right, 0);
  delete s;
}

TEST(RowLayout, NudgesMoveByEmSixtyFourthsTruncated) {
  struct Case {
    int32_t nudge, moved;
  } cases[] = {{32, 10}, {-1, 0}, {-4, -1}};
  for (const Case& c : cases) {
    TLeaf* l = NewLeaf('x', 0, 5);
    l->em = 20;
    l->nudgeX = c.nudge;
    eOffsetSub(l, 0, 0);
    EXPECT_EQ(l->zone.left, c.moved) << c.nudge;
    delete l;
  }
}

// A leaf that counts its measurements.
int32_t measured = 0;
class TCounted : public TLeaf {
 public:
  TCounted* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext&) override {
    measured++;
    zone = {0, 0, 10, 10, 5, 8};
    // The override has to set the flags itself; a valid size is what lets a later pass skip this
    // leaf.
    flags |= kSizeValid | kLaidOut;
  }
};

TEST(RowLayout, OnlyTheChangedItemAndItsAncestorsAreMeasuredAgain) {
  eSimpString* inner = eNewString(2);
  for (int32_t i = 0; i < 2; i++) {
    TCounted* c = new TCounted();
    InitExpr(c);
    c->init(0);
    inner->set(i, c);
  }
  eSimpString* outer = eNewStr1(inner);
  SetGuideVars(0, 0, 0, 0);
  outer->size(Metrics);
  EXPECT_EQ(measured, 2);
  EXPECT_EQ(outer->zone.right, 20);
  eInvalAbove(inner->get(1));
  outer->size(Metrics);
  // The count runs on from the first pass: 2, plus 1 for the invalidated item. Its neighbour kept
  // a valid size and is not measured.
  EXPECT_EQ(measured, 3);
  EXPECT_EQ(inner->get(1)->zone.left, 10);
  delete outer;
}

TEST(RowClicks, QuarterRuleBetweenItems) {
  eSimpString* s = Row("ab");
  SetGuideVars(0, 0, 0, 0);
  // Zones are set by hand, so the test does not depend on how wide the characters are measured.
  s->get(0)->zone = {0, 0, 20, 10, 5, 8};
  s->get(1)->zone = {20, 0, 40, 10, 5, 8};
  eWhere[0] = 100;
  eWhere[1] = 0;
  eWhere[2] = 140;
  eWhere[3] = 40;
  struct Case {
    int32_t x;
    int32_t from, to;
  } cases[] = {{102, 0, 0}, {110, 0, 1}, {118, 1, 1}};
  for (const Case& c : cases) {
    oPoint p = {c.x, 30};  // below the items: the row decides
    esel sel;
    s->click(Metrics, &p, &p, &sel);
    EXPECT_EQ(sel.from, c.from) << c.x;
    EXPECT_EQ(sel.to, c.to) << c.x;
  }
  delete s;
}

}  // namespace
