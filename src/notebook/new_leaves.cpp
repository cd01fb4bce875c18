// New leaves, operators and templates.
#include "notebook/new_leaves.h"

#include <array>
#include <cmath>
#include <cstring>

#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "core/command_codes.h"
#include "core/errors.h"
#include "core/input_streams.h"
#include "core/not_built.h"
#include "expr/handlers.h"
#include "expr/kind_sets.h"
#include "expr/theories.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "notebook/manip_driver.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/commands.h"
#include "notebook/notebook_hooks.h"
#include "notebook/file_read.h"
#include "notebook/key_edit.h"
#include "notebook/key_handlers.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "notebook/undo.h"
#include "platform/graphics.h"
#include "typeset/size_draw.h"

namespace {

bool IsNaryKind(uint8_t k) { return KindIn(k, {oKind::Product, oKind::Sum, oKind::OldList}); }
// A leaf's text is a few characters at most, far too short to be worth a library call.
int32_t TextLength(Obj** leaf) {
  const char* text = LeafText(leaf);
  int32_t n = 0;
  while (n < kLeafTextSize - 1 && text[n] != 0) ++n;
  return n;
}

// (typed character, operator kind) pairs; a character without a pair is its own kind.
constexpr uint8_t kOperatorMap[][2] = {
    {0xB2, '['}, {0xAD, '\\'}, {0xB3, ']'}, {0xA4, 'p'}, {'\\', '%'}, {'{', '('}, {'[', '('},
    {0x40, 's'}, {'#', 'x'},   {'$', 'j'},  {0xA2, 'j'}, {'.', ':'},  {';', 'm'}, {',', 'm'},
    {0xA5, 'd'}, {0xA6, 'c'},  {0xA3, 'a'}, {0xD2, ')'}, {0xD3, '{'}, {'-', '+'}, {0xD0, '-'},
    {0xD1, '+'},
};

bool IsGrouping(uint8_t k) {
  return KindIn(k, {oKind::Power, oKind::Subscript, oKind::Quotient, oKind::Factorial, oKind::SquareRoot, oKind::Root,
                    oKind::Adjoint, oKind::Integral, oKind::Summation, oKind::RangeProduct, oKind::Derivative,
                    oKind::Abs, oKind::Matrix, oKind::EvalAt});
}

bool IsPostfix(uint8_t k) { return k == oKind::Factorial || k == oKind::Adjoint; }

// Reading a file, an operator's new placeholder is typed into by the very next character, most
// often the first letter or digit of its operand. That character is read here and made into the
// leaf that typing it into the placeholder would put there, so the placeholder is never made:
// same leaf, same place, same selection (the caret after the character). The rest of the name
// or number, which typing would insert at that caret, comes along (ReadTextRun); *length is
// the leaf's text length, where the caret goes. Null, with the character left unread, for
// anything else, and for characters the placeholder's key handler treats otherwise ('.' starts
// "0.", '?' selects the placeholder's text, 0xA4 may take over a quotient, '=' '>' '*' '@' '#'
// may combine with the operator before them).
Obj** LeafReadAhead(int32_t* length) {
  oIStream* in = TypingReader() != nullptr ? TypingReader()->stream() : nullptr;
  if (in == nullptr || KeyMsg['?'] != kUnk) return nullptr;
  const int c = in->getChar();
  const int32_t cls = CharClass(c);
  const bool special = c == '.' || c == '?' || c == '=' || c == '>' || c == '*' || c == '@' || c == '#' ||
                       c == '~' || c == 0xA4 || c == 0xFF;
  if ((cls != 1 && cls != 2) || special) {
    in->unGetChar(c);
    return nullptr;
  }
  char text[kLeafTextSize] = {static_cast<char>(c), 0};
  // Further characters go to the new leaf's own key handler.
  const bool name = cls == 1;
  *length = KeyMsg[name ? '\'' : 'n'] == (name ? kSym : kNum) ? ReadTextRun(text, 1, name) : 1;
  return name ? NewSym(text) : NewNum(text);
}

void SelectAfterInsert(Obj** toSelect, uint32_t where, Obj** fallback) {
  CleanseSelection();
  Select(toSelect ? toSelect : fallback, where);
}

}  // namespace

uint8_t OperatorKindOf(uint8_t typed) {
  // Every typed operator asks, so the pairs are spread into a table by character once.
  static constexpr auto kKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (int32_t c = 0; c < 256; ++c) kinds[c] = static_cast<uint8_t>(c);
    // Backwards, so that the first pair of a character wins, as in a search.
    for (size_t i = std::size(kOperatorMap); i-- > 0;) kinds[kOperatorMap[i][0]] = kOperatorMap[i][1];
    return kinds;
  }();
  return kKinds[typed];
}

