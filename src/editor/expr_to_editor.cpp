// Expression trees as editor trees. Each kind's handler appends items to the string under
// construction; operands, slots and brackets convert into fresh strings the same way, so
// conversions nest. Items are collected in a vector and made into a string once, so that a long
// sum costs time in proportion to its length; a raised error frees everything collected.
#include "editor/expr_to_editor.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "algebra/classes.h"
#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "editor/echar.h"
#include "editor/eitems.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "editor/eword.h"
#include "expr/handlers.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "typeset/display_metrics.h"
#include "typeset/size_draw.h"

namespace {

// Conversion state for one VornToExpr (the program has one thread).
struct State {
  // Points at a local of the innermost running Collect, which puts the outer pointer back on
  // leaving.
  eItems* current = nullptr;
  // Bracket level, 0 to 2, used as an index into the codes in MakeParens.
  int32_t parenType = 0;
  VornOptions options;
  tsts zero{};     // every field open: the item takes the style where it is drawn
  tsts symbol{};   // standard style 2 measured by its glyphs' ink
  tsts wild{};     // standard style 13
  tsts main{};     // standard style 0
};
// Set for the duration of VornToExpr. The helpers and handlers below dereference it unchecked, so
// they must run inside that call.
State* st = nullptr;

void Append(eExpr* e) { st->current->add(e); }

eWord* Word(const char* text, const tsts* style) {
  // Text past 255 bytes is dropped. The explicit copy gives eNewWord a terminated string even when
  // the cut falls in the middle of the text.
  const int32_t n = static_cast<int32_t>(strnlen(text, kMaxWordLength));
  std::string cut(text, static_cast<size_t>(n));
  return eNewWord(cut.c_str(), n + 1, style, 0);
}
void ecString(const char* text) { Append(Word(text, &st->zero)); }
void ecSymbol(const char* text) { Append(Word(text, &st->symbol)); }
// The code must not be 0, since that would end the string and give an empty word.
void ecSymbolByte(uint8_t code) {
  const char text[2] = {static_cast<char>(code), 0};
  ecSymbol(text);
}
ePseudo* ecNewSpace() { return eNewPseudo('s', &st->zero, 0); }
void ecSpace() { Append(ecNewSpace()); }

// Runs handler of node's kind into a fresh string.
void Convert(Obj** node) { oCheckStack(); ExprMsg[(*node)->type](node); }

// A fresh string filled by fill; the string under construction is the outer one again after.
template <class Fill>
eSimpString* Collect(Fill fill) {
  eItems items;
  // Declared after items, so on a raised error st->current is put back before items is destroyed
  // and does not point at a dead list.
  struct Restore {
    eItems* saved;
    ~Restore() { st->current = saved; }
  } restore{st->current};
  st->current = &items;
  fill();
  return items.make();
}

// A null node gives a string made from no items.
eSimpString* Fresh(Obj** node) {
  return Collect([&] {
    if (node) Convert(node);
  });
}

// Nested brackets go in one pass: ((x)) gives x. A bracket node that is empty or has a null child
// stays as it is.
Obj** StripParens(Obj** node) {
  while (node && (*node)->type == oKind::Parens && (*node)->count > 0 && SubObj(node, 0)) node = SubObj(node, 0);
  return node;
}

// Counts from the kind's first operand: with count 3 and FirstSubObj 1 there are 2 kids, and
// Kid(node, 0) is SubObj 1.
int32_t Kids(Obj** node) { return (*node)->count - FirstSubObj(node); }
// Null past the last kid, and handlers also allow for a null child within range. A negative i is
// not checked.
Obj** Kid(Obj** node, int32_t i) {
  return i < Kids(node) ? SubObj(node, FirstSubObj(node) + i) : nullptr;
}

// A template slot filled from a child: empty when the child is missing.
eSimpString* Slot(Obj** child) { return child ? Fresh(StripParens(child)) : eNewBlank(); }

// Appends the items of a fresh conversion of child.
void AppendItems(Obj** child) { st->current->addItems(Slot(child)); }

// A bracket around inside: the cycle steps back to the level of the construct that advanced it.
eFence* MakeParens(eExpr* inside) {
  // Undoes one Advance, so the two must be paired, with the contents converted in between. From
  // level 0, an outer bracket advances to 1 and one nested in it to 2; the inner fence then steps
  // back to 1 and takes code 7, the outer back to 0 and takes code 1. A third level takes 2 and a
  // fourth starts again at 1.
  st->parenType = st->parenType == 0 ? 2 : st->parenType - 1;
  static const int32_t codes[3] = {1, 7, 2};
  const int32_t c = codes[st->parenType];
  // The same code goes into both halves of the byte: 7 gives 0x77.
  return eNewFence(inside, c << 4 | c);
}
void Advance() { st->parenType = st->parenType == 2 ? 0 : st->parenType + 1; }
void ec_Parens(eExpr* inside) { Append(MakeParens(inside)); }

// True for a matrix, bare or in one pair of brackets. exMat draws its own fence, so Operand must
// not add another.
bool IsMatrixOperand(Obj** child) {
  return (*child)->type == oKind::Matrix ||
         ((*child)->type == oKind::Parens && (*child)->count > 0 && SubObj(child, 0) &&
          (*SubObj(child, 0))->type == oKind::Matrix);
}

// Adds one operand of parent: bracketed when the notebook would draw brackets there.
void Operand(Obj** parent, Obj** child) {
  if (!child) return;
  // With the option off, brackets come from the tree's own bracket nodes, through exParen.
  const bool parens = st->options.parensByPrecedence && NeedsParens(parent, child);
  if (IsMatrixOperand(child)) {
    Convert(child);
  } else if (parens) {
    // Advance must come before Fresh, so that brackets inside the operand take the next shape.
    // StripParens keeps an operand that already has a bracket node from being bracketed twice.
    Advance();
    ec_Parens(Fresh(StripParens(child)));
  } else {
    Convert(child);
  }
}

// Unlike Slot this keeps needed brackets, which a script's base relies on: in (a+b)^2 the script
// must apply to the whole sum.
eSimpString* FreshOperand(Obj** parent, Obj** child) {
  return Collect([&] { Operand(parent, child); });
}

eSimpString* OneWord(eWord* w) { return eNewStr1(w); }

// ---- handlers ----------------------------------------------------------------------------------

void exSym(Obj** node) {
  const std::string name(LeafText(node), strnlen(LeafText(node), kLeafTextSize - 1));
  size_t i = 0;
  while (i < name.size()) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    if (c < 128) {
      size_t j = i;
      while (j < name.size() && static_cast<uint8_t>(name[j]) < 128) j++;
      const std::string run = name.substr(i, j - i);
      // Italics go to a run that reaches the end of the name. A run followed by a higher byte
      // stays upright, and so does a name's last run when a higher byte ends the name.
      if (j == name.size() && st->options.italicNames) {
        tsts italic = st->zero;
        italic.italic = 1;
        // Keeps the upper four bits of the attributes and sets the lower four to 1.
        italic.attributes = static_cast<tsf>((italic.attributes & 0xF0) | 1);
        Append(Word(run.c_str(), &italic));
      } else {
        ecString(run.c_str());
      }
      i = j;
      continue;
    }
    // 0 means the byte has no counterpart in the symbol style; 0xEE then becomes a pseudo item,
    // and other bytes are reported.
    const uint8_t code = static_cast<uint8_t>(VornToSymbol(static_cast<char>(c)));
    if (code != 0) {
      ecSymbolByte(code);
    } else if (c == 0xEE) {
      Append(eNewPseudo('h', &st->zero, 0));
    } else {
      _oAssertionFailure(__FILE__, __LINE__, "exSym");
    }
    i++;
  }
}

