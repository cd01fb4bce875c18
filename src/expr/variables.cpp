// Names bound to declarations through the chain of theories, declarations, independent
// variables, arbitrary constants, accent marks and the list of known variables dialogs offer.
#include "expr/variables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "expr/constructors.h"
#include "expr/handlers.h"
#include "expr/kinds.h"
#include "expr/knowledge_hooks.h"
#include "expr/leaf_text.h"
#include "expr/leaves.h"
#include "expr/predef.h"
#include "expr/rows.h"
#include "expr/theories.h"
#include "expr/theory_hooks.h"
#include "expr/tree_ops.h"

namespace {

// The name node of a declaration with any enclosing parentheses stripped.
Obj** StripParens(Obj** e) {
  while (e && (*e)->type == oKind::Parens && (*e)->count >= 1) e = SubObj(e, 0);
  return e;
}

Obj** DeclName(Obj** decl) {
  return (*decl)->count >= 1 ? StripParens(SubObj(decl, 0)) : nullptr;
}

uint16_t ClampU16(int32_t v) { return static_cast<uint16_t>(std::clamp<int32_t>(v, 0, 65535)); }

Obj** RootOf(Obj** obj) {
  while ((*obj)->parent) obj = (*obj)->parent;
  return obj;
}

// Turns a leaf in place into a symbol holding text.
void MakeSymbolInPlace(Obj** node, const char* text) {
  SetLeafText(node, text);
  (*node)->type = '\'';
}

}  // namespace

namespace {
// The declarations of a theory in its order, as of TheoryEdits = edits. Names are compared where
// they stand, so editing a declared name needs no new list.
struct Declarations {
  bool built = false;
  uint32_t edits = 0;
  std::vector<Obj**> list;
};
std::unordered_map<Obj**, Declarations>& DeclarationLists() {
  static std::unordered_map<Obj**, Declarations> lists;
  return lists;
}
const std::vector<Obj**>& DeclarationsOf(Obj** theory) {
  auto& lists = DeclarationLists();
  // A list is good until some theory changes; the lists of theories gone are dropped then.
  if (!lists.empty() && lists.begin()->second.edits != TheoryEdits) {
    for (auto it = lists.begin(); it != lists.end();)
      it = it->second.edits != TheoryEdits ? lists.erase(it) : std::next(it);
  }
  Declarations& d = lists[theory];
  if (!d.built || d.edits != TheoryEdits) {
    d.list.clear();
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** s = SubObj(theory, i);
      if (s != nullptr && (*s)->type == oKind::Declaration) d.list.push_back(s);
    }
    d.edits = TheoryEdits;
    d.built = true;
  }
  return d.list;
}
}  // namespace

Obj** NameLookup(Obj** theory, const char* name) {
  if (strchr(name, ' ')) _oAssertionFailure(__FILE__, __LINE__, "lookup of name with space");
  // Every name of every statement is looked up, and most theories hold far more statements than
  // declarations: the walk goes over the declarations only.
  for (; theory && IsTheory(theory); theory = (*theory)->parent) {
    for (Obj** s : DeclarationsOf(theory)) {
      Obj** n = DeclName(s);
      if (n && (*n)->type == oKind::Symbol && strcmp(LeafText(n), name) == 0) return s;
    }
  }
  return nullptr;
}

Obj** VarLookup(Obj** theory, Obj** sym) {
  if (sym == nullptr || (*sym)->type != oKind::Symbol) {
    _oAssertionFailure(__FILE__, __LINE__, "VarLookup_badname");
    return nullptr;
  }
  char name[kLeafTextSize];
  CopyLeafText(sym, name);
  return NameLookup(theory, name);
}

uint8_t EncodeVar(Obj** sym) {
  if ((*sym)->type != oKind::Symbol) return (*sym)->type;
  return EncodeVarIn(sym, GetObjProp(sym));
}

uint8_t EncodeVarIn(Obj** sym, Obj** statement) {
  if ((*sym)->type != oKind::Symbol) return (*sym)->type;
  // The theory GetObjTheory gives, from the statement known.
  Obj** theory = statement ? (*statement)->parent : TheTheory ? TheTheory : MainTheory;
  Obj** decl = VarLookup(theory, sym);
  if (decl == nullptr || decl == statement) return '\'';
  (*sym)->type = 'v';
  SetVarRefDecl(sym, decl);
  return 'v';
}

