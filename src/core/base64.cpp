// Base64 decoding.
#include "core/base64.h"

#include <cstring>

namespace {
constexpr char __b64_cvt[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+@";

struct ValueTable {
  uint8_t v[256] = {};
  constexpr ValueTable() {
    for (int i = 0; i < 64; ++i) v[static_cast<uint8_t>(__b64_cvt[i])] = static_cast<uint8_t>(i);
  }
};
constexpr ValueTable kValues;
}  // namespace

int32_t Base64::decode(const char* text, uint8_t* bytes) {
  // Measured before writing: decoding in place overwrites the text behind the read position.
  size_t length = strlen(text);
  size_t in = 0;
  int32_t out = 0;
  auto value = [&](size_t i) -> uint32_t { return kValues.v[static_cast<uint8_t>(text[i])]; };
  while (in < length) {
    size_t left = length - in;
    // Read the whole group before writing any of it, so in-place decoding sees the text.
    char c3 = left > 2 ? text[in + 2] : 0;
    char c4 = left > 3 ? text[in + 3] : 0;
    uint32_t v1 = value(in);
    uint32_t v2 = left > 1 ? value(in + 1) : 0;
    uint32_t v3 = left > 2 ? value(in + 2) : 0;
    uint32_t v4 = left > 3 ? value(in + 3) : 0;
    // A lone last character holds only 6 bits: not a byte.
    if (left < 2) break;
    bytes[out++] = static_cast<uint8_t>(v1 * 4 + (v2 >> 4));
    if (left < 3 || c3 == '=') break;
    bytes[out++] = static_cast<uint8_t>((v2 * 16 + (v3 >> 2)) & 0xFF);
    if (left < 4 || c4 == '=') break;
    bytes[out++] = static_cast<uint8_t>((v3 * 64 + v4) & 0xFF);
    in += 4;
  }
  return out;
}
