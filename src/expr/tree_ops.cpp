// Storing, detaching, inserting and deleting children; traversal; smoothing; walks upward.
#include "expr/tree_ops.h"

#include <iterator>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/not_built.h"
#include "expr/kinds.h"
#include "expr/statement_walk.h"
#include "expr/constructors.h"
#include "expr/handlers.h"

Obj** TheTheory = nullptr;
Obj** MainTheory = nullptr;

namespace {

// A slot that holds a child: inside the record, and (checked in debug builds) not a payload
// word. Writing outside the slots would corrupt the heap, so that check is always made.
bool ChildSlotOK(Obj** obj, int32_t i) {
  if (i < 0 || i >= (*obj)->count) {
    _oAssertionFailure(__FILE__, __LINE__, "slot outside the record");
    return false;
  }
#ifndef NDEBUG
  if (i < FirstSubObj(obj)) _oAssertionFailure(__FILE__, __LINE__, "slot is a payload word");
#endif
  return true;
}

// Kinds whose kind data follows the slots: inserting or deleting slots would shift it, so
// InsertObj and DeleteObj are not for them (matrices have their own routines).
[[maybe_unused]] bool HasKindDataAfterSlots(uint8_t kind) {
  switch (static_cast<oKind>(kind)) {
    case oKind::Symbol: case oKind::Wildcard: case oKind::Integer: case oKind::NumberText:
    case oKind::Real: case oKind::VarRef: case oKind::Matrix: case oKind::Derivative:
    case oKind::Limit:
      return true;
    case oKind::Graph2D: case oKind::Graph3D: case oKind::MainTheory: case oKind::CaseTheory:
    case oKind::PageBreak:
      return false;
    default:
      return kind >= 'A' && kind <= 'Z';
  }
}

void CheckResizable([[maybe_unused]] Obj** obj) {
#ifndef NDEBUG
  if (HasKindDataAfterSlots((*obj)->type)) {
    _oAssertionFailure(__FILE__, __LINE__, "InsertObj/DeleteObj on a kind with kind data");
  }
#endif
}

void Adopt(Obj** obj, int32_t i, Obj** child) {
  PutSlotObj(obj, i, child);
  if (child) {
    if ((*child)->parent != nullptr && (*child)->parent != obj) NoteUnlinked(child);
    (*child)->parent = obj;
    (*child)->index = i;
  }
}

}  // namespace

void SetObj(Obj** obj, int32_t i, Obj** child) {
  if (!ChildSlotOK(obj, i)) {
    DisposeObjQuiet(child);  // it was handed over: do not leak it
    return;
  }
  Obj** old = SubObj(obj, i);
  // The new child is in place before the old one is disposed: a raise from that disposal
  // (a hook, the breath function) finds the tree whole.
  Adopt(obj, i, child);
  if (old) {
    NoteUnlinked(old);
    (*old)->parent = nullptr;
    DisposeObj(old);
  }
}

Obj** TakeObj(Obj** obj, int32_t i) {
  if (!ChildSlotOK(obj, i)) return nullptr;
  Obj** child = SubObj(obj, i);
  PutSlotObj(obj, i, nullptr);
  if (child) {
    NoteUnlinked(child);
    (*child)->parent = nullptr;
  }
  return child;
}

Obj** TakeMe(Obj** obj) {
  Obj** parent = (*obj)->parent;
  if (parent) {
    int32_t i = (*obj)->index;
    if (i >= 0 && i < (*parent)->count && SubObj(parent, i) == obj) PutSlotObj(parent, i, nullptr);
    NoteUnlinked(obj);
    (*obj)->parent = nullptr;
  }
  return obj;
}

Obj** RepMe(Obj** obj, Obj** other) {
  Obj** parent = (*obj)->parent;
  int32_t i = (*obj)->index;
  TakeMe(obj);
  if (parent) Adopt(parent, i, other);
  return obj;
}

void SetMe(Obj** obj, Obj** other) {
  Obj** parent = (*obj)->parent;
  if (parent == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "SetMe of a detached node");
    return;
  }
  SetObj(parent, (*obj)->index, other);
}

