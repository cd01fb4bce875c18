// Values of the scalar built-in functions.
#include "numeric/builtin_values.h"

#include <cerrno>
#include <cmath>

#include "core/errors.h"
#include "core/math_constants.h"
#include "core/real_to_int.h"
#include "core/special_reals.h"
#include "numeric/bessel.h"
#include "numeric/gamma.h"

namespace {

constexpr int32_t kInverseBit = 16;
constexpr int32_t kReciprocalBit = 4;
constexpr double kLog10OfE = 0.4342944819032518;

// Family indexes (id - 256 without the reciprocal bit).
enum : int32_t {
  kSin = 0,
  kCos = 1,
  kTan = 2,
  kAsin = 16,
  kAcos = 17,
  kAtan = 18,
  kSinh = 32,
  kCosh = 33,
  kTanh = 34,
  kExp = 35,
  kAsinh = 48,
  kAcosh = 49,
  kAtanh = 50,
  kLog = 51,
};

bool ValidFamily(int32_t f) {
  switch (f) {
    case kSin:
    case kCos:
    case kTan:
    case kAsin:
    case kAcos:
    case kAtan:
    case kSinh:
    case kCosh:
    case kTanh:
    case kExp:
    case kAsinh:
    case kAcosh:
    case kAtanh:
    case kLog: return true;
    default: return false;
  }
}

// Family index of an id in 256..511, or raises 13182.
int32_t FamilyOf(int32_t id) {
  int32_t f = (id - kFnFamilyBase) & ~kReciprocalBit;
  if (!ValidFamily(f)) oError(kErrNoSuchFunction);
  return f;
}

double NaturalLog(double x) {
  if (x > 0.0) return std::log(x);
  if (x == 0.0) return oNegInfinity;
  return oNAN;
}

// Beyond this x*x overflows; there sqrt(x*x +- 1) is |x| to the last bit, so ln(2|x|) is exact.
constexpr double kHugeArgument = 1e150;

// ln(x + sqrt(x^2 + 1)). For x < 0 the sum cancels (to 0 from about -1e8, giving -infinity),
// so the odd symmetry is used; the value is the same function.
double RealArsinh(double x) {
  if (x < 0.0) return -RealArsinh(-x);
  if (x > kHugeArgument) return std::log(x) + std::log(2.0);
  return std::log(x + std::sqrt(x * x + 1.0));
}

// ln(x + sqrt(x^2 - 1)); below 1 the square root or the logarithm reports a domain error and
// the caller gives NaN, so the complex retry answers. Where x*x overflows the formula would give
// +infinity on both sides.
double RealArcosh(double x) {
  if (x > kHugeArgument) return std::log(x) + std::log(2.0);
  if (x < -kHugeArgument) return oNAN;
  return std::log(x + std::sqrt(x * x - 1.0));
}

double RealMember(int32_t f, int32_t id, double x) {
  switch (f) {
    case kSin: return std::sin(x);
    case kCos: return std::cos(x);
    case kTan: return std::tan(x);
    case kAsin: return std::asin(x);
    case kAcos: return std::acos(x);
    case kAtan: {
      double r = std::atan(x);
      // Arccotangent: x is already 1/x here. Adding pi for zero, negative or NaN puts the
      // value in (0, pi].
      if (id == kFnArccot && !(x > 0.0)) r += oPi;
      return r;
    }
    case kSinh: return std::sinh(x);
    case kCosh: return std::cosh(x);
    case kTanh: return std::tanh(x);
    case kExp: return std::exp(x);
    case kAsinh: return RealArsinh(x);
    case kAcosh: return RealArcosh(x);
    case kAtanh: return 0.5 * NaturalLog((x + 1.0) * (1.0 / (1.0 - x)));
    case kLog: return NaturalLog(x);
  }
  return oNAN;
}

double RealFamily(int32_t id, double x) {
  int32_t f = FamilyOf(id);
  bool inverse = (id & kInverseBit) != 0;
  bool reciprocal = (id & kReciprocalBit) != 0;
  if (inverse && reciprocal) x = 1.0 / x;
  // Only a domain error means "no real value"; overflow (ERANGE) is the signed infinity or the 0
  // the library returns.
  errno = 0;
  double r = RealMember(f, id, x);
  if (errno == EDOM) return oNAN;
  if (reciprocal && !inverse) r = 1.0 / r;
  return r;
}

cx Times(cx a, double k) { return cx{a.re * k, a.im * k}; }
cx TimesI(cx a) { return cx{-a.im, a.re}; }
cx TimesMinusI(cx a) { return cx{a.im, -a.re}; }
constexpr cx kOne{1.0, 0.0};

cx ComplexSin(cx z) {
  return cx{std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im)};
}
cx ComplexCos(cx z) {
  return cx{std::cos(z.re) * std::cosh(z.im), -std::sin(z.re) * std::sinh(z.im)};
}
cx ComplexSinh(cx z) {
  return cx{std::sinh(z.re) * std::cos(z.im), std::cosh(z.re) * std::sin(z.im)};
}
cx ComplexCosh(cx z) {
  return cx{std::cosh(z.re) * std::cos(z.im), std::sinh(z.re) * std::sin(z.im)};
}

