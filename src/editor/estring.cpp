// Rows of editor nodes, their replacement operations, typing and deleting in a row, row layout,
// drawing and clicks, and the root header.
#include "editor/estring.h"
#include "editor/etemplates.h"

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "editor/edxstring.h"
#include "editor/eslots.h"
#include "editor/eselect.h"
#include "editor/esize.h"
#include "platform/graphics.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

// Builds rows of expression nodes and carries out typing, deleting, layout, painting, clicks and
// caret moves on them. A row's slot count is fixed when it is allocated, so edits go through
// replace, which moves the surviving items into a new row and deletes the old one; callers must go
// on with the returned pointer. Rows joined in a co-string ring take a common height and depth
// when sized. Drawing, clicks and highlighting work on the current node's absolute box in the
// shared eWhere, while keyboard moves end in a new esel.
uint8_t eDoubleClick = 0;
oColor GuideDarkBevel = {0x60, 0x60, 0x60, 0xFF};
oColor GuideLightBevel = {0xE0, 0xE0, 0xE0, 0xFF};

// ---- factories -------------------------------------------------------------------------------

static void SetSlotExtra(int32_t n) {
  // The class already contains one slot, so n = 3 asks for two extra pointers and n = 0 or 1 for
  // none. The value has to be set before the new it is meant for.
  mObjectExtraSize = n > 1 ? (n - 1) * static_cast<int32_t>(sizeof(eExpr*)) : 0;
}

eSimpString* eNewString(int32_t n) {
  SetSlotExtra(n);
  eSimpString* s = new eSimpString();
  InitExpr(s);
  s->init(n);
  return s;
}

// The new row takes ownership of e. Since e's colour is read, e must not be null, although set
// itself accepts null.
eSimpString* eNewStr1(eExpr* e) {
  eSimpString* s = eNewString(1);
  s->set(0, e);
  s->color = e->color;
  return s;
}

eSimpString* eNewBlank() { return eNewString(0); }

eHeader* eNewHeader(eString* s, void* owner) {
  SetSlotExtra(1);
  eHeader* h = new eHeader();
  InitExpr(h);
  h->init(1);
  h->owner = static_cast<Obj**>(owner);
  h->variant = 0;
  h->set(0, s);
  return h;
}

// ---- the co-string ring ----------------------------------------------------------------------

void eString::init(int32_t n) {
  eExpr::init(n);
  // A ring of one points at itself, so loops that start at coNext and stop at this end at once.
  coNext = this;
}

void eString::coAttach(eString* other) {
  // Swapping the next pointers of two separate rings splices them, but within one ring the same
  // swap would cut it in two, hence this search first. With A->B->A and C->C, attaching C to A
  // gives A->C->B->A.
  for (eString* s = coNext; s != this; s = s->coNext)
    if (s == other) return;
  if (other == this) return;
  eString* mine = coNext;
  coNext = other->coNext;
  other->coNext = mine;
}

void eString::coDetach() {
  // The ring is singly linked, so the predecessor is found by walking all the way round. In a ring
  // of one it is this string, and the two assignments change nothing.
  eString* p = this;
  while (p->coNext != this) p = p->coNext;
  p->coNext = coNext;
  coNext = this;
}

eString::~eString() {
  // The neighbours would otherwise keep a coNext pointing into freed memory.
  coDetach();
  eReplaceSel(this, nullptr);
}


// ---- slots -----------------------------------------------------------------------------------

void eSimpString::init(int32_t n) {
  eString::init(n);
  clearSlots(slots(), n);
}

eSimpString::~eSimpString() { deleteSlots(slots(), count); }

eExpr* eSimpString::get(int32_t i) const { return getSlot(slots(), count, i); }
eExpr* eSimpString::take(int32_t i) { return takeSlot(slots(), count, i); }
void eSimpString::set(int32_t i, eExpr* e) { setSlot(this, slots(), count, i, e, "StrS"); }

// ---- replacement -----------------------------------------------------------------------------

