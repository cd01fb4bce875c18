// Predefined constants and functions. Each has a numeric id; a notebook names it with an
// ordinary declaration 'V' whose behaviour value is the id, and every use is a reference 'v'
// to that declaration. This file holds the table of ids, lookups by id and name, the binding
// of an id to a declaration, inverse pairs, and the pure tree rules for predefined functions.
#pragma once

#include <cstdint>
#include <functional>

#include "expr/obj.h"

// Ids with a meaning of their own in code.
enum : int32_t {
  kPredefPi = 1,
  kPredefE = 2,
  kPredefInfinity = 3,
  kPredefI = 4,
  kPredefDegree = 5,
  kPredefD = 16,
  kPredefLog10 = 32,
  kPredefSin = 256,
  kPredefCos = 257,
  kPredefExp = 291,
  kPredefLn = 307,
};
// Kinds of rows (also the algebraic class a declaration bound to the row gets).
enum : int32_t { kPredefConstant = 1, kPredefOperator = 4, kPredefFunction = 5 };

struct IntrinRow {
  int32_t itemCode;     // menu << 8 | item of the long name
  int32_t kind;         // kPredefConstant, kPredefOperator or kPredefFunction
  int32_t id;
  int32_t stringNo;     // program message holding the short name; 0: fixed
  const char* shortName;  // Mac Roman; null until InitPredefTable for read names
};
inline constexpr int32_t kPredefRows = 71;
extern IntrinRow IntrinTable[kPredefRows];

// Reads the short names kept as program messages; FreePredefTable gives them back.
void InitPredefTable();
void FreePredefTable();

int32_t RowToID(int32_t row);
// Row of id, or -1.
int32_t IDToRow(int32_t id);
// Name starting with a digit: the number its first one to four digits form. A short name:
// its id (first row). "normal": 0. Anything else: -1.
int32_t NameToID(const char* name);
// Ids of up to three rows with that short name, in table order; -1 where none.
void LookupShortname(const char* name, int32_t* id1, int32_t* id2, int32_t* id3);
// The short name of id's row, or "normal" without a row; buf holds 32 bytes.
void IDToShortName(int32_t id, char* buf);
// The long name (its menu item's text, Mac Roman) of id's row; empty when the id has no row
// or the menu item is missing. buf holds 256 bytes.
void IDToLongName(int32_t id, char* buf);

// On a declaration 'V'.
void SetVarDefClass(Obj** decl);
void SetBehavior(Obj** decl, int32_t id);
// The behaviour value of a 'v' reference's declaration; 0 for anything else.
int32_t PredefID(Obj** obj);
// As PredefID, also for '_' whose base is such a reference.
int32_t PredefSubID(Obj** obj);
bool IsI(Obj** obj);
bool IsD(Obj** obj);
bool IsInf(Obj** obj);

// New 'v' referring to decl (which it does not own).
Obj** MakeVarRef(Obj** decl);

// What binding needs from the commands above: the question that names a predefined id. Unset,
// a call logs its name and raises 13134.
// Filled by InstallPredefNaming (commands/name_dialogs.cpp), from InitEngine
// (app/engine_start.cpp).
struct oPredefHooks {
  // Asks the user to name id, declares it in the main theory and returns a reference to it.
  std::function<Obj**(int32_t id)> queryNewPredefName;
};
oPredefHooks& PredefHooks();
void ResetPredefHooks();

// A reference to the declaration bound to id in the current theory (TheTheory, else
// MainTheory) or an enclosing one; when none has one, the user is asked to name it.
Obj** NewPredef(int32_t id);
// ';'(reference to predefined function id, a); consumes a.
Obj** nFcall(int32_t id, Obj** a);

// f(g(x)) -> x when g is the inverse of predefined function id; else call unchanged.
Obj** SimpFcall(Obj** call, int32_t id);
// Whether e names a predefined function (exp, ln, sin as a name), not a constant or an operator.
bool NamesPredefFunction(Obj** e);
// Whether a call of f spreads over f's parts: f is a sum, product, quotient, negation or group
// whose leaves are predefined function names (at least one) and leaves constantLeaf accepts.
// (1/exp)(x), which typing "1/exp(x)" makes, is then 1/exp(x).
bool CallSpreads(Obj** f, const std::function<bool(Obj**)>& constantLeaf);
// A copy of f with each predefined function name in it called at a copy of x (f and x stay
// the caller's).
Obj** SpreadCall(Obj** f, Obj** x);
// Whether f(g(x)) = x, f the predefined function id and g its inverse, holds only for real x:
// ln(exp(x)), arcsinh(sinh(x)), arctanh(tanh(x)); exp, sinh and tanh repeat over the complex
// plane (ln(exp(4i)) = (4 - 2 pi) i).
bool UndoesOnlyOverReals(int32_t id);
// Inverse id (-1 when none) and the branch flags of the inverse.
void ArcInfo(int32_t id, int32_t* inverse, int32_t* flags);
// The inverse function of id applied to a copy of x (x stays the caller's): 10^x for id 32.
// Null when id has no inverse or finding its declaration fails with an error.
Obj** ArcPredef(int32_t id, Obj** x);
// Antiderivative of predefined function id at u (consumed); null when none is known.
Obj** PredInteg(int32_t id, Obj** u);
