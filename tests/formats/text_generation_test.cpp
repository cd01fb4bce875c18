// Text generation: the template language, the driver's top-level entries, the font and style
// switches of characters, and the writers of strings, matrices and templates, each shown
// through a template file whose structure strings are numbered markers.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/errors.h"
#include "core/input_streams.h"
#include "core/memory.h"
#include "editor/cat_description.h"
#include "editor/easian.h"
#include "editor/ematrix.h"
#include "editor/eselect.h"
#include "editor/etemplates.h"
#include "encoding_test_support.h"
#include "formats/text_generation.h"
#include "typeset/display_metrics.h"

namespace {

// A compact integer as template files write it.
std::string Int(int32_t v) {
  const uint32_t m = static_cast<uint32_t>(v);
  if (m < 32) return std::string(1, static_cast<char>((v & 63) + 32));
  const int groups = m < 2048u ? 2 : m < 131072u ? 3 : 4;
  std::string out(1, static_cast<char>('a' + groups - 1));
  for (int g = groups - 1; g >= 0; --g) out += static_cast<char>(((v >> (6 * g)) & 63) + 32);
  return out;
}

// A band whose string i is strings[i], else fill(i).
std::string Band(int32_t band, const std::map<int32_t, std::string>& strings,
                 std::string (*fill)(int32_t)) {
  std::string body;
  int32_t size = 518;
  for (int32_t i = 0; i < kCatStrings; ++i) {
    auto at = strings.find(i);
    const std::string s = at != strings.end() ? at->second : fill(i);
    body += "Cs" + s + "\n";
    size += static_cast<int32_t>(s.size()) + 1;
  }
  return "Cb" + Int(band) + Int(size) + "\n" + body + "Ce\n";
}
std::string Marker(int32_t i) { return "<" + std::to_string(i) + ">"; }
std::string Same(int32_t i) {
  return i >= 0x20 && i < 0x7F && i != '?' ? std::string(1, static_cast<char>(i)) : "?" + std::to_string(i);
}

class TextGeneration : public ::testing::Test {
 protected:
  CatDescription* cat = nullptr;
  void SetUp() override {
    ResetTypeStyles();
    SetTypeStyleFamily(&Metrics.style.TheTypeStyles[0], "Times");
    InstallEncodingDoubles();
    InstallEncodingHooks();
    InstallTextGeneration();
    cat = new CatDescription();
    DefaultCAT = CurrentCAT = cat;
  }
  void TearDown() override {
    DefaultCAT = CurrentCAT = nullptr;
    delete cat;
    eHooks() = EditorHooks{};
    ResetEncodingDoubles();
    ResetTypeStyles();
  }
  void Load(const std::string& file) {
    ASSERT_EQ(oCatchError([&] { cat->loadCATFile(oNewIMemoryStream(file.data(), static_cast<int32_t>(file.size()))); }), 0);
  }
  // Band 0 with the given strings and markers "<n>" elsewhere.
  void Structure(std::map<int32_t, std::string> strings) {
    strings.emplace(127, "?a");
    Load(Band(0, strings, Marker));
  }
  // The text of root (freed), line ends as '\n'; the error code when generation failed.
  std::string Gen(eExpr* root, int16_t* error = nullptr) {
    char* text = nullptr;
    int32_t n = 0;
    const int16_t e = oCatchError([&] { text = FormatAsText(Metrics, root, oColor{255, 255, 255, 255}, 1, &n); });
    delete root;
    if (error) *error = e;
    if (e) return {};
    std::string s(text, static_cast<size_t>(n));
    _oDisposeMem(text);
    for (char& c : s)
      if (c == '\r') c = '\n';
    return s;
  }
};

tsts Styled(const char* family, uint8_t bold = 0, uint8_t italic = 0) {
  tsts t = Plain(family, 12);
  t.bold = bold;
  t.italic = italic;
  // A character keeps its slant in the attribute bits, from which italic is read back.
  if (italic) t.attributes = static_cast<tsf>(t.attributes | 1);
  return t;
}

TEST_F(TextGeneration, DefaultDescriptionWritesTheTextThenTheEncoding) {
  const std::string encoding = Encode(S({W("x", Styled("Times"))}));
  EXPECT_EQ(Gen(S({W("x", Styled("Times"))})), "x" + encoding);
}

// A two-byte word's bytes are not in the program's character set: the UTF-8 form of generated
// text shows its characters, whichever bytes its units hold (U+0D0A holds a carriage return
// and a line feed).
TEST_F(TextGeneration, TwoByteWordsComeOutAsTheirCharactersInUtf8) {
  Structure({{127, "?a"}, {112, "["}, {113, "]"}});
  const uint16_t units[] = {0x4E2D, 0x0D0A, 0x00E9};
  const tsts plain = Plain();
  std::vector<TwoByteRun> runs;
  eExpr* root = S({W("a\x8E"), eNewAsian(units, 3, 0, &plain, 0), W("c")});
  char* text = nullptr;
  int32_t n = 0;
  ASSERT_EQ(oCatchError([&] { text = FormatAsText(Metrics, root, oColor{255, 255, 255, 255}, 1, &n, &runs); }), 0);
  delete root;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].start, 7);  // after "[<98>a\x8E"
  EXPECT_EQ(runs[0].length, 6);
  EXPECT_EQ(GeneratedTextToUtf8(text, n, runs), "[<98>a\u00E9\u4E2D\u0D0A\u00E9c]");
  _oDisposeMem(text);
}