eString* eSimpString::replace(int32_t from, int32_t to, int32_t n) {
  // Requires 0 <= from <= to <= count. With count 5, from 1, to 3 and n 1 the new row has 4 slots:
  // item 0 stays, items 3 and 4 move to 2 and 3, and slot 1 is null for the caller to fill.
  eSimpString* t = eNewString(n + count - (to - from));
  t->zone = zone;
  t->color = color;
  // The new row joins the ring beside the old one, so the cohorts stay linked when the old row's
  // destructor leaves it.
  t->coNext = coNext;
  coNext = t;
  // Moved items leave null behind. Those in from..to-1 are not taken and die with the old row.
  for (int32_t i = 0; i < from; i++) t->set(i, take(i));
  for (int32_t i = to; i < count; i++) t->set(from + n + (i - to), take(i));
  eReplaceSel(this, t);
  // The parent's set deletes the node in that slot, which is this row, so no member may be touched
  // afterwards.
  if (parent)
    parent->set(index, t);
  else
    delete this;
  return t;
}

eString* replaceString(eString* s, int32_t from, int32_t to, eExpr* r) {
  if (!r) return s;
  if (r->isString()) {
    eString* rs = static_cast<eString*>(r);
    if (rs->isDxString() && !s->isDxString()) return eReplaceIntoDxString(s, from, to, rs);
    eString* t = s->replace(from, to, rs->count);
    // Taking each item out empties rs first, so deleting it frees the row alone and not the items
    // now owned by t.
    for (int32_t i = 0; i < rs->count; i++) t->set(from + i, rs->take(i));
    delete rs;
    return t;
  }
  eString* t = s->replace(from, to, 1);
  t->set(from, r);
  return t;
}

// Copies the selected items and leaves the row unchanged; the caller owns the result. An empty
// selection gives null rather than an empty row.
eExpr* eSimpString::extract(esel* sel) {
  if (sel->from == sel->to) return nullptr;
  eSimpString* s = eNewString(sel->to - sel->from);
  for (int32_t i = sel->from; i < sel->to; i++) {
    eExpr* item = get(i);
    s->set(i - sel->from, item ? item->dupExpr() : nullptr);
  }
  return s;
}

void eExpr::insertIntoString(esel* sel, eString* into) {
  int32_t from = sel->from;
  eString* t = into->replace(from, sel->to, 1);
  t->set(from, this);
  InsertedSel = {t, from, from + 1, 0, 0};
}

void eString::insertIntoString(esel* sel, eString* into) {
  // The count is read before the call because replaceString consumes this row.
  int32_t n = count, from = sel->from;
  eString* t = replaceString(into, from, sel->to, this);
  InsertedSel = {t, from, from + n, 0, 0};
}

// The second virtual call lets the inserted node decide: a plain node fills one slot, while a
// string spreads its items over several.
void eString::insert(esel* s, eExpr* e) { e->insertIntoString(s, this); }

// ---- traversal -------------------------------------------------------------------------------

void eString::traverseSel(esel* s, uint8_t split, uint8_t deep, exprFn ef, charFn cf, selFn sf) {
  // The range is copied so that InsertedSel ends as the one passed in, even if a callback changes
  // s. A caret goes to sf if given, a full range visits the row node itself, and a partial range
  // visits just its items.
  esel keep = *s;
  if (s->from == s->to && sf) {
    sf(s);
  } else if (s->from == 0 && s->to == count) {
    traverseExpr(split, deep, ef, cf);
  } else {
    for (int32_t i = s->from; i < s->to; i++)
      if (eExpr* c = get(i)) c->traverseExpr(split, deep, ef, cf);
  }
  InsertedSel = keep;
}

// ---- typing and deleting ---------------------------------------------------------------------

void eString::keystroke() {
  PreModify(this);
  eExpr* w = TheCommandWord();
  int32_t from = TheSel->from, to = TheSel->to;
  eString* t = replace(from, to, 1);
  t->set(from, w);
  esel e;
  w->getEndSel(&e);
  eSelectSel(&e);
  PostModify(w);
}

// Static because TheSel is left pointing at it after the function that filled it returns.
static esel backspaceSel;

