// The expression text reader and printer of the tests (see expr_text.h for the syntax).
#include "expr_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/tree_ops.h"

namespace {

// ---- Reader ----------------------------------------------------------------------------

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigitChar(uint8_t c) { return c >= '0' && c <= '9'; }
// Gives 0 to 15, or -1 for a byte that is no hex digit. PeekRaw's 0 past the end also gives -1, so
// ReadEscape needs no separate length test.
int32_t HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The symbol under the parentheses of a declaration's name; null when it is not one.
Obj** DeclName(Obj** decl) {
  if ((*decl)->count < 1) return nullptr;
  Obj** name = SubObj(decl, 0);
  while (name && (*name)->type == '(' && (*name)->count >= 1) name = SubObj(name, 0);
  return name && (*name)->type == '\'' ? name : nullptr;
}

// Searches outward from theory through its parents until one is not a theory, so an inner
// declaration hides an outer one of the same name. Within one theory the first match wins. A null
// theory finds nothing.
Obj** FindDeclaration(Obj** theory, const std::string& name) {
  for (; theory && IsTheory(theory); theory = (*theory)->parent) {
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** s = SubObj(theory, i);
      if (s == nullptr || (*s)->type != 'V') continue;
      Obj** n = DeclName(s);
      if (n && name == LeafText(n)) return s;
    }
  }
  return nullptr;
}

// Recursive descent with one method per binding level: Expr, Range, Sum, NegTerm, Product,
// Quotient, Power, Postfix, Atom, each calling the next tighter one. Subtrees sit in an ObjHolder
// until a parent node takes them over, so an error partway frees what was already read.
class Reader {
 public:
  // The text is kept as a view, so its bytes must outlive the reader.
  Reader(std::string_view text, const ExprReadOptions& options) : s_(text), opt_(options) {}

  // Expr stops at the first byte it cannot use, so leftover text is caught here. In "a b" the
  // space is skipped first and the error names column 3, where b stands.
  Obj** ReadAll() {
    ObjHolder e(Expr());
    SkipSpace();
    if (pos_ < s_.size()) Fail("unexpected text");
    return e.release();
  }

