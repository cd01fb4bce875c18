// Editing statement trees by key.
#include "notebook/key_edit.h"

#include <cstring>

#include "algebra/conclusions.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaf_text.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "notebook/commands.h"
#include "notebook/file_read.h"
#include "core/input_streams.h"
#include "notebook/hilite.h"
#include "notebook/key_handlers.h"
#include "notebook/new_leaves.h"
#include "notebook/notebook.h"
#include "notebook/notebook_hooks.h"
#include "notebook/owed_layout.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "numeric/value_stack.h"
#include "platform/app_hooks.h"
#include "platform/host/host.h"
#include "typeset/invalidate.h"
#include "typeset/size_draw.h"

// ---- character classes ---------------------------------------------------------------------

namespace {

// Both ends of a range are included, so a single code has from equal to to.
struct ClassRange {
  uint8_t from, to, cls;
};
// Class 1 goes into names, 2 into numbers and 3 is applied as an operator, as IsSymbolicChar,
// IsNumericChar and MatrixKey use them. A code in no range keeps class 0.
constexpr ClassRange kClassRanges[] = {
    {0x27, 0x27, 1}, {0x41, 0x5A, 1}, {0x61, 0x7A, 1}, {0x80, 0x86, 1}, {0x8C, 0x8D, 1},
    {0xA0, 0xA1, 1}, {0xA7, 0xA9, 1}, {0xB0, 0xB0, 1}, {0xB4, 0xBA, 1}, {0xBD, 0xBD, 1},
    {0xC0, 0xC7, 1}, {0xCE, 0xCF, 1}, {0xD4, 0xD4, 1}, {0xD7, 0xD8, 1}, {0xE3, 0xE5, 1},
    {0xE7, 0xE7, 1}, {0xE9, 0xF8, 1}, {0xFA, 0xFD, 1}, {0x30, 0x39, 2}, {0x21, 0x21, 3},
    {0x23, 0x24, 3}, {0x28, 0x28, 3}, {0x2A, 0x2F, 3}, {0x3B, 0x3E, 3}, {0x40, 0x40, 3},
    {0x5B, 0x5C, 3}, {0x5E, 0x5F, 3}, {0x7B, 0x7C, 3}, {0xA2, 0xA6, 3}, {0xAD, 0xAD, 3},
    {0xB2, 0xB3, 3}, {0xD0, 0xD3, 3}, {0x29, 0x29, 5}, {0x5D, 0x5D, 5}, {0x7D, 0x7D, 5},
};

struct CharMap {
  uint8_t map[256] = {};
  constexpr CharMap() {
    for (const ClassRange& r : kClassRanges)
      for (int32_t c = r.from; c <= r.to; ++c) map[c] = r.cls;
  }
};
constexpr CharMap kCharMap{};

}  // namespace

