// The value stack of numeric evaluation.
#include "numeric/value_stack.h"

#include <cmath>
#include <cstddef>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"

// Moves operands and results of numeric evaluation through one fixed block, described by three
// shared pointers: its start, its end and the current top. InitNumStack must run before the first
// push. Pushes funnel into PushBytes or PushCopyOf, which check the room and then lower the level;
// pops raise it again through PopBytes. No index of entries is kept, so reaching a deeper one
// means walking from the top and working out lengths from the headers. A wrong header therefore
// misplaces whatever lies beneath it.
uint8_t* cStack = nullptr;
uint8_t* cStackEnd = nullptr;
uint8_t* cStackLevel = nullptr;

namespace {

// Headers longer than two dimensions are never written; reading stops after this many pairs so
// that a damaged header cannot send a reader past its entry.
constexpr int32_t kMaxDimPairs = 8;

// Logs before raising, for a stack that is not in the state a caller relies on. __LINE__ is this
// function's own, so the text is what tells callers apart.
[[noreturn]] void StackProgramError(const char* text) {
  _oAssertionFailure(__FILE__, __LINE__, text);
  oError(kErrBadValueType);
}


// The entry below p, walking k entries; may end exactly at the bottom of the stack.
uint8_t* SkipEntries(uint8_t* p, int32_t k, const char* who) {
  for (int32_t i = 0; i < k; ++i) {
    // Checked before ValLength reads the header, since at cStackEnd there is no entry left to
    // read.
    if (p >= cStackEnd) StackProgramError(who);
    p += ValLength(p);
  }
  if (p > cStackEnd) StackProgramError(who);
  return p;
}

uint8_t* TopEntry(const char* who) {
  if (cStackLevel == nullptr || cStackLevel >= cStackEnd) StackProgramError(who);
  return cStackLevel;
}

int32_t RoundEven(int64_t n) { return static_cast<int32_t>(n + (n & 1)); }

}  // namespace

// The margin of 10 covers what d leaves out: a header of up to 6 bytes and one byte of padding. A
// real (d = 8) needs at least 19 free bytes.
void CheckStackRoom(int64_t d) {
  if (static_cast<int64_t>(cStackLevel - cStack) <= d + 10) oError(kErrStackFull);
}

void PushScalar(char type, const void* data) {
  const uint8_t header[2] = {static_cast<uint8_t>(type), 0};
  PushBytes(header, ScalarLength(type), data);
}

void InitNumStack() {
  // A repeated call keeps the block and the entries already on it.
  if (cStack != nullptr) return;
  cStack = static_cast<uint8_t*>(oAllocMem(kNumStackSize));
  cStackEnd = cStack + kNumStackSize;
  cStackLevel = cStackEnd;
}

void FreeNumStack() {
  _oDisposeMem(cStack);
  cStack = cStackEnd = cStackLevel = nullptr;
}

// A dimension d is written as the pair (1 + d mod 255, 1 + d div 255): neither byte is 0, so a
// dimension of 256 or 512 can no longer end the dimension list early.
void EncodeDim(int32_t d, uint8_t* pair) {
  if (d < 0 || d > kMaxMatrixDim) oError(kErrDimensions);
  // 256 becomes (2, 2), since 256 = 1 * 255 + 1, and 0 becomes (1, 1). The largest dimension,
  // 4096, becomes (17, 17), so both values fit a byte.
  pair[0] = static_cast<uint8_t>(1 + d % 255);
  pair[1] = static_cast<uint8_t>(1 + d / 255);
}

int32_t DecodeDim(const uint8_t* pair) {
  int32_t lo = pair[0] ? pair[0] - 1 : 0;
  int32_t hi = pair[1] ? pair[1] - 1 : 0;
  return hi * 255 + lo;
}

// A 1 by 3 matrix gets the bytes type, 2, 1, 4, 1, 0.
void SetMatrixHeader(uint8_t* header, char type, int32_t rows, int32_t cols) {
  header[0] = static_cast<uint8_t>(type);
  EncodeDim(rows, header + 1);
  EncodeDim(cols, header + 3);
  header[MATRIXEND] = 0;
}

