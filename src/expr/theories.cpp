// Theories as containers: new theories, where new statements go, and the recursion guard.
#include "expr/theories.h"

#include <algorithm>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/rows.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"

// A new statement goes in by fixed steps: find its theory, slot and level, set the level, insert
// it, then drop cached sizes and mark the notebook changed. Sizes are dropped by climbing parent
// links from the statement itself, so that step must follow InsertObj, which links it to its
// theory.
void InvalidateSizeUpward(Obj** obj) {
  for (; obj; obj = (*obj)->parent) (*obj)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
}

// An inline statement with no row start, or whose start is itself inline, counts as level 0, so
// 255 is never returned.
uint8_t RowLevel(Obj** p) {
  if ((*p)->level != kInlineLevel) return (*p)->level;
  Obj** start = StartOfRowProp(p);
  return start && (*start)->level != kInlineLevel ? (*start)->level : 0;
}

void ChangeObjNotebook(Obj** obj) {
  if (obj == nullptr) return;
  if (Notebook* nb = GetObjNotebook(obj)) THOOK(ChangeNotebook, nb);
}

// Answers the inner of the two when one holds the other, b when they are equal, and null when they
// lie on separate branches.
Obj** LCTheory(Obj** a, Obj** b) {
  if (a == nullptr || b == nullptr) return nullptr;
  for (Obj** t = b; t; t = (*t)->parent) {
    if (t == a) return b;
  }
  for (Obj** t = a; t; t = (*t)->parent) {
    if (t == b) return a;
  }
  return nullptr;
}

Obj** NewTheory() {
  Obj** t = NewObj('T', RecordExtra('T', 1, 0));
  (*t)->count = 1;
  return t;
}

Obj** NewMainTheory(Notebook* notebook) {
  // The count of 2 equals FirstProp for 'M', which is how GetPropInfo recognises a theory without
  // statements.
  Obj** m = NewObj('M', RecordExtra('M', 2, 0));
  (*m)->count = 2;
  SetTheoryNotebook(m, notebook);
  return m;
}

void AppendProp(Obj** prop, Obj** theory) {
  (*prop)->level = 0;
  InsertObj(theory, (*theory)->count, prop);
  InvalidateSizeUpward(prop);
  ChangeObjNotebook(theory);
}

void GetPropInfo(Obj** where, Obj*** theory, int32_t* index, int32_t* level) {
  Obj** p = nullptr;
  if (where) {
    p = GetObjProp(where);
  } else {
    *theory = MainTheory;
    *index = MainTheory ? (*MainTheory)->count : 0;
    *level = 0;
    return;
  }
  *theory = nullptr;
  *index = 0;
  *level = 0;
  if (p == nullptr) return;
  // An empty theory takes the new statement inside itself; one with statements is treated as a
  // statement, and the new one follows it in its parent.
  if (IsTheory(p) && (*p)->count <= FirstProp(p)) {
    *theory = p;
    *index = FirstProp(p);
    return;
  }
  Obj** parent = (*p)->parent;
  if (parent == nullptr) return;
  *theory = parent;
  *index = PropAndKids(parent, (*p)->index);
  *level = RowLevel(p);
}

namespace {
// The level is capped because 254 + 1 would be 255, turning the new statement inline.
void InsertAt(Obj** prop, Obj** where, int32_t deeper) {
  Obj** theory = nullptr;
  int32_t index = 0;
  int32_t level = 0;
  GetPropInfo(where, &theory, &index, &level);
  // Reached, for example, when where is a main theory that already has statements, since it has no
  // parent.
  if (theory == nullptr) oError(kErrNoTheory);
  (*prop)->level = static_cast<uint8_t>(std::min<int32_t>(level + deeper, kMaxOutlineLevel));
  InsertObj(theory, index, prop);
  InvalidateSizeUpward(prop);
  ChangeObjNotebook(theory);
}
}  // namespace

void InsertProp(Obj** prop, Obj** where) { InsertAt(prop, where, 0); }

void InsertGraphProp(Obj** prop, Obj** where) { InsertAt(prop, where, 1); }

bool InsertDeclaration(Obj** decl, Obj** theory) {
  const bool visible = PlaceDeclaration(decl, theory);
  // Tested directly because THOOK raises on an unset hook.
  if (TheoryHooks().DeclarationInserted) TheoryHooks().DeclarationInserted(decl);
  return visible;
}

// Answers false when the declaration lands under a collapsed heading.
bool PlaceDeclaration(Obj** decl, Obj** theory) {
  int32_t i = FirstProp(theory);
  bool visible = true;
  (*decl)->level = 0;
  if (i < (*theory)->count) {
    Obj** first = SubObj(theory, i);
    if (first && (*first)->type == oKind::Comment) {
      // Under a heading comment the declaration becomes its outline kid.
      visible = ((*first)->flags & kFlagCollapsed) == 0;
      i = PropAndInlaws(theory, i);
      (*decl)->level = 1;
    }
  }
  InsertObj(theory, i, decl);
  InvalidateSizeUpward(decl);
  ChangeObjNotebook(theory);
  return visible;
}

void GoDeeper(Obj** obj) {
  if (oStackOverflow()) ErrorNObj(kErrTooDeep, obj);
  oTakeABreath();
}

// Nothing to undo: GoDeeper tests the stack itself and keeps no depth count.
void ComeBack() {}
