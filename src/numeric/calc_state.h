// State of one calculation: the mode that lets variables be evaluated through their values, the
// stack entries bound to the wildcard letters of a user function being calculated, and the
// beginning and end of a calculation on the value stack.
#pragma once

#include <cstdint>
#include <functional>

// When set, variables are evaluated through their temporary values and definitions; when clear,
// a variable has no value (numbers only).
extern uint8_t ThruVars;
// Per wildcard letter 'a'..'z': the value-stack entry holding its bound value, or null.
extern uint8_t* CurrentArgs[26];

// Empties the value stack, sets ThruVars and clears CurrentArgs. Every calculation begins here,
// so a calculation that failed halfway leaves nothing behind for the next one.
void StartCalc(uint8_t thru);
// A calculation must end with an empty stack; otherwise the fault is logged.
void EndCalc();

// Runs work, which may start calculations of its own (StartCalc empties the stack), and then puts
// back the enclosing calculation: its entries on the value stack, the wildcard bindings and
// ThruVars. Whatever work left on the stack is dropped. An error of work is raised again after
// the restore.
void KeepCalcState(const std::function<void()>& work);