void exNum(Obj** node) {
  const std::string text(LeafText(node), strnlen(LeafText(node), kLeafTextSize - 1));
  ecString(text.c_str());
}

void exInt(Obj** node) {
  // A 32-bit value takes at most 12 bytes with sign and terminator.
  char buf[16];
  FormatInt(IntValue(node), buf);
  ecString(buf);
}

void exReal(Obj** node) {
  char buf[64];
  // The last argument is 0 for the displayed digits and 1 for full precision.
  FormatReal(RealValue(node), buf, true, st->options.displayedDigits ? 0 : 1);
  ecString(buf);
}

void exUnk(Obj**) { ecString("?"); }

void exWild(Obj** node) {
  const char text[2] = {static_cast<char>(WildLetter(node)), 0};
  Append(Word(text, &st->wild));
}

// Shows the name stored as the declaration's first child; without a declaration or a name nothing
// is appended.
void exVarRef(Obj** node) {
  Obj** decl = VarRefDecl(node);
  Obj** name = decl && (*decl)->count > 0 ? SubObj(decl, 0) : nullptr;
  if (name) Convert(name);
}

bool IsNegation(Obj** n) { return n && (*n)->type == oKind::Negate; }

void exAdd(Obj** node) {
  for (int32_t i = 0; i < Kids(node); i++) {
    Obj** term = Kid(node, i);
    if (!term) continue;
    if (i == 0) {
      Operand(node, term);
      continue;
    }
    ecSpace();
    // A negated term after the first is written as a subtraction: a, Negate(b), c gives a - b + c.
    // Its operand is then checked for brackets against the negation, not the sum. A negation in
    // first place goes through exSub instead.
    const bool neg = IsNegation(term) && Kids(term) > 0;
    ecString(neg ? "-" : "+");
    ecSpace();
    if (neg)
      Operand(term, Kid(term, 0));
    else
      Operand(node, term);
  }
}