TEST_F(TextGeneration, TemplateLanguageEscapes) {
  // ?f is beyond the top-level entries; a final '?' stands for itself.
  Structure({{127, "[?f|??|?.|?,|?065|?9|?1234|?!|?]?"}});
  EXPECT_EQ(Gen(S({})), "[?f|?|\n|\t|A|\t|\x7B" "4|?!|?]?");
  // Without a callback the letters are copied as they stand.
  Structure({{127, "?a"}, {112, "?a?Z"}});
  EXPECT_EQ(Gen(S({})), "?a?Z<113>");
}

TEST_F(TextGeneration, PoppingAnEmptyStyleStackEndsTheGeneration) {
  Structure({{127, "?{?}ok"}});
  int16_t error = 0;
  EXPECT_EQ(Gen(S({}), &error), "ok");
  EXPECT_EQ(error, 0);
  Structure({{127, "?a?}"}});
  EXPECT_EQ(Gen(S({W("x")}), &error), "");
  EXPECT_EQ(error, kErrStyleStackEmpty);
}

TEST_F(TextGeneration, FunctionNamesUseTheirBand18TemplateWithoutTheLabel) {
  InitFuncs();
  const int32_t at = eFuncListPosition("arcsin");
  ASSERT_GE(at, 0);
  Structure({});
  Load(Band(18, {{at, "label::<?a>"}}, Same));
  EXPECT_EQ(Gen(W("arcsin", Styled("Times"))), "<arcsin>");
  EXPECT_EQ(Gen(W("arcs", Styled("Times"))), "arcs");
  FreeFuncs();
}

TEST_F(TextGeneration, FamilyAndStyleSwitches) {
  Structure({});
  SetTypeStyleFamily(&cat->styles[0], "Times");
  SetTypeStyleFamily(&cat->styles[1], "Helvetica");
  SetTypeStyleFamily(&cat->styles[16], "Courier");
  Load(Band(2, {{'x', "X2"}}, Same) + Band(3, {{'y', "Y3"}}, Same) + Band(18, {{'c', "wrong"}}, Same));
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, tsts>> words;
    std::string text;
  } cases[] = {
      {"the family of style 1, once", {{"y", Styled("Helvetica")}, {"y", Styled("Helvetica")}}, "<99>Y3Y3"},
      {"back to style 0", {{"y", Styled("Helvetica")}, {"x", Styled("Times")}}, "<99>Y3<98>X2"},
      {"a family no style has", {{"y", Styled("Palatino")}}, "<96>y"},
      {"bold to plain", {{"x", Styled("Times", 1)}, {"x", Styled("Times")}}, "<104>X2<105>X2"},
      {"plain to bold italic", {{"x", Styled("Times")}, {"x", Styled("Times", 1, 1)}}, "X2<104><106>X2"},
      {"style 16's family reads band 1", {{"c", Styled("Courier")}}, "<96>c"},
  };
  for (const Case& c : cases) {
    std::vector<eExpr*> words;
    for (const auto& [text, style] : c.words) words.push_back(W(text, style));
    EXPECT_EQ(Gen(S(words)), "<112>" + c.text + "<113>") << c.name;
  }
}