int32_t StringLikeLength(Obj** leaf) {
  switch (static_cast<oKind>((*leaf)->type)) {
    case oKind::Symbol: case oKind::NumberText: return TextLength(leaf);
    case oKind::Integer: {
      char buf[16];
      FormatInt(IntValue(leaf), buf);
      return static_cast<int32_t>(std::strlen(buf));
    }
    case oKind::Real: {
      char buf[40];
      FormatReal(RealValue(leaf), buf, false, 0);
      return static_cast<int32_t>(std::strlen(buf));
    }
    case oKind::VarRef: {
      Obj** decl = VarRefDecl(leaf);
      if (decl && (*decl)->count > FirstSubObj(decl)) {
        Obj** name = SubObj(decl, FirstSubObj(decl));
        if (name && (*name)->type == oKind::Symbol) return TextLength(name);
      }
      return 0;
    }
    default: return 0;
  }
}

int32_t SelWhence(Sel* pair) {
  uint32_t w = pair->where;
  if (w == kWhole || w == kWholeParens) return 0;
  if (w == kCaretAfter) return 1;
  if (w == kCaretBefore) return -1;
  Obj** obj = pair->obj;
  uint8_t k = (*obj)->type;
  if (k == oKind::Matrix && IsRunCode(w)) {
    oZone z{};
    GetSelMat(obj, w, &z);
    if (z.right == 0) return -1;
    return z.left == MatCols(obj) ? 1 : 0;
  }
  int32_t n = 1;
  if (k == oKind::Symbol || k == oKind::NumberText) n = TextLength(obj);
  else if (k == oKind::VarRef) n = StringLikeLength(obj);
  else if (IsNaryKind(k)) n = (*obj)->count;
  int32_t start = RunStart(w);
  int32_t end = RunEnd(w);
  if (start >= n) return 1;
  if (end > 0) return 0;
  return -1;
}

void AttachLeaf(Obj** node, Sel* pair, Obj** toSelect, uint32_t where) {
  Obj** obj = pair->obj;
  if (IsNaryKind((*obj)->type) && IsRunCode(pair->where)) {
    if (!Session.FromFile) ForeModify(obj);
    int32_t n = (*obj)->count;
    int32_t start = GetSelStart(pair, n);
    int32_t end = GetSelEnd(pair, n);
    if (start == 0 && end == n) {
      SetMe(obj, node);
    } else {
      DeleteObj(obj, start, end);
      InsertObj(obj, start, node);
    }
    CleanseSelection();
    Select(toSelect, where);
    KChangeObj(node);
    return;
  }
  int32_t w = SelWhence(pair);
  if (w != 0) {
    Session.lastOperator = '*';
    Session.alternateform = 0;
    DoPrecedentOp(pair, node, w == 1 ? 1 : 0, toSelect, where);
    return;
  }
  if (!Session.FromFile) ForeModify(obj);
  SetMe(obj, node);
  CleanseSelection();
  KChangeObj(node);
  Select(toSelect, where);
}

void EncloseInOp(Obj** m, int32_t i, Obj** operand, int32_t side) {
  Obj** y = SubObj(m, i);
  ForeModify(y);
  y = TakeObj(m, i);
  uint8_t k = Session.lastOperator;
  int32_t slots;
  if (k == oKind::Integral) slots = Session.alternateform ? 3 : 1;
  else if (k == oKind::Matrix) slots = 2;
  else if (k == oKind::Sum) slots = 2;
  else slots = NNewSubObjs(k);
  Obj** node = k == oKind::Matrix ? NewMatrix(Session.alternateform ? 2 : 1, Session.alternateform ? 1 : 2) : NewNary(k, slots);
  (*node)->flags |= kFlagFresh;
  int32_t first = FirstSubObj(node);
  int32_t count = (*node)->count - first;
  if (count > 1 && operand == nullptr) operand = NewUnk();
  if (k == oKind::Sum && Session.alternateform) operand = nNegate(operand);
  if (count == 1) {
    SetObj(node, first, y);
    DisposeObj(operand);
  } else if (side == 1) {
    SetObj(node, first, y);
    SetObj(node, first + 1, operand);
    for (int32_t s = first + 2; s < first + count; ++s) SetObj(node, s, NewUnk());
  } else {
    SetObj(node, first + count - 1, y);
    SetObj(node, first + count - 2, operand);
    for (int32_t s = first; s < first + count - 2; ++s) SetObj(node, s, NewUnk());
  }
  SetObj(m, i, node);
  ForeModify(node);
  KChangeObj(node);
}

void InsertOp(Obj** m, int32_t i, Obj** operand, int32_t side, Obj** toSelect, uint32_t where) {
  uint8_t k = (*m)->type;
  if (k == Session.lastOperator && IsNaryKind(k)) {
    ForeModify(m);
    if (k == oKind::Sum && Session.alternateform) operand = nNegate(operand);
    InsertObj(m, i + side, operand);
    KChangeObj(operand);
    SelectAfterInsert(toSelect, where, operand);
    return;
  }
  if (k == oKind::Matrix && Session.lastOperator == oKind::Matrix) {
    DisposeObj(operand);
    int32_t rows = MatRows(m), cols = MatCols(m);
    int32_t row = i / cols, col = i % cols;
    CleanseSelection();
    if (Session.alternateform) {
      if (row < rows - 1) {
        Select(SubObj(m, (row + 1) * cols), kWhole);
      } else {
        ForeModify(m);
        if (!KeyEditHooks().NewRow) oMissingHook("KeyEditHooks.NewRow");
        KeyEditHooks().NewRow(m);
        KChangeObj(m);
        Select(MatRows(m) > rows ? SubObj(m, rows * MatCols(m)) : m, kWhole);
      }
    } else if (col < cols - 1) {
      Select(SubObj(m, i + 1), kWhole);
    } else {
      ForeModify(m);
      if (!KeyEditHooks().NewCol) oMissingHook("KeyEditHooks.NewCol");
      KeyEditHooks().NewCol(m);
      KChangeObj(m);
      Select(SubObj(m, row * MatCols(m) + cols), kWhole);
    }
    return;
  }
  EncloseInOp(m, i, operand, side);
  SelectAfterInsert(toSelect, where, SubObj(m, i));
}

