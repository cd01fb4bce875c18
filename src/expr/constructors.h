// Node constructors and tree builders. Every constructor and builder consumes its arguments:
// the handles passed in become children of the result and belong to it.
#pragma once

#include <cstdint>

#include "core/object_heap.h"
#include "expr/obj.h"

// The most children a node holds: about a million, as many 8-byte slots as the largest block of
// the object heap holds (child slots are 4 bytes now; the limit stays where results and files
// have always found it). Below that, how many terms a tree holds is a question of the memory
// free.
inline constexpr int32_t kMaxNaryCount = (oMaxObjBlockSize - kObjHeaderSize) / 8;
// The most elements of a matrix.
inline constexpr int32_t kMaxMatrixElements = 32000;
// Raised by NewNary for more than kMaxNaryCount children and by NewMatrix for dimensions its
// dimensions word cannot hold (above 32767) or more than kMaxMatrixElements elements.
inline constexpr int16_t kErrTooManyOperands = 13175;

// A derivative operator 'p' always has room for its variant word in slot position 2 and a
// limit 'l' for its direction word in slot position 3, whatever count the constructor sets.
//
// Node of kind with count 1; a stored in slot 0 when non-null.
Obj** NewUn(uint8_t kind, Obj** a);
// Node with count 2; a in slot 0, b in slot 1, each when non-null.
Obj** NewBin(uint8_t kind, Obj** a, Obj** b);
// Node with n null slots; n above kMaxNaryCount raises 13175 before anything is allocated. A matrix
// kind made here (as ExtrObj does for a run of elements) is a 1 x n row.
Obj** NewNary(uint8_t kind, int32_t n);
// 'm' with rows x cols null element slots (row-major); the caller fills every element.
Obj** NewMatrix(int32_t rows, int32_t cols);
// For an 'm' its dimensions; for any other node 1 row and 0 columns.
void GetDimensions(Obj** m, int32_t* rows, int32_t* cols);

// Leaves (each call gives a fresh node).
Obj** nZero();
Obj** nOne();
Obj** nTwo();
Obj** nThree();
// ''' holding a copy of name (at most 31 bytes, always terminated).
Obj** NewSym(const char* name);

Obj** nPlus(Obj** a, Obj** b);
Obj** nPlus(Obj** a, Obj** b, Obj** c);
Obj** nPlus(Obj** a, Obj** b, Obj** c, Obj** d);
Obj** nTimes(Obj** a, Obj** b);
Obj** nTimes(Obj** a, Obj** b, Obj** c);
Obj** nTimes(Obj** a, Obj** b, Obj** c, Obj** d);
Obj** nMinus(Obj** a, Obj** b);  // '+'(a, '-'(b))
Obj** nNegate(Obj** a);
Obj** nDiv(Obj** a, Obj** b);
Obj** nRecip(Obj** a);           // '/'(1, a)
Obj** nPower(Obj** a, Obj** b);
Obj** nSquare(Obj** a);          // '^'(a, 2)
Obj** nCubeRoot(Obj** a);        // '^'(a, '/'(1, 3))
Obj** nSqrt(Obj** a);
Obj** nRoot(Obj** a, Obj** b);   // '$'(radicand, index)
Obj** nAbs(Obj** a);
Obj** nIndex(Obj** a, Obj** b);  // '_'(base, subscript)
Obj** nRange(Obj** a, Obj** b);
Obj** nEqual(Obj** a, Obj** b);
Obj** nFFcall(Obj** f, Obj** a);  // ';'(f, a)
Obj** nList(Obj** a);
Obj** nList(Obj** a, Obj** b);
Obj** nList(Obj** a, Obj** b, Obj** c);
// '{' over a 2 x 2 (or 3 x 2) matrix of (value, condition) rows.
Obj** nConditional(Obj** val1, Obj** cond1, Obj** val2, Obj** cond2);
Obj** nTriConditional(Obj** val1, Obj** cond1, Obj** val2, Obj** cond2, Obj** val3,
                      Obj** cond3);
