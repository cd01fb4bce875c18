// The table of predefined ids, the binding of an id to a declaration, and the tree rules for
// predefined functions (inverses, antiderivatives).
#include "expr/predef.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/not_built.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/resources.h"
#include "expr/constructors.h"
#include "expr/kind_sets.h"
#include "expr/kinds.h"
#include "expr/tree_ops.h"

// Fixed short names are Mac Roman: 0xB9 pi, 0xB0 infinity, 0xA1 degree, 0xED Gamma.
IntrinRow IntrinTable[kPredefRows] = {
    {0xE602, kPredefConstant, 1, 0, "\xB9"},
    {0xE604, kPredefConstant, 2, 0, "e"},
    {0xE601, kPredefConstant, 3, 0, "\xB0"},
    {0xE603, kPredefConstant, 4, 0, "i"},
    {0xE605, kPredefConstant, 5, 0, "\xA1"},
    {0xE701, kPredefFunction, 38, 249, nullptr},
    {0xE702, kPredefFunction, 36, 247, nullptr},
    {0xE703, kPredefFunction, 37, 248, nullptr},
    {0xE704, kPredefFunction, 160, 269, nullptr},
    {0xE706, kPredefFunction, 33, 241, nullptr},
    {0xE707, kPredefFunction, 34, 242, nullptr},
    {0xE708, kPredefFunction, 42, 243, nullptr},
    {0xE70A, kPredefFunction, 161, 296, nullptr},
    {0xE70B, kPredefFunction, 162, 297, nullptr},
    {0xE70D, kPredefFunction, 169, 244, nullptr},
    {0xE70E, kPredefFunction, 170, 245, nullptr},
    {0xE801, kPredefFunction, 32, 240, nullptr},
    {0xE802, kPredefFunction, 307, 271, nullptr},
    {0xE803, kPredefFunction, 291, 270, nullptr},
    {0xE808, kPredefFunction, 35, 0, "\xED"},
    {0xE805, kPredefOperator, 16, 0, "d"},
    {0xE806, kPredefConstant, 6, 0, "Cint"},
    {0xE901, kPredefFunction, 256, 272, nullptr},
    {0xE902, kPredefFunction, 257, 273, nullptr},
    {0xE903, kPredefFunction, 258, 274, nullptr},
    {0xE904, kPredefFunction, 260, 275, nullptr},
    {0xE905, kPredefFunction, 261, 276, nullptr},
    {0xE906, kPredefFunction, 262, 277, nullptr},
    {0xE908, kPredefFunction, 272, 278, nullptr},
    {0xE909, kPredefFunction, 273, 279, nullptr},
    {0xE90A, kPredefFunction, 274, 280, nullptr},
    {0xE90B, kPredefFunction, 276, 281, nullptr},
    {0xE90C, kPredefFunction, 277, 282, nullptr},
    {0xE90D, kPredefFunction, 278, 283, nullptr},
    {0xEA01, kPredefFunction, 288, 284, nullptr},
    {0xEA02, kPredefFunction, 289, 285, nullptr},
    {0xEA03, kPredefFunction, 290, 286, nullptr},
    {0xEA04, kPredefFunction, 292, 287, nullptr},
    {0xEA05, kPredefFunction, 293, 288, nullptr},
    {0xEA06, kPredefFunction, 294, 289, nullptr},
    {0xEA08, kPredefFunction, 304, 290, nullptr},
    {0xEA09, kPredefFunction, 305, 291, nullptr},
    {0xEA0A, kPredefFunction, 306, 292, nullptr},
    {0xEA0B, kPredefFunction, 308, 293, nullptr},
    {0xEA0C, kPredefFunction, 309, 294, nullptr},
    {0xEA0D, kPredefFunction, 310, 295, nullptr},
    {0xEB01, kPredefFunction, 128, 259, nullptr},
    {0xEB02, kPredefFunction, 129, 260, nullptr},
    {0xEB03, kPredefFunction, 130, 261, nullptr},
    {0xEB04, kPredefFunction, 131, 262, nullptr},
    {0xEB05, kPredefFunction, 132, 263, nullptr},
    {0xEB06, kPredefFunction, 133, 264, nullptr},
    {0xED01, kPredefFunction, 144, 265, nullptr},
    {0xED02, kPredefFunction, 146, 266, nullptr},
    {0xED03, kPredefFunction, 145, 267, nullptr},
    {0xED04, kPredefFunction, 171, 268, nullptr},
    {0xEE01, kPredefConstant, 64, 250, nullptr},
    {0xEE02, kPredefConstant, 65, 251, nullptr},
    {0xEE03, kPredefConstant, 66, 252, nullptr},
    {0xEE04, kPredefConstant, 67, 253, nullptr},
    {0xEE05, kPredefConstant, 69, 255, nullptr},
    {0xEE06, kPredefConstant, 68, 254, nullptr},
    {0xEE07, kPredefConstant, 70, 256, nullptr},
    {0xEE08, kPredefConstant, 71, 257, nullptr},
    {0xEE09, kPredefConstant, 72, 258, nullptr},
    {0xEC01, kPredefFunction, 48, 0, "J"},
    {0xEC02, kPredefFunction, 49, 0, "Y"},
    {0xEC03, kPredefFunction, 50, 0, "I"},
    {0xEC04, kPredefFunction, 51, 0, "K"},
    {0xEC05, kPredefFunction, 52, 0, "Ai"},
    {0xEC06, kPredefFunction, 53, 0, "Bi"},
};

