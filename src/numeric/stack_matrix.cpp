// Numeric matrices on the value stack.
#include "numeric/stack_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/assertion_log.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/special_reals.h"
#include "numeric/stack_arith.h"
#include "numeric/value_stack.h"

// Does matrix arithmetic directly on value-stack entries through lightweight views that point into
// the entry instead of copying it. An operation takes views of its operands, builds its result in
// a separate heap block or by pushing scalars, then drops the operands and leaves the result on
// top. Since views and entry addresses refer to stack memory, operands have to stay in place until
// the result is complete. The LU routines work in place instead: decomposition overwrites the top
// matrix with its factors, and back substitution turns these and the recorded row exchanges into
// the inverse.
void StackMatrixBlockFree::operator()(uint8_t* block) const { _oDisposeMem(block); }

namespace {

// Elements lie row by row. In a 2 x 3 matrix of 8-byte reals, element (1, 2) is at 1 x 24 + 2 x 8
// = 40 bytes from data. In a diagonal view both steps are 0, so any (i, j) gives the address of
// the one scalar; callers test HasElement first.
uint8_t* ElementAddress(const StackMatrix& v, int32_t i, int32_t j) {
  return v.data + static_cast<size_t>(i) * v.rowStride + static_cast<size_t>(j) * v.elemSize;
}

// Whether (i, j) holds a stored element of the view (as opposed to reading as 0).
bool HasElement(const StackMatrix& v, int32_t i, int32_t j) {
  if (v.data == nullptr || i < 0 || j < 0 || i >= v.rows || j >= v.cols) return false;
  // A row stride of 0 marks a scalar standing for s x I, where just the diagonal is backed by
  // data.
  return v.rowStride != 0 || i == j;
}

// Stores the element of type srcType at src into dst as type dstType.
void StoreConverted(char dstType, uint8_t* dst, char srcType, const uint8_t* src) {
  switch (dstType) {
    // A long target reads src as a long without looking at srcType, so dstType must be at least as
    // wide as srcType.
    case '1': PutLongAt(dst, GetLongAt(src)); break;
    case '2': PutRealAt(dst, ElementAsReal(srcType, src)); break;
    default: PutComplexAt(dst, ElementAsComplex(srcType, src)); break;
  }
}

// The type codes are the characters '1' < '2' < '3' for long, real and complex, so the larger
// character is the wider type.
char WiderType(char a, char b) { return std::max(a, b); }

}  // namespace

// The view aliases the entry and owns nothing: it becomes stale once the entry is dropped or
// replaced, and writes through it change the entry itself.
void SetEntryMatrix(StackMatrix& view, uint8_t* entry) {
  view = StackMatrix{};
  view.entry = entry;
  view.type = static_cast<char>(entry[0]);
  view.elemSize = ScalarLength(view.type);
  if (EntryIsScalar(entry)) {
    view.rows = view.cols = 1;
  } else {
    int32_t dims[2];
    int32_t n = EntryDims(entry, dims, 2);
    if (n > 2) oError(kErrDimensions);
    if (n == 2 && entry[2] == 0) _oAssertionFailure(__FILE__, __LINE__, "SetStackMatrix");
    view.rows = dims[0];
    view.cols = n == 2 ? dims[1] : 1;  // a one-dimensional entry is a column
  }
  // For an ordinary matrix the stride is nonzero, which is what tells it apart from a scalar
  // spread over a diagonal.
  view.rowStride = view.elemSize * view.cols;
  view.data = entry + HeaderLength(entry);
}

void SetStackMatrix(StackMatrix& view, int32_t n) { SetEntryMatrix(view, GetEntry(n)); }

// Keeps data and type, so the scalar is not copied. With s = 5 and n = 3 the view reads 5 at
// (0,0), (1,1) and (2,2) and 0 elsewhere. The zero element size makes such a view unfit for
// PushMatrixBlock, which computes its length from it.
void SquareStackMatrix(StackMatrix& view, int32_t n) {
  view.rows = view.cols = n;
  view.elemSize = 0;
  view.rowStride = 0;
}

