// Test support: expressions written as text and results compared as text, so that a failing
// test reads like mathematics. Not part of the product.
//
// ReadExpr reads plain ASCII:
//   numbers      12  2.5  .5  1e-5     number text 'n' exactly as written, 'e' becoming the
//                                      exponent mark; with encodeNumbers set, 'i' when the text
//                                      is only digits and fits 32 bits, else 'r'
//   #text        #12.5  #?  #\xB0      always number text: digits . e - ? and \xHH bytes
//   names        x  alpha2  f''  \xB9  a symbol; a name declared in options.theory (or a
//                                      theory enclosing it) reads as a 'v' reference
//   ?            the placeholder       `a  a wildcard with letter a
//   operators    by increasing binding: = < > <= >= <>; then :; then + and - (a - b reads as
//                '+'(a, '-'(b)), sums are one n-ary '+'); unary -; * (one n-ary '*'); / (left
//                to right); ^ (right to left, the exponent may start with -); f(x) a call
//                ';'(f, x) and x_k a subscript, both postfix on any operand
//   [a, b; c, d] a matrix, rows split by ';'     (e) grouping only, no node
//   \xHH         any byte, inside names, number text and kind codes
//   @K[c1, c2 | w1, w2]   any kind K (one byte) with its children (an empty slot is _) and its
//                kind-data words: 'p' the variant, 'l' the direction, 'm' rows and cols, 'V'
//                the class and the predefined id. Leaves are always written as leaves.
// A syntax error raises 13136 with "column N: what" as the error's text.
//
// ShowExpr prints infix in that syntax with the fewest parentheses; integers print as digits,
// reals always with a '.' or an exponent (2.0, 2.5, 1e20), number text with '#', so the three
// stay apart. Kinds without an infix form print structurally. ShowStructure prints every
// operator node as @K[...]. Both read back (with encodeNumbers and the same theory) to an
// equal tree; a reference prints as its declaration's name.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "expr/obj.h"

struct ExprReadOptions {
  bool encodeNumbers = false;
  Obj** theory = nullptr;
};

Obj** ReadExpr(std::string_view text, const ExprReadOptions& options = {});
std::string ShowExpr(Obj** h);
std::string ShowStructure(Obj** h);
// Bytes outside printable ASCII as \xHH (for number text and names in messages).
std::string EscapeBytes(std::string_view bytes);
// Whether two trees are the same records: kinds, counts, the header bytes a drawing reads
// (flags, level, zone) and leaf values. On a difference *where shows the two subtrees.
bool SameRecords(Obj** a, Obj** b, std::string* where);

// Theories for tests. A declaration 'V' of name with class cls, bound to predefined id when id
// is non-zero, built with the record accessors.
struct DeclSpec {
  const char* name;
  int32_t id = 0;
  int32_t cls = 2;
};
Obj** NewTestDeclaration(const char* name, int32_t cls, int32_t id);
// A main theory holding the declarations in order.
Obj** NewTestMainTheory(std::initializer_list<DeclSpec> decls);
// A case theory holding the declarations, appended to theory; returns the case.
Obj** AddTestCase(Obj** theory, std::initializer_list<DeclSpec> decls);
// A statement of kind ('A', 'C', 'Q', 'I' ...) at level holding a placeholder '?' (a theory
// kind gives an empty 'T'), with room for its kind's data.
Obj** NewTestStatement(uint8_t kind, uint8_t level);
// The outline levels of a theory's statements, inline as 'i' ("0 1 i 0").
std::string OutlineLevels(Obj** theory);
// The statement hooks a test tree of declarations needs (dropping a cached picture: nothing).
// The program's own fill is the typesetter's InstallStatementDrawingCache, a layer above the
// expression, algebra and numeric tests that use this; it too drops nothing for the statements
// these tests build (only tables keep a cached drawing).
void InstallTestStatementHooks();
