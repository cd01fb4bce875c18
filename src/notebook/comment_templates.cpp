// Templates in comments as the running program reaches them: the building codes of fences,
// marks, scripts, fractions and roots, overstrikes and boxes, tree nodes, integrals, operator
// rows, macros, pseudo-characters, characters and declared names; the template nodes the
// expression encoding reads; and the tall parentheses of statements drawn as editor brackets.
#include "notebook/comment_templates.h"

#include <cstring>

#include "core/command_codes.h"
#include "core/not_built.h"
#include "editor/echar.h"
#include "editor/editing.h"
#include "editor/emacros.h"
#include "editor/ematrix.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "formats/expr_encoding.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "typeset/display_metrics.h"
#include "typeset/draw_context.h"
#include "typeset/typeset_hooks.h"

// Builds the editor trees that template codes stand for, with placeholders where something is to
// be filled in. InstallCommentTemplates registers one builder for each code family; the builder
// gets the full code and picks the template from its lower bits, and several give null for a code
// they do not know. Many first copy the selection's style into the shared S through FetchStyle,
// and those that need the program's type styles are wrapped by OnProgramContext. MakeEString sets
// rows of text, one child per byte, with a pseudo-character for a space.
eSimpString* MakeEString(const char* text, const tsts* style) {
  const int32_t n = static_cast<int32_t>(strlen(text));
  eSimpString* s = eNewString(n);
  for (int32_t i = 0; i < n; i++) {
    const char one[2] = {text[i], 0};
    s->set(i, text[i] == ' ' ? static_cast<eExpr*>(eNewPseudo('s', style, 0)) : eNewWord(one, 0, style, 0));
  }
  return s;
}

void GetNameFromKey(int32_t n, char* name, int32_t size, bool* function) {
  // Both results are set before any test, so every early return leaves an empty name and false.
  name[0] = 0;
  *function = false;
  Notebook* nb = WorkingNotebook();
  Obj** theory = nb ? nb->mainTheory : nullptr;
  if (!theory || n < 0) return;
  int32_t k = 0;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; i++) {
    Obj** decl = SubObj(theory, i);
    if (!decl || (*decl)->type != oKind::Declaration) continue;
    // Only declarations are counted. In a theory of comment, declaration, comment, declaration, n
    // = 1 picks the fourth statement.
    if (k++ != n) continue;
    Obj** sym = (*decl)->count > 0 ? SubObj(decl, 0) : nullptr;
    if (sym && (*sym)->type == oKind::Symbol) {
      strncpy(name, LeafText(sym), static_cast<size_t>(size - 1));
      // strncpy writes no terminator when the name fills the space, so the last byte is set by
      // hand.
      name[size - 1] = 0;
    }
    *function = KindRecord<VarDefData>(decl)->classPopup.value == 5;
    return;
  }
}

eExpr* FindMacroEquiv(int32_t command) {
  // No command binds a macro yet, so in the program every lookup gives the placeholder.
  if (eExpr* bound = FindMacroExpression(command)) return bound;
  return eNewQuest(0, 0);
}