// The caller must keep the returned block alive while the view is in use, because the view points
// into it. A 2 x 3 matrix of 8-byte reals takes 6 + 48 = 54 bytes.
StackMatrixBlock MakeStackMatrix(StackMatrix& view, char type, int32_t rows, int32_t cols) {
  uint8_t header[6];
  SetMatrixHeader(header, type, rows, cols);
  int32_t size = ScalarLength(type);
  size_t bytes = 6 + static_cast<size_t>(rows) * cols * size;
  StackMatrixBlock block(static_cast<uint8_t*>(oAllocMem(bytes)));
  memcpy(block.get(), header, 6);
  // Elements start as 0, so an operation may leave out those it has no value for.
  memset(block.get() + 6, 0, bytes - 6);
  view = StackMatrix{rows, cols, size, size * cols, type, block.get() + 6, block.get()};
  return block;
}

// Reads the bytes from the block, so it must run before the block goes out of scope. Callers drop
// their operands first, which is possible because the result lives outside the stack.
void PushMatrixBlock(const StackMatrix& view, bool asScalar) {
  int32_t length = view.rows * view.cols * view.elemSize;
  if (asScalar && view.rows == 1 && view.cols == 1) {
    PushScalar(view.type, view.data);
  } else {
    PushBytes(view.entry, length, view.data);
  }
}

// The range test comes before the type test, so an element outside the view reads as 0 even in a
// complex matrix. Longs are widened to double.
double GetSMReal(const StackMatrix& v, int32_t i, int32_t j) {
  if (!HasElement(v, i, j)) return 0.0;
  if (v.type == '3') _oAssertionFailure(__FILE__, __LINE__, "GetSMReal");
  return ElementAsReal(v.type, ElementAddress(v, i, j));
}

cx GetSMComplex(const StackMatrix& v, int32_t i, int32_t j) {
  if (!HasElement(v, i, j)) return {0.0, 0.0};
  return ElementAsComplex(v.type, ElementAddress(v, i, j));
}

// A write outside the view is ignored, mirroring the reads that give 0 there. A complex matrix
// takes the real with imaginary part 0; a matrix of longs cannot take it and is logged.
void SetSMReal(const StackMatrix& v, int32_t i, int32_t j, double x) {
  if (!HasElement(v, i, j)) return;
  uint8_t* p = ElementAddress(v, i, j);
  if (v.type == '3') {
    PutComplexAt(p, {x, 0.0});
  } else if (v.type == '2') {
    PutRealAt(p, x);
  } else {
    _oAssertionFailure(__FILE__, __LINE__, "SetSMReal");
  }
}

void SetSMComplex(const StackMatrix& v, int32_t i, int32_t j, cx c) {
  if (!HasElement(v, i, j)) return;
  if (v.type != '3') {
    _oAssertionFailure(__FILE__, __LINE__, "SetSMComplex");
    return;
  }
  PutComplexAt(ElementAddress(v, i, j), c);
}

// The range test is on the flat row-major index, so a caller must check row and col separately
// beforehand, as IndexStack does: in a matrix with 3 columns, (0, 3) and (1, 0) are both index 3.
void PushElement(const uint8_t* entry, int32_t row, int32_t col) {
  StackMatrix v;
  SetEntryMatrix(v, const_cast<uint8_t*>(entry));
  int32_t index = col + v.cols * row;
  if (index < 0 || index >= v.rows * v.cols) {
    _oAssertionFailure(__FILE__, __LINE__, "PushElement");
    oError(kErrBadValueType);
  }
  PushScalar(v.type, v.data + static_cast<size_t>(index) * v.elemSize);
}