int32_t EntryDims(const uint8_t* entry, int32_t* dims, int32_t maxDims) {
  int32_t n = 0;
  for (int32_t i = 1; entry[i] != 0 && n < kMaxDimPairs; i += 2, ++n) {
    // Counting goes on past maxDims without storing, so a caller with a small array still learns
    // the true number of dimensions.
    if (n < maxDims) dims[n] = DecodeDim(entry + i);
  }
  return n;
}

// Counts the type byte, the pairs and the closing 0, rounded up to even: 2 for a scalar, 4 for one
// dimension, 6 for two.
int32_t HeaderLength(const uint8_t* entry) {
  int32_t i = 1;
  for (int32_t n = 0; entry[i] != 0 && n < kMaxDimPairs; ++n) i += 2;
  return RoundEven(i + 1);
}

int32_t ElementCount(const uint8_t* entry) {
  int32_t dims[kMaxDimPairs];
  int32_t n = EntryDims(entry, dims, kMaxDimPairs);
  int64_t count = 1;
  for (int32_t i = 0; i < n; ++i) {
    count *= dims[i];
    // Capping inside the loop keeps the 64-bit product from overflowing and lets ValLength
    // multiply by 16 within 32 bits. A scalar has no dimensions and keeps the count 1.
    if (count > kNumStackSize) return kNumStackSize;  // more than the block could ever hold
  }
  return static_cast<int32_t>(count);
}

int32_t ScalarLength(char type) {
  switch (type) {
    case '1': return 4;
    case '2': return 8;
    case '3': return 16;
    default: return 0;
  }
}

int32_t ValLength(const uint8_t* entry) {
  int64_t data = static_cast<int64_t>(ElementCount(entry)) * ScalarLength(static_cast<char>(entry[0]));
  return HeaderLength(entry) + RoundEven(data);
}

double ElementAsReal(char type, const uint8_t* p) {
  switch (type) {
    case '1': return GetLongAt(p);
    case '2': return GetRealAt(p);
    case '3': return GetComplexAt(p).re;
    default: return oNAN;
  }
}

cx ElementAsComplex(char type, const uint8_t* p) {
  if (type == '3') return GetComplexAt(p);
  return {ElementAsReal(type, p), 0.0};
}

uint8_t* PushBytes(const uint8_t* header, int32_t length, const void* data) {
  if (length < 0) StackProgramError("PushBytes");
  uint8_t head[6];
  int32_t headLength = header[1] != 0 ? 6 : 2;
  // The header is saved first because it may itself lie in the stack area that the data is about
  // to overwrite.
  memcpy(head, header, headLength);
  CheckStackRoom(length);
  int32_t padded = RoundEven(length);
  uint8_t* newData = cStackLevel - padded;
  // memmove, because the source may be a just-popped entry that overlaps the new place. The header
  // is written only afterwards, as it could land on source bytes not yet copied.
  if (data != nullptr) memmove(newData, data, length);
  if (padded != length) newData[length] = 0;
  cStackLevel = newData - headLength;
  memcpy(cStackLevel, head, headLength);
  return newData;
}

uint8_t* PopBytes() {
  uint8_t* top = TopEntry("PopBytes Overflow");
  int32_t length = ValLength(top);
  if (top + length > cStackEnd) StackProgramError("PopBytes Overflow");
  // Only the level moves; the bytes stay, which is why callers can still read the returned data
  // until something is pushed.
  cStackLevel = top + length;
  return top + HeaderLength(top);
}

uint8_t* GetEntry(int32_t n) {
  uint8_t* p = SkipEntries(cStackLevel, n, "GetEntry");
  if (p >= cStackEnd) StackProgramError("GetEntry");
  return p;
}

