// The expression engine's start-up: the per-kind tables and the hooks by which the lower layers
// call up into the higher ones, filled once the messages are loaded, and given back at exit.
#pragma once

// Fills, in order: the expression layer (error objects, copy and dispose, constant and linear
// tests, the predefined names' short names and the naming query), the numeric layer (value
// stack, calculation handlers), the algebra engine (simplification, order, equality and
// commutation tables, wildcards, rules, knowledge, the calculator's automatic simplification)
// and the typesetter (size and draw of expressions and statements, and dropping a statement's
// cached drawing). Safe to call again.
void InitEngine();
// Gives back what InitEngine allocated (the short names, the value stack). Safe without
// InitEngine.
void FreeEngine();
// Makes the program's start-up run InitEngine just before oStart and FreeEngine after oEnd.
void InstallEngineStart();