void exSub(Obj** node) {
  ecString("-");
  ecSpace();
  Operand(node, Kid(node, 0));
}

void exMult(Obj** node) {
  Obj** previous = nullptr;
  for (int32_t i = 0; i < Kids(node); i++) {
    Obj** factor = Kid(node, i);
    if (!factor) continue;
    // No multiplication sign is written, just a space between factors, and none after a factor of
    // operator class. Null factors are skipped and do not count as previous.
    if (previous && GetClass(previous) != kClassOperator) ecSpace();
    Operand(node, factor);
    previous = factor;
  }
}

// symbol tells which style op's bytes belong to. The escaped codes below are meant for the symbol
// style and would come out as other characters in the surrounding one.
void Infix(Obj** node, const char* op, bool symbol) {
  Operand(node, Kid(node, 0));
  ecSpace();
  if (symbol)
    ecSymbol(op);
  else
    ecString(op);
  ecSpace();
  Operand(node, Kid(node, 1));
}

void exLt(Obj** n) { Infix(n, "<", false); }
void exEq(Obj** n) { Infix(n, "=", false); }
void exGt(Obj** n) { Infix(n, ">", false); }
void exLe(Obj** n) { Infix(n, "\xA3", true); }
void exNe(Obj** n) { Infix(n, "\xB9", true); }
void exGe(Obj** n) { Infix(n, "\xB3", true); }
void exRange(Obj** n) { Infix(n, "...", false); }
void exCrossProd(Obj** n) { Infix(n, "\xB4", true); }
void exDotProd(Obj** n) { Infix(n, "\xB7", true); }

void exFact(Obj** node) {
  Operand(node, Kid(node, 0));
  ecString("!");
}

void exAdjoint(Obj** node) {
  eSimpString* base = FreshOperand(node, Kid(node, 0));
  // The script arguments are base, lower, upper, so the plus sign lands above and the lower slot
  // stays blank.
  Append(eNewSSScript(base, eNewBlank(), OneWord(Word("+", &st->zero)), 3));
}