 private:
  // The column is where reading stopped, counted from 1, which can lie past the faulty part: Build
  // runs after ']' is consumed, so "@p[x | 1, 2]" reports column 13 for a text of 12 bytes.
  [[noreturn]] void Fail(const char* what) {
    std::string msg = "column " + std::to_string(pos_ + 1) + ": " + what;
    oErrorAuxString(msg.c_str());
    oError(kErrBadData);
  }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n')) ++pos_;
  }
  // Moves pos_ past white space even when the caller then takes nothing. Inside a token PeekRaw is
  // used instead, so that a space ends the token.
  uint8_t Peek() {
    SkipSpace();
    return pos_ < s_.size() ? static_cast<uint8_t>(s_[pos_]) : 0;
  }
  uint8_t PeekRaw(size_t ahead = 0) {
    return pos_ + ahead < s_.size() ? static_cast<uint8_t>(s_[pos_ + ahead]) : 0;
  }
  bool Accept(char c) {
    if (Peek() != static_cast<uint8_t>(c)) return false;
    ++pos_;
    return true;
  }
  void Expect(char c) {
    if (!Accept(c)) {
      char what[32];
      snprintf(what, sizeof what, "expected '%c'", c);
      Fail(what);
    }
  }
  // One raw byte or one \xHH escape.
  uint8_t OneByte(const char* what) {
    if (AtEscape()) return ReadEscape();
    if (pos_ >= s_.size()) Fail(what);
    return static_cast<uint8_t>(s_[pos_++]);
  }
  bool AtEscape() { return PeekRaw() == '\\' && PeekRaw(1) == 'x'; }
  uint8_t ReadEscape() {
    // AtEscape has already seen the backslash and the x, so the digits are 2 and 3 bytes ahead.
    // pos_ moves only once both are good, which leaves the error column on the backslash.
    int32_t hi = HexValue(PeekRaw(2)), lo = HexValue(PeekRaw(3));
    if (hi < 0 || lo < 0) Fail("bad \\x escape");
    pos_ += 4;
    return static_cast<uint8_t>(hi * 16 + lo);
  }

  // expr := range [relation range]
  Obj** Expr() {
    // Takes at most one relation. In "a = b = c" the second '=' stays unread and is refused by the
    // caller, so a nested relation needs parentheses.
    ObjHolder left(Range());
    uint8_t kind = 0;
    uint8_t c = Peek();
    if (c == '=') {
      kind = '=', pos_ += 1;
    } else if (c == '<') {
      uint8_t d = PeekRaw(1);
      // Two-character relations have one-byte kinds: '[' for <=, '\\' for <> and ']' for >=. The
      // step below is 1 or 2 bytes according to which form was found.
      kind = d == '=' ? '[' : d == '>' ? '\\' : '<';
      pos_ += kind == '<' ? 1 : 2;
    } else if (c == '>') {
      kind = PeekRaw(1) == '=' ? ']' : '>';
      pos_ += kind == '>' ? 1 : 2;
    }
    if (kind == 0) return left.release();
    ObjHolder right(Range());
    return NewBin(kind, left.release(), right.release());
  }

  Obj** Range() {
    ObjHolder left(Sum());
    if (!Accept(':')) return left.release();
    ObjHolder right(Sum());
    return NewBin(':', left.release(), right.release());
  }

  // Subtraction becomes a negated term, which keeps the sum flat: "a - b + c" gives one '+' with
  // the children a, '-'(b) and c.
  Obj** Sum() {
    std::vector<ObjHolder> terms;
    terms.emplace_back(NegTerm());
    while (true) {
      if (Accept('+')) {
        terms.emplace_back(NegTerm());
      } else if (Peek() == '-') {
        ++pos_;
        ObjHolder t(NegTerm());
        terms.emplace_back(nNegate(t.release()));
      } else {
        break;
      }
    }
    return Gather('+', terms);
  }

  // A single item is returned as it is, so plain operands get no '+' or '*' node around them.
  // Otherwise each item moves from its holder into the node, in order.
  Obj** Gather(uint8_t kind, std::vector<ObjHolder>& items) {
    if (items.size() == 1) return items[0].release();
    Obj** node = NewNary(kind, static_cast<int32_t>(items.size()));
    for (size_t k = 0; k < items.size(); ++k) SetObj(node, static_cast<int32_t>(k), items[k].release());
    return node;
  }

  // The minus is taken before the product, so "-a*b" negates the whole of a*b. Product does not
  // accept a minus in front of a later factor, so that factor needs parentheses, as in "a*(-b)".
  Obj** NegTerm() {
    if (Accept('-')) {
      ObjHolder t(NegTerm());
      return nNegate(t.release());
    }
    return Product();
  }

  Obj** Product() {
    std::vector<ObjHolder> factors;
    factors.emplace_back(Quotient());
    while (Accept('*')) factors.emplace_back(Quotient());
    return Gather('*', factors);
  }

  // Each new quotient takes the previous one as its left side, so "a/b/c" is (a/b)/c. Being one
  // level below Product, it makes "a*b/c" a product of a and b/c.
  Obj** Quotient() {
    ObjHolder left(Power());
    while (Accept('/')) {
      ObjHolder right(Power());
      // release() runs while the argument is built, so reset() finds the holder empty and does not
      // free the old left side, which now belongs to the new node.
      left.reset(NewBin('/', left.release(), right.release()));
    }
    return left.release();
  }

  Obj** Power() {
    ObjHolder base(Postfix());
    if (!Accept('^')) return base.release();
    ObjHolder exponent(PowerRight());
    return NewBin('^', base.release(), exponent.release());
  }

  // The right side goes back through Power, which makes "a^b^c" mean a^(b^c). A leading minus
  // covers the rest of the chain: "x^-y^2" is x^(-(y^2)).
  Obj** PowerRight() {
    if (Accept('-')) {
      ObjHolder t(PowerRight());
      return nNegate(t.release());
    }
    return Power();
  }

  // Calls and subscripts apply to everything read so far, so "f(x)(y)" calls the result of f(x). A
  // subscript takes one Atom only, which makes "log_10(x)" a call of log_10 and not a subscript of
  // 10(x).
  Obj** Postfix() {
    ObjHolder e(Atom());
    while (true) {
      uint8_t c = Peek();
      if (c == '(') {
        ++pos_;
        ObjHolder arg(Expr());
        Expect(')');
        e.reset(NewBin(';', e.release(), arg.release()));
      } else if (c == '_') {
        ++pos_;
        ObjHolder sub(Atom());
        e.reset(NewBin('_', e.release(), sub.release()));
      } else {
        return e.release();
      }
    }
  }

  // The first byte decides the form. A '.' starts a number only when a digit follows.
  Obj** Atom() {
    uint8_t c = Peek();
    if (c == 0) Fail("expected an operand");
    if (IsDigitChar(c) || (c == '.' && IsDigitChar(PeekRaw(1)))) return Number();
    if (c == '#') {
      ++pos_;
      return NumberText();
    }
    if (IsLetter(c) || AtEscape()) return Name();
    if (c == '?') {
      ++pos_;
      return NewUnk();
    }
    if (c == '`') {
      ++pos_;
      return NewWild(OneByte("expected a wildcard letter"));
    }
    if (c == '(') {
      ++pos_;
      // Parentheses only group and leave no node behind; a '(' node has to be written as @([...]).
      ObjHolder e(Expr());
      Expect(')');
      return e.release();
    }
    if (c == '[') {
      ++pos_;
      return Matrix();
    }
    if (c == '@') {
      ++pos_;
      return Structural();
    }
    Fail("expected an operand");
  }

  Obj** Number() {
    std::string text;
    while (IsDigitChar(PeekRaw())) text += static_cast<char>(s_[pos_++]);
    if (PeekRaw() == '.') {
      text += '.';
      ++pos_;
      while (IsDigitChar(PeekRaw())) text += static_cast<char>(s_[pos_++]);
    }
    if (PeekRaw() == 'e') {
      uint8_t d = PeekRaw(1);
      bool sign = d == '-' || d == '+';
      // The e belongs to the number before a digit, a signed digit, or anything that is neither
      // letter nor digit. So "1.5e" keeps its bare mark, while in "2ex" the number ends at 2. In
      // "1.5e + .5" the space leaves the plus to Sum.
      if (IsDigitChar(d) || (sign && IsDigitChar(PeekRaw(2))) || !(IsLetter(d) || IsDigitChar(d))) {
        pos_ += 1;
        text += static_cast<char>(kExponentMark);
        if (sign) text += static_cast<char>(s_[pos_++]);
        while (IsDigitChar(PeekRaw())) text += static_cast<char>(s_[pos_++]);
      }
    }
    if (text.size() > 31) Fail("number longer than 31 characters");
    if (!opt_.encodeNumbers) return NewNum(text.c_str());
    bool digitsOnly = text.find_first_not_of("0123456789") == std::string::npos;
    if (digitsOnly) {
      int32_t v;
      auto r = std::from_chars(text.data(), text.data() + text.size(), v);
      // Digits that overflow 32 bits fall through to the real branch: 2147483647 stays 'i',
      // 2147483648 becomes 'r'.
      if (r.ec == std::errc()) {
        Obj** h = NewNum("0");
        (*h)->type = 'i';
        SetIntValue(h, v);
        return h;
      }
    }
    double x = StringToReal(text.c_str());
    // Keeps infinity and NaN out of the tree.
    if (!std::isfinite(x)) Fail("number out of range");
    Obj** h = NewObj('r', sizeof x);
    SetRealValue(h, x);
    return h;
  }

  // A sign is taken only at the start or right after the exponent mark, so "#1e-5" is one number
  // while "#12-3" reads as #12 minus 3. Otherwise the order of the characters is not checked,
  // since the text is to be kept exactly as written.
  Obj** NumberText() {
    std::string text;
    while (true) {
      uint8_t c = PeekRaw();
      if (AtEscape()) {
        text += static_cast<char>(ReadEscape());
      } else if (IsDigitChar(c) || c == '.' || c == '?') {
        text += static_cast<char>(c), ++pos_;
      } else if (c == 'e') {
        text += static_cast<char>(kExponentMark), ++pos_;
      } else if ((c == '-' || c == '+') &&
                 (text.empty() || static_cast<uint8_t>(text.back()) == kExponentMark)) {
        text += static_cast<char>(c), ++pos_;
      } else {
        break;
      }
    }
    if (text.empty()) Fail("expected number text after '#'");
    if (text.size() > 31) Fail("number longer than 31 characters");
    return NewNum(text.c_str());
  }

  // Atom has already seen a letter or an escape, so the loop can accept digits and primes from the
  // first pass on. An escaped byte joins the name as a plain byte before the length test and the
  // lookup.
  Obj** Name() {
    std::string name;
    while (true) {
      uint8_t c = PeekRaw();
      if (AtEscape()) name += static_cast<char>(ReadEscape());
      else if (IsLetter(c) || IsDigitChar(c) || c == '\'') name += static_cast<char>(c), ++pos_;
      else break;
    }
    if (name.size() > 31) Fail("name longer than 31 characters");
    if (Obj** decl = opt_.theory ? FindDeclaration(opt_.theory, name) : nullptr) return MakeVarRef(decl);
    return NewSym(name.c_str());
  }

  // Starts after the '['. The elements collect in one list, row by row, and the first finished row
  // fixes cols. In "[a, b; c]" cols is 2 and the second row ends with inRow at 1, so it is refused
  // at its closing bracket.
  Obj** Matrix() {
    std::vector<ObjHolder> items;
    int32_t rows = 0, cols = -1, inRow = 0;
    while (true) {
      items.emplace_back(Expr());
      ++inRow;
      if (Accept(',')) continue;
      if (cols >= 0 && inRow != cols) Fail("matrix rows of different lengths");
      cols = inRow;
      inRow = 0;
      ++rows;
      if (Accept(';')) continue;
      Expect(']');
      break;
    }
    Obj** m = NewMatrix(rows, cols);
    for (size_t k = 0; k < items.size(); ++k) SetObj(m, static_cast<int32_t>(k), items[k].release());
    return m;
  }

  // The kind byte must follow the '@' directly, because OneByte does not skip spaces. Children and
  // words are gathered first and Build then makes the node, as its size depends on both counts.
  Obj** Structural() {
    uint8_t kind = OneByte("expected a kind code");
    if (!IsKind(kind)) Fail("not a kind code");
    if ((KindMap(kind) & kMapLeaf) != 0) Fail("leaves are written as leaves");
    Expect('[');
    std::vector<ObjHolder> children;
    std::vector<int32_t> words;
    if (!Accept(']')) {
      if (Peek() != '|') {
        while (true) {
          // A '_' stands for an empty slot only when a separator or ']' comes next; otherwise it
          // goes to Expr, which refuses it because no operand starts with '_'.
          if (Peek() == '_' && EmptySlotFollows()) {
            ++pos_;
            children.emplace_back(nullptr);
          } else {
            children.emplace_back(Expr());
          }
          if (!Accept(',')) break;
        }
      }
      if (Accept('|')) {
        while (true) {
          words.push_back(Word());
          if (!Accept(',')) break;
        }
      }
      Expect(']');
    }
    return Build(kind, children, words);
  }

  bool EmptySlotFollows() {
    size_t p = pos_ + 1;
    while (p < s_.size() && s_[p] == ' ') ++p;
    return p >= s_.size() || s_[p] == ',' || s_[p] == '|' || s_[p] == ']';
  }

  // from_chars takes a minus sign but no leading space, hence the skip before it. A value beyond
  // 32 bits fails in the same way as text that is no number.
  int32_t Word() {
    SkipSpace();
    const char* first = s_.data() + pos_;
    int32_t v = 0;
    auto r = std::from_chars(first, s_.data() + s_.size(), v);
    if (r.ec != std::errc()) Fail("expected a kind-data word");
    pos_ += static_cast<size_t>(r.ptr - first);
    return v;
  }

  // Makes the node with empty slots, then moves the children in. The caller's vector still owns
  // them until that point, so a Fail in here frees them.
  Obj** Build(uint8_t kind, std::vector<ObjHolder>& children, const std::vector<int32_t>& words) {
    int32_t n = static_cast<int32_t>(children.size());
    Obj** node;
    size_t expectedWords = kind == 'p' || kind == 'l' ? 1 : kind == 'm' || kind == 'V' ? 2 : 0;
    // 'p', 'l' and 'm' may leave their words out, but 'V' needs both of its own. With no words an
    // 'm' is a single row, so "@m[a, b]" is 1 by 2.
    if (words.size() != expectedWords && !(words.empty() && (kind == 'p' || kind == 'l' || kind == 'm'))) {
      Fail("wrong number of kind-data words");
    }
    int32_t first = 0;
    if (kind == 'm') {
      int32_t rows = words.empty() ? 1 : words[0];
      int32_t cols = words.empty() ? n : words[1];
      if (rows < 0 || cols < 0 || rows * cols != n) Fail("matrix size does not match its elements");
      node = NewMatrix(rows, cols);
    } else if ((KindMap(kind) & kMapStatement) != 0) {
      // Statement records can have slots ahead of their children, so child k goes to slot first +
      // k and the count includes the leading slots. Structural starts printing at the same offset.
      first = FirstSubObjType(kind);
      int32_t data = kind == 'V' ? static_cast<int32_t>(sizeof(VarDefData)) : 64;
      node = NewObj(kind, RecordExtra(kind, first + n, data));
      (*node)->count = first + n;
      if (kind == 'V') {
        VarDefData* d = KindRecord<VarDefData>(node);
        d->knowledgeIndex = words[1] != 0 ? -1 : -9999;
        d->classPopup.menuId = 196;
        d->classPopup.value = words[0];
        // Classes count from 1 and the table from 0: class 2 takes classtab[1]. A class outside 1
        // to 5 gets code 0 instead of an index outside that span.
        d->classPopup.itemCode = words[0] >= 1 && words[0] <= 5 ? classtab[words[0] - 1] : 0;
        d->behaviorPopup.menuId = 229;
        d->behaviorPopup.itemCode = 0xE501;
        SetBehavior(node, words[1]);
        // node is a handle, so the record pointer is taken afresh after SetBehavior instead of
        // being carried across a call that works on the handle.
        d = KindRecord<VarDefData>(node);
        d->classPopup.value = words[0];  // as written, even when the id's row says otherwise
      }
    } else if (n == 1) {
      node = NewUn(kind, nullptr);
    } else if (n == 2) {
      node = NewBin(kind, nullptr, nullptr);
    } else {
      node = NewNary(kind, n);
    }
    ObjHolder held(node);
    for (int32_t k = 0; k < n; ++k) {
      // A null child was written as '_' and leaves its slot empty.
      if (children[k]) SetObj(node, first + k, children[k].release());
    }
    if (kind == 'p' && !words.empty()) SetDerivVariant(node, words[0]);
    if (kind == 'l' && !words.empty()) SetLimitDirection(node, words[0]);
    return held.release();
  }

  std::string_view s_;
  ExprReadOptions opt_;
  size_t pos_ = 0;
};

