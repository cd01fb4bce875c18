// Row and kid arithmetic of theories, and the outline commands.
#include "expr/rows.h"

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"

#include <algorithm>
#include <vector>

namespace {
uint8_t LevelAt(Obj** theory, int32_t i) { return (*SubObj(theory, i))->level; }
}  // namespace

int32_t PropAndInlaws(Obj** theory, int32_t i) {
  int32_t n = (*theory)->count;
  int32_t j = i + 1;
  while (j < n && LevelAt(theory, j) == kInlineLevel) ++j;
  return j < n ? j : n;
}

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
  int32_t start = i;
  while (start > first && LevelAt(theory, start) == kInlineLevel) --start;
  if ((*SubObj(theory, start))->flags & kFlagCollapsed) return PropAndKids(theory, start);
  return PropAndInlaws(theory, start);
}

// ---- outline commands ----

uint8_t collapseThem = 0;
uint8_t ignoreExprs = 0;

namespace {
void InvalidateSize(Obj** obj) {
  for (; obj; obj = (*obj)->parent) (*obj)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
}

bool HasKids(Obj** p) {
  Obj** theory = (*p)->parent;
  if (theory == nullptr) return false;
  return PropAndKids(theory, (*p)->index) > PropAndInlaws(theory, (*p)->index);
}

void SetCollapsed(Obj** obj, bool on) {
  if (on) {
    (*obj)->flags |= kFlagCollapsed;
  } else {
    (*obj)->flags &= static_cast<uint8_t>(~kFlagCollapsed);
  }
}

bool Locked(Obj** p) { return ((*p)->flags & kFlagLocked) != 0; }

// A statement was collapsed or expanded: redraw it and re-size what follows its row.
void RedisplayRow(Obj** p) {
  THOOK(DeDrawObj, p);
  Obj** theory = (*p)->parent;
  int32_t next = PropAndInlaws(theory, (*p)->index);
  THOOK(DeSizeObj, next < (*theory)->count ? SubObj(theory, next) : p);
}

void Reselect(Obj** p) {
  THOOK(ClearSelection);
  THOOK(SelectObj, p);
  InvalidateSize(p);
  THOOK(DeSizeObj, p);
  ChangeObjNotebook(p);
}
}  // namespace

Obj** ExposeThis(Obj** obj) {
  if (obj == nullptr) return nullptr;
  Obj** p = GetObjProp(obj);
  for (Obj** n = obj; n && n != p; n = (*n)->parent) {
    if ((*n)->flags & kFlagCollapsed) {
      SetCollapsed(n, false);
      InvalidateSize(n);
    }
  }
  Obj** result = p;
  for (Obj** cur = p; cur && (*cur)->parent && IsTheory((*cur)->parent); cur = (*cur)->parent) {
    Obj** theory = (*cur)->parent;
    int32_t threshold = (*cur)->level;
    for (int32_t j = (*cur)->index - 1; j >= FirstProp(theory); --j) {
      Obj** s = SubObj(theory, j);
      if (s == nullptr || (*s)->level >= threshold) continue;
      if ((*s)->flags & kFlagCollapsed) {
        if (Locked(s)) {
          result = s;
        } else {
          SetCollapsed(s, false);
          InvalidateSize(s);
        }
      }
      threshold = (*s)->level;
    }
  }
  THOOK(DeSizeObj, obj);
  THOOK(ScrollToSelection);
  return result;
}

void ExposeAndSelectThis(Obj** obj) {
  Obj** shown = ExposeThis(obj);
  if (shown && THOOK(HasActiveNotebook)) {
    THOOK(ClearSelection);
    THOOK(SelectObj, shown);
  }
}

void CollapseObj(Obj** obj, void*) {
  oTakeABreath();
  if (!IsProp(obj)) {
    if (!ignoreExprs) SetCollapsed(obj, collapseThem != 0);
    return;
  }
  if (Locked(obj) || (*obj)->parent == nullptr) return;
  SetCollapsed(obj, collapseThem != 0 && HasKids(obj));
}

void nothing(Obj**, void*) {}

void DoCollapseAll(int32_t collapse) {
  if (!THOOK(HasActiveNotebook) || MainTheory == nullptr) return;
  collapseThem = ignoreExprs = collapse ? 1 : 0;
  THOOK(Highlight, false);
  TravObj(MainTheory, CollapseObj, nothing);
  THOOK(DeSizeNotebook);
  THOOK(Highlight, true);
  THOOK(SizeTheoryAtZero, MainTheory);
  THOOK(ScrollToSelection);
  ChangeObjNotebook(MainTheory);
  if (collapse) THOOK(ClearSelection);
}

