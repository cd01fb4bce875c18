// Special real values: the infinities, the program's NaN, the real tolerance, and tests that look
// only at bit patterns so they behave the same under any floating-point mode.
#pragma once

#include <bit>
#include <cstdint>

inline constexpr double oInfinity = std::bit_cast<double>(uint64_t{0x7FF0000000000000});
inline constexpr double oNegInfinity = std::bit_cast<double>(uint64_t{0xFFF0000000000000});
// Quiet NaN: sign bit clear, exponent and every mantissa bit set.
inline constexpr double oNAN = std::bit_cast<double>(uint64_t{0x7FFFFFFFFFFFFFFF});
// Relative tolerance of real comparisons throughout the program.
inline constexpr double oROUNDOFFERROR = 1e-13;
inline constexpr double oMINREAL = 2.2250738585072014e-308;
inline constexpr double oMAXREAL = 1.7976931348623157e+308;

namespace special_reals_detail {
inline constexpr uint64_t kExponent = 0x7FF0000000000000;
inline constexpr uint64_t kQuietBit = 0x0008000000000000;
inline constexpr uint64_t kMantissa = 0x000FFFFFFFFFFFFF;
}  // namespace special_reals_detail

constexpr bool oIsWicked(double x) {
  using namespace special_reals_detail;
  return (std::bit_cast<uint64_t>(x) & kExponent) == kExponent;
}
constexpr bool oIsNAN(double x) {
  using namespace special_reals_detail;
  uint64_t b = std::bit_cast<uint64_t>(x);
  return (b & kExponent) == kExponent && (b & kQuietBit) != 0;
}
constexpr bool oIsInfinity(double x) {
  using namespace special_reals_detail;
  uint64_t b = std::bit_cast<uint64_t>(x);
  return (b & kExponent) == kExponent && (b & kMantissa) == 0;
}

// Widen a bound by one relative tolerance step, so that an end value reached through
// accumulated steps still counts as inside a range. NaN and infinities become oMINREAL.
void oNextHigherReal(double& x);
void oNextLowerReal(double& x);

// Start-up: the values above are compile-time constants, so there is nothing to store.
void mInitMath();
