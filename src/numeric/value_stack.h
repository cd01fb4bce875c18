// The value stack of numeric evaluation: typed, variable-length entries packed end to end in one
// fixed block that grows downward, with the primitives that push, pop, inspect, convert and
// reorder them.
//
// An entry is a header followed by its data. Scalar header: type, 0. Matrix header (6 bytes):
// type, rows (two bytes), columns (two bytes), 0. The type is '1' (32-bit integer, "long"), '2'
// (double) or '3' (complex: two doubles). Data is row-major, padded to an even length, so every
// entry starts on an even address; doubles inside are therefore read and written with memcpy.
//
// A dimension list is read as byte pairs from byte 1 on, and a first byte of 0 ends it, so no
// byte of a written dimension may be 0: EncodeDim/DecodeDim are the only writer and reader of a
// dimension pair. Entries stay self-describing and can be compared byte for byte.
#pragma once

#include <cstdint>
#include <cstring>

#include "numeric/complex.h"

enum : int16_t {
  kErrNotVectors = 13219,     // dot product of operands that are not vectors of one length
  kErrCrossVectors = 13220,   // cross product needs two vectors of one length 2 or 3
  kErrDimensions = 13233,     // more than two dimensions, or a dimension above 4096
  kErrProductSizes = 13234,   // inner sizes of a matrix product differ
  kErrNotSquare = 13235,      // not square, or not invertible
  kErrBadIndex = 13236,       // an index that is neither a scalar nor a pair
  kErrNotScalar = 13238,      // a matrix where a scalar is required
  kErrNot2Vector = 13239,
  kErrNot3Vector = 13240,
  kErrSumSizes = 13241,       // sizes of a matrix sum differ
  kErrCannotEvaluate = 13245,
  kErrBadValueType = 13246,
  kErrIntRange = 13247,       // a value does not fit a 32-bit integer
  kErrStackFull = 13249,
};

inline constexpr int32_t kNumStackSize = 3000000;
// Index of the byte that ends a two-dimensional header.
inline constexpr int32_t MATRIXEND = 5;
inline constexpr int32_t kMaxMatrixDim = 4096;

extern uint8_t* cStack;       // the block
extern uint8_t* cStackEnd;    // cStack + kNumStackSize: the stack is empty when the level is here
extern uint8_t* cStackLevel;  // the top entry

void InitNumStack();
void FreeNumStack();

// Dimension pairs. EncodeDim raises 13233 for a dimension above 4096; both bytes it writes are
// non-zero. DecodeDim is its inverse.
void EncodeDim(int32_t d, uint8_t* pair);
int32_t DecodeDim(const uint8_t* pair);
// Writes a 6-byte matrix header.
void SetMatrixHeader(uint8_t* header, char type, int32_t rows, int32_t cols);

// Reads an entry's dimension list into dims (at most maxDims of them); returns how many there
// are (0 for a scalar, possibly more than maxDims).
int32_t EntryDims(const uint8_t* entry, int32_t* dims, int32_t maxDims);
int32_t HeaderLength(const uint8_t* entry);
int32_t ElementCount(const uint8_t* entry);
int32_t ValLength(const uint8_t* entry);
int32_t ScalarLength(char type);
inline bool EntryIsScalar(const uint8_t* entry) { return entry[1] == 0; }
inline uint8_t* EntryData(uint8_t* entry) { return entry + HeaderLength(entry); }

// Element access at any (2-byte aligned) address.
inline int32_t GetLongAt(const uint8_t* p) {
  int32_t v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline double GetRealAt(const uint8_t* p) {
  double v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline cx GetComplexAt(const uint8_t* p) {
  cx v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline void PutLongAt(uint8_t* p, int32_t v) { memcpy(p, &v, sizeof v); }
inline void PutRealAt(uint8_t* p, double v) { memcpy(p, &v, sizeof v); }
inline void PutComplexAt(uint8_t* p, cx v) { memcpy(p, &v, sizeof v); }
// An element of type '1', '2' or '3' read as a double or a complex.
double ElementAsReal(char type, const uint8_t* p);
cx ElementAsComplex(char type, const uint8_t* p);

// Pushes an entry with length bytes of data copied from data (which may lie in the stack), or left
// for the caller to fill when data is null. The header is 6 bytes when header[1] is not 0, else 2.
// Returns the address of the new entry's data. Fails with 13249, changing nothing, when full.
uint8_t* PushBytes(const uint8_t* header, int32_t length, const void* data);
// Pushes a scalar of type '1', '2' or '3' whose element is at data.
void PushScalar(char type, const void* data);
// Raises 13249 unless a push of d data bytes leaves more than 10 bytes free below its data.
void CheckStackRoom(int64_t d);
// Removes the top entry; its data stays readable until the next push.
uint8_t* PopBytes();
// The entry n places below the top (0 is the top).
uint8_t* GetEntry(int32_t n);
// Removes the m entries under the top n entries, moving those down over them.
void DropStack(int32_t n, int32_t m);
// Number of entries on the stack.
int32_t StackDepth();

char TopType();
bool TopScalar();
void MustBeScalar(const uint8_t* entry);
bool BothInt();
bool BothFloat();
// A vector: a non-scalar entry with one row or one column (or one dimension).
bool EntryIsVector(const uint8_t* entry);
bool Is2Vector();
bool Is3Vector();

void PushInt(int32_t x);
void PushReal(double x);
// A complex whose imaginary part is 0 or NaN is pushed as the real part alone.
void PushComplex(cx c);
void Push2Vector(double x, double y);
void Push3Vector(double x, double y, double z);

int32_t PopInt();
double PopReal();
cx PopComplex();
void Pop2Vector(double& x, double& y);
void Pop3Vector(double& x, double& y, double& z);

void DupStack();
void OverStack();
void SwapStack();

struct Obj;
// Pops the top entry as a new expression tree: a long or real as the tidiest number node, a
// complex as re + im i (the unknown '?' when a part is NaN), a matrix as a matrix node of such
// elements (a one-dimensional entry as a column). The constant i is found through NewPredef.
Obj** PopObj();
// Whether the top entry holds an infinite or NaN number (of a matrix, any element).
bool TopHasNonFinite();
