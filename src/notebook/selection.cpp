// The selection: the toggle and its overlap rule, saving and restoring whole selections,
// copying a selected part out and putting a new tree back in its place, and the scans that
// flash selectable parts one after the other.
#include "notebook/selection.h"

#include <cstring>

#include "algebra/classes.h"
#include "algebra/definitions.h"
#include "algebra/equiv.h"
#include "core/assertion_log.h"
#include "core/command_codes.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaf_text.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/hilite.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/graph_port.h"
#include "typeset/display.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"

namespace {

// Run positions count from the first real operand, so the slots before FirstSubObj are left out of
// the total.
int32_t Terms(Obj** obj) { return (*obj)->count - FirstSubObj(obj); }

void EndCommentEditing() { NBMAYBE(ZeroComment); }

// True when a is a proper ancestor of b.
bool IsAncestor(Obj** a, Obj** b) {
  // The walk starts at b's parent, so a node never counts as its own ancestor; callers that want
  // equality test it separately.
  for (Obj** p = (*b)->parent; p; p = (*p)->parent)
    if (p == a) return true;
  return false;
}

// True when b is a or lies inside a.
bool IsOrInside(Obj** b, Obj** a) { return b == a || IsAncestor(a, b); }

// True when s is a statement and the statement holding other lies in s's outline range.
bool InOutlineRange(Obj** s, Obj** other) {
  if (!IsProp(s)) return false;
  Obj** theory = (*s)->parent;
  Obj** p = GetObjProp(other);
  // Indexes compare only between statements of the same theory, so anything held elsewhere is out
  // of range.
  if (!theory || !p || (*p)->parent != theory) return false;
  int32_t i = (*s)->index;
  int32_t j = (*p)->index;
  // PropAndKids serves as an exclusive end: with i = 3 and a result of 6, the statements at 3, 4
  // and 5 are in range, s itself included.
  return j >= i && j < PropAndKids(theory, i);
}

// AreNested only asks whether its second argument lies in its first, so both directions are needed
// for overlap.
bool Overlap(Obj** obj, Obj** e) { return AreNested(obj, e) || AreNested(e, obj); }

// Index of the first entry overlapping obj, or -1.
int32_t FindOverlap(Sel* s, Obj** obj) {
  for (int32_t i = 0; s[i].obj; ++i)
    if (Overlap(obj, s[i].obj)) return i;
  return -1;
}

// Each later pair moves down one place and the end pair moves with them, so the array stays
// terminated. With entries A, B and the end, removing 0 leaves B, end, end.
void RemoveAt(Sel* s, int32_t i) {
  for (; s[i].obj; ++i) s[i] = s[i + 1];
}

// Removes the first entry that is obj or lies inside it; false when none.
bool RemoveInside(Sel* s, Obj** obj) {
  for (int32_t i = 0; s[i].obj; ++i)
    if (IsOrInside(s[i].obj, obj)) {
      RemoveAt(s, i);
      return true;
    }
  return false;
}

void Append(Sel* s, Obj** obj, uint32_t where) {
  int32_t n = SelSize(s);
  // oError has to leave the function here. With at most 249 entries present, the end pair below
  // lands at index 250 or lower, the last of a notebook's 251 pairs.
  if (n >= kMaxSelEntries) oError(kErrSelectionFull);
  s[n] = SelEntry{obj, where};
  s[n + 1] = SelEntry{nullptr, 0};
}

// The extra one is the end pair, which has to travel with the entries.
int32_t SelCopySize(Sel* s) { return SelSize(s) + 1; }

// Copies the selection record from into to, with its end pair (not the Copy command CopySel()).
void CopySel(Sel* from, Sel* to) {
  int32_t n = SelCopySize(from);
  // The target needs room for the entries and their end pair; whatever it holds beyond that stays
  // as it was.
  std::memmove(to, from, sizeof(SelEntry) * static_cast<size_t>(n));
}

bool IsNumberKind(uint8_t k) { return KindIn(k, {oKind::Integer, oKind::NumberText, oKind::Real}); }
// For these kinds both independence tests below answer false without asking IsIndependent.
bool NeverIndependent(uint8_t k) { return KindIn(k, {oKind::Symbol, oKind::Unknown, oKind::Wildcard}); }
bool Knowable(Obj** o) { return IsKnowable(o); }

// Puts result where obj stood in its parent (obj already detached or disposed).
struct Place {
  Obj** parent = nullptr;
  int32_t index = -1;
  explicit Place(Obj** obj) {
    // The parent and index are read before TakeObj detaches the node, since put() needs them
    // afterwards. A node without a parent is a root: put() then only hands the result back, and
    // the caller has to store it.
    parent = (*obj)->parent;
    index = (*obj)->index;
    if (parent) TakeObj(parent, index);
  }
  Obj** put(Obj** result) const {
    if (parent) SetObj(parent, index, result);
    return result;
  }
};

Obj** ReplaceWhole(Obj** obj, Obj** tree) {
  // The place has to be recorded before obj is disposed, because it is read from obj itself.
  Place place(obj);
  DisposeObj(obj);
  return place.put(tree);
}

}  // namespace

