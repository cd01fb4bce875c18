// The template base (slots, common sizing, drawing colours, clicks, equality), the factory by
// template code, and the expandable templates' slot edits: raising and lowering a slot, joining
// a slot to the one before it, and the new-field command.
#include <algorithm>

#include "core/assertion_log.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/memory.h"
#include "editor/echar.h"
#include "editor/editing.h"
#include "editor/esize.h"
#include "editor/eslots.h"
#include "editor/etemplates.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

// Gives templates their slot handling, common sizing and clicks, and translates between template
// nodes and packed integer codes. A code holds the kind, the variant and the slot count;
// eNewTemplate unpacks it and the getTCode methods pack it, so the two sides must agree, and equal
// compares templates by it. Expandable templates change their slot count by building a new node in
// replace, moving the kept slots with their raise bits and deleting the old node. Callers
// therefore read what they need from the old node first and continue with the returned one.
#define eAssertTag(text) _oAssertionFailure(__FILE__, __LINE__, text)

// ---- slot records ------------------------------------------------------------------------------

eKid eKidOf(const eExpr* t, int32_t i) {
  eKid k;
  // An index out of range or a null slot yields a default record, so layout code can read a slot
  // without checking it first.
  const eExpr* c = i >= 0 && i < t->count ? t->get(i) : nullptr;
  if (!c) return k;
  k.em = c->em;
  k.left = c->zone.left;
  k.top = c->zone.top;
  k.right = c->zone.right;
  k.bottom = c->zone.bottom;
  k.w = c->zone.right - c->zone.left;
  k.h = c->zone.bottom - c->zone.top;
  k.c = c->zone.math;
  k.b = c->zone.base;
  return k;
}

// ---- the base ----------------------------------------------------------------------------------

void eTemplate::init(int32_t n) {
  eExpr::init(n);
  clearSlots(slots(), n);
}

eTemplate::~eTemplate() {
  // Selections are told while the slots still exist; the children are deleted after that.
  eReplaceSel(this, nullptr);
  deleteSlots(slots(), count);
}

eExpr* eTemplate::get(int32_t i) const { return getSlot(slots(), count, i); }
eExpr* eTemplate::take(int32_t i) { return takeSlot(slots(), count, i); }
void eTemplate::set(int32_t i, eExpr* e) { setSlot(this, slots(), count, i, e, "TmpS"); }

void eTemplate::size(DrawContext& dc) {
  for (int32_t i = 0; i < count; i++)
    if (eExpr* c = get(i)) SizeSubExpr(dc, c);
  flags |= kSizeValid | kLaidOut;
  // Just the origin is set here; the right and bottom edges are not computed by the base.
  zone.left = 0;
  zone.top = 0;
  em = eKidOf(this, 0).em;
  if (count > 0) oTakeABreath();
}

int32_t eTemplate::getTCode(int32_t*) {
  eAssertTag("TmgTC");
  return 0;
}

void eTemplate::startdraw(DrawContext& dc) {
  eExpr::draw(dc);
  // finishdraw makes the same test, so ColorUniMode must not change between the two calls, or the
  // saved colours would not match what was set.
  if (ColorUniMode) return;
  oGraphPort* port = dc.DrawPort;
  oColor own;
  ByteToColor(color, &own);
  // The port's colours are kept in the node until finishdraw, so they have to be read before
  // setColors replaces them.
  savedFore = port->color;
  savedBack = port->backColor;
  // In fill mode the background takes the node's own colour too; otherwise the port's background
  // stays.
  const oColor back = ColorFillMode ? own : port->backColor;
  port->setColors(&own, &back);
}

void eTemplate::finishdraw(DrawContext& dc) {
  if (ColorUniMode) return;
  const oColor fore = savedFore, back = savedBack;
  dc.DrawPort->setColors(&fore, &back);
}

void eTemplate::clickAt(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s, bool right) {
  for (int32_t i = 0; i < count; i++)
    if (eExpr* c = get(i))
      if (eLocateClick(dc, c, anchor, current, s, right)) return;
  // No slot took the click, so the template is selected as an item of its parent. Without a parent
  // there is nothing to name and s is left as it was.
  if (!parent) return;
  *s = {parent, index, index + 1, 0, 1};
  const int32_t L = eWhere[0], R = eWhere[2];
  // With L = 100 and R = 140 the limits are 110 and 130. Both points left of 110 give a caret
  // before the template, both right of 130 a caret after it, and anything else selects it.
  const int32_t leftQuarter = (3 * L + R) / 4, rightQuarter = (3 * R + L) / 4;
  if (anchor->h < leftQuarter && current->h < leftQuarter)
    s->to = index;
  else if (anchor->h > rightQuarter && current->h > rightQuarter)
    s->from = index + 1;
}

