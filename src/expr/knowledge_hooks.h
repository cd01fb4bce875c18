// The compile flags of the knowledge layer and what the constant and linear tests and the range
// loops need from the layers above: knowledge lookups, structural equality, algebraic classes
// and the calculator. Each hook is filled at start-up by the knowledge layer; calling one that
// is unset logs its name and raises 13134.
#pragma once

#include <cstdint>
#include <functional>

#include "expr/obj.h"
#include "expr/theory_hooks.h"

// Compile flags (bytes, as the compiler and everything that requests a compile share them).
extern uint8_t ReCompile;           // a full compile of the main theory is needed
extern uint8_t ReMiniCompile;       // re-binding names and re-gathering knowledge is needed
extern uint8_t StrongCompile;       // a full compile is encoding
extern uint8_t CheckTheoryValidity; // a compile ends with the check for names declared twice
extern uint8_t QueryForNewNames;    // the name binder may ask the user to declare a name
extern uint8_t DeclareNamesUnasked; // a notebook just read compiles: unknown names are declared
                                    // as the declare dialog proposes, without asking
extern uint8_t GroupDeSize;         // a whole notebook compiles: changed nodes are only marked
// Back to the start-up values (both compile requests set, nothing else).
void ResetCompileFlags();

// What the expression layer needs from the knowledge compiler: binding, classes, values and
// bounds of variables, and temporary values. Every slot is filled by InstallKnowledge
// (algebra/knowledge_install.cpp), from InitEngine (app/engine_start.cpp).
struct oKnowHooks {
  // Binds the names in a tree and encodes its number text (as the current compile mode says).
  std::function<void(Obj** tree)> EncodeObj;
  // A variable, or a subscripted knowable thing with a usable subscript.
  std::function<bool(Obj** e)> IsKnowable;
  // Structural equality of two trees.
  std::function<bool(Obj** a, Obj** b)> Equivalent;
  // The algebraic class 1..5 of an expression.
  std::function<int32_t(Obj** e)> GetClass;
  // True when the knowledge marks e constant (its differential is defined as zero).
  std::function<bool(Obj** e)> GetVarConstant;
  // e's definition (the right side, or a table 'N'; null when none), found lazily, and whether
  // e holds a temporary numeric value.
  std::function<Obj**(Obj** e, bool* hasTemporary)> GetVarDefinition;
  // The bound expressions of e (null when none) and the inclusive bits: 2 lower, 1 upper.
  std::function<void(Obj** e, Obj*** lower, Obj*** upper, uint8_t* inclusive)> GetVarBounds;
  // The calculator: a real value, temporary values of variables.
  std::function<double(Obj** e)> CalcToReal;
  std::function<void(Obj** var, double x)> SetTempValue;
  std::function<void(Obj** var)> ResetTempValue;
  // Calculates e and makes the value var's temporary value.
  std::function<void(Obj** var, Obj** e)> CalcToTempValue;
};
oKnowHooks& KnowHooks();
void ResetKnowHooks();

#define KHOOK(name, ...) CallTheoryHook(KnowHooks().name, #name __VA_OPT__(, ) __VA_ARGS__)