// Releases earlier copies first, so a repeated call neither leaks them nor leaves stale names.
// Rows with a stringNo of 0 keep the literal from the table; the others get a heap copy of their
// message, owned by the row until FreePredefTable.
void InitPredefTable() {
  FreePredefTable();
  for (IntrinRow& row : IntrinTable) {
    if (row.stringNo == 0) continue;
    const char* text = GetOneString(static_cast<int16_t>(row.stringNo), kProgramMessages);
    if (text == nullptr) continue;  // missing message: the row stays without a short name
    size_t n = strlen(text) + 1;
    char* copy = static_cast<char*>(oAllocMem(n));
    memcpy(copy, text, n);
    row.shortName = copy;
  }
}

// Only rows with a nonzero stringNo own their short name. The fixed names are string literals and
// must not reach _oDisposeMem. Nulling the pointer lets a second call, or InitPredefTable, pass
// over rows already released.
void FreePredefTable() {
  for (IntrinRow& row : IntrinTable) {
    if (row.stringNo == 0 || row.shortName == nullptr) continue;
    _oDisposeMem(const_cast<char*>(row.shortName));
    row.shortName = nullptr;
  }
}

int32_t RowToID(int32_t row) {
  return row >= 0 && row < kPredefRows ? IntrinTable[row].id : -1;
}

// The table is not sorted by id, so this is a linear search. No row has id 0, so 0 gives -1 like
// any other unknown id.
int32_t IDToRow(int32_t id) {
  for (int32_t row = 0; row < kPredefRows; ++row) {
    if (IntrinTable[row].id == id) return row;
  }
  return -1;
}

// A name starting with a digit is read as an id of at most four digits: "256" builds 2, 25, 256,
// while "12345" stops at 1234. The number is not checked against the table. Other names go through
// the short names, and the first match in table order wins.
int32_t NameToID(const char* name) {
  if (name[0] >= '0' && name[0] <= '9') {
    int32_t v = 0;
    for (int32_t k = 0; k < 4 && name[k] >= '0' && name[k] <= '9'; ++k) v = v * 10 + (name[k] - '0');
    return v;
  }
  int32_t id1, id2, id3;
  LookupShortname(name, &id1, &id2, &id3);
  if (id1 >= 0) return id1;
  // "normal" is what IDToShortName writes for an id without a row, so it maps back to 0, the id of
  // an ordinary name. -1 means the name is unknown.
  return strcmp(name, "normal") == 0 ? 0 : -1;
}

// Short names need not be unique, so up to three ids are returned in table order. Unused outputs
// stay -1, and the comparison is case-sensitive.
void LookupShortname(const char* name, int32_t* id1, int32_t* id2, int32_t* id3) {
  int32_t* out[3] = {id1, id2, id3};
  int32_t found = 0;
  for (int32_t k = 0; k < 3; ++k) *out[k] = -1;
  for (const IntrinRow& row : IntrinTable) {
    // Stopping at three matches keeps the store through out[found++] inside the array.
    if (found == 3) break;
    if (row.shortName && strcmp(row.shortName, name) == 0) *out[found++] = row.id;
  }
}

// buf must hold kLeafTextSize bytes. An id without a row gives "normal", but a row whose short
// name was never loaded gives an empty string.
void IDToShortName(int32_t id, char* buf) {
  int32_t row = IDToRow(id);
  const char* name = row < 0 ? "normal" : IntrinTable[row].shortName ? IntrinTable[row].shortName : "";
  strncpy(buf, name, kLeafTextSize - 1);
  // strncpy adds no terminator when the name fills the space, so the last byte is set by hand.
  buf[kLeafTextSize - 1] = 0;
}