void DoPrecedentOp(Sel* pair, Obj** operand, int32_t side, Obj** toSelect, uint32_t where) {
  uint8_t q = GetPreced(Session.lastOperator);
  Obj** x = pair->obj;
  Obj** parent = (*x)->parent;
  uint32_t w = pair->where;
  Obj** m = x;
  Obj** y = nullptr;
  int32_t i = -1;
  // A caret beside parentheses stands outside them: the climb starts at the parent, at X's
  // slot, and X's parentheses are no boundary there (y stays null), so after 2*(a+b) a '+'
  // climbs past the product instead of wrapping (a+b).
  // (The cheap tests first: a caret in a name or number, the common case, needs no more.)
  if ((w == kCaretBefore || w == kCaretAfter || w == kWholeParens) && parent && !IsProp(parent) &&
      (Session.Fortranish || !IsGrouping((*parent)->type)) && NeedsParens(parent, x)) {
    m = parent;
    i = (*x)->index;
  }
  for (;;) {
    if (IsProp(m)) {
      EncloseInOp(m, i, operand, side);
      SelectAfterInsert(toSelect, where, SubObj(m, i));
      return;
    }
    uint8_t mp = GetPreced((*m)->type);
    // Whether y's place in m is a boundary is asked only when the precedences leave it open.
    auto boundary = [&] {
      return y != nullptr && (NeedsParens(m, y) || (!Session.Fortranish && IsGrouping((*m)->type)));
    };
    // A power typed after an exponent raises the exponent: towers read from the right, so
    // x^x^x is x^(x^x), as written mathematics reads it.
    const bool exponent = q == mp && Session.lastOperator == oKind::Power && (*m)->type == oKind::Power && i == 1;
    bool attach = q > mp || (q == mp && (Session.lastOperator == oKind::Product || Session.lastOperator == oKind::Sum)) ||
                  (q == mp && Session.lastOperator == oKind::Matrix && i >= 0) || exponent || (q <= mp && boundary());
    if (attach && i >= 0) {
      InsertOp(m, i, operand, side, toSelect, where);
      return;
    }
    y = m;
    i = (*m)->index;
    m = (*m)->parent;
    if (m == nullptr) oError(kErrBadData);
  }
}

