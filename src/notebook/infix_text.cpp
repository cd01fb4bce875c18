// Writing expressions as typed text. Reading them back is typing them, so every writer puts
// out exactly what the key handlers build the same node from.
#include "notebook/infix_text.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/assertion_log.h"
#include "core/memory.h"
#include "expr/handlers.h"
#include "expr/kept_text.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/error_obj.h"
#include "expr/tree_ops.h"
#include "notebook/file_records.h"
#include "notebook/keystrokes.h"
#include "typeset/size_draw.h"

namespace {

constexpr int32_t kLineRoom = 45;

// PutObj with followed known: the node's text is followed by more operator text of its
// parent (or of the sum a negated term belongs to).
void PutNode(NotebookWriter& out, Obj** node, uint8_t inInfix, bool followed);


// The children of a node that are not payload words.
int32_t FirstChild(Obj** node) { return FirstSubObj(node); }

void PutJoined(NotebookWriter& out, Obj** node, const char* joint) {
  int32_t first = FirstChild(node), n = (*node)->count;
  if (n <= first) {
    out.putChar('?');
    return;
  }
  for (int32_t i = first; i < n; ++i) {
    if (i > first) out.put(joint);
    PutObj(out, SubObj(node, i), 1);
  }
}

void txAdd(NotebookWriter& out, Obj** node) {
  int32_t first = FirstChild(node), n = (*node)->count;
  if (n <= first) {
    out.putChar('0');
    return;
  }
  PutObj(out, SubObj(node, first), 1);
  for (int32_t i = first + 1; i < n; ++i) {
    Obj** term = SubObj(node, i);
    if (term != nullptr && (*term)->type == oKind::Negate && (*term)->count > 0) {
      out.putChar('-');
      PutNode(out, SubObj(term, 0), 1, i + 1 < n);
    } else {
      out.putChar('+');
      PutObj(out, term, 1);
    }
  }
}

void txIx(NotebookWriter& out, Obj** node) {
  char joint[2] = {static_cast<char>((*node)->type), 0};
  PutJoined(out, node, joint);
}
void txLe(NotebookWriter& out, Obj** node) { PutJoined(out, node, "<="); }
void txNe(NotebookWriter& out, Obj** node) { PutJoined(out, node, "<>"); }
void txGe(NotebookWriter& out, Obj** node) { PutJoined(out, node, ">="); }
void txRange(NotebookWriter& out, Obj** node) { PutJoined(out, node, "..."); }

Obj** Child(Obj** node, int32_t k) {
  int32_t i = FirstChild(node) + k;
  return i < (*node)->count ? SubObj(node, i) : nullptr;
}

void txSub(NotebookWriter& out, Obj** node) {
  out.putChar('-');
  PutObj(out, Child(node, 0), 1);
}
void txFact(NotebookWriter& out, Obj** node) {
  PutObj(out, Child(node, 0), 1);
  out.putChar('!');
}
void txIndex(NotebookWriter& out, Obj** node) {
  PutObj(out, Child(node, 0), 1);
  out.putChar('_');
  PutObj(out, Child(node, 1), 1);
}
void txAdjoint(NotebookWriter& out, Obj** node) {
  PutObj(out, Child(node, 0), 1);
  out.put("^*");
}
void txCrossProd(NotebookWriter& out, Obj** node) {
  PutObj(out, Child(node, 0), 1);
  out.put("*#");
  PutObj(out, Child(node, 1), 1);
}
void txDotProd(NotebookWriter& out, Obj** node) {
  PutObj(out, Child(node, 0), 1);
  out.put("*@");
  PutObj(out, Child(node, 1), 1);
}
void txFcall(NotebookWriter& out, Obj** node) {
  PutObj(out, Child(node, 0), 0);
  out.putChar('(');
  PutObj(out, Child(node, 1), 0);
  out.putChar(')');
}
void txParen(NotebookWriter& out, Obj** node) { PutObj(out, Child(node, 0), 0); }

void txSqrt(NotebookWriter& out, Obj** node) { txOpFunction(out, node, "sqrt"); }
void txRoot(NotebookWriter& out, Obj** node) { txOpFunction(out, node, "root"); }
void txAbs(NotebookWriter& out, Obj** node) { txOpFunction(out, node, "abs"); }
void txConditional(NotebookWriter& out, Obj** node) { txOpFunction(out, node, "Conditional"); }
void txProd(NotebookWriter& out, Obj** node) { txOpFunction(out, node, "PiProduct"); }
void txSum(NotebookWriter& out, Obj** node) { txOpFunction(out, node, "Summation"); }
void txInteg(NotebookWriter& out, Obj** node) { txOpFunction(out, node, "Integral"); }
void txEvalAt(NotebookWriter& out, Obj** node) { txOpFunction(out, node, "EvaluateAt"); }
void txLimit(NotebookWriter& out, Obj** node) {
  int32_t d = LimitDirection(node);
  txOpFunction(out, node, d == '+' ? "LimitP" : d == '-' ? "LimitN" : "Limit");
}
void txPartial(NotebookWriter& out, Obj** node) {
  int32_t v = DerivVariant(node);
  txOpFunction(out, node, v == 'd' ? "Derivative" : v == 'u' ? "DOverDx" : v == 'v' ? "POverPx" : "Diff");
}

void txMat(NotebookWriter& out, Obj** node) {
  int32_t rows = MatrixDimsWord(node) >> 16, cols = MatrixDimsWord(node) & 0xFFFF;
  bool alone = (*node)->parent == nullptr;
  if (alone) out.putChar('(');
  for (int32_t r = 0; r < rows; ++r) {
    if (r > 0) out.putChar(';');
    for (int32_t c = 0; c < cols; ++c) {
      if (c > 0) out.putChar(',');
      int32_t i = r * cols + c;
      PutObj(out, i < (*node)->count ? SubObj(node, i) : nullptr, 1);
    }
  }
  if (alone) out.putChar(')');
}

void txVarRef(NotebookWriter& out, Obj** node) {
  Obj** decl = VarRefDecl(node);
  PutObj(out, decl != nullptr && (*decl)->count > 0 ? SubObj(decl, 0) : nullptr, 0);
}

void txSym(NotebookWriter& out, Obj** node) {
  const auto* name = reinterpret_cast<const uint8_t*>(LeafText(node));
  for (int32_t k = 0; k < kLeafTextSize && name[k] != 0; ++k) {
    uint8_t b = name[k];
    char letter = b >= 0x80 && !out.forReaders ? VornToApostrophe(static_cast<char>(b)) : 0;
    if (letter != 0) {
      out.putChar('\'');
      out.putChar(letter);
    } else {
      // A byte without an apostrophe letter types itself back.
      out.putChar(static_cast<char>(b));
    }
  }
}

void txUnk(NotebookWriter& out, Obj**) { out.putChar('?'); }

void txWild(NotebookWriter& out, Obj** node) {
  out.putChar('?');
  out.putChar(static_cast<char>(WildLetter(node)));
}

void txInt(NotebookWriter& out, Obj** node) {
  char buf[16];
  FormatInt(IntValue(node), buf);
  out.put(buf);
}

void txReal(NotebookWriter& out, Obj** node) {
  char buf[40];
  FormatReal(RealValue(node), buf, true, out.displayedDigits ? 0 : 1);
  out.put(buf);
}

void txNum(NotebookWriter& out, Obj** node) {
  const auto* text = reinterpret_cast<const uint8_t*>(LeafText(node));
  if (text[0] == '.') out.putChar('0');
  for (int32_t k = 0; k < kLeafTextSize && text[k] != 0; ++k)
    out.putChar(text[k] == kExponentMark ? 'E' : static_cast<char>(text[k]));
}

// A kind without a writer: a placeholder keeps the text readable.
void txNothing(NotebookWriter& out, Obj**) {
  _oAssertionFailure(__FILE__, __LINE__, "UnText");
  out.putChar('?');
}

// Kinds written as a name and parenthesised slots. Typing the closing parenthesis of the last
// slot leaves the caret inside that slot, so whatever follows in the text would be typed into
// it: as an operand such a node is written in parentheses of its own.
bool IsOpFunctionKind(uint8_t k) {
  return KindIn(k, {oKind::SquareRoot, oKind::Root, oKind::Abs, oKind::Conditional, oKind::RangeProduct,
                    oKind::Summation, oKind::Integral, oKind::EvalAt, oKind::Limit, oKind::Derivative});
}

// Kinds whose writers put operator text after a child: the joined infix kinds, and the postfix
// ones after their operand.
bool WritesAfterChildren(uint8_t k) {
  return KindIn(k, {oKind::Sum, oKind::Product, oKind::OldList, oKind::Quotient, oKind::Less, oKind::Equal,
                    oKind::Greater, oKind::Power, oKind::LessEqual, oKind::NotEqual, oKind::GreaterEqual,
                    oKind::Range, oKind::Subscript, oKind::Cross, oKind::Dot, oKind::Matrix, oKind::Factorial,
                    oKind::Adjoint});
}

bool Followed(Obj** node) {
  Obj** parent = (*node)->parent;
  if (parent == nullptr || !WritesAfterChildren((*parent)->type)) return false;
  uint8_t p = (*parent)->type;
  if (p == oKind::Factorial || p == oKind::Adjoint) return true;
  return (*node)->index + 1 < (*parent)->count;
}

bool NeedsTextParens(Obj** node) {
  Obj** parent = (*node)->parent;
  if (parent == nullptr) return false;
  uint8_t k = (*node)->type, p = (*parent)->type;
  if (IsOpFunctionKind(k)) return true;
  if (NeedsParens(parent, node)) return true;
  if (GetPreced(k) <= GetPreced(p)) return true;
  return k == oKind::Call && (p == oKind::Quotient || p == oKind::Summation);
}

bool EndsWithGroup(Obj** node);

// Whether child, written as an operand (followed: more of its parent's text comes after it),
// gets parentheses of its own.
bool WrittenInParens(Obj** child, bool followed) {
  return NeedsTextParens(child) || (followed && EndsWithGroup(child));
}
// Whether the text of child, written as an operand, ends with a closing parenthesis of a group.
bool ChildEnds(Obj** child) {
  return child != nullptr && (WrittenInParens(child, Followed(child)) || EndsWithGroup(child));
}

// Whether the text of node, written without parentheses of its own, ends with a parenthesised
// group. Typing a closing parenthesis leaves the caret just behind that group, so an operator
// typed next attaches to the group alone: a node that ends so and is followed by more of its
// parent's text is written in parentheses of its own, which the next operator then takes whole.
bool EndsWithGroup(Obj** node) {
  if (node == nullptr) return false;
  oCheckStack();
  uint8_t k = (*node)->type;
  int32_t first = FirstSubObj(node), n = (*node)->count;
  if (IsOpFunctionKind(k)) return n > first;
  switch (static_cast<oKind>(k)) {
    case oKind::Parens:
      return n > first && EndsWithGroup(SubObj(node, first));
    case oKind::Matrix:
      return (*node)->parent == nullptr || (n > 0 && ChildEnds(SubObj(node, n - 1)));
    case oKind::Sum: {
      if (n <= first) return false;
      Obj** last = SubObj(node, n - 1);
      if (last != nullptr && (*last)->type == oKind::Negate && (*last)->count > 0) {
        Obj** operand = SubObj(last, 0);
        return operand != nullptr && (WrittenInParens(operand, false) || EndsWithGroup(operand));
      }
      return ChildEnds(last);
    }
    case oKind::Negate:
      return n > first && ChildEnds(SubObj(node, first));
    case oKind::Product: case oKind::OldList: case oKind::Quotient: case oKind::Less: case oKind::Equal:
    case oKind::Greater: case oKind::Power: case oKind::LessEqual: case oKind::NotEqual:
    case oKind::GreaterEqual: case oKind::Range: case oKind::Subscript: case oKind::Cross: case oKind::Dot:
      return n > first && ChildEnds(SubObj(node, n - 1));
    default:
      return false;
  }
}

}  // namespace

