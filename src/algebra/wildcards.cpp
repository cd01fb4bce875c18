// Wildcards and their bindings.
#include "algebra/wildcards.h"

#include "algebra/algebra_hooks.h"
#include "algebra/algebra_kinds.h"
#include "algebra/classes.h"
#include "algebra/equiv.h"
#include "algebra/nary_match.h"
#include "core/memory.h"
#include "algebra/constant_linear.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/obj.h"
#include "expr/predef.h"
#include "expr/tree_ops.h"

// Matches a subject against a pattern with one-letter wildcards and puts the bindings into a
// replacement. EqWild starts a match; ProcessWild, installed as a hook, binds a copy of the
// subject's part or compares the part with an earlier binding. The bindings stay in WildArgs after
// the match, where plugin and PlugInWildcards read them, until ClearWildArgs or the next EqWild
// drops them. Binding a slot sets WildcardsFree to 0, which tells EqWild that there is something
// to clear.
std::array<Obj**, kWildSlotCount> WildArgs{};
uint8_t WildcardsFree = 1;
uint8_t CheckPlausible = 0;
uint8_t TopLeftOverOpL = 0, TopLeftOverOpR = 0;

namespace {

// The table is borrowed: only the pointer is kept, so the table must outlive its use, and it needs
// an entry for each code 0 to 127.
const int32_t* gPlaceholders = nullptr;

int32_t PlaceholderId(uint8_t letter) {
  return gPlaceholders != nullptr && letter < 128 ? gPlaceholders[letter] : 0;
}

bool HasSlot(uint8_t letter) { return letter >= 'a' && letter <= 'z'; }

bool IsConstantExpr(Obj** e) { return IsConstant(e, nullptr); }

// What an unbound wildcard of letter accepts.
bool FitsClass(Obj** subject, uint8_t letter) {
  // The tests run in letter order: c takes a constant, k an Integer node, p anything, t a constant
  // or a variable. ProcessWild has already limited letter to a..z; a lower code would fall into
  // this first test.
  if (letter <= 'h') return IsConstantExpr(subject);
  if (letter <= 'n') return (*subject)->type == oKind::Integer;
  if (letter <= 'r') return true;
  return IsConstantExpr(subject) || GetClass(subject) == kClassVariable;
}

// Compares with a binding in plain mode; wildcard mode is back on afterwards, also on an error.
bool EqualsBinding(Obj** subject, Obj** bound) {
  struct WildBackOn {
    ~WildBackOn() { UseWild = 1; }
  } back;
  // With UseWild left on, a wildcard inside the subject or the binding could itself match or bind
  // during the comparison.
  UseWild = 0;
  return Equiv(subject, bound);
}

void Bind(int32_t slot, Obj** what) {
  WildArgs[static_cast<size_t>(slot)] = DupObj(what);
  WildcardsFree = 0;
}

}  // namespace

void ClearWildArgs() {
  for (Obj**& slot : WildArgs) {
    DisposeObjQuiet(slot);
    slot = nullptr;
  }
  TopLeftOverOpL = TopLeftOverOpR = 0;
  WildcardsFree = 1;
}

void InstallWildcardHooks() {
  oAlgebraHooks& h = AlgebraHooks();
  if (!h.ProcessWild) h.ProcessWild = ProcessWild;
  if (!h.WildNary) h.WildNary = WildNary;
}

bool EqWild(Obj** subject, Obj** pattern) {
  InitAlgebraTables();
  InstallWildcardHooks();
  if (!WildcardsFree) ClearWildArgs();
  if (Equivalent(subject, pattern)) return true;
  CheckPlausible = 0;
  UseWild = 1;
  SameThing = 0;
  levelfromtop = -1;
  return Equiv(subject, pattern);
}

void SetWildPlaceholders(const int32_t* idsByLetter) { gPlaceholders = idsByLetter; }
const int32_t* WildPlaceholders() { return gPlaceholders; }

bool ProcessWild(Obj** subject, Obj** wildcard) {
  uint8_t letter = WildLetter(wildcard);
  if (int32_t id = PlaceholderId(letter)) return PredefID(subject) == id;
  if (!HasSlot(letter)) {
    return (*subject)->type == kWildcardKind && WildLetter(subject) == letter;
  }
  int32_t slot = letter - 'a';
  // A repeated wildcard must meet an equal part each time: a + a accepts 2 + 2 but not 2 + 3.
  if (Obj** bound = WildArgs[static_cast<size_t>(slot)]) return EqualsBinding(subject, bound);
  bool fits = FitsClass(subject, letter);
  if (CheckPlausible || !fits) return fits;
  Bind(slot, subject);
  return true;
}

bool ProcessLEFTover(Obj** leftover, int32_t which) {
  int32_t slot = which + 10;
  if (Obj** bound = WildArgs[static_cast<size_t>(slot)]) return EqualsBinding(leftover, bound);
  Bind(slot, leftover);
  return true;
}

namespace {
Obj** BindingOf(Obj** wildcard) {
  uint8_t letter = WildLetter(wildcard);
  return HasSlot(letter) ? WildArgs[static_cast<size_t>(letter - 'a')] : nullptr;
}

// Replaces the bound wildcards below tree, in place: a child is replaced only by a finished
// copy, so an error leaves a whole tree.
void PlugInPlace(Obj** tree) {
  oCheckStack();
  for (int32_t i = FirstSubObj(tree); i < (*tree)->count; ++i) {
    Obj** child = SubObj(tree, i);
    if (child == nullptr) continue;
    if ((*child)->type == kWildcardKind) {
      if (int32_t id = PlaceholderId(WildLetter(child))) {
        SetObj(tree, i, NewPredef(id));
      } else if (Obj** bound = BindingOf(child)) {
        // The loop does not enter the copy, so wildcards within a binding stay as they are.
        SetObj(tree, i, DupObj(bound));
      }
    } else {
      PlugInPlace(child);
    }
  }
}
}  // namespace

Obj** plugin(Obj** tree) {
  if (tree == nullptr) return nullptr;
  ObjHolder held(tree);
  // PlugInPlace replaces children only, so a tree that is itself a wildcard is handled here;
  // unbound, it is returned unchanged.
  if ((*tree)->type == kWildcardKind) {
    if (int32_t id = PlaceholderId(WildLetter(tree))) {
      held.reset();
      return NewPredef(id);
    }
    Obj** bound = BindingOf(tree);
    return bound ? DupObj(bound) : held.release();
  }
  PlugInPlace(tree);
  return held.release();
}

Obj** PlugInWildcards(Obj** replacement) {
  ObjHolder r(plugin(replacement));
  if (r == nullptr) return nullptr;
  if (Obj** left = WildArgs[kWildLeftSlot]) {
    if ((*r.get())->type != TopLeftOverOpL) {
      // Copied before r gives up its tree, so that an error in DupObj leaves r still owning it.
      Obj** copy = DupObj(left);
      r.reset(NewBin(TopLeftOverOpL, copy, r.release()));
    } else {
      InsertObj(r.get(), 0, DupObj(left));
    }
  }
  if (Obj** right = WildArgs[kWildRightSlot]) {
    // This tests the tree as it stands after the left part went in: with + on both sides, x before
    // a*b makes x + a*b, and y then joins that same sum instead of a new one around it.
    if ((*r.get())->type == TopLeftOverOpR) {
      InsertObj(r.get(), (*r.get())->count, DupObj(right));
    } else {
      Obj** copy = DupObj(right);
      r.reset(NewBin(TopLeftOverOpR, r.release(), copy));
    }
  }
  return r.release();
}
