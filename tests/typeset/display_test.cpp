#include <string>

#include "typeset/font_table.h"
#include "typeset/invalidate.h"
#include "typeset/display_metrics.h"
#include "typeset_fixture.h"

namespace {
class DisplayTest : public TypesetTest {};

class MeasureOnly : public oMeasurePort {
 public:
  explicit MeasureOnly(int32_t sp) : oMeasurePort(sp, false) {}
  int32_t stringWidth(const char* text, int32_t) override { return 5 * int32_t(strlen(text)); }
};
}  // namespace

TEST_F(DisplayTest, MetricsAtScreenAndPrinterResolution) {
  EXPECT_EQ(Metrics.dSize[0], 14);
  EXPECT_EQ(Metrics.dSize[1], 10);
  EXPECT_EQ(Metrics.dSize[2], 9);
  EXPECT_EQ(Metrics.dQuarterSize[0], 3);
  EXPECT_EQ(Metrics.dQuarterSize[1], 2);
  EXPECT_EQ(Metrics.dQuarterSize[2], 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Metrics.dEighthSize[i], 1);
    EXPECT_EQ(Metrics.d16thSize[i], 1);
  }
  EXPECT_EQ(Metrics.dIconSize, 16);
  EXPECT_EQ(Metrics.dIconIndex, 1);
  EXPECT_EQ(Metrics.dIconHalf, 8);
  EXPECT_EQ(Metrics.dOne, 1);
  EXPECT_EQ(Metrics.dHalf, 1);
  EXPECT_EQ(Metrics.dQuarter, 1);
  EXPECT_EQ(Metrics.dShowIcons, 1);
  EXPECT_EQ(Metrics.gShowIcons, 0);

  MeasureOnly printer(267);
  SetSizePort(Metrics, &printer);
  EXPECT_EQ(Metrics.dSize[0], 233);
  EXPECT_EQ(Metrics.dIconSize, 256);
  EXPECT_EQ(Metrics.dIconIndex, 5);
  EXPECT_EQ(Metrics.dOne, 17);
  EXPECT_EQ(Metrics.dHalf, 8);

  prefs.fontSizes[0] = 9;
  SetSizePort(Metrics, &port);
  EXPECT_EQ(Metrics.dIconSize, 8);
  EXPECT_EQ(Metrics.dIconIndex, 0);
  EXPECT_EQ(Metrics.dIconHalf, 4);
  EXPECT_EQ(LowerSize(2), 2);
  EXPECT_EQ(LowerSize(0), 1);
  EXPECT_EQ(HigherSize(0), 0);
  EXPECT_EQ(HigherSize(2), 1);
}

// A print job and a window size the same statement, each on a context of its own: the job's
// printer port and metrics never reach the window's context, the window's sizing in between
// does not change the job's, and both share the process's type styles.
TEST_F(DisplayTest, TwoContextsSizeTheSameStatementIndependently) {
  DrawContext& window = Metrics;  // the fixture's: the recording port at 16 units per 16 points
  RecordingPort printer(267);
  DrawContext job(TheDisplayStyle);
  SetUpdatePrefs(job, &prefs);
  SetSizePort(job, &printer);
  EXPECT_EQ(&job.style, &window.style);

  Obj** tree = E("(a+b)/c=x^2");
  auto sizeOn = [&](DrawContext& dc) {
    DeSizeObj(dc, tree);
    SizeTree(dc, tree, 0);
    return BoxOf(tree);
  };
  const std::string onScreen = sizeOn(window);
  const std::string onPaper = sizeOn(job);
  EXPECT_NE(onPaper, onScreen);
  // The window's context is as the window left it.
  EXPECT_EQ(window.SizePort, &port);
  EXPECT_EQ(window.dOne, 1);
  EXPECT_EQ(window.dSize[0], 14);
  EXPECT_EQ(window.dIconSize, 16);
  EXPECT_EQ(job.dOne, 17);
  EXPECT_EQ(job.dSize[0], 233);
  // Interleaved, each gets what it got alone.
  EXPECT_EQ(sizeOn(window), onScreen);
  EXPECT_EQ(sizeOn(job), onPaper);
  EXPECT_EQ(job.SizePort, &printer);
  DisposeObj(tree);
}

TEST_F(DisplayTest, PreferencesSetTheStandardStyles) {
  std::strcpy(prefs.fontFamily, "palatino");
  prefs.iconMode = 4;
  SetUpdatePrefs(Metrics, &prefs);
  EXPECT_STREQ(Metrics.style.TheTypeStyles[0].family, "palatino");
  EXPECT_EQ(Metrics.style.TheTypeStyles[0].size, 14);
  EXPECT_STREQ(Metrics.style.TheTypeStyles[11].family, "palatino");
  EXPECT_EQ(Metrics.style.TheTypeStyles[11].styleLetter, 'F');
  EXPECT_EQ(Metrics.dShowIcons, 0);
  EXPECT_EQ(Metrics.gShowIcons, 1);
  std::strcpy(prefs.fontFamily, "Times");
  SetUpdatePrefs(Metrics, &prefs);
  EXPECT_EQ(Metrics.style.TheTypeStyles[11].styleLetter, 'T');
  SetUpdatePrefs(Metrics, nullptr);
  EXPECT_EQ(Metrics.UpdatePrefs, &prefs);
}