// Works in two passes: the first walks the scalars without popping them to find the widest type,
// the second pops and converts them. With 1 below 2.5 and a 1 x 2 target, the widest type is real
// and the result holds 1.0, 2.5.
void ScalarToMatrixStack(int32_t rows, int32_t cols) {
  uint8_t header[6];
  SetMatrixHeader(header, '1', rows, cols);  // refuses dimensions above 4096 first
  int32_t n = rows * cols;
  char type = '1';
  // The stack grows towards lower addresses, so adding an entry's length steps to the entry below
  // it.
  uint8_t* e = cStackLevel;
  for (int32_t k = 0; k < n; ++k, e += ValLength(e)) {
    if (e >= cStackEnd) GetEntry(k);  // too few entries: logged and raised there
    MustBeScalar(e);
    if (ScalarLength(static_cast<char>(e[0])) == 0) oError(kErrBadValueType);
    type = WiderType(type, static_cast<char>(e[0]));
  }
  int32_t size = ScalarLength(type);
  int64_t bytes = static_cast<int64_t>(n) * size;
  // The room has to be checked before the pops, because the elements are written straight into the
  // free space without a push.
  CheckStackRoom(bytes);
  // The matrix is assembled in the free space just below the scalars; popping them does not
  // touch it, and the final push moves it up over the place they held.
  uint8_t* area = cStackLevel - (bytes + (bytes & 1));
  // The top scalar is the last element, so the matrix is filled from its end backwards.
  for (int32_t k = n - 1; k >= 0; --k) {
    uint8_t* p = area + static_cast<size_t>(k) * size;
    switch (type) {
      case '1': PutLongAt(p, PopInt()); break;
      case '2': PutRealAt(p, PopReal()); break;
      default: PutComplexAt(p, PopComplex()); break;
    }
  }
  // The header was made with type '1' before the element type was known; its first byte is set
  // now.
  header[0] = static_cast<uint8_t>(type);
  PushBytes(header, static_cast<int32_t>(bytes), area);
  oTakeABreath();
}

// Scalars, and matrices already real or complex, are left untouched, so callers may use it without
// testing beyond their own needs. A converted matrix is a new entry, and views taken before the
// call must be set again.
void MakeMatrixReal() {
  uint8_t* top = GetEntry(0);
  if (EntryIsScalar(top) || top[0] != '1') return;
  StackMatrix m, r;
  SetEntryMatrix(m, top);
  StackMatrixBlock block = MakeStackMatrix(r, '2', m.rows, m.cols);
  for (int32_t i = 0; i < m.rows; ++i)
    for (int32_t j = 0; j < m.cols; ++j) SetSMReal(r, i, j, GetSMReal(m, i, j));
  DropStack(0, 1);
  PushMatrixBlock(r, false);
}

void TransposeStack(bool conjugate) {
  uint8_t* top = GetEntry(0);
  if (EntryIsScalar(top)) {
    if (conjugate && top[0] == '3') {
      // A scalar's value starts after its 2-byte header and is conjugated in place, since its size
      // does not change.
      uint8_t* p = top + 2;
      PutComplexAt(p, {GetComplexAt(p).re, -GetComplexAt(p).im});
    }
    return;
  }
  StackMatrix m, t;
  // A one-dimensional entry is viewed as a column, so n elements come out as a 1 x n matrix.
  SetEntryMatrix(m, top);
  StackMatrixBlock block = MakeStackMatrix(t, m.type, m.cols, m.rows);
  for (int32_t i = 0; i < m.rows; ++i) {
    for (int32_t j = 0; j < m.cols; ++j) {
      uint8_t* dst = ElementAddress(t, j, i);
      // The element is copied as raw bytes, which keeps the type and a long's exact value.
      memcpy(dst, ElementAddress(m, i, j), static_cast<size_t>(m.elemSize));
      if (conjugate && m.type == '3') PutComplexAt(dst, {GetComplexAt(dst).re, -GetComplexAt(dst).im});
    }
  }
  DropStack(0, 1);
  PushMatrixBlock(t, false);
}