void DropStack(int32_t n, int32_t m) {
  uint8_t* under = SkipEntries(cStackLevel, n, "DropStack");
  uint8_t* below = SkipEntries(under, m, "DropStack");
  ptrdiff_t keep = under - cStackLevel;
  ptrdiff_t drop = below - under;
  // Both lengths are measured before anything moves. With an integer (6 bytes) over a real (10
  // bytes) and n = m = 1, the integer shifts up by 10. The ranges overlap when more is kept than
  // dropped, hence memmove.
  memmove(cStackLevel + drop, cStackLevel, static_cast<size_t>(keep));
  cStackLevel += drop;
}

int32_t StackDepth() {
  int32_t n = 0;
  for (uint8_t* p = cStackLevel; p != nullptr && p < cStackEnd; p += ValLength(p)) ++n;
  return n;
}

// An empty or unallocated stack gives 0 here, whereas TopScalar raises an error.
char TopType() {
  if (cStackLevel == nullptr || cStackLevel >= cStackEnd) return 0;
  return static_cast<char>(cStackLevel[0]);
}

bool TopScalar() { return EntryIsScalar(TopEntry("TopScalar")); }

void MustBeScalar(const uint8_t* entry) {
  if (!EntryIsScalar(entry)) oError(kErrNotScalar);
}

bool BothInt() {
  uint8_t* b = GetEntry(0);
  uint8_t* a = GetEntry(1);
  return EntryIsScalar(a) && EntryIsScalar(b) && a[0] == '1' && b[0] == '1';
}

// Integers count too, so this also holds whenever BothInt does; a caller wanting integer
// arithmetic has to ask BothInt first.
bool BothFloat() {
  uint8_t* b = GetEntry(0);
  uint8_t* a = GetEntry(1);
  auto isFloat = [](const uint8_t* e) { return EntryIsScalar(e) && (e[0] == '1' || e[0] == '2'); };
  return isFloat(a) && isFloat(b);
}

bool EntryIsVector(const uint8_t* entry) {
  int32_t dims[2];
  int32_t n = EntryDims(entry, dims, 2);
  if (n == 1) return true;
  return n == 2 && (dims[0] == 1 || dims[1] == 1);
}

namespace {
bool TopIsVectorOf(int32_t length) {
  uint8_t* top = TopEntry("IsVector");
  return !EntryIsScalar(top) && EntryIsVector(top) && ElementCount(top) == length;
}
}  // namespace

bool Is2Vector() { return TopIsVectorOf(2); }
bool Is3Vector() { return TopIsVectorOf(3); }

void PushInt(int32_t x) {
  const uint8_t header[2] = {'1', 0};
  PushBytes(header, 4, &x);
}

void PushReal(double x) {
  const uint8_t header[2] = {'2', 0};
  PushBytes(header, 8, &x);
}

void PushComplex(cx c) {
  // A NaN fails both comparisons and so takes the real path; a test for im != 0 would let it
  // through.
  if (!(c.im > 0.0 || c.im < 0.0)) {
    PushReal(c.re);
    return;
  }
  const uint8_t header[2] = {'3', 0};
  PushBytes(header, 16, &c);
}

void Push2Vector(double x, double y) {
  uint8_t header[6];
  SetMatrixHeader(header, '2', 1, 2);
  const double v[2] = {x, y};
  PushBytes(header, sizeof v, v);
}

void Push3Vector(double x, double y, double z) {
  uint8_t header[6];
  SetMatrixHeader(header, '2', 1, 3);
  const double v[3] = {x, y, z};
  PushBytes(header, sizeof v, v);
}

namespace {
// floor(x + 0.5) when it lies in [-2147483647, 2147483647), else the error code.
int32_t RoundToLong(double x, int16_t code) {
  // Halves go upward: 2.5 gives 3 and -2.5 gives -2.
  double r = std::floor(x + 0.5);
  // Written as a negated range test so that NaN, which fails both comparisons, also raises the
  // code.
  if (!(r >= -2147483647.0 && r < 2147483647.0)) oError(code);
  return oRealToInt32(r);
}
}  // namespace