void DoNewOp(Sel* pair, int32_t code) {
  NotebookReader* reading = TypingReader();
  const bool readAhead = reading != nullptr && reading->readAhead != 0;
  if (reading != nullptr) reading->readAhead = 0;
  uint8_t typed = static_cast<uint8_t>(code);
  Session.lastOperator = OperatorKindOf(typed);
  Session.alternateform = (typed == ';' || typed == '-' || typed == 0xD1 || typed == 0xA2) ? 1 : 0;
  Obj** obj = pair->obj;
  if (typed == '-') {
    bool flag = WorkingNotebook() && (WorkingNotebook()->prefs.enterKeyFlags & 1);
    int32_t w = SelWhence(pair);
    if (IsUnk(obj) || w == -1 || (w == 0 && !flag)) {
      Session.lastOperator = '-';
      Session.alternateform = 0;
    }
  }
  if (typed == 0xA2 || !IsUnaryType(Session.lastOperator)) {
    int32_t w = SelWhence(pair);
    bool whole = !IsNaryKind((*obj)->type) || !IsRunCode(pair->where) ||
                 (RunStart(pair->where) == 0 && RunEnd(pair->where) >= (*obj)->count);
    // The new operand is selected unless the operator was typed on a whole placeholder, which
    // keeps the selection; a subtraction negates its operand and a matrix separator moves on.
    Obj** p = nullptr;
    uint32_t at = kWhole;
    if (readAhead && Session.alternateform == 0 && Session.lastOperator != oKind::Matrix && !(w == 0 && whole && IsUnk(obj))) {
      int32_t length = 0;
      p = LeafReadAhead(&length);
      if (p) at = RunCode(length, length);
    }
    if (p == nullptr) p = NewUnk();
    if (w == -1) {
      DoPrecedentOp(pair, p, 0, p, at);
    } else if (w == 1) {
      DoPrecedentOp(pair, p, 1, p, at);
    } else if (whole) {
      Obj** parent = (*obj)->parent;
      if (parent == nullptr) oError(kErrBadData);
      InsertOp(parent, (*obj)->index, p, 1, IsUnk(obj) ? obj : p, at);
    } else {
      int32_t s = RunStart(pair->where);
      int32_t e = RunEnd(pair->where);
      if (s == e) {
        InsertOp(obj, s < 2 ? 0 : s - 1, p, 1, p, at);
      } else {
        ForeModify(obj);
        Obj** group = ExtrObj(obj, s, e);
        DeleteObj(obj, s, e);
        InsertObj(obj, s, group);
        InsertOp(obj, s, p, 1, p, at);
      }
    }
    return;
  }
  // One-operand operators.
  uint8_t k = Session.lastOperator;
  int32_t w = SelWhence(pair);
  if (w == -1 || w == 1) {
    bool attachAsFactor = w == -1 ? (IsPostfix(k) || k == oKind::Derivative) : !IsPostfix(k);
    Obj** p = NewUnk();
    if (attachAsFactor) {
      Obj** node = NewUn(k, p);
      AttachLeaf(node, pair, p, kWhole);
    } else {
      DoPrecedentOp(pair, p, w == -1 ? 0 : 1, nullptr, kCaretAfter);
    }
    return;
  }
  Obj** parent = (*obj)->parent;
  auto unwrap = [](Obj** neg) {
    ForeModify(neg);
    Obj** inner = TakeObj0(neg);
    SetMe(neg, inner);
    CleanseSelection();
    Select(inner, kWhole);
    KChangeObj(inner);
  };
  if (!IsNaryKind((*obj)->type) || !IsRunCode(pair->where)) {
    if (k == oKind::Negate && (*obj)->type == oKind::Negate) {
      unwrap(obj);
    } else if (k == oKind::Negate && parent && (*parent)->type == oKind::Negate) {
      unwrap(parent);
    } else {
      if (parent == nullptr) oError(kErrBadData);
      EncloseInOp(parent, (*obj)->index, nullptr, 0);
      CleanseSelection();
      // A placeholder wrapped whole (a statement's opening parenthesis) is, in a file, most
      // often typed into at once by the first character of a name or number.
      int32_t length = 0;
      Obj** leaf = readAhead && IsUnk(obj) && pair->where == kWhole ? LeafReadAhead(&length) : nullptr;
      if (leaf != nullptr) {
        SetMe(obj, leaf);
        Select(leaf, RunCode(length, length));
      } else {
        Select(obj, pair->where);
      }
    }
    return;
  }
  int32_t s = RunStart(pair->where);
  int32_t e = RunEnd(pair->where);
  if (s == 0 && e >= (*obj)->count) {
    if (k == oKind::Negate && parent && (*parent)->type == oKind::Negate) {
      unwrap(parent);
    } else {
      InsertOp(parent, (*obj)->index, NewUnk(), 1, obj, kWhole);
    }
    return;
  }
  ForeModify(obj);
  Obj** operand = s == e ? NewUnk() : ExtrObj(obj, s, e);
  if (s != e) DeleteObj(obj, s, e);
  Obj** node = NewUn(k, operand);
  InsertObj(obj, s, node);
  KChangeObj(obj);
  CleanseSelection();
  Select(operand, kWhole);
}

bool ReformMult(Obj** p, uint8_t kind, uint8_t takeAll) {
  Obj** t = (*p)->parent;
  int32_t i = (*p)->index;
  ForeModify(t);
  if ((*t)->count < 3) {
    (*t)->type = kind;
    return true;
  }
  if (i == 0) return false;
  if (takeAll) {
    Obj** taken = TakeObj(t, i);
    DeleteObj(t, i, i + 1);
    Obj** parent = (*t)->parent;
    int32_t ti = (*t)->index;
    Obj** whole = TakeObj(parent, ti);
    SetObj(parent, ti, NewBin(kind, whole, taken));
    return true;
  }
  Obj** taken = TakeObj(t, i);
  DeleteObj(t, i, i + 1);
  Obj** before = TakeObj(t, i - 1);
  SetObj(t, i - 1, NewBin(kind, before, taken));
  return true;
}

bool SecondCharacter(Sel* pair, int32_t typed) {
  Obj** p = pair->obj;
  Obj** q = (*p)->parent;
  if (q == nullptr) return false;
  uint8_t k = (*q)->type;
  uint8_t to = 0;
  if (k == oKind::Less && typed == '=') to = '[';
  else if (k == oKind::Less && typed == '>') to = '\\';
  else if (k == oKind::Greater && typed == '=') to = ']';
  else if (k == oKind::Range && typed == '.') to = ':';
  if (to != 0) {
    ForeModify(q);
    (*q)->type = to;
  } else if (k == oKind::Product && (typed == '*' || typed == 0x40 || typed == '#')) {
    Obj** product = q;
    Obj** grand = (*q)->parent;
    int32_t qi = (*q)->index;
    bool small = (*q)->count < 3;
    if (!ReformMult(p, typed == '*' ? '^' : typed == 0x40 ? 'd' : 'c', typed == '*' ? 0 : 1)) return false;
    q = small ? product : (typed == '*' ? (*p)->parent : SubObj(grand, qi));
  } else if (k == oKind::Power && typed == '*') {
    ForeModify(q);
    DeleteObj(q, 1, 2);
    (*q)->type = 'a';
    CleanseSelection();
    Select(q, kCaretAfter);
    KChangeObj(q);
    return true;
  } else {
    return false;
  }
  CleanseSelection();
  Select(p, kWhole);
  KChangeObj(q);
  return true;
}

