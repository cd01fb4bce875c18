// Strings of pseudo-random digits.
#include "core/random_digits.h"

#include <cstdlib>

// Draws characters one by one from the C library's shared rand() sequence, so each one advances it
// for other callers too.
std::string random_number(int32_t range, int32_t count) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  if (range < 1) range = 1;
  if (range > 36) range = 36;
  std::string s;
  if (count < 1) return s;
  s.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) s += digits[rand() % range];
  return s;
}
