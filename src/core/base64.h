// Decoding of the Base64 variant in which expression encodings are embedded in web pages and
// other text: the standard alphabet with "@" in place of "/", "=" as padding.
#pragma once

#include <cstdint>

struct Base64 {
  // Decodes the zero-terminated text into bytes and returns the number written. The caller
  // provides room for 3 x (strlen(text) / 4 + 1) bytes; bytes may be the text itself. Never
  // fails: a character outside the alphabet counts as 0, a trailing partial group yields the
  // whole bytes it holds, and "=" ends the data.
  static int32_t decode(const char* text, uint8_t* bytes);
};