// Takes the long name from the menu item that itemCode points to: the high byte is the menu
// resource, the low byte the item number. For 0xE602 that is menu 230, item 2. buf must hold 256
// bytes and is left empty if the id, the menu or the item is not found.
void IDToLongName(int32_t id, char* buf) {
  buf[0] = 0;
  int32_t row = IDToRow(id);
  if (row < 0) return;
  int32_t code = IntrinTable[row].itemCode;
  const oResource* menu = oAppResources().Find("MENU", static_cast<int16_t>(code >> 8));
  if (menu == nullptr) return;
  // The tab belongs to the search prefix: without it, item 2 would also match a line for item 20.
  std::string item = std::to_string(code & 0xFF) + "\t";
  for (const std::string& line : menu->lines) {
    if (line.compare(0, item.size(), item) != 0) continue;
    std::string text = line.substr(item.size());
    size_t attrs = text.find('\t');  // item attributes follow a second tab
    if (attrs != std::string::npos) text.resize(attrs);
    std::string roman;
    oUtf8ToMacRoman(text, roman);
    strncpy(buf, roman.c_str(), 255);
    buf[255] = 0;
    return;
  }
}

// ---- Declarations ----

void SetVarDefClass(Obj** decl) {
  // A declaration with no bound id, or with one the table lacks, keeps the class it already has.
  VarDefData* d = KindRecord<VarDefData>(decl);
  int32_t row = d->behaviorPopup.value > 0 ? IDToRow(d->behaviorPopup.value) : -1;
  if (row < 0) return;
  d->classPopup.value = IntrinTable[row].kind;
  // Kinds count from 1 while classtab is indexed from 0.
  d->classPopup.itemCode = classtab[IntrinTable[row].kind - 1];
}

// A negative id leaves the binding as it is and only brings the class back in line with it. An id
// without a row, including 0, is stored with the item code 0xE501, and the class is then left
// unchanged.
void SetBehavior(Obj** decl, int32_t id) {
  if (id >= 0) {
    VarDefData* d = KindRecord<VarDefData>(decl);
    int32_t row = IDToRow(id);
    d->behaviorPopup.value = id;
    d->behaviorPopup.itemCode = row >= 0 ? IntrinTable[row].itemCode : 0xE501;
  }
  SetVarDefClass(decl);
}

// 0 stands for "not bound to a predefined id" and also covers null, nodes that are not variable
// references, and references that do not lead to a Declaration.
int32_t PredefID(Obj** obj) {
  if (obj == nullptr || (*obj)->type != oKind::VarRef) return 0;
  Obj** decl = VarRefDecl(obj);
  if (decl == nullptr || (*decl)->type != oKind::Declaration) return 0;
  return KindRecord<VarDefData>(decl)->behaviorPopup.value;
}

int32_t PredefSubID(Obj** obj) {
  // A subscripted name answers for its base, child 0. Only one level is looked through, so a
  // subscript of a subscript gives 0.
  if (obj && (*obj)->type == oKind::Subscript && (*obj)->count >= 1) return PredefID(SubObj(obj, 0));
  return PredefID(obj);
}

bool IsI(Obj** obj) { return obj && (*obj)->type == oKind::VarRef && PredefID(obj) == kPredefI; }
bool IsD(Obj** obj) { return obj && (*obj)->type == oKind::VarRef && PredefID(obj) == kPredefD; }
bool IsInf(Obj** obj) { return obj && (*obj)->type == oKind::VarRef && PredefID(obj) == kPredefInfinity; }

Obj** MakeVarRef(Obj** decl) {
  Obj** h = NewObj('v', 4);
  SetVarRefDecl(h, decl);
  return h;
}

// ---- Binding ----

oPredefHooks& PredefHooks() {
  // Built on first use and returned by reference, so callers install a hook by assigning to its
  // member.
  static oPredefHooks hooks;
  return hooks;
}

void ResetPredefHooks() { PredefHooks() = oPredefHooks{}; }

namespace {

Obj** AskForName(int32_t id) {
  auto& ask = PredefHooks().queryNewPredefName;
  if (!ask) oMissingHook("PredefHooks.queryNewPredefName");
  return ask(id);
}

// The declaration bound to id in theory or an enclosing theory; null when none.
Obj** FindPredefDecl(Obj** theory, int32_t id) {
  // The search goes outward through the parents and stops at the first one that is not a theory,
  // so a declaration in an inner theory hides one with the same id further out.
  for (; theory && IsTheory(theory); theory = (*theory)->parent) {
    for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
      Obj** s = SubObj(theory, i);
      if (s && (*s)->type == oKind::Declaration && KindRecord<VarDefData>(s)->behaviorPopup.value == id) return s;
    }
  }
  return nullptr;
}

