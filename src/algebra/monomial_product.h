// The product of two sums of monomials multiplied out through exponent vectors instead of trees:
// what Expand's product of two sums gives, term for term and bit for bit, without forming and
// simplifying a tree for every product of two terms.
#pragma once

#include <cstdint>

#include "expr/tree_ops.h"

// The sums f and acc multiplied out and collected as the product of two sums does
// it through the simplifier: rowsPerPart terms of f at a time times every term of acc, each part
// collected, and the parts added into the running result in order. With passed set, the result
// is that sum as one more simplification pass gives it back (the records it marks as its
// results differ). Null when the shortcut does
// not apply: a term that is not a positive exact integer (an integer, a whole real beyond the
// 32-bit integers or wide number text) times a product of plain powers of variables (whole
// exponents, no imaginary unit, no derivative, predefined or ordered name, nothing of a class
// above the variables), simplification rules that could rewrite a term, or exponents too wide
// to pack. Raises -108 when the result would not fit the free memory, 13091 when the user
// cancels, and kErrTooManyDigits when a coefficient passes the digits a number leaf holds. f is
// kept. acc is kept when the result is null; otherwise (and possibly when it raises) acc is
// disposed and its holder emptied before the result is built, which then reuses its room.
Obj** MultiplyMonomialSums(Obj** f, ObjHolder& acc, int32_t rowsPerPart, bool passed);

// Off, MultiplyMonomialSums always gives null: tests compare the shortcut with the general path.
void SetMonomialProducts(bool on);
// Products the shortcut gave since the program started.
int32_t MonomialProductsGiven();
