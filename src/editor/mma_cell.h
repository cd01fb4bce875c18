// Importing a cell of another program's notebooks, copied as box-form text
// (Cell[BoxData[RowBox[{...}]], ...]), as an editor tree.
#pragma once

#include <cstdint>

class eDxMatrix;

// Text that is damaged or not a cell in the expected form.
inline constexpr int16_t kErrBadCellText = 13136;
// Deepest bracket nesting read.
inline constexpr int32_t kMaxCellNesting = 200;

// A ruled matrix of one column whose rows are the cell's lines: words, symbol-font characters,
// scripts, fractions, roots, integrals and brackets. Reads the length bytes of text and nothing
// beyond; unbalanced brackets or quotes and nesting deeper than kMaxCellNesting raise 13136 and
// nothing is kept.
eDxMatrix* MmaCellToTree(const char* text, int32_t length);
// True when the first non-blank characters of text are "Cell[".
bool LooksLikeCell(const char* text, int32_t length);
