// Return and the new-field command: the text after the caret goes under the text before it (a
// new line) or beside it (a new field). The request climbs from the word or string of the
// selection entry to the node owning the string: a template slot or the root text becomes a
// ruled matrix of two lines or two fields, a matrix cell gains a row or a column.
#include <algorithm>

#include "core/assertion_log.h"
#include "core/memory.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/eword.h"

#define eAssertTag(text) _oAssertionFailure(__FILE__, __LINE__, text)

namespace {
eString* ParentString(eExpr* e) {
  return e->parent && e->parent->isString() ? static_cast<eString*>(e->parent) : nullptr;
}

// A copy of s (detached) holding only the items from the caret on.
eString* CopyAfter(eString* s, int32_t from) {
  eString* copy = static_cast<eString*>(eDuplicate(s));
  return copy->replace(0, from, 0);
}

// An empty string like s: a ruled paragraph keeps the paragraph's layout.
eString* EmptyLike(eString* s, int32_t n) {
  eString* e;
  if (s->isDxString()) {
    eDxString* d = eNewDxStringLike(n, static_cast<eDxString*>(s));
    d->coDetach();
    e = d;
  } else {
    e = eNewString(n);
  }
  e->color = s->color;
  return e;
}

// Cell i keeps the part before the caret; answers the part after it (detached), or null when
// the cell is not a string.
eString* CutCellAtCaret(eMatrix* m, int32_t i) {
  eExpr* cellNode = m->get(i);
  if (!cellNode || !cellNode->isString()) return nullptr;
  eString* cell = static_cast<eString*>(cellNode);
  const int32_t from = std::clamp(TheSel->from, 0, cell->count);
  eString* rest = CopyAfter(cell, from);
  cell->replace(from, cell->count, 0);
  return rest;
}

void WordBreak(eWord* w, bool field, int32_t i) {
  oCheckStack();
  if (i != -1) {
    eAssertTag(field ? "WoNF" : "WoNL");
    return;
  }
  PreModify(w);
  const int32_t from = std::clamp(TheSel->from, 0, w->length);
  const int32_t to = std::clamp(TheSel->to, from, w->length);
  eWord* word = w->replace(from, to, "");
  eString* p = ParentString(word);
  if (!p) return;
  const int32_t k = word->index;
  int32_t pos;
  if (word->length == 0) {
    p = p->replace(k, k + 1, 0);
    pos = k;
  } else if (from == 0) {
    pos = k;
  } else if (from >= word->length) {
    pos = k + 1;
  } else {
    esel tail = {word, from, word->length, 0, 0};
    eExpr* rest = word->extract(&tail);
    word->replace(from, word->length, "");
    p = p->replace(k + 1, k + 1, 1);
    p->set(k + 1, rest);
    pos = k + 1;
  }
  *TheSel = {p, pos, pos, 0, 0};
  if (field)
    p->newField(pos);
  else
    p->newLine(pos);
}

void StringBreak(eString* s, bool field, int32_t i) {
  oCheckStack();
  if (i == -1) {
    PreModify(s);
    s = s->replace(TheSel->from, TheSel->to, 0);
    TheSel->node = s;
    TheSel->to = TheSel->from;
  }
  if (!s->parent) return;
  if (field)
    s->parent->newField(s->index);
  else
    s->parent->newLine(s->index);
}

// Slot i of a template (the root header included) becomes a ruled matrix of the part before the
// caret and the part after it, stacked (a new line) or side by side (a new field).
void SlotBreak(eExpr* t, int32_t i, bool field) {
  if (i < 0) {
    eAssertTag(field ? "ExNF" : "ExNL");
    return;
  }
  eExpr* slot = t->get(i);
  if (!slot || !slot->isString()) return;
  const int32_t from = std::clamp(TheSel->from, 0, slot->count);
  eString* s = static_cast<eString*>(t->take(i));
  eString* before = static_cast<eString*>(eDuplicate(s));
  before = before->replace(from, before->count, 0);
  eString* after = s->replace(0, from, 0);
  eDxMatrix* m = eNewDxMatrix(field ? 1 : 2, field ? 2 : 1, nullptr);
  m->rowAlign = 1;
  m->colAlign = after->isDxString() ? 0 : 1;
  m->ownRowHeights = 1;
  m->ownColWidths = 1;
  m->tightEdges = field ? 0 : 1;
  m->color = before->color;
  m->set(0, before);
  m->set(1, after);
  eString* holder = EmptyLike(after, 1);
  holder->set(0, m);
  t->set(i, holder);
  eSelect(after, 0, 0, 0, 0);
  PostModify(holder);
}
}  // namespace

