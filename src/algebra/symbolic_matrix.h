// Matrices whose elements are expressions: editing the shape (rows and columns inserted and
// deleted, a matrix pasted into a block, a block copied out), scalar multiples and products,
// determinants by cofactors or by elimination, inverses by the adjugate, the Euclidean norm of
// a vector and row reduction to row-echelon form.
//
// A matrix 'm' of r rows and c columns holds its elements row-major (element (i, j) in slot
// i*c + j, from 0) followed by its dimensions word. Results are unsimplified trees unless a
// function says otherwise. Every loop over elements calls the breath, so a user cancel (13091)
// can stop it; the inputs are then left whole and nothing leaks.
#pragma once

#include <cstdint>

#include "core/geometry.h"

struct Obj;

// Determinant or inverse of a matrix that is not square, inverse of something that is no
// matrix or whose determinant is zero.
inline constexpr int16_t kErrNotSquare = 13235;
// Step code of Row Reduce.
inline constexpr int32_t kStepRowReduce = 39;

// ---- Shape -----------------------------------------------------------------------------------
// Each edits m in place (its handle stays). An index outside the matrix changes nothing.

// An empty (null) column before column i (i = c appends); the caller fills it.
void InsertCol(Obj** m, int32_t i);
// A column of unknowns ('?') appended.
void NewCol(Obj** m);
// Column i deleted; a matrix of one column keeps it.
void DeleteCol(Obj** m, int32_t i);
void InsertRow(Obj** m, int32_t i);
void NewRow(Obj** m);
void DeleteRow(Obj** m, int32_t i);

// x pasted into the block of m (left and right are columns, top and bottom rows, right and
// bottom exclusive; clamped to the matrix). Something that is no matrix counts as 1 x 1. A
// block of no rows (a caret between rows) first gets x's row count of new rows there, a block
// of no columns x's column count of new columns; then x is tiled over the block. New elements
// the tiling does not reach (outside the block's columns or rows) are unknowns. x is consumed.
void InsertMatrix(Obj** m, const oZone& block, Obj** x);
// A new matrix holding copies of the block's elements (the block clamped to m); null when the
// block holds no element.
Obj** ExtrMatrix(Obj** m, const oZone& block);

// ---- Products, norms, determinants and inverses ---------------------------------------------

// Every element e of m becomes s*e (left) or e*s, each with its own copy of s; s is consumed.
// Returns m.
Obj** MultiplyScalar(Obj** m, Obj** s, bool left);
// The product of two factors, at least one a matrix; both consumed. A scalar (class 1 or 2, or
// a derivative operator) multiplies every element, as does a summation; another operator or
// function, or two matrices whose inner dimensions differ, give the unevaluated product. A 1 x 1
// result is its element.
Obj** ExpMatrix(Obj** a, Obj** b);
// sqrt(e1^2 + ... + en^2) over every element; consumes v.
Obj** VectorNorm(Obj** v);
// The determinant of a square matrix (else 13235): the closed form up to 2 x 2, then
// elimination when byElimination is set, else cofactors along the first column. Simplified
// once when automatic simplification is on. Consumes m (also on an error).
Obj** Determinant(Obj** m, bool byElimination);
// The determinant by elimination on a copy: the product of the pivots, negated for an odd
// number of row exchanges; 0 when a column has no non-zero entry at or below the diagonal.
// m is not changed. Not square: 13235 showing m.
Obj** UpperTriangulateDeterminant(Obj** m);
// (1/det m) times the adjugate, unsimplified; m is not changed. No square matrix, or a
// determinant that expands and simplifies to 0: 13235 showing m.
Obj** InvertMatrix(Obj** m, bool byElimination);

// ---- Row reduction ---------------------------------------------------------------------------

// A row-reduced copy of m: for each diagonal position a pivot is sought at or below it (a
// column without one is skipped), rows are exchanged to bring it up and the entries below it
// are eliminated. Rows are not normalised. m is not changed.
Obj** MatrixRowReduce(Obj** m);
// The first row at or below r whose element in column k is not zero after Expand and
// Simplify; -1 when none.
int32_t FindLeadingNonZeroInThisRow(Obj** m, int32_t r, int32_t k);
// Exchanges rows a and b in place.
void RowExchangeThese(Obj** m, int32_t a, int32_t b);
// Eliminates the entries below the pivot (k, k): each row r below it loses F times the pivot
// row over the pivot, F its entry in column k, which becomes 0.
void ClearColumnBelowThis(Obj** m, int32_t k);
