// Arithmetic on the value stack.
#include "numeric/stack_arith.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "numeric/complex.h"
#include "numeric/stack_matrix.h"
#include "numeric/value_stack.h"

bool AddValue(char typeA, const uint8_t* a, char typeB, const uint8_t* b, char resultType, uint8_t* result) {
  switch (resultType) {
    case '1': {
      int32_t sum;
      if (__builtin_add_overflow(GetLongAt(a), GetLongAt(b), &sum)) return false;
      PutLongAt(result, sum);
      return true;
    }
    case '2':
      PutRealAt(result, ElementAsReal(typeA, a) + ElementAsReal(typeB, b));
      return true;
    default:
      PutComplexAt(result, cAdd(ElementAsComplex(typeA, a), ElementAsComplex(typeB, b)));
      return true;
  }
}

namespace {

char ScalarType(const uint8_t* entry) {
  char type = static_cast<char>(entry[0]);
  if (ScalarLength(type) == 0) oError(kErrBadValueType);
  return type;
}

bool IsFloatScalar(const uint8_t* e) { return EntryIsScalar(e) && (e[0] == '1' || e[0] == '2'); }

void NegateElement(char type, uint8_t* p) {
  switch (type) {
    case '1': PutLongAt(p, static_cast<int32_t>(0u - static_cast<uint32_t>(GetLongAt(p)))); break;
    case '2': PutRealAt(p, -GetRealAt(p)); break;
    default: {
      cx c = GetComplexAt(p);
      PutComplexAt(p, {-c.re, -c.im});
    }
  }
}

// Inverse of the top square matrix, refusing a singular one.
void InvertMatrixStack() {
  StackMatrix m;
  SetStackMatrix(m, 0);
  if (m.rows != m.cols) oError(kErrNotSquare);
  MakeMatrixReal();
  std::vector<int32_t> pivots;
  if (!LUDecompStack(pivots, false)) oError(kErrNotSquare);
  LUBackSubStack(pivots);
}

}  // namespace

void AddStack() {
  uint8_t* b = GetEntry(0);
  uint8_t* a = GetEntry(1);
  if (!EntryIsScalar(a) || !EntryIsScalar(b)) {
    MatrixSumStack();
    return;
  }
  char typeA = ScalarType(a);
  char typeB = ScalarType(b);
  char type = std::max(typeA, typeB);
  uint8_t result[16];
  // The sum of two longs never fails: on overflow it is redone as a real.
  if (!AddValue(typeA, a + 2, typeB, b + 2, type, result)) {
    type = '2';
    AddValue(typeA, a + 2, typeB, b + 2, type, result);
  }
  DropStack(0, 2);
  PushScalar(type, result);
}

void NegStack() {
  uint8_t* top = GetEntry(0);
  char type = ScalarType(top);
  if (EntryIsScalar(top)) {
    if (type == '1' && GetLongAt(top + 2) == INT32_MIN) {
      DropStack(0, 1);
      PushReal(2147483648.0);
      return;
    }
    NegateElement(type, top + 2);
    return;
  }
  StackMatrix m;
  SetStackMatrix(m, 0);
  if (type == '1') {
    for (int32_t k = 0; k < m.rows * m.cols; ++k) {
      if (GetLongAt(m.data + 4 * k) == INT32_MIN) {
        MakeMatrixReal();
        SetStackMatrix(m, 0);
        break;
      }
    }
  }
  for (int32_t k = 0; k < m.rows * m.cols; ++k) NegateElement(m.type, m.data + static_cast<size_t>(k) * m.elemSize);
}

void MultStack() {
  uint8_t* b = GetEntry(0);
  uint8_t* a = GetEntry(1);
  if (!EntryIsScalar(a) || !EntryIsScalar(b)) {
    CalcMatrixMultiply();
    return;
  }
  if (a[0] == '1' && b[0] == '1') {
    int64_t x = GetLongAt(a + 2);
    int64_t y = GetLongAt(b + 2);
    int64_t product = x * y;
    double d = static_cast<double>(x) * static_cast<double>(y);
    DropStack(0, 2);
    if ((x > -32768 && x < 32768 && y > -32768 && y < 32768) || (d >= -2147483648.0 && d < 2147483648.0)) {
      PushInt(static_cast<int32_t>(product));
    } else {
      PushReal(d);
    }
    return;
  }
  if (IsFloatScalar(a) && IsFloatScalar(b)) {
    double x = ElementAsReal(static_cast<char>(a[0]), a + 2);
    double y = ElementAsReal(static_cast<char>(b[0]), b + 2);
    DropStack(0, 2);
    PushReal(x * y);
    return;
  }
  cx y = PopComplex();
  cx x = PopComplex();
  PushComplex(cMult(x, y));
}