void AdjointStack() { TransposeStack(true); }

void MatrixSumStack() {
  StackMatrix a, b;  // a: the top (right operand), b: the entry below (left operand)
  SetStackMatrix(a, 0);
  SetStackMatrix(b, 1);
  if (a.rows == 1 && a.cols == 1) {
    SquareStackMatrix(a, b.rows);
  } else if (b.rows == 1 && b.cols == 1) {
    SquareStackMatrix(b, a.rows);
  }
  if (a.rows != b.rows || a.cols != b.cols) oError(kErrSumSizes);
  char type = WiderType(a.type, b.type);
  if (type == '1') type = '2';  // matrix sums are never matrices of longs
  StackMatrix r;
  StackMatrixBlock block = MakeStackMatrix(r, type, a.rows, a.cols);
  for (int32_t i = 0; i < r.rows; ++i) {
    for (int32_t j = 0; j < r.cols; ++j) {
      uint8_t* dst = ElementAddress(r, i, j);
      bool inA = HasElement(a, i, j);
      bool inB = HasElement(b, i, j);
      if (inA && inB) {
        // The result of AddValue can be ignored here: it reports overflow of a long result, and
        // type is at least real.
        AddValue(b.type, ElementAddress(b, i, j), a.type, ElementAddress(a, i, j), type, dst);
      } else if (inA) {
        // Off the diagonal of a spread scalar just one operand has an element, which is converted
        // and stored without an addition. At most one of the two views is diagonal, so at least
        // one of them covers each position.
        StoreConverted(type, dst, a.type, ElementAddress(a, i, j));
      } else if (inB) {
        StoreConverted(type, dst, b.type, ElementAddress(b, i, j));
      }
    }
  }
  // The views point into both operands, so these can go only now that the sum is complete.
  DropStack(0, 2);
  PushMatrixBlock(r, false);
  oTakeABreath();
}

// Both views must be of the top two entries, in either order, because exactly those two are
// dropped at the end.
void ScalarMatrixMultiply(const StackMatrix& s, const StackMatrix& m) {
  // The product is real or complex even for two matrices of longs, so no long overflow can occur.
  char type = (s.type == '3' || m.type == '3') ? '3' : '2';
  StackMatrix r;
  StackMatrixBlock block = MakeStackMatrix(r, type, m.rows, m.cols);
  // Read once as complex whatever the type; the real branch uses just the real part.
  cx sc = GetSMComplex(s, 0, 0);
  for (int32_t i = 0; i < m.rows; ++i) {
    for (int32_t j = 0; j < m.cols; ++j) {
      if (type == '3') {
        SetSMComplex(r, i, j, cMult(GetSMComplex(m, i, j), sc));
      } else {
        SetSMReal(r, i, j, GetSMReal(m, i, j) * sc.re);
      }
    }
  }
  DropStack(0, 2);
  // A 1 x 1 product is pushed as a scalar.
  PushMatrixBlock(r, true);
}