void DoColon(Obj** x) {
  do {
    Obj** q = (*x)->parent;
    if (q == nullptr) oError(kErrBadData);
    int32_t j = (*x)->index + 1;
    int32_t slots = (*q)->count;
    uint8_t k = (*q)->type;
    if (j < slots) {
      x = SubObj(q, j);
    } else if (((k == oKind::EvalAt || k == oKind::Summation) && j < 3) || ((k == oKind::RangeProduct || k == oKind::Integral) && j <= 3) || IsNaryKind(k)) {
      // A definite integral has four slots (integrand, variable, two limits), so typing it
      // back from text grows it to four, as a product over a range does.
      ForeModify(q);
      InsertObj(q, j, NewUnk());
      KChangeObj(q);
      x = SubObj(q, j);
    } else {
      x = SubObj(q, FirstSubObj(q));
    }
  } while ((*x)->flags & kFlagHidden);
  Select(x, kWhole);
}

namespace {

// In the two-dimensional style a typed operator stops climbing at a grouping kind, so a caret
// left after parentheses that fill such a node's last operand (sqrt(2), 2^(n+1), x/(a+b),
// abs(x)) would keep every following operator inside it: sqrt(2)/3 would become sqrt(2/3).
// The closing bracket ends that operand as it ends a call's argument. Parentheses in an earlier
// slot (the variable of Limit(, the base of a power) leave the caret in place, so ':' still
// moves on to the next slot, and a matrix cell stays in its matrix, where ',' and ';' go on.
bool ClosesGroupedOperand(Obj** parent, Obj** x) {
  if (parent == nullptr || Session.Fortranish || (*x)->type != oKind::Parens) return false;
  const uint8_t k = (*parent)->type;
  return IsGrouping(k) && k != oKind::Matrix && (*x)->index == (*parent)->count - 1;
}

}  // namespace

void DoCloseParen(Sel* pair) {
  Obj** x = pair->obj;
  uint32_t w = pair->where;
  Obj** parent = (*x)->parent;
  if (parent && NeedsParens(parent, x) && (w == kCaretBefore || w == kCaretAfter || w == kWholeParens)) x = parent;
  while ((*x)->parent && !IsProp((*x)->parent) && !NeedsParens((*x)->parent, x)) x = (*x)->parent;
  parent = (*x)->parent;
  if (parent && (*parent)->type == oKind::Call) {
    Select(parent, kCaretAfter);
  } else if (ClosesGroupedOperand(parent, x)) {
    Select(parent, kCaretAfter);
  } else {
    Select(x, kCaretAfter);
  }
}

// ---- DoSomethingElse -------------------------------------------------------------------------

Obj** RelationAround(Obj** obj) {
  Obj** x = obj;
  while (!IsProp(x) && std::strchr("<=>[]", static_cast<char>((*x)->type)) == nullptr) {
    if ((*x)->parent == nullptr) break;
    x = (*x)->parent;
  }
  return x;
}

