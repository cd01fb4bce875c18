// Ruled paragraphs: line breaking, hanging punctuation, the five kinds of tab stop, empty
// paragraphs, the centre line, default stops, the cached picture and clicks before layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "editor/echar.h"
#include "editor/edxstring.h"
#include "editor/esize.h"
#include "editor/eword.h"
#include "editor_fixture.h"
#include "typeset/display.h"
#include "typeset/display_metrics.h"

namespace {

// Items: " " a blank, "\t" a tab, "..." an ellipsis, anything else a word. With TPort and the
// standard style a word is 5 units a character and 13 high (centre line 7).
eDxString* Para(std::vector<const char*> items, int32_t colWidth = 300) {
  eDxString* d = eNewDxString(Metrics, static_cast<int32_t>(items.size()), nullptr);
  d->colWidth = colWidth;
  tsts any;
  ZeroTypeStyle(&any);
  for (size_t i = 0; i < items.size(); i++) {
    std::string s = items[i];
    eExpr* e;
    if (s == " ")
      e = eNewPseudo('s', nullptr, 0);
    else if (s == "\t")
      e = eNewPseudo('T', nullptr, 0);
    else if (s == "...")
      e = eNewPseudo('-', nullptr, 0);
    else
      e = eNewWord(items[i], 0, &any, 0);
    d->set(static_cast<int32_t>(i), e);
  }
  return d;
}

// First item of every line, as "0 2 5".
std::string Lines(eDxString* d) {
  std::string out;
  for (int32_t k = 0; k < d->info->lineCount; k++)
    out += (k ? " " : "") + std::to_string(d->info->lines()[k].first);
  return out;
}

class Paragraphs : public ::testing::Test {
 protected:
  TPort port;
  void SetUp() override {
    ResetTypeStyles();
    oResetAssertionLog();
  }
  void TearDown() override { Metrics.MetricSystem = 0; }
  eDxString* Sized(eDxString* d, uint8_t ruler = 0) {
    InvalUnder(d);
    SizeExpr(Metrics, d, &port, 0, 0, ruler, 0);
    return d;
  }
};

TEST_F(Paragraphs, AWordLongerThanTheColumnStaysOnTheFirstLine) {
  eDxString* d = Sized(Para({"abcdefgh", "xy"}, 20));
  EXPECT_EQ(Lines(d), "0 1");
  eDxString* one = Sized(Para({"abcdefgh"}, 20));
  EXPECT_EQ(Lines(one), "0");
  EXPECT_EQ(one->zone.right, 40 + 20);  // shrunk to its line, which outgrew the column
  delete d;
  delete one;
}

TEST_F(Paragraphs, PunctuationAndSpacesAfterTheMarginHang) {
  eDxString* comma = Sized(Para({"abcd", ",", "ef"}, 20));
  EXPECT_EQ(Lines(comma), "0 2");
  eDxString* space = Sized(Para({"abcd", " ", "ef"}, 20));
  EXPECT_EQ(Lines(space), "0 2");
  delete comma;
  delete space;
}

TEST_F(Paragraphs, TextAfterATabAlignsOnTheStopByItsKind) {
  struct Case {
    uint8_t kind;
    const char* text;
    int32_t left;  // where the item lands so that its anchor is at the stop, 50
  } cases[] = {{kTabLeft, "abcd", 50},    {kTabRight, "abcd", 30}, {kTabCentre, "abcd", 40},
               {kTabDecimal, "12.5", 40}, {kTabRelation, "x=y", 45}, {kTabDecimal, "125", 35}};
  for (const Case& c : cases) {
    eDxString* d = Para({"\t", c.text});
    for (uint16_t& t : d->tabs) t = MakeTabStop(kNoTabStop, 0);
    d->tabs[0] = MakeTabStop(50, c.kind);
    Sized(d);
    EXPECT_EQ(d->get(1)->zone.left, c.left) << int(c.kind) << " " << c.text;
    EXPECT_EQ(d->get(0)->zone.right, c.left) << int(c.kind) << " " << c.text;
    delete d;
  }
  // Aligned text wider than the room before its stop: the tab shrinks to nothing.
  eDxString* d = Para({"\t", "abcdefghijklmn"});
  for (uint16_t& t : d->tabs) t = MakeTabStop(kNoTabStop, 0);
  d->tabs[0] = MakeTabStop(50, kTabRight);
  Sized(d);
  EXPECT_EQ(d->get(0)->zone.right - d->get(0)->zone.left, 0);
  EXPECT_EQ(d->get(1)->zone.left, 0);
  delete d;
}

TEST_F(Paragraphs, TabsWithoutAStopEndTheLineButNeverLoopForever) {
  eDxString* d = Para({"ab", "\t", "cd"});
  for (uint16_t& t : d->tabs) t = MakeTabStop(kNoTabStop, 0);
  Sized(d);
  EXPECT_EQ(Lines(d), "0 1");  // the second line starts with the stopless tab, measured as 0
  EXPECT_EQ(d->get(1)->zone.right - d->get(1)->zone.left, 0);
  delete d;
}

TEST_F(Paragraphs, EmptyParagraphsHaveOneLine) {
  eDxString* d = Sized(Para({}));
  EXPECT_EQ(d->info->lineCount, 1);
  int32_t plain = d->zone.bottom;
  Sized(d, 1);
  EXPECT_EQ(d->zone.bottom - plain, 2 * 16 + 3);
  delete d;
}

TEST_F(Paragraphs, CentreLineOfAnEvenNumberOfLinesIsBetweenTheMiddleTwo) {
  eDxString* d = Sized(Para({"abcd", "efgh"}, 20));
  ASSERT_EQ(Lines(d), "0 1");
  EXPECT_EQ(d->zone.math, d->info->lines()[1].top);
  EXPECT_EQ(d->info->lines()[2].top, d->zone.bottom);  // sentinel: the height, no guides
  delete d;
}

TEST_F(Paragraphs, NewParagraphsStopEveryInchOrEveryTwoAndAHalfCentimetres) {
  eDxString* inches = eNewDxString(Metrics, 0, nullptr);
  Metrics.MetricSystem = 1;
  eDxString* metric = eNewDxString(Metrics, 0, nullptr);
  EXPECT_EQ(TabPosition(inches->tabs[0]), 72);
  EXPECT_EQ(TabPosition(inches->tabs[5]), 432);
  EXPECT_EQ(TabPosition(metric->tabs[0]), 71);
  EXPECT_EQ(TabPosition(metric->tabs[5]), 425);
  EXPECT_EQ(TabPosition(metric->tabs[6]), kNoTabStop);
  delete inches;
  delete metric;
}

TEST_F(Paragraphs, AnUnchangedParagraphDrawsAsOnePixelCopy) {
  eDxString* d = Sized(Para({"...", "..."}));
  DrawExpr(Metrics, d, &port, 0, 0, 0, 0, 10, 20);
  EXPECT_EQ(port.log, "restore(10,20) ");  // the dots went into the cached picture
  port.log.clear();
  DrawExpr(Metrics, d, &port, 0, 0, 0, 0, 10, 20);
  EXPECT_EQ(port.log, "restore(10,20) ");
  ASSERT_NE(d->picture, nullptr);
  d->desize();  // a change drops the picture
  EXPECT_EQ(d->picture, nullptr);
  delete d;
}

TEST_F(Paragraphs, AClickBeforeAnyLayoutSelectsNothing) {
  eDxString* d = Para({"ab"});
  oPoint p = {1, 1};
  esel s;
  d->click(Metrics, &p, &p, &s);
  EXPECT_EQ(s.node, nullptr);
  EXPECT_NE(loggedInfo().find("dxsInfoNull"), std::string::npos);
  delete d;
}

TEST_F(Paragraphs, ClicksPickItemsByLineAndQuarter) {
  eDxString* d = Sized(Para({"abcd", "efgh"}, 20));  // two lines of 14
  eWhere[0] = 0;
  eWhere[1] = 0;
  eWhere[2] = d->zone.right;
  eWhere[3] = d->zone.bottom;
  struct Case {
    oPoint a, b;
    int32_t from, to;
  } cases[] = {{{25, 3}, {30, 5}, 1, 1},     // right of line 1's text: after its item
               {{1, 20}, {60, 20}, 1, 2},    // across line 2
               {{50, 30}, {50, 30}, 2, 2}};  // below and right of everything: the end
  for (const Case& c : cases) {
    oPoint a = c.a, b = c.b;
    esel s;
    d->click(Metrics, &a, &b, &s);
    EXPECT_EQ(s.from, c.from) << c.a.h << "," << c.a.v;
    EXPECT_EQ(s.to, c.to) << c.a.h << "," << c.a.v;
  }
  oPoint above = {1, -5};
  esel s;
  d->click(Metrics, &above, &above, &s);  // in no line
  EXPECT_EQ(s.node, nullptr);
  delete d;
}

}  // namespace
