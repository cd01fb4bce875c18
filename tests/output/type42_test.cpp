// TrueType to Type 42: small fonts built here show each table's effect on the program; a real
// face (DejaVu Sans) is converted, cut into sfnts strings that give the font back, embedded
// once in a job's prolog and drawn by Ghostscript; broken fonts give no output.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "output/print_session.h"
#include "output/type42.h"
#include "picture_support.h"
#include "platform/fonts.h"
#include "platform/ps_fonts.h"
#include "test_fonts_env.h"
#include "typeset/font_table.h"

namespace {

std::string Be16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

// A font file of the given tables (no padding after the last, so that every cut shortens a
// table).
std::string Sfnt(const std::map<std::string, std::string>& tables) {
  std::string dir = Be32(0x00010000) + Be16(static_cast<uint32_t>(tables.size())) + Be16(0) + Be16(0) + Be16(0);
  std::string data;
  uint32_t offset = 12 + 16 * static_cast<uint32_t>(tables.size());
  size_t i = 0;
  for (const auto& [tag, bytes] : tables) {
    dir += tag + Be32(0) + Be32(offset) + Be32(static_cast<uint32_t>(bytes.size()));
    std::string padded = bytes;
    if (++i < tables.size()) padded.append((4 - bytes.size() % 4) % 4, '\0');
    data += padded;
    offset += static_cast<uint32_t>(padded.size());
  }
  return dir + data;
}

std::string Head(uint16_t upem, int16_t xMin, uint32_t revision = 0x00018000) {
  return Be32(0x00010000) + Be32(revision) + Be32(0) + Be32(0x5F0F3CF5) + Be16(0) + Be16(upem) +
         std::string(16, '\0') + Be16(static_cast<uint16_t>(xMin)) + Be16(0xFE00) + Be16(2000) + Be16(1800) +
         Be16(0) + Be16(8) + Be16(2) + Be16(0) + Be16(0);
}
std::string Maxp(uint16_t n) { return Be32(0x00005000) + Be16(n); }
std::string Post(uint16_t format, const std::string& rest = "") {
  return Be16(format) + Be16(0) + Be32(0) + Be16(0xFF9C) + Be16(50) + Be32(1) + Be32(0) + Be32(0) + Be32(0) +
         Be32(0) + rest;
}
// Name records of platform 3, encoding 1, US English.
std::string Name(const std::map<uint16_t, std::string>& names) {
  std::string records, strings;
  for (const auto& [id, text] : names) {
    std::string utf16;
    for (char c : text) utf16 += std::string(1, '\0') + c;
    records += Be16(3) + Be16(1) + Be16(1033) + Be16(id) + Be16(static_cast<uint32_t>(utf16.size())) +
               Be16(static_cast<uint32_t>(strings.size()));
    strings += utf16;
  }
  return Be16(0) + Be16(static_cast<uint32_t>(names.size())) + Be16(6 + 12 * static_cast<uint32_t>(names.size())) +
         records + strings;
}

std::string Convert(const std::string& sfnt, oType42Result* result = nullptr, const std::string& given = "") {
  std::string out;
  const oType42Result r = oSfntToType42(sfnt, given, false, &out, nullptr);
  if (result) *result = r;
  return out;
}

// The bytes of the sfnts strings, each without the zero byte that ends it.
std::vector<std::string> SfntsStrings(const std::string& program) {
  std::vector<std::string> out;
  size_t at = program.find("/sfnts [");
  const size_t end = program.find("] def", at);
  while ((at = program.find('<', at)) != std::string::npos && at < end) {
    const size_t close = program.find('>', at);
    std::string hex;
    for (size_t i = at + 1; i < close; ++i)
      if (program[i] != '\n') hex.push_back(program[i]);
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(bytes.back(), '\0');
    bytes.pop_back();
    out.push_back(bytes);
    at = close;
  }
  return out;
}

const std::map<std::string, std::string> kBase = {
    {"head", Head(2048, -1000)}, {"maxp", Maxp(300)}, {"post", Post(3)},
    {"name", Name({{0, "(c) a\\b"}, {1, "Test Face"}, {4, "Test(Face)"}, {6, "TestFace-Regular"}})}};

TEST(Type42, HeaderFromTheFontsTables) {
  oType42Result r;
  const std::string ps = Convert(Sfnt(kBase), &r);
  EXPECT_EQ(r, oType42Result::kConverted);
  EXPECT_EQ(ps.substr(0, 18), "%!PS-TrueTypeFont\n");
  EXPECT_NE(ps.find("11 dict begin\n/FontName /TestFace-Regular def\n"), std::string::npos);
  EXPECT_NE(ps.find("/FontBBox [-488 -250 976 878] def\n"), std::string::npos) << ps.substr(0, 600);
  EXPECT_NE(ps.find("/version (1.5) def\n"), std::string::npos);
  EXPECT_NE(ps.find("/Notice (\\050c\\051 a\\134b) def\n"), std::string::npos);
  EXPECT_NE(ps.find("/FullName (Test\\050Face\\051) def\n"), std::string::npos);
  EXPECT_NE(ps.find("/isFixedPitch true def\n/UnderlinePosition -48 def\n/UnderlineThickness 24 def\n"),
            std::string::npos);
  // Format 3 has no names: the standard order names glyphs 0 to 257 only.
  EXPECT_NE(ps.find("/CharStrings 300 dict dup begin\n/.notdef 0 def /.NULL 1 def"), std::string::npos);
  EXPECT_NE(ps.find("/dmacron 257 def "), std::string::npos);
  EXPECT_EQ(ps.find(" 258 def"), std::string::npos);
  EXPECT_EQ(ps.substr(ps.size() - 57), "end readonly def\nFontName currentdict end definefont pop\n");
  // A given name wins.
  EXPECT_NE(Convert(Sfnt(kBase), nullptr, "Other").find("/FontName /Other def"), std::string::npos);
}

TEST(Type42, StoredGlyphNames) {
  auto tables = kBase;
  tables["maxp"] = Maxp(4);
  // Glyph 1 has standard index 0: no entry; glyph 2 is "A"; glyph 3 a stored name.
  tables["post"] = Post(2, Be16(4) + Be16(0) + Be16(0) + Be16(36) + Be16(258) + "\x03" "foo");
  const std::string ps = Convert(Sfnt(tables));
  EXPECT_NE(ps.find("/CharStrings 4 dict dup begin\n/.notdef 0 def /A 2 def /foo 3 def end readonly def"),
            std::string::npos)
      << ps.substr(ps.find("/CharStrings"));
}

TEST(Type42, WithoutAPostScriptName) {
  auto tables = kBase;
  tables["name"] = Name({{1, "Test Face"}});
  oType42Result r;
  EXPECT_NE(Convert(Sfnt(tables), &r).find("/FontName /Unknown def"), std::string::npos);
  EXPECT_EQ(r, oType42Result::kUnknownName);
  const std::string dir = ScratchFolder("type42_unknown");
  const std::string ttf = dir + "/face.ttf", pfa = dir + "/face.pfa";
  const std::string bytes = Sfnt(tables);
  WriteFileBytes(ttf, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::string name;
  EXPECT_FALSE(oConvertTTtoPS(ttf.c_str(), pfa.c_str(), &name, true));
  EXPECT_FALSE(std::filesystem::exists(pfa));
  EXPECT_FALSE(oConvertTTtoPS(ttf.c_str(), pfa.c_str(), &name, false));
  EXPECT_TRUE(std::filesystem::exists(pfa));  // written, named Unknown
  const std::string named = Sfnt(kBase);
  WriteFileBytes(ttf, reinterpret_cast<const uint8_t*>(named.data()), named.size());
  EXPECT_TRUE(oConvertTTtoPS(ttf.c_str(), pfa.c_str(), &name, true));
  EXPECT_EQ(name, "TestFace-Regular");
}

TEST(Type42, BrokenFontsGiveNoOutput) {
  const std::string dir = ScratchFolder("type42_broken");
  const std::string good = Sfnt(kBase);
  const std::string ttf = dir + "/face.ttf", pfa = dir + "/face.pfa";
  std::string name;
  for (size_t n = 0; n < good.size(); ++n) {
    WriteFileBytes(ttf, reinterpret_cast<const uint8_t*>(good.data()), n);
    EXPECT_FALSE(oConvertTTtoPS(ttf.c_str(), pfa.c_str(), &name, false)) << n;
    EXPECT_FALSE(std::filesystem::exists(pfa)) << n;
  }
  // A directory entry pointing past the file, and a post table whose names run past its end.
  std::string far = good;
  far.replace(12 + 8, 4, Be32(0x7FFFFFF0));
  auto tables = kBase;
  tables["maxp"] = Maxp(2);
  tables["post"] = Post(2, Be16(2) + Be16(0) + Be16(258) + "\x09" "ab");
  for (const std::string& bad : {far, Sfnt(tables), std::string("\0\1\0\0", 4)}) {
    oType42Result r;
    EXPECT_EQ(Convert(bad, &r), "");
    EXPECT_EQ(r, oType42Result::kMalformed);
  }
  EXPECT_FALSE(oConvertTTtoPS((dir + "/missing.ttf").c_str(), pfa.c_str(), &name, false));
  EXPECT_FALSE(std::filesystem::exists(pfa));
}

// DejaVu Sans, read through FreeType, as the print job embeds it.
class RealFace : public ::testing::Test {
 protected:
  void SetUp() override {
    opsResetDocFonts();
    dejavu_ = FontIndex(12);
    ASSERT_TRUE(mFontSfnt(dejavu_, &sfnt_, &cff_));
    ASSERT_FALSE(cff_);
  }
  int32_t FontIndex(int16_t size, uint8_t style = 0) {
    oFontID id{mSystemID, size, style};
    return oGetFontIndex(&id, size);
  }
  int32_t dejavu_ = 0;
  std::string sfnt_;
  bool cff_ = false;
};

TEST_F(RealFace, TheSfntsStringsGiveTheFontBack) {
  oType42Result r;
  const std::string ps = Convert(sfnt_, &r, "DejaVuSans");
  ASSERT_EQ(r, oType42Result::kConverted);
  const std::vector<std::string> strings = SfntsStrings(ps);
  ASSERT_GT(strings.size(), 2u);  // the face is several times the string limit
  std::string joined;
  for (const std::string& s : strings) {
    EXPECT_EQ(s.size() % 2, 0u);
    EXPECT_LE(s.size(), 65534u);
    joined += s;
  }
  EXPECT_TRUE(joined == sfnt_);
  EXPECT_NE(ps.find("/a "), std::string::npos);  // glyph names from its post table
}

TEST_F(RealFace, EmbeddedOnceAndDrawnByGhostscript) {
  for (int16_t size = 8; size < 18; ++size) opsIncludeDocFont(FontIndex(size));
  oFontID times{TimesID, 12, 0};
  opsIncludeDocFont(oGetFontIndex(&times, 12));
  ASSERT_EQ(opsDocFonts().size(), 2u);
  const std::string prolog = EmbeddedFontsProlog();
  EXPECT_EQ(prolog.find("%%BeginResource: font DejaVuSans\n%!PS-TrueTypeFont\n"), 0u);
  EXPECT_EQ(prolog.find("%%BeginResource", 1), std::string::npos);  // Times is a printer's own
  // Under a name no interpreter knows, so that only the embedded program can draw it.
  std::string program = Convert(sfnt_, nullptr, "QuantoraTestFace");
  const std::string dir = ScratchFolder("type42_gs");
  const std::string doc = "%!PS-Adobe-3.0\n" + program +
                          "/QuantoraTestFace findfont 72 scalefont setfont 20 100 moveto (abc) show showpage\n";
  WriteFileBytes(dir + "/abc.ps", reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
  int status = 0;
  const std::string log = RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pnggray -r72 -g300x200 -sOutputFile='" +
                                         dir + "/abc.png' '" + dir + "/abc.ps' 2>&1",
                                     &status);
  ASSERT_EQ(status, 0) << log;
  EXPECT_EQ(log, "");  // no substitution
  // Ink where the three letters stand, and only there.
  const std::string ink = RunCommand("/usr/bin/python3 -c \"from PIL import Image; im=Image.open('" + dir +
                                     "/abc.png'); print(im.getbbox() is None, "
                                     "Image.eval(im, lambda v: 255-v).getbbox())\"");
  EXPECT_EQ(ink.substr(0, 6), "False ");
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(ink.c_str() + 6, "(%d, %d, %d, %d)", &x0, &y0, &x1, &y1), 4) << ink;
  EXPECT_NEAR(x0, 24, 4);
  EXPECT_NEAR(x1, 20 + 3 * 44, 12);  // three advances of about 0.61 em at 72 points
  EXPECT_NEAR(y1, 100, 3);           // the baseline: nothing below (no descenders)
}

}  // namespace
