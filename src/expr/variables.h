// Variables and declarations: names bound to declarations 'V' through the chain of theories,
// the independent-variable statement 'I', arbitrary constants, accent marks on names and the
// list of known variables that dialogs offer.
#pragma once

#include <cstdint>
#include <functional>

#include "core/geometry.h"
#include "expr/obj.h"

class oGraphPort;

inline constexpr int16_t kErrNoListVariables = 13208;
inline constexpr int16_t kErrNoKnowledge = 13180;
inline constexpr int32_t kNewKnowledgeIndex = -9999;
inline constexpr int32_t kMaxNameLength = 31;

// The declaration of name in theory or its enclosing theories; null when none.
Obj** NameLookup(Obj** theory, const char* name);
Obj** VarLookup(Obj** theory, Obj** sym);
// Binds a symbol in place; returns its kind after ('v' or ''').
uint8_t EncodeVar(Obj** sym);
// Binds a symbol in place; one no declaration names is, when the preference asks about new
// names, asked about (ask) through the hook AskWhatNameIs, or left for the next compile.
uint8_t EEncodeVar(Obj** sym, bool ask, bool resize);
// EncodeVar for a symbol whose nearest statement (GetObjProp) the caller knows: a walk over a
// statement's tree passes it down instead of each symbol walking up to it.
uint8_t EncodeVarIn(Obj** sym, Obj** statement);
// What the user is asked about an undeclared name: the built-in meanings of its spelling (ids,
// -1 none, the found ones first), how many there are, and the class the dialog proposes (5 for
// a name followed by a parenthesis in a product, 3 for a name a matrix is assigned to, else 2).
struct oNameQuestion {
  int32_t ids[3];
  int32_t meanings;
  int32_t proposedClass;
};
oNameQuestion NameQuestion(Obj** sym);
// The declare dialog's answer: the item hit and the class popup's value.
struct oDeclareAnswer {
  int32_t item;
  int32_t cls;
};
// Declares sym as answered: items 1, 5 and 6 bind the first, second or third built-in meaning;
// items 11, 12 and 15 make the class 1, 2 or 5; otherwise the class popup's value (2 when out
// of range). The declaration goes into the main theory of sym's tree (MainTheory for a detached
// name; 13136 when there is none); *visible (optional) says whether it shows there. The caller
// journals the declaration returned (PlaceDeclaration: no DeclarationInserted).
Obj** DeclareAsAnswered(Obj** sym, const oNameQuestion& q, oDeclareAnswer answer, bool* visible);
void DecodeVar(Obj** v);
// Turns every variable reference below tree's top node back into a plain name (DecodeVar).
void DecodeVarsBelow(Obj** tree);
Obj** GetVarDef(Obj** v);
// New 'V' (name consumed) with class cls.
Obj** NewVarDef(Obj** name, int32_t cls);
// Measures the declared name at the four cached size levels (dropping one pair of parentheses
// around it first: the inner expression takes their place in the declaration) through the
// MeasureName hook, on port.
void SetVarSizes(Obj** decl, oGraphPort* port);
// The same with the measuring done by measure: the typesetter's sizing passes one that measures
// on the context that sizes the declaration or its reference.
using NameMeasure = std::function<void(Obj** name, int32_t level, oZone* zone)>;
void MeasureVarSizes(Obj** decl, const NameMeasure& measure);
// The two halves of MeasureVarSizes, for a typesetter that measures the name itself: the name
// to measure (the parentheses dropped), then its zones at the size levels 0..2 stored as the
// cached sizes (valid when any has a width).
inline constexpr int32_t kVarSizeLevels = 3;
Obj** VarNameToMeasure(Obj** decl);
void StoreVarSizes(Obj** decl, const oZone (&byLevel)[kVarSizeLevels]);
// Drops the one pair of parentheses around decl's name that measuring drops (the parentheses'
// node is disposed; a selection on them moves to the name). True when there was such a pair.
bool DropNameParens(Obj** decl);
// Cached sizes of entry 0..3: bottom, right, ascent.
void GetVarSizes(Obj** decl, int32_t entry, int32_t* bottom, int32_t* right, int32_t* ascent);
Obj** Declare(const char* name, int32_t cls, Obj** theory);
Obj** DeclarePredef(const char* name, int32_t id, Obj** theory);
Obj** NewIndep(Obj** var, int32_t kind);
bool IsIndependent(Obj** a, Obj** b);
Obj** NewArbitraryConstant(int32_t kind);
// Accent-mark suffixes of marks 1..11.
extern const char* const MARKSUF[11];
// Splits a trailing mark suffix off name (in place); returns the mark 1..11, or 0.
int32_t CutOffSuffix(char* name);
// Gives the variable that the reference v names the accent mark 0..11 (0: none): its
// declaration's name gets the mark's suffix in place of the one it had. False when v is no
// variable reference or the name would be too long (then with a beep).
bool MarkVarRef(Obj** v, int32_t mark);
Obj** GetAVariable(Obj** expr, Obj** not1, Obj** not2, int32_t wanted, bool allowPredef);

// ---- the variables a list box offers ----
// The variables the current theory knows, in knowledge order: those of class 2, with the
// constants (class 1) and the matrices (class 3) when asked, each followed by its subscripted
// elements when subs; labelRow puts a label row above them (row 0). 13208 when none is known.
// The dialogs' list boxes over them are the commands' (commands/var_list_box.h).
void PrepVarListBox(bool subs, bool constants, bool mlinears, bool labelRow);
// The knowledge of var (13180 when it has none), asked before a list that selects var.
void* PreflightVarListBox(Obj** var);
// A copy of the entry in row (label row counted); null for the label row or past the end.
Obj** GetVarListBox(int32_t row);
// The list's own entry in row, as GetVarListBox but not copied.
Obj** VarListEntry(int32_t row);
// The row whose entry is the same thing as var (label row counted); -1 for none or null.
int32_t VarListRowOf(Obj** var);
bool VarListPrepared();
bool VarListHasLabelRow();
// Entries in the list (label row not counted), and rows (label row counted).
int32_t VarListSize();
int32_t VarListRows();
// Empties the list (tests and quitting).
void ResetVarList();
