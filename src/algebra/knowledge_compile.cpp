// Knowledge records and arrays, and the compile passes that encode a notebook's trees and
// gather what each theory knows.
#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "algebra/class_hint.h"
#include "algebra/classes.h"
#include "algebra/conclusions.h"
#include "algebra/definitions.h"
#include "algebra/knowledge.h"
#include "algebra/knowledge_effects.h"
#include "core/memory.h"
#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/messages.h"
#include "expr/constructors.h"
#include "expr/error_obj.h"
#include "expr/handlers.h"
#include "expr/kept_text.h"
#include "expr/leaves.h"
#include "expr/rows.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"

namespace {

// Encoding replaces nodes (parentheses give way to what they hold, a product becomes a call); what
// points at a replaced node follows it before the node goes. A node that keeps its place but
// changes shape gives way to itself, so that positions inside its old shape are dropped.
void GiveWay(Obj** gone, Obj** kept) {
  if (ExprHooks().NodeGivesWay) ExprHooks().NodeGivesWay(gone, kept);
}

VarDefData* DeclData(Obj** decl) { return KindRecord<VarDefData>(decl); }
bool IsPredefDecl(Obj** decl) { return DeclData(decl)->behaviorPopup.value != 0; }

Obj** ParentTheory(Obj** theory) {
  Obj** p = (*theory)->parent;
  return p && IsTheory(p) ? p : nullptr;
}

void FreeArrayOf(Obj** theory) {
  KnowArray* a = TheoryKnowledge(theory);
  if (a == nullptr) return;
  if (TheTheoryKnowledge == a) ResetTheory();
  SetKnowledgeHandle(theory, nullptr);
  FreeKnowArray(a);
}

// Fills records from n on with the declarations of theory's enclosing theories (outermost
// first), then its own; returns the next free index.
int32_t InitKnowledge(Obj** theory, std::vector<knowledge>& records, int32_t n) {
  oCheckStack();
  if (theory == nullptr) return n;
  n = InitKnowledge(ParentTheory(theory), records, n);
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr || (*s)->type != oKind::Declaration) continue;
    if (IsPredefDecl(s)) {
      DeclData(s)->knowledgeIndex = -1;
      continue;
    }
    if (n < static_cast<int32_t>(records.size())) {
      records[static_cast<size_t>(n)].declaration = s;
      records[static_cast<size_t>(n)].elements = nullptr;
    }
    DeclData(s)->knowledgeIndex = n++;
  }
  return n;
}

// ---- encoding handlers ----

int32_t ClassOf(Obj** e) { return e ? GetClass(e) : kClassVariable; }

// The node whose encoding handler runs and its nearest statement. A handler encodes its node's
// children: a child finds its statement here instead of walking up to it, which would make
// compiling a deep statement cost the square of its depth.
Obj** encodingNode = nullptr;
Obj** encodingProp = nullptr;

// Statements changed by a compile that re-sizes as a group (GroupDeSize): their sizes are
// thrown away once, when the compile ends, rather than up the tree from every node changed.
std::vector<Obj**> groupChanged;

// The statement whose encoding outside a group compile is under way, and whether a node of it
// changed: the changed nodes are only marked for sizing, and the statement is sized and
// repainted once when its encoding ends. Sizing at every node changed cost the statement's
// depth for each, the square of it for a deep statement pasted whole.
Obj** resizingProp = nullptr;
bool resizingPropChanged = false;

// node changed in the tree being encoded (outside a group compile).
void ResizeNow(Obj** node) {
  if (resizingProp != nullptr && encodingProp == resizingProp) {
    // The statement's area is repainted while its size is still known.
    if (!resizingPropChanged) THOOK(DeDrawObj, resizingProp);
    resizingPropChanged = true;
    KEFFECT(LiteDeSize, node);
  } else {
    THOOK(DeSizeObj, node);
  }
}

// node replaced the node being encoded (enParen), in the statement being encoded.
void Resize(Obj** node) {
  if (!GroupDeSize) {
    ResizeNow(node);
  } else if (encodingProp != nullptr) {
    if (groupChanged.empty() || groupChanged.back() != encodingProp) groupChanged.push_back(encodingProp);
  } else {
    KEFFECT(LiteDeSize, node);
  }
}

// Throws away the sizes of every statement a group compile changed, and of the theories above.
void DeSizeGroupChanged() {
  std::vector<Obj**> changed;
  changed.swap(groupChanged);
  for (Obj** s : changed) {
    TravObj(
        s, [](Obj** n, void*) { (*n)->flags &= static_cast<uint8_t>(~(kFlagSizeValid | kFlagDrawn)); },
        [](Obj**, void*) {});
    KEFFECT(LiteDeSize, s);
  }
}

