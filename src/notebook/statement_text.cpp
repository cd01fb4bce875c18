// Building a statement's expressions straight from its record text.
//
// The text is read as typing reads it: every step below is what the key handlers do for the
// character (new_leaves.cpp: DoNewOp, DoPrecedentOp, InsertOp, EncloseInOp, DoCloseParen, the
// leaves of DoSomethingElse and AttachLeaf's implicit product; key_handlers.cpp: a bracket after
// a name, which calls a function the declarations read so far declare, or opens a square root
// or an absolute value), done on a small tree of indexes instead of records, with no
// selection, journal or session to keep up at every character. The tree is made into records
// once, at the end, with the constructors typing uses. Where typing would do something this
// builder does not follow, it gives up before touching the statement.
#include "notebook/statement_text.h"

#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/kept_text.h"
#include "expr/kinds.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "notebook/key_edit.h"
#include "notebook/key_handlers.h"
#include "notebook/keystrokes.h"
#include "notebook/selection.h"
#include "notebook/session.h"

namespace {

bool directOn = true;
int32_t builtCount = 0;

constexpr int32_t kNoNode = -1;
constexpr int32_t kRoot = 0;  // stands for the statement: the slots' parentheses are its children

// Text longer than this is typed: a tree is no deeper than it has nodes, and a character makes
// at most two, so whatever is built here stays well inside the depth a statement may hold.
constexpr size_t kMaxDirectText = static_cast<size_t>(kMaxTreeDepth / 4);
// A leaf's text as typing leaves it holds at most kLeafTextSize - 1 characters; longer ones are
// refused by the key handlers (and the statement kept as text), which is typing's business.
constexpr int32_t kMaxDirectLeaf = kLeafTextSize - 2;

struct Node {
  uint8_t kind = 0;
  bool fresh = false;  // made by enclosing, as EncloseInOp marks its new node
  int32_t parent = kNoNode;
  int32_t prev = kNoNode, next = kNoNode;
  int32_t first = kNoNode, last = kNoNode;
  int32_t count = 0;
  int32_t textAt = 0, textLength = 0;  // a leaf's text in the record text
};

class Builder {
 public:
  // The vectors are the caller's, kept from one statement to the next for their room: a file
  // has thousands of statements.
  Builder(Obj** statement, const std::string& text, std::vector<Node>& nodes, std::vector<Obj**>& made)
      : statement_(statement), text_(text), nodes_(nodes), made_(made) {
    nodes_.clear();
    nodes_.push_back(Node{});
  }

  bool Build(int32_t slots);
  // Makes the records and puts them into the statement's slots; false (nothing changed) when
  // making them raised.
  bool Emit(Obj** statement);

 private:
  int32_t New(uint8_t kind, bool fresh) {
    Node n;
    n.kind = kind;
    n.fresh = fresh;
    nodes_.push_back(n);
    return static_cast<int32_t>(nodes_.size()) - 1;
  }
  void Append(int32_t parent, int32_t child) {
    Node& p = nodes_[parent];
    Node& c = nodes_[child];
    c.parent = parent;
    c.prev = p.last;
    c.next = kNoNode;
    if (p.last != kNoNode) nodes_[p.last].next = child;
    else p.first = child;
    p.last = child;
    ++p.count;
  }
  void InsertAfter(int32_t at, int32_t child) {
    const int32_t parent = nodes_[at].parent;
    Node& c = nodes_[child];
    c.parent = parent;
    c.prev = at;
    c.next = nodes_[at].next;
    if (c.next != kNoNode) nodes_[c.next].prev = child;
    else nodes_[parent].last = child;
    nodes_[at].next = child;
    ++nodes_[parent].count;
  }
  // replacement (detached) takes old's place; old is left detached.
  void Replace(int32_t old, int32_t replacement) {
    Node& o = nodes_[old];
    Node& r = nodes_[replacement];
    r.parent = o.parent;
    r.prev = o.prev;
    r.next = o.next;
    if (r.prev != kNoNode) nodes_[r.prev].next = replacement;
    else nodes_[r.parent].first = replacement;
    if (r.next != kNoNode) nodes_[r.next].prev = replacement;
    else nodes_[r.parent].last = replacement;
    o.parent = o.prev = o.next = kNoNode;
  }
  // A new node of kind in y's place, holding y (and operand after it, when given).
  int32_t Enclose(int32_t y, uint8_t kind, int32_t operand) {
    const int32_t node = New(kind, true);
    Replace(y, node);
    Append(node, y);
    if (operand != kNoNode) Append(node, operand);
    return node;
  }
  int32_t Negated(int32_t operand) {
    const int32_t negate = New(KindCode(oKind::Negate), false);
    Append(negate, operand);
    return negate;
  }