// ---- Printer ---------------------------------------------------------------------------

enum Level { kAny = 0, kRel = 1, kRange = 2, kSum = 3, kNeg = 4, kProd = 5, kQuot = 6, kPow = 7, kPost = 8, kAtom = 9 };

// A digit or prime in first place is escaped, since the reader would not take it as the start of a
// name: a symbol 2x prints as \x32x.
std::string NameText(const char* name) {
  std::string out;
  for (size_t k = 0; name[k]; ++k) {
    uint8_t c = static_cast<uint8_t>(name[k]);
    bool plain = IsLetter(c) || (k > 0 && (IsDigitChar(c) || c == '\''));
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

std::string RealText(double x) {
  // Shortest text that reads back exactly; positional for moderate magnitudes.
  char buf[64];
  double m = std::fabs(x);
  // Zero lies below 1e-4 and so takes the scientific form: "0e+00" is trimmed below to "0e0". 1e20
  // loses its plus sign in the same way, and 1e-05 becomes 1e-5.
  auto format = m >= 1e-4 && m < 1e16 ? std::chars_format::fixed : std::chars_format::scientific;
  auto r = std::to_chars(buf, buf + sizeof buf - 1, x, format);
  *r.ptr = 0;
  std::string t = buf;
  size_t e = t.find('e');
  if (e != std::string::npos) {
    std::string exp = t.substr(e + 1);
    std::string sign;
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
      if (exp[0] == '-') sign = "-";
      exp.erase(0, 1);
    }
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    t = t.substr(0, e) + "e" + sign + exp;
  } else if (t.find('.') == std::string::npos && std::isfinite(x)) {
    // Without the ".0" a whole real such as 2 would read back as an integer. The isfinite test
    // keeps the suffix off inf and nan.
    t += ".0";
  }
  return t;
}

// The reverse of NumberText: the exponent mark prints as 'e', and bytes that NumberText does not
// take raw are written as escapes.
std::string NumberTextOut(const char* text) {
  std::string out = "#";
  for (size_t k = 0; text[k]; ++k) {
    uint8_t c = static_cast<uint8_t>(text[k]);
    if (c == kExponentMark) out += 'e';
    else if (IsDigitChar(c) || c == '.' || c == '?' || c == '-' || c == '+') out += static_cast<char>(c);
    else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// Infix needs the exact operand count and no empty slot. A node that fails this prints
// structurally, where an empty slot shows as '_', as in "@*[a, _]".
bool Filled(Obj** h, int32_t n) {
  if ((*h)->count != n) return false;
  for (int32_t i = 0; i < n; ++i) {
    if (SubObj(h, i) == nullptr) return false;
  }
  return true;
}

uint8_t RelationKind(uint8_t k) { return (KindXMap(k) & kXRelation) != 0 ? k : 0; }

class Printer {
 public:
  explicit Printer(bool structure) : structure_(structure) {}

  // Bare reports how tightly the text binds, and parentheses are added when that is looser than
  // the place needs. In (a + b)*c the product asks for kQuot, 6, and the sum has kSum, 3.
  std::string Show(Obj** h, int32_t need) {
    if (h == nullptr) return "_";
    int32_t level;
    std::string text = Bare(h, &level);
    return level < need ? "(" + text + ")" : text;
  }

 private:
  std::string Leaf(Obj** h) {
    switch ((*h)->type) {
      case 'i': return std::to_string(IntValue(h));
      case 'r': return RealText(RealValue(h));
      case 'n': return NumberTextOut(LeafText(h));
      case '\'': return NameText(LeafText(h));
      case '?': return "?";
      case '`': {
        uint8_t c = WildLetter(h);
        if (IsLetter(c)) return std::string("`") + static_cast<char>(c);
        char buf[8];
        snprintf(buf, sizeof buf, "`\\x%02X", c);
        return buf;
      }
      case 'v': {
        // The name is looked up in the declaration at print time, so a renamed declaration shows
        // its new name. A reference without a named 'V' prints as "?".
        Obj** decl = VarRefDecl(h);
        Obj** name = decl && (*decl)->type == 'V' ? DeclName(decl) : nullptr;
        return name ? NameText(LeafText(name)) : "?";
      }
      default: return "";
    }
  }

  // Each infix case checks its operands before it lowers *level. A case that breaks out therefore
  // reaches Structural with kAtom still set, and the @K[...] text gets no parentheses.
  std::string Bare(Obj** h, int32_t* level) {
    uint8_t k = (*h)->type;
    *level = kAtom;
    if ((KindMap(k) & kMapLeaf) != 0) return Leaf(h);
    if (structure_) return Structural(h);
    if (RelationKind(k) && Filled(h, 2)) {
      *level = kRel;
      const char* op = k == '=' ? " = " : k == '<' ? " < " : k == '>' ? " > " : k == '[' ? " <= "
                     : k == ']' ? " >= " : " <> ";
      return Show(SubObj(h, 0), kRange) + op + Show(SubObj(h, 1), kRange);
    }
    switch (k) {
      case ':':
        if (!Filled(h, 2)) break;
        *level = kRange;
        return Show(SubObj(h, 0), kSum) + ":" + Show(SubObj(h, 1), kSum);
      case '+': {
        // A sum of one child has to print as "@+[a]", because plain "a" would read back without
        // the '+' node.
        if ((*h)->count < 2 || !Filled(h, (*h)->count)) break;
        *level = kSum;
        std::string s = Show(SubObj(h, 0), kNeg);
        for (int32_t i = 1; i < (*h)->count; ++i) {
          Obj** t = SubObj(h, i);
          // Turns a negated term back into a subtraction. The first term is printed before the
          // loop and keeps its own minus, as in "-a + b".
          if ((*t)->type == '-' && Filled(t, 1)) s += " - " + Show(SubObj(t, 0), kNeg);
          else s += " + " + Show(t, kNeg);
        }
        return s;
      }
      case '-':
        if (!Filled(h, 1)) break;
        *level = kNeg;
        return std::string(1, '-').append(Show(SubObj(h, 0), kNeg));
      case '*': {
        if ((*h)->count < 2 || !Filled(h, (*h)->count)) break;
        *level = kProd;
        std::string s = Show(SubObj(h, 0), kQuot);
        for (int32_t i = 1; i < (*h)->count; ++i) s += "*" + Show(SubObj(h, i), kQuot);
        return s;
      }
      case '/':
        if (!Filled(h, 2)) break;
        *level = kQuot;
        // The right side needs a tighter level than the left, which matches reading from left to
        // right: a/b/c stays bare while a/(b/c) keeps its parentheses.
        return Show(SubObj(h, 0), kQuot) + "/" + Show(SubObj(h, 1), kPow);
      case '^':
        if (!Filled(h, 2)) break;
        *level = kPow;
        // The base has to be postfix or tighter, so (a^b)^c keeps its parentheses and a^b^c needs
        // none. A negated exponent is too loose and prints as a^(-1), although the reader also
        // takes a^-1.
        return Show(SubObj(h, 0), kPost) + "^" + Show(SubObj(h, 1), kPow);
      case '_':
        if (!Filled(h, 2)) break;
        *level = kPost;
        return Show(SubObj(h, 0), kPost) + "_" + Show(SubObj(h, 1), kAtom);
      case ';':
        if (!Filled(h, 2)) break;
        *level = kPost;
        return Show(SubObj(h, 0), kPost) + "(" + Show(SubObj(h, 1), kAny) + ")";
      case 'm': {
        int32_t rows, cols;
        GetDimensions(h, &rows, &cols);
        if (rows < 1 || cols < 1 || !Filled(h, rows * cols)) break;
        std::string s = "[";
        for (int32_t r = 0; r < rows; ++r) {
          for (int32_t c = 0; c < cols; ++c) {
            if (c > 0) s += ", ";
            s += Show(SubObj(h, r * cols + c), kAny);
          }
          if (r + 1 < rows) s += "; ";
        }
        return s + "]";
      }
      default:
        break;
    }
    return Structural(h);
  }

  // Children go back through Show, so in infix mode a structural node still holds infix text, as
  // in "@|[x - 1]". The words come out in the order Build reads them.
  std::string Structural(Obj** h) {
    uint8_t k = (*h)->type;
    std::string s = "@";
    if (k > ' ' && k < 0x7F) s += static_cast<char>(k);
    else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", k);
      s += buf;
    }
    s += "[";
    int32_t first = FirstSubObj(h);
    for (int32_t i = first; i < (*h)->count; ++i) {
      if (i > first) s += ", ";
      s += Show(SubObj(h, i), kAny);
    }
    std::vector<int32_t> words;
    if (k == 'p') words.push_back(DerivVariant(h));
    if (k == 'l') words.push_back(LimitDirection(h));
    if (k == 'm') {
      int32_t rows, cols;
      GetDimensions(h, &rows, &cols);
      words = {rows, cols};
    }
    if (k == 'V') {
      const VarDefData* d = KindRecord<VarDefData>(h);
      words = {d->classPopup.value, d->behaviorPopup.value};
    }
    if (!words.empty()) {
      // With no children the bar follows the bracket directly, as in "@m[| 0, 0]".
      s += (*h)->count > first ? " | " : "| ";
      for (size_t w = 0; w < words.size(); ++w) s += (w ? ", " : "") + std::to_string(words[w]);
    }
    return s + "]";
  }

  bool structure_;
};

}  // namespace

// The caller owns the returned tree and has to dispose of it.
Obj** ReadExpr(std::string_view text, const ExprReadOptions& options) {
  Reader reader(text, options);
  return reader.ReadAll();
}

std::string ShowExpr(Obj** h) { return Printer(false).Show(h, kAny); }
std::string ShowStructure(Obj** h) { return Printer(true).Show(h, kAny); }

std::string EscapeBytes(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    // The cast comes first because a plain char may be signed, and a byte such as 0xB0 would then
    // widen to a negative number and print more than two hex digits.
    uint8_t c = static_cast<uint8_t>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      char buf[8];
      snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// ---- Theories ----------------------------------------------------------------------------

Obj** NewTestDeclaration(const char* name, int32_t cls, int32_t id) {
  Obj** decl = NewObj('V', RecordExtra('V', 1, sizeof(VarDefData)));
  (*decl)->count = 1;
  SetObj(decl, 0, NewSym(name));
  VarDefData* d = KindRecord<VarDefData>(decl);
  d->knowledgeIndex = id != 0 ? -1 : -9999;
  d->classPopup.menuId = 196;
  d->classPopup.value = cls;
  // cls must lie in 1 to 5, the span Build accepts for this table, since it is used as an index
  // without a test.
  d->classPopup.itemCode = classtab[cls - 1];
  d->behaviorPopup.menuId = 229;
  d->behaviorPopup.itemCode = 0xE501;
  if (id != 0) SetBehavior(decl, id);
  return decl;
}

namespace {
void AddDeclarations(Obj** theory, std::initializer_list<DeclSpec> decls) {
  for (const DeclSpec& spec : decls) {
    // Inserting at the current count appends, which keeps the declarations in the order given. The
    // theory owns each one from then on.
    InsertObj(theory, (*theory)->count, NewTestDeclaration(spec.name, spec.cls, spec.id));
  }
}
}  // namespace

Obj** NewTestMainTheory(std::initializer_list<DeclSpec> decls) {
  Obj** main = NewObj('M', RecordExtra('M', 2, 0));
  (*main)->count = 2;
  // Holds the theory while the declarations are added, so an error in between frees it together
  // with those already inserted.
  ObjHolder held(main);
  AddDeclarations(main, decls);
  return held.release();
}

Obj** AddTestCase(Obj** theory, std::initializer_list<DeclSpec> decls) {
  Obj** kase = NewObj('T', RecordExtra('T', 1, 0));
  (*kase)->count = 1;
  // The case joins its parent before it is filled, so the parent owns it even if a declaration
  // fails. The returned handle is for access only and must not be disposed of separately.
  InsertObj(theory, (*theory)->count, kase);
  AddDeclarations(kase, decls);
  return kase;
}

// Every slot from FirstProp on must be filled, since each one is dereferenced without a null test.
std::string OutlineLevels(Obj** theory) {
  std::string s;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    if (!s.empty()) s += ' ';
    uint8_t l = (*SubObj(theory, i))->level;
    s += l == kInlineLevel ? std::string("i") : std::to_string(l);
  }
  return s;
}

Obj** NewTestStatement(uint8_t kind, uint8_t level) {
  Obj** s;
  if (kind == 'T') {
    s = NewObj('T', RecordExtra('T', 1, 0));
    (*s)->count = 1;
  } else {
    s = NewObj(kind, RecordExtra(kind, 1, 64));
    (*s)->count = 1;
    SetObj(s, 0, NewUnk());
  }
  (*s)->level = level;
  return s;
}

void InstallTestStatementHooks() {
  ExprHooks().DePxCache = [](Obj**) {};
}

// Compares the headers first, then leaf values or children, and stops at the first difference.
// *where is set at the level where that was found and the callers leave it alone, so it shows the
// smallest differing subtrees.
bool SameRecords(Obj** a, Obj** b, std::string* where) {
  if (a == nullptr || b == nullptr) return a == b;
  const Obj& x = **a;
  const Obj& y = **b;
  if (x.type != y.type || x.count != y.count || x.level != y.level || x.flags != y.flags ||
      x.flags2 != y.flags2 || HasObjZone(a) != HasObjZone(b) ||
      (HasObjZone(a) && memcmp(&ObjZone(a), &ObjZone(b), sizeof(oZone)) != 0)) {
    *where = ShowExpr(a) + " against " + ShowExpr(b);
    return false;
  }
  if (x.type == 'i' || x.type == 'r' || x.type == 'v' || x.type == '\'' || x.type == 'n') {
    // References match only when they point at the same declaration record, so equal names from
    // two theories differ. Reals are compared by their 8 bytes, which tells 0.0 from -0.0.
    bool same = x.type == 'i' ? IntValue(a) == IntValue(b)
                : x.type == '\'' || x.type == 'n' ? strcmp(LeafText(a), LeafText(b)) == 0
                : x.type == 'v' ? VarRefDecl(a) == VarRefDecl(b)
                : memcmp(KindData(*a), KindData(*b), 8) == 0;
    if (!same) *where = ShowExpr(a) + " against " + ShowExpr(b);
    return same;
  }
  for (int32_t i = 0; i < x.count; ++i) {
    if (!SameRecords(SubObj(a, i), SubObj(b, i), where)) return false;
  }
  return true;
}
