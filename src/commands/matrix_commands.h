// Row Reduce, and the matrix operations that typing, pasting and copying reach through hooks:
// each is filled at start-up with the algebra engine's operation on the matrix in hand.
#pragma once

struct CommandContext;

struct Obj;

// Row Reduce: when the first selected part is a matrix (or parentheses around one), its
// row-reduced form becomes a conclusion through the manipulation driver, as step 39; otherwise
// nothing happens.
void DoRowEchelon(CommandContext& ctx);
// The step function of Row Reduce: a matrix (parentheses around one count as their content)
// row-reduced, anything else as it is. Consumes part.
Obj** RowReduceStep(Obj** part);

// Registers Row Reduce, its replay step, and fills the shape hooks of typing and pasting
// (KeyEditHooks NewRow, NewCol, DeleteRow, DeleteCol; NotebookHooks ExtrMatrix, InsertMatrix).
// Call it after InstallCommandDispatch, which empties the registry.
void InstallMatrixCommands();
