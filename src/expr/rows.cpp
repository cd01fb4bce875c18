// Row and kid arithmetic of theories, and the outline operations the notebook's outline
// commands are built on.
#include "expr/rows.h"

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"

namespace {
// Treats a theory as a flat list of statements whose level bytes form an outline: kids follow
// their parent at higher levels, and inline statements share the row of the statement before them.
// PropAndInlaws and PropAndKids turn this into end indexes (one past the last), on which
// collapsing, row stepping and moving rely. IndentProp and OutdentProp only choose a target and
// leave the change of order and levels to MovePropWithKids. CollapseObj takes its orders from the
// globals collapseThem and ignoreExprs, which must be set before it runs.
uint8_t LevelAt(Obj** theory, int32_t i) { return (*SubObj(theory, i))->level; }
}  // namespace

int32_t PropAndInlaws(Obj** theory, int32_t i) {
  int32_t n = (*theory)->count;
  int32_t j = i + 1;
  while (j < n && LevelAt(theory, j) == kInlineLevel) ++j;
  // With i at or past the end, j starts beyond count and is cut back here.
  return j < n ? j : n;
}

// For levels 0, 1, 2, 1 and i = 1 the result is 3: the 2 belongs to the statement, the next 1 is
// its sibling. An inline statement has no kids, only the inline ones after it.
int32_t PropAndKids(Obj** theory, int32_t i) {
  int32_t n = (*theory)->count;
  if (i >= n) return n;
  uint8_t L = LevelAt(theory, i);
  if (L == kInlineLevel) return PropAndInlaws(theory, i);
  int32_t j = i + 1;
  while (j < n) {
    uint8_t l = LevelAt(theory, j);
    if (l != kInlineLevel && l <= L) break;
    ++j;
  }
  return j;
}

Obj** StartOfRowProp(Obj** obj) {
  Obj** p = GetObjProp(obj);
  if (p == nullptr) return nullptr;
  Obj** theory = (*p)->parent;
  if (theory == nullptr || (*p)->level != kInlineLevel) return p;
  int32_t first = FirstProp(theory);
  for (int32_t i = (*p)->index - 1; i >= first; --i) {
    if (LevelAt(theory, i) != kInlineLevel) return SubObj(theory, i);
  }
  _oAssertionFailure(__FILE__, __LINE__, "StartOfRowProp: All inline.");
  return first < (*theory)->count ? SubObj(theory, first) : p;
}

int32_t NextPropRow(Obj** theory, int32_t i) {
  int32_t n = (*theory)->count;
  if (i >= n) return n;
  int32_t first = FirstProp(theory);
  if (i < first) return first;
  // i may lie inside a row, so the collapsed flag is read from the statement that starts it.
  int32_t start = i;
  while (start > first && LevelAt(theory, start) == kInlineLevel) --start;
  if ((*SubObj(theory, start))->flags & kFlagCollapsed) return PropAndKids(theory, start);
  return PropAndInlaws(theory, start);
}

// ---- outline operations ----

uint8_t collapseThem = 0;
uint8_t ignoreExprs = 0;

bool HasOutlineKids(Obj** statement) {
  Obj** theory = (*statement)->parent;
  if (theory == nullptr) return false;
  // Kids exist when the block reaches beyond the statement's own row.
  return PropAndKids(theory, (*statement)->index) > PropAndInlaws(theory, (*statement)->index);
}

void SetCollapsed(Obj** obj, bool on) {
  if (on) {
    (*obj)->flags |= kFlagCollapsed;
  } else {
    (*obj)->flags &= static_cast<uint8_t>(~kFlagCollapsed);
  }
}

void CollapseProp(Obj** statement, bool collapse) {
  if (((*statement)->flags & kFlagLocked) || (*statement)->parent == nullptr) return;
  // Without kids the flag is cleared even when collapsing was asked for.
  SetCollapsed(statement, collapse && HasOutlineKids(statement));
}

namespace {
bool Locked(Obj** p) { return ((*p)->flags & kFlagLocked) != 0; }
}  // namespace

