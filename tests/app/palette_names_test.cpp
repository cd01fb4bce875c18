// The names palette laid out from a real notebook's declarations: each class pop-up fills its
// columns two rows a name, its face goes to the first free place in row 4, functions show
// "(x)", only the first 256 declarations get buttons, and a button's code names the
// declaration its label shows even when declarations without a plain name come before it.
// Also the palette's fonts, on the same set-up's real fonts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/palette.h"
#include "expr/obj.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr_text.h"
#include "notebook/session.h"
#include "notebook_fixture.h"
#include "platform/fonts.h"

namespace {

class PaletteNames : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    TestView* view = nullptr;
    NewActive(&view);
    Palette().CurrentPalNum = 1;
    SetPaletteButtonMode(0);
    CalcPaletteMetrics();
    Palette().ThePalettePane = view;  // measures the names
  }
  void TearDown() override {
    Palette().ThePalettePane = nullptr;
    for (auto& p : Palette().popups) p.reset();
    NotebookTest::TearDown();
  }
  static Obj** declare(const char* name, int32_t cls) {
    Obj** d = NewTestDeclaration(name, cls, 0);
    InsertObj(MainTheory, (*MainTheory)->count, d);
    return d;
  }
  // The design of class c (1 constants ... 5 functions).
  static const paldes& classDesign(int32_t c) {
    const paldes* d = PalettePopup(8 + c - 1);
    EXPECT_NE(d, nullptr);
    return *d;
  }
  // The name codes of a design, each once.
  static std::set<uint32_t> nameCodes(const paldes& d) {
    std::set<uint32_t> out;
    for (const PaletteButton& b : d.cells)
      if (b.command != 0 && (b.command & 0xFF00) != 0x6A00) out.insert(b.command);
    return out;
  }
};

TEST_F(PaletteNames, WithoutDeclarationsEachClassHoldsOnlyItsFace) {
  LayoutNamesInPalette();
  for (int32_t c = 1; c <= 5; ++c) {
    const paldes& d = classDesign(c);
    ASSERT_EQ(d.rows, 14);
    ASSERT_EQ(d.columns, 16);
    for (int32_t r = 0; r < d.rows; ++r)
      for (int32_t col = 0; col < d.columns; ++col) {
        const bool face = col == 0 && (r == 4 || r == 5);
        EXPECT_EQ(d.at(r, col).command, face ? 0x6A11u + static_cast<uint32_t>(c - 1) : 0u) << c << " " << r << "," << col;
      }
    EXPECT_EQ(d.selRow, 4);
    EXPECT_EQ(d.selCol, 0);
  }
}

TEST_F(PaletteNames, NamesFillAColumnTwoRowsEachThenTheNext) {
  const char* names[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
  for (const char* n : names) declare(n, 2);
  declare("sq", 5);
  LayoutNamesInPalette();
  const paldes& vars = classDesign(2);
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_EQ(vars.at(2 * i, 0).command, 0x5600u + static_cast<uint32_t>(i)) << i;
    EXPECT_EQ(vars.at(2 * i + 1, 0).command, 0x5600u + static_cast<uint32_t>(i)) << i;
  }
  EXPECT_EQ(vars.at(0, 1).command, 0x5607u);
  EXPECT_EQ(vars.at(1, 1).command, 0x5607u);
  // The face goes to the first column whose row 4 is free.
  EXPECT_EQ(vars.at(4, 1).command, 0x6A12u);
  EXPECT_EQ(vars.selCol, 1);
  EXPECT_EQ(PaletteNameLabel(0x5607), "h");
  // A function: its own class, its label with the argument.
  const paldes& functions = classDesign(5);
  EXPECT_EQ(functions.at(0, 0).command, 0x5608u);
  EXPECT_EQ(PaletteNameLabel(0x5608), "sq(x)");
  EXPECT_EQ(nameCodes(classDesign(1)), std::set<uint32_t>{});
}