namespace {
int32_t ProposedClass(Obj** sym) {
  Obj** parent = (*sym)->parent;
  if (parent == nullptr) return 2;
  int32_t i = (*sym)->index;
  if ((*parent)->type == oKind::Product && i + 1 < (*parent)->count) {
    Obj** next = SubObj(parent, i + 1);
    if (next && (*next)->type == oKind::Parens) return 5;
  }
  if ((*parent)->type == oKind::Equal && i == 0 && (*parent)->count >= 2) {
    Obj** right = StripParens(SubObj(parent, 1));
    if (right && (*right)->type == oKind::Matrix) return 3;
  }
  return 2;
}
}  // namespace

oNameQuestion NameQuestion(Obj** sym) {
  oNameQuestion q{};
  char name[kLeafTextSize];
  CopyLeafText(sym, name);
  LookupShortname(name, &q.ids[0], &q.ids[1], &q.ids[2]);
  for (int32_t id : q.ids) q.meanings += id >= 0 ? 1 : 0;
  q.proposedClass = ProposedClass(sym);
  return q;
}

Obj** DeclareAsAnswered(Obj** sym, const oNameQuestion& q, oDeclareAnswer answer, bool* visible) {
  int32_t cls = answer.cls;
  if (answer.item == 11) cls = 1;
  if (answer.item == 12) cls = 2;
  if (answer.item == 15) cls = 5;
  if (cls < 1 || cls > 5) cls = 2;
  Obj** decl = NewVarDef(DupObj(sym), cls);
  int32_t bound = answer.item == 1 ? q.ids[0] : answer.item == 5 ? q.ids[1] : answer.item == 6 ? q.ids[2] : -1;
  if (bound >= 0) SetBehavior(decl, bound);
  Obj** root = RootOf(sym);
  Obj** theory = (*root)->type == oKind::MainTheory ? root : MainTheory;
  if (theory == nullptr) {
    DisposeObj(decl);
    oError(kErrNoTheory);
  }
  bool shown = PlaceDeclaration(decl, theory);
  if (visible) *visible = shown;
  return decl;
}

uint8_t EEncodeVar(Obj** sym, bool ask, bool resize) {
  if (EncodeVar(sym) == oKind::VarRef) return KindCode(oKind::VarRef);
  if ((*sym)->type != oKind::Symbol) return (*sym)->type;
  if (!THOOK(QueryForNewNames)) return '\'';
  if (!ask) {
    THOOK(SetReCompile);
    return '\'';
  }
  return THOOK(AskWhatNameIs, sym, resize);
}

void DecodeVar(Obj** v) {
  if ((*v)->type != oKind::VarRef) return;
  Obj** decl = VarRefDecl(v);
  Obj** n = decl ? DeclName(decl) : nullptr;
  if (n && (*n)->type == oKind::Symbol) {
    char name[kLeafTextSize];
    CopyLeafText(n, name);
    MakeSymbolInPlace(v, name);
  } else {
    (*v)->type = '?';
    THOOK(DeSizeObj, v);
  }
  InvalidateSizeUpward(v);
}

void DecodeVarsBelow(Obj** tree) {
  if (tree == nullptr) return;
  // Each node decodes its children, so the top node itself stays as it is; a decoded reference
  // is a leaf, and the walk goes on below the children as it finds them.
  TravObj(
      tree,
      [](Obj** node, void*) {
        for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
          Obj** c = SubObj(node, i);
          if (c && (*c)->type == oKind::VarRef) DecodeVar(c);
        }
      },
      [](Obj**, void*) {});
}

Obj** GetVarDef(Obj** v) {
  if (v == nullptr || (*v)->type != oKind::VarRef) {
    _oAssertionFailure(__FILE__, __LINE__, "getvardef");
    return nullptr;
  }
  Obj** decl = VarRefDecl(v);
  if (decl == nullptr || (*decl)->type != oKind::Declaration) _oAssertionFailure(__FILE__, __LINE__, "getvardef_notprop");
  return decl;
}