void InsertObj(Obj** obj, int32_t i, Obj** child) {
  CheckResizable(obj);
  int32_t count = (*obj)->count;
  if (i < 0 || i > count) {
    _oAssertionFailure(__FILE__, __LINE__, "InsertObj index");
    i = i < 0 ? 0 : count;
  }
  // Theories receive many statements, so they grow by more at a time.
  uint8_t kind = (*obj)->type;
  int32_t slack = kind == oKind::MainTheory ? count / 2 : kind == oKind::CaseTheory ? count / 4 : count / 8;
  // A node takes no more children than when its slots were 8 bytes: then the record of count + 1
  // slots and its room to grow had to fit the largest block (a sum of a million terms read from
  // a file is kept as its text).
  if (kObjHeaderSize + (int64_t{count} + 1 + slack) * 8 > oMaxObjBlockSize) oError(kErrMemFull);
  _ResizeObjHandle(obj, KindDataOffset(kind, count + 1), slack * kChildSlotSize);
  (*obj)->count = count + 1;
  PutSlotObj(obj, count, nullptr);
  for (int32_t k = count; k > i; --k) Adopt(obj, k, SubObj(obj, k - 1));
  PutSlotObj(obj, i, nullptr);
  Adopt(obj, i, child);
}

void DeleteObj(Obj** obj, int32_t from, int32_t to) {
  int32_t count = (*obj)->count;
  if (from < 1) from = 0;
  if (to < 1) to = 0;
  if (from > count) from = count;
  if (to > count) to = count;
  if (to <= from) return;
  CheckResizable(obj);
#ifndef NDEBUG
  if (from < FirstSubObj(obj)) _oAssertionFailure(__FILE__, __LINE__, "slot is a payload word");
#endif
  // The children leave the tree, and the tree closes the gap, before any of them is disposed:
  // a raise from a disposal (a hook, the breath function) then finds the tree whole. A few
  // children are kept on the stack, more in a vector.
  constexpr int32_t kOnStack = 8;
  Obj** few[kOnStack];
  std::vector<Obj**> many;
  Obj*** gone = few;
  if (to - from > kOnStack) {
    many.resize(static_cast<size_t>(to - from));
    gone = many.data();
  }
  size_t n = 0;
  for (int32_t k = from; k < to; ++k) {
    Obj** child = SubObj(obj, k);
    if (child == nullptr) continue;
    PutSlotObj(obj, k, nullptr);
    NoteUnlinked(child);
    (*child)->parent = nullptr;
    gone[n++] = child;
  }
  for (int32_t k = to; k < count; ++k) Adopt(obj, k - to + from, SubObj(obj, k));
  (*obj)->count = count - (to - from);
  DisposeDetached(gone, n);
}

void DisposeDetached(const std::vector<Obj**>& nodes) { DisposeDetached(nodes.data(), nodes.size()); }

void DisposeDetached(Obj** const* nodes, size_t count) {
  size_t next = 0;
  // After a raise the remaining nodes are freed quietly while the error goes on unwinding.
  struct Rest {
    Obj** const* nodes;
    size_t count;
    size_t& next;
    ~Rest() {
      while (next < count) DisposeObjQuiet(nodes[next++]);
    }
  } rest{nodes, count, next};
  while (next < count) DisposeObj(nodes[next++]);
}

void ClearAsNew(Obj** h) {
  // The box first: the record's mark says whether it has one.
  DropObjZone(h);
  (*h)->level = 0;
  (*h)->flags = 0;
  (*h)->flags2 = 0;
}

Obj** ExtrObj(Obj** obj, int32_t from, int32_t to) {
  int32_t count = (*obj)->count;
  if (from < 1) from = 0;
  if (to < 1) to = 0;
  if (from > count) from = count;
  if (to > count) to = count;
  if (to <= from) return nullptr;
  if (to - from == 1) return SubObj(obj, from) ? DupObj(SubObj(obj, from)) : nullptr;
  Obj** n = NewNary((*obj)->type, to - from);
  for (int32_t k = from; k < to; ++k) {
    Obj** child = SubObj(obj, k);
    if (child) SetObj(n, k - from, DupObj(child));
  }
  return n;
}

