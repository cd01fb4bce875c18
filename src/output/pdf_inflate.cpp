// PDF stream scanning with zlib.
#include "output/pdf_inflate.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

// The first occurrence of word starting at 0 .. length - wordLength - 1, or -1.
int32_t Find(const char* data, int32_t length, const char* word) {
  // The words are compared as raw bytes, because compressed data may hold zero bytes that would
  // end a C string search. Data no longer than the word gives -1 without a comparison.
  const int32_t w = static_cast<int32_t>(std::strlen(word));
  for (int32_t i = 0; i <= length - w - 1; ++i)
    if (std::memcmp(data + i, word, static_cast<size_t>(w)) == 0) return i;
  return -1;
}

}  // namespace

std::string oScanInflatePDF(const char* data, int32_t length) {
  std::string out = " ";
  bool written = false;  // the first write replaces the blank
  auto append = [&](const char* bytes, size_t n) {
    if (!written) out.clear();
    written = true;
    out.append(bytes, n);
  };
  int32_t start = 0, remaining = length;
  // Each round searches only the data from start on, so s, e, from and to are offsets from base,
  // not from data.
  while (remaining > 0) {
    const char* base = data + start;
    const int32_t s = Find(base, remaining, "stream");
    const int32_t e = Find(base, remaining, "endstream");
    // "endstream" itself contains "stream" three bytes in, so an end met before a beginning gives
    // s = e + 3 and stops the scan.
    if (s <= 0 || e < 0 || e <= s) break;
    int32_t from = s + 6;
    if (from + 1 < remaining && base[from] == '\r' && base[from + 1] == '\n')
      from += 2;
    else if (from < remaining && base[from] == '\n')
      from += 1;
    int32_t to = e;
    if (to - 2 >= from && base[to - 2] == '\r' && base[to - 1] == '\n')
      to -= 2;
    else if (to - 1 >= from && base[to - 1] == '\n')
      to -= 1;
    const int32_t n = to - from;
    if (n > 0) {
      std::vector<unsigned char> buffer(static_cast<size_t>(n) * 10, 0);
      z_stream z{};
      // One byte past the data, as the stream's own end marker would be read.
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(base + from));
      z.avail_in = static_cast<uInt>(std::min(n + 1, remaining - from));
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      if (inflateInit(&z) == Z_OK) {
        // The whole output must fit in this one call: with Z_FINISH a full buffer gives
        // Z_BUF_ERROR, which is negative, and the stream is dropped.
        const int r = inflate(&z, Z_FINISH);
        const size_t produced = buffer.size() - z.avail_out;
        inflateEnd(&z);
        if (r >= 0) {
          size_t k = 0;
          while (k < produced && buffer[k] != 0) ++k;
          append(reinterpret_cast<const char*>(buffer.data()), k);
          append("\n", 1);
        }
      }
    }
    // This lands inside "endstream", past its "s", so the rest cannot match "stream" again. With a
    // CR LF before it, to is e - 2 and the next search starts at e + 5, while the "s" is at e + 3.
    const int32_t advance = to + 7;
    start += advance;
    remaining -= advance;
  }
  return out;
}