Obj** NewVarDef(Obj** name, int32_t cls) {
  ObjHolder held(name);
  Obj** decl = NewObj('V', RecordExtra('V', 1, sizeof(VarDefData)));
  (*decl)->count = 1;
  SetObj(decl, 0, held.release());
  ObjHolder owner(decl);
  VarDefData* d = KindRecord<VarDefData>(decl);
  d->knowledgeIndex = kNewKnowledgeIndex;
  d->classPopup.menuId = 196;
  d->classPopup.value = std::clamp<int32_t>(cls, 1, 5);
  d->classPopup.itemCode = classtab[d->classPopup.value - 1];
  d->behaviorPopup.menuId = 229;
  d->behaviorPopup.value = 0;
  d->behaviorPopup.itemCode = 0xE501;
  d->sizesValid = 0;
  Obj** n = SubObj(decl, 0);
  if (n && (*n)->type != oKind::Unknown) SetVarSizes(decl, nullptr);
  return owner.release();
}

void SetVarSizes(Obj** decl, oGraphPort* port) {
  MeasureVarSizes(decl, [port](Obj** name, int32_t level, oZone* zone) { THOOK(MeasureName, name, level, port, zone); });
}

bool DropNameParens(Obj** decl) {
  Obj** name = SubObj(decl, 0);
  if (!name || (*name)->type != oKind::Parens || (*name)->count < 1 || !SubObj(name, 0)) return false;
  // A selection on the parentheses (where typing the name left it) moves to the name before
  // they go.
  Obj** inner = TakeObj(name, 0);
  if (ExprHooks().NodeGivesWay) ExprHooks().NodeGivesWay(name, inner);
  SetObj(decl, 0, inner);
  return true;
}

void MeasureVarSizes(Obj** decl, const NameMeasure& measure) {
  Obj** name = VarNameToMeasure(decl);
  // Largest first.
  oZone byLevel[kVarSizeLevels];
  for (int32_t level = kVarSizeLevels - 1; level >= 0; --level) {
    byLevel[level] = oZone{};
    measure(name, level, &byLevel[level]);
  }
  StoreVarSizes(decl, byLevel);
}

Obj** VarNameToMeasure(Obj** decl) {
  // One pair of parentheses around the declared name is dropped for good.
  DropNameParens(decl);
  return SubObj(decl, 0);
}

void StoreVarSizes(Obj** decl, const oZone (&byLevel)[kVarSizeLevels]) {
  // Entry 3 repeats size level 2 (what the cache layout expects).
  static constexpr int32_t kLevels[4] = {0, 1, 2, 2};
  bool measured = false;
  VarDefData* d = KindRecord<VarDefData>(decl);
  for (int32_t entry = 0; entry < 4; ++entry) {
    const oZone& z = byLevel[kLevels[entry]];
    d->nameSizes[3 * entry] = ClampU16(z.bottom);
    d->nameSizes[3 * entry + 1] = ClampU16(z.right);
    d->nameSizes[3 * entry + 2] = ClampU16(z.math);
    measured = measured || z.right > 0;
  }
  // A name comes out empty only when there was no port to measure it on (a declaration made
  // while compiling, before any sizing): its sizes stay unknown, so the next sizing measures
  // it rather than drawing its references with no width.
  d->sizesValid = measured ? 1 : 0;
}

void GetVarSizes(Obj** decl, int32_t entry, int32_t* bottom, int32_t* right, int32_t* ascent) {
  const VarDefData* d = KindRecord<VarDefData>(decl);
  entry = std::clamp<int32_t>(entry, 0, 3);
  *bottom = d->nameSizes[3 * entry];
  *right = d->nameSizes[3 * entry + 1];
  *ascent = d->nameSizes[3 * entry + 2];
}

Obj** Declare(const char* name, int32_t cls, Obj** theory) {
  if (strchr(name, ' ')) _oAssertionFailure(__FILE__, __LINE__, "var name has space char");
  Obj** decl = NewVarDef(NewSym(name), cls);
  InsertDeclaration(decl, theory);
  return decl;
}

Obj** DeclarePredef(const char* name, int32_t id, Obj** theory) {
  Obj** decl = Declare(name, 2, theory);
  SetBehavior(decl, id);
  return decl;
}

