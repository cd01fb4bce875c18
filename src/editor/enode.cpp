// Base behaviour of editor nodes: slots, deep copy, the two traversals and character location.
#include "editor/enode.h"

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/not_built.h"
#include "editor/eselect.h"

// Holds the editor's shared state and the default behaviour that node classes inherit or override.
// Requests such as arrows, raising and selecting outwards climb through parent and index, while
// copying, traversal and character search recurse down through get. Work that belongs to other
// modules goes through the function slots of eHooks, which must be filled before the matching
// wrapper is called. TheSel, InsertedSel and the mode flags are plain globals, so one command at a
// time may use them.
int32_t eWhere[6];
int32_t eOrigin[2];
esel* TheSel = nullptr;
int32_t TheCommand = 0;
esel InsertedSel = {nullptr, 0, 0, 0, 0};
ExprContext* TheExprContext = nullptr;
oGraphPort* TheExprWidget = nullptr;
uint8_t eChanges = 0;
uint8_t kBulkMode = 0;

#define eAssertTag(text) _oAssertionFailure(__FILE__, __LINE__, text)

EditorHooks& eHooks() {
  static EditorHooks hooks;
  return hooks;
}

// An empty slot raises an error in oMissingHook, so the call below is reached only with a
// registered function; the wrappers that follow work alike.
void PreModify(eExpr* e) {
  if (!eHooks().preModify) oMissingHook("eHooks.preModify");
  eHooks().preModify(e);
}

void PostModify(eExpr* e) {
  if (!eHooks().postModify) oMissingHook("eHooks.postModify");
  eHooks().postModify(e);
}

void PostLazyModify(eExpr* e) {
  if (!eHooks().postLazyModify) oMissingHook("eHooks.postLazyModify");
  eHooks().postLazyModify(e);
}

eExpr* TheCommandWord() {
  if (!eHooks().theCommandWord) oMissingHook("eHooks.theCommandWord");
  return eHooks().theCommandWord();
}

void eDeleteAtStartOfExpr(eExpr* e) {
  if (!eHooks().deleteAtStartOfExpr) oMissingHook("eHooks.deleteAtStartOfExpr");
  eHooks().deleteAtStartOfExpr(e);
}

// Only kLaidOut is dropped here. kSizeValid is cleared by init and desize, and the right and
// bottom of the zone keep their values.
void InitExpr(eExpr* e) {
  e->flags = static_cast<uint8_t>(e->flags & ~kLaidOut);
  e->zone.left = 0;
  e->zone.top = 0;
  e->zone.math = 0;
  e->nudgeX = 0;
  e->nudgeY = 0;
  e->color = 0;
}

eExpr* eExpr::dupBytes() const { return oDupBytes(*this); }

// A byte copy still carries the original's parent and size flag; this detaches it and forces a new
// measurement.
void eExpr::init(int32_t n) {
  count = n;
  parent = nullptr;
  flags = static_cast<uint8_t>(flags & ~kSizeValid);
}

// Co-string links are not cut here; eDuplicate does that on the finished copy.
eExpr* eExpr::dupExpr() const {
  oCheckStack();
  eExpr* copy = static_cast<eExpr*>(dupBytes());
  copy->init(count);
  // The half-built copy belongs to nobody, so a cancel while copying frees it on the way out.
  // A guard rather than an error frame: copies nest as deep as the tree, frames only 40 deep.
  struct Owner {
    eExpr* node;
    ~Owner() { delete node; }
  } owner{copy};
  for (int32_t i = 0; i < count; i++) {
    eExpr* child = get(i);
    copy->set(i, child ? child->dupExpr() : nullptr);
  }
  // The guard still owns the copy at this point, so a cancel raised here frees it; ownership
  // passes to the caller only afterwards.
  oTakeABreath();
  owner.node = nullptr;
  return copy;
}

void eExpr::putText() {
  if (!eHooks().putText) oMissingHook("eHooks.putText");
  eHooks().putText(this);
}

void eExpr::encodeText() {
  if (!eHooks().encodeText) oMissingHook("eHooks.encodeText");
  eHooks().encodeText(this);
}

// A class with children must override get, take and set together: this get answers null, and the
// other two report an assertion.
eExpr* eExpr::get(int32_t) const { return nullptr; }

eExpr* eExpr::take(int32_t) {
  eAssertTag("ExT");
  return nullptr;
}

void eExpr::set(int32_t, eExpr*) { eAssertTag("ExS"); }

void eExpr::getHiliteArea(DrawContext&, esel*) {}

void eExpr::getAccentLoc(DrawContext&, int32_t* start, int32_t* end, int32_t* skew) {
  *start = 0;
  *end = zone.right;
  *skew = 0;
}

void eExpr::click(DrawContext&, oPoint*, oPoint*, esel*) {}
void eExpr::rclick(DrawContext&, oPoint*, oPoint*, esel*) {}
int32_t eExpr::getSizeIndex(int32_t) { return 0; }