void EncodeChildren(Obj** node) {
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
    if (Obj** c = SubObj(node, i)) EncodeObj(c);
  }
}

void enAll(Obj** node) { EncodeChildren(node); }

// A name no declaration binds is asked about when names may be asked about (QueryForNewNames,
// which tests answer no), and only by a full compile; a lighter one leaves it for the next.
void enSym(Obj** node) {
  Obj** statement = node == encodingNode ? encodingProp : GetObjProp(node);
  const bool sizedName = (*node)->type == oKind::Symbol && ((*node)->flags & kFlagSizeValid) != 0;
  if (EncodeVarIn(node, statement) == oKind::VarRef) {
    // The name became a reference in place, keeping the box it had as a plain name. A reference
    // is sized from its declaration's measured name, and a declaration the engine made has its
    // name measured at the first sizing of a reference to it: the box is dropped so that this
    // sizing happens, as it does when the whole notebook is sized again.
    if (sizedName && !DeclData(VarRefDecl(node))->sizesValid) Resize(node);
    return;
  }
  if ((*node)->type != oKind::Symbol) return;
  if (!THOOK(QueryForNewNames)) return;
  if (!StrongCompile) {
    THOOK(SetReCompile);
    return;
  }
  THOOK(AskWhatNameIs, node, GroupDeSize == 0);
}

void enNum(Obj** node) {
  if (!StrongCompile) return;
  // An integer no double holds exactly stays the text it was written as, so that the statement
  // shows and saves it exactly (EncodeNum keeps any integer of more digits than a real shows,
  // and the engine computes with it exactly).
  if (IsInexactIntegerText(LeafText(node))) return;
  EncodeNum(node);
  if (!GroupDeSize) {
    ResizeNow(node);
    oTakeABreath();
  }
}

void enParen(Obj** node) {
  if ((*node)->count >= 1 && SubObj(node, 0)) EncodeObj(SubObj(node, 0));
  if (!StrongCompile || (*node)->parent == nullptr || (*node)->count < 1 || SubObj(node, 0) == nullptr) return;
  Obj** child = TakeObj(node, 0);
  GiveWay(node, child);
  SetMe(node, child);
  Resize(child);
}

// How deep a group in parentheses begins a, down the left operands of powers, quotients and
// factorials: 1 for the `(x)^2` of a typed `f(x)^2`, 2 for the `(x)^2/x` of `f(x)^2/x`; 0 when a
// does not begin so below its top.
int32_t LeadingGroupDepth(Obj** a) {
  int32_t depth = 0;
  while (a != nullptr) {
    const uint8_t k = (*a)->type;
    if (k == oKind::Parens) return depth;
    const bool binary = k == oKind::Power || k == oKind::Quotient;
    if (!(binary ? (*a)->count >= 2 : k == oKind::Factorial && (*a)->count >= 1)) return 0;
    a = SubObj(a, 0);
    ++depth;
  }
  return 0;
}

