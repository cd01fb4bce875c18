// Structural equality, substitution and the additive-inverse test.
#include "algebra/equiv.h"

#include <cmath>
#include <cstring>

#include "algebra/algebra_handlers.h"
#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/encode_one.h"
#include "core/effects.h"
#include "core/memory.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/leaf_text.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "expr/wide_rational.h"

uint8_t UseWild = 0;
uint8_t SameThing = 0;
int32_t levelfromtop = -1;
Obj** seqDifferentProp = nullptr;

namespace {

Obj** StripParens(Obj** e) {
  while (e && (*e)->type == oKind::Parens && (*e)->count >= 1 && SubObj(e, 0)) e = SubObj(e, 0);
  return e;
}

// Children from the first child slot on, compared in order (null slots equal only null).
bool ChildrenEqual(Obj** a, Obj** b) {
  if ((*a)->count != (*b)->count) return false;
  for (int32_t i = FirstSubObj(a); i < (*a)->count; ++i) {
    Obj** x = SubObj(a, i);
    Obj** y = SubObj(b, i);
    if (x == nullptr || y == nullptr) {
      if (x != y) return false;
      continue;
    }
    if (!Equiv(x, y)) return false;
  }
  return true;
}

// Keeps levelfromtop right when a handler raises.
struct LevelScope {
  LevelScope() { ++levelfromtop; }
  ~LevelScope() { --levelfromtop; }
};

bool SameMenuItem(const popm& a, const popm& b) {
  return a.menuId == b.menuId && a.itemCode == b.itemCode;
}

}  // namespace

bool Equiv(Obj** a, Obj** b) {
  a = StripParens(a);
  b = StripParens(b);
  if (a == nullptr || b == nullptr) return a == b;
  if (oStackOverflow()) ErrorNObj(kErrTooDeep, a);
  EncodeOneObj(a);
  EncodeOneObj(b);
  uint8_t ka = (*a)->type, kb = (*b)->type;
  if (UseWild && kb == kWildcardKind) {
    return CallAlgebraHook(AlgebraHooks().ProcessWild, "ProcessWild", a, b);
  }
  if (ka == kb) {
    uint8_t result = 0;
    LevelScope level;
    EquivalentMsg[ka](a, b, &result);
    return result != 0;
  }
  if (SameThing) {
    if (ka == oKind::Integer && kb == oKind::Real) return static_cast<double>(IntValue(a)) == RealValue(b);
    if (ka == oKind::Real && kb == oKind::Integer) return RealValue(a) == static_cast<double>(IntValue(b));
  }
  return false;
}

bool Equivalent(Obj** a, Obj** b) {
  InitAlgebraTables();
  UseWild = 0;
  SameThing = 0;
  levelfromtop = -1;
  return Equiv(a, b);
}

bool IsSameThing(Obj** a, Obj** b) {
  InitAlgebraTables();
  UseWild = 0;
  SameThing = 1;
  levelfromtop = -1;
  return Equiv(a, b);
}

// ---- Handlers ---------------------------------------------------------------------------

void eqUnk(Obj**, Obj**, uint8_t* result) { *result = SameThing ? 1 : 0; }

void eqInt(Obj** a, Obj** b, uint8_t* result) { *result = IntValue(a) == IntValue(b); }

void eqWild(Obj** a, Obj** b, uint8_t* result) { *result = WildLetter(a) == WildLetter(b); }

void eqSym(Obj** a, Obj** b, uint8_t* result) {
  *result = strncmp(LeafText(a), LeafText(b), kLeafTextSize) == 0;
}

void eqNum(Obj** a, Obj** b, uint8_t* result) {
  WideQ x, y;
  if (WideLeafValue(a, &x) && WideLeafValue(b, &y)) {
    *result = x.num == y.num;
    return;
  }
  eqSym(a, b, result);
}

void eqReal(Obj** a, Obj** b, uint8_t* result) {
  double x = RealValue(a), y = RealValue(b);
  if (x == 0.0 || y == 0.0) {
    *result = x == y;
    return;
  }
  *result = std::fabs((x - y) / (x + y)) < oROUNDOFFERROR;
}