  // NeedsParens (typeset) for the kinds this builder makes, parent not the statement.
  bool NeedsParens(int32_t parent, int32_t child) const {
    const uint8_t c = nodes_[child].kind;
    const uint8_t p = nodes_[parent].kind;
    if (c == oKind::Parens) return true;
    if (p == oKind::Quotient || p == oKind::SquareRoot || p == oKind::Abs) return false;
    if (p == oKind::Call && nodes_[child].prev != kNoNode) return true;
    if ((p == oKind::Power || p == oKind::Subscript) && nodes_[child].prev != kNoNode) return false;
    return GetPreced(c) <= GetPreced(p);
  }

  bool Operator(int c, uint8_t* kind, bool* subtract) const;
  // The operator of kind typed with the caret after x: a new placeholder as its operand, found
  // where the precedences put it (DoPrecedentOp). Returns the placeholder; kNoNode when typing
  // would go up to the statement itself.
  // Kept inline in Build's loop, where it runs for every operator of every statement read.
  [[gnu::always_inline]] int32_t PrecedentOp(int32_t x, bool afterMark, uint8_t kind, bool subtract);
  // ')' with the caret after x (DoCloseParen): the node the caret goes after.
  int32_t CloseParen(int32_t x, bool afterMark);
  // A name or number typed into the placeholder unk, read from *at on: the leaf, or kNoNode.
  [[gnu::always_inline]] int32_t ReadLeaf(size_t* at, int32_t unk);
  // '(' typed right after the name leaf (NameBeforeBracket): the placeholder inside the
  // brackets of the call or template made in its place, or kNoNode for what is not followed.
  int32_t NameBeforeBracket(int32_t leaf);
  // A node of kind in the name leaf's place, holding parentheses with a placeholder in them
  // (after the name, with keepName): the placeholder.
  int32_t Bracketed(int32_t leaf, uint8_t kind, bool keepName);

