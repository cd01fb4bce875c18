// The per-kind key handlers.
#include "notebook/key_handlers.h"

#include <cstring>

#include "algebra/conclusions.h"
#include "core/command_codes.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/leaf_text.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/commands.h"
#include "notebook/key_edit.h"
#include "notebook/keystrokes.h"
#include "notebook/notebook.h"
#include "notebook/new_leaves.h"
#include "notebook/notebook_hooks.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "typeset/invalidate.h"

namespace {

// A leaf's text is a few characters at most, far too short to be worth a library call.
int32_t TextLength(Obj** leaf) {
  const char* text = LeafText(leaf);
  int32_t n = 0;
  while (n < kLeafTextSize - 1 && text[n] != 0) ++n;
  return n;
}
Obj** FirstKid(Obj** n) { return (*n)->count > FirstSubObj(n) ? SubObj(n, FirstSubObj(n)) : nullptr; }

// A part replaced by a placeholder selected whole.
void ReplaceByPlaceholder(Obj** part) {
  ForeModify(part);
  kReplaceObj(part, NewUnk(), kWhole);
}

bool IsDelete(int32_t code) { return IsDeleteCode(code); }

}  // namespace

void DeleteGuard() {
  for (int32_t i = 0; WorkingSel()[i].obj; ++i) {
    Obj** a = WorkingSel()[i].obj;
    if (!IsUnk(a) || (*a)->parent == nullptr) continue;
    for (int32_t j = i + 1; WorkingSel()[j].obj; ++j) {
      Obj** b = WorkingSel()[j].obj;
      if (IsUnk(b) && (*b)->parent == (*a)->parent) ErrorNObj(kErrTwoEmptyPlaceholders, (*a)->parent);
    }
  }
}

void kOther(Sel* pair, int32_t code) {
  if (IsDelete(code)) {
    if (!WentAway(pair)) ReplaceByPlaceholder(pair->obj);
    return;
  }
  DoSomethingElse(pair, code);
}

void kWild(Sel* pair, int32_t code) {
  if (IsDelete(code)) {
    if (!WentAway(pair)) ReplaceByPlaceholder(pair->obj);
  } else if (code == ' ') {
    ExitStr(pair);
  } else {
    DoSomethingElse(pair, code);
  }
}

void kUnk(Sel* pair, int32_t code) {
  if (IsDelete(code) || code == 8) {
    BSUnk(pair);
    return;
  }
  if (pair->where == kWhole && SecondCharacter(pair, code)) return;
  Obj** obj = pair->obj;
  if (code == '.') {
    ForeModify(obj);
    Obj** num = NewNum("0.");
    SetMe(obj, num);
    CleanseSelection();
    SelectStr(num, 2, 2);
    KChangeObj(num);
    return;
  }
  if (code == '?') {
    SelectStr(obj, 0, 1);
    return;
  }
  if (pair->where == RunCode(0, 1)) {
    if (code >= 'a' && code <= 'z') {
      ForeModify(obj);
      Obj** wild = NewWild(static_cast<uint8_t>(code));
      SetMe(obj, wild);
      CleanseSelection();
      SelectStr(wild, 1, 1);
      KChangeObj(wild);
      return;
    }
    pair->where = kCaretAfter;
  }
  // The derivative operator's character typed into the denominator of d?/d(?) replaces the
  // whole quotient by the placeholder, which then takes the operator.
  if (code == 0xA4) {
    Obj** parens = (*obj)->parent;
    Obj** quotient = parens ? (*parens)->parent : nullptr;
    if (parens && (*parens)->type == oKind::Parens && quotient && (*quotient)->type == oKind::Quotient &&
        (*parens)->index == FirstSubObj(quotient) + 1) {
      Obj** numerator = SubObj(quotient, FirstSubObj(quotient));
      Obj** deriv = numerator && (*numerator)->type == oKind::Parens ? FirstKid(numerator) : nullptr;
      if (deriv && (*deriv)->type == oKind::Derivative && FirstKid(deriv) && IsUnk(FirstKid(deriv))) {
        ForeModify(quotient);
        Obj** kept = TakeMe(obj);
        SetMe(quotient, kept);
        CleanseSelection();
        KChangeObj(kept);
        pair->obj = kept;
        obj = kept;
      }
    }
  }
  DoSomethingElse(pair, code);
}

