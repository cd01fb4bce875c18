// The modification protocol, insertion at the selection, placeholders, the colour of new
// material, copies that cut their co-string links, and unwrapping templates.
#include <algorithm>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "platform/busy.h"
#include "typeset/display_metrics.h"
#include "typeset/graph_port.h"

// Carries an edit of the expression tree from undo snapshot to repaint, and builds on that
// protocol the insertion of material at TheSel and the replacement of templates by their contents.
// A command opens with PrePreModify, reports changed nodes through PostLazyModify and ends with
// ClosePostModify; PreBulkModify and PostBulkModify bracket a run of edits. The shared flags
// kBulkMode and fastermode decide whether a changed node is painted at once. Placeholder searches
// answer through findquestchar and findquestpos, so a result must be used before the next search.
uint8_t fastermode = 0;
// Counts only openings made while the user types ahead: counts 0, 4 and 8 paint at once, the three
// after each do not.
static uint32_t openings = 0;

// Inside a bulk edit this does nothing, because the snapshot taken by PreBulkModify covers the
// whole run. Otherwise the tree is saved and the highlight toggled before the caller changes a
// node.
void PrePreModify(int32_t kind) {
  if (kBulkMode) return;
  eUndoSave(kind);
  eChanges = 0;
  eHiliteToggle();
  if (TheExprContext && eSelCount(TheExprContext->sels) >= 4)
    fastermode = 1;
  else if (oUserAnxious())
    // Typing ahead: three edits of four leave their painting to the closing re-size.
    fastermode = openings++ % 4 != 0 ? 1 : 0;
  else
    fastermode = 0;
}

// The flag goes up after PrePreModify, which would otherwise return without saving. A repeated
// call during the run takes no second snapshot.
void PreBulkModify() {
  if (!kBulkMode) PrePreModify(0);
  kBulkMode = 1;
}

void PostBulkModify() {
  kBulkMode = 0;
  // The changes reported during the bulk edit left the layout to its end: one report of the
  // whole tree lays it out once.
  if (eChanges && TheExprContext && TheExprContext->root) PostLazyModify(TheExprContext->root);
  ClosePostModify();
}

void ePreModify(eExpr*) {}

void ePostModify(eExpr* node) {
  PostLazyModify(node);
  if (!kBulkMode && !fastermode) PostModifyPaint(node);
}

// An empty slot is skipped silently here, while the hook callers in enode.cpp raise an error for
// one.
void ClosePostModify() {
  if (eHooks().postPostModify) eHooks().postPostModify();
}

// Repaints one childless node in place, without a new layout. A node with children is left to the
// closing re-size.
void PostModifyPaint(eExpr* node) {
  if (!node || node->count > 0 || !TheExprWidget || !TheExprContext) return;
  // An emptied paragraph may carry a ruler, drawn in the notebook's units: like every change in
  // fast mode, it is left to the closing re-size.
  if (node->isString()) return;
  int32_t x, centre;
  if (node->flags & kLaidOut) {
    x = node->zone.left;
    centre = node->zone.top + node->zone.math;
  } else {
    // A node not yet laid out has no position of its own, so it is put at the right edge of its
    // left neighbour, on the same centre line. Without a measured neighbour there is nothing to go
    // by.
    eExpr* p = node->parent;
    if (!p || node->index < 1 || node->isString()) return;
    eExpr* before = p->get(node->index - 1);
    if (!before || !(before->flags & kSizeValid)) return;
    x = before->zone.right;
    centre = before->zone.top + before->zone.math;
  }
  // Zones are relative to the parent, so the offsets of all ancestors are added up to the root
  // before eOrigin is applied.
  for (eExpr* a = node->parent; a; a = a->parent) {
    x += a->zone.left;
    centre += a->zone.top;
  }
  x += eOrigin[0];
  centre += eOrigin[1];
  // The box hangs from the centre line: with centre 50 and zone.math 12 its top is 38.
  const oZone box = {x, centre - node->zone.math, x + node->zone.right - node->zone.left,
                     centre - node->zone.math + node->zone.bottom - node->zone.top, 0, 0};
  ExprContext* ctx = TheExprContext;
  SetProperColors(TheExprWidget, ctx);
  TheExprWidget->eraseZone(&box);
  // Measured and drawn on the widget through the edit's own context: the windows' contexts keep
  // their ports.
  eWidgetContext dc;
  DrawExpr(dc, node, TheExprWidget, ctx->guideMode, ctx->magnifyMode, ctx->rulerMode, ctx->pdfPreviewMode,
           box.left - node->zone.left, box.top - node->zone.top);
}

