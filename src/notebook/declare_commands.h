// The commands that declare and name variables on the active notebook's selection. What a
// declaration is and does lives in src/expr (variables, theories).
#pragma once

#include <cstdint>

// Gives the variable referred to by the first selected entry the accent mark 0..11 (a key of
// the 0x41xx family), and re-sizes the notebook.
void ConverVarRefWithMark(int32_t mark);