void CalcMatrixMultiply() {
  StackMatrix a, b;  // a: the top (left factor), b: the entry below (right factor)
  SetStackMatrix(a, 0);
  SetStackMatrix(b, 1);
  // A 1 x 1 matrix counts as a scalar here too, so it multiplies a matrix of any size instead of
  // having to match its inner dimension.
  if (a.rows == 1 && a.cols == 1) {
    ScalarMatrixMultiply(a, b);
    return;
  }
  if (b.rows == 1 && b.cols == 1) {
    ScalarMatrixMultiply(b, a);
    return;
  }
  // The columns of the left factor must match the rows of the right one: 2 x 3 by 3 x 4 gives 2 x
  // 4.
  if (b.rows != a.cols) oError(kErrProductSizes);
  char type = (a.type == '3' || b.type == '3') ? '3' : '2';
  StackMatrix r;
  StackMatrixBlock block = MakeStackMatrix(r, type, a.rows, b.cols);
  for (int32_t i = 0; i < a.rows; ++i) {
    for (int32_t j = 0; j < b.cols; ++j) {
      if (type == '3') {
        cx sum = {0.0, 0.0};
        for (int32_t k = 0; k < a.cols; ++k) sum = cAdd(sum, cMult(GetSMComplex(a, i, k), GetSMComplex(b, k, j)));
        SetSMComplex(r, i, j, sum);
      } else {
        double sum = 0.0;
        for (int32_t k = 0; k < a.cols; ++k) sum += GetSMReal(a, i, k) * GetSMReal(b, k, j);
        SetSMReal(r, i, j, sum);
      }
    }
    oTakeABreath();
  }
  DropStack(0, 2);
  // A row times a column of equal length, such as 1 x 3 by 3 x 1, leaves a scalar and not a 1 x 1
  // matrix.
  PushMatrixBlock(r, true);
}

namespace {
bool IsVectorEntry(const uint8_t* e) { return !EntryIsScalar(e) && EntryIsVector(e); }

// The flat index serves rows and columns alike, since both are stored contiguously. There is no
// range check here; k must be below the element count.
void PushVectorElement(const uint8_t* e, int32_t k) {
  StackMatrix v;
  SetEntryMatrix(v, const_cast<uint8_t*>(e));
  PushScalar(v.type, v.data + static_cast<size_t>(k) * v.elemSize);
}
}  // namespace

// Accumulates with the stack's own scalar arithmetic, so longs stay exact while they fit: {1, 2}
// and {3, 4} give 0 + 3 + 8 = 11. The orientation of the vectors does not matter, and complex
// elements are not conjugated.
void DotProdStack() {
  uint8_t* b = GetEntry(0);
  uint8_t* a = GetEntry(1);
  if (!IsVectorEntry(a) || !IsVectorEntry(b) || ElementCount(a) != ElementCount(b)) oError(kErrNotVectors);
  int32_t n = ElementCount(a);
  // Entries below the top keep their addresses while values are pushed and combined above them.
  PushInt(0);
  for (int32_t k = 0; k < n; ++k) {
    // The left operand's element is pushed last because MultStack takes its left factor from the
    // top.
    PushVectorElement(b, k);
    PushVectorElement(a, k);
    MultStack();
    AddStack();
  }
  // The sum is on top, so the two vectors are the entries one and two places below it.
  DropStack(1, 2);
}

// Takes entry addresses instead of stack positions, because its own pushes shift the positions. It
// leaves one scalar: with left {1, 2}, right {3, 4}, i = 0 and j = 1 that is 1 x 4 - 2 x 3 = -2.
// The subtraction is done as a negation followed by an addition.
void Cofactor2(const uint8_t* right, const uint8_t* left, int32_t i, int32_t j) {
  PushVectorElement(left, i);
  PushVectorElement(right, j);
  MultStack();
  PushVectorElement(left, j);
  PushVectorElement(right, i);
  MultStack();
  NegStack();
  AddStack();
}

void CrossProdStack() {
  uint8_t* b = GetEntry(0);
  uint8_t* a = GetEntry(1);
  // A left operand that is not a vector gives n = 0, which the size test below rejects.
  int32_t n = IsVectorEntry(a) ? ElementCount(a) : 0;
  if (!IsVectorEntry(b) || ElementCount(b) != n || (n != 2 && n != 3)) oError(kErrCrossVectors);
  if (n == 2) {
    // Two-element vectors give a single scalar, not a vector.
    Cofactor2(b, a, 0, 1);
  } else {
    StackMatrix bv;
    SetEntryMatrix(bv, b);
    // The result takes its orientation from the right operand.
    bool column = bv.cols == 1;
    // The components are pushed first to last, leaving the third on top as ScalarToMatrixStack
    // expects. For {1, 0, 0} and {0, 1, 0} they are 0, 0 and 1.
    Cofactor2(b, a, 1, 2);
    Cofactor2(b, a, 2, 0);
    Cofactor2(b, a, 0, 1);
    if (column) {
      ScalarToMatrixStack(3, 1);
    } else {
      ScalarToMatrixStack(1, 3);
    }
  }
  DropStack(1, 2);
}

