// Magic alignment: the rows of templates or matrices of the selection joined into co-string
// rings, so that corresponding rows share their vertical metrics, and taking strings out of
// their rings again.
#include <set>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/etemplates.h"

namespace {
uint8_t alignedsomething = 0;

bool InRingOfMore(eString* s) { return s->coNext && s->coNext != s; }

void Detach(eExpr* node) {
  oCheckStack();
  if (node->isString()) {
    eString* s = static_cast<eString*>(node);
    if (InRingOfMore(s)) {
      PreModify(s);
      s->coDetach();
      PostModify(s);
    }
  }
  for (int32_t i = 0; i < node->count; i++)
    if (eExpr* c = node->get(i)) Detach(c);
}

// True when target is a string enclosing s, or in the ring of one, or found the same way from
// those ring members.
bool FoundAbove(eString* s, eString* target, std::set<eString*>& seen) {
  oCheckStack();
  for (eExpr* a = s->parent; a; a = a->parent) {
    if (!a->isString()) continue;
    eString* enclosing = static_cast<eString*>(a);
    eString* m = enclosing;
    do {
      if (m == target) return true;
      if (seen.insert(m).second && m != enclosing && FoundAbove(m, target, seen)) return true;
      m = m->coNext ? m->coNext : m;
    } while (m != enclosing);
  }
  return false;
}

void Join(eExpr* a, eExpr* b) {
  if (!a || !b || !a->isString() || !b->isString()) return;
  eString* first = static_cast<eString*>(a);
  eString* other = static_cast<eString*>(b);
  PreModify(first);
  first->coAttach(other);
  PostModify(first);
  // The ring must not hold a string together with one that encloses it (directly or through
  // the rings of enclosing strings): the string just joined closes such a loop and leaves.
  std::vector<eString*> ring;
  eString* m = other;
  do {
    ring.push_back(m);
    m = m->coNext;
  } while (m && m != other);
  for (eString* x : ring)
    for (eString* y : ring)
      if (x != y) {
        std::set<eString*> seen;
        if (FoundAbove(x, y, seen)) {
          other->coDetach();
          oBeep(1);
          return;
        }
      }
}
}  // namespace

bool ClearParentCohorts(eString* s, eString* target, uint8_t skipFirst) {
  std::set<eString*> seen;
  const bool found = (!skipFirst && s == target) || FoundAbove(s, target, seen);
  if (found) {
    if (InRingOfMore(s)) s->coDetach();
    oBeep(1);
  }
  return found;
}

void UnMagicAlignExpr(eExpr* node) {
  if (node) Detach(node);
}

void MagicAlignComposite(eExpr* first, eExpr* another) {
  if (!first || !another) return;
  if (first->isMatrix() && another->isMatrix()) {
    eMatrix* f = static_cast<eMatrix*>(first);
    eMatrix* o = static_cast<eMatrix*>(another);
    if (f->rows != o->rows) return;
    for (int32_t r = 0; r < f->rows; r++) {
      for (int32_t c = 1; c < f->columns; c++) Join(f->getMat(r, 0), f->getMat(r, c));
      for (int32_t c = 0; c < o->columns; c++) Join(f->getMat(r, 0), o->getMat(r, c));
    }
    alignedsomething = 1;
    return;
  }
  if (first->isTemplate() && another->isTemplate()) {
    int32_t a = -1, b = -2;
    static_cast<eTemplate*>(first)->getTCode(&a);
    static_cast<eTemplate*>(another)->getTCode(&b);
    if (a != b) return;
    for (int32_t i = 0; i < first->count && i < another->count; i++) Join(first->get(i), another->get(i));
    alignedsomething = 1;
  }
}

void DoMagicAlign(uint8_t on) {
  if (!TheExprContext) return;
  PrePreModify(0);
  std::vector<esel> entries;
  for (esel* e = eTheSelection; e && e->node; e++) entries.push_back(*e);
  if (!on) {
    for (const esel& e : entries) UnMagicAlignExpr(e.node);
    ClosePostModify();
    return;
  }
  eExpr* first = nullptr;
  alignedsomething = 0;
  auto visit = [&](eExpr* x) {
    if (!x || x->count == 0) return;
    if (!first)
      first = x;
    else
      MagicAlignComposite(first, x);
  };
  for (const esel& e : entries) {
    if (e.node->isString()) {
      for (int32_t i = e.from; i < e.to; i++) visit(e.node->get(i));
    } else {
      visit(e.node);
    }
  }
  ClosePostModify();
  if (!alignedsomething) oError(kErrNothingAligned);
}