// ---- construction and reading ------------------------------------------------------------

void ZeroSel(Sel* s) {
  if (s) s[0] = SelEntry{nullptr, 0};
}

// Writes the ending pair too, so that a reused array never keeps stale entries after it.
void SetWholeSel(Sel* s, Obj** obj, uint32_t where) {
  s[0] = SelEntry{obj, where};
  s[1] = SelEntry{nullptr, 0};
}

// The start goes in the high 16 bits and the end in the low 16: characters 2 up to 5 give
// 0x00020005.
void SetStrSel(Sel* s, Obj** obj, int32_t start, int32_t end) {
  SetWholeSel(s, obj, RunCode(start, end));
}

void SetMatSel(Sel* s, Obj** obj, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  // The arguments come row first, while the zone is filled column first.
  oZone z{c1, r1, c2, r2, 0, 0};
  SetWholeSel(s, obj, MatWhole(&z));
}

// Only the first entry is read, and n is the length of its text or term list. A whole selection
// starts at 0 and a caret after the node at n; a run gives its own start, not clamped to n.
int32_t GetSelStart(Sel* s, int32_t n) {
  uint32_t w = s[0].where;
  if (w == kCaretAfter) return n;
  if (!IsRunCode(w)) return 0;
  return RunStart(w);
}

int32_t GetSelEnd(Sel* s, int32_t n) {
  uint32_t w = s[0].where;
  if (w == kWhole || w == kWholeParens || w == kCaretAfter) return n;
  if (w == kCaretBefore) return 0;
  // For a run of 2 to 5 this gives 5, even if n is smaller; callers clamp where it matters.
  return RunEnd(w);
}

// Turns a where code into a block whose right and bottom edges are exclusive. A caret becomes a
// block of no width over all rows, at column 0 or after the last column.
void GetSelMat(Obj** matrix, uint32_t where, oZone* out) {
  int32_t rows = 0, cols = 0;
  GetDimensions(matrix, &rows, &cols);
  *out = oZone{};
  if (where == kWhole || where == kWholeParens) {
    out->right = cols;
    out->bottom = rows;
  } else if (where == kCaretBefore) {
    out->bottom = rows;
  } else if (where == kCaretAfter) {
    out->left = out->right = cols;
    out->bottom = rows;
  } else {
    // One byte for each edge, in the order top, left, bottom, right: 0x01000302 is rows 1 and 2,
    // columns 0 and 1.
    out->top = static_cast<int32_t>((where >> 24) & 0xFF);
    out->left = static_cast<int32_t>((where >> 16) & 0xFF);
    out->bottom = static_cast<int32_t>((where >> 8) & 0xFF);
    out->right = static_cast<int32_t>(where & 0xFF);
  }
}