void DivStack() {
  uint8_t* b = GetEntry(0);
  uint8_t* a = GetEntry(1);
  if (BothInt()) {
    int32_t x = GetLongAt(a + 2);
    int32_t y = GetLongAt(b + 2);
    DropStack(0, 2);
    if (y == 0) {
      PushReal(x == 0 ? oNAN : (x > 0 ? oInfinity : oNegInfinity));
    } else if (x == INT32_MIN && y == -1) {
      // The one quotient of longs that does not fit a long (and traps if divided).
      PushReal(2147483648.0);
    } else if (x % y == 0) {
      PushInt(x / y);
    } else {
      PushReal(static_cast<double>(x) / static_cast<double>(y));
    }
    return;
  }
  if (IsFloatScalar(a) && IsFloatScalar(b)) {
    double x = ElementAsReal(static_cast<char>(a[0]), a + 2);
    double y = ElementAsReal(static_cast<char>(b[0]), b + 2);
    DropStack(0, 2);
    PushReal(x / y);
    return;
  }
  // With matrices this gives b^-1 a: the inverse of the divisor on the left.
  RecipStack();
  MultStack();
}

void RecipStack() {
  uint8_t* top = GetEntry(0);
  if (!EntryIsScalar(top)) {
    InvertMatrixStack();
    return;
  }
  if (ScalarType(top) == '3') {
    PushComplex(cRecip(PopComplex()));
  } else {
    PushReal(1.0 / PopReal());
  }
}

namespace {

// A real power of a long or real base: odd roots of negative bases stay real.
void RealPower(double x, double y) {
  enum { kPlus, kMinus, kComplex } sign = kPlus;
  // For a negative base, the exponent recognised as p / q in lowest terms.
  double p = 0.0;
  int32_t q = 1;
  if (!(x >= 0.0)) {
    // A base without a value (0/0) has no power either: read as a negative base, its root was
    // the complex 0 + NaN i, shown as 0, and a Taylor series lost its constant term to it.
    if (std::isnan(x) || std::isnan(y) || std::fabs(y) > 1e9) {
      PushReal(oNAN);
      return;
    }
    if (y == 0.0) {
      PushInt(1);
      return;
    }
    // Write y as p / q. 5040 = 7! makes every exponent with a denominator up to 10 (and many
    // more) recognisable. p can exceed the 32-bit range (|5040 y| up to 5.04e12), so p stays a
    // double, exact since it is a whole number below 2^53; only the remainder mod 5040 is an
    // integer.
    double n = std::floor(y + 0.5);
    if (std::fabs((n - y) / n) < 100 * oROUNDOFFERROR) {
      p = n;
      q = 1;
    } else {
      double m = std::floor(5040.0 * y + 0.5);
      if (!(std::fabs((m - 5040.0 * y) / m) < 100 * oROUNDOFFERROR)) {
        PushReal(oNAN);
        return;
      }
      int32_t g = std::gcd(oRealToInt32(std::fmod(std::fabs(m), 5040.0)), int32_t{5040});
      p = m / g;
      q = 5040 / g;
    }
    x = std::fabs(x);
    bool pOdd = std::fmod(p, 2.0) != 0.0;
    bool qOdd = (q % 2) != 0;
    sign = pOdd ? (qOdd ? kMinus : kComplex) : kPlus;
  }
  errno = 0;
  double r = std::pow(x, y);
  if (errno != 0) {
    if (errno != ERANGE || std::isnan(x) || std::isnan(y)) {
      PushReal(oNAN);
      return;
    }
    if ((x > 1.0) != (y > 0.0)) {
      PushInt(0);
      return;
    }
    r = oInfinity;
  }
  switch (sign) {
    case kPlus: PushReal(r); break;
    case kMinus: PushReal(-r); break;
    case kComplex: {
      // The principal value r e^(i pi p/q), q even and p odd. The angle is reduced exactly to
      // t pi / q with |t| < 2q before any rounding; for q = 2 it is an odd multiple of pi/2,
      // whose cosine is exactly 0 and sine exactly +-1, so (-4)^(1/2) is 2i and not 1.2e-16 + 2i.
      double t = std::fmod(p, 2.0 * q);
      if (q == 2) {
        bool up = t == 1.0 || t == -3.0;
        PushComplex({0.0, up ? r : -r});
      } else {
        double angle = t / q * std::numbers::pi;
        PushComplex({r * std::cos(angle), r * std::sin(angle)});
      }
      break;
    }
  }
}

}  // namespace