void enMult(Obj** node) {
  // Encoding drops parentheses, so the factors that begin with a group are noted first: a name
  // that turns out to be a function followed by `(x)^2` or `(x)/x` is called on the group, and the
  // power or quotient applies to the call, as `f(x)^2` and `f(x)/x` read when f is known as a
  // function at typing: not f of x^2 or of x/x.
  std::vector<std::pair<Obj**, int32_t>> beginWithGroup;
  for (int32_t i = 1; i < (*node)->count; ++i) {
    Obj** a = SubObj(node, i);
    if (const int32_t depth = LeadingGroupDepth(a)) beginWithGroup.emplace_back(a, depth);
  }
  for (int32_t i = 0; i < (*node)->count; ++i) {
    if (Obj** c = SubObj(node, i)) EncodeObj(c);
  }
  bool changed = false;
  for (int32_t i = (*node)->count - 2; i >= 0; --i) {
    if (i + 1 >= (*node)->count) continue;
    Obj** f = SubObj(node, i);
    Obj** a = SubObj(node, i + 1);
    if (f == nullptr || a == nullptr || ClassOf(f) != 5) continue;
    const auto noted = std::find_if(beginWithGroup.begin(), beginWithGroup.end(),
                                    [a](const std::pair<Obj**, int32_t>& n) { return n.first == a; });
    // The operator whose left operand was the group, found down the same path.
    Obj** holder = noted == beginWithGroup.end() ? nullptr : a;
    for (int32_t d = 1; holder != nullptr; ++d) {
      const uint8_t k = (*holder)->type;
      if (!(k == oKind::Power || k == oKind::Quotient || k == oKind::Factorial) || SubObj(holder, 0) == nullptr)
        holder = nullptr;
      else if (d < noted->second)
        holder = SubObj(holder, 0);
      else
        break;
    }
    if (holder != nullptr && ClassOf(SubObj(holder, 0)) < 5) {
      KEFFECT(ElevateUndo, node);
      changed = true;
      Obj** fn = TakeObj(node, i);
      Obj** group = TakeObj(holder, 0);
      SetObj(holder, 0, NewBin(';', fn, group));
      DeleteObj(node, i, i + 1);
      if ((*node)->count == 1) {
        // The product was the name and that factor alone: the factor takes its place.
        Obj** only = TakeObj(node, 0);
        GiveWay(node, only);
        SetMe(node, only);
        if (!GroupDeSize) THOOK(DeSizeObj, only);
        return;
      }
      continue;
    }
    if (ClassOf(a) >= 5) continue;
    KEFFECT(ElevateUndo, node);
    changed = true;
    if ((*node)->count == 2) {
      (*node)->type = ';';
      GiveWay(node, node);
      break;
    }
    Obj** fn = TakeObj(node, i);
    Obj** arg = TakeObj(node, i + 1);
    DeleteObj(node, i + 1, i + 2);
    SetObj(node, i, NewBin(';', fn, arg));
  }
  if (changed && !GroupDeSize) ResizeNow(node);
}

void enFcall(Obj** node) {
  if ((*node)->count < 2) return EncodeChildren(node);
  EncodeChildren(node);
  if (ClassOf(SubObj(node, 0)) == 5 && ClassOf(SubObj(node, 1)) < 5) {
    // A call around this one asks for its class next: the answer is at hand now.
    HintClass(node, GetClass(node));
    return;
  }
  KEFFECT(ElevateUndo, node);
  (*node)->type = '*';
  Obj** parent = (*node)->parent;
  if (parent && (*parent)->type == oKind::Product) {
    KEFFECT(ElevateUndo, parent);
    int32_t at = (*node)->index;
    Obj** a = TakeObj(node, 0);
    Obj** b = TakeObj(node, 1);
    GiveWay(node, parent);
    InsertObj(parent, at + 1, b);
    SetObj(parent, at, a);
    if (!GroupDeSize) ResizeNow(parent);
    return;
  }
  if (!GroupDeSize) ResizeNow(node);
}

void enTable(Obj** node) {
  int32_t first = FirstSubObj(node);
  Obj** header = (*node)->count > first ? SubObj(node, first) : nullptr;
  if (header) {
    if ((*header)->type == oKind::Product && (*header)->count == 2) {
      (*header)->type = ';';
      GiveWay(header, header);
      KEFFECT(LiteDeSize, header);
    }
    if ((*header)->type == oKind::Call) {
      for (int32_t i = 0; i < 2 && i < (*header)->count; ++i) {
        if (Obj** c = SubObj(header, i)) EncodeObj(c);
      }
    } else {
      EncodeObj(header);
    }
  }
  KEFFECT(RefreshTable, node);
}

void enVarDef(Obj** node) {
  while ((*node)->count >= 1 && SubObj(node, 0) && (*SubObj(node, 0))->type == oKind::Parens &&
         (*SubObj(node, 0))->count >= 1 && SubObj(SubObj(node, 0), 0)) {
    Obj** inner = TakeObj(SubObj(node, 0), 0);
    GiveWay(SubObj(node, 0), inner);
    SetObj(node, 0, inner);
  }
}

void enIndex(Obj** node) { EncodeChildren(node); }

void MiniCompile() {
  StrongCompile = 0;
  EncodeObj(MainTheory);
  AcquireAllKnowledge(MainTheory);
}

}  // namespace

// ---- records ----

void ForgetKnow(knowledge* k) {
  k->value = k->lower = k->upper = k->differential = k->order = DefSlot::NotLookedUp();
  k->independence = nullptr;
  k->flags &= static_cast<uint8_t>(~kKnowTemporary);
}

void ForgetTheoryKnow(KnowArray* array, bool forget, bool free) {
  if (array == nullptr) return;
  for (knowledge& k : array->records) {
    if (forget) ForgetKnow(&k);
    if (free) {
      freetk(k.elements);
      k.elements = nullptr;
    }
  }
}

