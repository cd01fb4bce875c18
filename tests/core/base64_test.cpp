/*
 * Checks the Base64 decoder on padded, unpadded and malformed text, both into a separate buffer
 * and over its own input, then the random digit strings and a math-speech call on a null object.
 * The decoding tests share one helper, which allots the room a caller must provide and fails if
 * the decoder reports more bytes than fit.
 */
#include "core/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/math_speak.h"
#include "core/random_digits.h"

namespace {
// Decodes into exactly the room the caller must provide, so the sanitizers see any overrun.
std::string decode(const std::string& text) {
  // Three bytes per group of four characters, plus one more group for a partial tail: TWFuTQ has 6
  // characters, so 3 * (6 / 4 + 1) = 6 bytes.
  std::vector<uint8_t> room(3 * (text.size() / 4 + 1));
  int32_t n = Base64::decode(text.c_str(), room.data());
  EXPECT_GE(n, 0);
  EXPECT_LE(static_cast<size_t>(n), room.size());
  return std::string(room.begin(), room.begin() + n);
}
}  // namespace

TEST(Base64, Decodes) {
  struct Case {
    std::string text, bytes;
  } cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"@@@@", "\xFF\xFF\xFF"},
      {"+++@", "\xFB\xEF\xBF"},
      {"", ""},
      {"TWFuTWE=", "ManMa"},
      {"TWFuTQ", "ManM"},  // padding left off
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.text), c.bytes) << c.text;
}

TEST(Base64, DecodesInPlace) {
  for (const char* text : {"TWFuTWFuTWE=", "QUJDREVGR0g@", "T"}) {
    std::vector<char> buffer(3 * (strlen(text) / 4 + 1) + strlen(text) + 1);
    strcpy(buffer.data(), text);
    // Decoded from the untouched literal, since the in-place call overwrites buffer.
    std::string expected = decode(text);
    int32_t n = Base64::decode(buffer.data(), reinterpret_cast<uint8_t*>(buffer.data()));
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(n)), expected) << text;
  }
}

TEST(Base64, MalformedTextStaysInsideTheRoom) {
  struct Case {
    std::string text;
    size_t bytes;
  } cases[] = {
      {"T", 0}, {"TW", 1}, {"TWF", 2}, {"TWFuT", 3}, {"TWFuTWFuT", 6},
      {"=", 0}, {"====", 1}, {"=AAA", 3}, {"T=Fu", 3}, {"TW=u", 1},
      {"!!!!", 3}, {"\x80\xFF\x01~", 3}, {"TWFu\nTWFu", 6}, {std::string(1001, '@'), 750},
  };
  // A lone character left over holds too few bits for a byte: 1001 characters make 250 groups and
  // one over, so 750 bytes.
  for (const Case& c : cases) EXPECT_EQ(decode(c.text).size(), c.bytes) << c.text;
  EXPECT_EQ(decode("!!!!"), std::string(3, '\0'));  // outside the alphabet counts as 0
}

TEST(RandomDigits, UseTheRangeGiven) {
  struct Case {
    int32_t range, count;
    std::string allowed;
  } cases[] = {
      {10, 6, "0123456789"},
      {36, 40, "0123456789abcdefghijklmnopqrstuvwxyz"},
      {0, 5, "0"},
      {-4, 3, "0"},
      {99, 50, "0123456789abcdefghijklmnopqrstuvwxyz"},
      {2, 0, ""},
      {2, -1, ""},
  };
  for (const Case& c : cases) {
    std::string s = random_number(c.range, c.count);
    EXPECT_EQ(s.size(), static_cast<size_t>(c.count > 0 ? c.count : 0));
    EXPECT_EQ(s.find_first_not_of(c.allowed), std::string::npos) << s;
  }
  // With 2000 draws from 36 characters, 30 distinct ones is a loose bound.
  std::string many = random_number(36, 2000);
  EXPECT_GT(std::set<char>(many.begin(), many.end()).size(), 30u);
  EXPECT_EQ(random_number(0, 5), "00000");
}

TEST(MathSpeak, WritesNothing) { PutMathSpeakObj(nullptr, 1); }