void PutObj(NotebookWriter& out, Obj** node, uint8_t inInfix) { PutNode(out, node, inInfix, node != nullptr && Followed(node)); }

namespace {
void PutNode(NotebookWriter& out, Obj** node, uint8_t inInfix, bool followed) {
  if (node == nullptr) {
    out.putChar('?');
    return;
  }
  oCheckStack();
  if (out.count() > out.lineBreakAt) {
    out.put("~\n ");
    out.lineBreakAt = out.count() + kLineRoom;
  }
  const bool parens = out.forReaders ? !IsOpFunctionKind((*node)->type) && NeedsTextParens(node)
                                     : WrittenInParens(node, followed);
  if (inInfix && parens) {
    out.putChar('(');
    TextMsg[(*node)->type](out, node);
    out.putChar(')');
  } else {
    TextMsg[(*node)->type](out, node);
  }
}
}  // namespace

void txOpFunction(NotebookWriter& out, Obj** node, const char* name) {
  out.put(name);
  for (int32_t i = FirstChild(node); i < (*node)->count; ++i) {
    if (i > FirstChild(node)) out.putChar(':');
    out.putChar('(');
    PutObj(out, SubObj(node, i), 0);
    out.putChar(')');
  }
}

void txAllSubs(NotebookWriter& out, Obj** statement) {
  // A statement too deep to build was kept as its text: that text goes back as it was read.
  if (const oKeptText* kept = KeptTextOf(statement); kept != nullptr && kept->record == 0) {
    out.putText(kept->text.data(), static_cast<int32_t>(kept->text.size()));
    return;
  }
  for (int32_t i = FirstChild(statement); i < (*statement)->count; ++i) {
    if (i > FirstChild(statement)) out.putChar(':');
    out.putChar('(');
    PutObj(out, SubObj(statement, i), 0);
    out.putChar(')');
  }
}