void DupElemKnow(KnowList** list) {
  oCheckStack();
  if (*list == nullptr) return;
  KnowList* copy = new KnowList(**list);
  for (size_t i = 0; i < copy->records.size(); ++i) {
    copy->records[i].elements = (*list)->records[i].elements;
    DupElemKnow(&copy->records[i].elements);
  }
  *list = copy;
}

void freetk(KnowList* list) {
  // Element lists nest as deep as subscripts do; freed without recursion, since freeing runs
  // where nothing may raise.
  std::vector<KnowList*> pending;
  if (list != nullptr) pending.push_back(list);
  while (!pending.empty()) {
    KnowList* l = pending.back();
    pending.pop_back();
    for (knowledge& k : l->records)
      if (k.elements != nullptr) pending.push_back(k.elements);
    delete l;
  }
}

void FreeKnowArray(KnowArray* array) {
  if (array == nullptr) return;
  if (TheTheoryKnowledge == array) ResetTheory();
  ForgetTheoryKnow(array, false, true);
  delete array;
}

void AllocKnowledge(Obj** theory) {
  oCheckStack();
  int32_t own = 0;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr || (*s)->type != oKind::Declaration || IsPredefDecl(s)) continue;
    ++own;
    if (!DeclData(s)->sizesValid) SetVarSizes(s, nullptr);
  }
  Obj** parent = ParentTheory(theory);
  int32_t inherited = 0;
  if (parent) {
    if (TheoryKnowledge(parent) == nullptr) AllocKnowledge(parent);
    inherited = static_cast<int32_t>(TheoryKnowledge(parent)->records.size());
  }
  FreeArrayOf(theory);
  auto* array = new KnowArray;
  array->records.resize(static_cast<size_t>(own + inherited));
  for (knowledge& k : array->records) memset(static_cast<void*>(&k), 0, sizeof k);
  int32_t filled = InitKnowledge(theory, array->records, 0);
  if (filled != static_cast<int32_t>(array->records.size())) {
    _oAssertionFailure(__FILE__, __LINE__, "AllocKnowledge");
  }
  SetKnowledgeHandle(theory, array);
  ForgetTheoryKnow(array, true, false);
}

void ReallocAllKnowledge(Obj** theory) {
  oCheckStack();
  FreeArrayOf(theory);
  AllocKnowledge(theory);
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s && IsTheory(s)) ReallocAllKnowledge(s);
  }
}

namespace {

// A case's own equation for a name comes before the value the enclosing theories give it: a case
// holding y = 4 inside a notebook whose y = 7 is a definition calculates with y = 4. Each name an
// equation of the case gives a value has its inherited value slot looked up again, which searches
// the case's statements first and only then the enclosing theories. TheTheory is the case.
void LookInTheCaseFirst(Obj** theory) {
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr || !IsEquation(s) || (IsKeptStatement(s) && KeptTextOf(s) != nullptr)) continue;
    Obj** e = SubObj(s, 0);
    if (e == nullptr || (*e)->type != oKind::Equal || (*e)->count < 2) continue;
    Obj** name = SubObj(e, 0);
    if (name == nullptr || (*name)->type != oKind::VarRef) continue;
    knowledge* k = GetVarKnowledge(name);
    Obj** known = k->value.statement();
    if (known && (*known)->parent != theory) k->value = DefSlot::NotLookedUp();
  }
}

}  // namespace

void AcquireKnowledge(Obj** theory) {
  int16_t code = oCatchError([&] {
    ResetTheory();
    SetTheory(theory);
    KnowArray* own = TheoryKnowledge(theory);
    if (Obj** parent = ParentTheory(theory)) {
      KnowArray* outer = TheoryKnowledge(parent);
      for (size_t i = 0; outer && i < outer->records.size() && i < own->records.size(); ++i) {
        freetk(own->records[i].elements);
        own->records[i] = outer->records[i];
        DupElemKnow(&own->records[i].elements);
      }
    }
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** s = SubObj(theory, i);
      // A statement kept as text (too deep to build) says nothing until it is edited; its marks,
      // a definition's included, stay as they were read.
      if (s == nullptr || (IsKeptStatement(s) && KeptTextOf(s) != nullptr)) continue;
      if (IsEquation(s) && (EqFlags(s) & kEquationDefinition)) {
        Obj** e = SubObj(s, 0);
        bool recorded = false;
        if (e && IsRelational(e)) {
          for (char kind : {'=', '<', '>', '[', ']', 'd', 'f', 'o'}) {
            if (RecordDefinition(s, nullptr, kind) == 0) {
              recorded = true;
              break;
            }
          }
        }
        if (!recorded) SetDefinitionBit(s, 0);
      } else if ((*s)->type == oKind::Independent) {
        RecordIndependence(s);
      } else if ((*s)->type == oKind::Table && (KEFFECT(TableOptions, s) & 4)) {
        RecordTabulation(s, nullptr);
      }
    }
    if (ParentTheory(theory)) LookInTheCaseFirst(theory);
  });
  ResetTheory();
  if (code == kErrCancel) oError(code);
  if (code != 0 && code != kErrNotCompiled) oErrorDialog(code);
  if (code != 0) oDropError();
}