void IndexInterp(int32_t& i, int32_t& j, bool& single) {
  uint8_t* top = GetEntry(0);
  if (EntryIsScalar(top)) {
    // PopInt removes the scalar index itself, whereas a pair stays on the stack until the
    // DropStack at the end. The pair {2, 3} becomes i = 1, j = 2.
    i = PopInt() - MatStart;
    j = 0;
    single = true;
    return;
  }
  if (ElementCount(top) != 2) oError(kErrBadIndex);
  PushVectorElement(top, 0);
  i = PopInt() - MatStart;
  PushVectorElement(top, 1);
  j = PopInt() - MatStart;
  single = false;
  DropStack(0, 1);
}

void IndexStack() {
  int32_t i, j;
  bool single;
  // The index is popped first, so the entry it applies to is then on top.
  IndexInterp(i, j, single);
  uint8_t* base = GetEntry(0);
  if (EntryIsScalar(base)) {
    if (!single && i == j) return;  // the scalar itself
    bool noValue = false;
    if (!single) {
      // The value must be read before the drop below, after which base no longer refers to a live
      // entry.
      cx s = ElementAsComplex(static_cast<char>(base[0]), base + 2);
      noValue = std::isnan(s.re) || std::isnan(s.im);
    }
    DropStack(0, 1);
    if (single || noValue) {
      PushReal(oNAN);
    } else {
      PushInt(0);
    }
    return;
  }
  StackMatrix m;
  SetEntryMatrix(m, base);
  bool isVector = m.rows == 1 || m.cols == 1;
  if (!single) {
    if (i < 0 || j < 0 || i >= m.rows || j >= m.cols) {
      DropStack(0, 1);
      PushReal(oNAN);
      return;
    }
    PushElement(base, i, j);
  } else if (!isVector) {
    // One index into a true matrix selects a whole row, pushed as a 1 x cols matrix of the same
    // type.
    if (i < 0 || i >= m.rows) {
      DropStack(0, 1);
      PushReal(oNAN);
      return;
    }
    uint8_t header[6];
    SetMatrixHeader(header, m.type, 1, m.cols);
    PushBytes(header, m.rowStride, m.data + static_cast<size_t>(i) * m.rowStride);
  } else {
    if (i < 0 || i >= m.rows * m.cols) {
      DropStack(0, 1);
      PushReal(oNAN);
      return;
    }
    PushVectorElement(base, i);
  }
  // The selected part was pushed above the matrix, so the matrix is now one place below the top.
  DropStack(1, 1);
}

