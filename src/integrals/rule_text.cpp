// Reader and printer of the integral rule notation (see rule_text.h).
#include "integrals/rule_text.h"

namespace qintegrals {

// Reads the integral rule notation into a tree of numbered nodes by recursive descent, and prints
// such a tree back as text. Reading goes from the loosest binding to the tightest: relation, sum,
// negation, product, quotient, power, factorial, then single items, where brackets start again at
// relation. The printer ranks node kinds in the same order and adds parentheses where the reader
// would otherwise group differently. This relation test serves the printer's ranking and also the
// check that each part of a rule's condition is a relation.
bool IsRuleRelation(uint8_t kind) {
  return kind == kRuleLess || kind == kRuleGreater || kind == kRuleEqual || kind == kRuleAtMost ||
         kind == kRuleUnequal || kind == kRuleAtLeast;
}

namespace {

// Relations and their spellings, two-character ones first so that `<>` is not read as `<`.
struct RelationSpelling {
  const char* text;
  uint8_t kind;
};
constexpr RelationSpelling kRelations[] = {
    {"<>", kRuleUnequal}, {">=", kRuleAtLeast}, {"<=", kRuleAtMost},
    {"<", kRuleLess},     {">", kRuleGreater},  {"=", kRuleEqual},
};

// Recursion depth is bounded so that a damaged row cannot exhaust the stack.
constexpr int32_t kMaxDepth = 200;

// Each reading method either returns true with the cursor just behind what it read, or returns
// false, and then the whole read ends. There is no backtracking: branches are chosen by looking at
// the next characters. The tree is held by reference and must outlive the reader.
class Reader {
 public:
  Reader(std::string_view text, RuleTree& tree) : t_(text), tree_(tree) {}

  bool Whole(int32_t& root) {
    if (!Relation(root)) return false;
    Skip();
    // Leftover text is an error, not ignored: "A + B)" fails at offset 5.
    if (i_ != t_.size()) return Fail();
    return true;
  }
  int32_t ErrorAt() const { return static_cast<int32_t>(failAt_); }

 private:
  std::string_view t_;
  RuleTree& tree_;
  size_t i_ = 0;
  size_t failAt_ = 0;
  int32_t depth_ = 0;

  // Callers pass a false result straight up without calling this again, so the recorded offset is
  // that of the first and only failure.
  bool Fail() {
    failAt_ = i_;
    return false;
  }
  void Skip() {
    while (i_ < t_.size() && t_[i_] == ' ') ++i_;
  }
  // Skips blanks even when the literal does not match, so a later failure is reported behind them.
  // The literal itself must be unbroken: "sqrt (" is not "sqrt(".
  bool Peek(std::string_view lit) {
    Skip();
    return t_.substr(i_, lit.size()) == lit;
  }
  bool Eat(std::string_view lit) {
    if (!Peek(lit)) return false;
    i_ += lit.size();
    return true;
  }
  bool Need(std::string_view lit) { return Eat(lit) || Fail(); }

  int32_t Make(uint8_t kind, std::initializer_list<int32_t> kids) {
    RuleNode n;
    n.kind = kind;
    for (int32_t k : kids) n.kid[n.count++] = k;
    return tree_.Add(n);
  }

  // Counts down again on every return path. Relation, Sum, Product and Primary each add one level,
  // so a bracket costs four: 49 nested parentheses around a letter reach exactly 200, and a
  // fiftieth is refused.
  struct DepthGuard {
    int32_t& d;
    explicit DepthGuard(int32_t& depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
  };