void TravObj(Obj** obj, TravProc pre, TravProc post, void* data) {
  if (obj == nullptr) return;
  // An explicit stack: the walk visits trees of any depth (files, pasted text) in bounded
  // stack. Each node's children are read as the walk reaches them, as a recursive walk would.
  struct Frame {
    Obj** node;
    int32_t next;
  };
  std::vector<Frame> stack;
  pre(obj, data);
  stack.push_back({obj, FirstSubObj(obj)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < (*top.node)->count) {
      Obj** child = SubObj(top.node, top.next++);
      if (child == nullptr) continue;
      pre(child, data);
      stack.push_back({child, FirstSubObj(child)});
    } else {
      Obj** done = top.node;
      stack.pop_back();
      post(done, data);
    }
  }
}

namespace {

// One rule of SmoothObj applied to obj; true when it changed obj (which then holds the result).
bool SmoothStep(Obj**& obj, bool& done) {
  uint8_t kind = (*obj)->type;
  if (kind == oKind::Sum || kind == oKind::Product) {
    int32_t n = (*obj)->count;
    if (n == 0) {
      DisposeObj(obj);
      obj = kind == oKind::Sum ? nZero() : nOne();
      done = true;
      return true;
    }
    if (n == 1) {
      Obj** child = TakeObj(obj, 0);
      DisposeObj(obj);
      obj = child;
      return true;
    }
    return false;
  }
  if (kind == oKind::Negate && (*obj)->count == 1) {
    Obj** child = SubObj(obj, 0);
    if (child && (*child)->type == oKind::Negate && (*child)->count == 1) {
      Obj** grandchild = TakeObj(child, 0);
      DisposeObj(obj);
      obj = grandchild;
      return true;
    }
    return false;
  }
  if (kind == oKind::Parens && (*obj)->count == 1) {
    Obj** child = TakeObj(obj, 0);
    DisposeObj(obj);
    obj = child;
    return true;
  }
  return false;
}

}  // namespace

Obj** SmoothObj(Obj** obj) {
  bool done = false;
  while (obj && !done && SmoothStep(obj, done)) {
  }
  return obj;
}

Obj** SmoothObj2(Obj** obj) {
  oCheckStack();
  bool done = false;
  while (obj && !done) {
    if ((*obj)->type == oKind::Sum && (*obj)->count >= 2) {
      auto& simplify = ExprHooks().Simplify;
      if (!simplify) oMissingHook("ExprHooks.Simplify");
      return simplify(obj);
    }
    if ((*obj)->type == oKind::SquareRoot && (*obj)->count == 1) {
      Obj** child = TakeObj(obj, 0);
      DisposeObj(obj);
      return nSqrt(SmoothObj2(child));
    }
    if (!SmoothStep(obj, done)) break;
  }
  return obj;
}

namespace {

// The statements found for nodes, remembered in a small table indexed by handle (master
// pointers are 8 bytes apart, so neighbours land in neighbouring entries). An entry holds
// while its epoch is the table's: cutting or moving a link above nodes that were remembered
// starts a new epoch. Only statements are remembered, never "none": a detached tree that
// holds no statement is not remembered, so attaching it needs no report.
struct OwnerEntry {
  Obj** node = nullptr;
  Obj** owner = nullptr;
  uint64_t epoch = 0;
};
constexpr size_t kOwnerEntries = size_t{1} << 12;
// A walk remembers the node it started from and every kOwnerStride-th node it passed, so a
// later walk from anywhere on that path meets a remembered node within that many steps.
constexpr int32_t kOwnerStride = 64;

struct OwnerTable {
  OwnerEntry entries[kOwnerEntries];
  uint64_t epoch = 1;
  Obj** watched = nullptr;
  uint64_t watchedEpoch = 0;
  OwnerEntry& at(Obj** h) { return entries[(reinterpret_cast<uintptr_t>(h) >> 3) & (kOwnerEntries - 1)]; }
  void remember(Obj** node, Obj** owner) { at(node) = OwnerEntry{node, owner, epoch}; }
};

OwnerTable& Owners() {
  static OwnerTable table;
  return table;
}

}  // namespace