void kNum(Sel* pair, int32_t code) {
  Obj** obj = pair->obj;
  int32_t n = TextLength(obj);
  int32_t start = GetSelStart(pair, n);
  int32_t end = GetSelEnd(pair, n);
  const char* text = LeafText(obj);
  if (IsNumericChar(code)) {
    InsStr(pair, code);
    return;
  }
  if (IsDelete(code)) {
    if (WentAway(pair)) return;
    Obj** parent = (*obj)->parent;
    int32_t index = (*obj)->index;
    BSStr(pair, code);
    if (parent) {
      Obj** now = SubObj(parent, index);
      if (now && (*now)->type == oKind::NumberText && static_cast<uint8_t>(LeafText(now)[0]) == kExponentMark) {
        char* t = LeafTextRoom(now);
        int32_t len = TextLength(now);
        if (len < 31) {
          std::memmove(t + 1, t, static_cast<size_t>(len) + 1);
          t[0] = '1';
          KChangeObj(now);
        }
      }
    }
    return;
  }
  if (code == '.' && std::strchr(text, '.') == nullptr) {
    InsStr(pair, code);
    return;
  }
  uint32_t w = pair->where;
  bool exited = IsRunCode(w) && (w & kExitMark) && !(w & 0x4000u);
  bool wholeRun = start == 0 && end == n;
  if (!exited && !wholeRun) {
    bool hasMark = std::strchr(text, static_cast<char>(kExponentMark)) != nullptr;
    if ((code == 'E' || code == 'e') && !hasMark) {
      code = kExponentMark;
      InsStr(pair, code);
      return;
    }
    if ((code == '+' || code == '-') && start >= 1 &&
        static_cast<uint8_t>(text[start - 1]) == kExponentMark) {
      InsStr(pair, code);
      return;
    }
  }
  Obj** parent = (*obj)->parent;
  if (parent && (*parent)->type == oKind::Table && (*obj)->index == 1) {
    // The table's command reads the cell editor's entry from the selection.
    Select(obj, pair->where);
    RunCommand("TableKeystroke", code);
    return;
  }
  if (code == ' ') {
    ExitStr(pair);
    return;
  }
  DoSomethingElse(pair, code);
}

void kReal(Sel* pair, int32_t code) {
  if (IsNumericChar(code) || IsDelete(code) || code == '.' || code == 'e' || code == 'E') {
    PreserveConclusion(pair->obj);
    int32_t sel = static_cast<int32_t>(pair->where);
    DecodeReal(pair->obj, &sel);
    pair->where = static_cast<uint32_t>(sel);
    DeSizeObj(pair->obj);
    kNum(pair, code);
    return;
  }
  DoSomethingElse(pair, code);
}

void kInt(Sel* pair, int32_t code) {
  DecodeInt(pair->obj);
  kNum(pair, code);
}