void eExpr::newLine(int32_t i) { oCheckStack(); SlotBreak(this, i, false); }
void eExpr::newField(int32_t i) { oCheckStack(); SlotBreak(this, i, true); }
// A character keeps its entry: nothing breaks at it.
void eChar::newLine(int32_t) { oCheckStack(); eSelectSel(TheSel); }
void eChar::newField(int32_t) { oCheckStack(); eSelectSel(TheSel); }
void eWord::newLine(int32_t i) { oCheckStack(); WordBreak(this, false, i); }
void eWord::newField(int32_t i) { oCheckStack(); WordBreak(this, true, i); }
void eString::newLine(int32_t i) { oCheckStack(); StringBreak(this, false, i); }
void eString::newField(int32_t i) { oCheckStack(); StringBreak(this, true, i); }

void eMatrix::newLine(int32_t i) {
  oCheckStack();
  eSimpString* q = eNewQuest(color, i < 0 ? 1 : 0);
  eMatrix* m;
  eString* first;
  int32_t r;
  if (i >= 0) {
    first = CutCellAtCaret(this, i);
    if (!first) {
      delete q;
      return;
    }
    r = i / columns + 1;
    m = replaceRow(r, r, 1);
  } else {
    PreModify(this);
    const esel s = *TheSel;
    first = eNewBlank();
    first->color = color;
    if (s.from == 0 && s.to == columns && s.from2 < s.to2) {
      r = s.from2;
      m = replaceRow(s.from2, s.to2, 1);
    } else {
      r = std::clamp(s.to2, 0, rows);
      m = replaceRow(r, r, 1);
    }
  }
  m->setMat(r, 0, first);
  for (int32_t c = 1; c < m->columns; c++) m->setMat(r, c, eDuplicate(q));
  delete q;
  eSelect(first, 0, 0, 0, 0);
  PostModify(m);
}

void eMatrix::newField(int32_t i) {
  oCheckStack();
  eSimpString* q = eNewQuest(color, i < 0 ? 1 : 0);
  eMatrix* m;
  eString* moved;
  int32_t row, c;
  if (i >= 0) {
    moved = CutCellAtCaret(this, i);
    if (!moved) {
      delete q;
      return;
    }
    row = i / columns;
    c = i % columns;
    // A ruled matrix (lines and fields of text) of several rows: the rest goes to the start of
    // the next field of the line, which is then selected. A matrix of cells always gains the
    // column its command names, as New Row always gains a row.
    eExpr* nextNode = isDxMatrix() && rows >= 2 && c < columns - 1 ? get(i + 1) : nullptr;
    if (nextNode && nextNode->isString()) {
      eString* next = static_cast<eString*>(nextNode);
      const int32_t n = moved->count;
      if (n > 0) {
        next = next->replace(0, 0, n);
        for (int32_t k = 0; k < n; k++) next->set(k, moved->take(k));
      }
      delete moved;
      delete q;
      eSelect(next, 0, next->count, 0, 0);
      PostModify(this);
      return;
    }
    c += 1;
    m = replaceCol(c, c, 1);
  } else {
    PreModify(this);
    const esel s = *TheSel;
    moved = eNewBlank();
    moved->color = color;
    if (s.from2 == 0 && s.to2 == rows) {
      c = s.from;
      row = 0;
      m = replaceCol(s.from, s.to, 1);
    } else {
      c = std::clamp(s.to - 1, 0, columns);
      row = std::clamp(s.to2 - 1, 0, rows - 1);
      m = replaceCol(c, c, 1);
    }
  }
  for (int32_t r = 0; r < m->rows; r++) m->setMat(r, c, r == row ? moved : eDuplicate(q));
  delete q;
  eSelect(moved, 0, moved->count, 0, 0);
  PostModify(m);
}
