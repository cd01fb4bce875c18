// Statements kept as they were read: the depth count that decides it and the texts kept.
#include "expr/kept_text.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "expr/kinds.h"
#include "expr/tree_ops.h"

namespace {

std::unordered_map<Obj**, oKeptText>& Kept() {
  static std::unordered_map<Obj**, oKeptText> kept;
  return kept;
}

void Mark(Obj** node, bool on) {
  if (on) (*node)->flags2 |= kFlags2Kept;
  else (*node)->flags2 &= static_cast<uint8_t>(~kFlags2Kept);
}

// Whether the statement still is what was made of it when its text was kept: a case with no
// statements in it, or a statement whose every child is a marked placeholder.
bool Unchanged(Obj** s, const oKeptText& kept) {
  if (kept.record != 0) return IsTheory(s) && (*s)->count <= FirstProp(s);
  for (int32_t i = FirstSubObj(s); i < (*s)->count; ++i) {
    Obj** c = SubObj(s, i);
    if (c == nullptr || (*c)->type != oKind::Unknown || !((*c)->flags2 & kFlags2Kept)) return false;
  }
  return true;
}

}  // namespace

int32_t TreeDepth(Obj** root, int32_t limit) {
  if (root == nullptr) return 0;
  struct Frame {
    Obj** node;
    int32_t next;
  };
  std::vector<Frame> stack{{root, FirstSubObj(root)}};
  int32_t deepest = 1;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= (*top.node)->count) {
      stack.pop_back();
      continue;
    }
    Obj** child = SubObj(top.node, top.next++);
    if (child == nullptr) continue;
    stack.push_back({child, FirstSubObj(child)});
    const auto depth = static_cast<int32_t>(stack.size());
    if (depth > deepest) deepest = depth;
    if (deepest > limit) return deepest;
  }
  return deepest;
}

void KeepStatementText(Obj** statement, oKeptText kept) {
  Mark(statement, true);
  for (int32_t i = FirstSubObj(statement); i < (*statement)->count; ++i)
    if (Obj** c = SubObj(statement, i)) Mark(c, true);
  Kept()[statement] = std::move(kept);
}

const oKeptText* KeptTextOf(Obj** statement) {
  if (statement == nullptr || !IsKeptStatement(statement)) return nullptr;
  auto it = Kept().find(statement);
  if (it == Kept().end()) {
    Mark(statement, false);
    return nullptr;
  }
  if (!Unchanged(statement, it->second)) {
    Kept().erase(it);
    Mark(statement, false);
    return nullptr;
  }
  return &it->second;
}

int32_t KeptStatementCount() { return static_cast<int32_t>(Kept().size()); }

void CopyKeptText(Obj** from, Obj** to) {
  // Placeholders carry the mark too and have no text of their own: only a statement's is copied.
  auto it = Kept().find(from);
  if (it == Kept().end()) return;
  oKeptText copy = it->second;
  Kept()[to] = std::move(copy);
}

void ForgetKeptText(Obj** statement) { Kept().erase(statement); }
