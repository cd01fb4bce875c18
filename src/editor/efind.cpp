// Structural equality of editor nodes and the two searches built on it.
#include "editor/efind.h"

#include <cstring>

#include "core/assertion_log.h"
#include "core/memory.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/estring.h"
#include "editor/eword.h"

namespace {
// Items from..from+n of a and b pairwise equal (a null item equals only a null one).
bool SameItems(const eExpr* a, const eExpr* b, int32_t n, int32_t flag) {
  // No count is checked here, so n must not exceed either node's count; the string callers first
  // make sure that both counts are equal and pass that.
  for (int32_t i = 0; i < n; i++) {
    eExpr* x = a->get(i);
    eExpr* y = b->get(i);
    // Two nulls pass and a null beside an item fails, so equal is reached only with both items
    // present.
    if (!x || !y ? x != y : !x->equal(y, flag)) return false;
  }
  return true;
}
}  // namespace

bool eWord::equal(eExpr* other, int32_t) {
  oCheckStack();
  if (!other || !other->isWord()) return false;
  auto* w = static_cast<eWord*>(other);
  // The lengths are compared before the bytes, so memcmp stays within both texts.
  return w->isAsian() == isAsian() && w->length == length && std::memcmp(w->text(), text(), length) == 0;
}

bool ePseudo::equal(eExpr* other, int32_t) {
  oCheckStack();
  // The cast gives null both for a null other and for another kind of node, so one test covers the
  // two.
  auto* p = dynamic_cast<ePseudo*>(other);
  return p && p->code == code;
}

bool eString::equal(eExpr* other, int32_t flag) {
  oCheckStack();
  if (!other) return false;
  // The subclasses below compare string with string themselves and pass on only null or a
  // non-string.
  if (other->isString()) {
    _oAssertionFailure(__FILE__, __LINE__, "eString::equal");
    return false;
  }
  // A string of one item equals that item standing bare; the call recurses, so nested one-item
  // strings unwrap too.
  return count == 1 && get(0) && get(0)->equal(other, flag);
}

bool eSimpString::equal(eExpr* other, int32_t flag) {
  oCheckStack();
  if (!other || !other->isString()) return eString::equal(other, flag);
  // The two kinds of string never equal each other, even with the same items.
  if (other->isDxString() || other->count != count) return false;
  return SameItems(this, other, count, flag);
}

bool eDxString::equal(eExpr* other, int32_t flag) {
  oCheckStack();
  if (!other || !other->isString()) return eString::equal(other, flag);
  if (!other->isDxString() || other->count != count) return false;
  return SameItems(this, other, count, flag);
}

bool eFindWord(eWord* w, int32_t start, int32_t end, eWord* pattern, esel* out, int32_t) {
  if (!w || !pattern || w->isAsian() != pattern->isAsian()) return false;
  const int32_t n = pattern->length;
  const int32_t step = w->isAsian() ? 2 : 1;
  if (start < 0) start = 0;
  if (end > w->length) end = w->length;
  // With length 5 and a 2-byte pattern in one-byte text, p runs from 0 to 3. In two-byte words
  // start must be even, or every comparison would straddle characters.
  for (int32_t p = start; p + n <= end; p += step) {
    if (std::memcmp(w->text() + p, pattern->text(), n) == 0) {
      *out = esel{w, p, p + n, 0, 0};
      return true;
    }
  }
  return false;
}

int32_t eFind(esel* sel, eString* pattern, int32_t flag, int32_t* count) {
  if (count) *count = 0;
  if (!sel || !sel->node || !pattern || pattern->count == 0) return 0;
  eExpr* row = sel->node;
  const int32_t from = sel->from < 0 ? 0 : sel->from;
  const int32_t to = sel->to > row->count ? row->count : sel->to;
  eExpr* first = pattern->get(0);
  if (pattern->count == 1 && first && first->isWord()) {
    auto* word = static_cast<eWord*>(first);
    for (int32_t i = from; i < to; i++) {
      eExpr* item = row->get(i);
      if (!item || !item->isWord()) continue;
      auto* w = static_cast<eWord*>(item);
      esel found{};
      // An empty pattern word would match everywhere without advancing, and the counting loop
      // below would not end.
      if (word->length == 0 || !eFindWord(w, 0, w->length, word, &found, flag)) continue;
      *sel = found;
      if (count) {
        *count = 1;
        esel next{};
        // Each search resumes at the end of the last match, so occurrences do not overlap: "aa" in
        // "aaaa" is found at 0 and 2, giving count 2 and the range 0..4.
        while (eFindWord(w, sel->to, w->length, word, &next, flag)) {
          ++*count;
          sel->to = next.to;
        }
      }
      return 1;
    }
    return 0;
  }
  const int32_t n = pattern->count;
  for (int32_t p = from; p + n <= to; p++) {
    int32_t k = 0;
    while (k < n) {
      eExpr* x = row->get(p + k);
      eExpr* y = pattern->get(k);
      // Unlike in SameItems, a null ends the match even against a null. The row's item is the one
      // asked, so a one-item string in the row can match a bare pattern item, but not the reverse.
      if (!x || !y || !x->equal(y, flag)) break;
      k++;
    }
    if (k == n) {
      sel->from = p;
      sel->to = p + n;
      if (count) *count = 1;
      return 1;
    }
  }
  return 0;
}