namespace {

// The arithmetic of the decomposition for real and complex elements.
inline double Mul(double a, double b) { return a * b; }
inline cx Mul(cx a, cx b) { return cMult(a, b); }
inline double Sub(double a, double b) { return a - b; }
inline cx Sub(cx a, cx b) { return cSub(a, b); }
inline double Recip(double a) { return 1.0 / a; }
inline cx Recip(cx a) { return cRecip(a); }
inline double Div(double a, double b) { return a / b; }
inline cx Div(cx a, cx b) { return cDiv(a, b); }
inline double Magnitude(double a) { return std::fabs(a); }
inline double Magnitude(cx a) { return cAbs(a); }
inline bool IsZero(double a) { return a == 0.0; }
inline bool IsZero(cx a) { return a.re == 0.0 && a.im == 0.0; }
template <class T>
T One();
template <>
double One<double>() { return 1.0; }
template <>
cx One<cx>() { return {1.0, 0.0}; }
template <class T>
T Zero();
template <>
double Zero<double>() { return 0.0; }
template <>
cx Zero<cx>() { return {0.0, 0.0}; }

// Row-major n x n elements at a 2-byte aligned address.
template <class T>
struct Elements {
  uint8_t* data;
  int32_t n;
  uint8_t* At(int32_t i, int32_t j) const { return data + (static_cast<size_t>(i) * n + j) * sizeof(T); }
  // Elements are copied with memcpy because the address may not be aligned for a double.
  T Get(int32_t i, int32_t j) const {
    T v;
    memcpy(&v, At(i, j), sizeof v);
    return v;
  }
  void Set(int32_t i, int32_t j, T v) const { memcpy(At(i, j), &v, sizeof v); }
};

// Crout's method with partial pivoting, weighted by each row's largest element. Returns false
// when a pivot is exactly 0: the matrix is singular, and dividing by that pivot would only
// produce infinities, so the column below it is left as it is.
template <class T>
bool Decompose(Elements<T> a, std::vector<int32_t>& pivots, bool& oddExchanges) {
  int32_t n = a.n;
  // Holds the largest magnitude of each row, taken before elimination changes the elements.
  std::vector<double> scale(static_cast<size_t>(n), 0.0);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) scale[i] = std::max(scale[i], Magnitude(a.Get(i, j)));
  pivots.assign(static_cast<size_t>(n), 0);
  oddExchanges = false;
  bool regular = true;
  for (int32_t j = 0; j < n; ++j) {
    // Above the diagonal the column becomes part of the upper factor; the rows from the diagonal
    // down are reduced next and supply the pivot candidates.
    for (int32_t i = 0; i < j; ++i) {
      T sum = a.Get(i, j);
      for (int32_t k = 0; k < i; ++k) sum = Sub(sum, Mul(a.Get(i, k), a.Get(k, j)));
      a.Set(i, j, sum);
    }
    double best = 0.0;
    int32_t p = j;
    for (int32_t i = j; i < n; ++i) {
      T sum = a.Get(i, j);
      for (int32_t k = 0; k < j; ++k) sum = Sub(sum, Mul(a.Get(i, k), a.Get(k, j)));
      a.Set(i, j, sum);
      double candidate = Magnitude(sum) * scale[i];
      // On equal candidates the later row wins.
      if (candidate >= best) {
        best = candidate;
        p = i;
      }
    }
    if (p != j) {
      // Whole rows are exchanged, including the multipliers already stored to the left, so the
      // factors stay consistent with the new row order.
      for (int32_t k = 0; k < n; ++k) {
        T t = a.Get(p, k);
        a.Set(p, k, a.Get(j, k));
        a.Set(j, k, t);
      }
      oddExchanges = !oddExchanges;
      // Row j's scale moves with its row to p. The slot of row j needs no update, as later columns
      // look just at rows further down.
      scale[p] = scale[j];
    }
    // Records the row exchanged with j at this step, not a final permutation; BackSubstitute has
    // to replay the exchanges in the same order.
    pivots[j] = p;
    T pivot = a.Get(j, j);
    if (IsZero(pivot)) {
      regular = false;
    } else {
      T r = Recip(pivot);
      // Multipliers are stored below the diagonal. The lower factor's own diagonal is 1 and is not
      // stored, leaving the diagonal to the upper factor.
      for (int32_t i = j + 1; i < n; ++i) a.Set(i, j, Mul(a.Get(i, j), r));
    }
    oTakeABreath();
  }
  return regular;
}