void txAllProps(NotebookWriter& out, Obj** theory) {
  oCheckStack();
  int32_t first = FirstProp(theory);
  for (int32_t i = FirstChild(theory); i < first && i < (*theory)->count; ++i) {
    if (i > FirstChild(theory)) out.putChar(':');
    out.putChar('(');
    PutObj(out, SubObj(theory, i), 0);
    out.putChar(')');
  }
  for (int32_t i = first; i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s != nullptr) TextMsg[(*s)->type](out, s);
  }
}

NotebookWriter::NotebookWriter() : stream_(nullptr) {
  memory_ = oNewOMemoryStream(512);
  stream_ = memory_;
}

NotebookWriter::~NotebookWriter() { delete memory_; }

void NotebookWriter::putF(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  char small[256];
  const int n = vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return;
  }
  std::string text;
  if (static_cast<size_t>(n) >= sizeof small) {
    text.resize(static_cast<size_t>(n) + 1);
    vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
  } else {
    text.assign(small, static_cast<size_t>(n));
  }
  va_end(again);
  // Through the stream's own putF: a file stream writes putF text as it is, line ends included.
  stream_->putF("%s", text.c_str());
}

char* NotebookWriter::Finish(int32_t* length) {
  char* text = nullptr;
  int32_t n = 0;
  if (memory_ != nullptr) {
    // finish deletes the stream once the block is made; until then the writer still owns it.
    memory_->finish(text, n);
    memory_ = nullptr;
    stream_ = nullptr;
  }
  if (length != nullptr) *length = n;
  return text;
}

