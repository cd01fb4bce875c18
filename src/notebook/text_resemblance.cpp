// What pasted or dropped text looks like.
#include "notebook/text_resemblance.h"

#include <glib.h>

#include <cstring>

#include "core/charset.h"
#include "notebook/notebook_hooks.h"

namespace {
// Classifies text by one pass over its bytes that gathers a score and several counts, then applies
// the tests in a fixed order: two-byte text, number table, typed mathematics. The first test that
// holds decides, and 0 is the fallback. The UTF-8 entry point weighs characters first and, unless
// two-byte ones prevail, hands a one-byte rendering to the same scan.
bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Scores of two-byte text: a lead byte followed by a trail byte counts for it, anything else
// against it.
int32_t twoByteScore(const uint8_t* p, const uint8_t* end) {
  int32_t score = 0;
  for (; p < end; ++p) {
    const uint8_t c = p[0], d = p + 1 < end ? p[1] : 0;
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF);
    const bool trail = (d >= 0x40 && d <= 0x7E) || (d >= 0x80 && d <= 0xFC);
    // Trail bytes are also tested as leads, since p moves one byte at a time: 0x82 0xA0 scores 2 -
    // 1 = 1.
    score += lead && trail ? 2 : -1;
  }
  return score;
}
}  // namespace

char TextResemblance(const char* text) {
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const uint8_t* end = p + std::strlen(text);
  int32_t score = 0, balance = 0, apostropheLetters = 0, marks = 0, digits = 0, lines = 0;
  bool paren = false, stoppedAtAddress = false;
  const uint8_t* at = p;
  for (; at < end; ++at) {
    const uint8_t c = *at, next = at + 1 < end ? at[1] : 0;
    // Stopping here rules out 't', but the two-byte and number tests still judge the bytes before
    // the colon.
    if (c == ':' && end - at >= 3 && at[1] == '/' && at[2] == '/') {
      stoppedAtAddress = true;
      break;
    }
    if (std::strchr("+/*^_~", c) && c) {
      ++score, ++marks;
    } else if (c && std::strchr(" []{}%&\"\\|", c)) {
      --score, ++marks;
    } else if (c == '(' || c == ')') {
      balance += c == '(' ? 1 : -1;
      ++marks;
      paren = true;
    } else if (c == '\'') {
      if (isLetter(next))
        ++apostropheLetters;
      else
        score -= 100;
      ++marks;
    } else if (c == '?') {
      if (next >= 'a' && next <= 'z') ++score;
      ++marks;
    } else if (isLetter(c)) {
      // An exponent letter is no mark, so numbers like 1.5e10 can still form a table.
      if (c != 'e' && c != 'E') ++marks;
    } else if (isDigit(c)) {
      ++digits;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && next == '\n') ++at;
      ++lines;
    }
  }
  const int64_t scanned = at - p;
  const char category =
      NotebookHooks().LanguageCategory ? NotebookHooks().LanguageCategory() : 0;
  if ((category == 'j' || category == 'a') && twoByteScore(p, at) > 0) return 'j';
  // "12\t34\n" passes: 2*4 > 6, 64*1 > 6 and no marks.
  if (2 * int64_t{digits} > scanned && 64 * int64_t{lines} > scanned && marks == 0) return 'n';
  if (paren) score += 20;
  // This outweighs the parenthesis bonus: "f(x)" ends at 20, "f(x" at -80.
  if (balance != 0) score -= 100;
  if (apostropheLetters > 0) score += apostropheLetters % 2 ? 13 : 3;
  if (stoppedAtAddress) return 0;
  return score > 0 ? 't' : 0;
}

char TextResemblanceUtf8(const std::string& utf8) {
  std::string roman;
  int32_t twoByte = 0;
  const char* end = utf8.data() + utf8.size();
  // The input must be valid UTF-8, because GLib's stepping macros do not check it.
  for (const char* p = utf8.data(); p < end; p = g_utf8_next_char(p)) {
    const gunichar u = g_utf8_get_char(p);
    const uint8_t b = u < 0x80 ? static_cast<uint8_t>(u) : oUnicodeToMacRoman(u);
    if (b) {
      roman += static_cast<char>(b);
      --twoByte;
    } else {
      // As a mark, this letter also rules out 'n'.
      roman += 'A';
      twoByte += 2;
    }
  }
  if (twoByte > 0) return 'j';
  return TextResemblance(roman.c_str());
}