TEST_F(TextGeneration, StylePopRestoresWithoutWritingAndTheNextCharacterSwitches) {
  Structure({{127, "?{?a?}?a"}});
  // The bold word leaves the style bold; the pop restores plain, so the second expansion's
  // bold word switches on again.
  EXPECT_EQ(Gen(S({W("x", Styled("Times", 1))})), "<112><104>x<113><112><104>x<113>");
}

TEST_F(TextGeneration, StringsAndMatrices) {
  Structure({{120, "<120 ?a ?b>"}});
  EXPECT_EQ(Gen(S({W("x", Styled("Times"))})), "<112>x<113>");
  EXPECT_EQ(Gen(NewRuled({W("x", Styled("Times"))})), "<114>x<115>");
  eSimpMatrix* one = eNewMatrix(1, 1);
  one->setMat(0, 0, S({W("x", Styled("Times"))}));
  EXPECT_EQ(Gen(one), "<120 1 1><112>x<113><123>");
  eSimpMatrix* grid = eNewMatrix(2, 2);
  const char* cells[] = {"a", "b", "c", "d"};
  for (int32_t i = 0; i < 4; ++i) grid->setMat(i / 2, i % 2, S({W(cells[i], Styled("Times"))}));
  EXPECT_EQ(Gen(grid), "<120 2 2><112>a<113><121><112>b<113><122><112>c<113><121><112>d<113><123>");
  // A galley of ruled paragraphs: its lines joined by line feeds, no matrix strings.
  eSimpMatrix* galley = eNewMatrix(2, 1);
  galley->setMat(0, 0, NewRuled({W("a", Styled("Times"))}));
  galley->setMat(1, 0, NewRuled({W("b", Styled("Times"))}));
  EXPECT_EQ(Gen(galley), "<114>a<115>\n<114>b<115>");
}

eExpr* X(const char* t) { return S({W(t, Styled("Times"))}); }

