// Equation-editor equations read as editor trees, from hand-written records in hex: words from
// characters, fences, scripts, matrices, and damaged data (13164, nothing read past the end).
#include "formats/mathtype_import.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "editor/estring.h"
#include "editor_render.h"

namespace {

// Bytes from hex pairs; a quoted character stands for its code ('a' is 61).
std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < hex.size();) {
    if (hex[i] == ' ') {
      i++;
    } else if (hex[i] == '\'') {
      out.push_back(static_cast<uint8_t>(hex[i + 1]));
      i += 3;
    } else {
      out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      i += 2;
    }
  }
  return out;
}

// The equation read from exactly these bytes (a copy of their own size, so that a read past
// the end is caught).
std::string Read(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  std::string out;
  const int16_t e = oCatchError([&] {
    std::unique_ptr<eSimpString> s(ReadMathType(exact.get(), static_cast<int32_t>(bytes.size())));
    out = Render(s.get());
  });
  return e ? "error " + std::to_string(e) : out;
}

const struct {
  const char* hex;
  const char* tree;
} kCases[] = {
    // Two characters of typeface 131 make one word; one of 130 placed by function
    // recognition (option 0x10) starts a new word after a blank.
    {"01 02 83 'a 02 83 'b 12 82 'c 00", "ab|_|c"},
    {"01 02 83 'a 02 82 'c 00", "a|c"},
    {"01 02 84 'p 00", "$p"},
    // Embellishment 6: two primes.
    {"01 22 83 'x 01 06 00 00", "x|$\xA2\xA2"},
    // Script template 15, v = 0: superscript only; its base the word before it, or empty.
    {"01 03 0F 00 00 01 02 83 '2 00 00 00", "5003[//2]"},
    {"01 02 83 'x 03 0F 00 00 01 02 83 '2 00 00 00", "5003[x//2]"},
    // A fence of '(' and ')'.
    {"01 03 01 00 00 01 02 83 'a 00 02 83 '( 02 83 ') 00 00", "1111[a]"},
    // A fraction, a root with an index, a size record skipped before a slot.
    {"01 03 0E 00 00 01 02 83 '1 00 0A 01 02 83 '2 00 00 00", "12[1/2]"},
    {"01 03 0D 01 00 01 02 83 'x 00 01 02 83 '3 00 00 00", "32[x/3]"},
    // A 2 x 2 matrix, all alignments 1 and no partition lines: a plain matrix.
    {"01 05 00 01 01 02 02 00 00 01 02 83 'a 00 01 02 83 'b 00 01 02 83 'c 00 01 02 83 'd 00 00 00",
     "{a;b/c;d}"},
    // A pile of two lines.
    {"04 02 01 01 02 83 'a 00 01 02 83 'b 00 00", "{a/b}"},
    // Spaces and the marker typeface.
    {"01 02 83 'a 02 98 04 02 97 09 00", "a|_|<T>"},
};

TEST(EquationImport, RecordsBecomeEditorNodes) {
  for (const auto& c : kCases) EXPECT_EQ(Read(Bytes(c.hex)), c.tree) << c.hex;
  // Selector 19 is not a template the reader knows.
  EXPECT_EQ(Read(Bytes("01 03 13 00 00 00 00")), "error 13164");
  // An unknown typeface is a minor fault: the import still fails.
  EXPECT_EQ(Read(Bytes("01 02 90 'a 00")), "error 13164");
  // A font record inside a line, a line that is not a slot.
  EXPECT_EQ(Read(Bytes("01 08 83 'T 00 00")), "error 13164");
  EXPECT_EQ(Read(Bytes("02 83 'a")), "error 13164");
}

TEST(EquationImport, SymbolCharactersAreUprightInTheSymbolFamily) {
  const std::vector<uint8_t> bytes = Bytes("01 02 84 'p 00");
  std::unique_ptr<eSimpString> s(ReadMathType(bytes.data(), static_cast<int32_t>(bytes.size())));
  tsts style{};
  UnpackTypeStyle(&style, &static_cast<eChar*>(s->get(0))->style);
  EXPECT_EQ(std::string(style.family), "Symbol");
  EXPECT_EQ(SlantOf(style.attributes), 0);
}

TEST(EquationImport, EveryTruncationAndDeepNestingFail) {
  for (const auto& c : kCases) {
    const std::vector<uint8_t> whole = Bytes(c.hex);
    for (size_t cut = 0; cut < whole.size(); cut++)
      EXPECT_EQ(Read(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut))), "error 13164")
          << c.hex << " cut at " << cut;
  }
  std::string deep = "01 ";
  for (int32_t i = 0; i < 1000; i++) deep += "03 0E 00 00 01 ";
  EXPECT_EQ(Read(Bytes(deep)), "error 13164");
}

TEST(EquationImport, FoundInPictureBytes) {
  // Picture bytes, a comment of another kind, then the equation's comment.
  const std::vector<uint8_t> pict =
      Bytes("11 01 00 A1 00 65 00 02 'x 'x 00 A1 00 64 00 0F 'M 'A 'T 'H 00 01 01 02 83 'a 02 83 'b 00 FF");
  int32_t start = 0, length = 0;
  ASSERT_TRUE(FindMathTypeInPicture(pict.data(), static_cast<int32_t>(pict.size()), &start, &length));
  EXPECT_EQ(Read(std::vector<uint8_t>(pict.begin() + start, pict.begin() + start + length)), "ab");
  // A comment that claims more than the bytes hold is not taken.
  const std::vector<uint8_t> cut(pict.begin(), pict.end() - 3);
  EXPECT_FALSE(FindMathTypeInPicture(cut.data(), static_cast<int32_t>(cut.size()), &start, &length));
}

}  // namespace