  // Takes at most one relation sign, so "A < B < C" is refused at the second one unless
  // parentheses are added.
  bool Relation(int32_t& out) {
    DepthGuard g(depth_);
    if (depth_ > kMaxDepth) return Fail();
    int32_t l;
    if (!Sum(l)) return false;
    for (const auto& r : kRelations) {
      if (Eat(r.text)) {
        int32_t rhs;
        if (!Sum(rhs)) return false;
        out = Make(r.kind, {l, rhs});
        return true;
      }
    }
    out = l;
    return true;
  }
  // Recursing on the right nests sums to the right: "A + B + C" becomes A + (B + C). There is no
  // binary minus; a difference is written "A + -B".
  bool Sum(int32_t& out) {
    DepthGuard g(depth_);
    if (depth_ > kMaxDepth) return Fail();
    int32_t l;
    if (!Negation(l)) return false;
    if (Eat("+")) {
      int32_t r;
      if (!Sum(r)) return false;
      out = Make(kRulePlus, {l, r});
      return true;
    }
    out = l;
    return true;
  }
  // The sign covers the whole product, so "-A*B" is the negation of A*B. A sign may not follow
  // another sign or a "*" without parentheses.
  bool Negation(int32_t& out) {
    if (Eat("-")) {
      int32_t u;
      if (!Product(u)) return false;
      out = Make(kRuleNeg, {u});
      return true;
    }
    return Product(out);
  }
  // Also nests to the right, with quotients as factors: "A*B/C" reads as A*(B/C), and "A/B*C" as
  // (A/B)*C.
  bool Product(int32_t& out) {
    DepthGuard g(depth_);
    if (depth_ > kMaxDepth) return Fail();
    int32_t l;
    if (!Quotient(l)) return false;
    if (Eat("*")) {
      int32_t r;
      if (!Product(r)) return false;
      out = Make(kRuleTimes, {l, r});
      return true;
    }
    out = l;
    return true;
  }
  // Takes a single "/", so "A/B/C" is refused and must be grouped by parentheses.
  bool Quotient(int32_t& out) {
    int32_t l;
    if (!Power(l)) return false;
    if (Eat("/")) {
      int32_t r;
      if (!Power(r)) return false;
      out = Make(kRuleDiv, {l, r});
      return true;
    }
    out = l;
    return true;
  }
  // The exponent is one item with optional factorials: "A^N!" raises A to N!, while "A^B^C" and
  // "A^-1" need parentheses.
  bool Power(int32_t& out) {
    int32_t b;
    if (!Postfix(b)) return false;
    if (Eat("^")) {
      int32_t e;
      if (!Postfix(e)) return false;
      out = Make(kRulePower, {b, e});
      return true;
    }
    out = b;
    return true;
  }
  bool Postfix(int32_t& out) {
    if (!Primary(out)) return false;
    while (Eat("!")) out = Make(kRuleFact, {out});
    return true;
  }
  bool Bracketed(uint8_t kind, char close, int32_t& out) {
    int32_t u;
    if (!Relation(u) || !Need(std::string_view(&close, 1))) return false;
    out = Make(kind, {u});
    return true;
  }
  // The caller has already consumed the "(". The function name becomes a wildcard leaf and the
  // first child, for letters and for the digits 1-5 alike.
  bool Call(char letter, int32_t& out) {
    RuleNode f;
    f.kind = kRuleWild;
    f.letter = letter;
    int32_t fi = tree_.Add(f);
    int32_t u;
    if (!Relation(u) || !Need(")")) return false;
    out = Make(kRuleCall, {fi, u});
    return true;
  }
  bool Primary(int32_t& out) {
    DepthGuard g(depth_);
    if (depth_ > kMaxDepth) return Fail();
    Skip();
    if (i_ >= t_.size()) return Fail();
    const char ch = t_[i_];
    if (ch == '(') {
      ++i_;
      // Parentheses leave no node; the inner root is passed on.
      return Relation(out) && Need(")");
    }
    if (ch == '?') {
      ++i_;
      out = Make(kRuleUnk, {});
      return true;
    }
    // The named forms must be tried before the letter branch, which refuses two letters in a row.
    if (Eat("sqrt(")) return Bracketed(kRuleSqrt, ')', out);
    if (Eat("abs(")) return Bracketed(kRuleAbs, ')', out);
    if (Eat("int[")) return Bracketed(kRuleIntegral, ']', out);
    if (Eat("root(")) {
      int32_t a, k;
      if (!Relation(a) || !Need(",") || !Relation(k) || !Need(")")) return false;
      out = Make(kRuleRoot, {a, k});
      return true;
    }
    if (Eat("cond(")) {
      int32_t y, p, z, q;
      if (!Relation(y) || !Need(",") || !Relation(p) || !Need(";") || !Relation(z) || !Need(",") ||
          !Relation(q) || !Need(")"))
        return false;
      out = Make(kRuleCond, {y, p, z, q});
      return true;
    }
    if (ch >= '0' && ch <= '9') {
      size_t j = i_;
      int32_t v = 0;
      while (j < t_.size() && t_[j] >= '0' && t_[j] <= '9') {
        // 2147483647 is accepted and 2147483648 refused. The cursor has not moved yet, so the
        // error points at the first digit.
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, t_[j] - '0', &v))
          return Fail();
        ++j;
      }
      // A single digit 1-5 directly followed by a parenthesis names an inverse hyperbolic function.
      if (j == i_ + 1 && ch >= '1' && ch <= '5' && j < t_.size() && t_[j] == '(') {
        i_ = j + 1;
        return Call(ch, out);
      }
      i_ = j;
      RuleNode n;
      n.kind = kRuleInt;
      n.value = v;
      out = tree_.Add(n);
      return true;
    }
    const bool upper = ch >= 'A' && ch <= 'Z';
    if (upper || (ch >= 'a' && ch <= 'z')) {
      if (i_ + 1 < t_.size()) {
        const char nx = t_[i_ + 1];
        if ((nx >= 'a' && nx <= 'z') || (nx >= 'A' && nx <= 'Z')) return Fail();  // no words
      }
      ++i_;
      // Only an upper-case letter directly before "(" is a call; "f(x)" reads f and then fails at
      // the parenthesis.
      if (upper && i_ < t_.size() && t_[i_] == '(') {
        ++i_;
        return Call(ch, out);
      }
      RuleNode n;
      n.kind = kRuleWild;
      n.letter = ch;
      out = tree_.Add(n);
      return true;
    }
    return Fail();
  }
};

// Binding strength used for parenthesising; atoms and leaves bind tightest.
int32_t Strength(uint8_t kind) {
  if (IsRuleRelation(kind)) return 0;
  switch (kind) {
    case kRulePlus: return 1;
    case kRuleNeg: return 2;
    case kRuleTimes: return 3;
    case kRuleDiv: return 4;
    case kRulePower:
    case kRuleFact: return 5;
    default: return 9;
  }
}

bool IsLeafOrAtom(uint8_t kind) { return Strength(kind) == 9; }

const char* RelationText(uint8_t kind) {
  for (const auto& r : kRelations)
    if (r.kind == kind) return r.text;
  return "?";
}

void Print(const RuleTree& t, int32_t i, std::string& s);

void PrintWrapped(const RuleTree& t, int32_t i, bool wrap, std::string& s) {
  if (wrap) s += '(';
  Print(t, i, s);
  if (wrap) s += ')';
}

void Print(const RuleTree& t, int32_t i, std::string& s) {
  const RuleNode& n = t.at(i);
  const uint8_t k = n.kind;
  auto kid = [&](int32_t j) { return n.kid[j]; };
  auto str = [&](int32_t j) { return Strength(t.at(n.kid[j]).kind); };
  switch (k) {
    case kRuleInt: s += std::to_string(n.value); return;
    case kRuleWild: s += n.letter; return;
    case kRuleUnk: s += '?'; return;
    case kRuleCall:
      Print(t, kid(0), s);
      PrintWrapped(t, kid(1), true, s);
      return;
    case kRuleSqrt: s += "sqrt"; PrintWrapped(t, kid(0), true, s); return;
    case kRuleAbs: s += "abs"; PrintWrapped(t, kid(0), true, s); return;
    case kRuleRoot:
      s += "root(";
      Print(t, kid(0), s);
      s += ", ";
      Print(t, kid(1), s);
      s += ')';
      return;
    case kRuleIntegral:
      s += "int[";
      Print(t, kid(0), s);
      s += ']';
      return;
    case kRuleCond:
      s += "cond(";
      Print(t, kid(0), s);
      s += ", ";
      Print(t, kid(1), s);
      s += "; ";
      Print(t, kid(2), s);
      s += ", ";
      Print(t, kid(3), s);
      s += ')';
      return;
    case kRulePlus:
      // Only a sum on the left is wrapped, since the reader nests to the right: (A + B) + C keeps
      // its parentheses, A + (B + C) prints without.
      PrintWrapped(t, kid(0), str(0) <= 1, s);
      s += " + ";
      PrintWrapped(t, kid(1), str(1) < 1, s);
      return;
    case kRuleNeg:
      s += '-';
      PrintWrapped(t, kid(0), str(0) <= 2, s);
      return;
    case kRuleTimes:
      PrintWrapped(t, kid(0), str(0) <= 3, s);
      s += '*';
      PrintWrapped(t, kid(1), str(1) < 3, s);
      return;
    case kRuleDiv:
      // Equal strength is wrapped on both sides because the reader takes one "/". A product above
      // the line needs it too: "A*B/C" would read back as A*(B/C).
      PrintWrapped(t, kid(0), str(0) <= 4, s);
      s += '/';
      PrintWrapped(t, kid(1), str(1) <= 4, s);
      return;
    case kRulePower:
      PrintWrapped(t, kid(0), !IsLeafOrAtom(t.at(kid(0)).kind), s);
      s += '^';
      PrintWrapped(t, kid(1), !IsLeafOrAtom(t.at(kid(1)).kind), s);
      return;
    case kRuleFact:
      PrintWrapped(t, kid(0), !IsLeafOrAtom(t.at(kid(0)).kind), s);
      s += '!';
      return;
    default:
      if (IsRuleRelation(k)) {
        Print(t, kid(0), s);
        s += ' ';
        s += RelationText(k);
        s += ' ';
        Print(t, kid(1), s);
        return;
      }
      s += "<?>";
  }
}

}  // namespace

// Clears the tree first and again on failure, so the caller sees either a complete tree or an
// empty one with root -1. The nodes store numbers and letters, not views into the text.
RuleParseResult ParseRuleText(std::string_view text, RuleTree& out) {
  out.nodes.clear();
  out.root = -1;
  Reader r(text, out);
  RuleParseResult res;
  int32_t root = -1;
  if (r.Whole(root)) {
    out.root = root;
    res.ok = true;
  } else {
    out.nodes.clear();
    res.errorAt = r.ErrorAt();
  }
  return res;
}

std::string PrintRuleText(const RuleTree& tree, int32_t node) {
  std::string s;
  // A negative node means the root; a tree without a root gives an empty string.
  if (node < 0) node = tree.root;
  if (node >= 0) Print(tree, node, s);
  return s;
}

}  // namespace qintegrals