// For a child at index 2 this gives the caret at 3 in the parent. A root has no such place, so the
// end of its first child is used.
void eExpr::getEndSel(esel* s) {
  if (parent) {
    *s = {parent, index + 1, index + 1, 0, 0};
  } else if (count > 0 && get(0)) {
    eExpr* c = get(0);
    *s = {c, c->count, c->count, 0, 0};
  } else {
    // Nothing to put a caret after: the entry is left as the caller made it rather than
    // naming a null node.
    eAssertTag("ExgES");
  }
}

// Needs a parent: for a root the entry gets a null node, which marks the end of a selection list.
void eExpr::getWholeSel(esel* s) { *s = {parent, index, index + 1, 0, 0}; }

void eExpr::desize() { flags = static_cast<uint8_t>(flags & ~kSizeValid); }

// The base version ignores the entry and copies the whole node.
eExpr* eExpr::extract(esel*) { return dupExpr(); }
void eExpr::insert(esel*, eExpr*) {}

void eExpr::traverseSel(esel*, uint8_t, uint8_t, exprFn, charFn, selFn) {
  eAssertTag("eExpr::traverseSel");
}

// Visits the node before its children. With deep 0 it stops after this node; split and cf are
// merely passed on.
void eExpr::traverseExpr(uint8_t split, uint8_t deep, exprFn ef, charFn cf) {
  oCheckStack();
  if (ef) ef(this);
  if (!deep) return;
  for (int32_t i = 0; i < count; i++)
    if (eExpr* c = get(i)) c->traverseExpr(split, 1, ef, cf);
}

void eExpr::escape(esel* s) { eSelectSel(s); }
void eExpr::selectNext(esel*) {}
void eExpr::arrowLeft(esel* s) { eSelectSel(s); }
void eExpr::arrowRight(esel* s) { eSelectSel(s); }
void eExpr::arrowUp(esel* s) { eSelectSel(s); }
void eExpr::arrowDown(esel* s) { eSelectSel(s); }

// Enters the first child at its start. A node with nothing to enter is stepped over, so at index 2
// the caret goes on from 3 in the parent.
void eExpr::arrowFromLeft(esel* s) {
  if (count == 0 || !get(0)) {
    if (parent) eArrowSel(parent, index + 1, 0, s);
  } else {
    eArrowSel(get(0), 0, 0, s);
  }
}

// Mirror of arrowFromLeft: it starts from the end entry of the last child, or from this node's own
// index in the parent when there is nothing to enter.
void eExpr::arrowFromRight(esel* s) {
  if (count == 0 || !get(count - 1)) {
    if (parent) eArrowSel(parent, index, 0, s);
  } else {
    eExpr* last = get(count - 1);
    esel end;
    last->getEndSel(&end);
    eArrowSel(end.node, end.from, 0, s);
  }
}

void eExpr::keystroke() { eAssertTag("eExpr::keystroke"); }
void eExpr::backspace(int32_t) {}

int32_t eExpr::whereChar(DrawContext& dc, uint8_t c) {
  oCheckStack();
  for (int32_t i = 0; i < count; i++) {
    eExpr* child = get(i);
    if (!child) continue;
    int32_t r = child->whereChar(dc, c);
    // Each level adds the child's left edge: a character at 5 in a child at 20 is at 25 here.
    // kNoChar must be tested first, or the added offset would turn it into a false position.
    if (r != kNoChar) return r + child->zone.left;
  }
  return kNoChar;
}

void eExpr::selectIn(esel* s) {
  if (count > 0) eSelectSel(s);
}

// Widens the selection to this node as a whole; at the root the entry is kept.
void eExpr::selectOut(esel* s) {
  if (!parent) {
    eSelectSel(s);
    return;
  }
  esel w;
  getWholeSel(&w);
  eSelectSel(&w);
}

void eExpr::selectFirst(esel* s) {
  if (count == 0 || !get(0)) {
    eSelectSel(s);
    return;
  }
  esel w;
  get(0)->getWholeSel(&w);
  eSelectSel(&w);
}

void eExpr::severCohorts(eExpr* x, uint8_t flag) {
  oCheckStack();
  for (int32_t i = 0; i < count; i++)
    if (eExpr* c = get(i)) c->severCohorts(x, flag);
}

// Climbs with the index of the child it came from until a class that overrides it takes the
// request. If none does, the root beeps.
void eExpr::raiseLower(uint8_t up, int32_t) {
  oCheckStack();
  if (parent)
    parent->raiseLower(up, index);
  else
    oBeep(1);
}

bool eExpr::equal(eExpr*, int32_t) { return false; }
void eExpr::asianKeystroke(uint16_t) { eAssertTag("eExprAK"); }

// Any negative result falls back to the middle, not just kNoChar: a zone from 10 to 50 gives 20.
int32_t WhereChar(DrawContext& dc, eExpr* e, uint8_t c) {
  int32_t r = e->whereChar(dc, c);
  if (r >= 0) return r;
  return (e->zone.right - e->zone.left) / 2;
}