namespace {
// '(' after a name: a call of a declared function, or an operator template named by it.
bool NameBeforeBracket(Sel* pair) {
  Obj** sym = pair->obj;
  Obj** theory = GetObjTheory(sym);
  Obj** decl = theory ? VarLookup(theory, sym) : nullptr;
  if (decl && (*decl)->type == oKind::Declaration && KindRecord<VarDefData>(decl)->classPopup.value == 5) {
    ForeModify(sym);
    Obj** unk = NewUnk();
    Obj** parent = (*sym)->parent;
    int32_t index = (*sym)->index;
    Obj** name = TakeObj(parent, index);
    Obj** call = NewBin(';', name, NewUn('(', unk));
    SetObj(parent, index, call);
    CleanseSelection();
    KChangeObj(call);
    Select(unk, kWhole);
    return true;
  }
  const OpFunctionRow* row = FindOpFunction(LeafText(sym));
  if (row == nullptr) return false;
  ForeModify(sym);
  int32_t slots = row->slots;
  char variant = 0;
  char direction = 0;
  bool secondOperand = false;
  if (row->kind == 'l') {
    --slots;
    const char* nm = row->name;
    direction = std::strcmp(nm, "LimitP") == 0 ? '+' : std::strcmp(nm, "LimitN") == 0 ? '-' : 0;
  } else if (row->kind == 'p') {
    --slots;
    const char* nm = row->name;
    if (std::strcmp(nm, "Derivative") == 0) {
      --slots;
      variant = 'd';
    } else if (std::strcmp(nm, "DOverDx") == 0) {
      variant = 'u';
      secondOperand = true;
    } else if (std::strcmp(nm, "POverPx") == 0) {
      variant = 'v';
      secondOperand = true;
    } else {
      --slots;
      variant = 'p';
    }
  }
  Obj** node = NewNary(row->kind, slots);
  for (int32_t i = 0; i < slots; ++i) SetObj(node, i, NewUnk());
  if (secondOperand) SetObj(node, 1, NewUn('(', TakeObj(node, 1)));
  if (row->kind == 'l') SetLimitDirection(node, direction);
  if (row->kind == 'p') SetDerivVariant(node, variant);
  Obj** first = TakeObj(node, 0);
  SetObj(node, 0, NewUn('(', first));
  SetMe(sym, node);
  CleanseSelection();
  KChangeObj(node);
  Select(first, kWhole);
  return true;
}
}  // namespace

void kSym(Sel* pair, int32_t code) {
  Obj** obj = pair->obj;
  int32_t n = TextLength(obj);
  if (IsSymbolicChar(code)) {
    int32_t start = GetSelStart(pair, n);
    const char* text = LeafText(obj);
    if (start == 0 || start > n || text[start - 1] != '\'' || code == '\'') {
      InsStr(pair, code);
      return;
    }
    char mapped = ApostropheToVorn(static_cast<char>(code));
    if (mapped != 0) {
      int32_t end = GetSelEnd(pair, n);
      pair->where = RunCode(start - 1, end);
      code = static_cast<uint8_t>(mapped);
    }
    InsStr(pair, code);
    return;
  }
  if (IsDelete(code)) {
    if (!WentAway(pair)) BSStr(pair, code);
    return;
  }
  if (code == ' ') {
    ExitStr(pair);
    return;
  }
  if ((code == '(' || code == '[' || code == '{') && IsRunCode(pair->where) &&
      !(pair->where & kExitMark) && GetSelStart(pair, n) == n && (*obj)->parent) {
    if (NameBeforeBracket(pair)) return;
  }
  DoSomethingElse(pair, code);
}

void kVarRef(Sel* pair, int32_t code) {
  Obj** decl = VarRefDecl(pair->obj);
  if (decl && (*decl)->count > FirstSubObj(decl)) {
    Obj** name = SubObj(decl, FirstSubObj(decl));
    if (name && (*name)->type != oKind::Symbol) {
      ExposeAndSelect(decl);
      ZeroTheSel();
      Select(name, kWhole);
      ErrorNObj(kErrNotPlainName, decl);
    }
  }
  DecodeVar(pair->obj);
  kSym(pair, code);
}