void PowStack() {
  uint8_t* exponent = GetEntry(0);
  uint8_t* base = GetEntry(1);
  if (!EntryIsScalar(exponent) || exponent[0] == '1') {
    int32_t n = PopInt();  // a matrix exponent fails here with 13238
    if (n == 0) {
      DropStack(0, 1);
      PushInt(1);  // whatever the base: 0^0 = 1, a matrix to the power 0 is 1
      return;
    }
    if (n < 0) RecipStack();
    // The magnitude as unsigned, so that -2147483648 has one: 2147483648.
    uint32_t k = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    PushInt(1);
    for (;;) {
      if (k & 1) {
        OverStack();
        MultStack();
      }
      k >>= 1;
      if (k == 0) break;
      SwapStack();
      DupStack();
      MultStack();
      SwapStack();
    }
    DropStack(1, 1);
    return;
  }
  if (!IsFloatScalar(exponent) || !IsFloatScalar(base)) {
    cx y = PopComplex();
    cx x = PopComplex();
    PushComplex(cExp(cMult(y, cLog(x))));
    return;
  }
  double y = PopReal();
  double x = PopReal();
  RealPower(x, y);
}

void SqrtStack() {
  uint8_t* top = GetEntry(0);
  if (IsFloatScalar(top)) {
    double x = PopReal();
    if (std::isnan(x)) {
      PushReal(x);
    } else if (x >= 0.0) {
      PushReal(std::sqrt(x));
    } else {
      PushComplex({0.0, std::sqrt(-x)});
    }
  } else {
    // A complex entry that is a negative real (its imaginary part a zero of either sign, as a
    // sum of conjugates leaves it) has the root the real one has, +i sqrt(-x): the exact form's
    // principal root. cSqrt's -i there made the quartic formula's roots check out numerically
    // and be, exactly, no roots.
    cx z = PopComplex();
    if (z.im == 0.0 && z.re < 0.0) PushComplex({0.0, std::sqrt(-z.re)});
    else PushComplex(cSqrt(z));
  }
  oTakeABreath();
}

void AbsStack() {
  uint8_t* top = GetEntry(0);
  if (EntryIsScalar(top)) {
    if (ScalarType(top) == '3') {
      cx c = PopComplex();
      double s = c.re * c.re + c.im * c.im;
      PushReal(std::isnan(s) ? oNAN : std::sqrt(s));
    } else {
      PushReal(std::fabs(PopReal()));
    }
    return;
  }
  int32_t dims[2];
  const bool oneByOne = EntryDims(top, dims, 2) == 2 && dims[0] == 1 && dims[1] == 1;
  if (EntryIsVector(top) && !oneByOne) {
    // The Euclidean norm: the sum of each element times its conjugate. A 1 x 1 matrix is a square
    // one first: its determinant is its element, sign and all.
    int32_t n = ElementCount(top);
    PushInt(0);
    for (int32_t k = 0; k < n; ++k) {
      StackMatrix v;
      SetEntryMatrix(v, top);
      PushScalar(v.type, v.data + static_cast<size_t>(k) * v.elemSize);
      DupStack();
      AdjointStack();
      MultStack();
      AddStack();
    }
    DropStack(1, 1);
    SqrtStack();
    return;
  }
  StackMatrix m;
  SetStackMatrix(m, 0);
  if (m.rows != m.cols) oError(kErrNotSquare);
  MakeMatrixReal();
  std::vector<int32_t> pivots;
  LUDecompStack(pivots, true);
}