// Returns the id of the inverse function, or -1. Ids 128 to 133 pair up by their lowest bit (128
// with 129), those from 256 on by bit 16 (256 with 272, 291 with 307). Both partners must have a
// row, so new ids in that range have to keep this numbering.
int32_t InverseID(int32_t id) {
  if (id >= 128 && id <= 133) return id ^ 1;
  if (id >= 256 && IDToRow(id) >= 0 && IDToRow(id ^ 16) >= 0) return id ^ 16;
  return -1;
}

}  // namespace

// Returns a new reference to the nearest declaration bound to id, starting from TheTheory or, if
// that is null, MainTheory. When there is none the hook is asked, which may raise, so callers must
// have their own nodes in holders by then.
Obj** NewPredef(int32_t id) {
  Obj** theory = TheTheory ? TheTheory : MainTheory;
  if (Obj** decl = FindPredefDecl(theory, id)) return MakeVarRef(decl);
  return AskForName(id);
}

Obj** nFcall(int32_t id, Obj** a) {
  // Takes over a. The holder keeps it owned while NewPredef may raise, and it is released only
  // when the call node is built.
  ObjHolder arg(a);
  Obj** f = NewPredef(id);
  return nFFcall(f, arg.release());
}

// ---- Tree rules ----

namespace {

// An inverse that is not one on the whole real line: the inverse trigonometric functions give
// their principal range only (arctan(tan(4)) is 4 - pi), arccosh and arcsech lose the sign.
bool PrincipalOnly(int32_t id) { return (id >= 272 && id <= 287) || id == 305 || id == 309; }

}  // namespace

// True only for rows of kind kPredefFunction; a bound constant or operator gives false.
bool NamesPredefFunction(Obj** e) {
  int32_t id = PredefID(e);
  if (id == 0) return false;
  int32_t row = IDToRow(id);
  return row >= 0 && IntrinTable[row].kind == kPredefFunction;
}

namespace {
bool IsFunctionArithmetic(Obj** e) {
  return e != nullptr && KindIn((*e)->type, {oKind::Quotient, oKind::Product, oKind::Sum, oKind::Negate, oKind::Parens});
}
}  // namespace

// Tells whether a call of f, an arithmetic combination of functions, can be moved onto its parts,
// as (f + 2)(x) becomes f(x) + 2. Each leaf must be a predefined function or pass constantLeaf,
// and at least one function must occur, so 2 + 3 is refused. SpreadCall does the rewriting.
bool CallSpreads(Obj** f, const std::function<bool(Obj**)>& constantLeaf) {
  if (!IsFunctionArithmetic(f)) return false;
  bool anyFunction = false;
  std::vector<Obj**> pending{f};
  while (!pending.empty()) {
    Obj** e = pending.back();
    pending.pop_back();
    for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
      Obj** part = SubObj(e, i);
      if (part == nullptr) return false;
      if (NamesPredefFunction(part)) {
        anyFunction = true;
      } else if (IsFunctionArithmetic(part)) {
        pending.push_back(part);
      } else if (!constantLeaf(part)) {
        return false;
      }
    }
  }
  return anyFunction;
}

// Works on a copy, so f and x stay with the caller. Each function name found gets its own
// duplicate of x, because a node can have only one parent.
Obj** SpreadCall(Obj** f, Obj** x) {
  ObjHolder copy(DupObj(f));
  std::vector<Obj**> pending{copy.get()};
  while (!pending.empty()) {
    Obj** e = pending.back();
    pending.pop_back();
    for (int32_t i = FirstSubObj(e); i < (*e)->count; ++i) {
      Obj** part = SubObj(e, i);
      if (NamesPredefFunction(part)) {
        ObjHolder name(TakeObj(e, i));
        Obj** argument = DupObj(x);
        // The new call is not pushed on pending, so function names inside the copied argument are
        // not wrapped a second time.
        SetObj(e, i, nFFcall(name.release(), argument));
      } else if (IsFunctionArithmetic(part)) {
        pending.push_back(part);
      }
    }
  }
  return copy.release();
}