void eString::backspace(int32_t dir) {
  oCheckStack();
  int32_t from = TheSel->from, to = TheSel->to;
  if (from == to && dir < 0) {
    if (from == 0) {
      firstPosBackspace(0);
      return;
    }
    eExpr* n = get(from - 1);
    // A caret behind a compound item deletes inside it: the loop follows last slots down to the
    // innermost one and repeats the backspace from that node's end.
    if (n && (n->count > 0 || n->isWord() || n->isString())) {
      while (n->count > 0 && n->get(n->count - 1)) n = n->get(n->count - 1);
      n->getEndSel(&backspaceSel);
      TheSel = &backspaceSel;
      backspaceSel.node->backspace(dir);
      return;
    }
    // A character-like item before the caret goes as a whole.
    from -= 1;
  }
  PreModify(this);
  eString* t = replace(from, to, 0);
  eSelect(t, from, from);
  PostModify(t);
}

static bool IsNonEmptyString(eExpr* e) { return e && e->isString() && e->count > 0; }

// Handles a backspace at the very start of a row. A row in a later slot lets its parent decide; in
// slot 0, a container with any filled row is first just selected whole, and one whose rows are all
// empty is removed.
void eString::firstPosBackspace(int32_t) {
  oCheckStack();
  if (!parent) return;
  if (index != 0) {
    parent->firstPosBackspace(index);
    return;
  }
  eExpr* p = parent;
  // True for the text row under the header, and for a matrix whose own row hangs directly from the
  // header.
  if (!p->parent || (p->isMatrix() && p->parent->parent && !p->parent->parent->parent)) {
    eDeleteAtStartOfExpr(this);
    return;
  }
  bool anyFull = false;
  for (int32_t i = 0; i < p->count; i++) anyFull = anyFull || IsNonEmptyString(p->get(i));
  p->getWholeSel(&backspaceSel);
  if (anyFull) {
    eSelectSel(&backspaceSel);
  } else {
    // A matrix's whole selection names the matrix itself, which removes itself; a template's
    // names it as an item of its string.
    TheSel = &backspaceSel;
    (p->isMatrix() ? p : p->parent)->backspace(-1);
  }
}

void eExpr::firstPosBackspace(int32_t i) {
  oCheckStack();
  if (i == 0) {
    esel w;
    getWholeSel(&w);
    eSelectSel(&w);
    return;
  }
  // A two-slot template dissolves into its row. If it sits at 4 and its first slot holds 3 items,
  // they land at 4..6, the second slot's items start at m = 7, and the caret goes to 7, the old
  // border.
  if (count == 2 && parent && parent->isString()) {
    PreModify(this);
    eString* s = static_cast<eString*>(parent);
    int32_t k = index;
    // Both slots are taken out before the template is deleted, and m is worked out before
    // replaceString consumes a.
    eExpr* a = take(0);
    eExpr* b = take(1);
    int32_t m = k + (a && a->isString() ? a->count : 1);
    // This template is deleted by the first replacement; nothing below touches it.
    eString* r = replaceString(replaceString(s, k, k + 1, a), m, m, b);
    PostModify(r);
    eSelect(r, m, m);
    return;
  }
  eExpr* slot = get(i - 1);
  if (!slot) return;
  slot->getEndSel(&backspaceSel);
  TheSel = &backspaceSel;
  slot->backspace(-1);
}

// ---- layout, drawing and clicks --------------------------------------------------------------