namespace {
// Expanding a collapsed sum or product inside which the selection lies shows one term more or
// fewer; returns false when the ordinary expansion applies.
bool StepCollapsedTerms(Obj** obj, int32_t entry) {
  int32_t where = THOOK(SelRange, entry);
  int32_t s = where >> 16;
  int32_t e = where & 0xFFFF;
  int32_t k = (*obj)->level;
  int32_t n = (*obj)->count;
  int32_t step = 0;
  if (e > k && s <= k) return false;
  if (e > k) {
    if (k == n - 1) {
      THOOK(SetSelRange, entry, k);
    } else {
      (*obj)->level = static_cast<uint8_t>(k + 1);
      THOOK(SetSelRange, entry, (k + 2) << 16 | n);
      step = 1;
    }
  } else if (k > 0) {
    (*obj)->level = static_cast<uint8_t>(k - 1);
    THOOK(SetSelRange, entry, k - 1);
    step = -1;
  } else {
    THOOK(SetSelRange, entry, 0x10000 | n);
  }
  InvalidateSize(obj);
  if (step != 0) {
    int32_t kk = (*obj)->level;
    oZone z = THOOK(AbsZone, obj);
    int32_t margin = 2 * THOOK(FontSize, (*obj)->flags2 >> 2 & 3);
    if (kk != 0) z.left += margin;
    if (kk < n - 1) z.right -= margin;
    int32_t quarter = (z.right - z.left) / 4;
    for (int32_t i = 0; i < 4; ++i) THOOK(ScrollBy, step > 0 ? -quarter : quarter);
  }
  THOOK(DeSizeObj, obj);
  return true;
}
}  // namespace

void DoCollapse(int32_t collapse) {
  if (!THOOK(HasActiveNotebook)) return;
  int32_t n = THOOK(SelCount);
  if (n == 0) oError(kErrNothingSelected);
  collapseThem = collapse ? 1 : 0;
  ignoreExprs = 0;
  Obj** last = nullptr;
  for (int32_t entry = 0; entry < n; ++entry) {
    Obj** obj = THOOK(SelObj, entry);
    if (obj == nullptr) continue;
    last = obj;
    uint8_t t = (*obj)->type;
    if (!collapse && (t == '+' || t == '*') && ((*obj)->flags & kFlagCollapsed) &&
        StepCollapsedTerms(obj, entry)) {
      continue;
    }
    if (IsProp(obj)) {
      if (Locked(obj) || (*obj)->parent == nullptr) continue;
      SetCollapsed(obj, collapseThem != 0 && HasKids(obj));
      RedisplayRow(obj);
    } else {
      SetCollapsed(obj, collapseThem != 0);
      InvalidateSize(obj);
      THOOK(DeSizeObj, obj);
    }
  }
  THOOK(Highlight, true);
  ChangeObjNotebook(last);
  THOOK(ScrollToSelection);
}

bool DoOutline() {
  bool result = false;
  THOOK(Highlight, false);
  int32_t n = THOOK(SelCount);
  for (int32_t entry = 0; entry < n; ++entry) {
    Obj** p = THOOK(SelObj, entry);
    if (p == nullptr || !IsProp(p) || (*p)->parent == nullptr || Locked(p)) continue;
    if (HasKids(p)) {
      (*p)->flags ^= kFlagCollapsed;
      RedisplayRow(p);
      ChangeObjNotebook(p);
      result = true;
    } else {
      SetCollapsed(p, false);
    }
  }
  THOOK(Highlight, true);
  THOOK(ScrollToSelection);
  return result;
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
  int32_t delta = targetLevel - movedLevel;
  int32_t first = targetLevel;
  if (asKid) {
    ++delta;
    ++first;
  }
  if (inlineMove) {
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
  int32_t d = after ? PropAndKids(theory, to)
                    : (!asKid && !inlineMove ? to : PropAndInlaws(theory, to));
  for (int32_t k = 0; k < len; ++k) InsertObj(theory, d, nullptr);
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
    InvalidateSize(s);
  }
  DeleteObj(theory, from, from + len);
  THOOK(DeSizeObj, theory);
  ChangeObjNotebook(theory);
  return true;
}