Obj** ExposeThis(Obj** obj) {
  if (obj == nullptr) return nullptr;
  Obj** p = GetObjProp(obj);
  // Stops short of the statement itself, whose flag hides its outline kids and not obj.
  for (Obj** n = obj; n && n != p; n = (*n)->parent) {
    if ((*n)->flags & kFlagCollapsed) {
      SetCollapsed(n, false);
      InvalidateSizeUpward(n);
    }
  }
  Obj** result = p;
  for (Obj** cur = p; cur && (*cur)->parent && IsTheory((*cur)->parent); cur = (*cur)->parent) {
    Obj** theory = (*cur)->parent;
    // Walking back, each statement below the threshold is the next ancestor and lowers it. For
    // levels 0, 1, 1, 2 the last one's ancestors are the third and the first; the second is passed
    // over.
    int32_t threshold = (*cur)->level;
    for (int32_t j = (*cur)->index - 1; j >= FirstProp(theory); --j) {
      Obj** s = SubObj(theory, j);
      if (s == nullptr || (*s)->level >= threshold) continue;
      if ((*s)->flags & kFlagCollapsed) {
        if (Locked(s)) {
          // A locked ancestor stays collapsed. Outer ones are met later and overwrite result, so
          // the caller gets the outermost.
          result = s;
        } else {
          SetCollapsed(s, false);
          InvalidateSizeUpward(s);
        }
      }
      threshold = (*s)->level;
    }
  }
  THOOK(DeSizeObj, obj);
  return result;
}

void CollapseObj(Obj** obj, void*) {
  oTakeABreath();
  if (!IsProp(obj)) {
    if (!ignoreExprs) SetCollapsed(obj, collapseThem != 0);
    return;
  }
  CollapseProp(obj, collapseThem != 0);
}

void nothing(Obj**, void*) {}

bool StepCollapsedTerms(Obj** obj, int32_t* where, int32_t* step) {
  // where packs a range, start in the high 16 bits and end in the low 16; level k is the split it
  // lies before or after. Repeated calls raise k to n - 1, switch sides, lower it to 0 and switch
  // again; a switch leaves step 0. With n = 3 and k = 0, the range 1 to 3 gives k = 1 and the
  // range 2 to 3.
  int32_t s = *where >> 16;
  int32_t e = *where & 0xFFFF;
  int32_t k = (*obj)->level;
  int32_t n = (*obj)->count;
  *step = 0;
  // A range that spans the split belongs to neither side, so nothing moves.
  if (e > k && s <= k) return false;
  if (e > k) {
    if (k == n - 1) {
      *where = k;
    } else {
      (*obj)->level = static_cast<uint8_t>(k + 1);
      *where = (k + 2) << 16 | n;
      *step = 1;
    }
  } else if (k > 0) {
    (*obj)->level = static_cast<uint8_t>(k - 1);
    *where = k - 1;
    *step = -1;
  } else {
    *where = 0x10000 | n;
  }
  InvalidateSizeUpward(obj);
  return true;
}