void eSimpString::size(DrawContext& dc) {
  // The starting e is a floor: an empty row, or one whose items are all smaller, still gets an em
  // of 6 * Magnify2.
  int32_t e = 6 * Magnify2, up = 0, down = 0, width = 0;
  for (int32_t i = 0; i < count; i++) {
    eExpr* item = get(i);
    if (!item) continue;
    SizeSubExpr(dc, item);
    width += item->zone.right;
    if (item->em > e) e = item->em;
    if (item->zone.math > up) up = item->zone.math;
    if (item->zone.bottom - item->zone.math > down) down = item->zone.bottom - item->zone.math;
  }
  // Every cohort's items count towards up and down, so each row of the ring arrives at the same
  // extents and their lines match.
  for (eString* c = coNext; c != this; c = c->coNext)
    for (int32_t i = 0; i < c->count; i++) {
      eExpr* item = c->get(i);
      if (!item) continue;
      if (!(item->flags & kSizeValid)) SizeSubExpr(dc, item);
      if (item->em > e) e = item->em;
      if (item->zone.math > up) up = item->zone.math;
      // A cohort's item may already have been placed away from the origin, so its top is
      // subtracted here; this row's own items were just sized at the origin.
      int32_t d = item->zone.bottom - item->zone.top - item->zone.math;
      if (d > down) down = d;
    }
  width += 2 * Guide3;
  up += Guide3;
  down += Guide3;
  int32_t x = Guide3, baseline = 0;
  for (int32_t i = 0; i < count; i++) {
    eExpr* item = get(i);
    if (!item) continue;
    // Each item is lowered until its math line meets the row's: with up = 14, an item whose math
    // is 10 moves down by 4. The next x comes from the placed box, nudge included.
    eOffsetSub(item, x, up - item->zone.math);
    x = item->zone.right;
    if (item->zone.top + item->zone.base > baseline) baseline = item->zone.top + item->zone.base;
  }
  zone = {0, 0, width, up + down, up, baseline};
  em = e;
  flags |= kSizeValid | kLaidOut;
}

void eString::draw(DrawContext& dc) {
  eExpr::draw(dc);
  if (!GuideMode || !dc.DrawPort) return;
  oZone g = {eWhere[0] + Guide1, eWhere[1] + Guide1, eWhere[2] - Guide2, eWhere[3] - Guide2, 0, 0};
  if (dc.DrawPort->forPostScript) {
    g.left -= Guide3;
    g.top -= Guide3;
    g.right += Guide3;
    g.bottom += Guide3;
  }
  bool cohorts = coNext != this;
  // Rows in a ring get the two bevel colours swapped, which tells them apart from lone rows.
  const oColor* dark = cohorts ? &GuideLightBevel : &GuideDarkBevel;
  const oColor* light = cohorts ? &GuideDarkBevel : &GuideLightBevel;
  dc.DrawPort->startDeluxeLine(Guide1, dark, kLineSolid, 1);
  dc.DrawPort->moveTo(g.left, g.bottom);
  dc.DrawPort->lineTo(g.left, g.top);
  dc.DrawPort->lineTo(g.right, g.top);
  dc.DrawPort->endLine();
  dc.DrawPort->startDeluxeLine(Guide1, light, kLineSolid, 1);
  dc.DrawPort->moveTo(g.left, g.bottom);
  dc.DrawPort->lineTo(g.right, g.bottom);
  dc.DrawPort->lineTo(g.right, g.top);
  dc.DrawPort->endLine();
}

bool eLocateClick(DrawContext& dc, eExpr* e, oPoint* anchor, oPoint* current, esel* s, bool right) {
  oCheckStack();
  int32_t saved[6] = {eWhere[0], eWhere[1], eWhere[2], eWhere[3], eWhere[4], eWhere[5]};
  // The child's zone is relative to the parent box in eWhere. With the parent's left at 100 and a
  // zone from 5 to 15, the child takes h from 105 to 114; the far edges are excluded, so touching
  // neighbours do not both claim a point.
  int32_t l = saved[0] + e->zone.left, t = saved[1] + e->zone.top;
  int32_t r = saved[0] + e->zone.right, b = saved[1] + e->zone.bottom;
  auto inside = [&](oPoint* p) { return p->h >= l && p->h < r && p->v >= t && p->v < b; };
  // Both ends of a drag must lie in the child; a drag across two items is left to the row. eWhere
  // is still untouched here.
  if (!inside(anchor) || !inside(current)) return false;
  eWhere[0] = l;
  eWhere[1] = t;
  eWhere[2] = r;
  eWhere[3] = b;
  eWhere[4] = e->zone.math;
  eWhere[5] = e->zone.base;
  if (right)
    e->rclick(dc, anchor, current, s);
  else
    e->click(dc, anchor, current, s);
  // The caller goes on using its own box after this returns, so it is put back.
  for (int32_t i = 0; i < 6; i++) eWhere[i] = saved[i];
  return true;
}