TEST_F(PaletteNames, ALongNameStopsAtTheRightEdge) {
  declare("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 1);  // far wider than 16 cells
  declare("k", 1);
  LayoutNamesInPalette();
  const paldes& d = classDesign(1);
  int32_t cells = 0;
  for (int32_t col = 0; col < d.columns; ++col) cells += d.at(0, col).command == 0x5600u;
  EXPECT_EQ(cells, d.columns);  // the whole first row pair, no further
  EXPECT_EQ(d.at(2, 0).command, 0x5601u);  // the next name below it
}

TEST_F(PaletteNames, ButtonCodesCountEveryDeclarationAndStopAfter256) {
  // A declaration whose name is not a plain name keeps its number but gets no button.
  Obj** odd = declare("placeholder", 2);
  SetObj(odd, 0, ReadExpr("2"));
  declare("s", 2);
  for (int32_t i = 0; i < 300; ++i) declare(("v" + std::to_string(i)).c_str(), 1 + i % 4);
  LayoutNamesInPalette();
  const std::set<uint32_t> vars = nameCodes(classDesign(2));
  ASSERT_FALSE(vars.empty());
  EXPECT_EQ(*vars.begin(), 0x5601u);
  EXPECT_EQ(PaletteNameLabel(0x5601), "s");
  EXPECT_EQ(PaletteNameLabel(0x5600), "");
  // Codes stay within one byte of numbers: declarations from the 257th on get none.
  std::set<uint32_t> all;
  for (int32_t c = 1; c <= 5; ++c) {
    const std::set<uint32_t> codes = nameCodes(classDesign(c));
    all.insert(codes.begin(), codes.end());
  }
  for (uint32_t code : all) {
    EXPECT_EQ(code & 0xFF00, 0x5600u) << std::hex << code;
    // Each button shows the declaration its code numbers.
    EXPECT_FALSE(PaletteNameLabel(code).empty()) << std::hex << code;
  }
  EXPECT_EQ(all.count(0x5600u + 255u), 1u);  // "v253", the 256th declaration
  EXPECT_EQ(PaletteNameLabel(0x56FF), "v253");
}

using PaletteFontsTest = NotebookTest;

// The small texts' family is Helvetica for a Roman-script interface, else the dialog font's; the
// sizes follow the button mode.
TEST_F(PaletteFontsTest, FamilyByLanguageAndSizesByButtonMode) {
  struct Case {
    char language;
    int32_t mode, plain, tiny, mouseOver;
  };
  oFontSpec dialog{};
  oGetFontSpec(oGetDefaultFont('d'), &dialog);
  for (const Case& c : {Case{'r', 0, 16, 8, 10}, Case{'r', 4, 48, 14, 16}, Case{'j', 0, 16, 8, 10}}) {
    SetPaletteButtonMode(c.mode);
    kInitFonts(c.language);
    const PaletteFonts& f = Palette().fonts;
    EXPECT_EQ(f.family, c.language == 'r' ? std::string("Helvetica") : std::string(dialog.family)) << c.language;
    oFontSpec spec{};
    oGetFontSpec(f.tiny, &spec);
    EXPECT_EQ(spec.size, c.tiny) << c.mode;
    EXPECT_TRUE(spec.bold && spec.extend) << c.mode;
    EXPECT_EQ(std::string(spec.family), f.family);
    oGetFontSpec(f.font12pt, &spec);
    EXPECT_EQ(spec.size, c.plain) << c.mode;
    oGetFontSpec(f.mouseOver, &spec);
    EXPECT_EQ(spec.size, c.mouseOver) << c.mode;
    oGetFontSpec(f.fontBold, &spec);
    EXPECT_EQ(spec.size, 36);
    EXPECT_TRUE(spec.bold);
  }
  SetPaletteButtonMode(0);
  Palette().fonts = PaletteFonts{};
}

}  // namespace