// The members by the formulas of the principal square root and logarithm, exactly as written:
// their branch cuts are the ones these principal values give.
cx ComplexMember(int32_t f, int32_t id, cx z) {
  switch (f) {
    case kSin: return ComplexSin(z);
    case kCos: return ComplexCos(z);
    case kTan: {
      double den = std::cos(2.0 * z.re) + std::cosh(2.0 * z.im);
      return cx{std::sin(2.0 * z.re) / den, std::sinh(2.0 * z.im) / den};
    }
    case kAsin:  // -i ln(iz + sqrt(1 - z^2))
      return TimesMinusI(cLog(cAdd(TimesI(z), cSqrt1PMXSq(z, 1))));
    case kAcos:  // -i ln(z + i sqrt(1 - z^2))
      return TimesMinusI(cLog(cAdd(z, TimesI(cSqrt1PMXSq(z, 1)))));
    case kAtan: {  // -(i/2) ln((1 + iz) / (1 - iz))
      cx iz = TimesI(z);
      cx l = cLog(cDiv(cAdd(kOne, iz), cSub(kOne, iz)));
      // Arccotangent (z is already 1/z): 2 pi on the logarithm's imaginary part adds pi to the
      // result's real part.
      if (id == kFnArccot && !(z.re >= 0.0)) l.im += 2.0 * oPi;
      return TimesMinusI(Times(l, 0.5));
    }
    case kSinh: return ComplexSinh(z);
    case kCosh: return ComplexCosh(z);
    case kTanh: return cDiv(ComplexSinh(z), ComplexCosh(z));
    case kExp: return cExp(z);
    case kAsinh: return cLog(cAdd(z, cSqrt1PMXSq(z, 0)));
    case kAcosh: return cLog(cAdd(z, cSqrt1PMXSq(z, 2)));
    case kAtanh: return Times(cLog(cDiv(cAdd(kOne, z), cSub(kOne, z))), 0.5);
    case kLog: return cLog(z);
  }
  return cx{oNAN, oNAN};
}

cx ComplexFamily(int32_t id, cx z) {
  int32_t f = FamilyOf(id);
  bool inverse = (id & kInverseBit) != 0;
  bool reciprocal = (id & kReciprocalBit) != 0;
  if (inverse && reciprocal) z = cRecip(z);
  cx r = ComplexMember(f, id, z);
  if (reciprocal && !inverse) r = cRecip(r);
  return r;
}

constexpr cx kNoValue{oNAN, oNAN};

}  // namespace

double RoundHalfEven(double x) {
  double v = x + 0.5;
  double f = std::floor(v);
  if (v != f) return f;
  // A tie: keep v when it is even. Where |v| reaches 2^31 there is no 32-bit truncation to
  // test (the design's saturating one called every such tie odd), so ties go up.
  if (!(std::fabs(v) < 2147483648.0)) return v;
  return (oRealToInt32(v) & 1) ? v - 1.0 : v;
}

double EvRealFunction(int32_t id, double x) {
  if (id >= kFnFamilyBase && id < 512) return RealFamily(id, x);
  switch (id) {
    case kFnLog10:
      if (x > 0.0) return std::log10(x);
      if (x == 0.0) return oNegInfinity;
      return oNAN;
    case kFnRe: return x;
    case kFnIm: return oIsNAN(x) ? oNAN : 0.0;
    case kFnGamma:
      if (x == std::floor(x) || oIsNAN(x)) return GammaOfInteger(x).AsReal();
      return Gamma(x);
    case kFnFloor: return std::floor(x);
    case kFnCeiling: return std::ceil(x);
    case kFnRound: return RoundHalfEven(x);
    case kFnUnitStep: return x >= 0.0 ? 1.0 : 0.0;
    case kFnDelta: return (x == 0.0 || oIsNAN(x)) ? oInfinity : 0.0;
    case kFnConj: return x;
    case kFnBesselJ: return GenBesselJ(0.0, x);
    case kFnBesselY: return GenBesselY(0.0, x);
    case kFnBesselI: return GenBesselI(0.0, x);
    case kFnBesselK: return GenBesselK(0.0, x);
    case kFnAiryAi: return AiryAi(x);
    case kFnAiryBi: return AiryBi(x);
  }
  oError(kErrNoSuchFunction);
}

cx EvComplexFunction(int32_t id, cx z) {
  if (id >= kFnFamilyBase && id < 512) return ComplexFamily(id, z);
  switch (id) {
    case kFnLog10: return Times(cLog(z), kLog10OfE);
    case kFnRe: return cx{oIsNAN(z.im) ? oNAN : z.re, 0.0};
    case kFnIm: return cx{oIsNAN(z.re) ? oNAN : z.im, 0.0};
    case kFnGamma: return cGamma(z);
    case kFnFloor:
    case kFnCeiling:
    case kFnRound:
    case kFnBesselJ:
    case kFnBesselY:
    case kFnBesselI:
    case kFnBesselK:
    case kFnAiryAi:
    case kFnAiryBi: return kNoValue;
    case kFnConj: return cx{z.re, -z.im};
  }
  oError(kErrNoSuchFunction);
}

cx EvScalarCall(int32_t id, cx arg, bool argIsComplex) {
  if (argIsComplex) return EvComplexFunction(id, arg);
  double r = EvRealFunction(id, arg.re);
  if (!oIsNAN(r)) return cx{r, 0.0};
  return EvComplexFunction(id, cx{arg.re, 0.0});
}

double RealLogToBase(double x, double base) {
  if (x == 0.0) return oNegInfinity;
  if (x > 0.0) return std::log(x) / std::log(base);
  return oNAN;
}

cx ComplexLogToBase(cx z, cx base) { return cDiv(cLog(z), cLog(base)); }

double BesselOfOrder(int32_t id, double order, double x) {
  switch (id) {
    case kFnBesselJ: return GenBesselJ(order, x);
    case kFnBesselY: return GenBesselY(order, x);
    case kFnBesselI: return GenBesselI(order, x);
    case kFnBesselK: return GenBesselK(order, x);
  }
  oError(kErrNoSuchFunction);
}