namespace {
bool InZone(const oZone& z, oPoint p) {
  return z.right > z.left && z.bottom > z.top && p.h >= z.left && p.h < z.right && p.v >= z.top &&
         p.v < z.bottom;
}
bool Overlap(const oZone& a, const oZone& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
}  // namespace

bool TryOutline(oPoint point, bool doit) {
  int32_t n = THOOK(SelCount);
  if (n == 0) return false;
  std::vector<Obj**> props;
  Obj** theory = nullptr;
  for (int32_t e = 0; e < n; ++e) {
    Obj** p = THOOK(SelObj, e);
    if (p == nullptr || !IsProp(p) || (*p)->parent == nullptr) return false;
    if (theory != nullptr && (*p)->parent != theory) return false;
    theory = (*p)->parent;
    props.push_back(p);
  }
  if (!IsTheory(theory) || (*theory)->count <= FirstProp(theory)) return false;
  Obj** fs = props[0];
  int32_t icon = THOOK(dIconSize);
  int32_t half = THOOK(dIconHalf);
  Obj** target = nullptr;
  int32_t mode = 0;  // 1 after, 2 kid, 3 inline
  oZone hit{};
  oZone square{};
  int32_t count = (*theory)->count;
  for (int32_t i = FirstProp(theory); i < count && target == nullptr;) {
    Obj** s = SubObj(theory, i);
    if (((*s)->flags & kFlagHidden) || std::find(props.begin(), props.end(), s) != props.end()) {
      ++i;
      continue;
    }
    // Rows that move with a selected statement (its kids) are no drop targets.
    bool moving = false;
    for (Obj** p : props) {
      moving = moving || (i > (*p)->index && i < PropAndKids(theory, (*p)->index));
    }
    if (moving) {
      ++i;
      continue;
    }
    int32_t next = ((*s)->flags & kFlagCollapsed) ? PropAndKids(theory, i) : PropAndInlaws(theory, i);
    bool inlineRow = (*s)->level == kInlineLevel;
    oZone z = THOOK(AbsZone, s);
    oZone inZ{z.right - 4, z.top, z.right + 28, z.bottom, 0, 0};
    if ((*fs)->level == kInlineLevel && StartOfRowProp(fs) == s) inZ = oZone{};
    oZone kidZ{z.left + icon, z.bottom - half, z.left + 48, z.bottom + half, 0, 0};
    if (inlineRow || ((*fs)->level == (*s)->level + 1 && (*fs)->index == PropAndInlaws(theory, i))) {
      kidZ = oZone{};
    }
    int32_t f = PropAndKids(theory, i);
    int32_t t = f < count ? THOOK(AbsZone, SubObj(theory, f)).top : THOOK(AbsZone, theory).bottom;
    oZone afterZ{z.left, t - half, z.left + icon, t + half, 0, 0};
    if (inlineRow || (f < count && SubObj(theory, f) == fs && (*fs)->level == (*s)->level)) {
      afterZ = oZone{};
    }
    if (InZone(afterZ, point)) {
      mode = 1;
      hit = afterZ;
    } else if (InZone(kidZ, point)) {
      mode = 2;
      hit = kidZ;
    } else if (InZone(inZ, point)) {
      mode = 3;
      hit = inZ;
    }
    if (mode != 0) {
      target = s;
      square = oZone{z.left, z.bottom - half, z.left + icon, z.bottom + half, 0, 0};
    }
    i = next;
  }
  if (target == nullptr) return false;
  if (!doit) {
    bool skipSquare = mode == 1 && Overlap(square, hit);
    THOOK(ManHiliteRegion, hit, skipSquare ? nullptr : &square);
    return true;
  }
  for (size_t k = props.size(); k-- > 0;) {
    MovePropWithKids(theory, (*props[k])->index, (*target)->index, mode == 1, mode == 2, mode == 3);
  }
  THOOK(ClearSelection);
  for (Obj** p : props) THOOK(SelectObj, p);
  return true;
}

namespace {
enum class Indent { Left, Right, RightRecurse };

void DoIndent(int32_t entry, Indent how) {
  Obj** p = GetObjProp(THOOK(SelObj, entry));
  if (p == nullptr || (*p)->parent == nullptr) return;
  Obj** theory = (*p)->parent;
  int32_t i = (*p)->index;
  int32_t first = FirstProp(theory);
  if (how != Indent::RightRecurse && i <= first) {
    Reselect(p);
    return;
  }
  int32_t L = (*p)->level;
  if (how == Indent::Left) {
    if (L == kInlineLevel) {
      Obj** r = StartOfRowProp(p);
      MovePropWithKids(theory, i, (*r)->index, false, true, false);
    } else if (L > 0) {
      for (int32_t j = i - 1; j >= first; --j) {
        int32_t l = (*SubObj(theory, j))->level;
        if (l != kInlineLevel && l < L) {
          MovePropWithKids(theory, i, j, true, false, false);
          break;
        }
      }
    } else {
      oBeep(10);
    }
    Reselect(p);
    return;
  }
  if (L == kInlineLevel || i <= first) {
    oBeep(10);
    if (how == Indent::Right) Reselect(p);
    return;
  }
  Obj** r = StartOfRowProp(SubObj(theory, i - 1));
  int32_t rl = (*r)->level;
  if (L >= rl + 1) {
    MovePropWithKids(theory, i, (*r)->index, false, false, true);
  } else if (L < rl) {
    for (int32_t j = i - 1; j >= first; --j) {
      int32_t l = (*SubObj(theory, j))->level;
      if (l == kInlineLevel) continue;
      if (l <= L) break;
      if (l == L + 1) {
        MovePropWithKids(theory, i, j, true, false, false);
        break;
      }
    }
    if (how == Indent::Right) ExposeThis(p);
  } else {
    MovePropWithKids(theory, i, (*r)->index, false, true, false);
  }
  if (how == Indent::Right) Reselect(p);
}
}  // namespace

void IndentLeft(int32_t entry) { DoIndent(entry, Indent::Left); }
void IndentRight(int32_t entry) { DoIndent(entry, Indent::Right); }
void IndentRightRecurse(int32_t entry) { DoIndent(entry, Indent::RightRecurse); }