namespace {

// The variable of a template: a placeholder with Shift, else the independent variable of X.
Obj** TemplateVariable(Obj** x, bool lookAtShift) {
  if (lookAtShift && mShiftModifier) return NewUnk();
  if (KeyEditHooks().GetIndepVariable) {
    Obj** copy = DupObj(x);
    Obj** v = KeyEditHooks().GetIndepVariable(copy);
    Obj** found = v ? DupObj(v) : nullptr;
    DisposeObj(copy);
    if (found) return found;
  }
  return NewUnk();
}

Obj** Differential(Obj** v) { return nTimes(NewPredef(16), v); }

Obj** Limit(Obj** x, Obj** v, bool found, int32_t direction) {
  Obj** l = NewNary('l', 3);
  SetObj(l, 0, v);
  SetObj(l, 1, found ? NewInt(0) : NewUnk());
  SetObj(l, 2, x);
  SetLimitDirection(l, direction);
  return l;
}

// Builds the template node of code with operand x; *sel is the node to select. False when the
// code names no template.
bool BuildTemplate(int32_t code, Obj** x, Obj*** node, Obj*** sel) {
  Obj** q = nullptr;
  Obj** v = nullptr;
  auto slots = [](uint8_t kind, std::initializer_list<Obj**> kids) {
    Obj** n = NewNary(kind, static_cast<int32_t>(kids.size()));
    int32_t i = 0;
    for (Obj** k : kids) SetObj(n, i++, k);
    return n;
  };
  switch (code) {
    case kCmdAbsoluteValue: *node = nAbs(x); *sel = x; return true;
    case kCmdPower: q = NewUnk(); *node = nPower(x, q); *sel = q; return true;
    case kCmdSubscript: q = NewUnk(); *node = nIndex(x, q); *sel = q; return true;
    case kCmdFraction: q = NewUnk(); *node = nDiv(x, q); *sel = q; return true;
    case kCmdRoot: q = NewUnk(); *node = NewBin('$', x, q); *sel = q; return true;
    case kCmdSquareRoot: *node = nSqrt(x); *sel = x; return true;
    case kCmdDefiniteIntegral: v = TemplateVariable(x, true); *node = slots('j', {nTimes(x, NewPredef(16), v), NewUnk(), NewUnk()}); *sel = v; return true;
    case kCmdEvaluateAt: {
      v = TemplateVariable(x, true);
      *node = slots(')', {x, nEqual(v, nMOne()), nEqual(NewUnk(), NewInt(1))});
      *sel = v;
      return true;
    }
    case kCmdIntegral: v = TemplateVariable(x, true); *node = slots('j', {nTimes(x, NewPredef(16), v)}); *sel = v; return true;
    case kCmdPiecewise: {
      v = TemplateVariable(x, true);
      Obj** m = NewMatrix(2, 2);
      SetObj(m, 0, x);
      SetObj(m, 1, NewBin('<', v, NewInt(0)));
      SetObj(m, 2, NewUnk());
      SetObj(m, 3, NewBin(']', NewUnk(), NewInt(0)));
      *node = NewUn('{', m);
      *sel = v;
      return true;
    }
    case kCmdGreaterOrEqual: q = NewUnk(); *node = NewBin(']', x, q); *sel = q; return true;
    case kCmdNotEqual: q = NewUnk(); *node = NewBin('\\', x, q); *sel = q; return true;
    case kCmdLessOrEqual: q = NewUnk(); *node = NewBin('[', x, q); *sel = q; return true;
    case kCmdCrossProduct: q = NewUnk(); *node = NewBin('c', x, q); *sel = q; return true;
    case kCmdDotProduct: q = NewUnk(); *node = NewBin('d', x, q); *sel = q; return true;
    case kCmdTranspose: *node = NewUn('a', x); *sel = x; return true;
    case kCmdPartialDerivative: case kCmdDerivative: {
      v = TemplateVariable(x, true);
      Obj** p = NewUn('p', v);
      SetDerivVariant(p, code == kCmdPartialDerivative ? 'p' : 'd');
      *node = nTimes(p, x);
      *sel = v;
      return true;
    }
    case kCmdSum:
      // The sum sign carries its index and limits; what it sums is the factor after it, so X
      // becomes that factor, where it shows and Tab reaches it after the limits.
      q = NewUnk();
      *node = nTimes(slots('s', {q, NewUnk(), NewUnk()}), x);
      *sel = q;
      return true;
    case kCmdProduct: q = NewUnk(); *node = slots('x', {x, q, NewUnk(), NewUnk()}); *sel = q; return true;
    case kCmdNegate: *node = nNegate(x); *sel = x; return true;
    case kCmdSubtract: q = NewUnk(); *node = nMinus(x, q); *sel = q; return true;
    case kCmdLimit: case kCmdLimitFromAbove: case kCmdLimitFromBelow: {
      v = TemplateVariable(x, false);
      bool found = !IsUnk(v);
      *node = Limit(x, v, found, code == kCmdLimit ? ' ' : code == kCmdLimitFromAbove ? '+' : '-');
      *sel = v;
      return true;
    }
    case kCmdRange: q = NewUnk(); *node = nRange(x, q); *sel = q; return true;
    case kCmdDifferential: q = NewUnk(); *node = Differential(q); *sel = q; return true;
    case kCmdIntegralSign: *node = slots('j', {x}); *sel = x; return true;
    case kCmdIntegralWithLimits: q = NewUnk(); *node = slots('j', {x, q, NewUnk()}); *sel = q; return true;
    default: return false;
  }
}

void Template(Sel* pair, int32_t code) {
  Obj** obj = pair->obj;
  bool caret = pair->where == kCaretBefore || pair->where == kCaretAfter;
  Sel target = *pair;
  Obj** x;
  if (caret && IsLeaf(obj)) {
    x = DupObj(obj);
    target.where = kWhole;
  } else if (caret) {
    x = NewUnk();
  } else {
    x = ExtrSel(obj, pair->where, 0);
  }
  Obj** node = nullptr;
  Obj** sel = nullptr;
  if (!BuildTemplate(code, x, &node, &sel)) {
    DisposeObj(x);
    return;
  }
  // A blank operand is filled first, except a sum's: its index comes first, then its limits,
  // then what it sums.
  if (IsUnk(x) && code != kCmdSum) sel = x;
  AttachLeaf(node, &target, sel, kWhole);
}

void NewMatrixCode(Sel* pair, int32_t code) {
  int32_t rows = (code >> 4) & 0xF;
  int32_t cols = code & 0xF;
  if (rows < 1 || cols < 1) return;
  Obj** obj = pair->obj;
  if (!Session.FromFile) {
    PreserveConclusion(obj);
    if (Session.FromKeyboard && (*obj)->parent) UndoSave((*obj)->parent, (*obj)->index);
  }
  bool wasUnk = IsUnk(obj);
  Obj** m = NewMatrix(rows, cols);
  for (int32_t i = 1; i < rows * cols; ++i) SetObj(m, i, NewUnk());
  Obj** parent = (*obj)->parent;
  int32_t index = (*obj)->index;
  Obj** first = TakeObj(parent, index);
  SetObj(m, 0, first);
  SetObj(parent, index, m);
  CleanseSelection();
  Select(wasUnk || rows * cols < 2 ? first : SubObj(m, 1), kWhole);
  KChangeObj(m);
}

void RandomNumber(Sel* pair) {
  double value = Session.seeds[Session.whichseed];
  double next = std::exp(value + 9.1);
  Session.seeds[Session.whichseed] = next - std::floor(next);
  Obj** r = NewReal(value);
  AttachLeaf(r, pair, r, kWhole);
}

// Declares name in the theory of statement with class 2 unless it already has a meaning there.
static void DeclareIfUnknown(const char* name, Obj** statement) {
  Obj** theory = GetObjTheory(statement);
  SetTheory(theory);
  Obj** sym = NewSym(name);
  bool known = IsKnowable(sym);
  DisposeObj(sym);
  if (known) return;
  Declare(name, 2, theory);
  if (CommandRegistered("DoClarify")) RunCommand("DoClarify", 0);
}

static Obj** NewDeeperAssumption(Obj** expression, Obj** after) {
  Obj** prop = NewAssum(expression);
  InsertProp(prop, after);
  (*prop)->level = static_cast<uint8_t>((*after)->level + 1);
  KindRecord<EquationData>(prop)->flags &= static_cast<uint8_t>(~kEquationDefinition);
  if (Session.FromKeyboard) UndoSavePropIns(prop);
  return prop;
}

// Newton set-up: NewtonSeed and NewtonVar declared, then NewtonSeed = 1 below the statement.
static void NewtonSetUp(Sel* pair) {
  Obj** statement = IsProp(pair->obj) ? pair->obj : GetObjProp(pair->obj);
  if (statement == nullptr) return;
  DeclareIfUnknown("NewtonSeed", statement);
  DeclareIfUnknown("NewtonVar", statement);
  Obj** prop = NewDeeperAssumption(nEqual(NewSym("NewtonSeed"), NewInt(1)), statement);
  CleanseSelection();
  Select(prop, kWhole);
  ChangeNotebook();
  if (CommandRegistered("DoClarify")) RunCommand("DoClarify", 0);
}

// Splitting a pair into components: y_1 = (its first part) and y_2 = (its second part) as
// conclusions one level below the statement, y_1 derived from the statement and y_2 from y_1.
static void SplitIntoComponents(Sel* pair) {
  Obj** statement = IsProp(pair->obj) ? pair->obj : GetObjProp(pair->obj);
  if (statement == nullptr) return;
  Obj** part = IsProp(pair->obj) ? DupObj(SubObj(pair->obj, 0)) : ExtrSel(pair->obj, pair->where, 0);
  ObjHolder held(part);
  int32_t first = FirstSubObj(part);
  // Checked before anything changes: a part without two components leaves the notebook alone.
  if ((*part)->count - first < 2 || !SubObj(part, first) || !SubObj(part, first + 1))
    ErrorNObj(kErrNotAPair, pair->obj);
  DeclareIfUnknown("y", statement);
  Obj** source = statement;
  Obj** made[2] = {nullptr, nullptr};
  for (int32_t i = 0; i < 2; ++i) {
    Obj** component = nIndex(NewSym("y"), NewInt(i + 1));
    Obj** prop = NewDeeperAssumption(nEqual(component, DupObj(SubObj(part, first + i))), source);
    (*prop)->level = static_cast<uint8_t>((*statement)->level + 1);
    TxConclusion(prop, source);
    KindRecord<EquationData>(prop)->flags &= static_cast<uint8_t>(~kEquationDefinition);
    made[i] = prop;
    source = prop;
  }
  CleanseSelection();
  Select(made[0], kWhole);
  Select(made[1], kWhole);
  ChangeNotebook();
  if (CommandRegistered("DoClarify")) RunCommand("DoClarify", 0);
}

// A bar typed with the caret at the end of an absolute value's operand closes that absolute
// value, as ')' closes '(': the caret goes after it, so |x|+1 types as it reads. True when it
// did.
bool CloseAbsoluteValue(Sel* pair) {
  Obj** x = pair->obj;
  if (x == nullptr || SelWhence(pair) != 1 || IsUnk(x)) return false;
  for (Obj** p = x; (*p)->parent && !IsProp((*p)->parent); p = (*p)->parent) {
    Obj** parent = (*p)->parent;
    if ((*p)->index != (*parent)->count - 1) return false;
    if ((*parent)->type == oKind::Abs) {
      Select(parent, kCaretAfter);
      return true;
    }
  }
  return false;
}

void SelectEquation(Obj** obj) { Select(RelationAround(obj), kWhole); }

}  // namespace

