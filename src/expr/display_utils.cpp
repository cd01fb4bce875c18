// Digits of a range and complex colouring.
#include "expr/display_utils.h"

#include <algorithm>
#include <cmath>

#include "expr/leaves.h"

// The ratio's binary exponent e sets the digits: step 0.01 over 0 to 1 gives r = 0.64 * 2^-6, so 7
// * 77 = 539, shifted right by 8, is 2.
int32_t NDigits(double step, double a, double b) {
  double r = step / (std::fabs(a) + std::fabs(b));
  // Stands when r is zero, infinite or NaN (a and b both 0): -2 * 77 >> 8 is -1, which the clamp
  // lifts to 1 digit.
  int32_t e = 3;
  if (std::isfinite(r) && r != 0) std::frexp(r, &e);
  // 77/256 approximates log10 2: decimal digits of the binary exponent.
  int32_t digits = ((1 - e) * 77) >> 8;
  return std::clamp<int32_t>(digits, 1, oREALDIGITS);
}

namespace {
// A colour ratio that is not a number (0/0 at the origin) counts as 0.
double Ratio(double num, double den) {
  double r = num / den;
  return std::isnan(r) ? 0.0 : r;
}
uint8_t Byte(double v) {
  // std::clamp would pass a NaN through, and converting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0, 255.0));
}
}  // namespace

// The lines y = re and y = -re cut the plane into sectors, and neighbouring formulas meet at the
// borders. The origin gives green 255, blue 127.
void SetComplexColoring(double re, double im, uint8_t rgb[3], bool alt) {
  uint8_t& red = rgb[0];
  uint8_t& green = rgb[1];
  uint8_t& blue = rgb[2];
  red = green = blue = 0;
  double y = 0.6 * im;
  if (y <= 0) {
    if (re > -y) {
      double q = Ratio(y, re);
      // alt dims the colours around the positive real axis: re = 1, im = 0 gives red and green 204
      // instead of 255.
      if (alt) {
        green = Byte((4 - q) * 51);
        red = Byte((q + 1) * 204);
      } else {
        green = 255;
        red = Byte((q + 1) * 255);
      }
    } else if (y <= re) {
      green = 255;
      blue = Byte((Ratio(re, y) + 1) * 127.5);
    } else {
      blue = 255;
      green = Byte(Ratio(y, re) * 255);
    }
  } else if (y < re) {
    double q = Ratio(y, re);
    if (alt) {
      red = Byte((q + 4) * 51);
      green = Byte((1 - q) * 204);
    } else {
      red = 255;
      green = Byte((1 - q) * 255);
    }
  } else if (y < -re) {
    blue = 255;
    red = Byte(-Ratio(y, re) * 255);
  } else {
    red = 255;
    blue = Byte((1 - Ratio(re, y)) * 127.5);
  }
}
