// Text-generation descriptions: default contents, loading template files over them, damaged
// files, and the rectified form of template text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/effects.h"
#include "core/errors.h"
#include "core/filename.h"
#include "core/file_streams.h"
#include "core/input_streams.h"
#include "core/memory.h"
#include "editor/cat_description.h"
#include "editor/ematrix.h"
#include "editor/eword.h"

namespace {

// A compact integer as template files write it.
std::string Int(int32_t v) {
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (m < 32) return std::string(1, static_cast<char>((v & 63) + 32));
  int groups = m < 2048u ? 2 : m < 131072u ? 3 : m < 8388608u ? 4 : m < 536870912u ? 5 : 6;
  std::string out(1, static_cast<char>('a' + groups - 1));
  for (int g = groups - 1; g >= 0; --g) out += static_cast<char>(((v >> (6 * g)) & 63) + 32);
  return out;
}

// A type style record: number, the style's integers, then the family.
std::string Cf(int32_t n, int32_t bold, int32_t size, const char* family) {
  std::string out = "Cf" + Int(n);
  for (int32_t v : {0, 0, 0, 0, 0, 0, bold, 0, 0, 0, 0, 0, 0, size}) out += Int(v);
  return out + family + "\n";
}

// A band record: "Cb", the 256 strings (strings[i] or "s<i>"), "Ce".
std::string Band(int32_t band, int32_t count = kCatStrings, const char* prefix = "Cs") {
  std::string body;
  for (int32_t i = 0; i < count; i++) body += std::string(prefix) + "s" + std::to_string(i) + "\n";
  // size: the strings' bytes with their zeros, plus 518
  int32_t size = 518;
  for (int32_t i = 0; i < count; i++) size += static_cast<int32_t>(std::to_string(i).size()) + 2;
  return "Cb" + Int(band) + Int(size) + "\n" + body + "Ce\n";
}

int16_t Load(CatDescription* d, const std::string& text) {
  return oCatchError([&] {
    d->loadCATFile(oNewIMemoryStream(text.data(), static_cast<int32_t>(text.size())));
  });
}

TEST(CatDescriptions, DefaultContents) {
  CatDescription d;
  EXPECT_STREQ(d.string(0, 127), "?a?b");
  EXPECT_STREQ(d.string(0, 65), "");
  for (int32_t band : {1, 18}) {
    EXPECT_STREQ(d.string(band, 0), "?");
    EXPECT_STREQ(d.string(band, 'A'), "A");
    EXPECT_STREQ(d.string(band, 0x0D), "?013");
    EXPECT_STREQ(d.string(band, 0xE9), "?233");
  }
  // The built-in default matrix: one row of two placeholders.
  ASSERT_NE(d.defaultMatrix, nullptr);
  ASSERT_TRUE(d.defaultMatrix->isMatrix());
  const auto* m = static_cast<const eMatrix*>(d.defaultMatrix);
  EXPECT_EQ(m->rows, 1);
  EXPECT_EQ(m->columns, 2);
  for (int32_t i = 0; i < 2; i++) EXPECT_STREQ(static_cast<eWord*>(m->get(i)->get(0))->text(), "?");
}

TEST(CatDescriptions, AFileReplacesOnlyWhatItDefines) {
  CatDescription d;
  std::string file = "%%" + Band(0) + Cf(3, 1, 14, "Helvetica") + "Xx skipped\n\tmore\n";
  ASSERT_EQ(Load(&d, file), 0);
  EXPECT_STREQ(d.string(0, 0), "s0");
  EXPECT_STREQ(d.string(0, 255), "s255");
  EXPECT_STREQ(d.string(1, 'A'), "A");  // the character tables stay
  EXPECT_STREQ(d.styles[3].family, "Helvetica");
  EXPECT_EQ(d.styles[3].size, 14);
  EXPECT_EQ(d.styles[3].bold, 1);
  EXPECT_EQ(d.defaultMatrix, nullptr);  // a loaded file without a "Cp" record has none
  // The same file again gives the same description.
  CatDescription again;
  ASSERT_EQ(Load(&again, file), 0);
  ASSERT_EQ(Load(&again, file), 0);
  for (int32_t i = 0; i < kCatStrings; i++) ASSERT_STREQ(again.string(0, i), d.string(0, i));
  // Records behind "%%" read as records.
  CatDescription hidden;
  ASSERT_EQ(Load(&hidden, Band(2, kCatStrings, "%%Cs")), 0);
  EXPECT_STREQ(hidden.string(2, 7), "s7");
}

TEST(CatDescriptions, DamagedFilesAreRefusedAndKeepThePreviousBand) {
  std::string tooMany = Band(0);
  tooMany.insert(tooMany.rfind("Ce"), "Csextra\n");
  std::string oversized = Band(0);
  oversized.replace(oversized.find("s5\n"), 3, std::string(200, 'x') + "\n");
  const std::string cases[] = {
      Band(19),                 // no such band
      Band(0, kCatStrings - 1), // a band one string short
      tooMany,                  // 257 strings
      oversized,                // beyond the declared size
      "Css0\n",                 // a string before any band
      Cf(40, 0, 12, "Times"),   // no such style
      "Cb" + Int(0) + Int(1 << 30) + "\n",  // a size from outside that is far too large
  };
  for (const std::string& file : cases) {
    CatDescription d;
    EXPECT_EQ(Load(&d, file), kErrBadData) << file.substr(0, 30);
    EXPECT_STREQ(d.string(0, 127), "?a?b") << file.substr(0, 30);
  }
}

TEST(CatDescriptions, ABandTakesTheRoomOfItsStringsNotOfItsDeclaredSize) {
  // 256 strings of 40 characters under the largest size a band may declare.
  std::string file = "Cb" + Int(0) + Int((1 << 24) - 518) + "\n";
  for (int32_t i = 0; i < kCatStrings; i++) file += "Cs" + std::string(39, 'a') + static_cast<char>('0' + i % 10) + "\n";
  file += "Ce\n";
  CatDescription d;
  const int64_t before = mAllocatedBytes();
  ASSERT_EQ(Load(&d, file), 0);
  EXPECT_LT(mAllocatedBytes() - before, 1 << 20);
  EXPECT_EQ(d.string(0, 255), std::string(39, 'a') + "5");
  EXPECT_EQ(d.string(0, 0), std::string(39, 'a') + "0");
}

TEST(CatDescriptions, TheShippedPlainTextFileLoads) {
  CatDescription d;
  d.loadCATFile(oNewIFileStream(oFilename(QUANTORA_SOURCE_DIR "/resources", "VornText.cat")));
  EXPECT_STREQ(d.string(0, 127), "?a");
  EXPECT_STREQ(d.string(0, 35), "...");
  EXPECT_STREQ(d.string(2, 0xE9), "?233");
}

// ReadCATFile shows information 13168 when it has to name the file itself, and the error then
// 13168 again when the file cannot be read; a readable file loads into the new default.
TEST(CatDescriptions, ReadingTheTemplateFileNamedOrNot) {
  std::vector<int16_t> shown;
  oEffects().alert = [&](int16_t, int16_t code, const char*) -> int16_t {
    shown.push_back(code);
    return 1;
  };
  CATFilename = oFilename(QUANTORA_SOURCE_DIR "/resources", "VornText.cat");
  ReadCATFile();
  EXPECT_TRUE(shown.empty());
  ASSERT_NE(DefaultCAT, nullptr);
  EXPECT_EQ(CurrentCAT, DefaultCAT);
  EXPECT_STREQ(DefaultCAT->string(0, 35), "...");

  CATFilename = oFilename("/nonexistent-folder-for-a-test", "");
  ReadCATFile();
  EXPECT_EQ(CATFilename.get_CFname(), "MathML.cat");
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], 13168);
  EXPECT_NE(shown[1], 13168);
  EXPECT_EQ(shown[2], 13168);
  EXPECT_STREQ(DefaultCAT->string(0, 127), "?a?b");  // the defaults stay
  oResetEffects();
  CATFilename = oFilename();
}

TEST(CatDescriptions, RectifiedText) {
  char out[64];
  CATDeRectify(out, "?065?6A");
  EXPECT_STREQ(out, "A?6A");
  CATRectify(out, "a\rb");
  EXPECT_STREQ(out, "a?013b");
  CATDeRectify(out, "?300");
  EXPECT_EQ(static_cast<uint8_t>(out[0]), 300 % 256);
}

}  // namespace