static void RowClick(DrawContext& dc, eSimpString* row, oPoint* anchor, oPoint* current, esel* sel, bool right) {
  oCheckStack();
  for (int32_t i = 0; i < row->count; i++)
    if (eExpr* item = row->get(i))
      if (eLocateClick(dc, item, anchor, current, sel, right)) return;
  *sel = {row, 0, 0, 0, 1};
  if (eDoubleClick) {
    sel->to = row->count;
    return;
  }
  int32_t x0 = eWhere[0];
  int32_t lo = anchor->h < current->h ? anchor->h : current->h;
  int32_t hi = anchor->h < current->h ? current->h : anchor->h;
  // p and b are the borders on either side of item k-1, and an item is covered once the drag
  // reaches past its outer quarter. With items at 0..40 and 40..80, a drag from 20 to 60 selects
  // both (20 is not above 30, 60 is above 50), while one from 35 to 60 starts at the second.
  int32_t p = x0;
  for (int32_t k = 0; k <= row->count; k++) {
    int32_t b;
    if (k < row->count)
      b = x0 + row->get(k)->zone.left;
    else if (k > 0)
      b = x0 + row->get(k - 1)->zone.right;
    else
      b = x0;
    if (lo > (p + 3 * b) / 4) sel->from = k;
    if (hi > (3 * p + b) / 4) sel->to = k;
    p = b;
  }
}