void eqVarRef(Obj** a, Obj** b, uint8_t* result) {
  Obj** da = VarRefDecl(a);
  Obj** db = VarRefDecl(b);
  if (da == db) {
    *result = 1;
  } else if (da == nullptr || db == nullptr || (*da)->parent == (*db)->parent) {
    *result = 0;
  } else {
    *result = Equiv(da, db);
  }
}

void eqVarDef(Obj** a, Obj** b, uint8_t* result) {
  *result = 0;
  if ((*a)->count < 1 || (*b)->count < 1) return;
  if (!Equiv(SubObj(a, 0), SubObj(b, 0))) return;
  const VarDefData* x = KindRecord<VarDefData>(a);
  const VarDefData* y = KindRecord<VarDefData>(b);
  *result = SameMenuItem(x->classPopup, y->classPopup) &&
            SameMenuItem(x->behaviorPopup, y->behaviorPopup);
}

void eqNary(Obj** a, Obj** b, uint8_t* result) {
  int32_t n = (*a)->count, k = (*b)->count;
  *result = 0;
  if (n < k) return;
  if (n == k && ChildrenEqual(a, b)) {
    *result = 1;
    return;
  }
  if (UseWild && n <= 16) *result = CallAlgebraHook(AlgebraHooks().WildNary, "WildNary", a, b);
}

void eqInteg(Obj** a, Obj** b, uint8_t* result) {
  *result = ChildrenEqual(a, b);
  // Two indefinite integrals of zero stand for arbitrary constants: while cases are split
  // automatically, they are never the same.
  if (*result && !SameThing && (*a)->count == 1 && IsZero(SubObj(a, 0)) &&
      CallAlgebraHook(AlgebraHooks().AutoCasing, "AutoCasing")) {
    *result = 0;
  }
}

void eqMat(Obj** a, Obj** b, uint8_t* result) {
  *result = MatrixDimsWord(a) == MatrixDimsWord(b) && ChildrenEqual(a, b);
}

void eqOther(Obj** a, Obj** b, uint8_t* result) { *result = ChildrenEqual(a, b); }

// Statements: children only; payload words and kind data (flags, popups) are not compared.
void eqProp(Obj** a, Obj** b, uint8_t* result) {
  *result = 0;
  if ((*a)->count != (*b)->count) {
    if (seqDifferentProp == nullptr) seqDifferentProp = a;
    return;
  }
  for (int32_t i = FirstSubObj(a); i < (*a)->count; ++i) {
    Obj** x = SubObj(a, i);
    Obj** y = SubObj(b, i);
    bool same = (x == nullptr || y == nullptr) ? x == y : Equiv(x, y);
    if (!same) {
      if (seqDifferentProp == nullptr) seqDifferentProp = x ? x : a;
      return;
    }
  }
  *result = 1;
}

namespace {
// Plots and graphs: as statements, and their settings when the graphs layer can compare them.
void eqGraphLike(Obj** a, Obj** b, uint8_t* result) {
  eqProp(a, b, result);
  const auto& settings = AlgebraHooks().GraphSettingsEqual;
  if (*result && settings) *result = settings(a, b);
}
}  // namespace

void eqSurfacePlot(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }
void eqFieldPlot(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }
void eqCurvePlot(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }
void eqContourPlot(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }
void eqGridPlot(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }
void eqScatPlot(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }
void eqAxisPlot(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }
void eqTagPlot(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }
void eqGraph(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }
void eqG3D(Obj** a, Obj** b, uint8_t* result) { eqGraphLike(a, b, result); }

// ---- A record of a tree for IsSameThing ----------------------------------------------------
//
// Preorder, parentheses stripped as Equiv strips them: a null child is one zero byte; any other
// node starts with its kind. Integers, reals and references follow with their value, symbols
// and number text with their text (rebuilt as a leaf when compared, so that binding and
// parsing happen as they would on a copy), unknowns with nothing, and every other recorded
// kind with its count and its children.