bool MovePropWithKids(Obj** theory, int32_t from, int32_t to, bool after, bool asKid,
                      bool inlineMove) {
  Obj** target = SubObj(theory, to);
  int32_t end = PropAndKids(theory, from);
  int32_t len = end - from;
  // A row cannot be moved next to one of its own kids.
  if (to >= from && to < end) {
    oBeep(10);
    return false;
  }
  int32_t targetLevel = (*target)->level;
  int32_t movedLevel = (*SubObj(theory, from))->level;
  // Added to the levels of the kids, which keeps their depth relative to the moved statement: a 2
  // with a kid at 3, made a kid of a 0, becomes 1 with a kid at 2.
  int32_t delta = targetLevel - movedLevel;
  int32_t first = targetLevel;
  if (asKid) {
    ++delta;
    ++first;
  }
  if (inlineMove) {
    // Checked for the whole block before anything changes, so an error leaves the theory as it
    // was.
    for (int32_t i = from; i < end; ++i) {
      if (Locked(SubObj(theory, i))) ErrorNObj(kErrLockedInline, SubObj(theory, i));
    }
  } else {
    // Levels are bytes and 255 marks an inline statement: a deeper outline does not fit.
    bool fits = first <= kMaxOutlineLevel;
    for (int32_t i = from + 1; i < end && fits; ++i) {
      int32_t l = (*SubObj(theory, i))->level;
      if (l != kInlineLevel && (l + delta > kMaxOutlineLevel || l + delta < 0)) fits = false;
    }
    if (!fits) {
      oBeep(10);
      return false;
    }
  }
  if (asKid && !Locked(target)) SetCollapsed(target, false);
  // A new kid or inline statement goes directly behind the target's row, ahead of its present
  // kids.
  int32_t d = after ? PropAndKids(theory, to)
                    : (!asKid && !inlineMove ? to : PropAndInlaws(theory, to));
  for (int32_t k = 0; k < len; ++k) InsertObj(theory, d, nullptr);
  // The empty slots pushed the block along if they went in before it: from 5, d 2 and len 2 put it
  // at 7. The emptied slots are deleted only after the copying, so indexes hold throughout.
  if (d <= from) from += len;
  for (int32_t k = 0; k < len; ++k) {
    Obj** s = TakeObj(theory, from + k);
    int32_t l = (*s)->level;
    if (k == 0) {
      (*s)->level = static_cast<uint8_t>(inlineMove ? kInlineLevel : first);
    } else if (l != kInlineLevel) {
      (*s)->level = static_cast<uint8_t>(inlineMove ? kInlineLevel : l + delta);
    }
    if (inlineMove) SetCollapsed(s, false);
    SetObj(theory, d + k, s);
    InvalidateSizeUpward(s);
  }
  DeleteObj(theory, from, from + len);
  THOOK(DeSizeObj, theory);
  ChangeObjNotebook(theory);
  return true;
}

void OutdentProp(Obj** p) {
  Obj** theory = (*p)->parent;
  int32_t i = (*p)->index;
  int32_t first = FirstProp(theory);
  int32_t L = (*p)->level;
  if (L == kInlineLevel) {
    Obj** r = StartOfRowProp(p);
    // An inline statement leaves the row as the first kid of its start, taking the inline ones
    // after it along.
    MovePropWithKids(theory, i, (*r)->index, false, true, false);
  } else if (L > 0) {
    for (int32_t j = i - 1; j >= first; --j) {
      int32_t l = (*SubObj(theory, j))->level;
      if (l != kInlineLevel && l < L) {
        // Goes behind all the parent's kids, so later siblings stay with the old parent: levels 0,
        // 1, 1 with the second outdented become 0, 1, 0.
        MovePropWithKids(theory, i, j, true, false, false);
        break;
      }
    }
  } else {
    oBeep(10);
  }
}

bool IndentProp(Obj** p) {
  Obj** theory = (*p)->parent;
  int32_t i = (*p)->index;
  int32_t first = FirstProp(theory);
  int32_t L = (*p)->level;
  if (L == kInlineLevel || i <= first) {
    oBeep(10);
    return false;
  }
  Obj** r = StartOfRowProp(SubObj(theory, i - 1));
  int32_t rl = (*r)->level;
  // Already deeper than the row before, so the only step left is to join that row inline.
  if (L >= rl + 1) {
    MovePropWithKids(theory, i, (*r)->index, false, false, true);
  } else if (L < rl) {
    for (int32_t j = i - 1; j >= first; --j) {
      int32_t l = (*SubObj(theory, j))->level;
      if (l == kInlineLevel) continue;
      if (l <= L) break;
      // The row before is deeper, so the statement follows the nearest one at its new level: in 0,
      // 1, 2, 0 the last becomes a 1 behind the 1 and its kid.
      if (l == L + 1) {
        MovePropWithKids(theory, i, j, true, false, false);
        break;
      }
    }
    return true;
  } else {
    MovePropWithKids(theory, i, (*r)->index, false, true, false);
  }
  return false;
}