// ---- copies ----------------------------------------------------------------------------------

eExpr* eExtract(esel* e) {
  if (!e || !e->node) return nullptr;
  eExpr* copy = e->node->extract(e);
  // The copy serves as its own root, so ring members outside it, the original included, are cut
  // off. Passing 0 leaves their size state alone.
  if (copy) copy->severCohorts(copy, 0);
  return copy;
}

eExpr* eDuplicate(eExpr* node) {
  if (!node) return nullptr;
  eExpr* copy = node->dupExpr();
  copy->severCohorts(copy, 0);
  return copy;
}

static bool Under(eExpr* node, eExpr* root) {
  for (eExpr* a = node; a; a = a->parent)
    if (a == root) return true;
  return false;
}

// Splits the co-string ring in two: members under root stay linked with this string, the others
// form a second ring. For a ring this, a, b, c with a and b outside, the result is this, c and b,
// a.
void eString::severCohorts(eExpr* root, uint8_t desize) {
  eString* outside = nullptr;
  eString* lastTaken = nullptr;
  // Members outside root leave the ring; they are chained and closed into a ring of their own.
  eString* prev = this;
  for (eString* m = coNext; m != this;) {
    // The successor is read first because coNext of m may be overwritten below.
    eString* next = m->coNext;
    if (Under(m, root)) {
      prev = m;
    } else {
      prev->coNext = next;
      m->coNext = outside ? outside : m;
      if (!outside) lastTaken = m;
      outside = m;
    }
    m = next;
  }
  if (outside) {
    lastTaken->coNext = outside;
    if (desize) {
      outside->desize();
      this->desize();
    }
  }
  // The base version carries the same root down to the children, so strings nested deeper split
  // their rings too.
  eExpr::severCohorts(root, desize);
}

// ---- colour of new material ------------------------------------------------------------------

static uint8_t CaretColor(eExpr* node, int32_t pos) {
  // In a string the caret takes the colour of the item to its left: position 3 reads item 2, and
  // position 0 reads item 0.
  if (node->isString()) {
    if (node->count == 0) return node->color;
    eExpr* c = node->get(pos > 0 ? std::min(pos, node->count) - 1 : 0);
    return c ? c->color : node->color;
  }
  // A caret before a word's first character is treated as one in the string at the word's index,
  // so it takes the colour of the preceding item if there is one.
  if (node->isWord() && pos == 0 && node->parent && node->parent->isString())
    return CaretColor(node->parent, node->index);
  return node->color;
}

// A colour override of 0 or more wins over the selection; a range in a string answers with its
// first item that is not null.
uint8_t GetSelColor(esel* e) {
  if (TheExprContext && TheExprContext->colorOverride >= 0)
    return static_cast<uint8_t>(TheExprContext->colorOverride & 255);
  if (!e || !e->node) return 0;
  eExpr* n = e->node;
  if (e->from == e->to) return CaretColor(n, e->from);
  if (n->isString()) {
    for (int32_t i = e->from; i < e->to && i < n->count; i++)
      if (eExpr* c = n->get(i)) return c->color;
    return 0;
  }
  return n->color;
}

// ---- placeholders ----------------------------------------------------------------------------

static eExpr* findquestchar = nullptr;
static int32_t findquestpos = 0;