void exFcall(Obj** node) {
  if (Obj** f = Kid(node, 0)) Convert(f);
  Advance();
  // The argument's own brackets are stripped by Slot, so f((x)) shows one pair; a missing argument
  // leaves the pair around a blank.
  ec_Parens(Slot(Kid(node, 1)));
}

void exParen(Obj** node) {
  Obj** child = Kid(node, 0);
  // The matrix brings its own fence, so this bracket node adds nothing.
  if (child && (*child)->type == oKind::Matrix) {
    Convert(child);
    return;
  }
  Advance();
  ec_Parens(Slot(child));
}

void exRoot(Obj** node) {
  eSimpString* radicand = Slot(Kid(node, 0));
  // Converting the index can raise an error, so the radicand needs an owner until eNewRoot takes
  // it. The handlers below hold their finished parts the same way.
  std::unique_ptr<eSimpString> hold(radicand);
  eSimpString* index = Slot(Kid(node, 1));
  Append(eNewRoot(hold.release(), index));
}

void exSqrt(Obj** node) { Append(eNewRoot(Slot(Kid(node, 0)), eNewBlank())); }

void exDiv(Obj** node) {
  std::unique_ptr<eSimpString> n(Slot(Kid(node, 0)));
  eSimpString* d = Slot(Kid(node, 1));
  Append(eNewFraction(n.release(), d));
}

void Script(Obj** node, bool sub) {
  // The base keeps its brackets while the script loses them: a^(b+c) gets b+c as its script.
  std::unique_ptr<eSimpString> base(FreshOperand(node, Kid(node, 0)));
  eSimpString* script = Slot(Kid(node, 1));
  eSSScript* t = sub ? eNewSSScript(base.release(), script, eNewBlank(), 3)
                     : eNewSSScript(base.release(), eNewBlank(), script, 3);
  Append(t);
}
void exPower(Obj** node) { Script(node, false); }
void exIndex(Obj** node) { Script(node, true); }

// A template of code with its slots taken from made, in order.
eTemplate* Template(int32_t code, std::vector<std::unique_ptr<eExpr>>& made) {
  eTemplate* t = eNewTemplate(code);
  // Pieces beyond the template's slot count stay owned by made and are freed with it.
  for (size_t i = 0; i < made.size() && static_cast<int32_t>(i) < t->count; i++)
    t->set(static_cast<int32_t>(i), made[i].release());
  // Slots without a piece get a blank, so none is left null.
  for (int32_t i = 0; i < t->count; i++)
    if (!t->get(i)) t->set(i, eNewBlank());
  return t;
}

void exEvalAt(Obj** node) {
  std::vector<std::unique_ptr<eExpr>> made;
  made.emplace_back(eNewStr1(eNewFence(Slot(Kid(node, 0)), 0x70)));
  const int32_t n = Kids(node);
  // Two kids fill the second slot alone, three fill both; with other counts both stay blank.
  made.emplace_back(n == 2 || n == 3 ? Slot(Kid(node, 1)) : eNewBlank());
  made.emplace_back(n == 3 ? Slot(Kid(node, 2)) : eNewBlank());
  Append(Template(0x5093, made));
}

void exInteg(Obj** node) {
  std::unique_ptr<eSimpString> integrand(Slot(Kid(node, 0)));
  // Kids are integrand, lower bound, upper bound; a missing bound becomes a blank.
  std::unique_ptr<eSimpString> lower(Kids(node) >= 2 ? Slot(Kid(node, 1)) : eNewBlank());
  eSimpString* upper = Kids(node) >= 3 ? Slot(Kid(node, 2)) : eNewBlank();
  Append(eNewIntegral(3, integrand.release(), lower.release(), upper));
}

// The big-operator layout: operand, operator, lower script, upper script.
void BigOperator(eExpr* operand, eExpr* op, eExpr* lower, eExpr* upper) {
  std::vector<std::unique_ptr<eExpr>> made;
  made.emplace_back(operand);
  made.emplace_back(op);
  made.emplace_back(lower);
  made.emplace_back(upper);
  Append(Template(0x50E4, made));
}

