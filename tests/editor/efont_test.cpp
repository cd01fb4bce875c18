// The font, size and style of a selection: the sizes the style dialog allows, the texts that
// name a style, the palette's style box drawn on a port, and the ambiguous style of an empty
// selection.
#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "core/resources.h"
#include "editor/efont.h"
#include "editor/eselect.h"
#include "editor/estring.h"
#include "editor_fixture.h"
#include "platform/fonts.h"
#include "typeset/color.h"
#include "typeset/display_metrics.h"

namespace {

// Checks how a style is chosen, named and drawn, mostly through program-wide state: FSSTypeStyle()
// holds the style shown, Metrics the screen settings, and TheExprContext the selection it is read
// from. The StyleBox fixture sets these before each of its tests and puts the style and metrics
// back afterwards, because later tests share them. LoadMessages reads the resource file once,
// however many tests ask for it.
void LoadMessages() {
  static bool loaded = false;
  if (!loaded) oAppResources().Load(QUANTORA_SOURCE_DIR "/resources/comments.rsrc");
  loaded = true;
}

TEST(StyleDialogSizes, RelativeSizesStayWithinTheirStepsAndAbsoluteOnesWithinTheFontSizes) {
  // Mode 1 asks for larger, 2 for smaller and 0 for an absolute size, held between 6 and 16000.
  // Relative results are -1000 plus the steps, so 4 larger is -996, while 60 is first cut to 50
  // and gives -950. The largest int32_t must be cut before the sum, since -1000 - 2147483647 does
  // not fit the type.
  struct Case {
    int32_t mode, n;
    uint8_t relative;
    int32_t shown, size;
    bool clamped;
  } cases[] = {
      {1, 60, 0, kSizeAny, -950, true},     // 60 steps larger: 50
      {2, 30, 0, kSizeAny, -1020, true},    // 30 smaller: 20
      {1, 4, 0, kSizeAny, -996, false},
      {0, 4, 0, kSizeAny, 6, true},
      {0, 20000, 0, kSizeAny, 16000, true},
      {0, 12, 0, kSizeAny, 12, false},      // an absolute size is never taken for steps
      {1, 4, 1, -998, -998, false},         // shown 2 larger, asked 4 larger: 2 more
      {2, 3, 1, kSizeMixed, -1003, false},
      {1, 2147483647, 0, kSizeAny, -950, true},
      {2, 2147483647, 0, kSizeAny, -1020, true},
  };
  for (const Case& c : cases) {
    // Starts false for each case, so a true left by the case before cannot pass for this one's
    // answer.
    bool clamped = false;
    EXPECT_EQ(FSSDialogSize(c.mode, c.n, c.relative, c.shown, &clamped), c.size) << c.mode << " " << c.n;
    EXPECT_EQ(clamped, c.clamped) << c.mode << " " << c.n;
  }
}

TEST(StyleTexts, FamiliesAreShortenedAndAnyFamilyIsNotShown) {
  // A leading '?' marks a mixed family, as in the ambiguous style, so the letters left behind it
  // must not be shown.
  struct Case {
    const char* family;
    const char* shown;
  } cases[] = {
      {"Times", "Times"},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEF..OPQRST"},  // 20: 6, "..", the last 6
      {"ABCDEFGHIJKLMNOPQ", "ABCDEF..MNOPQ"},      // 17: 6, "..", the last 5
      {"*", ""},
      {"?imes", ""},
  };
  for (const Case& c : cases) {
    tsts s;
    ZeroTypeStyle(&s);
    SetTypeStyleFamily(&s, c.family);
    EXPECT_EQ(FormatFontName(&s), c.shown) << c.family;
  }
}

TEST(StyleTexts, AStyleNamesItsSizeAndTheSwitchesOnAndOff) {
  LoadMessages();
  tsts s;
  ZeroTypeStyle(&s);
  SetTypeStyleFamily(&s, "Times");
  // Steps are shown relative to -1000, so -998 reads "+2".
  s.size = -998;
  s.bold = 1;
  s.underline = 0;
  s.abstractStyle = 1;
  EXPECT_EQ(FormatTypeStyle(&s), "Times +2 (on:B)[off:U]<style of its own>");
  s.size = 12;
  // A switch at 2 is neither on nor off and drops out of both lists.
  s.bold = 2;
  s.underline = 2;
  s.abstractStyle = 0;
  s.attributes = static_cast<tsf>((s.attributes & 0xF0) | 3);  // italic letters only
  EXPECT_EQ(FormatTypeStyle(&s), "Times 12 (on:l)");
}

// Text is kept apart from the log of TPort, so a test can check erasing and drawing separately.
// The font number comes last in each entry, which lets a test compare the start without knowing
// it.
class RecordingPort : public TPort {
 public:
  void drawDeluxeString(const char* text, int32_t font, int32_t h, int32_t v, const oColor*, uint8_t mode) override {
    drawn += std::string(text) + "@" + std::to_string(h) + "," + std::to_string(v) + " mode " +
             std::to_string(mode) + " font " + std::to_string(font) + ";";
  }
  std::string drawn;
};

class StyleBox : public ::testing::Test {
 protected:
  RecordingPort port;
  void SetUp() override {
    LoadMessages();
    ResetTypeStyles();
    // With two units to a point, a distance given in points cannot be mistaken for one in units.
    Metrics.style.oScreenOnePoint = 2;
    TheExprContext = nullptr;
  }
  void TearDown() override {
    Metrics.style.oUseQurfet = 0;
    Metrics.style.oScreenOnePoint = 1;
    FSSTypeStyle() = TheAmbigTypeStyle();
  }
  // DrawFSSBox takes no style argument, so this must run before it. Zeroing first keeps switches
  // set earlier out of the text.
  void Show(const char* family, int32_t size) {
    ZeroTypeStyle(&FSSTypeStyle());
    SetTypeStyleFamily(&FSSTypeStyle(), family);
    FSSTypeStyle().size = size;
  }
};

TEST_F(StyleBox, AnEmptyZoneDrawsNothingAndSizeMinusOneOnlyErases) {
  Show("Times", 12);
  // Left equals right, so the zone is empty although it is 20 high.
  const oZone none{0, 10, 0, 30, 0, 0};
  DrawFSSBox(Metrics, &port, &none, &oBlack, 1);
  EXPECT_EQ(port.log, "");
  EXPECT_EQ(port.drawn, "");
  Show("Times", -1);
  const oZone z{10, 20, 200, 40, 0, 0};
  DrawFSSBox(Metrics, &port, &z, &oBlack, 1);
  EXPECT_EQ(port.log, "erase(10,20) ");
  EXPECT_EQ(port.drawn, "");
}

TEST_F(StyleBox, TheTextStandsFourPointsInAtThreeQuartersDown) {
  Show("Times", 12);
  const oZone z{10, 20, 200, 40, 0, 0};
  DrawFSSBox(Metrics, &port, &z, &oBlack, 1);
  // From the zone this gives x = 10 + 8 = 18 and y = 140 / 4 = 35, three quarters of the way from
  // 20 to 40.
  const std::string at = "Times 12 @" + std::to_string(10 + 4 * 2) + "," + std::to_string((3 * 40 + 20) / 4);
  EXPECT_EQ(port.drawn.substr(0, at.size()), at) << port.drawn;
  EXPECT_NE(port.drawn.find("mode 1"), std::string::npos);
  // The clip is the port's own again afterwards.
  EXPECT_EQ(port.clipZone.right, 1000);
}

TEST_F(StyleBox, TheSymbolFamilyIsNamedAfterTheProgramsOwnSymbolFont) {
  Show("Symbol", 12);
  EXPECT_EQ(FSSBoxText(Metrics), "Symbol 12 ");
  Metrics.style.oUseQurfet = 1;
  EXPECT_EQ(FSSBoxText(Metrics), "Qurfet 12 ");
}

TEST(SelectionStyle, AnEmptySelectionIsAmbiguous) {
  ExprContext ctx{};
  SetUpContext(&ctx, eNewBlank(), 0, 0, 0, 0);
  TheExprContext = &ctx;
  // Zeroed so that the match below can come only from SetFSSTypeStyle, which needs TheExprContext
  // set before the call.
  ZeroTypeStyle(&FSSTypeStyle());
  SetFSSTypeStyle(Metrics);
  const tsts& ambig = TheAmbigTypeStyle();
  EXPECT_TRUE(SameTypeStyle(&FSSTypeStyle(), &ambig));
  EXPECT_EQ(ambig.size, kSizeMixed);
  EXPECT_EQ(ambig.family[0], '?');
  // The context is a local and its tree and selections are freed next, so the globals are cleared
  // first to leave no pointer into them.
  TheExprContext = nullptr;
  eTheSelection = nullptr;
  delete ctx.root;
  _oDisposeMem(ctx.sels);
}

}  // namespace