// The inverse of the byte unpacking in GetSelMat. Each edge gets eight bits, so an edge outside 0
// to 255 would lose its high part.
uint32_t MatWhole(const oZone* z) {
  return (static_cast<uint32_t>(z->top & 0xFF) << 24) | (static_cast<uint32_t>(z->left & 0xFF) << 16) |
         (static_cast<uint32_t>(z->bottom & 0xFF) << 8) | static_cast<uint32_t>(z->right & 0xFF);
}

uint32_t StartWhole(Obj** obj) {
  uint8_t k = (*obj)->type;
  // Zero is the empty run at position 0, used where positions inside the node can be counted;
  // other nodes get a caret code.
  return IsNary(obj) || k == oKind::Symbol || k == oKind::NumberText ? 0 : kCaretBefore;
}

uint32_t EndWhole(Obj** obj) {
  uint8_t k = (*obj)->type;
  // An empty run behind the last term: three terms give RunCode(3, 3).
  if (IsNary(obj)) return RunCode(Terms(obj), Terms(obj));
  if (k == oKind::Symbol || k == oKind::NumberText) {
    int32_t n = static_cast<int32_t>(std::strlen(LeafText(obj)));
    return RunCode(n, n);
  }
  return kCaretAfter;
}

// Counts up to the null object, so the array must have been ended before, by ZeroSel for instance.
int32_t SelSize(const Sel* s) {
  int32_t n = 0;
  while (s[n].obj) ++n;
  return n;
}

int32_t ActiveSelCount() {
  Notebook* nb = WorkingNotebook();
  return nb ? SelSize(nb->sel) : 0;
}

// Entries past the limit are dropped silently, where Append raises an error, and no overlap is
// checked. The target needs room for kMaxSelEntries entries and the end pair.
void SelAppend(Sel* from, Sel* to) {
  int32_t n = SelSize(to);
  for (int32_t i = 0; from[i].obj && n < kMaxSelEntries; ++i) to[n++] = from[i];
  to[n] = SelEntry{nullptr, 0};
}

// Climbs from the first entry, which may itself be the statement. An empty selection and a node
// under no statement both end in the assertion.
Obj** GetSelProp(Sel* s) {
  for (Obj** p = s[0].obj; p; p = (*p)->parent)
    if (IsProp(p)) return p;
  _oAssertionFailure(__FILE__, __LINE__, "GetSelProp detached");
  return nullptr;
}

SelOperand OperandOf(const Sel& entry) {
  Obj** o = entry.obj;
  if (o == nullptr) return SelOperand{nullptr, false, false};
  // A statement without an expression still reports whole as true, so callers have to test expr
  // for null before using it.
  if (IsProp(o)) return SelOperand{IsEquation(o) && (*o)->count >= 1 ? SubObj(o, 0) : nullptr, true, true};
  const uint32_t w = entry.where;
  // A drag across every factor of a product (4y) selects the product itself.
  const bool whole = w == kWhole || w == kWholeParens ||
                     (IsRunCode(w) && IsNary(o) && RunStart(w) <= 0 && RunEnd(w) >= (*o)->count);
  return SelOperand{o, false, whole};
}

// Directional: true when b is a, lies inside a, or belongs to a statement in a's outline range.
bool AreNested(Obj** a, Obj** b) { return a == b || IsAncestor(a, b) || InOutlineRange(a, b); }

// ---- the active selection ------------------------------------------------------------------

void Select(Notebook& nb, Obj** obj, uint32_t where) {
  if (!obj) return;
  EndCommentEditing();
  // An empty selection (every keystroke empties it before its key handler selects) overlaps
  // nothing.
  if (nb.sel[0].obj == nullptr) {
    SetWholeSel(nb.sel, obj, where);
    return;
  }
  int32_t i = FindOverlap(nb.sel, obj);
  if (i >= 0) {
    // The entry found qualifies as lying inside itself, so something is always removed here. The
    // new part is not added, which makes selecting the same part twice a toggle.
    RemoveInside(nb.sel, nb.sel[i].obj);
    return;
  }
  // Reached only when nothing overlaps, which keeps entries added this way apart from each other.
  Append(nb.sel, obj, where);
}