// Items of a fresh string, then (when second is given) " = " and second's items.
eSimpString* LowerScript(Obj** first, Obj** second, bool arrow) {
  return Collect([&] {
    AppendItems(first);
    // An arrow is written even when second is null, followed by a blank's items. For a sum, i and
    // 1 give "i = 1", while i alone gives just "i".
    if (second || arrow) {
      ecSpace();
      if (arrow)
        ecSymbolByte(0xAE);
      else
        ecString("=");
      ecSpace();
      AppendItems(second);
    }
  });
}

void exLimit(Obj** node) {
  // The operand is the third kid; the first two make the lower script, as in x, arrow, 0.
  std::unique_ptr<eSimpString> operand(Slot(Kid(node, 2)));
  const char* word = GetOneString(181, kProgramMessages);
  std::unique_ptr<eSimpString> op(OneWord(Word(word ? word : "lim", &st->main)));
  eSimpString* lower = LowerScript(Kid(node, 0), Kid(node, 1), true);
  BigOperator(operand.release(), op.release(), lower, eNewBlank());
}

void exSum(Obj** node) {
  const int32_t n = Kids(node);
  std::unique_ptr<eSimpString> op(OneWord(Word("\xE5", &st->symbol)));
  std::unique_ptr<eSimpString> lower(LowerScript(Kid(node, 0), n >= 2 ? Kid(node, 1) : nullptr, false));
  eSimpString* upper = n == 3 ? Slot(Kid(node, 2)) : eNewBlank();
  // The operand slot stays blank because the node's kids, as read here, are the index and its
  // bounds.
  BigOperator(eNewBlank(), op.release(), lower.release(), upper);
}

void exPiProd(Obj** node) {
  const int32_t n = Kids(node);
  std::unique_ptr<eSimpString> operand(Slot(Kid(node, 0)));
  std::unique_ptr<eSimpString> op(OneWord(Word("P", &st->symbol)));
  // Kid 0 is the operand here, so index and bounds sit one place later than in exSum: the start
  // needs 3 kids and the upper bound exactly 4.
  std::unique_ptr<eSimpString> lower(LowerScript(Kid(node, 1), n >= 3 ? Kid(node, 2) : nullptr, false));
  eSimpString* upper = n == 4 ? Slot(Kid(node, 3)) : eNewBlank();
  BigOperator(operand.release(), op.release(), lower.release(), upper);
}

void exPartial(Obj** node) {
  const int32_t v = DerivVariant(node);
  const bool plainD = v == 'd' || v == 'u';
  // Makes a new word on each call, since numerator and denominator each need one of their own.
  auto dWord = [&] { return plainD ? Word("d", &st->zero) : Word("\xB6", &st->symbol); };
  std::unique_ptr<eSimpString> numerator(OneWord(dWord()));
  eSimpString* denominator = Collect([&] {
    Append(dWord());
    // The variable follows the sign in the denominator; the numerator holds the sign alone.
    Operand(node, Kid(node, 0));
  });
  Append(eNewFraction(numerator.release(), denominator));
}

void exMat(Obj** node) {
  const int32_t dims = MatrixDimsWord(node);
  // Rows are in the high half and columns in the low half: 0x00020003 is 2 rows by 3 columns.
  const int32_t rows = dims >> 16 & 0xFFFF, cols = dims & 0xFFFF;
  // A single row becomes a comma list in a fixed 0x11 fence. It does not advance the bracket
  // level, so brackets among its elements start at the current one.
  if (rows == 1) {
    eSimpString* list = Collect([&] {
      ecSpace();
      for (int32_t i = 0; i < Kids(node); i++) {
        if (i > 0) {
          ecString(",");
          ecSpace();
        }
        Operand(node, Kid(node, i));
        ecSpace();
      }
    });
    Append(eNewFence(list, 0x11));
    return;
  }
  Advance();
  std::unique_ptr<eSimpMatrix> m(eNewMatrix(rows, cols));
  // Kids that are missing leave blank cells, so the matrix is filled even when the node is short.
  for (int32_t i = 0; i < rows * cols; i++) m->set(i, Slot(Kid(node, i)));
  ec_Parens(eNewStr1(m.release()));
}