void eSimpString::click(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { oCheckStack(); RowClick(dc, this, a, c, s, false); }
void eSimpString::rclick(DrawContext& dc, oPoint* a, oPoint* c, esel* s) { oCheckStack(); RowClick(dc, this, a, c, s, true); }

void eSimpString::getHiliteArea(DrawContext&, esel* sel) {
  // eWhere is both input and output: it arrives as the row's box and leaves as the box to
  // highlight, so the left edge is saved first.
  int32_t x0 = eWhere[0];
  if (GuideMode) {
    eWhere[1] += Guide3;
    eWhere[3] -= Guide3;
  }
  if (count > 0) {
    // Position k is the left side of item k, or the right side of the last item when k equals
    // count. A caret therefore gets a box of zero width.
    auto edge = [&](int32_t k) {
      return k < count ? x0 + get(k)->zone.left : x0 + get(k - 1)->zone.right;
    };
    int32_t right = edge(sel->to), left = edge(sel->from);
    eWhere[0] = left;
    eWhere[2] = right;
  } else {
    int32_t mid = (eWhere[0] + eWhere[2]) / 2;
    eWhere[0] = eWhere[2] = mid;
    if (!GuideMode) {
      eWhere[1] -= 3;
      eWhere[3] += 3;
    }
  }
}

void eString::getAccentLoc(DrawContext& dc, int32_t* start, int32_t* end, int32_t* skew) {
  oCheckStack();
  if (count == 1 && get(0)) {
    eExpr* item = get(0);
    // The item's span is moved into row coordinates and widened by the row's padding, so an
    // unnudged item's span 0..w becomes 0..w + 2 * Guide3, the row's full width.
    item->getAccentLoc(dc, start, end, skew);
    *start += item->zone.left - Guide3;
    *end += item->zone.left + Guide3;
    return;
  }
  *start = 0;
  *end = zone.right;
  *skew = 0;
}

// ---- navigation ------------------------------------------------------------------------------

void eString::getEndSel(esel* s) { *s = {this, count, count, 0, 0}; }
void eString::getWholeSel(esel* s) { *s = {this, 0, count, 0, 0}; }

void eString::escape(esel*) {
  esel e;
  if (parent)
    parent->getEndSel(&e);
  else
    getEndSel(&e);
  eSelectSel(&e);
}

void eString::selectNext(esel*) {
  if (!parent || parent->count == 0) return;
  // Wraps round: from slot 2 of 3 the next one is slot 0.
  eExpr* next = parent->get((index + 1) % parent->count);
  if (!next) return;
  esel w;
  next->getWholeSel(&w);
  eSelectSel(&w);
}

void eString::selectIn(esel* s) {
  for (int32_t i = s->from; i < s->to; i++) {
    eExpr* c = get(i);
    if (!c) continue;
    esel w;
    if (c->count > 0) {
      for (int32_t j = 0; j < c->count; j++)
        if (eExpr* g = c->get(j)) {
          g->getWholeSel(&w);
          eSelectSel(&w);
        }
    } else if (c->isWord()) {
      c->getWholeSel(&w);
      eSelectSel(&w);
    }
  }
}

// Widens in two steps: a partial selection grows to the whole row, and a whole row grows to its
// parent. The row under the header stops at itself.
void eString::selectOut(esel* s) {
  esel w;
  if (parent && parent->parent && s->from == 0 && s->to == count)
    parent->getWholeSel(&w);
  else
    getWholeSel(&w);
  eSelectSel(&w);
}

void eString::selectFirst(esel* s) {
  esel w;
  if (s->to - s->from == 1 && get(s->from)) {
    eExpr* c = get(s->from);
    eExpr* n = c->count > 0 && c->get(0) ? c->get(0) : c;
    n->getWholeSel(&w);
  } else if (s->from >= count || !get(s->from)) {
    w = *s;
  } else {
    get(s->from)->getWholeSel(&w);
  }
  eSelectSel(&w);
}

void eString::arrowLeft(esel* s) {
  // The order of the cases matters: a selection collapses to its left end unless Shift is held,
  // then the item before the caret is entered, then the previous slot's end is tried, and last the
  // caret leaves the template.
  if (s->from != s->to && !mShiftModifier) {
    eArrowSel(this, s->from, 0, s);
  } else if (s->from > 0 && get(s->from - 1)) {
    get(s->from - 1)->arrowFromRight(s);
  } else if (parent && index > 0 && parent->get(index - 1)) {
    esel e;
    parent->get(index - 1)->getEndSel(&e);
    eArrowSel(e.node, e.from, 0, s);
  } else if (parent && parent->parent) {
    eExpr* left = eLeftByCaret(parent);
    eArrowSel(left->parent, left->index, 0, s);
  } else {
    // At the start of the text Shift keeps the selection whole, not the caret a word handed up.
    eSelectSel(eShiftAnchor(s));
  }
}

void eString::arrowRight(esel* s) {
  if (s->from != s->to && !mShiftModifier) {
    eArrowSel(this, s->to, 0, s);
  } else if (s->to < count && get(s->to)) {
    get(s->to)->arrowFromLeft(s);
  } else if (parent && index == parent->count - 1) {
    if (parent->parent) {
      eExpr* left = eLeftByCaret(parent);
      eArrowSel(left->parent, left->index + 1, 0, s);
    } else
      eSelectSel(eShiftAnchor(s));
  } else if (parent && parent->get(index + 1)) {
    eArrowSel(parent->get(index + 1), 0, 0, s);
  } else {
    eSelectSel(eShiftAnchor(s));
  }
}

// ---- templates and the header ----------------------------------------------------------------



void eHeader::size(DrawContext& dc) {
  eExpr* s = get(0);
  if (s) {
    SizeSubExpr(dc, s);
    // The box is copied before eOffsetSub applies the text row's nudges, so they do not change the
    // header's size.
    oZone measured = s->zone;
    eOffsetSub(s, 0, 0);
    zone = measured;
    em = s->em;
  }
  zone.left = 0;
  zone.top = 0;
  flags |= kSizeValid | kLaidOut;
}

void eHeader::click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) {
  oCheckStack();
  if (eExpr* text = get(0)) eLocateClick(dc, text, anchor, current, s, false);
}

void eHeader::change() { _oAssertionFailure(__FILE__, __LINE__, "HedCh"); }

// Writes 0 as the header's code, where the inherited method would log an assertion.
int32_t eHeader::getTCode(int32_t* code) {
  *code = 0;
  return 0;
}
