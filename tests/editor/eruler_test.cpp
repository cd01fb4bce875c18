// The paragraph ruler's drawing: where the ticks and labels fall in each unit and magnified,
// the ink on light and dark backgrounds, and the tab icons that only left-justified
// paragraphs show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edxstring.h"
#include "editor/eruler.h"
#include "editor/esize.h"
#include "editor_fixture.h"
#include "typeset/display_metrics.h"

namespace {

// Records the ticks (a line from the baseline up: its x and length), the labels with their
// ink, and where icons are put.
class RulerPort : public TPort {
 public:
  struct Label {
    std::string text;
    int32_t h, v;
    oColor ink;
  };
  std::vector<std::pair<int32_t, int32_t>> ticks;
  std::vector<Label> labels;
  std::vector<int32_t> icons;  // left edges
  int32_t penH = 0, penV = 0;

  void moveTo(int32_t h, int32_t v) override {
    penH = h;
    penV = v;
  }
  void lineTo(int32_t h, int32_t v) override {
    if (h == penH && v < penV) ticks.emplace_back(h, penV - v);
  }
  void drawDeluxeString(const char* t, int32_t, int32_t h, int32_t v, const oColor* c, uint8_t) override {
    labels.push_back({t, h, v, *c});
  }
  void frameZone(const oZone*, int32_t, const oColor*, oLineStyle, uint8_t) override {}
  void paintZone(const oZone*, const oColor*) override {}
  void clipToZone(const oZone*) override {}
  void restoreColorize(int32_t h, int32_t, oPixMap*, const oColor*, const oColor*) override {
    icons.push_back(h);
  }
};

class Ruler : public ::testing::Test {
 protected:
  RulerPort port;
  eDxString* d = nullptr;
  void SetUp() override {
    d = eNewDxString(Metrics, 0, nullptr);
    SetGuideVars(0, 0, 1, 0);
    Metrics.DrawPort = &port;
  }
  void TearDown() override {
    delete d;
    SetGuideVars(0, 0, 0, 0);
    Metrics.MetricSystem = 0;
    Metrics.DrawPort = nullptr;
  }
  // The ruler of a paragraph at x 100, y 50, 400 units wide.
  void Draw() {
    eWhere[0] = 100;
    eWhere[1] = 50;
    eWhere[2] = 500;
    eWhere[3] = 90;
    eDrawRuler(Metrics, d);
  }
  std::vector<int32_t> TickXs(size_t n) {
    std::vector<int32_t> xs;
    for (size_t i = 0; i < n && i < port.ticks.size(); i++) xs.push_back(port.ticks[i].first - 100);
    return xs;
  }
};

TEST_F(Ruler, TicksAndLabelsFollowTheUnit) {
  struct Case {
    int32_t unit;
    uint8_t magnify;
    std::vector<int32_t> firstTicks;  // from the left edge
    int32_t firstLabelAt;             // the labelled tick's x from the left edge
    const char* firstLabel;
  };
  const Case cases[] = {
      {0, 0, {9, 18, 27, 36}, 72, "1"},         // inches: every 9 points, labelled at the inch
      {1, 0, {6, 11, 17, 23}, 28, "1"},         // centimetres: (17 i + 1) / 3
      {2, 0, {10, 20, 30, 40}, 50, "50"},       // points
      {3, 0, {12, 24, 36, 48}, 60, "5"},        // picas
      {0, 1, {18, 36, 54, 72}, 144, "1"},       // magnified: twice as far apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit * 10 + c.magnify);
    port.ticks.clear();
    port.labels.clear();
    Metrics.MetricSystem = c.unit;
    SetGuideVars(0, c.magnify, 1, 0);
    Draw();
    EXPECT_EQ(TickXs(4), c.firstTicks);
    ASSERT_FALSE(port.labels.empty());
    EXPECT_EQ(port.labels[0].text, c.firstLabel);
    EXPECT_EQ(port.labels[0].h - 100, c.firstLabelAt + 2);  // just right of its tick
    for (auto [x, length] : port.ticks) EXPECT_LT(x, 500);
  }
}

TEST_F(Ruler, InchTicksGrowAtQuarterAndHalfInchesAndLabelEveryInch) {
  Draw();
  // Ticks 1..8: plain 2, quarter inches 3, half inch 4, the inch itself 6 (the labelled length).
  std::vector<int32_t> lengths;
  for (size_t i = 0; i < 8; i++) lengths.push_back(port.ticks[i].second);
  EXPECT_EQ(lengths, (std::vector<int32_t>{2, 3, 2, 4, 2, 3, 2, 6}));
  std::vector<std::string> texts;
  for (const auto& l : port.labels) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(Ruler, InkIsDarkGreyOnLightBackgroundsAndWhiteOnDarkOnes) {
  struct Case {
    oColor back;
    uint8_t ink;
  };
  const Case cases[] = {{{0xFF, 0xFF, 0xFF, 0xFF}, 0x40},
                        {{0x75, 0x75, 0x74, 0xFF}, 0x40},   // 350: still light
                        {{0x75, 0x75, 0x73, 0xFF}, 0xFF},   // 349: dark
                        {{0, 0, 0x40, 0xFF}, 0xFF}};
  for (const Case& c : cases) {
    port.labels.clear();
    port.backColor = c.back;
    Draw();
    ASSERT_FALSE(port.labels.empty());
    EXPECT_EQ(port.labels[0].ink.red, c.ink);
    EXPECT_EQ(port.labels[0].ink.blue, c.ink);
  }
}

TEST_F(Ruler, OnlyLeftJustifiedParagraphsShowTheirTabStops) {
  // Six stops every inch, then the five tab-kind and three justification buttons.
  Draw();
  EXPECT_EQ(port.icons, (std::vector<int32_t>{166, 238, 310, 382, 454, 526, 124, 148, 172, 196, 220, 340, 364, 388}));
  for (uint8_t j : {1, 2}) {
    port.icons.clear();
    d->justification = j;
    Draw();
    EXPECT_EQ(port.icons, (std::vector<int32_t>{124, 148, 172, 196, 220, 340, 364, 388}));
  }
}

TEST(RulerDrop, DroppedStopsLandOnWholePointsWithinTheStopField) {
  struct Case {
    int32_t x, left, s;
    bool magnified;
    int32_t points;
  };
  const Case cases[] = {
      {200, 100, 16, false, 100},     // screen: one unit a point
      {300, 100, 16, true, 100},      // magnified: drops are halved back
      {367, 100, 267, false, 16},     // a printer's resolution rounds to the nearest point
      {90, 100, 16, false, 0},        // left of the scale
      {100 + 9000, 100, 16, false, 8190},   // past the 13-bit field: the last position
      {100 + 8191, 100, 16, false, 8190},   // 8191 would read as no stop
      {100 + 20000, 100, 16, true, 8190},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DroppedTabPosition(c.x, c.left, c.s, c.magnified), c.points) << c.x << " " << c.s;
}

}  // namespace