// The first word with a question mark wins, and later words return at once. Within that word the
// scan runs backwards, so "a?b?" gives position 3.
static void FindQuestProc(eExpr* node) {
  if (findquestchar || !node->isWord()) return;
  eWord* w = static_cast<eWord*>(node);
  for (int32_t k = w->length - 1; k >= 0; k--)
    if (w->text()[k] == '?') {
      findquestchar = w;
      findquestpos = k;
      return;
    }
}

static bool SearchQuest(esel* e) {
  findquestchar = nullptr;
  if (!e || !e->node) return false;
  esel range = *e;
  // InsertedSel is put back after the traversal because Insert still reads it when the search
  // fails, and takes from2 and to2 from it when it succeeds.
  esel keep = InsertedSel;
  e->node->traverseSel(&range, 0, 1, FindQuestProc, nullptr, nullptr);
  InsertedSel = keep;
  return findquestchar != nullptr;
}

static bool SearchQuestIn(eExpr* x) {
  findquestchar = nullptr;
  x->traverseExpr(0, 1, FindQuestProc, nullptr);
  return findquestchar != nullptr;
}

// The entry is rewritten only on a hit; after a failed search it is as the caller passed it.
bool FindQuest(esel* e) {
  if (!SearchQuest(e)) return false;
  *e = {findquestchar, findquestpos, findquestpos + 1, 0, 0};
  return true;
}

// ---- insertion -------------------------------------------------------------------------------

static eExpr* TakeOldMaterial() {
  eExpr* old = TheSel->node->extract(TheSel);
  if (old && old->isDxString()) {
    // A paragraph's items arrive in a placeholder as a plain row.
    eString* d = static_cast<eString*>(old);
    eSimpString* s = eNewString(d->count);
    for (int32_t i = 0; i < d->count; i++) s->set(i, d->take(i));
    delete d;
    old = s;
  }
  return old;
}

// Takes ownership of x. The two guards free x and the old material on an early return or an
// unwind; each is cleared just before its tree is handed to an insert call.
static void Insert(eExpr* x, bool carry, bool searchAfter) {
  struct Owner {
    eExpr* e;
    ~Owner() { delete e; }
  } owned{x}, old{nullptr};
  if (!TheSel || !TheSel->node) return;
  if (!x->isString()) owned.e = x = eNewStr1(x);
  old.e = TakeOldMaterial();
  if (old.e && carry && SearchQuestIn(x)) {
    esel q = {findquestchar, findquestpos, findquestpos + 1, 0, 0};
    eExpr* material = old.e;
    old.e = nullptr;
    findquestchar->insert(&q, material);
    // The insertion may have put other nodes in place of the old ones, so the root is found again
    // by climbing from the inserted material.
    eExpr* top = InsertedSel.node;
    while (top && top->parent) top = top->parent;
    owned.e = x = top;
  }
  owned.e = nullptr;
  TheSel->node->insert(TheSel, x);
  // The next placeholder is selected if the inserted material has one; otherwise the caret goes to
  // its end.
  if (searchAfter && SearchQuest(&InsertedSel)) {
    eSelect(findquestchar, findquestpos, findquestpos + 1, InsertedSel.from2, InsertedSel.to2);
  } else {
    eSelect(InsertedSel.node, InsertedSel.to, InsertedSel.to, 0, 0);
  }
  PostLazyModify(InsertedSel.node);
  if (!kBulkMode && !fastermode) PostModifyPaint(InsertedSel.node);
}

void DoInsertion(eExpr* x, uint8_t carry) { Insert(x, carry != 0, true); }
void DoInsertionClean(eExpr* x, uint8_t) { Insert(x, false, false); }

// ---- unwrapping templates --------------------------------------------------------------------

