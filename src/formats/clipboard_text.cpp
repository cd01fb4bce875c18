// Copy and paste by text.
#include "formats/clipboard_text.h"

#include <cstring>

#include "expr/theory_hooks.h"

namespace {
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
      // A prime before a letter is only counted here, since its worth depends on the final count;
      // any other apostrophe nearly rules out 't'.
      if (isLetter(next))
        ++apostropheLetters;
      else
        score -= 100;
      ++marks;
    } else if (c == '?') {
      if (next >= 'a' && next <= 'z') ++score;
      ++marks;
    } else if (isLetter(c)) {
      // The exponent letter is no mark, so a table holding 1e5 can still pass as 'n'.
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
      TheoryHooks().oGetLanguageCategory ? TheoryHooks().oGetLanguageCategory() : 0;
  if ((category == 'j' || category == 'a') && twoByteScore(p, at) > 0) return 'j';
  // Needs over half digits, more than one line end per 64 bytes and no marks: "12\t34\n" has 4
  // digits in 6 bytes and passes. A blank is a mark, so columns parted by blanks fail.
  if (2 * int64_t{digits} > scanned && 64 * int64_t{lines} > scanned && marks == 0) return 'n';
  if (paren) score += 20;
  if (balance != 0) score -= 100;
  if (apostropheLetters > 0) score += apostropheLetters % 2 ? 13 : 3;
  // An address rules out 't' only; the 'j' and 'n' tests above have already judged the text before
  // it.
  if (stoppedAtAddress) return 0;
  return score > 0 ? 't' : 0;
}

std::string PrepareTypedText(std::string text) {
  if (text.size() <= 2) return text;
  int32_t score = 0;
  for (const char ch : text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (isDigit(c) || c == '.' || c == '-' || c == 'e' || c == 'E')
      ++score;
    else if (c == '\r' || c == '\n' || c == '\t')
      score += 3;
    else if (isLetter(c) || c == 0x40 || c == '#' || c == 0xA2 || c == 0xD2)
      --score;
  }
  // A score of zero still converts. "1\t2\r\n3\t4\r\n" scores 4 for digits, 6 for tabs and 12 for
  // line-end bytes, and becomes "1,2;3,4 ".
  if (score < 0) return text;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // one line end
    out += c == '\r' || c == '\n' ? ';' : c == '\t' ? ',' : c;
  }
  // Blanking stops at the first other character, so separators inside the text, and the empty
  // entries between them, stay.
  for (size_t i = out.size(); i > 0 && (out[i - 1] == ';' || out[i - 1] == ','); --i)
    out[i - 1] = ' ';
  return out;
}