void AcquireAllKnowledge(Obj** theory) {
  oCheckStack();
  if (TheoryKnowledge(theory) == nullptr) AllocKnowledge(theory);
  ForgetTheoryKnow(TheoryKnowledge(theory), true, true);
  int16_t code = oCatchError([&] { AcquireKnowledge(theory); });
  if (code == kErrNotCompiled) oDropError();
  else if (code != 0) oError(code);
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s && IsTheory(s)) AcquireAllKnowledge(s);
  }
}

void InitEncodeTable() {
  if (EncodeMsg.Has('\'')) return;
  EncodeMsg.Register('\'', enSym);
  EncodeMsg.Register('n', enNum);
  EncodeMsg.Register('(', enParen);
  EncodeMsg.Register('*', enMult);
  EncodeMsg.Register(';', enFcall);
  EncodeMsg.Register('N', enTable);
  EncodeMsg.Register('V', enVarDef);
  EncodeMsg.Register('_', enIndex);
  static const char kAll[] = "!$%)+,-/:<=>?ABCDFGHILMOPQRSTXYZ[\\]^acdfijlmprsvx{|";
  for (const char* k = kAll; *k; ++k) EncodeMsg.Register(static_cast<uint8_t>(*k), enAll);
  EncodeMsg.Register(kWildcardKind, enAll);
}

void EncodeObj(Obj** tree) {
  if (tree == nullptr) {
    _oAssertionFailure(__FILE__, __LINE__, "obj");
    return;
  }
  InitEncodeTable();
  if (!IsKind((*tree)->type)) {
    _oAssertionFailure(__FILE__, __LINE__, "obj");
    return;
  }
  oCheckStack();
  // Encoding may change any tree from here on: a class hinted before no longer holds; and none
  // outlives the encoding, after which trees change freely.
  ForgetClassHint();
  struct Context {
    Obj** node = encodingNode;
    Obj** prop = encodingProp;
    ~Context() {
      encodingNode = node;
      encodingProp = prop;
      if (node == nullptr) ForgetClassHint();
    }
  } outer;
  encodingProp = IsProp(tree) ? tree : (outer.node != nullptr && (*tree)->parent == outer.node) ? outer.prop : GetObjProp(tree);
  encodingNode = tree;
  if (GroupDeSize || !IsProp(tree)) {
    EncodeMsg[(*tree)->type](tree);
    return;
  }
  // A statement: what its encoding changed is sized once, at its end (after an error too, when
  // the sizes are thrown away instead, since sizing may itself fail).
  struct Statement {
    Obj** prop;
    Obj** outerProp = resizingProp;
    bool outerChanged = resizingPropChanged;
    int exceptions = std::uncaught_exceptions();
    explicit Statement(Obj** p) : prop(p) {
      resizingProp = p;
      resizingPropChanged = false;
    }
    ~Statement() {
      const bool changed = resizingPropChanged;
      resizingProp = outerProp;
      resizingPropChanged = outerChanged;
      if (changed && std::uncaught_exceptions() > exceptions) THOOK(DeSizeNotebook);
    }
  } statement(tree);
  EncodeMsg[(*tree)->type](tree);
  if (resizingPropChanged) {
    resizingPropChanged = false;
    THOOK(DeSizeObj, tree);
  }
}

void Compile(Obj** theory) {
  QueryForNewNames = 1;
  // A name that stays unbound asks for another compile every time it is met, so the passes are
  // bounded; what is left unbound is re-tried by the next compile.
  for (int32_t pass = 0; pass < 3; ++pass) {
    ReCompile = 0;
    ReallocAllKnowledge(theory);
    StrongCompile = 1;
    EncodeObj(theory);
    AcquireAllKnowledge(theory);
    StrongCompile = 0;
    if (!ReCompile) break;
    while (Obj** p = ParentTheory(theory)) theory = p;
  }
  ckTheory(theory);
}