void Select(Obj** obj, uint32_t where) {
  if (Notebook* nb = WorkingNotebook())
    Select(*nb, obj, where);
  else
    _oAssertionFailure(__FILE__, __LINE__, "win");
}

void SelectSmart(Notebook& nb, Obj** obj, uint32_t where) {
  if (!obj) return;
  EndCommentEditing();
  // The existing entry wins, so repeating the call leaves the part selected where Select would
  // toggle it off.
  if (FindOverlap(nb.sel, obj) >= 0) return;
  Append(nb.sel, obj, where);
}

void SelectSmart(Obj** obj, uint32_t where) {
  if (Notebook* nb = WorkingNotebook())
    SelectSmart(*nb, obj, where);
  else
    _oAssertionFailure(__FILE__, __LINE__, "Select_Nowin");
}

// Takes out at most one entry per call, the first that is obj or lies inside it. An entry that
// contains obj stays.
void Unselect(Notebook& nb, Obj** obj) { RemoveInside(nb.sel, obj); }

void Unselect(Obj** obj) {
  if (Notebook* nb = WorkingNotebook())
    Unselect(*nb, obj);
  else
    _oAssertionFailure(__FILE__, __LINE__, "Unselect_nowin");
}

void SelectStr(Notebook& nb, Obj** obj, int32_t start, int32_t end) { Select(nb, obj, RunCode(start, end)); }

void SelectStr(Obj** obj, int32_t start, int32_t end) { Select(obj, RunCode(start, end)); }

void SelectUnk(Notebook& nb, Obj** obj) {
  int32_t first = FirstSubObj(obj);
  // Only direct parts are searched, not blanks deeper down. Without a blank the first part is
  // taken, and a node with no parts selects nothing.
  for (int32_t i = first; i < (*obj)->count; ++i) {
    Obj** c = SubObj(obj, i);
    if (c && IsUnk(c)) {
      Select(nb, c, kWhole);
      return;
    }
  }
  if ((*obj)->count > first) Select(nb, SubObj(obj, first), kWhole);
}

void SelectUnk(Obj** obj) {
  if (Notebook* nb = WorkingNotebook())
    SelectUnk(*nb, obj);
  else
    _oAssertionFailure(__FILE__, __LINE__, "win");
}

void FindAndSelectThis(Obj** obj) {
  // SelectSmart keeps a second match that overlaps an earlier one from toggling it off.
  if (Session.testObj && Equivalent(obj, Session.testObj)) SelectSmart(obj, kWhole);
}

void ZeroTheSel(Notebook& nb, oPane* view) {
  EndCommentEditing();
  // The blink is reset while the entries are still in place; the selection is emptied only
  // afterwards.
  ResetBlink(nb, view);
  ZeroSel(nb.sel);
}

void ZeroTheSel() {
  if (Notebook* nb = WorkingNotebook())
    ZeroTheSel(*nb, WorkingView());
  else
    EndCommentEditing();
}

// The buffer must hold as many pairs as the notebook's selection can, kSelPairs in all.
void SaveSel(Notebook& nb, Sel* s) { CopySel(nb.sel, s); }

void SaveSel(Sel* s) {
  if (Notebook* nb = WorkingNotebook())
    SaveSel(*nb, s);
  else
    ZeroSel(s);
}

void RestoreSel(Notebook& nb, oPane* view, Sel* s) {
  EndCommentEditing();
  ResetBlink(nb, view);
  // Replaces the selection instead of merging into it. The entries are bare handles, so the nodes
  // saved must still exist when they are put back.
  CopySel(s, nb.sel);
}

void RestoreSel(Sel* s) {
  if (Notebook* nb = WorkingNotebook()) RestoreSel(*nb, WorkingView(), s);
}

void RestoreAnySel(Sel* s) { RestoreSel(s); }