void exConditional(Obj** node) {
  std::unique_ptr<eSimpString> inside(Slot(Kid(node, 0)));
  if (inside->count == 1 && inside->get(0) && inside->get(0)->isTemplate() && inside->get(0)->count > 0 &&
      inside->get(0)->get(0)) {
    std::unique_ptr<eExpr> bracket(inside->take(0));
    eExpr* content = bracket->take(0);
    // The content must be detached from its template before this, as reset frees the old string.
    // Content that is not a string is wrapped in one to fit inside.
    inside.reset(content->isString() ? static_cast<eSimpString*>(content) : eNewStr1(content));
  }
  Append(eNewFence(inside.release(), 0x20));
}

void exAbs(Obj** node) { Append(eNewFence(Slot(Kid(node, 0)), 0x44)); }

// Raising here abandons the whole conversion, however deep in the tree the statement sits.
void exStatement(Obj**) { oError(kErrStatementNotExpression); }

}  // namespace

eSimpString* VornToExpr(DrawContext& dc, Obj** expression, const VornOptions& options) {
  InstallExprConversion();
  State state;
  state.options = options;
  ZeroTypeStyle(&state.zero);
  // Styles are copied by value, so the attribute change below stays out of the shared table.
  state.symbol = dc.style.TheTypeStyles[2];
  // Symbol words are measured by their glyphs' ink rather than by the font's metrics.
  state.symbol.attributes = static_cast<tsf>((state.symbol.attributes & 0x8F) | 0x10);
  state.wild = dc.style.TheTypeStyles[13];
  state.main = dc.style.TheTypeStyles[0];
  // The earlier state is kept and put back on return or error, so st is not left pointing at this
  // local.
  State* saved = st;
  st = &state;
  struct Restore {
    State* saved;
    ~Restore() { st = saved; }
  } restore{saved};
  // Brackets around the whole expression are dropped: (a+b) converts as a+b.
  return Collect([&] { Convert(StripParens(expression)); });
}

void InstallExprConversion() {
  static const struct {
    uint8_t kind;
    ExprHandler handler;
  } table[] = {
      {'\'', exSym},        {'n', exNum},         {'i', exInt},          {'r', exReal},
      {'?', exUnk},         {'`', exWild},        {'v', exVarRef},       {'+', exAdd},
      {'-', exSub},         {'*', exMult},        {'<', exLt},           {'=', exEq},
      {'>', exGt},          {'[', exLe},          {'\\', exNe},          {']', exGe},
      {':', exRange},       {'c', exCrossProd},   {'d', exDotProd},      {'!', exFact},
      {'a', exAdjoint},     {';', exFcall},       {'(', exParen},        {'$', exRoot},
      {'%', exSqrt},        {'/', exDiv},         {'^', exPower},        {'_', exIndex},
      {')', exEvalAt},      {'j', exInteg},       {'l', exLimit},        {'s', exSum},
      {'x', exPiProd},      {'p', exPartial},     {'m', exMat},          {'{', exConditional},
      {'|', exAbs},
  };
  for (const auto& row : table) ExprMsg.Register(row.kind, row.handler);
  // Runs after the table, so a kind flagged as a statement ends up with exStatement even if it has
  // a row above. Starting at 32 keeps the ObjMap index between 0 and 95.
  for (int32_t k = 32; k < 128; k++)
    if (IsKind(static_cast<uint8_t>(k)) && (ObjMap[k - 32] & kMapStatement))
      ExprMsg.Register(static_cast<uint8_t>(k), exStatement);
}