TEST_F(DisplayTest, RunMeasuring) {
  struct Case {
    std::string text;
    int32_t width;
  } cases[] = {
      {"a-b", 16},                // the minus in the symbol font, plus 1
      {"x''", 20},                // the first prime doubled, the second not
      {"x'a'", 5 + 10 + 5 + 10},  // after a letter the prime is doubled again
      {"\x83\x84\x86", 0},
      {"1.5\x90", 15 + 15},       // times sign and 10
      {"\xB0", 6},                // a symbol character
      {"\x80\x82\x85\x92\xEE", 25},
      {"\xC8", 5},                // an ordinary high byte
  };
  for (const Case& c : cases)
    EXPECT_EQ(TxtWidth(Metrics, 0, Metrics.dPlain, c.text.c_str(), int32_t(c.text.size())), c.width) << c.text;
  EXPECT_EQ(TxtWidth(Metrics, 0, Metrics.dPlain, "abcdef", 2), 10);
  EXPECT_EQ(Metrics.PrimeHack, 0);
}

TEST_F(DisplayTest, SizeTxtKeepsTheAxis) {
  oZone z{0, 0, 0, 0, 0, 0};
  EXPECT_EQ(SizeTxt(Metrics, 0, Metrics.dPlain, "x", &z), 7);
  EXPECT_EQ(z.top, -8);
  EXPECT_EQ(z.bottom, 7);
  EXPECT_EQ(z.base, 11);
  EXPECT_EQ(z.math, 8);
  EXPECT_EQ(z.right, 5);
  oZone w{3, 20, 0, 0, 6, 0};
  SizeTxt(Metrics, 1, Metrics.dPlain, "ab", &w);
  EXPECT_EQ(w.top + w.math, 26);
  EXPECT_EQ(w.right, 13);
}

TEST_F(DisplayTest, RunDrawing) {
  oZone z{0, 0, 0, 0, 8, 0};
  DrawTxt(Metrics, 0, Metrics.dPlain, "a-b", &z);
  EXPECT_EQ(port.Strings(), (std::vector<std::string>{"a@0,11", "-@5,11", "b@11,11"}));
  EXPECT_EQ(port.calls[1].font, Metrics.dSymbol[0]);
  EXPECT_EQ(port.calls[0].font, Metrics.dPlain[0]);
  port.calls.clear();
  DrawTxt(Metrics, 0, Metrics.dPlain, "\x83\x84\x86", &z);
  EXPECT_TRUE(port.calls.empty());
}

// Drawing advances exactly as measuring: a byte followed by a letter puts the letter at the
// byte's measured width, whatever the byte.
TEST_F(DisplayTest, DrawnAdvanceEqualsMeasuredWidth) {
  for (int b = 1; b < 256; ++b) {
    if (b == 'z') continue;
    const char text[3] = {char(b), 'z', 0};
    const char one[2] = {char(b), 0};
    const int32_t w = TxtWidth(Metrics, 0, Metrics.dPlain, one, 1);
    port.calls.clear();
    oZone z{100, 0, 0, 0, 8, 0};
    DrawTxt(Metrics, 0, Metrics.dPlain, text, &z);
    ASSERT_FALSE(port.calls.empty()) << b;
    const DrawCall& last = port.calls.back();
    const std::string tail = last.text.substr(last.text.size() - 1);
    ASSERT_EQ(tail, "z") << b;
    EXPECT_EQ(last.args[0] + 5 * int32_t(last.text.size() - 1), 100 + w) << "byte " << b;
  }
}

TEST_F(DisplayTest, NamesSizeBeforeAnyPreferences) {
  ResetDisplay(Metrics);
  SetDrawPort(Metrics, &port);
  ASSERT_NE(Metrics.dPlain, nullptr);
  ASSERT_NE(Metrics.dItalic, nullptr);
  ASSERT_NE(Metrics.dSymbol, nullptr);
  EXPECT_EQ(Metrics.dSize[0], 14);
  Obj** x = NewSym("x");
  SizeTree(Metrics, x, 0);
  EXPECT_EQ(BoxOf(x), "10x15 math 8 at (0,0)");
  EXPECT_EQ(oFontTableEntry(Metrics.dWild[0])->id.style, kStyleBold);
  EXPECT_EQ(oFontTableEntry(Metrics.dPlain[1])->id.size, 10);
  DisposeObj(x);
}