std::string NotebookWriter::TakeText() {
  int32_t n = 0;
  char* text = Finish(&n);
  std::string s(text != nullptr ? text : "", static_cast<size_t>(n));
  if (text != nullptr) _oDisposeMem(text);
  return s;
}

std::string InfixText(Obj** node, uint8_t inInfix) {
  NotebookWriter out;
  // One line: the line breaks are put off past its end.
  out.lineBreakAt = INT32_MAX;
  PutObj(out, node, inInfix);
  return out.TakeText();
}

bool CanSaveSpot(Obj** statement) {
  if (statement == nullptr) return false;
  if ((*statement)->type == oKind::MainTheory) return true;
  for (Obj** p = (*statement)->parent; p != nullptr; p = (*p)->parent) {
    if (!IsTheory(p)) return false;
    if ((*p)->type == oKind::MainTheory) return true;
  }
  return false;
}

uint8_t SaveSpot(NotebookWriter& out, Obj** statement) {
  if (!CanSaveSpot(statement)) {
    ErrorNObjDialog(kErrUnwritablePath, statement);
    out.put("-1 ");
    return 0;
  }
  for (Obj** s = statement; (*s)->type != oKind::MainTheory; s = (*s)->parent) {
    Obj** parent = (*s)->parent;
    out.putF("%d ", static_cast<int>(static_cast<int16_t>((*s)->index - FirstProp(parent))));
  }
  out.put("-1 ");
  return 1;
}

void InstallTextWriters() {
  TextMsg.SetFallback(txNothing);
  TextMsg.Register('+', txAdd);
  for (uint8_t k : {'*', ',', '/', '<', '=', '>', '^'}) TextMsg.Register(k, txIx);
  TextMsg.Register('[', txLe);
  TextMsg.Register('\\', txNe);
  TextMsg.Register(']', txGe);
  TextMsg.Register(':', txRange);
  TextMsg.Register('-', txSub);
  TextMsg.Register('!', txFact);
  TextMsg.Register('_', txIndex);
  TextMsg.Register('a', txAdjoint);
  TextMsg.Register('c', txCrossProd);
  TextMsg.Register('d', txDotProd);
  TextMsg.Register(';', txFcall);
  TextMsg.Register('(', txParen);
  TextMsg.Register('%', txSqrt);
  TextMsg.Register('$', txRoot);
  TextMsg.Register('|', txAbs);
  TextMsg.Register('{', txConditional);
  TextMsg.Register('x', txProd);
  TextMsg.Register('s', txSum);
  TextMsg.Register('j', txInteg);
  TextMsg.Register(')', txEvalAt);
  TextMsg.Register('l', txLimit);
  TextMsg.Register('p', txPartial);
  TextMsg.Register('m', txMat);
  TextMsg.Register('v', txVarRef);
  TextMsg.Register('\'', txSym);
  TextMsg.Register('?', txUnk);
  TextMsg.Register(kWildcardKind, txWild);
  TextMsg.Register('i', txInt);
  TextMsg.Register('r', txReal);
  TextMsg.Register('n', txNum);
  TextMsg.Register('M', txMTheory);
  TextMsg.Register('A', txAssum);
  TextMsg.Register('C', txConclude);
  TextMsg.Register('B', txPageBreak);
  TextMsg.Register('H', txRule);
  TextMsg.Register('I', txIndep);
  TextMsg.Register('N', txTable);
  TextMsg.Register('V', txVarDef);
  TextMsg.Register('T', txTheory);
}