template <class T>
void PushDeterminant(Elements<T> a, bool regular, bool oddExchanges) {
  // Each row exchange flips the sign. {{1, 2}, {3, 4}} exchanges its rows once and has pivots 3
  // and 2/3, so the determinant is -(3 x 2/3) = -2, up to rounding.
  T det = oddExchanges ? Sub(Zero<T>(), One<T>()) : One<T>();
  if (!regular) det = Zero<T>();
  for (int32_t i = 0; regular && i < a.n; ++i) det = Mul(det, a.Get(i, i));
  // The elements of a lie in the entry dropped here, so the product has to be finished first.
  DropStack(0, 1);
  if constexpr (sizeof(T) == sizeof(cx)) {
    PushComplex(det);
  } else {
    PushReal(det);
  }
}

// Solves for the inverse one column at a time, reading a and overwriting b, which therefore must
// not share storage. The pivots must be nonzero, since the second sweep divides by them.
template <class T>
void BackSubstitute(Elements<T> a, Elements<T> b, const std::vector<int32_t>& pivots) {
  int32_t n = a.n;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) b.Set(i, j, i == j ? One<T>() : Zero<T>());
  for (int32_t c = 0; c < n; ++c) {
    for (int32_t i = 0; i < n; ++i) {
      // The recorded exchange is applied to the column as the forward sweep reaches row i, and no
      // division follows because the lower factor has a unit diagonal.
      int32_t p = pivots[i];
      T t = b.Get(p, c);
      b.Set(p, c, b.Get(i, c));
      T sum = t;
      for (int32_t k = 0; k < i; ++k) sum = Sub(sum, Mul(a.Get(i, k), b.Get(k, c)));
      b.Set(i, c, sum);
    }
    // Solves from the last row up. For {{1, 2}, {3, 4}} the first column is (0, 1) after the
    // forward sweep, then 1 / (2/3) = 1.5 and (0 - 4 x 1.5) / 3 = -2.
    for (int32_t i = n - 1; i >= 0; --i) {
      T sum = b.Get(i, c);
      for (int32_t k = i + 1; k < n; ++k) sum = Sub(sum, Mul(a.Get(i, k), b.Get(k, c)));
      b.Set(i, c, Div(sum, a.Get(i, i)));
    }
    oTakeABreath();
  }
}

}  // namespace

bool LUDecompStack(std::vector<int32_t>& pivots, bool determinant) {
  StackMatrix m;
  SetStackMatrix(m, 0);
  if (m.rows != m.cols) oError(kErrNotSquare);
  if (m.type == '1') {
    // The factors are fractions in general, so longs cannot hold them. The conversion pushes a new
    // entry, hence the view is set again.
    MakeMatrixReal();
    SetStackMatrix(m, 0);
  }
  bool odd = false;
  bool regular;
  if (m.type == '3') {
    Elements<cx> a{m.data, m.rows};
    regular = Decompose(a, pivots, odd);
    if (determinant) PushDeterminant(a, regular, odd);
  } else {
    Elements<double> a{m.data, m.rows};
    regular = Decompose(a, pivots, odd);
    if (determinant) PushDeterminant(a, regular, odd);
  }
  return regular;
}

// Expects the factors that LUDecompStack leaves without the determinant option, and a true result
// from it. The duplicate merely supplies an entry of the right type and size; its elements are
// overwritten with the identity before solving.
void LUBackSubStack(const std::vector<int32_t>& pivots) {
  DupStack();
  StackMatrix copy, lu;
  SetStackMatrix(copy, 0);
  SetStackMatrix(lu, 1);
  if (static_cast<int32_t>(pivots.size()) != lu.rows) {
    _oAssertionFailure(__FILE__, __LINE__, "LUBackSubStack");
    oError(kErrNotSquare);
  }
  if (lu.type == '3') {
    BackSubstitute(Elements<cx>{lu.data, lu.rows}, Elements<cx>{copy.data, copy.rows}, pivots);
  } else {
    BackSubstitute(Elements<double>{lu.data, lu.rows}, Elements<double>{copy.data, copy.rows}, pivots);
  }
  // Removes the factors from below and leaves the inverse on top.
  DropStack(1, 1);
}