constexpr int16_t kErrNumberFormOfRelation = 13346;  // "Round and the other number forms ..."

// The function of the selected part as a new assumption after its statement, then calculated.
// With only a caret the function takes the statement that holds it, as the manipulations do.
void NumericFunctionOfSelection(Sel* pair, int32_t code) {
  static constexpr int32_t kIds[6] = {38, 37, 36, 33, 34, 42};
  Obj** statement = IsProp(pair->obj) ? pair->obj : GetObjProp(pair->obj);
  if (statement == nullptr) oError(kErrManipNothingSelected);
  const bool whole = IsProp(pair->obj) || IsCaretOrEmptyRun(pair->where);
  // The typing loop took the selection away before it called here: a refusal puts it back, so
  // the user sees what was refused and the next command still has it.
  auto refuse = [pair](int16_t why) {
    Select(pair->obj, pair->where);
    oError(why);
  };
  // The whole of a comment, a graph or a table is no number: wrapping its contents in round()
  // would make a statement of text or points (and the comment's text was lost doing so).
  if (whole && !IsEquation(statement)) {
    const uint8_t t = (*statement)->type;
    refuse(t == oKind::Table || t == oKind::Declaration ? kErrNotManipulable : kErrNoMathSelected);
  }
  if ((*statement)->count < 1 || SubObj(statement, 0) == nullptr) refuse(kErrOnlyBlank);
  Obj** part = whole ? DupObj(SubObj(statement, 0)) : ExtrSel(pair->obj, pair->where, 0);
  if (part == nullptr) refuse(kErrCannotCopyOut);
  // A relation has no rounded, real or imaginary part, and a blank has no value yet: say so
  // rather than make round(x = 2) or round(?).
  if (IsRelational(part) || IsUnk(part)) {
    const int16_t why = IsUnk(part) ? kErrOnlyBlank : kErrNumberFormOfRelation;
    DisposeObj(part);
    refuse(why);
  }
  Obj** prop = NewAssum(nFcall(kIds[code - kCmdRound], part));
  InsertProp(prop, statement);
  if (ExprHooks().DeFrockConclusion) ExprHooks().DeFrockConclusion(prop);
  KindRecord<EquationData>(prop)->flags &= static_cast<uint8_t>(~kEquationDefinition);
  (*prop)->type = 'A';
  if (Session.FromKeyboard) UndoSavePropIns(prop);
  CleanseSelection();
  Select(prop, kWhole);
  ChangeNotebook();
  RunCommand("DoCalculate", kCmdCalculate);
}