namespace {
struct UnmarkWork {
  esel sel;
  eExpr* target;
};

// The chain of (node, index below it) from the root down to e.
std::vector<std::pair<eExpr*, int32_t>> PathOf(eExpr* e) {
  std::vector<std::pair<eExpr*, int32_t>> path;
  for (; e; e = e->parent) path.push_back({e, e->index});
  std::reverse(path.begin(), path.end());
  return path;
}

// True when a comes after b in document order.
bool After(const esel& a, const esel& b) {
  // Compares the two paths at the first node where they part. If one path ends there, its entry's
  // from stands in for the index, so two entries in one string compare by from.
  auto pa = PathOf(a.node), pb = PathOf(b.node);
  size_t i = 0;
  while (i < pa.size() && i < pb.size() && pa[i].first == pb[i].first) i++;
  int32_t ka = i < pa.size() ? pa[i].second : a.from;
  int32_t kb = i < pb.size() ? pb[i].second : b.from;
  return ka > kb;
}
}  // namespace

// Replaces each template around a selection entry by the selected contents. It works on the saved
// entries, since the live selection is changed as it goes.
void DoUnmark() {
  if (!TheExprContext) return;
  PrePreModify(0);
  esel* saved = eSaveSel();
  std::vector<UnmarkWork> work;
  for (esel* e = StartSavedSel; e < EndSavedSel; e++) {
    eExpr* n = e->node;
    if (!n) continue;
    eExpr* target = nullptr;
    if (n->isWord())
      target = n->parent ? n->parent->parent : nullptr;
    else if (n->isString())
      target = n->parent;
    else if (n->isMatrix())
      target = (e->from == 0 && e->from2 == 0) ? (n->parent ? n->parent->parent : nullptr) : n;
    // A target without a parent is the root, which has no string to receive the contents.
    if (!target || !target->parent) continue;
    work.push_back({*e, target});
  }
  // Nested unwraps merge into the outermost.
  for (UnmarkWork& w : work)
    for (eExpr* up = w.target->parent ? w.target->parent->parent : nullptr; up;
         up = up->parent ? up->parent->parent : nullptr)
      for (const UnmarkWork& o : work)
        if (o.target == up) w.target = up;
  // Puts the entries last to first. The second sort does the same for targets and, being stable,
  // keeps this order within one target.
  std::stable_sort(work.begin(), work.end(),
                   [](const UnmarkWork& a, const UnmarkWork& b) { return After(a.sel, b.sel); });
  // Working from the end backwards, a replacement changes no index of a template still to come in
  // the same string.
  std::stable_sort(work.begin(), work.end(), [](const UnmarkWork& a, const UnmarkWork& b) {
    return a.target != b.target && After(esel{a.target, 0, 0, 0, 0}, esel{b.target, 0, 0, 0, 0});
  });
  for (size_t i = 0; i < work.size();) {
    size_t j = i;
    while (j < work.size() && work[j].target == work[i].target) j++;
    eExpr* t = work[i].target;
    eExpr* p = t->parent;
    if (!p || !p->isString()) {
      eSelectSel(&work[i].sel);
      oErrorDialog(13162);
      i = j;
      continue;
    }
    // The contents are copied out before the template goes (in document order).
    std::vector<eExpr*> parts;
    // Entries lie in reverse order, so counting down from j collects the parts in document order.
    for (size_t k = j; k-- > i;) parts.push_back(eExtract(&work[k].sel));
    eString* s = static_cast<eString*>(p);
    int32_t at = t->index;
    eExpr* gone = s->take(at);
    // The result of replace must be kept, since it may be a different string from the one it was
    // called on.
    s = s->replace(at, at + 1, 0);
    int32_t end = at;
    for (eExpr* m : parts) {
      if (!m) continue;
      // The length is read before m is handed over. With at 3, a part of two items and a single
      // word move end to 5 and then 6, so 3 to 6 is selected.
      int32_t n = m->isString() ? m->count : 1;
      s = replaceString(s, end, end, m);
      end += n;
    }
    eReplaceSel(gone, nullptr);
    delete gone;
    eSelect(s, at, end);
    PostLazyModify(s);
    if (!kBulkMode && !fastermode) PostModifyPaint(s);
    i = j;
  }
  eDisposeSel(saved);
  UnifyWords();
  ClosePostModify();
}