// Saves and then empties, so the caller works on a clear selection until RestoreAnySel puts the
// old one back.
void SaveAnySel(Sel* s) {
  SaveSel(s);
  ZeroTheSel();
}

void CheckTheSel() {
  if (!WorkingNotebook()) return;
  // The index advances only when nothing was removed, because a removal moves the next entry into
  // the current place.
  for (int32_t i = 0; WorkingSel()[i].obj;) {
    Obj** o = WorkingSel()[i].obj;
    DeSizeObj(o);
    bool hidden = false;
    // A hidden ancestor hides the node too, so the flag is looked for all the way up to the root.
    for (Obj** p = o; p; p = (*p)->parent) hidden = hidden || ((*p)->flags & kFlagHidden) != 0;
    if (hidden && RemoveInside(WorkingSel(), o)) continue;
    ++i;
  }
}

// ---- copy-out and put-back ------------------------------------------------------------------

bool isindofv(Obj** v, Obj** b) {
  // The recursion goes as deep as the tree, hence the stack check on each call.
  oCheckStack();
  if (!b) return true;
  uint8_t k = (*b)->type;
  if (IsNumberKind(k) || IsD(b)) return true;
  if (NeverIndependent(k)) return false;
  // A knowable node is settled by IsIndependent. Any other compound is independent of v only if
  // all its parts are, and a missing part counts as independent.
  if (Knowable(b)) return IsIndependent(b, v);
  for (int32_t i = FirstSubObj(b); i < (*b)->count; ++i)
    if (!isindofv(v, SubObj(b, i))) return false;
  return true;
}

bool isindofd(Obj** a, Obj** b) {
  oCheckStack();
  if (!a || !b) return true;
  uint8_t ka = (*a)->type;
  // A knowable a is tested against b directly, going through b's parts where needed. The cases
  // after this block take a apart instead.
  if (Knowable(a)) {
    uint8_t kb = (*b)->type;
    if (IsD(b)) return true;
    if (NeverIndependent(kb)) return false;
    if (Knowable(b)) return IsIndependent(b, a);
    if (IsNumberKind(kb) || kb == oKind::Derivative || kb == oKind::Summation) return true;
    for (int32_t i = FirstSubObj(b); i < (*b)->count; ++i)
      if (!isindofv(a, SubObj(b, i))) return false;
    return true;
  }
  // The last factor decides for the whole product: with three factors only the one at index 2 is
  // tested. An empty product counts as dependent.
  if (KindIn(ka, {oKind::Product, oKind::Cross, oKind::Dot})) return (*a)->count > 0 && isindofd(SubObj(a, (*a)->count - 1), b);
  if (IsNumberKind(ka)) return true;
  if (ka == oKind::Derivative || ka == oKind::Summation) return (*a)->count > 0 && isindofd(SubObj(a, 0), b);
  if (NeverIndependent(ka) || (*a)->count <= FirstSubObj(a)) return false;
  for (int32_t i = FirstSubObj(a); i < (*a)->count; ++i) {
    Obj** c = SubObj(a, i);
    // Only parts of operator class matter here; one that depends on b makes the whole of a
    // dependent.
    if (c && GetClass(c) == kClassOperator && !isindofd(c, b)) return false;
  }
  return true;
}

// Cuts the leaf's text to the run and takes over the leaf: "velocity" with the run 2 to 5 becomes
// "loc". An empty run disposes the leaf and returns null, so callers must go on with the result
// and not with the old handle.
Obj** Trim(Obj** leaf, uint32_t where) {
  const char* text = LeafText(leaf);
  int32_t n = static_cast<int32_t>(std::strlen(text));
  int32_t start = where < 65536u ? 0 : static_cast<int32_t>(where >> 16);
  int32_t end = RunEnd(where);
  if (start > n) start = n;
  if (end > n) end = n;
  if (start >= end) {
    DisposeObj(leaf);
    return nullptr;
  }
  // The source pointer lies within the leaf's own text, so SetLeafText has to accept that.
  SetLeafText(leaf, text + start, static_cast<size_t>(end - start));
  return leaf;
}