void eTemplate::click(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) { clickAt(dc, anchor, current, s, false); }
void eTemplate::rclick(DrawContext& dc, oPoint* anchor, oPoint* current, esel* s) { clickAt(dc, anchor, current, s, true); }

bool eTemplate::equal(eExpr* other, int32_t flag) {
  oCheckStack();
  if (!other || !other->isTemplate() || other->count != count) return false;
  // The starting values differ so that two getTCode calls that write nothing do not make the
  // templates look equal.
  int32_t a = -1, b = -2;
  getTCode(&a);
  static_cast<eTemplate*>(other)->getTCode(&b);
  if (a != b) return false;
  for (int32_t i = 0; i < count; i++) {
    eExpr* x = get(i);
    eExpr* y = other->get(i);
    // Two null slots match, while a null against a node does not.
    if (!x || !y ? x != y : !x->equal(y, flag)) return false;
  }
  return true;
}

// ---- factories ---------------------------------------------------------------------------------

namespace {
template <class T>
T* NewOf(int32_t n, int32_t variant) {
  // One slot is part of the class, so space is requested for the other n - 1 before the
  // allocation.
  mObjectExtraSize = n > 1 ? (n - 1) * static_cast<int32_t>(sizeof(eExpr*)) : 0;
  T* t = new T();
  InitExpr(t);
  t->init(n);
  t->variant = variant;
  return t;
}

template <class T>
T* Fill(T* t, std::initializer_list<eExpr*> kids) {
  int32_t i = 0;
  for (eExpr* k : kids) {
    if (i < t->count && k) t->set(i, k);
    // The position advances for a null child as well, so later children keep their slots and the
    // skipped one stays null.
    i++;
  }
  return t;
}

eSimpString* Quest() { return eNewQuest(0, 1); }
}  // namespace

eFraction* eNewFraction(eExpr* n, eExpr* d) { return Fill(NewOf<eFraction>(2, 1), {n, d}); }
eRoot* eNewRoot(eExpr* radicand, eExpr* index) { return Fill(NewOf<eRoot>(2, 0), {radicand, index}); }
eLongDivision* eNewLongDivision(eExpr* a, eExpr* b, eExpr* c, eExpr* d) {
  return Fill(NewOf<eLongDivision>(4, 0), {a, b, c, d});
}
eOverstrike* eNewOverstrike(eExpr* base, eExpr* over) { return Fill(NewOf<eOverstrike>(2, 0), {base, over}); }
eFence* eNewFence(eExpr* inside, int32_t variant) { return Fill(NewOf<eFence>(1, variant), {inside}); }
eIntegral* eNewIntegral(int32_t n, eExpr* integrand, eExpr* lower, eExpr* upper) {
  // Three slots give variant 0 and five give variant 1.
  return Fill(NewOf<eIntegral>(n, (n - 3) / 2), {integrand, lower, upper});
}
eMark* eNewMark(eExpr* base, int32_t variant) { return Fill(NewOf<eMark>(1, variant), {base}); }
eBox* eNewBox(eExpr* inside) { return Fill(NewOf<eBox>(1, 0), {inside}); }
eSSScript* eNewSSScript(eExpr* s0, eExpr* s1, eExpr* s2, int32_t n) {
  return Fill(NewOf<eSSScript>(n, 0), {s0, s1, s2});
}
eTensor* eNewTensor(eExpr* base, int32_t n) { return Fill(NewOf<eTensor>(n, 2), {base}); }
eTreeNode* eNewTreeNode(eExpr* node, int32_t n) { return Fill(NewOf<eTreeNode>(n, 0), {node}); }

eSSScript* eAttachThisScript(int32_t command) {
  eSSScript* s = NewOf<eSSScript>(8, 7);
  // Any other command gives -1, which matches no slot, so slot 1 alone gets the quest row and the
  // rest are blank.
  const int32_t quest = command == kCmdAttachScriptSlot4 ? 4 : command == kCmdAttachScriptSlot5 ? 5 : command == kCmdAttachScriptSlot6 ? 6 : -1;
  for (int32_t i = 0; i < 8; i++) s->set(i, i == 1 || i == quest ? static_cast<eExpr*>(Quest()) : eNewBlank());
  return s;
}