void NoteUnlinked(Obj** node) {
  OwnerTable& t = Owners();
  if ((*node)->count > 0) {
    ++t.epoch;
    return;
  }
  OwnerEntry& e = t.at(node);
  if (e.node == node) e.node = nullptr;
  // A node without slots is the only node on its own way up that has none.
  if (t.watched == node) t.watched = nullptr;
}

void ForgetOwner(Obj** h) {
  OwnerTable& t = Owners();
  OwnerEntry& e = t.at(h);
  if (e.node == h) e.node = nullptr;
  if (t.watched == h) t.watched = nullptr;
}

void ForgetAllOwners() { ++Owners().epoch; }

void WatchLinks(Obj** node) {
  OwnerTable& t = Owners();
  t.watched = node;
  t.watchedEpoch = t.epoch;
}

bool LinksUnchanged(Obj** node) {
  const OwnerTable& t = Owners();
  return node != nullptr && t.watched == node && t.watchedEpoch == t.epoch;
}

Obj** WalkToObjProp(Obj** obj) {
  while (obj && !IsProp(obj)) obj = (*obj)->parent;
  return obj;
}

Obj** GetObjProp(Obj** obj) {
  if (obj == nullptr || IsProp(obj)) return obj;
  OwnerTable& t = Owners();
  Obj** owner = nullptr;
  Obj** passed[128];  // checkpoints of the walk; past 128 of them, the rest are not remembered
  int32_t checkpoints = 0;
  int32_t steps = 0;
  for (Obj** n = obj; n != nullptr; n = (*n)->parent) {
    if (IsProp(n)) {
      owner = n;
      break;
    }
    const OwnerEntry& e = t.at(n);
    if (e.node == n && e.epoch == t.epoch) {
      owner = e.owner;
      break;
    }
    if (n != obj && ++steps % kOwnerStride == 0 && checkpoints < static_cast<int32_t>(std::size(passed)))
      passed[checkpoints++] = n;
  }
  if (owner == nullptr) return nullptr;
  t.remember(obj, owner);
  for (int32_t k = 0; k < checkpoints; ++k) t.remember(passed[k], owner);
  return owner;
}

Obj** GetObjTheory(Obj** obj) {
  Obj** prop = GetObjProp(obj);
  if (prop) return (*prop)->parent;
  return TheTheory ? TheTheory : MainTheory;
}

Notebook* GetObjNotebook(Obj** obj) {
  if (obj == nullptr) return nullptr;
  // Above a node, its statement first: the rest of the way up is only theories.
  if (Obj** prop = GetObjProp(obj)) obj = prop;
  while ((*obj)->parent) obj = (*obj)->parent;
  return (*obj)->type == oKind::MainTheory ? TheoryNotebook(obj) : nullptr;
}

int32_t FirstProp(Obj** theory) {
  switch (static_cast<oKind>((*theory)->type)) {
    case oKind::MainTheory: return 2;
    case oKind::CaseTheory: return 1;
    case oKind::Graph2D: return 87;
    case oKind::Graph3D: return 116;
    default:
      _oAssertionFailure(__FILE__, __LINE__, "FirstProp");
      return 0;
  }
}

bool ForEachStatement(Obj** theory, const std::function<bool(Obj** statement)>& visit) {
  std::vector<Obj**> theories;
  if (theory) theories.push_back(theory);
  while (!theories.empty()) {
    Obj** t = theories.back();
    theories.pop_back();
    for (int32_t i = FirstProp(t); i < (*t)->count; ++i) {
      Obj** s = SubObj(t, i);
      if (!s) continue;
      if (!visit(s)) return false;
      if (IsTheory(s)) theories.push_back(s);
    }
  }
  return true;
}

Obj** SumOfTerms(std::vector<ObjHolder>& terms) {
  if (terms.empty()) return nZero();
  if (terms.size() == 1) return terms[0].release();
  ObjHolder sum(NewNary('+', static_cast<int32_t>(terms.size())));
  for (size_t i = 0; i < terms.size(); ++i) SetObj(sum.get(), static_cast<int32_t>(i), terms[i].release());
  return sum.release();
}
