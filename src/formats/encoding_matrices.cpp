// The matrix nodes of the expression encoding: plain and ruled editor matrices made from what
// the reader found, and the shape and layout the writer needs; and its two-byte words.
#include <algorithm>

#include "editor/easian.h"
#include "editor/ematrix.h"
#include "formats/expr_encoding.h"

namespace {

// Builds a plain matrix when layout is null, else a ruled one, and moves the cells into it.
eExpr* NewEncodedMatrix(int32_t rows, int32_t columns, eExpr** cells, const eMatrixLayout* layout) {
  eMatrix* m;
  if (layout) {
    eDxMatrix* d = eNewDxMatrix(rows, columns, nullptr);
    // The byte order must match EncodedMatrixShape, which reads the same fields back for the
    // writer. A column read with its own alignment sets only bytes[1], leaving the rest zero.
    d->rowAlign = layout->bytes[0];
    d->colAlign = layout->bytes[1];
    d->ownRowHeights = layout->bytes[2];
    d->ownColWidths = layout->bytes[3];
    d->tightEdges = layout->bytes[4];
    std::copy(layout->first, layout->first + kMatrixRuleWords, d->rowRules);
    std::copy(layout->second, layout->second + kMatrixRuleWords, d->colRules);
    m = d;
  } else {
    m = eNewMatrix(rows, columns);
  }
  for (int32_t i = 0; i < rows * columns; i++) {
    m->set(i, cells[i]);
    // The matrix owns the cell now; clearing the caller's slot keeps its cleanup from deleting the
    // cell again.
    cells[i] = nullptr;
  }
  return m;
}

// The node must already be known to be a matrix, as the cast is unchecked. For a plain one layout
// is left untouched, so callers may use it only when the answer is true.
bool EncodedMatrixShape(const eExpr* node, int32_t* rows, int32_t* columns, eMatrixLayout* layout) {
  const eMatrix* m = static_cast<const eMatrix*>(node);
  *rows = m->rows;
  *columns = m->columns;
  if (!m->isDxMatrix()) return false;
  const eDxMatrix* d = static_cast<const eDxMatrix*>(m);
  layout->bytes[0] = d->rowAlign;
  layout->bytes[1] = d->colAlign;
  layout->bytes[2] = d->ownRowHeights;
  layout->bytes[3] = d->ownColWidths;
  layout->bytes[4] = d->tightEdges;
  std::copy(d->rowRules, d->rowRules + kMatrixRuleWords, layout->first);
  std::copy(d->colRules, d->colRules + kMatrixRuleWords, layout->second);
  return true;
}

}  // namespace

void InstallEncodingTwoByteWords() {
  EncodingNodes().newTwoByteWord = [](const uint8_t* bytes, int32_t length, const tsts* style,
                                      uint8_t color) -> eExpr* {
    return eNewAsianBytes(bytes, length, style, color);
  };
}

// Has to run before a matrix is read, because the reader raises an error while newMatrix is null.
// Running it again just stores the same pointers.
void InstallEncodingMatrices() {
  EncodingNodes().newMatrix = NewEncodedMatrix;
  EncodingNodes().matrixShape = EncodedMatrixShape;
}
