// Lookups into the knowledge records of the current theory (values, bounds, differentials,
// orders, constancy), the lazy search that makes an ordinary equation such as x = 3 a
// definition at its first use, and the recording of definitions, tables and independences.
#pragma once

#include <cstdint>

#include "algebra/knowledge.h"
#include "numeric/complex.h"

// Set while numeric integration and differentiation need a differential that was not defined.
extern uint8_t GetVarDiffCheat;
// Set while built-ins on lists want a placeholder for a name without a value: GetVarValue then
// gives such a name a blank, which lives until EndCalcHack clears the flag.
extern uint8_t CalcHack;
void EndCalcHack();

void SetTheory(Obj** theory);
Obj** ResetTheory();

bool IsKnowable(Obj** e);
knowledge* GetVarKnowledge(Obj** e);
knowledge* LookupElement(KnowList* list, Obj** subscript);
bool DigUpVarKnowledge(Obj** theory, Obj** e, const char* kinds);

void GetVarValue(Obj** e, Obj*** value, uint8_t* tempType, cx* complex, double* real,
                 int32_t* integer, uint8_t search, uint8_t noTable);
void GetVarBounds(Obj** e, Obj*** lower, Obj*** upper, uint8_t* inclusive);
void GetVarDiff(Obj** e);
int32_t GetVarOrder(Obj** e);
void GetVarConstant(Obj** e, uint8_t* constant);

// What an equation defines: a value or a bound when kind is its relation's kind code ('=', '<', '[',
// '>', ']'), or one of these forms, each read from an equation.
inline constexpr char kDefineDifferential = 'd';  // d x = ...: the variable's differential
inline constexpr char kDefineFunction = 'f';      // f(x_) = ...: a function of wildcards
inline constexpr char kDefineOrder = 'o';         // x^n = 0: the order n of the variable
int16_t RecordDefinition(Obj** statement, Obj** variable, char kind);
void MakeDefinition(Obj** statement, uint8_t make, uint8_t record);
void SetDefinitionBit(Obj** statement, uint8_t bit);
// The statement carries the definition mark (an equation's flag, a table's option).
bool HasDefinitionMark(Obj** statement);
bool RecordTabulation(Obj** table, Obj** variable);
void RecordIndependence(Obj** statement);

// Fills the hooks of the expression layer and the calculator with this layer's functions.
void InstallKnowledge();
