// The names of the notebook's declarations as the names palette numbers them, and DoName, which
// inserts the declared name of a palette code 0x56xx at the selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "notebook/selection.h"

struct Obj;

// Every declaration ('V') among the top-level statements of the main theory, in order; the
// n-th of them is declaration n of the names palette (codes 0x5600 + n).
std::vector<Obj**> NotebookDeclarations();
// The same of a given main theory (none: no declarations).
std::vector<Obj**> NotebookDeclarations(Obj** mainTheory);
// The name child of declaration n when it is a plain name, else null; isFunction says whether
// it is declared a function (class 5).
Obj** GetNameFromKeyNum(int32_t n, bool* isFunction);
// Its text (empty when there is none).
std::string GetNameFromKey(int32_t n, bool* isFunction);
// Inserts the name of code (0x56xx) at pair: a plain name whole, a function as a call of it on
// the selected part (or a placeholder), its argument selected.
void DoName(Sel* pair, int32_t code);
// Registers DoName, and fills the notebook hook that typing a code 0x56xx reaches it by.
void InstallNameCommands();