  Obj** statement_;
  const std::string& text_;
  std::vector<Node>& nodes_;  // nodes_[kRoot] stands for the statement
  uint8_t lastOperator_ = 0;
  uint8_t alternateForm_ = 0;
  int32_t endCaret_ = kNoNode;  // the node the caret is after when the text ends
  std::vector<Obj**>& made_;    // the records made, by node
  friend bool ::BuildStatementFromText(Obj**, const std::string&);
};

bool Builder::Operator(int c, uint8_t* kind, bool* subtract) const {
  *subtract = false;
  switch (c) {
    case '+': *kind = KindCode(oKind::Sum); return true;
    case '-': *kind = KindCode(oKind::Sum); *subtract = true; return true;
    case '*': *kind = KindCode(oKind::Product); return true;
    case '/': *kind = KindCode(oKind::Quotient); return true;
    case '^': *kind = KindCode(oKind::Power); return true;
    case '_': *kind = KindCode(oKind::Subscript); return true;
    case '=': *kind = KindCode(oKind::Equal); return true;
    case '<': *kind = KindCode(oKind::Less); return true;
    case '>': *kind = KindCode(oKind::Greater); return true;
    default: return false;
  }
}

inline int32_t Builder::PrecedentOp(int32_t x, bool afterMark, uint8_t kind, bool subtract) {
  const uint8_t q = GetPreced(kind);
  const bool nary = kind == oKind::Sum || kind == oKind::Product;
  int32_t m = x;
  int32_t y = kNoNode;
  int32_t slot = kNoNode;  // the child of m the operator goes at
  // A caret after parentheses stands outside them.
  const int32_t parent = nodes_[x].parent;
  if (afterMark && parent != kRoot && NeedsParens(parent, x)) {
    m = parent;
    slot = x;
  }
  for (;;) {
    if (m == kRoot) return kNoNode;
    const uint8_t mp = GetPreced(nodes_[m].kind);
    const bool exponent = q == mp && kind == oKind::Power && nodes_[m].kind == oKind::Power && slot != kNoNode &&
                          nodes_[slot].prev != kNoNode;
    const bool attach = q > mp || (q == mp && nary) || exponent || (q <= mp && y != kNoNode && NeedsParens(m, y));
    if (attach && slot != kNoNode) {
      const int32_t operand = New(KindCode(oKind::Unknown), false);
      const int32_t placed = kind == oKind::Sum && subtract ? Negated(operand) : operand;
      if (nodes_[m].kind == kind && nary) InsertAfter(slot, placed);
      else Enclose(slot, kind, placed);
      return operand;
    }
    y = m;
    slot = m;
    m = nodes_[m].parent;
  }
}

int32_t Builder::Bracketed(int32_t leaf, uint8_t kind, bool keepName) {
  const int32_t node = New(kind, false);
  Replace(leaf, node);
  if (keepName) Append(node, leaf);
  const int32_t parens = New(KindCode(oKind::Parens), false);
  Append(node, parens);
  const int32_t unk = New(KindCode(oKind::Unknown), false);
  Append(parens, unk);
  return unk;
}

int32_t Builder::NameBeforeBracket(int32_t leaf) {
  // A declaration's own name is among the names looked up as it is typed: left to typing.
  if ((*statement_)->type == oKind::Declaration) return kNoNode;
  char name[kLeafTextSize];
  const Node& n = nodes_[leaf];
  text_.copy(name, static_cast<size_t>(n.textLength), static_cast<size_t>(n.textAt));
  name[n.textLength] = 0;
  // The declarations in scope are those read before this statement: the ones typing finds.
  Obj** decl = NameLookup((*statement_)->parent, name);
  if (decl != nullptr && (*decl)->type == oKind::Declaration && KindRecord<VarDefData>(decl)->classPopup.value == 5)
    return Bracketed(leaf, KindCode(oKind::Call), true);
  const OpFunctionRow* row = FindOpFunction(name);
  if (row != nullptr && row->slots == 1 && (row->kind == oKind::SquareRoot || row->kind == oKind::Abs))
    return Bracketed(leaf, row->kind, false);
  // Other templates, and a bracket after a name nothing declares: typing's business.
  return kNoNode;
}

int32_t Builder::CloseParen(int32_t x, bool afterMark) {
  int32_t parent = nodes_[x].parent;
  if (parent == kRoot) return kNoNode;
  if (afterMark && NeedsParens(parent, x)) x = parent;
  while (nodes_[x].parent != kRoot && !NeedsParens(nodes_[x].parent, x)) x = nodes_[x].parent;
  // The bracket that closes a call's operand leaves the caret after the call.
  if (nodes_[x].parent != kRoot && nodes_[nodes_[x].parent].kind == oKind::Call) x = nodes_[x].parent;
  return x;
}

// As DoSomethingElse makes the leaf and the leaf's own key handler takes the rest of it; kNoNode
// for one typing treats otherwise.
inline int32_t Builder::ReadLeaf(size_t* at, int32_t unk) {
  const size_t start = *at;
  const int32_t cls = CharClass(static_cast<uint8_t>(text_[start]));
  size_t end = start;
  if (cls == 1) {
    // An apostrophe names a Greek letter or a mark: kSym's business.
    while (end < text_.size() && CharClass(static_cast<uint8_t>(text_[end])) == 1) {
      if (text_[end] == '\'') return kNoNode;
      ++end;
    }
  } else {
    while (end < text_.size() && CharClass(static_cast<uint8_t>(text_[end])) == 2) ++end;
    if (end < text_.size() && text_[end] == '.') {
      ++end;
      while (end < text_.size() && CharClass(static_cast<uint8_t>(text_[end])) == 2) ++end;
    }
  }
  if (static_cast<int32_t>(end - start) > kMaxDirectLeaf) return kNoNode;
  const int32_t leaf = New(KindCode(cls == 1 ? oKind::Symbol : oKind::NumberText), false);
  nodes_[leaf].textAt = static_cast<int32_t>(start);
  nodes_[leaf].textLength = static_cast<int32_t>(end - start);
  Replace(unk, leaf);
  *at = end;
  return leaf;
}

bool Builder::Build(int32_t slots) {
  size_t at = 0;
  const size_t n = text_.size();
  int32_t filled = 0;
  int32_t caret = kNoNode;  // the placeholder typed into, or the node the caret is after
  bool expectOperand = false;
  bool afterMark = false;  // the caret stands after a node (kCaretAfter), not in a leaf's text
  int32_t top = kNoNode;   // the parentheses of the slot being typed
  while (at < n) {
    const int c = static_cast<uint8_t>(text_[at]);
    if (top == kNoNode) {
      // A slot's opening parenthesis, on its placeholder selected whole; ':' between slots.
      if (filled > 0) {
        if (c != ':' || filled >= slots) return false;
        if (++at >= n) return false;
      }
      if (text_[at] != '(') return false;
      const int32_t unk = New(KindCode(oKind::Unknown), false);
      Append(kRoot, unk);
      top = Enclose(unk, KindCode(oKind::Parens), kNoNode);
      lastOperator_ = KindCode(oKind::Parens);
      alternateForm_ = 0;
      caret = unk;
      expectOperand = true;
      ++at;
      continue;
    }
    if (expectOperand) {
      const int32_t cls = CharClass(c);
      if (cls == 1 || cls == 2) {
        caret = ReadLeaf(&at, caret);
        if (caret == kNoNode) return false;
        expectOperand = false;
        afterMark = false;
        continue;
      }
      if (c == '?') {
        // A wildcard: '?' selects the placeholder's text, a small letter replaces it.
        if (at + 1 >= n || text_[at + 1] < 'a' || text_[at + 1] > 'z') return false;
        const int32_t wild = New(kWildcardKind, false);
        nodes_[wild].textAt = static_cast<int32_t>(at + 1);
        nodes_[wild].textLength = 1;
        Replace(caret, wild);
        caret = wild;
        at += 2;
        expectOperand = false;
        afterMark = false;
        continue;
      }
      if (c == '(' || c == '-') {
        // One-operand operators enclose the placeholder, which stays selected; a minus on a
        // placeholder already negated takes the negation away (not followed here).
        const uint8_t kind = KindCode(c == '(' ? oKind::Parens : oKind::Negate);
        if (c == '-' && nodes_[nodes_[caret].parent].kind == oKind::Negate) return false;
        Enclose(caret, kind, kNoNode);
        lastOperator_ = kind;
        alternateForm_ = 0;
        ++at;
        continue;
      }
      return false;
    }
    // The caret after an operand.
    const int32_t cls = CharClass(c);
    if (cls == 1 || cls == 2) {
      // A name or number right after an operand is multiplied by it (AttachLeaf). A letter E
      // in a number starts its exponent; the key handler of a sum or product (the caret after
      // one that stands in parentheses of its own) is not followed.
      const uint8_t before = nodes_[caret].kind;
      if (!afterMark && before == oKind::NumberText && (c == 'e' || c == 'E')) return false;
      if (afterMark && (before == oKind::Sum || before == oKind::Product)) return false;
      const int32_t operand = PrecedentOp(caret, afterMark, KindCode(oKind::Product), false);
      if (operand == kNoNode) return false;
      lastOperator_ = KindCode(oKind::Product);
      alternateForm_ = 0;
      caret = ReadLeaf(&at, operand);
      if (caret == kNoNode) return false;
      afterMark = false;
      continue;
    }
    if (c == '(' && !afterMark && nodes_[caret].kind == oKind::Symbol) {
      caret = NameBeforeBracket(caret);
      if (caret == kNoNode) return false;
      expectOperand = true;
      ++at;
      continue;
    }
    uint8_t kind = 0;
    bool subtract = false;
    if (Operator(c, &kind, &subtract)) {
      const int32_t operand = PrecedentOp(caret, afterMark, kind, subtract);
      if (operand == kNoNode) return false;
      lastOperator_ = kind;
      alternateForm_ = subtract ? 1 : 0;
      caret = operand;
      expectOperand = true;
      ++at;
      // A second character typed on the new placeholder makes the relation another one
      // (SecondCharacter): <= >= and <>.
      if (at < n && (kind == oKind::Less || kind == oKind::Greater)) {
        const char second = text_[at];
        uint8_t& relation = nodes_[nodes_[operand].parent].kind;
        if (kind == oKind::Less && second == '=') relation = KindCode(oKind::LessEqual);
        else if (kind == oKind::Less && second == '>') relation = KindCode(oKind::NotEqual);
        else if (kind == oKind::Greater && second == '=') relation = KindCode(oKind::GreaterEqual);
        if (relation != kind) ++at;
      }
      continue;
    }
    if (c != ')') return false;
    const int32_t closed = CloseParen(caret, afterMark);
    if (closed == kNoNode) return false;
    caret = closed;
    afterMark = true;
    ++at;
    if (closed == top) {
      ++filled;
      top = kNoNode;
    }
  }
  // The text may end with the caret after a part that stands in parentheses of its own (a
  // negation in a product: "(a*-b)"), where ')' stops climbing, as typing leaves it.
  endCaret_ = caret;
  return top == kNoNode ? filled > 0 : !expectOperand && afterMark;
}

bool Builder::Emit(Obj** statement) {
  std::vector<Obj**>& made = made_;
  made.assign(nodes_.size(), nullptr);
  const int16_t err = oCatchError([&] {
    char leafText[kLeafTextSize];
    for (size_t k = 1; k < nodes_.size(); ++k) {
      const Node& node = nodes_[k];
      if (node.parent == kNoNode) continue;  // a placeholder typed over
      Obj** obj;
      if (node.kind == oKind::Symbol || node.kind == oKind::NumberText) {
        text_.copy(leafText, static_cast<size_t>(node.textLength), static_cast<size_t>(node.textAt));
        leafText[node.textLength] = 0;
        obj = node.kind == oKind::Symbol ? NewSym(leafText) : NewNum(leafText);
      } else if (node.kind == kWildcardKind) {
        obj = NewWild(static_cast<uint8_t>(text_[static_cast<size_t>(node.textAt)]));
      } else if (node.kind == oKind::Unknown) {
        obj = NewUnk();
      } else {
        obj = NewNary(node.kind, node.count);
        if (node.fresh) (*obj)->flags |= kFlagFresh;
      }
      made[k] = obj;
    }
  });
  if (err != 0) {
    for (Obj** obj : made)
      if (obj != nullptr) DisposeObj(obj);
    if (err == kErrCancel) oError(err);
    oDropError();
    return false;
  }
  // Every record is made: linking them allocates nothing.
  for (size_t k = 1; k < nodes_.size(); ++k) {
    int32_t slot = 0;
    for (int32_t c = nodes_[k].first; c != kNoNode; c = nodes_[c].next) SetObj(made[k], slot++, made[c]);
  }
  int32_t slot = FirstSubObj(statement);
  for (int32_t c = nodes_[kRoot].first; c != kNoNode; c = nodes_[c].next) SetObj(statement, slot++, made[c]);
  return true;
}

// The statements whose slots this builder fills, and the key handlers it stands in for.
bool Followable(Obj** statement) {
  const uint8_t kind = (*statement)->type;
  if (kind != oKind::Assumption && kind != oKind::Rule && kind != oKind::Independent && kind != oKind::Declaration)
    return false;
  for (int32_t i = FirstSubObj(statement); i < (*statement)->count; ++i) {
    Obj** slot = SubObj(statement, i);
    if (slot == nullptr || (*slot)->type != oKind::Unknown || ((*slot)->flags & kFlagHidden)) return false;
  }
  // The handlers are only compared, never called: nothing is dispatched from here.
  const oKindTable<KeyHandler>& keys = KeyMsg;
  if (keys[KindCode(oKind::Unknown)] != kUnk || keys[KindCode(oKind::Symbol)] != kSym ||
      keys[KindCode(oKind::NumberText)] != kNum || keys[kWildcardKind] != kWild ||
      keys[KindCode(oKind::Sum)] != kNary || keys[KindCode(oKind::Product)] != kNary)
    return false;
  for (oKind k : {oKind::Parens, oKind::Negate, oKind::Quotient, oKind::Power, oKind::Subscript, oKind::Equal,
                 oKind::Less, oKind::Greater, oKind::LessEqual, oKind::GreaterEqual, oKind::NotEqual, oKind::Call,
                 oKind::SquareRoot, oKind::Abs})
    if (keys[KindCode(k)] != kOther) return false;
  // Typing as a file types it: the file syntax, nothing journalled or announced.
  return Session.FromFile && Session.Fortranish && !Session.FromKeyboard;
}

}  // namespace

void SetDirectStatementText(bool on) { directOn = on; }
bool DirectStatementText() { return directOn; }
int32_t StatementsBuiltFromText() { return builtCount; }

bool BuildStatementFromText(Obj** statement, const std::string& text) {
  if (!directOn || text.size() > kMaxDirectText || !Followable(statement)) return false;
  // Room kept between statements; the builder never runs inside itself (making records reads
  // nothing), so one pair serves every reading.
  static std::vector<Node> nodes;
  static std::vector<Obj**> made;
  Builder builder(statement, text, nodes, made);
  if (!builder.Build((*statement)->count - FirstSubObj(statement))) return false;
  if (!builder.Emit(statement)) return false;
  // The selection typing leaves: after the last slot's parentheses, or the part ')' stopped at.
  ZeroTheSel();
  Select(builder.made_[static_cast<size_t>(builder.endCaret_)], kCaretAfter);
  Session.lastOperator = builder.lastOperator_;
  Session.alternateform = builder.alternateForm_;
  ++builtCount;
  return true;
}