void kNary(Sel* pair, int32_t code) {
  if (!IsDelete(code)) {
    DoSomethingElse(pair, code);
    return;
  }
  if (WentAway(pair)) return;
  Obj** obj = pair->obj;
  int32_t n = (*obj)->count;
  int32_t start = GetSelStart(pair, n);
  int32_t end = GetSelEnd(pair, n);
  if (start == end && start >= 1) --start;
  if (start == 0 && end == n) {
    ReplaceByPlaceholder(obj);
    return;
  }
  if (end < 1) {
    Select(obj, kWhole);
    return;
  }
  if (n - 1 == end - start) {
    ForeModify(obj);
    DeleteObj(obj, start, end);
    Obj** rest = TakeObj0(obj);
    kReplaceObj(obj, rest, start == 0 ? kCaretBefore : kCaretAfter);
    return;
  }
  ForeModify(obj);
  DeleteObj(obj, start, end);
  CleanseSelection();
  SelectStr(obj, start, start);
  KChangeObj(obj);
}

void kMatrix(Sel* pair, int32_t code) {
  if (WentAway(pair)) return;
  Obj** m = pair->obj;
  int32_t rows = MatRows(m);
  int32_t cols = MatCols(m);
  uint32_t w = pair->where;
  bool block = IsRunCode(w);
  oZone z{0, 0, cols, rows, 0, 0};
  if (block) GetSelMat(m, w, &z);
  bool wholeBlock = block && z.left == 0 && z.top == 0 && z.right == cols && z.bottom == rows;
  if (!IsDelete(code)) {
    if (block && !wholeBlock) {
      if (!MatrixKey(pair, code)) DoSomethingElse(pair, code);
    } else {
      kOther(pair, code);
    }
    return;
  }
  if (!block || wholeBlock) {
    kOther(pair, code);
    return;
  }
  bool allRows = z.top == 0 && z.bottom == rows;
  bool allCols = z.left == 0 && z.right == cols;
  bool byRows = !allRows && allCols;
  if (!allRows && !allCols) {
    ForeModify(m);
    NBHOOK(InsertMatrix, m, w, NewUnk());
    Select(m, w);
    KChangeObj(m);
    return;
  }
  if (allRows && allCols) {
    ReplaceByPlaceholder(m);
    return;
  }
  int32_t from = byRows ? z.top : z.left;
  int32_t to = byRows ? z.bottom : z.right;
  if (from == to) {
    if (from == 0) {
      Select(m, kWhole);
      return;
    }
    --from;
  }
  ForeModify(m);
  oKeyEditHooks& h = KeyEditHooks();
  if (byRows) {
    if (!h.DeleteRow) oMissingHook("KeyEditHooks.DeleteRow");
    h.DeleteRow(m, from, to);
  } else {
    if (!h.DeleteCol) oMissingHook("KeyEditHooks.DeleteCol");
    h.DeleteCol(m, from, to);
  }
  rows = MatRows(m);
  cols = MatCols(m);
  CleanseSelection();
  if ((byRows ? rows : cols) == 0) {
    Obj** unk = NewUnk();
    SetMe(m, unk);
    CleanseSelection();
    Select(unk, kWhole);
    KChangeObj(unk);
  } else if (rows * cols == 1) {
    Obj** cell = TakeObj0(m);
    SetMe(m, cell);
    CleanseSelection();
    Select(cell, kWhole);
    KChangeObj(cell);
  } else {
    oZone e = byRows ? oZone{0, from, cols, from, 0, 0} : oZone{from, 0, from, rows, 0, 0};
    Select(m, MatWhole(&e));
    KChangeObj(m);
  }
}

void DelProp(Sel* pair) {
  if (WentAway(pair)) return;
  Obj** s = pair->obj;
  Obj** theory = (*s)->parent;
  if (theory == nullptr) return;
  int32_t i = (*s)->index;
  int32_t stop = PropAndKids(theory, i);
  for (int32_t k = i; k < stop; ++k) {
    oTakeABreath();
    Obj** p = SubObj(theory, i);
    UndoSaveDependants(p);
    PropFuneral(p);
    LiteDeSize(p);
    Unselect(p);
    UndoTakePropDel(p);
    oTakeABreath();
  }
  DeDrawNotebook(WorkingNotebook());
  CleanseSelection();
  int32_t first = FirstProp(theory);
  for (int32_t k = i - 1; k >= first; --k) {
    Obj** p = SubObj(theory, k);
    if (!((*p)->flags & kFlagHidden)) {
      Select(p, kWhole);
      return;
    }
  }
  if ((*theory)->count > first) {
    Select(SubObj(theory, first), kWhole);
  } else if ((*theory)->type != oKind::MainTheory) {
    Select(theory, kWhole);
  }
}

