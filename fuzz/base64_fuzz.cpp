// Base64 decoding of any text, into a separate buffer and in place: both must give the same
// bytes and stay within the room the decoder promises.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // the decoder reads up to the first NUL
  std::vector<uint8_t> out(3 * (text.size() / 4 + 1));
  const int32_t n = Base64::decode(text.c_str(), out.data());
  if (n < 0 || static_cast<size_t>(n) > out.size()) std::abort();
  std::vector<char> inPlace(text.begin(), text.end());
  inPlace.push_back(0);
  const int32_t m = Base64::decode(inPlace.data(), reinterpret_cast<uint8_t*>(inPlace.data()));
  if (m != n || std::memcmp(inPlace.data(), out.data(), static_cast<size_t>(n)) != 0) std::abort();
  return 0;
}
