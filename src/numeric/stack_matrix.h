// Numeric matrices on the value stack: a view through which matrix code reads and writes an
// entry, and the matrix operations of numeric evaluation (sum, products, transpose and adjoint,
// dot and cross products, indexing, building from scalars, LU decomposition, determinant and
// inverse). Lists are matrices with one row.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "numeric/complex.h"

// A view of one matrix entry, on the stack or in a separate block.
struct StackMatrix {
  int32_t rows = 0;
  int32_t cols = 0;
  int32_t elemSize = 0;   // 0 for a scalar standing for a diagonal matrix
  int32_t rowStride = 0;  // elemSize x cols; 0 for a scalar standing for a diagonal matrix
  char type = 0;          // '1', '2' or '3'
  uint8_t* data = nullptr;
  uint8_t* entry = nullptr;
};

// The index origin: the first row, column or element has index 1.
inline constexpr int32_t MatStart = 1;

// A block made by MakeStackMatrix, freed when it goes out of scope.
struct StackMatrixBlockFree {
  void operator()(uint8_t* block) const;
};
using StackMatrixBlock = std::unique_ptr<uint8_t, StackMatrixBlockFree>;

// View of the entry n places below the top; a scalar gives a 1 x 1 view. More than two
// dimensions fail with 13233.
void SetStackMatrix(StackMatrix& view, int32_t n);
// The same for an entry at a known address.
void SetEntryMatrix(StackMatrix& view, uint8_t* entry);
// Turns a 1 x 1 view into the n x n matrix s x I.
void SquareStackMatrix(StackMatrix& view, int32_t n);
// A separate block with a 6-byte header of that type and size; the view is set on it. Push it
// with PushMatrixBlock.
StackMatrixBlock MakeStackMatrix(StackMatrix& view, char type, int32_t rows, int32_t cols);
// Pushes a block made by MakeStackMatrix; a 1 x 1 block is pushed as a scalar when asScalar.
void PushMatrixBlock(const StackMatrix& view, bool asScalar);

// Reading rules of a view: outside rows x cols, or with no data, an element reads as 0; a view
// with row stride 0 reads its scalar on the diagonal and 0 elsewhere.
double GetSMReal(const StackMatrix& view, int32_t i, int32_t j);
cx GetSMComplex(const StackMatrix& view, int32_t i, int32_t j);
void SetSMReal(const StackMatrix& view, int32_t i, int32_t j, double x);
void SetSMComplex(const StackMatrix& view, int32_t i, int32_t j, cx c);

// Pushes element (row, col) of an entry as a scalar of the entry's type.
void PushElement(const uint8_t* entry, int32_t row, int32_t col);
// Replaces the top rows x cols scalars by one matrix of the widest of their types; the top
// scalar is the last element.
void ScalarToMatrixStack(int32_t rows, int32_t cols);
// A matrix of longs on top becomes the same matrix of reals.
void MakeMatrixReal();
// Replaces the top matrix by its transpose; with conjugate, imaginary parts are negated too.
void TransposeStack(bool conjugate);
// A matrix becomes its conjugate transpose, a complex scalar its conjugate; other scalars stay.
void AdjointStack();

// Sum of the top two entries when either is a matrix (the matrix path of AddStack). A scalar is
// added to the diagonal only.
void MatrixSumStack();
// Product of the top entry (left factor) by the entry below it (right factor).
void CalcMatrixMultiply();
// s x M; both operands are removed and the product pushed.
void ScalarMatrixMultiply(const StackMatrix& s, const StackMatrix& m);
// Dot and cross products: the entry below the top is the left operand, the top the right one.
void DotProdStack();
void CrossProdStack();
// Pushes left_i x right_j - left_j x right_i for two vector entries.
void Cofactor2(const uint8_t* right, const uint8_t* left, int32_t i, int32_t j);

// Pops an index entry: a scalar gives one index, an entry of two elements a pair; both are
// turned to origin 0. Anything else fails with 13236.
void IndexInterp(int32_t& i, int32_t& j, bool& single);
// Pops an index and applies it to the entry below; an index out of range gives NaN.
void IndexStack();

// LU decomposition of the top square matrix in place, recording the row exchanges in pivots.
// Returns false when a pivot is exactly 0 (the matrix is singular). With determinant, the
// matrix is replaced by its determinant (0 for a singular matrix).
bool LUDecompStack(std::vector<int32_t>& pivots, bool determinant);
// Replaces the decomposed top matrix by the inverse of the matrix that was decomposed.
void LUBackSubStack(const std::vector<int32_t>& pivots);