eSSScript* eNewFullBlock() {
  eSSScript* s = NewOf<eSSScript>(8, 7);
  s->set(0, Quest());
  eSimpString* model = Quest();
  for (int32_t i = 1; i < 8; i++) s->set(i, eDuplicate(model));
  // The slots hold copies, so the model has no owner and must be freed here.
  delete model;
  return s;
}

// The top four bits of the 16 give the kind, the next eight the variant and the low four the slot
// count: 0x2013 is an integral of variant 1 with 3 slots. A count that does not suit the kind
// returns null. Slots start out null.
eTemplate* eNewTemplate(int32_t code) {
  const int32_t kind = (code >> 12) & 15, v = (code >> 4) & 255, n = code & 15;
  switch (kind) {
    case 0:
      if (v >= 9) return nullptr;
      if ((v == 1 || v == 2 || v == 5 || v == 6 || v == 7) && n == 2) return NewOf<eFraction>(2, v);
      if (v == 3 && n == 2) return NewOf<eRoot>(2, 0);
      if (v == 4 && n == 2) return NewOf<eOverstrike>(2, 0);
      if (v == 8 && n == 4) return NewOf<eLongDivision>(4, 0);
      return nullptr;
    case 1: return n == 1 ? NewOf<eFence>(1, v) : nullptr;
    // Kind 9 carries a ninth variant bit for fences: 0x9051 becomes variant 0x105 with one slot,
    // and getTCode turns that back into 0x9051.
    case 9: return n == 1 ? NewOf<eFence>(1, v + 256) : nullptr;
    case 2: return n == 3 ? NewOf<eIntegral>(3, v) : nullptr;
    case 3: return n > 1 ? NewOf<eTreeNode>(n, v) : nullptr;
    case 4: return n == 1 ? NewOf<eMark>(1, v) : nullptr;
    case 5: return n >= 1 ? NewOf<eSSScript>(n, v) : nullptr;
    case 6: return n > 1 ? NewOf<eTensor>(n, v) : nullptr;
    case 7: return n == 1 ? NewOf<eBox>(1, v) : nullptr;
    default: return nullptr;
  }
}

// ---- template codes ----------------------------------------------------------------------------

int32_t eFraction::getTCode(int32_t* code) { return *code = (variant & 255) * 16 + count; }
int32_t eRoot::getTCode(int32_t* code) { return *code = count + 0x30; }
int32_t eOverstrike::getTCode(int32_t* code) { return *code = count + 0x40; }
int32_t eLongDivision::getTCode(int32_t* code) { return *code = (count & 15) | 0x80; }
int32_t eFence::getTCode(int32_t* code) {
  return *code = ((variant & 256) ? 0x9000 : 0x1000) | (variant & 255) * 16 | count;
}
int32_t eIntegral::getTCode(int32_t* code) { return *code = 0x2000 | (variant & 255) * 16 | count; }
int32_t eTreeNode::getTCode(int32_t* code) { return *code = 0x3000 | (variant & 255) * 16 | count; }
int32_t eMark::getTCode(int32_t* code) { return *code = 0x4000 | (variant & 255) * 16 | count; }
int32_t eSSScript::getTCode(int32_t* code) { return *code = 0x5000 | (variant & 255) * 16 | count; }
int32_t eTensor::getTCode(int32_t* code) { return *code = 0x6000 | (variant & 255) * 16 | count; }
int32_t eBox::getTCode(int32_t* code) { return *code = 0x7000 | (variant & 255) * 16 | count; }
// Leaves the caller's code untouched and logs nothing.
int32_t eExpandable::getTCode(int32_t*) { return 0; }

// ---- expandable templates ----------------------------------------------------------------------

eExpandable* eExpandable::makenew(eExpr*, int32_t) {
  eAssertTag("ExEx");
  return nullptr;
}
eExpandable* eTensor::makenew(eExpr* first, int32_t n) { return eNewTensor(first, n); }
eExpandable* eTreeNode::makenew(eExpr* first, int32_t n) { return eNewTreeNode(first, n); }