bool SelectAllWithinStays(const Sel& pair) {
  return pair.obj == nullptr || (RelationAround(pair.obj) == pair.obj && pair.where == kWhole);
}

void DoSomethingElse(Sel* pair, int32_t code) {
  if ((code & 0xF000) == kCodesFence) {
    Template(pair, code);
    return;
  }
  if (CodeFamily(code) == kCodesName) {
    NBHOOK(DoName, pair, code);
    return;
  }
  if (CodeFamily(code) == kCodesWildcard) {
    Obj** w = NewWild(static_cast<uint8_t>(code & 0xFF));
    AttachLeaf(w, pair, w, kWhole);
    return;
  }
  if (CodeFamily(code) == kCodesMatrix) {
    NewMatrixCode(pair, code);
    return;
  }
  int32_t cls = CharClass(code);
  if (cls == 1 || cls == 2) {
    char text[2] = {static_cast<char>(code), 0};
    Obj** leaf = cls == 1 ? NewSym(text) : NewNum(text);
    AttachLeaf(leaf, pair, leaf, RunCode(1, 1));
    return;
  }
  if (code == '?') {
    Obj** unk = NewUnk();
    AttachLeaf(unk, pair, unk, RunCode(0, 1));
    return;
  }
  if (code == '|' && CloseAbsoluteValue(pair)) return;
  if (cls == 3) {
    DoNewOp(pair, code);
    return;
  }
  if (cls == 5) {
    DoCloseParen(pair);
    return;
  }
  if (code > kCmdScanLines) {
    switch (code) {
      case kCmdRandomNumber: RandomNumber(pair); return;
      case kCmdRound: case kCmdRoundUp: case kCmdRoundDown: case kCmdRealPart: case kCmdImaginaryPart: case kCmdComplexConjugate:
        NumericFunctionOfSelection(pair, code);
        return;
      case kCmdNewtonSetUp: NewtonSetUp(pair); return;
      case kCmdSplitIntoComponents: SplitIntoComponents(pair); return;
      case kCmdIndentLeft: case kCmdIndentRight: {
        Select(pair->obj, kWhole);
        int32_t e = 0;
        while (WorkingSel()[e + 1].obj) ++e;
        RunCommand(code == kCmdIndentLeft ? "IndentLeft" : "IndentRight", e);
        return;
      }
      case kCmdNewRowOrField:
        if (NewLineNewField(pair, code)) return;
        break;
      case kCmdNewColumn:
        NewLineNewField(pair, code);
        return;
      default: break;
    }
  } else {
    switch (code) {
      case kCmdSelectIn: SelIn(pair, 0); return;
      case kCmdSelectOut: SelOut(pair); return;
      case kCmdSelectStatement: SelAll(pair->obj); return;
      case kCmdSelectFirst: SelIn(pair, 1); return;
      case kCmdSelectAllWithin: SelectEquation(pair->obj); return;
      case kCmdSelectEveryStatement: SelectEverything(); return;
      case kCmdScanOther1: case kCmdScanOther2: case kCmdScanParts: case kCmdScanOther3: case kCmdScanStatements: case kCmdScanLines:
        ScanSelection(pair, code);
        return;
      case kCmdInsertIndices: DoInsertIJ(pair); return;
      default: break;
    }
  }
  if (!DoControlChar(code, pair->obj, pair->where)) Select(pair->obj, pair->where);
}