// Bit 16 marks the second half of each pair from 256 on. With the principal-range ids taken out,
// this leaves 304, 306, 307, 308 and 310.
bool UndoesOnlyOverReals(int32_t id) { return id >= 256 && (id & 16) != 0 && InverseID(id) >= 0 && !PrincipalOnly(id); }

// Cancels a function applied to its inverse: with id 256, a call of 256 on a call of 272 on x
// gives x. The reverse order, 272 on 256, is kept because 272 is PrincipalOnly. The result
// replaces call, which is either returned unchanged or disposed, so the caller must not use the
// old pointer afterwards.
Obj** SimpFcall(Obj** call, int32_t id) {
  int32_t inverse = InverseID(id);
  if (inverse < 0 || PrincipalOnly(id) || (*call)->type != oKind::Call || (*call)->count < 2) return call;
  Obj** inner = SubObj(call, 1);
  if (inner == nullptr || (*inner)->type != oKind::Call || (*inner)->count < 2) return call;
  if (PredefID(SubObj(inner, 0)) != inverse) return call;
  // x has to be detached before call is disposed, or it would go with the tree.
  Obj** x = TakeObj1(inner);
  DisposeObj(call);
  return x;
}

// Both outputs are set for every id: inverse is -1 when there is none, and flags is 0 for ids not
// listed, even if they have an inverse, as 288 does.
void ArcInfo(int32_t id, int32_t* inverse, int32_t* flags) {
  *inverse = InverseID(id);
  switch (id) {
    case 128: *flags = 37; break;
    case 130: *flags = 69; break;
    case 132: *flags = 129; break;
    case 256: case 260: *flags = 25; break;
    case 257: case 261: *flags = 9; break;
    case 258: case 262: *flags = 5; break;
    case 289: case 293: *flags = 8; break;
    case 291: *flags = 3; break;
    default: *flags = 0;
  }
}

// Builds the inverse of function id applied to a copy of x, which stays with the caller. Null
// means that no inverse exists or that its declaration could not be obtained.
Obj** ArcPredef(int32_t id, Obj** x) {
  // The base 10 logarithm has no partner function; its inverse is written as the power 10^x.
  if (id == kPredefLog10) {
    Obj** ten = NewObj('i', 8);
    SetIntValue(ten, 10);
    return nPower(ten, DupObj(x));
  }
  int32_t inverse = InverseID(id);
  if (inverse < 0) return nullptr;
  Obj** result = nullptr;
  // NewPredef may ask for a name and raise. The error is caught and dropped here, so the caller
  // sees the same null as for a function without an inverse.
  int16_t err = oCatchError([&] {
    ObjHolder f(NewPredef(inverse));
    Obj** arg = DupObj(x);
    result = nFFcall(f.release(), arg);
  });
  if (err != 0) {
    oDropError();
    return nullptr;
  }
  return result;
}