int32_t PopInt() {
  uint8_t* top = TopEntry("PopBytes Overflow");
  // A matrix raises here, before the pop, and stays on the stack. A range error comes after the
  // pop, when the entry is already gone.
  MustBeScalar(top);
  char type = static_cast<char>(top[0]);
  if (type != '1' && type != '2' && type != '3') StackProgramError("PopInt");
  uint8_t* data = PopBytes();
  switch (type) {
    case '1': return GetLongAt(data);
    case '2': return RoundToLong(GetRealAt(data), kErrIntRange);
    // The imaginary part is ignored, unlike in PopReal, which yields NaN when it is not
    // negligible.
    default: return RoundToLong(GetComplexAt(data).re, kErrCannotEvaluate);
  }
}

double PopReal() {
  uint8_t* top = TopEntry("PopBytes Overflow");
  MustBeScalar(top);
  char type = static_cast<char>(top[0]);
  if (type != '1' && type != '2' && type != '3') oError(kErrCannotEvaluate);
  uint8_t* data = PopBytes();
  if (type != '3') return ElementAsReal(type, data);
  cx c = GetComplexAt(data);
  return cImNegligible(c.re, c.im) ? c.re : oNAN;
}

cx PopComplex() {
  uint8_t* top = TopEntry("PopBytes Overflow");
  MustBeScalar(top);
  char type = static_cast<char>(top[0]);
  if (type != '1' && type != '2' && type != '3') StackProgramError("PopComplex");
  return ElementAsComplex(type, PopBytes());
}

namespace {
// Accepts a row or a column of the given length with any of the three element types. A complex
// element with a non-negligible imaginary part turns into NaN by itself, leaving the others
// usable.
void PopVector(double* out, int32_t length, int16_t code) {
  uint8_t* top = TopEntry("PopBytes Overflow");
  if (TopIsVectorOf(length)) {
    char type = static_cast<char>(top[0]);
    int32_t size = ScalarLength(type);
    if (size == 0) oError(kErrBadValueType);
    uint8_t* data = PopBytes();
    for (int32_t k = 0; k < length; ++k) {
      const uint8_t* p = data + k * size;
      if (type == '3') {
        cx c = GetComplexAt(p);
        out[k] = cImNegligible(c.re, c.im) ? c.re : oNAN;
      } else {
        out[k] = ElementAsReal(type, p);
      }
    }
    return;
  }
  if (!EntryIsScalar(top)) oError(code);
  // A scalar with no value counts as a vector with no value.
  double x = PopReal();
  // PopReal has already removed the scalar, so an ordinary number such as 5 raises the code with
  // the entry gone.
  if (!std::isnan(x)) oError(code);
  for (int32_t k = 0; k < length; ++k) out[k] = oNAN;
}
}  // namespace

void Pop2Vector(double& x, double& y) {
  double v[2];
  PopVector(v, 2, kErrNot2Vector);
  x = v[0];
  y = v[1];
}

void Pop3Vector(double& x, double& y, double& z) {
  double v[3];
  PopVector(v, 3, kErrNot3Vector);
  x = v[0];
  y = v[1];
  z = v[2];
}

namespace {
void PushCopyOf(const uint8_t* entry) {
  int32_t length = ValLength(entry);
  CheckStackRoom(length - HeaderLength(entry));
  // The copy lands wholly below the current top, so it cannot overlap its source.
  memcpy(cStackLevel - length, entry, static_cast<size_t>(length));
  cStackLevel -= length;
}
}  // namespace

void DupStack() { PushCopyOf(TopEntry("DupStack")); }

void OverStack() { PushCopyOf(GetEntry(1)); }

// With a under b, OverStack gives a, b, a; dropping the one entry under the top two leaves b, a.
// It needs room for a second copy of a for a moment, so it can fail on a nearly full stack.
void SwapStack() {
  OverStack();
  DropStack(2, 1);
}