namespace {

constexpr uint8_t kRecordedNull = 0;
constexpr int64_t kNodesPerBreath = 4096;

bool IsTextLeaf(uint8_t kind) { return kind == oKind::Symbol || kind == oKind::NumberText; }

// Leaves whose comparison the record makes itself, with the handler it stands in for.
EquivalentHandler RecordedLeafHandler(uint8_t kind) {
  switch (static_cast<oKind>(kind)) {
    case oKind::Integer: return eqInt;
    case oKind::Real: return eqReal;
    case oKind::VarRef: return eqVarRef;
    case oKind::Unknown: return eqUnk;
    default: return nullptr;
  }
}

// The equality handler of kind: the record compares it with those it stands in for and never
// calls it, so nothing recurses through the table here.
EquivalentHandler HandlerOf(uint8_t kind) {
  const oKindTable<EquivalentHandler>& handlers = EquivalentMsg;
  return handlers[kind];
}

template <class T>
void PutValue(std::vector<uint8_t>& bytes, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  bytes.insert(bytes.end(), p, p + sizeof v);
}

template <class T>
T GetValue(const std::vector<uint8_t>& bytes, size_t& at) {
  T v;
  memcpy(&v, bytes.data() + at, sizeof v);
  at += sizeof v;
  return v;
}

void PutCount(std::vector<uint8_t>& bytes, uint32_t n) {
  while (n >= 0x80) {
    bytes.push_back(static_cast<uint8_t>(n | 0x80));
    n >>= 7;
  }
  bytes.push_back(static_cast<uint8_t>(n));
}

uint32_t GetCount(const std::vector<uint8_t>& bytes, size_t& at) {
  uint32_t n = 0;
  for (int shift = 0;; shift += 7) {
    uint8_t b = bytes[at++];
    n |= static_cast<uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return n;
  }
}

}  // namespace

bool SameThingRecord::Take(Obj** tree) {
  bytes_.clear();
  at_ = 0;
  if (tree == nullptr) return false;
  InitAlgebraTables();
  // Preorder with a stack of the recorded operators and the next child of each.
  std::vector<std::pair<Obj**, int32_t>> open;
  bool whole = Put(tree, open);
  while (whole && !open.empty()) {
    auto& [node, next] = open.back();
    if (next >= (*node)->count) {
      open.pop_back();
      continue;
    }
    Obj** child = SubObj(node, next++);
    whole = Put(child, open);
  }
  if (whole) return true;
  bytes_.clear();
  bytes_.shrink_to_fit();
  return false;
}

bool SameThingRecord::Put(Obj** node, std::vector<std::pair<Obj**, int32_t>>& open) {
  node = StripParens(node);
  if (node == nullptr) {
    bytes_.push_back(kRecordedNull);
    return true;
  }
  if (++breath_ % kNodesPerBreath == 0) oTakeABreath();
  const uint8_t kind = (*node)->type;
  if (kind < ' ') return false;
  if (IsTextLeaf(kind)) {
    const char* text = LeafText(node);
    auto n = static_cast<uint8_t>(strnlen(text, kLeafTextSize));
    bytes_.push_back(kind);
    bytes_.push_back(n);
    bytes_.insert(bytes_.end(), text, text + n);
    return true;
  }
  if (EquivalentHandler leaf = RecordedLeafHandler(kind)) {
    if (HandlerOf(kind) != leaf) return false;
    bytes_.push_back(kind);
    switch (static_cast<oKind>(kind)) {
      case oKind::Integer: PutValue(bytes_, IntValue(node)); break;
      case oKind::Real: PutValue(bytes_, RealValue(node)); break;
      case oKind::VarRef: PutValue(bytes_, VarRefDecl(node)); break;
      default: break;
    }
    return true;
  }
  EquivalentHandler handler = HandlerOf(kind);
  if (handler != eqNary && handler != eqOther) return false;
  if (static_cast<int32_t>(open.size()) >= kMaxDepth) return false;
  bytes_.push_back(kind);
  PutCount(bytes_, static_cast<uint32_t>((*node)->count));
  open.emplace_back(node, FirstSubObj(node));
  return true;
}