eExpandable* eExpandable::replace(int32_t from, int32_t to, int32_t n) {
  from = std::clamp(from, 0, count);
  to = std::clamp(to, from, count);
  const int32_t removed = to - from, newCount = count - removed + n;
  eExpandable* t = makenew(nullptr, newCount);
  // No slot has been taken yet, so on failure the template is still whole.
  if (!t) return nullptr;
  int32_t v = variant & 1;
  for (int32_t j = 0; j < count; j++) {
    if (j >= from && j < to) continue;
    // Raise bits travel with their slots. Removing slot 1 of 4 from variant 12, where slots 2 and
    // 3 are raised, moves them to 1 and 2 and gives variant 6. Inserted slots start null and
    // lowered.
    const int32_t k = j < from ? j : j + n - removed;
    if (j > 0 && (variant >> j & 1)) v |= 1 << k;
    t->set(k, take(j));
  }
  if (from == 0 && n > 0) v = (v & ~1) | (variant & 1);
  t->variant = v;
  t->color = color;
  t->nudgeX = nudgeX;
  t->nudgeY = nudgeY;
  // Selections must move to t before the old node goes: the parent's set deletes it, as does the
  // branch without a parent.
  eReplaceSel(this, t);
  if (parent)
    parent->set(index, t);
  else
    delete this;
  return t;
}

void eExpandable::raiseLower(uint8_t up, int32_t i) {
  oCheckStack();
  // Slot 0 is the base of this template, so the request is passed up and applies to the template
  // as a slot of its own parent.
  if (i == 0 && parent) {
    parent->raiseLower(up, index);
    return;
  }
  // The code keeps eight variant bits: a raise bit of slot 8 or later would not survive a save.
  if (i < 0 || i >= 8) {
    oBeep(1);
    return;
  }
  PreModify(this);
  if (up)
    variant |= 1 << i;
  else
    variant &= ~(1 << i);
  // The changed bit alters the layout, so the old size is dropped.
  desize();
  if (TheSel) eSelectSel(TheSel);
  PostModify(this);
}

void eExpandable::firstPosBackspace(int32_t i) {
  if (i < 1 || i >= count) {
    eExpr::firstPosBackspace(i);
    return;
  }
  eExpr* pNode = get(i - 1);
  eExpr* cNode = get(i);
  if (!pNode || !cNode || !pNode->isString() || !cNode->isString()) {
    eExpr::firstPosBackspace(i);
    return;
  }
  PreModify(this);
  eString* P = static_cast<eString*>(pNode);
  eString* C = static_cast<eString*>(cNode);
  // Both counts are read before P is replaced. Joining a slot of 3 items with one of 2 gives 5
  // items with the caret at 3, the old border.
  const int32_t k = P->count, moved = C->count;
  P = P->replace(k, k, moved);
  for (int32_t j = 0; j < moved; j++) P->set(k + j, C->take(j));
  // The parent and index are needed later, but replace deletes this node.
  eExpr* parentNode = parent;
  const int32_t at = index;
  eExpandable* t = replace(i, i + 1, 0);
  if (!t) return;
  if (t->count > 1) {
    PostModify(t);
    eSelect(t->get(i - 1), k, k);
    return;
  }
  if (!parentNode || !parentNode->isString()) {
    PostModify(t);
    eSelect(t->get(0), k, k);
    return;
  }
  // With one slot left the template dissolves: its row is taken out first, then spliced in where
  // the template stood. A template at 4 with k = 3 leaves the caret at 7.
  eExpr* only = t->take(0);
  eString* row = replaceString(static_cast<eString*>(parentNode), at, at + 1, only);
  PostModify(row);
  eSelect(row, at + k, at + k);
}

void eExpandable::newField(int32_t i) {
  if (i < 0) {
    eAssertTag("ExNF");
    return;
  }
  // The code has four bits for the count, so a sixteenth slot would spill into the variant.
  if (count >= 15) {
    oBeep(1);
    return;
  }
  eExpr* slotNode = get(i);
  if (!slotNode || !slotNode->isString()) return;
  eString* slot = static_cast<eString*>(slotNode);
  // Read before the replacements below can alter the selection. With no selection the split falls
  // at the end and the new slot is empty.
  const int32_t from = std::clamp(TheSel ? TheSel->from : slot->count, 0, slot->count);
  // The slot is split by copying: in a row of 5 with the caret at 2, the copy loses items 0 and 1
  // and the original loses 2 to 4. A selected range goes to the new slot.
  eString* after = static_cast<eString*>(eDuplicate(slot));
  after = after->replace(0, from, 0);
  // The shortened row puts itself into slot i and the old one is deleted, so slot must not be used
  // after this.
  slot->replace(from, slot->count, 0);
  eExpandable* t = replace(i + 1, i + 1, 1);
  if (!t) {
    // The copy has no parent yet, so nothing else would free it.
    delete after;
    return;
  }
  t->set(i + 1, after);
  eSelect(after, 0, after->count);
  PostModify(t);
}
