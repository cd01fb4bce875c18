// Values of the scalar built-in functions for a real and for a complex argument, by predefined
// function id. Neither touches the value stack; an id that is not a scalar built-in raises 13182.
#pragma once

#include <cstdint>

#include "numeric/complex.h"

enum : int16_t {
  kErrNoSuchFunction = 13182,  // an id with no scalar value (also a constant id with none)
};

// Predefined function ids evaluated here. 256 to 511 code the circular and hyperbolic families
// by bits: 32 hyperbolic, 16 inverse, 4 reciprocal, bits 0-1 the member (sine, cosine, tangent,
// exponential).
enum : int32_t {
  kFnLog10 = 32,
  kFnRe = 33,
  kFnIm = 34,
  kFnGamma = 35,
  kFnFloor = 36,
  kFnCeiling = 37,
  kFnRound = 38,
  kFnUnitStep = 40,
  kFnDelta = 41,
  kFnConj = 42,
  kFnBesselJ = 48,
  kFnBesselY = 49,
  kFnBesselI = 50,
  kFnBesselK = 51,
  kFnAiryAi = 52,
  kFnAiryBi = 53,
  kFnListFirst = 128,  // 128 to 191: functions of lists and shapes
  kFnInsert = 171,     // insertion into a list
  kFnListLast = 191,
  kFnFamilyBase = 256,
  kFnSin = 256,
  kFnCos = 257,
  kFnTan = 258,
  kFnCsc = 260,
  kFnSec = 261,
  kFnCot = 262,
  kFnArcsin = 272,
  kFnArccos = 273,
  kFnArctan = 274,
  kFnArccsc = 276,
  kFnArcsec = 277,
  kFnArccot = 278,
  kFnSinh = 288,
  kFnCosh = 289,
  kFnTanh = 290,
  kFnExp = 291,
  kFnCsch = 292,
  kFnSech = 293,
  kFnCoth = 294,
  kFnArsinh = 304,
  kFnArcosh = 305,
  kFnArtanh = 306,
  kFnLn = 307,
  kFnArcsch = 308,
  kFnArsech = 309,
  kFnArcoth = 310,
};

// The real value, or NaN when the function has no real value at x (the caller then retries in
// complex arithmetic). Overflow is a signed infinity, never NaN. Gamma of an integer-valued x
// gives the factorial's value as a double; callers that must keep an exact long use
// GammaOfInteger (numeric/gamma.h).
double EvRealFunction(int32_t id, double x);
cx EvComplexFunction(int32_t id, cx z);

// The value of a call of scalar built-in id on a calculated argument, as the function-call
// handler pushes it: a complex argument goes to EvComplexFunction; a real one to EvRealFunction,
// and where that has no real value (NaN) to EvComplexFunction at x + 0i, so ln(-1) is pi i.
// (The handler pushes Gamma of an integer-valued real as GammaOfInteger gives it, an exact long
// where it fits.)
cx EvScalarCall(int32_t id, cx arg, bool argIsComplex);

// Logarithm to a base, the subscripted form of ids 32 and 307: for a real x, -infinity at 0,
// ln x / ln base above 0, NaN below 0 or for NaN (the base is then not needed).
double RealLogToBase(double x, double base);
cx ComplexLogToBase(cx z, cx base);
// Bessel function of the given order, the subscripted form of ids 48 to 51; NaN for a complex
// argument is the caller's part.
double BesselOfOrder(int32_t id, double order, double x);

// Rounding of id 38: nearest integer, ties to the even one.
double RoundHalfEven(double x);