Obj** NewIndep(Obj** var, int32_t kind) {
  ObjHolder held(var);
  Obj** s = NewObj('I', RecordExtra('I', 1, sizeof(IndepData)));
  (*s)->count = 1;
  SetObj(s, 0, held.release());
  IndepData* d = KindRecord<IndepData>(s);
  d->popup.menuId = 198;
  d->popup.value = kind == 1 ? 1 : 2;
  d->popup.itemCode = kind == 1 ? 0xC601 : 0xC602;
  return s;
}

bool IsIndependent(Obj** a, Obj** b) {
  if (THOOK(IsSameThing, a, b)) return false;
  for (Obj** v : {a, b}) {
    int32_t id = PredefID(v);
    if (id != 0 && id != kPredefD) return true;
  }
  // The differential applies to everything after it, and a name bound to it keeps no knowledge
  // to ask: it is independent of nothing.
  if (PredefID(a) == kPredefD || PredefID(b) == kPredefD) return false;
  Obj** ia = THOOK(KnowledgeIndep, THOOK(GetVarKnowledge, a));
  Obj** ib = THOOK(KnowledgeIndep, THOOK(GetVarKnowledge, b));
  if (ia && ia == ib) return true;
  for (Obj** s : {ia, ib}) {
    if (s && (*s)->type == oKind::Independent && KindRecord<IndepData>(s)->popup.itemCode == 0xC602) return true;
  }
  return false;
}

Obj** NewArbitraryConstant(int32_t kind) {
  std::string base = THOOK(ConstantName, kind);
  ObjHolder sym(NewSym(base.c_str()));
  EEncodeVar(sym.get(), true, false);
  constexpr int32_t kCounterModulus = 1000000000;
  int32_t n = THOOK(ConstantCounter) % kCounterModulus;
  if (n < 0) n += kCounterModulus;
  THOOK(SetConstantCounter, (n + 1) % kCounterModulus);
  return nIndex(sym.release(), NewInt(n));
}

const char* const MARKSUF[11] = {"DOT", "DDT", "TIL", "VEC", "DVE", "BAR",
                                 "HAT", "ARC", "DDD", "BVE", "DBA"};

int32_t CutOffSuffix(char* name) {
  size_t len = strlen(name);
  if (len <= 3) return 0;
  for (int32_t k = 0; k < 11; ++k) {
    if (strcmp(name + len - 3, MARKSUF[k]) == 0) {
      name[len - 3] = 0;
      return k + 1;
    }
  }
  return 0;
}

bool MarkVarRef(Obj** v, int32_t mark) {
  if (mark < 0 || mark > 11 || v == nullptr || ((*v)->type != oKind::VarRef && (*v)->type != oKind::Symbol)) return false;
  // A name not compiled yet (just typed) carries the mark itself; a variable's declared name
  // carries it for every use of the variable.
  Obj** decl = (*v)->type == oKind::VarRef ? VarRefDecl(v) : nullptr;
  Obj** n = (*v)->type == oKind::Symbol ? v : decl ? DeclName(decl) : nullptr;
  if (n == nullptr || (*n)->type != oKind::Symbol) return false;
  char name[kLeafTextSize + 4];
  CopyLeafText(n, name);
  CutOffSuffix(name);
  if (mark > 0) {
    // A symbol holds at most 31 characters; a longer name would overflow it.
    if (strlen(name) + 3 > static_cast<size_t>(kMaxNameLength)) {
      oBeep(10);
      return false;
    }
    strcat(name, MARKSUF[mark - 1]);
  }
  MakeSymbolInPlace(n, name);
  if (decl) KindRecord<VarDefData>(decl)->sizesValid = 0;
  InvalidateSizeUpward(n);
  ChangeObjNotebook(decl ? decl : n);
  return true;
}