// Returns a new tree and leaves obj in place; a caret gives null. With forManipulation set, a leaf
// is copied whole even if only some of its characters are selected.
Obj** ExtrSel(Obj** obj, uint32_t where, uint8_t forManipulation) {
  if (where == kWhole || where == kWholeParens) return DupObj(obj);
  if (where == kCaretBefore || where == kCaretAfter) return nullptr;
  uint8_t k = (*obj)->type;
  if (IsNary(obj)) {
    int32_t n = Terms(obj);
    int32_t start = RunStart(where), end = RunEnd(where);
    // Taking factors out from in front of others is allowed only if the operators among them do
    // not act on what follows. For a run 0 to 2 of four factors, operators at 0 and 1 are tested
    // against 2 and 3; a run reaching the end needs no test.
    if (forManipulation && k == oKind::Product && end < n) {
      int32_t s = start < 0 ? 0 : (start > n ? n : start);
      int32_t e = end > n ? n : end;
      for (int32_t i = s; i < e; ++i) {
        Obj** f = SubObj(obj, i);
        if (GetClass(f) != kClassOperator) continue;
        for (int32_t j = e; j < n; ++j)
          if (!isindofd(f, SubObj(obj, j))) oError(kErrDependentFactor);
      }
    }
    return ExtrObj(obj, start, end);
  }
  switch (static_cast<oKind>(k)) {
    case oKind::Symbol:
    case oKind::NumberText: {
      Obj** c = DupObj(obj);
      return forManipulation ? c : Trim(c, where);
    }
    case oKind::Integer: {
      Obj** c = DupObj(obj);
      if (forManipulation) return c;
      // The number has to become text before Trim can cut characters from it.
      DecodeInt(c);
      return Trim(c, where);
    }
    case oKind::Real: {
      Obj** c = DupObj(obj);
      int32_t w = static_cast<int32_t>(where);
      // The run is passed by pointer, and Trim uses the value DecodeReal leaves there.
      DecodeReal(c, &w);
      return forManipulation ? c : Trim(c, static_cast<uint32_t>(w));
    }
    case oKind::VarRef: {
      Obj** c = DupObj(obj);
      if (forManipulation) return c;
      DecodeVar(c);
      c = Trim(c, where);
      // Turns the trimmed name back into an encoded variable; Trim returns null when nothing was
      // left.
      if (c) EncodeVar(c);
      return c;
    }
    case oKind::Matrix:
      return NBHOOK(ExtrMatrix, obj, where);
    default:
      return DupObj(obj);
  }
}

// Returns the node that now stands in obj's place. Callers must use that result, since obj may
// have been disposed or become a factor of a new product.
Obj** InsertSel(Obj** obj, uint32_t where, Obj** tree) {
  if (where == kWhole || where == kWholeParens) return ReplaceWhole(obj, tree);
  if (where == kCaretBefore || where == kCaretAfter) {
    // obj leaves its parent first, so that it can become a factor; the side of the caret sets the
    // order of the product.
    Place place(obj);
    return place.put(where == kCaretBefore ? nTimes(tree, obj) : nTimes(obj, tree));
  }
  if ((*obj)->type == oKind::Matrix) {
    int32_t rows = 0, cols = 0;
    GetDimensions(obj, &rows, &cols);
    oZone z;
    GetSelMat(obj, where, &z);
    // A block covering every cell replaces the matrix itself, so the tree is not put inside a
    // matrix.
    if (z.left == 0 && z.top == 0 && z.right == cols && z.bottom == rows) return ReplaceWhole(obj, tree);
    NBHOOK(InsertMatrix, obj, where, tree);
    return obj;
  }
  if (IsNary(obj)) {
    int32_t n = Terms(obj);
    int32_t start = RunStart(where), end = RunEnd(where);
    // A run over all terms replaces the node, which avoids leaving a sum or product that holds
    // only the new tree.
    if (start <= 0 && end >= n) return ReplaceWhole(obj, tree);
    if (start > n) start = n;
    // The deletion keeps start valid as the insertion point: in a+b+c+d the run 1 to 3 removes b
    // and c, and the tree goes in between a and d.
    DeleteObj(obj, start, end);
    InsertObj(obj, start, tree);
    return obj;
  }
  // Any other node is replaced entirely, even if the code names only a run of its characters.
  return ReplaceWhole(obj, tree);
}