// Each ROW lists eight entries, so the 32 rows fill all 256. The values are compile-time
// constants, so the table is ready before any run-time initializer can read it.
const uint8_t keycharmap[256] = {
#define ROW(b) kCharMap.map[b], kCharMap.map[b + 1], kCharMap.map[b + 2], kCharMap.map[b + 3], \
               kCharMap.map[b + 4], kCharMap.map[b + 5], kCharMap.map[b + 6], kCharMap.map[b + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

bool IsSymbolicChar(char c) {
  // A signed byte: codes from 0x80 up are negative and never of class 1 here.
  int32_t v = static_cast<signed char>(c);
  return v >= 0 && keycharmap[v] == 1;
}
// Leaves the decision to CharClass instead of refusing codes from 0x80 up as the char overload
// does, so the type of the argument can change the answer.
bool IsSymbolicChar(int32_t code) { return CharClass(code) == 1; }
bool IsNumericChar(int32_t code) { return CharClass(code) == 2; }

// ---- seeds ---------------------------------------------------------------------------------

namespace {
// Keeps a seed that lies within 0 to 1 in that range: 0.9 stirred with 51 adds 0.2, and 1.1 wraps
// to 0.1. The sixteen seeds are stirred in turn.
void Stir(uint8_t b) {
  double& s = Session.seeds[Session.whichseed];
  s += b / 255.0;
  if (s > 1.0) s -= 1.0;
  Session.whichseed = (Session.whichseed + 1) % 16;
}
}  // namespace

void oSnoopKeystrokes(int32_t key) { Stir(static_cast<uint8_t>(key & 0xFF)); }
void oSnoopMouse(int32_t h, int32_t v) {
  Stir(static_cast<uint8_t>(h & 0xFF));
  Stir(static_cast<uint8_t>(v & 0xFF));
}
void InitRandomSeed() {
  // Sixteen stirs touch each seed once and leave whichseed where it was.
  for (int32_t i = 0; i < 16; ++i) Stir(static_cast<uint8_t>(oHost().tickCount() & 0xFF));
}
void FillSeedSnoops(oAppHooks& hooks) {
  hooks.snoopKeystrokes = [](uint32_t key) { oSnoopKeystrokes(static_cast<int32_t>(key & 0xFFFFu)); };
  hooks.snoopMouse = [](oPoint where) { oSnoopMouse(where.h, where.v); };
}

void ResetRandomSeeds() {
  std::memcpy(Session.seeds, kStartSeeds, sizeof Session.seeds);
  // The position is reset with the seeds; otherwise the same keystrokes would stir different seeds
  // and the sequence would not repeat.
  Session.whichseed = 0;
}

// ---- hooks ---------------------------------------------------------------------------------

oKeyEditHooks& KeyEditHooks() {
  static oKeyEditHooks hooks;
  return hooks;
}
void ResetKeyEditHooks() { KeyEditHooks() = oKeyEditHooks{}; }

namespace {
template <class F, class... A>
auto CallHook(const F& hook, A&&... args) {
  // An empty hook raises an error instead of being skipped, so an edit that relies on it stops
  // before the code after the call runs.
  if (!hook) oError(kErrUnimplemented);
  return hook(std::forward<A>(args)...);
}

// A leaf's text is a few characters at most, far too short to be worth a library call.
int32_t TextLength(Obj** leaf) {
  const char* text = LeafText(leaf);
  // The scan is bounded by the size of the leaf's text, so the result is at most kLeafTextSize -
  // 1.
  int32_t n = 0;
  while (n < kLeafTextSize - 1 && text[n] != 0) ++n;
  return n;
}

bool IsNaryKind(uint8_t k) { return KindIn(k, {oKind::Product, oKind::Sum, oKind::OldList}); }

// The node reached from the selection that stands for "the whole": parentheses are looked
// through.
Obj** OutOfParens(Obj** obj) {
  if (obj && (*obj)->type == oKind::Parens && (*obj)->parent) return (*obj)->parent;
  return obj;
}
Obj** IntoParens(Obj** obj) {
  if (obj && (*obj)->type == oKind::Parens && (*obj)->count > FirstSubObj(obj)) return SubObj(obj, FirstSubObj(obj));
  return obj;
}

void SelectChild(Obj** child) {
  // The hidden flag is tested on the child itself, before IntoParens steps past a pair of
  // parentheses to what they hold.
  if (child == nullptr || ((*child)->flags & kFlagHidden)) return;
  Select(IntoParens(child), kWhole);
}

// Compares handles and never looks inside target, so it can be asked about a node that has already
// left the tree. The price is a walk over the whole subtree when target is not there.
bool Reachable(Obj** root, Obj** target) {
  oCheckStack();
  if (root == nullptr) return false;
  if (root == target) return true;
  for (int32_t i = FirstSubObj(root); i < (*root)->count; ++i) {
    if (Reachable(SubObj(root, i), target)) return true;
  }
  return false;
}
}  // namespace

// The dimensions share one word, rows in the upper 16 bits and columns in the lower: 0x00020003 is
// 2 rows by 3 columns.
int32_t MatRows(Obj** m) { return MatrixDimsWord(m) >> 16; }
int32_t MatCols(Obj** m) { return MatrixDimsWord(m) & 0xFFFF; }

// ---- the edit bracket ----------------------------------------------------------------------

void PreserveConclusion(Obj** obj) {
  // Safe to repeat within one edit: after the first call obj lies in the copy, whose type is 'A',
  // so the type test below returns at once. ForeModify followed by KChangeObj relies on this.
  if (obj == nullptr || IsUnk(obj) || IsProp(obj)) return;
  Obj** concl = GetObjProp(obj);
  if (concl == nullptr || (*concl)->type != oKind::Conclusion || ApplyMode() != 0) return;
  Obj** copy = DupObj(concl);
  InsertProp(copy, concl);
  // Undo takes the copy away again, with the edit journalled after this, so the notebook is
  // left with the conclusion alone, as it was.
  if (Session.FromKeyboard) UndoSavePropIns(copy);
  // The conclusion keeps the unchanged expression; the copy gets the one about to be edited.
  Obj** edited = TakeObj0(concl);
  Obj** unchanged = TakeObj0(copy);
  SetObj0(concl, unchanged);
  // The original nodes go into the copy and the duplicates into the conclusion, so obj and the
  // selections that point into it stay valid and now belong to the new assumption.
  SetObj0(copy, edited);
  if (ExprHooks().DeFrockConclusion) ExprHooks().DeFrockConclusion(copy);
  // An assumption depends on nothing: the copy's dependency list would otherwise outlive it,
  // since disposing an assumption does not look for one.
  Obj** deps = EqData(copy)->contingencies;
  EqData(copy)->contingencies = nullptr;
  NoteDerivationChange();
  if (deps) _DisposeObjHandle(deps);
  KindRecord<EquationData>(copy)->flags &= static_cast<uint8_t>(~kEquationDefinition);
  (*copy)->type = 'A';
  LiteDeSize(SubObj(concl, 0));
  ChangeNotebook();
}

namespace {
// What is journalled is the slot, parent and index, so a node without a parent is passed over.
void Journal(Obj** obj) {
  if (Session.FromKeyboard && (*obj)->parent) UndoSave((*obj)->parent, (*obj)->index);
}
void Announce(Obj** obj) {
  ChangeNotebook();
  ChangeObj(obj);
}
}  // namespace

void ForeModify(Obj** obj) {
  // Must run before the tree is changed: PreserveConclusion duplicates the expression as it
  // stands, and the journal has to see the slot with its old content. KChangeObj follows once the
  // change is made.
  if (Session.FromFile) return;
  PreserveConclusion(obj);
  Journal(obj);
}

void KChangeObj(Obj** obj) {
  // While a file is read there is nothing to preserve, journal or redraw. Typed edits take the
  // full path below, with layout done at once or owed, and other edits are announced and only
  // marked for new sizes.
  if (Session.FromFile) {
    oTakeABreath();
    return;
  }
  if (Session.FromKeyboard) {
    PreserveConclusion(obj);
    Journal(obj);
    Announce(obj);
    if (Session.LayoutWaitsIn != nullptr) OweLayout(*Session.LayoutWaitsIn, obj);
    else DeSizeNDraw(obj);
    return;
  }
  Announce(obj);
  LiteDeSize(obj);
  oTakeABreath();
}

// Unlike KChangeObj this ignores where the edit came from: it neither splits a conclusion nor
// journals, and it redraws at once.
void PChangeObj(Obj** obj) {
  Announce(obj);
  DeSizeNDraw(obj);
}

// ---- selection steps -----------------------------------------------------------------------

bool WentAway(Sel* pair) {
  if (pair->obj == nullptr) return true;
  return !Reachable(MainTheory, pair->obj);
}

// The selection ends at its first null entry, so clearing the first entry that went away also
// drops those after it, even if their nodes are still in the tree.
void CleanseSelection() {
  for (int32_t i = 0; WorkingSel()[i].obj; ++i) {
    if (WentAway(&WorkingSel()[i])) {
      WorkingSel()[i].obj = nullptr;
      WorkingSel()[i].where = 0;
      return;
    }
  }
}

void SelOut(Sel* pair) {
  Obj** obj = pair->obj;
  uint32_t w = pair->where;
  uint8_t k = (*obj)->type;
  bool whole = w == kWhole || w == kWholeParens;
  // A run over everything counts as the whole: in the name abc the run 0 to 3 goes on to the
  // parent, while 0 to 2 first widens to the full name.
  if (!whole && IsRunCode(w)) {
    if ((k == oKind::Symbol || k == oKind::NumberText) && RunStart(w) == 0 && RunEnd(w) >= TextLength(obj)) whole = true;
    if (IsNaryKind(k) && RunStart(w) == 0 && RunEnd(w) >= (*obj)->count) whole = true;
  }
  // The climb stops at a statement directly under the main theory, so the main theory itself does
  // not become selected.
  if (whole && (*obj)->parent && (*(*obj)->parent)->type != oKind::MainTheory) obj = (*obj)->parent;
  obj = OutOfParens(obj);
  Select(obj, kWholeParens);
}

bool SelInStays(const Sel& pair) {
  Obj** obj = pair.obj;
  if (obj == nullptr || (*obj)->type == oKind::Comment) return false;
  // A collapsed part on the way up is opened to show what is selected.
  for (Obj** n = obj, **p = GetObjProp(obj); n && n != p; n = (*n)->parent)
    if ((*n)->flags & kFlagCollapsed) return false;
  return (*obj)->count <= FirstSubObj(obj) || pair.where == kCaretBefore || pair.where == kCaretAfter;
}

void SelIn(Sel* pair, uint8_t first) {
  Obj** obj = pair->obj;
  ExposeInView(obj);
  uint32_t w = pair->where;
  int32_t n = (*obj)->count;
  int32_t f = FirstSubObj(obj);
  if (n <= f && (*obj)->type == oKind::Comment) {
    WorkingCommand().commandObject = obj;
    RunCommand("SelectInComment", 0);
    return;
  }
  // Nothing inside, or a caret: the selection stays (it was taken out for the command).
  if (SelInStays(*pair)) {
    // The entry was removed from the working selection before the call, so it has to be put back
    // or the command would leave nothing selected.
    Select(obj, w);
    return;
  }
  if (first) n = f + 1;
  if ((*obj)->type == oKind::Matrix && IsRunCode(w)) {
    oZone z{};
    // The zone is half open, with bottom and right excluded, and cells are stored row by row: row
    // 1, column 2 of a three-column matrix is child 1·3+2 = 5.
    GetSelMat(obj, w, &z);
    int32_t cols = MatCols(obj);
    for (int32_t r = z.top; r < z.bottom; ++r) {
      for (int32_t c = z.left; c < z.right; ++c) {
        SelectChild(SubObj(obj, r * cols + c));
        if (first) return;
      }
    }
    return;
  }
  if (IsNaryKind((*obj)->type) && IsRunCode(w)) {
    int32_t start = RunStart(w);
    // The run's end is also checked against the child count in the loop, so a run reaching past
    // the last child selects only those that exist.
    int32_t end = first ? start + 1 : RunEnd(w);
    for (int32_t i = start; i < end && i < (*obj)->count; ++i) SelectChild(SubObj(obj, i));
    return;
  }
  for (int32_t i = f; i < n; ++i) SelectChild(SubObj(obj, i));
}

bool SelAllStays(const Sel& pair) { return pair.obj == nullptr || (IsProp(pair.obj) && pair.where == kWhole); }

void SelAll(Obj** obj) {
  Obj** prop = IsProp(obj) ? obj : GetObjProp(obj);
  if (prop == nullptr) return;
  Unselect(prop);
  Select(prop, kWhole);
}

void SelectEverything() {
  if (WorkingNotebook() == nullptr || MainTheory == nullptr) return;
  HiliteSel(0);
  for (int32_t i = FirstProp(MainTheory); i < (*MainTheory)->count; i = PropAndKids(MainTheory, i)) {
    Obj** s = SubObj(MainTheory, i);
    Unselect(s);
    Select(s, kWhole);
  }
  HiliteSel(1);
}

// ---- text and placeholders -----------------------------------------------------------------

void kReplaceObj(Obj** old, Obj** replacement, uint32_t where) {
  // The position is read while old is still in place. The replacement is then shifted so its top
  // left corner falls there: from left 0 to an old left of 40 it moves by 40.
  oZone position = ObjZone(old);
  SetMe(old, replacement);
  // Comes after the swap, when entries inside old can be recognised as gone, and before Select, so
  // the new entry follows a valid list.
  CleanseSelection();
  Select(replacement, where);
  OffsetObj(replacement, position.left - ObjZone(replacement).left, position.top - ObjZone(replacement).top);
  KChangeObj(replacement);
}

namespace {
bool InNumericTableCell(Obj** obj) {
  Obj** parent = (*obj)->parent;
  return parent && (*parent)->type == oKind::Table && (*obj)->index == 1;
}
void JournalText(Obj** obj) {
  if (Session.FromFile) return;
  PreserveConclusion(obj);
  Journal(obj);
}
}  // namespace

void InsStr(Sel* pair, int32_t code) {
  Obj** obj = pair->obj;
  uint32_t w = pair->where;
  bool inTable = (*obj)->parent && (*(*obj)->parent)->type == oKind::Table;
  // Without a run, or with the exit mark that ExitStr sets, the key does not extend this text and
  // goes to DoSomethingElse. Table cells accept it in either case.
  if ((!IsRunCode(w) || (w & kExitMark)) && !inTable) {
    DoSomethingElse(pair, code);
    return;
  }
  int32_t n = TextLength(obj);
  int32_t start = GetSelStart(pair, n);
  int32_t end = GetSelEnd(pair, n);
  // Clamping gives 0 <= start <= end <= n, which the lengths passed to memmove below depend on.
  if (start > n) start = n;
  if (end > n) end = n;
  if (end < start) end = start;
  // The text may hold 31 characters after the key. With 31 present a caret is refused, but a
  // selection of one character leaves room for its replacement.
  if (n >= (end - start) + 31) {
    DeSizeObj(obj);
    ZeroTheSel();
    Select(obj, kWhole);
    ErrorNObj(kErrNameTooLong, obj);
  }
  JournalText(obj);
  char* text = LeafTextRoom(obj);
  // The extra byte moves the terminator too. Typing x over positions 1 to 3 of abcd moves d to
  // offset 2, giving axd with the caret at 2.
  std::memmove(text + start + 1, text + end, static_cast<size_t>(n - end) + 1);
  text[start] = static_cast<char>(code & 0xFF);
  int32_t caret = start + 1;
  // Reading a file, the rest of the name or number is taken in this one step.
  const uint8_t kind = (*obj)->type;
  NotebookReader* reading = TypingReader();
  // Reading ahead needs end == n, because ReadTextRun writes from the caret on and would overwrite
  // any text behind it. It also needs the standard kNum or kSym handler, whose work it takes over.
  if (reading != nullptr && reading->readAhead && Session.FromFile && end == n && !inTable &&
      ((kind == oKind::NumberText && KeyMsg['n'] == kNum) || (kind == oKind::Symbol && KeyMsg['\''] == kSym)))
    caret = ReadTextRun(text, caret, kind == oKind::Symbol);
  SelectStr(obj, caret, caret);
  KChangeObj(obj);
}

int32_t ReadTextRun(char* text, int32_t n, bool name) {
  oIStream* in = TypingReader() != nullptr ? TypingReader()->stream() : nullptr;
  if (in == nullptr) return n;
  const uint8_t want = name ? 1 : 2;
  while (n < kLeafTextSize - 1) {
    const int c = in->getChar();
    // In a name, an apostrophe may be followed only by another apostrophe, so after a' a letter
    // ends the run. The n == 0 test keeps text[n - 1] inside the buffer.
    const bool more = c >= 0 && c <= 255 && keycharmap[c] == want &&
                      (!name || n == 0 || text[n - 1] != '\'' || c == '\'');
    if (!more) {
      // The character that ended the run goes back to the stream, where the next read finds it as
      // a key of its own.
      in->unGetChar(c);
      break;
    }
    text[n++] = static_cast<char>(c);
  }
  text[n] = 0;
  return n;
}

void BSStr(Sel* pair, int32_t code) {
  Obj** obj = pair->obj;
  int32_t n = TextLength(obj);
  int32_t start = GetSelStart(pair, n);
  int32_t end = GetSelEnd(pair, n);
  if (start > n) start = n;
  if (end > n) end = n;
  // A bare caret is widened by one character. At 2 in abc, backspace takes b and leaves the caret
  // at 1, while clear takes c and leaves it at 2.
  if (start == end) {
    if (code == kCmdBackspace && start >= 1) {
      --start;
    } else if (code == kCmdClear && end < n) {
      ++end;
    }
  }
  // Has to come before the next test, which would otherwise replace an emptied numeric table cell
  // by a placeholder.
  if (start == 0 && end == n && InNumericTableCell(obj)) {
    Select(obj, pair->where);
    RunCommand("TableBS", code);
    return;
  }
  // Deleting all characters puts a placeholder in the leaf's place, so no leaf with empty text is
  // left in the tree.
  if (start == 0 && end == n && n > 0) {
    JournalText(obj);
    kReplaceObj(obj, NewUnk(), kWhole);
    return;
  }
  // Only end == 0 gets past this, as for backspace in front of the first character; the leaf is
  // then selected whole and left unchanged.
  if (end >= 1) {
    JournalText(obj);
    char* text = LeafTextRoom(obj);
    std::memmove(text + start, text + end, static_cast<size_t>(n - end) + 1);
    SelectStr(obj, start, start);
    KChangeObj(obj);
    return;
  }
  Select(obj, kWhole);
}

void ExitStr(Sel* pair) {
  Obj** obj = pair->obj;
  int32_t n = TextLength(obj);
  int32_t start = GetSelStart(pair, n);
  int32_t end = GetSelEnd(pair, n);
  // Strictly inside the text the leaf is split: abc with the caret at 1 becomes a·bc with the
  // caret between the factors, and with b selected it becomes a·b·c with the middle factor
  // selected.
  if (IsRunCode(pair->where) && start >= 1 && start < n && end >= 1 && end < n) {
    JournalText(obj);
    Obj** product;
    if (start == end) {
      product = NewNary('*', 2);
      SetObj(product, 0, ExtrSel(obj, RunCode(0, end), 0));
      SetObj(product, 1, ExtrSel(obj, RunCode(start, n), 0));
      SetMe(obj, product);
      CleanseSelection();
      Select(product, RunCode(1, 1));
    } else {
      product = NewNary('*', 3);
      SetObj(product, 0, ExtrSel(obj, RunCode(0, start), 0));
      SetObj(product, 1, ExtrSel(obj, RunCode(start, end), 0));
      SetObj(product, 2, ExtrSel(obj, RunCode(end, n), 0));
      SetMe(obj, product);
      CleanseSelection();
      Select(product, RunCode(1, 2));
    }
    KChangeObj(product);
    return;
  }
  uint32_t w = pair->where;
  if (!IsRunCode(w)) w = RunCode(start, end);
  // At an edge nothing is split. The exit mark keeps the position but makes InsStr send the next
  // character elsewhere instead of adding it to this text.
  Select(obj, w | kExitMark);
}

void BSUnk(Sel* pair) {
  if (WentAway(pair)) return;
  Obj** p = pair->obj;
  Obj** q = (*p)->parent;
  if (q == nullptr) return;
  // A placeholder that is the statement's whole expression is not deleted; the statement is
  // selected instead.
  if (IsProp(q)) {
    Select(q, kWhole);
    return;
  }
  int32_t i = (*p)->index;
  int32_t n = (*q)->count;
  uint8_t k = (*q)->type;
  // With more than two operands the node is still a valid product, sum or list after losing one.
  // The caret goes to the gap: deleting index 1 of three leaves it between the remaining two.
  if (IsNaryKind(k) && n > 2) {
    ForeModify(q);
    DeleteObj(q, i, i + 1);
    CleanseSelection();
    SelectStr(q, i, i);
    KChangeObj(q);
    return;
  }
  if (k == oKind::Matrix && n > 2) {
    int32_t rows = MatRows(q);
    int32_t cols = MatCols(q);
    // A single row loses a column and a single column loses a row. The zone selected afterwards
    // has zero width or height, which makes it a caret at the gap.
    if (rows == 1) {
      ForeModify(q);
      CallHook(KeyEditHooks().DeleteCol, q, i, i + 1);
      CleanseSelection();
      oZone z{i, 0, i, rows, 0, 0};
      Select(q, MatWhole(&z));
      KChangeObj(q);
    } else if (cols == 1) {
      ForeModify(q);
      CallHook(KeyEditHooks().DeleteRow, q, i, i + 1);
      CleanseSelection();
      oZone z{0, i, cols, i, 0, 0};
      Select(q, MatWhole(&z));
      KChangeObj(q);
    } else {
      // In a matrix with several rows and columns removing one cell would break the grid, so only
      // its column is selected: cell 5 of three columns is in column 2.
      int32_t c = i % cols;
      oZone z{c, 0, c + 1, rows, 0, 0};
      Select(q, MatWhole(&z));
    }
    return;
  }
  int32_t slots = n - FirstSubObj(q);
  // Slot 0 is left out, so only a limit or the like can be deleted this way, and the caret lands
  // after the last child that remains.
  if (i >= 1 && (k == oKind::Integral || k == oKind::Summation || (k == oKind::EvalAt && slots == 3) || (k == oKind::RangeProduct && slots > 2))) {
    ForeModify(q);
    DeleteObj(q, i, i + 1);
    CleanseSelection();
    Select(SubObj(q, (*q)->count - 1), kCaretAfter);
    KChangeObj(q);
    return;
  }
  // The only operand takes its parent's place, so backspace on the placeholder of a negation
  // removes the sign and keeps the placeholder.
  if (slots == 1) {
    ForeModify(q);
    Obj** kept = TakeMe(p);
    kReplaceObj(q, kept, kWhole);
    return;
  }
  if (slots == 2 || IsNaryKind(k) || k == oKind::Matrix) {
    ForeModify(q);
    // Picks the opposite slot of the pair: with the first operand at 1, index 2 gives 1 and index
    // 1 gives 2. Deleting the placeholder in a/? therefore leaves a.
    Obj** other = TakeObj(q, FirstSubObj(q) + (1 - (i - FirstSubObj(q))));
    kReplaceObj(q, other, kWhole);
    return;
  }
  Select(q, kWhole);
}

Obj** InsAssume(Obj** after, uint8_t journal) {
  Obj** prop = NewAssum(NewUnk());
  // Without an explicit place the assumption follows the statement holding the first selection;
  // with nothing selected either it goes to the end of the main theory.
  if (after == nullptr && WorkingSel()[0].obj) {
    after = IsProp(WorkingSel()[0].obj) ? WorkingSel()[0].obj : GetObjProp(WorkingSel()[0].obj);
  }
  if (after == nullptr) {
    AppendProp(prop, MainTheory);
  } else {
    InsertProp(prop, after);
  }
  if (journal && Session.FromKeyboard) UndoSavePropIns(prop);
  Obj** unk = SubObj(prop, 0);
  Select(unk, kWhole);
  KChangeObj(unk);
  if (Session.FromKeyboard) DeDrawNotebook(WorkingNotebook());
  ChangeNotebook();
  return SubObj(prop, 0);
}

// ---- matrices ------------------------------------------------------------------------------

bool MatrixKey(Sel* pair, int32_t code) {
  // Codes above 255 are not characters, and false tells the caller that the key was not used here.
  if (code > 255) return false;
  int32_t cls = CharClass(code);
  Obj** m = pair->obj;
  if (cls == 3) {
    oZone z{};
    GetSelMat(m, pair->where, &z);
    int32_t cols = MatCols(m);
    int32_t typed = code;
    // Every cell takes the operator; none may read the file's next character as its operand.
    if (NotebookReader* reading = TypingReader()) reading->readAhead = 0;
    for (int32_t r = z.top; r < z.bottom; ++r)
      for (int32_t c = z.left; c < z.right; ++c) {
        Sel cell{SubObj(m, r * cols + c), kWhole};
        // Each cell starts from the typed code again, whatever the previous DoNewOp left in the
        // variable.
        code = typed;
        DoNewOp(&cell, code);
      }
    return true;
  }
  if (cls != 1 && cls != 2) return false;
  ForeModify(m);
  char text[2] = {static_cast<char>(code & 0xFF), 0};
  // The character goes in as a 1 by 1 matrix through InsertMatrix. The zone is then read again,
  // and each of its cells gets a caret at 1, behind the typed character, so the next key continues
  // there.
  Obj** piece = NewMatrix(1, 1);
  SetObj(piece, 0, cls == 1 ? NewSym(text) : NewNum(text));
  NBHOOK(InsertMatrix, m, pair->where, piece);
  oZone z{};
  GetSelMat(m, pair->where, &z);
  int32_t cols = MatCols(m);
  CleanseSelection();
  for (int32_t r = z.top; r < z.bottom; ++r)
    for (int32_t c = z.left; c < z.right; ++c) SelectStr(SubObj(m, r * cols + c), 1, 1);
  KChangeObj(m);
  return true;
}

// Works from the matrix or from one of its direct cells; for anything else it returns false with
// nothing changed.
bool NewLineNewField(Sel* pair, int32_t code) {
  Obj** m = pair->obj;
  if ((*m)->type != oKind::Matrix) {
    m = (*m)->parent;
    if (m == nullptr || (*m)->type != oKind::Matrix) return false;
  }
  ForeModify(m);
  if (code == kCmdNewColumn) {
    CallHook(KeyEditHooks().NewCol, m);
    CleanseSelection();
    // Dimensions are read after the hook has run. A new column puts the selection in the last
    // cell, a new row in the first cell of the last row: index (3-1)·3 = 6 once a matrix has 3
    // rows and 3 columns.
    Select(SubObj(m, MatRows(m) * MatCols(m) - 1), kWhole);
  } else {
    CallHook(KeyEditHooks().NewRow, m);
    CleanseSelection();
    Select(SubObj(m, (MatRows(m) - 1) * MatCols(m)), kWhole);
  }
  KChangeObj(m);
  return true;
}

void DoInsertIJ(Sel* pair) {
  Obj** cell = pair->obj;
  // The number of enclosing matrices to pass over: 0 numbers the innermost one, 1 the matrix
  // around that. Running out of parents raises kErrNotInMatrix.
  int32_t skip = Session.InsertIJNestDepth;
  Obj** m = nullptr;  // the matrix whose entry is numbered; cell is its child on the walk
  for (;;) {
    Obj** parent = (*cell)->parent;
    if (parent == nullptr) ErrorNObj(kErrNotInMatrix, pair->obj);
    if ((*parent)->type == oKind::Matrix) {
      if (skip < 1) {
        m = parent;
        break;
      }
      --skip;
    }
    cell = parent;
  }
  int32_t cols = MatCols(m);
  // Row-major position of the entry. With 3 columns, k = 5 is column 2 of row 1; column factor 1,
  // row factor 3 and start 1 give 2+3+1 = 6.
  int32_t k = (*cell)->index - FirstSubObj(m);
  if (cols < 1 || k < 0) ErrorNObj(kErrNotInMatrix, pair->obj);
  // The dialog's start index may be any 32-bit number: the sum is formed wide and refused
  // when it does not fit.
  int64_t number = static_cast<int64_t>(k % cols) * Session.InsertIJColFactor +
                   static_cast<int64_t>(k / cols) * Session.InsertIJRowFactor + Session.InsertIJStartIndex;
  if (number < INT32_MIN || number > INT32_MAX) oError(kErrIntRange);
  Obj** leaf = NewInt(static_cast<int32_t>(number));
  AttachLeaf(leaf, pair, leaf, kWhole);
}

// Returns the current values as a copy, so a later change in Session does not show in a state
// already taken.
TypingState Typing() { return TypingState{Session.FromFile, Session.FromKeyboard, Session.Fortranish, Session.lastOperator}; }

InsertIJPlaces InsertIJSettings() {
  return InsertIJPlaces{Session.InsertIJStartIndex, Session.InsertIJNestDepth, Session.InsertIJRowFactor,
                        Session.InsertIJColFactor};
}