namespace {

// Antiderivatives written as prefix templates, so that every declaration they need is found
// (which may ask the user and raise) before any node is built:
//   u       a copy of the argument        E    the constant e
//   #k      the integer k                 Fid(a)  a call of predefined function id
//   +(a,b) *(a,b) /(a,b) ^(a,b)  -(a) negation  %(a) square root  |(a) absolute value
struct IntegRule {
  int32_t id;
  const char* tree;
};
// Each rule is the antiderivative with respect to u itself, without an integration constant or a
// factor for an inner derivative. Rule 307, for example, reads u * F307(u) - u. Templates must
// contain no spaces, since BuildTemplate would take one for an operator.
constexpr IntegRule kIntegRules[] = {
    {256, "-(F257(u))"},
    {257, "F256(u)"},
    {258, "-(F307(|(F257(u))))"},
    {260, "F307(|(+(F260(u),-(F262(u)))))"},
    {261, "F307(|(+(F261(u),F258(u))))"},
    {262, "F307(|(F256(u)))"},
    {32, "*(u,F32(/(u,E)))"},
    {272, "+(*(u,F272(u)),%(+(#1,-(^(u,#2)))))"},
    {273, "+(*(u,F273(u)),-(%(+(#1,-(^(u,#2))))))"},
    {274, "+(*(u,F274(u)),-(*(/(#1,#2),F307(+(#1,^(u,#2))))))"},
    {276, "+(*(u,F276(u)),F305(|(u)))"},
    {277, "+(*(u,F277(u)),-(F305(|(u))))"},
    {278, "+(*(u,F278(u)),*(/(#1,#2),F307(+(#1,^(u,#2)))))"},
    {288, "F289(u)"},
    {289, "F288(u)"},
    {290, "F307(F289(u))"},
    {291, "F291(u)"},
    {292, "F307(|(F290(/(u,#2))))"},
    {293, "F274(F288(u))"},
    {294, "F307(|(F288(u)))"},
    {304, "+(*(u,F304(u)),-(%(+(#1,^(u,#2)))))"},
    {305, "+(*(u,F305(u)),-(%(+(^(u,#2),-(#1)))))"},
    {306, "+(*(u,F306(u)),*(/(#1,#2),F307(+(#1,-(^(u,#2))))))"},
    {307, "+(*(u,F307(u)),-(u))"},
    {308, "+(*(u,F308(u)),F304(|(u)))"},
    {309, "+(*(u,F309(u)),F272(u))"},
    {310, "+(*(u,F310(u)),*(/(#1,#2),F307(+(^(u,#2),-(#1)))))"},
};

// Moves p past the digits, leaving it on the first character that is not one.
int32_t ReadNumber(const char*& p) {
  int32_t v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  return v;
}

// Owns one reference for each distinct id a template needs; only the first n entries are filled.
// There is room for eight, and the current rules need at most three, as 260 does with 307, 260 and
// 262. A longer template must stay within that limit.
struct TemplateRefs {
  int32_t ids[8];
  Obj** refs[8];
  int32_t n = 0;
  ~TemplateRefs() {
    for (int32_t k = 0; k < n; ++k) DisposeObjQuiet(refs[k]);
  }
  // The result still belongs to this struct, so BuildTemplate puts duplicates of it into the tree.
  Obj** Get(int32_t id) {
    for (int32_t k = 0; k < n; ++k) {
      if (ids[k] == id) return refs[k];
    }
    return nullptr;
  }
};

// Builds the template at p; never raises for lack of a declaration (all were found first).
Obj** BuildTemplate(const char*& p, Obj** u, TemplateRefs& refs) {
  char c = *p++;
  switch (c) {
    case 'u': return DupObjQuiet(u);
    case 'E': return DupObjQuiet(refs.Get(kPredefE));
    case '#': {
      Obj** h = NewObj('i', 8);
      SetIntValue(h, ReadNumber(p));
      return h;
    }
    case 'F': {
      int32_t id = ReadNumber(p);
      ++p;  // '('
      Obj** arg = BuildTemplate(p, u, refs);
      ++p;  // ')'
      return nFFcall(DupObjQuiet(refs.Get(id)), arg);
    }
    default: {
      ++p;  // '('
      Obj** a = BuildTemplate(p, u, refs);
      // Stays null for the one-operand forms: negation, square root and absolute value.
      Obj** b = nullptr;
      if (*p == ',') {
        ++p;
        b = BuildTemplate(p, u, refs);
      }
      ++p;  // ')'
      // The operator characters in the templates are the oKind values themselves, so changing one
      // of those values means changing the templates too.
      switch (static_cast<oKind>(c)) {
        case oKind::Sum: return nPlus(a, b);
        case oKind::Product: return nTimes(a, b);
        case oKind::Quotient: return nDiv(a, b);
        case oKind::Power: return nPower(a, b);
        case oKind::Negate: return nNegate(a);
        case oKind::SquareRoot: return nSqrt(a);
        default: return nAbs(a);  // '|'
      }
    }
  }
}

}  // namespace

// Takes over u in every case, also when there is no rule for id and null is returned. Runs over
// the template twice: first to collect the references, then to build the tree.
Obj** PredInteg(int32_t id, Obj** u) {
  ObjHolder arg(u);
  const char* tree = nullptr;
  for (const IntegRule& rule : kIntegRules) {
    if (rule.id == id) tree = rule.tree;
  }
  if (tree == nullptr) return nullptr;
  TemplateRefs refs;
  for (const char* p = tree; *p; ++p) {
    int32_t needed = -1;
    if (*p == 'E') needed = kPredefE;
    if (*p == 'F') {
      // Reads through a copy of the pointer; the loop then steps over the digits, which match
      // neither E nor F.
      const char* q = p + 1;
      needed = ReadNumber(q);
    }
    // An id that occurs twice is fetched once, so the user is not asked for the same name again.
    if (needed < 0 || refs.Get(needed)) continue;
    refs.refs[refs.n] = NewPredef(needed);
    // n grows only after NewPredef has returned, so if it raises, the destructor of refs does not
    // touch the unfilled slot.
    refs.ids[refs.n++] = needed;
  }
  const char* p = tree;
  return BuildTemplate(p, arg.get(), refs);
}