namespace {

// Every FetchStyle overwrites it, so a builder that reads it must call FetchStyle first or it
// would type in the style of an earlier build.
tsts S;  // the common style of the selection entry, fetched before a code is looked up

const tsts* Y(DrawContext& dc) { return &dc.style.TheTypeStyles[2]; }
eExpr* Q() { return eNewQuest(0, 1); }
eExpr* B() { return eNewBlank(); }
eExpr* Word1(const char* text, const tsts* style) { return eNewStr1(eNewWord(text, 0, style, 0)); }
eExpr* Sym1(DrawContext& dc, uint8_t byte) {
  const char t[2] = {static_cast<char>(byte), 0};
  return Word1(t, Y(dc));
}
// "? r ?" in the Symbol style.
eExpr* Relation(DrawContext& dc, uint8_t byte) {
  const char t[6] = {'?', ' ', static_cast<char>(byte), ' ', '?', 0};
  return MakeEString(t, Y(dc));
}

// A condition: placeholder, relation, zero.
eExpr* ncondition(const char* rel) {
  eSimpString* s = eNewString(5);
  s->set(0, eNewWord("?", 0, &S, 0));
  s->set(1, eNewPseudo('s', &S, 0));
  s->set(2, eNewWord(rel, 0, &S, 0));
  s->set(3, eNewPseudo('s', &S, 0));
  s->set(4, eNewWord("0", 0, &S, 0));
  return s;
}

void FetchStyle() { GetAbstractFont(TheSel, &S); }

eExpr* BuildFence(int32_t code) {
  FetchStyle();
  const int32_t nn = code & 0xFF;
  // Two codes have variants of their own. Otherwise the low four bits are repeated in both hex
  // digits, so a low byte of 0x03 gives 3 * 0x11 = 0x33.
  const int32_t variant = nn == 0x11 ? 0x120 : nn == 0x12 ? 0x102 : (code & 15) * 0x11;
  return eNewFence(Q(), variant);
}

eExpr* BuildMark(int32_t code) {
  FetchStyle();
  return eNewMark(Q(), code & 0xFF);
}

eExpr* BuildScript(int32_t code) {
  FetchStyle();
  // The top bit of the 16-bit code is masked off, so a code selects the same template with or
  // without it.
  switch (code & 0x7FFF) {
    case kCmdSubAndSuperscript: return eNewSSScript(Q(), Q(), Q(), 3);
    // The second argument is the subscript and the third the superscript. The one that is not
    // wanted gets a blank instead of a placeholder, so there is nothing to fill in there.
    case kCmdPower: return eNewSSScript(Q(), B(), Q(), 3);
    case kCmdSubscript: return eNewSSScript(Q(), Q(), B(), 3);
    case kCmdTensor: {
      eTensor* t = eNewTensor(Q(), 3);
      t->set(1, Q());
      t->set(2, Q());
      return t;
    }
    // Here and in the attaching cases below the editor builds the whole result from its own state,
    // without placeholders made here.
    case kCmdPowerOfPower: return eNewFullBlock();
    case kCmdAttachScriptSlot6:
    case kCmdAttachScriptSlot4:
    case kCmdAttachScriptSlot5:
    case kCmdAttachScript: return eAttachThisScript(code & 0x7FFF);
    default: return nullptr;
  }
}

eExpr* BuildFractionOrRoot(int32_t code) {
  FetchStyle();
  switch (code & 0x7FFF) {
    case kCmdFraction: return eNewFraction(Q(), Q());
    case kCmdSlashedFraction: {
      eFraction* f = eNewFraction(Q(), Q());
      f->variant = 2;
      return f;
    }
    case kCmdRoot: return eNewRoot(Q(), Q());
    case kCmdSquareRoot: return eNewRoot(Q(), B());
    case kCmdLongDivision: return eNewLongDivision(Q(), Q(), Q(), Q());
    default: return nullptr;
  }
}

eExpr* BuildOverstrikeOrBox(int32_t code) {
  FetchStyle();
  switch (code & 0x7FFF) {
    case kCmdOverstrike: return eNewOverstrike(Q(), Q());
    case kCmdBox: return eNewBox(Q());
    case kCmdRoundBox: {
      eBox* b = eNewBox(Q());
      b->variant = 16;
      return b;
    }
    default: return nullptr;
  }
}

eExpr* BuildTreeNode(int32_t code) {
  FetchStyle();
  const int32_t c = code & 0x7FFF;
  // Just these five combinations exist. Below, the low four bits give the number of children and
  // bit 4 the variant, so a low byte of 0x13 means three children in variant 1.
  if (c != TreeNodeCode(2, 0) && c != TreeNodeCode(3, 0) && c != TreeNodeCode(4, 0) && c != TreeNodeCode(2, 1) && c != TreeNodeCode(3, 1)) return nullptr;
  const int32_t n = c & 15;
  eTreeNode* t = eNewTreeNode(Q(), n);
  // Child 0 came from the constructor, so filling starts at 1.
  for (int32_t i = 1; i < n; i++) t->set(i, Q());
  t->variant = (c >> 4) & 1;
  return t;
}

eExpr* BuildIntegral(int32_t code) {
  FetchStyle();
  const int32_t nn = code & 0xFF;
  // The low byte becomes the node's variant unchanged, so values outside this list are refused
  // before a node is made.
  if (nn != 0 && nn != 1 && nn != 2 && nn != 8 && nn != 0x10 && nn != 0x80) return nullptr;
  eIntegral* t = eNewIntegral(3, Q(), Q(), Q());
  t->variant = nn;
  return t;
}

eExpr* BuildOperator(DrawContext& dc, int32_t code) {
  FetchStyle();
  switch (code & 0x7FFF) {
    case kCmdFactorialOperator: return MakeEString("?!", &S);
    // This sign is taken from the Symbol style, so it goes through Relation; the text operators
    // around it are typed in the selection's style.
    case kCmdMultiplyOperator: return Relation(dc, 0xD7);
    case kCmdAddOperator: return MakeEString("? + ?", &S);
    case kCmdSubtractOperator: return MakeEString("? - ?", &S);
    case kCmdDivideOperator: return eNewFraction(Q(), Q());
    case kCmdLessOperator: return MakeEString("? < ?", &S);
    case kCmdEqualsOperator: return MakeEString("? = ?", &S);
    case kCmdGreaterOperator: return MakeEString("? > ?", &S);
    default: return nullptr;
  }
}

// A limit of placeholders, from either side when approach is '+' or '-', through the editor
// tree of an expression tree.
eExpr* Limit(char approach) {
  if (!eHooks().vornToExpr) oMissingHook("eHooks.vornToExpr");
  // The holder owns the expression tree, which serves only as input for the conversion; the editor
  // tree is what is returned.
  ObjHolder lim(NewNary('l', 4));
  for (int32_t k = 0; k < 4; k++) {
    Obj** kid = NewUnk();
    // Child 1 is the value approached. For a one-sided limit it becomes a power with the sign as
    // exponent; approach 0 leaves a plain placeholder.
    if (k == 1 && approach) {
      const char side[2] = {approach, 0};
      kid = nPower(kid, NewSym(side));
    }
    SetObj(lim.get(), k, kid);
  }
  return eHooks().vornToExpr(lim.get());
}

eExpr* BuildMore(DrawContext& dc, int32_t code) {
  FetchStyle();
  switch (code & 0x7FFF) {
    case kCmdIntegral: return eNewIntegral(3, MakeEString("? d?", &S), B(), B());
    case kCmdPiecewise: {
      // The matrix is filled row by row: children 0 and 1 are the first row's value and condition,
      // 2 and 3 the second row's.
      eSimpMatrix* m = eNewMatrix(2, 2);
      m->set(0, Q());
      m->set(1, ncondition("<"));
      m->set(2, Q());
      m->set(3, ncondition("\xB3"));
      return eNewFence(eNewStr1(m), 0x20);
    }
    case kCmdGreaterOrEqual: return Relation(dc, 0xB3);
    case kCmdNotEqual: return Relation(dc, 0xB9);
    case kCmdLessOrEqual: return Relation(dc, 0xA3);
    case kCmdCrossProduct: return Relation(dc, 0xB4);
    case kCmdDotProduct: return Relation(dc, 0xB7);
    case kCmdMinusSign:
    case kCmdNegate: return MakeEString("-?", &S);
    case kCmdTranspose: return eNewSSScript(Q(), B(), Word1("+", &S), 3);
    case kCmdPartialDerivative:
    // The first string needs no separator after its hex escape: '?' is not a hex digit, so the
    // escape ends there.
    case kCmdDerivative: return eNewFraction(Sym1(dc, 0xB6), MakeEString("\xB6?", Y(dc)));
    case kCmdSum:
    case kCmdProduct: {
      // Four children are asked for instead of three, because the upper limit is put in at index 3
      // afterwards. The low byte 0x0A selects one sign, the other code the second.
      eSSScript* s = eNewSSScript(Q(), Sym1(dc, (code & 0xFF) == 0x0A ? 0xE5 : 0xD5), MakeEString("n = 1", &S), 4);
      s->variant = 14;
      s->set(3, Sym1(dc, 0xA5));
      return s;
    }
    case kCmdSubtract: return MakeEString("? - ?", &S);
    case kCmdLimit: return Limit(0);
    case kCmdRange: return MakeEString("?...?", Y(dc));
    case kCmdLimitFromAbove: return Limit('+');
    case kCmdLimitFromBelow: return Limit('-');
    case kCmdIntegralSign:
    case kCmdIntegralWithLimits: return eNewIntegral(3, Q(), Q(), Q());
    default: return nullptr;
  }
}

eExpr* BuildMacro(int32_t code) { return FindMacroEquiv(code & 0x7FFF); }

eExpr* BuildPseudo(DrawContext& dc, int32_t code) {
  tsts style;
  uint8_t color = 0;
  // The style and colour come from the command font, not from S, so this builder does not call
  // FetchStyle.
  GetTheCommandFont(dc, &style, &color);
  switch (code & 0x7FFF) {
    case kCmdPseudoTab: return eNewPseudo('t', &style, color);
    case kCmdPseudoBar: return eNewPseudo('|', &style, color);
    case kCmdPseudoSlash: return eNewPseudo('/', &style, color);
    case kCmdPseudoBackslash: return eNewPseudo('\\', &style, color);
    case kCmdPseudoLine: return eNewPseudo('l', &style, color);
    case kCmdSpecialCharacter1: return eNewPseudo('h', &style, color);
    case kCmdExponentE: return eNewWord("e", 0, &style, color);
    // Unlike the families that answer null, an unknown code here still gives a pseudo-character.
    default: return eNewPseudo('-', &style, color);
  }
}

eExpr* BuildCharacter(DrawContext& dc, int32_t code) {
  return eNewStr1(eNewChar(static_cast<uint8_t>(code & 0xFF), &dc.style.TheTypeStyles[13], 0));
}

eExpr* BuildName(int32_t code) {
  FetchStyle();
  char name[256];
  bool function = false;
  // The low byte is the declaration's number, so the codes reach the first 256 declarations, 0 to
  // 255.
  GetNameFromKey(code & 0xFF, name, sizeof name, &function);
  eWord* w = eNewWord(name, 0, &S, 0);
  // A function's name is followed by a fence around a placeholder for its argument; any other name
  // stays a bare word.
  if (!function) return w;
  eSimpString* s = eNewString(2);
  s->set(0, w);
  s->set(1, eNewFence(Q(), 0x11));
  return s;
}

// The editor's build families carry no context, and the builders read only the type styles,
// which are the process's: each build gets a context of its own over them.
template <eExpr* (*Build)(DrawContext&, int32_t)>
eExpr* OnProgramContext(int32_t code) {
  // With the builder as a template argument, each instance is a plain function of one code, the
  // form the other families register.
  DrawContext styles(TheDisplayStyle);
  return Build(styles, code);
}

// The encoding's slots have fewer parameters than the editor's constructors, so the script and
// fence adapters fix the rest: 3 for a script and 0x11 for a fence.
eExpr* EncodedTemplate(int32_t code) { return eNewTemplate(code); }
eExpr* EncodedScript(eExpr* a, eExpr* b, eExpr* c) { return eNewSSScript(a, b, c, 3); }
eExpr* EncodedFence(eExpr* child) { return eNewFence(child, 0x11); }

}  // namespace