bool SameThingRecord::SameAs(Obj** tree) {
  InitAlgebraTables();
  UseWild = 0;
  SameThing = 1;
  at_ = 0;
  if (bytes_.empty()) return false;
  // Lockstep with the record, in its order; levelfromtop is the depth of the operator whose
  // children are compared, as Equiv's recursion keeps it. The first difference ends the whole
  // comparison, as it ends every Equiv above it.
  std::vector<std::pair<Obj**, int32_t>> open;
  levelfromtop = -1;
  bool same = Compare(tree, open);
  while (same && !open.empty()) {
    auto& [node, next] = open.back();
    if (next >= (*node)->count) {
      open.pop_back();
      continue;
    }
    Obj** child = SubObj(node, next++);
    levelfromtop = static_cast<int32_t>(open.size()) - 1;
    same = Compare(child, open);
  }
  levelfromtop = -1;
  return same;
}

// Equiv(node, the recorded node) for this node alone; an operator whose count agrees is pushed
// for its children to follow.
bool SameThingRecord::Compare(Obj** node, std::vector<std::pair<Obj**, int32_t>>& open) {
  const uint8_t kb = bytes_[at_++];
  if (kb == kRecordedNull) return node == nullptr;
  if (IsTextLeaf(kb)) {
    const uint8_t n = bytes_[at_++];
    ObjHolder leaf(NewObj(kb, LeafTextBytes(n)));
    SetLeafText(leaf.get(), reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return Equiv(node, leaf.get());
  }
  node = StripParens(node);
  if (node == nullptr) return false;
  if (oStackOverflow()) ErrorNObj(kErrTooDeep, node);
  EncodeOneObj(node);
  const uint8_t ka = (*node)->type;
  LevelScope level;
  switch (static_cast<oKind>(kb)) {
    case oKind::Integer: {
      const auto v = GetValue<int32_t>(bytes_, at_);
      if (ka == kb) return IntValue(node) == v;
      return ka == oKind::Real && RealValue(node) == static_cast<double>(v);
    }
    case oKind::Real: {
      const auto y = GetValue<double>(bytes_, at_);
      if (ka == oKind::Integer) return static_cast<double>(IntValue(node)) == y;
      if (ka != kb) return false;
      const double x = RealValue(node);
      if (x == 0.0 || y == 0.0) return x == y;
      return std::fabs((x - y) / (x + y)) < oROUNDOFFERROR;
    }
    case oKind::VarRef: {
      Obj** db = GetValue<Obj**>(bytes_, at_);
      if (ka != kb) return false;
      Obj** da = VarRefDecl(node);
      if (da == db) return true;
      if (da == nullptr || db == nullptr || (*da)->parent == (*db)->parent) return false;
      return Equiv(da, db);
    }
    case oKind::Unknown: return ka == kb;
    default: break;
  }
  const int32_t count = static_cast<int32_t>(GetCount(bytes_, at_));
  if (ka != kb || (*node)->count != count) return false;
  open.emplace_back(node, FirstSubObj(node));
  return true;
}

// ---- Users of plain equality --------------------------------------------------------------

Obj** SubstAll(Obj** tree, Obj** old, Obj** replacement) {
  oCheckStack();
  if (tree == nullptr) return nullptr;
  ObjHolder held(tree);
  if (Equivalent(tree, old)) return DupObj(replacement);
  for (int32_t i = FirstSubObj(tree); i < (*tree)->count; ++i) {
    Obj** child = TakeObj(tree, i);
    if (child == nullptr) continue;
    SetObj(tree, i, SubstAll(child, old, replacement));
  }
  return held.release();
}

bool IsAddInverse(Obj** a, Obj** b) {
  if (a == nullptr || b == nullptr || (*a)->type != oKind::Sum || (*b)->type != oKind::Sum) return false;
  if ((*a)->count != (*b)->count) return false;
  for (int32_t i = 0; i < (*a)->count; ++i) {
    Obj** x = SubObj(a, i);
    Obj** y = SubObj(b, i);
    if (x == nullptr || y == nullptr) return false;
    bool nx = (*x)->type == oKind::Negate && (*x)->count >= 1;
    bool ny = (*y)->type == oKind::Negate && (*y)->count >= 1;
    if (nx == ny) return false;
    if (nx ? !Equivalent(SubObj(x, 0), y) : !Equivalent(x, SubObj(y, 0))) return false;
  }
  return true;
}