TEST_F(TextGeneration, TemplatesChooseTheirStringsByCodeAndVariant) {
  std::map<int32_t, std::string> strings;
  for (int32_t n : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 16, 17, 18, 30, 31, 48, 56, 162, 179})
    strings[n] = "<" + std::to_string(n) + " ?a ?b>";
  strings[9] = "<9 ?a ?b ?c>";
  Structure(strings);
  auto gen = [&](eExpr* e) {
    const std::string s = Gen(e);
    // Drop the string markers of the slots' rows.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s.compare(i, 5, "<112>") == 0 || s.compare(i, 5, "<113>") == 0) {
        i += 4;
        continue;
      }
      out += s[i];
    }
    return out;
  };
  struct Case {
    int32_t code;
    std::vector<const char*> kids;  // null: an empty slot
    std::string text;
  } cases[] = {
      {0x012, {"n", "d"}, "<0 n d>"}, {0x022, {"n", "d"}, "<2 n d>"}, {0x052, {"n", "d"}, "<4 n d>"},
      {0x062, {"n", "d"}, "<1 n d>"}, {0x072, {"n", "d"}, "<3 n d>"},
      // Fence 0x123: the left string wraps the right one, which wraps the content.
      {0x9231, {"x"}, "<162 <179 x ?b> ?b>"},
      // Tensor of variant 0b0110: base, then raised, raised; then the end.
      {0x6063, {"a", "b", "c"}, "<16 a a><17 b b><17 c c><19>"},
      // Script whose first script slot is empty: string 11, entry 1 is child 2; with
      // prescripts everything moves one slot on and entry 1 of string 8 is child 0.
      {0x5003, {"a", nullptr, "c"}, "<11 a c>"},
      {0x5044, {"p", "a", nullptr, "c"}, "<8 <11 a c> p>"},
      {0x5003, {"a", "b", nullptr}, "<13 a b>"},
      {0x5003, {"a", "b", "c"}, "<12 a b>"},
      // Over-and-under (bits 1 and 3) with string 9.
      {0x50A3, {"a", "b", "c"}, "<9 a b c>"},
      // Integral of bits 0-3 equal to 5: string 30, 31 with bit 5.
      {0x2053, {"f", "a", "b"}, "<30 f a>"}, {0x2253, {"f", "a", "b"}, "<31 f a>"},
      {0x7001, {"x"}, "<48 x ?b>"}, {0x7101, {"x"}, "<56 x ?b>"},
  };
  for (const Case& c : cases) {
    std::vector<eExpr*> kids;
    for (const char* k : c.kids) kids.push_back(k ? X(k) : S({}));
    EXPECT_EQ(gen(NewTemplate(c.code, kids)), c.text) << std::hex << c.code;
  }
  // A missing child writes '?' and its letter.
  EXPECT_EQ(gen(NewTemplate(0x012, {X("n"), nullptr})), "<0 n ?b>");
  // A fraction of no fraction style writes nothing, not even its children.
  for (int32_t variant : {3, 4}) {
    eFraction* f = eNewFraction(X("n"), X("d"));
    f->variant = variant;
    EXPECT_EQ(gen(f), "") << variant;
  }
}

TEST_F(TextGeneration, WebEncodingIsEscaped) {
  Structure({{127, "?d"}});
  eExpr* root = S({W("a&b<c>\"d", Styled("Times"))});
  StringStream plain;
  WriteEncoding(&plain, root, "", oColor{255, 255, 255, 255}, 1, 1, 0, 1);
  std::string expected;
  for (char c : plain.text) {
    switch (c) {
      case '&': expected += "&amp;"; break;
      case '<': expected += "&lt;"; break;
      case '>': expected += "&gt;"; break;
      case '"': expected += "&quot;"; break;
      case '\n': expected += '\n'; break;
      default: expected += c;
    }
  }
  ASSERT_NE(expected, plain.text);
  EXPECT_EQ(Gen(root), expected);
}

// A node laid out as 40 wide with its math axis 10 down, at an em of 12.
class Sized : public eExpr {
 public:
  Sized* dupBytes() const override { return oDupBytes(*this); }
  void size(DrawContext&) override {
    zone = oZone{0, 0, 40, 30, 10, 20};
    em = 12;
    flags |= kSizeValid;
  }
};

TEST_F(TextGeneration, EmbeddingAttributesTakeTheLayoutAndTheContextsBackground) {
  Structure({{127, "?e"}});
  ExprContext ctx{};
  ctx.transparent = 1;
  TheExprContext = &ctx;
  auto node = [] {
    auto* n = new Sized();
    InitExpr(n);
    n->init(0);
    return n;
  };
  std::string text = Gen(node());
  EXPECT_NE(text.find("MadeWith="), std::string::npos) << text;
  EXPECT_NE(text.find("\nwidth=40 height=26 align=center bgcolor=#FFFFFF "), std::string::npos) << text;
  ctx.transparent = 0;
  ctx.background[0] = 255;
  ctx.background[1] = 128;
  ctx.background[2] = 0;
  text = Gen(node());
  EXPECT_NE(text.find("align=center bgcolor=#ff8000 "), std::string::npos) << text;
  TheExprContext = nullptr;
}

}  // namespace
