/*
 * Checks the conversion between Mac Roman and UTF-8 in both directions.
 */
#include "core/charset.h"

#include <gtest/gtest.h>

TEST(Charset, MacRomanRoundTripsThroughUtf8) {
  for (int c = 1; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    std::string back;
    EXPECT_TRUE(oUtf8ToMacRoman(oMacRomanToUtf8(one), back)) << c;
    EXPECT_EQ(back, one) << c;
  }
}

TEST(Charset, UnmappableAndMalformedBecomeQuestionMarks) {
  std::string out;
  EXPECT_TRUE(oUtf8ToMacRoman("\xE4\xB8\xAD x", out));  // a CJK character has no Mac Roman form
  EXPECT_EQ(out, "? x");
  out.clear();
  // Malformed bytes return false, unmappable ones true. The literal is split so that b isn't read
  // as another hex digit.
  EXPECT_FALSE(oUtf8ToMacRoman("a\xFF" "b\xC3", out));
  EXPECT_EQ(out, "a?b?");
  EXPECT_EQ(oMacRomanToUtf8("\xB9\xC3"), "\xCF\x80\xE2\x88\x9A");  // pi, square root
}