void InstallCommentTemplates() {
  // The family number is the high byte of a code, so 0x43 receives the codes 0x4300 to 0x43FF.
  eRegisterBuildFamily(0x40, BuildFence);
  eRegisterBuildFamily(0x41, BuildMark);
  eRegisterBuildFamily(0x42, BuildScript);
  eRegisterBuildFamily(0x43, BuildFractionOrRoot);
  eRegisterBuildFamily(0x44, BuildOverstrikeOrBox);
  eRegisterBuildFamily(0x45, BuildTreeNode);
  eRegisterBuildFamily(0x46, BuildIntegral);
  eRegisterBuildFamily(0x47, OnProgramContext<BuildOperator>);
  eRegisterBuildFamily(0x48, OnProgramContext<BuildMore>);
  eRegisterBuildFamily(0x50, BuildMacro);
  eRegisterBuildFamily(0x53, OnProgramContext<BuildPseudo>);
  eRegisterBuildFamily(0x55, OnProgramContext<BuildCharacter>);
  eRegisterBuildFamily(0x56, BuildName);
  EncodingNodes().newTemplate = EncodedTemplate;
  EncodingNodes().newScript = EncodedScript;
  EncodingNodes().newFence = EncodedFence;
  TypesetHooks().drawFence = DrawStatementFence;
}