namespace {
struct AVarSearch {
  Obj** not1;
  Obj** not2;
  int32_t wanted;
  bool allowPredef;
  Obj** found;
};

int32_t NameClass(Obj** name) {
  Obj** base = (*name)->type == oKind::Subscript && (*name)->count >= 1 ? SubObj(name, 0) : name;
  if (base == nullptr || (*base)->type != oKind::VarRef || VarRefDecl(base) == nullptr) return 0;
  return KindRecord<VarDefData>(VarRefDecl(base))->classPopup.value;
}

void AVarVisit(Obj** node, AVarSearch* s) {
  oCheckStack();
  if (s->found) return;
  uint8_t t = (*node)->type;
  if (t == oKind::VarRef || (t == oKind::Subscript && (*node)->count >= 1 && SubObj(node, 0) && (*SubObj(node, 0))->type == oKind::VarRef)) {
    int32_t cls = NameClass(node);
    bool ok = THOOK(IsKnowable, node) && (cls == s->wanted || cls == 2) &&
              (s->allowPredef || PredefSubID(node) == 0) &&
              !(s->not1 && THOOK(IsSameThing, node, s->not1)) &&
              !(s->not2 && THOOK(IsSameThing, node, s->not2));
    if (ok) {
      s->found = node;
      return;
    }
  }
  for (int32_t i = FirstSubObj(node); i < (*node)->count && !s->found; ++i) {
    if (Obj** c = SubObj(node, i)) AVarVisit(c, s);
  }
}
}  // namespace

Obj** GetAVariable(Obj** expr, Obj** not1, Obj** not2, int32_t wanted, bool allowPredef) {
  if (expr == nullptr) return nullptr;
  AVarSearch s{not1, not2, wanted, allowPredef, nullptr};
  AVarVisit(expr, &s);
  return s.found;
}

// ---- the variables a list box offers ----

namespace {
struct VarList {
  std::vector<Obj**> linearlist;
  bool hasLabelRow = false;
  bool prepared = false;
};
VarList& List() {
  static VarList list;
  return list;
}
void EmptyList() {
  VarList& l = List();
  for (Obj** e : l.linearlist) DisposeObj(e);
  l.linearlist.clear();
}
}  // namespace

void ResetVarList() {
  EmptyList();
  List() = VarList{};
}

int32_t VarListSize() { return static_cast<int32_t>(List().linearlist.size()); }

void PrepVarListBox(bool subs, bool constants, bool mlinears, bool labelRow) {
  Obj** theory = TheTheory ? TheTheory : MainTheory;
  std::vector<oKnownVar> vars = THOOK(KnownVars, theory);
  if (vars.empty()) oError(kErrNoListVariables);
  EmptyList();
  VarList& l = List();
  l.hasLabelRow = labelRow;
  l.prepared = true;
  for (const oKnownVar& v : vars) {
    bool listed = v.cls == 2 || (v.cls == 1 && constants) || (v.cls == 3 && mlinears);
    if (!listed || v.name == nullptr) continue;
    l.linearlist.push_back(DupObj(v.name));
    if (!subs) continue;
    for (const oKnownElement& e : v.elements) {
      Obj** sub = e.key == 2 && e.var ? DupObj(e.var) : NewInt(e.k);
      l.linearlist.push_back(nIndex(DupObj(v.name), sub));
    }
  }
}

void* PreflightVarListBox(Obj** var) { return THOOK(GetVarKnowledge, var); }

bool VarListPrepared() { return List().prepared; }

bool VarListHasLabelRow() { return List().hasLabelRow; }

int32_t VarListRows() { return VarListSize() + (List().hasLabelRow ? 1 : 0); }

int32_t VarListRowOf(Obj** var) {
  if (var == nullptr) return -1;
  const VarList& l = List();
  for (size_t i = 0; i < l.linearlist.size(); ++i) {
    if (THOOK(IsSameThing, l.linearlist[i], var)) {
      return static_cast<int32_t>(i) + (l.hasLabelRow ? 1 : 0);
    }
  }
  return -1;
}

Obj** VarListEntry(int32_t row) {
  const VarList& l = List();
  if (l.hasLabelRow) {
    if (row == 0) return nullptr;
    --row;
  }
  if (row < 0 || row >= VarListSize()) return nullptr;
  return l.linearlist[static_cast<size_t>(row)];
}

Obj** GetVarListBox(int32_t row) {
  Obj** e = VarListEntry(row);
  return e ? DupObj(e) : nullptr;
}