void kProp(Sel* pair, int32_t code) {
  Obj** s = pair->obj;
  switch (code) {
    case kCmdScanOther1: case kCmdScanOther2: case kCmdScanParts: case kCmdScanOther3: case kCmdScanStatements: case kCmdScanLines:
      ScanSelection(pair, code);
      return;
    case kCmdSelectOut: SelOut(pair); return;
    case kCmdSelectFirst: SelIn(pair, 1); return;
    case kCmdSelectStatement: SelAll(s); return;
    case kCmdSelectEveryStatement: SelectEverything(); return;
    case kCmdSelectIn: SelIn(pair, 0); return;
    case kCmdCut: case kCmdClear: case kCmdBackspace: DelProp(pair); return;
    // A statement selected whole is what these act on, not a new statement typed after it.
    case kCmdRound: case kCmdRoundUp: case kCmdRoundDown: case kCmdRealPart: case kCmdImaginaryPart:
    case kCmdComplexConjugate:
      // Any other statement (a comment, a graph) is refused there, in words: passed on to the
      // comment's keys, the command's code would replace the selected text.
      NumericFunctionOfSelection(pair, code);
      return;
    case kCmdIndentLeft: case kCmdIndentRight: {
      Select(s, kWhole);
      int32_t e = 0;
      while (WorkingSel()[e + 1].obj) ++e;
      RunCommand(code == kCmdIndentLeft ? "IndentLeft" : "IndentRight", e);
      return;
    }
    default: break;
  }
  if (DoControlChar(code, s, pair->where)) return;
  if (!IsEquation(s)) {
    if ((*s)->type == oKind::Comment) {
      if (Session.FromKeyboard) {
        WorkingCommand().commandObject = s;
        RunCommand("SelectInComment", code);
        RunCommand("KeyComment", code);
      }
    } else {
      Select(s, pair->where);
    }
    return;
  }
  Obj** e = SubObj(s, 0);
  Sel inner{nullptr, kWhole};
  if (e && IsUnk(e)) {
    inner.obj = e;
  } else {
    // Typed into a new statement after it, whose placeholder InsAssume hands back. With several
    // statements selected, those the key went to before this one have selected what they
    // became: the first selection entry may be one of them, which the key would replace as if
    // it were a part of an expression.
    inner.obj = InsAssume(s, 1);
    Unselect(inner.obj);
  }
  kUnk(&inner, code);
}

void InstallKeyHandlers() {
  for (uint8_t k : {'A', 'B', 'C', 'D', 'F', 'G', 'H', 'I', 'L', 'M', 'N', 'O', 'P', 'Q', 'R',
                    'S', 'T', 'V', 'X', 'Y', 'Z'})
    KeyMsg.Register(k, kProp);
  KeyMsg.Register('?', kUnk);
  KeyMsg.Register('\'', kSym);
  KeyMsg.Register('v', kVarRef);
  KeyMsg.Register('n', kNum);
  KeyMsg.Register('r', kReal);
  KeyMsg.Register('i', kInt);
  for (uint8_t k : {'*', '+', ','}) KeyMsg.Register(k, kNary);
  KeyMsg.Register('m', kMatrix);
  KeyMsg.Register(kWildcardKind, kWild);
  for (uint8_t k : {'!', '#', '$', '%', '&', '(', ')', '-', '/', ':', ';', '<', '=', '>', '[',
                    '\\', ']', '^', '_', 'a', 'c', 'd', 'f', 'j', 'l', 'p', 's', 'x', '{', '|'})
    KeyMsg.Register(k, kOther);
}