// ---- the scans ----------------------------------------------------------------------------

namespace {

constexpr int32_t kSecond = 60;  // ticks

// Flashes obj; true when the user clicked or typed during the flash (obj stays selected).
bool Flash(Obj** obj) {
  // The highlight goes off before the entries change and comes back on after, so it is taken off
  // with the same entries it was drawn for.
  HiliteSel(0);
  Select(obj, kWhole);
  HiliteSel(1);
  if (NotebookHooks().oBePatient) NotebookHooks().oBePatient(kSecond);
  if (NotebookHooks().oUserAnxious && NotebookHooks().oUserAnxious()) return true;
  HiliteSel(0);
  Unselect(obj);
  HiliteSel(1);
  if (NotebookHooks().oBePatient) NotebookHooks().oBePatient(kSecond);
  return false;
}

}  // namespace

void ScanSelection(Sel* s, int32_t code) {
  Notebook* nb = WorkingNotebook();
  if (!nb) return;
  Obj** remembered = nullptr;
  if (s && s[0].obj) {
    remembered = s[0].obj;
    HiliteSel(0);
    // Select toggles, so it may take the remembered part out or add it; the Unselect after it
    // clears it in the second case. The scan thus starts with that part unselected.
    Select(remembered, kWhole);
    Unselect(remembered);
    HiliteSel(1);
  }
  if (code == kCmdScanStatements) {
    Obj** m = MainTheory;
    for (int32_t i = FirstProp(m); i < (*m)->count; ++i) {
      Obj** p = SubObj(m, i);
      if (!p || ((*p)->flags & kFlagHidden)) continue;
      // An interrupted scan stops with the statement still selected and highlighted.
      if (Flash(p)) return;
    }
  } else if (code == kCmdScanLines) {
    Obj** m = MainTheory;
    // The lines are drawn in, and hit-tested on, the view the command came from.
    DrawContext& dc = ViewContext(*nb, WorkingView());
    SettWhere(dc, m);
    // A copy is needed because SettWhere overwrites dc.tWhere for each part hit below.
    oZone z = dc.tWhere;
    for (int32_t v = z.top; v < z.bottom;) {
      if (dc.DrawPort) {
        oColor red{255, 0, 0, 255};
        dc.DrawPort->startDeluxeLine(dc.dOne, &red, kLineSolid, 0);
        dc.DrawPort->moveTo(z.left, v);
        dc.DrawPort->lineTo(z.right, v);
        dc.DrawPort->endLine();
      }
      Obj** hit = nullptr;
      // Tries the row from left to right and stops at the first point that hits something
      // selectable.
      for (int32_t h = z.left; h < z.right && !hit; ++h) hit = NBHOOK(ClickSel, dc, oPoint{h, v});
      if (!hit) {
        ++v;
        continue;
      }
      SettWhere(dc, hit);
      int32_t below = dc.tWhere.bottom + 11;
      if (Flash(hit)) {
        ++v;
        continue;
      }
      // Skips past the part just flashed but always moves down at least one row: from v = 40 a
      // bottom of 60 leads to 71, while a bottom of 20 leads to 41.
      v = below > v ? below : v + 1;
    }
  } else if (code == kCmdScanParts && remembered) {
    // Only the direct parts of the remembered node are flashed, not what lies inside them.
    for (int32_t i = FirstSubObj(remembered); i < (*remembered)->count; ++i) {
      Obj** c = SubObj(remembered, i);
      if (!c || ((*c)->flags & kFlagHidden)) continue;
      if (Flash(c)) return;
    }
  }
}