void VirginCompile(Obj** theory) {
  GroupDeSize = 1;
  struct End {
    ~End() {
      GroupDeSize = 0;
      DeSizeGroupChanged();
    }
  } end;
  Compile(theory);
  ReCompile = ReMiniCompile = 0;
}

void EncodeAsCompiled(Obj** tree) {
  if (tree == nullptr) return;
  struct Restore {
    uint8_t strong = StrongCompile, query = QueryForNewNames;
    ~Restore() {
      StrongCompile = strong;
      QueryForNewNames = query;
    }
  } restore;
  StrongCompile = 1;
  QueryForNewNames = 0;
  EncodeObj(tree);
}

void CheckReCompile() {
  if (!ReCompile && !ReMiniCompile) return;
  GroupDeSize = 0;
  if (ReCompile) {
    Compile(MainTheory);
  } else {
    MiniCompile();
  }
  ReCompile = ReMiniCompile = 0;
}

void CheckReMiniCompile() {
  if (!ReMiniCompile) return;
  MiniCompile();
  ReMiniCompile = 0;
}

void ForceReCompile() {
  int16_t code = oCatchError([&] {
    GroupDeSize = 1;
    Compile(MainTheory);
    ReCompile = ReMiniCompile = 0;
    GroupDeSize = 0;
    THOOK(DeSizeNotebook);
  });
  if (code != 0) {
    GroupDeSize = 0;
    KEFFECT(HiliteSel, true);
    oError(code);
  }
}

void NameDeclTwice(Obj** decl, Obj** other, Obj** name, int32_t count) {
  KEFFECT(ShowFound, other, decl);
  if (count <= 1) {
    ErrorNObjDialog(kErrDeclaredTwice, name);
    return;
  }
  oSetMessageArgument(kErrDeclaredTwiceMany, std::to_string(count));
  ErrorNObjDialog(kErrDeclaredTwiceMany, name);
}

namespace {

// A declaration whose name another declaration of the same theory, or of a theory around it,
// holds already.
struct DeclaredTwice {
  Obj** decl;
  Obj** other;
  Obj** name;
};

// One alert for every name declared twice that a check found: the first is shown, with how
// many there are, so that a notebook repeating a declaration a thousand times asks once.
void TellDeclaredTwice(std::vector<DeclaredTwice>& twice) {
  if (twice.empty()) return;
  const DeclaredTwice first = twice.front();
  const auto count = static_cast<int32_t>(twice.size());
  twice.clear();
  NameDeclTwice(first.decl, first.other, first.name, count);
}

void ckTheoryInto(Obj** theory, std::vector<DeclaredTwice>& twice) {
  oCheckStack();
  // The first declaration of each name in this theory, as NameLookup finds it: looked up once
  // per declaration, so that the check stays linear in the declarations.
  std::unordered_map<std::string, Obj**> first;
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** d = SubObj(theory, i);
    if (d == nullptr || (*d)->type != oKind::Declaration || (*d)->count < 1) continue;
    Obj** n = SubObj(d, 0);
    while (n && (*n)->type == oKind::Parens && (*n)->count >= 1) n = SubObj(n, 0);
    if (n && (*n)->type == oKind::Symbol) first.emplace(LeafText(n), d);
  }
  Obj** parent = ParentTheory(theory);
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (s == nullptr) continue;
    if (IsTheory(s)) {
      ckTheoryInto(s, twice);
      continue;
    }
    if ((*s)->type != oKind::Declaration || (*s)->count < 1 || SubObj(s, 0) == nullptr) continue;
    Obj** name = SubObj(s, 0);
    if ((*name)->type == oKind::Symbol) {
      auto found = first.find(LeafText(name));
      if (found != first.end() && found->second != s) twice.push_back(DeclaredTwice{s, found->second, name});
      if (Obj** outer = parent ? VarLookup(parent, name) : nullptr) twice.push_back(DeclaredTwice{s, outer, name});
    } else if ((*name)->type != oKind::Unknown) {
      TellDeclaredTwice(twice);
      KEFFECT(ShowFound, name, nullptr);
      ErrorNObj(kErrDeclarationName, name);
    }
  }
}

}  // namespace

void ckTheory(Obj** theory) {
  if (!CheckTheoryValidity) return;
  std::vector<DeclaredTwice> twice;
  ckTheoryInto(theory, twice);
  TellDeclaredTwice(twice);
}
