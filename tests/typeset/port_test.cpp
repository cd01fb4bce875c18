/*
 * Exercises the font table, word wrapping and the bookkeeping of the current drawing port without
 * a real display. Wrapping is checked through a port whose strings are 5 units wide per byte and
 * which keeps the strings it is asked to draw with their position, colour and mode. The font tests
 * share a fixture that resets the hooks, rebuilds the table with the dialog font as its first
 * entry and frees the table afterwards. The port tests watch the global current port, which stops
 * being current when it is reset or destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/assertion_log.h"
#include "core/errors.h"
#include "typeset/display_metrics.h"
#include "typeset/font_table.h"
#include "typeset/graph_port.h"
#include "typeset/word_wrap.h"

namespace {
// A port that measures 5 units per character and records what it is asked to draw.
class RecordingPort : public oGraphPort {
 public:
  explicit RecordingPort(const char* name = "") : oGraphPort(16, false), name(name) {}
  int32_t stringWidth(const char* text, int32_t) override {
    return 5 * static_cast<int32_t>(std::strlen(text));
  }
  void drawDeluxeString(const char* text, int32_t, int32_t h, int32_t v, const oColor* c,
                        uint8_t mode) override {
    // Drawing makes this port current first, so a draw on another port shows up as an unset and a
    // set in the events.
    mSetThePort(this);
    lines.push_back(text);
    at.push_back({h, v});
    colors.push_back(*c);
    modes.push_back(mode);
  }
  void setPort() override { events->push_back(name + ".set"); }
  void unsetPort() override {
    events->push_back(name + ".unset");
    oGraphPort::unsetPort();
  }
  std::string name;
  // Points at the port's own list until a test redirects several ports to one shared list, which
  // is what shows the order of events between ports.
  std::vector<std::string>* events = &ownEvents;
  std::vector<std::string> ownEvents, lines;
  std::vector<oPoint> at;
  std::vector<oColor> colors;
  std::vector<uint8_t> modes;
};

class FontTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oResetFontHooks();
    Metrics.style.oUseQurfet = 0;
    Metrics.style.oSymbolID = 7;
    Metrics.style.oQurfetID = 8;
    // Puts one entry in the table, the dialog font at size 12, so the tests below start from a
    // count of 1.
    oInitFontTable(TheDisplayStyle, oFontID{0, 12, 0});
  }
  void TearDown() override {
    oFreeFontTable();
    Metrics.style.oUseQurfet = 0;
    mResetThePort();
  }
};
}  // namespace

TEST_F(FontTableTest, MetricsFromNominalSize) {
  // In both cases ascent and descent add up to the height, and the line height adds an eighth of
  // it, rounded down: 13 + 1 = 14 and 225 + 28 = 253.
  struct Case {
    int32_t scale, height, ascent, descent, lineHeight;
  } cases[] = {{16, 13, 10, 3, 14}, {267, 225, 169, 56, 253}};
  for (const Case& c : cases) {
    const oFontMetrics m = oGetMetrics(Metrics.style.oDialogFont, c.scale)->metrics;
    EXPECT_EQ(m.height, c.height);
    EXPECT_EQ(m.ascent, c.ascent);
    EXPECT_EQ(m.descent, c.descent);
    EXPECT_EQ(m.lineHeight, c.lineHeight);
  }
  const oFontMetrics m = oGetMetrics(Metrics.style.oDialogFont, 16)->metrics;
  EXPECT_EQ(m.halfHeight, 6);
  EXPECT_EQ(m.quarterHeight, 3);
  EXPECT_EQ(Metrics.style.oDialogLineHeight, 14);
  // 16 points at 1200 dpi are 16 * 1200 / 72 = 266.7 units, rounded to 267. Adding 8 before
  // dividing by 16 rounds one point to the nearest unit, 17 rather than 16.
  EXPECT_EQ(oSixteenPointsForDpi(1200), 267);
  EXPECT_EQ((oSixteenPointsForDpi(1200) + 8) / 16, 17);
}

TEST_F(FontTableTest, NinthEntryDoublesAndKeepsIndices) {
  std::vector<int32_t> indices = {Metrics.style.oDialogFont};
  // Seven sizes, 13 to 19, join the dialog font and fill the table to its capacity of 8, so that
  // the next new font has to make it grow.
  for (int16_t size = 13; size < 20; ++size) {
    oFontID id{1, size, 0};
    indices.push_back(oGetFontIndex(&id, size));
  }
  EXPECT_EQ(oFontTableCount(), 8);
  EXPECT_EQ(oFontTableCapacity(), 8);
  oFontID ninth{2, 10, kStyleBold};
  EXPECT_EQ(oGetFontIndex(&ninth, 10), 8);
  EXPECT_EQ(oFontTableCapacity(), 16);
  // Looking the first eight fonts up again must find the old entries, since callers hold indices
  // across the growth.
  for (int32_t i = 0; i < 8; ++i) {
    oFontID id = i == 0 ? oFontID{0, 12, 0} : oFontID{1, static_cast<int16_t>(12 + i), 0};
    EXPECT_EQ(oGetFontIndex(&id, id.size), indices[static_cast<size_t>(i)]);
  }
}

TEST_F(FontTableTest, QurfetSharesTheSymbolEntry) {
  oFonts().familyName = [](int16_t f) { return std::string(f == 7 ? "Symbol" : "Qurfet"); };
  // Holds the family last passed to the hook, which tells whether a new entry was made under the
  // substituted family or the original one.
  std::string asked;
  oFonts().postScriptName = [&](const std::string& family, bool, bool) {
    asked = family;
    return family;
  };
  Metrics.style.oUseQurfet = 1;
  oFontID symbol{Metrics.style.oSymbolID, 12, 0}, qurfet{Metrics.style.oQurfetID, 12, 0};
  const int32_t a = oGetFontIndex(&symbol, 12);
  EXPECT_EQ(oGetFontIndex(&qurfet, 12), a);
  EXPECT_EQ(asked, "Qurfet");
  // Turning the setting off must not hand back the entry made while it was on, although the id and
  // size are the same.
  Metrics.style.oUseQurfet = 0;
  EXPECT_NE(oGetFontIndex(&symbol, 12), a);
  EXPECT_EQ(asked, "Symbol");
}

TEST_F(FontTableTest, SyntheticStyleIsWhatTheFaceLacks) {
  // Plain italic gets the upright face from this hook, so italic has to be synthesized. Bold has a
  // face of its own and needs nothing added.
  oFonts().postScriptName = [](const std::string&, bool bold, bool italic) {
    if (bold && italic) return std::string("Face-BoldItalic");
    return std::string(bold ? "Face-Bold" : "Face");
  };
  oFontID bold{3, 12, kStyleBold}, italic{3, 12, kStyleItalic}, both{3, 12, kStyleBold | kStyleItalic};
  EXPECT_EQ(oFontTableEntry(oGetFontIndex(&bold, 12))->syntheticStyle, 0);
  EXPECT_EQ(oFontTableEntry(oGetFontIndex(&italic, 12))->syntheticStyle, kStyleItalic);
  EXPECT_EQ(oFontTableEntry(oGetFontIndex(&both, 12))->syntheticStyle, 3);
  EXPECT_EQ(oFontTableEntry(oGetFontIndex(&bold, 12))->psName, "Face-Bold");
}

TEST_F(FontTableTest, SizeDisagreeingWithIdIsLogged) {
  oResetAssertionLog();
  // The id says 12 and the argument says 14; the text of the failed condition is expected in the
  // log.
  oFontID id{1, 12, 0};
  oGetFontIndex(&id, 14);
  EXPECT_NE(loggedInfo().find("id->size == size"), std::string::npos);
}

TEST_F(FontTableTest, WordWrap) {
  // The first baseline is the ascent, 10, and each further line adds 14. The height is two lines
  // more than were drawn: one line gives 3 * 14 = 42. CR LF counts as one break, and blanks at a
  // wrap are dropped.
  struct Case {
    const char* text;
    int32_t width;
    std::vector<std::string> lines;
    std::vector<int32_t> baselines;
    int32_t height;
  } cases[] = {
      {"ab cd", 100, {"ab cd"}, {10}, 42},
      {"ab\r\ncd", 100, {"ab", "cd"}, {10, 24}, 56},
      {"abcdefghij", 20, {"abcd", "efgh", "ij"}, {10, 24, 38}, 70},
      {"ab cd ef", 26, {"ab cd", "ef"}, {10, 24}, 56},
      {"ab   cd\nx", 14, {"ab", "cd", "x"}, {10, 24, 38}, 70},
  };
  for (const Case& c : cases) {
    RecordingPort port;
    oZone z{0, 0, c.width, 500, 0, 0};
    oDrawWordWrap(Metrics, &port, c.text, Metrics.style.oDialogFont, &z);
    EXPECT_EQ(port.lines, c.lines) << c.text;
    ASSERT_EQ(port.at.size(), c.baselines.size()) << c.text;
    for (size_t i = 0; i < port.at.size(); ++i) EXPECT_EQ(port.at[i].v, c.baselines[i]);
    EXPECT_EQ(Metrics.odwwHeight, c.height) << c.text;
  }
}

TEST_F(FontTableTest, WordWrapNarrowZoneDrawsEveryCharacterAndKeepsText) {
  char text[] = "abcdefghij";
  RecordingPort port;
  // The zone is 9 units wide, so one 5-unit character fits on a line and the ten characters stay
  // well below the limit of 100 lines.
  oZone z{3, 7, 12, 500, 0, 0};
  oDrawWordWrap(Metrics, &port, text, Metrics.style.oDialogFont, &z);
  EXPECT_STREQ(text, "abcdefghij");
  EXPECT_LT(port.lines.size(), 100u);
  std::string joined;
  for (const std::string& l : port.lines) joined += l;
  EXPECT_EQ(joined, "abcdefghij");
  EXPECT_EQ(port.at[0].h, 3);
  // A word that can never fit stops at 100 lines.
  RecordingPort many;
  std::string lots(300, 'x');
  oZone tiny{0, 0, 1, 10, 0, 0};
  oDrawWordWrap(Metrics, &many, lots.c_str(), Metrics.style.oDialogFont, &tiny);
  EXPECT_EQ(many.lines.size(), 100u);
  // Stopping at the limit leaves the height one line above the usual two extra: 103 lines, not
  // 102.
  EXPECT_EQ(Metrics.odwwHeight, 103 * 14);
}

TEST_F(FontTableTest, DeluxeWrapPassesColourAndMode) {
  RecordingPort port;
  oZone z{0, 0, 100, 100, 0, 0};
  oDrawWordWrapDeluxe(&port, "hi", Metrics.style.oDialogFont, &z, &oRed, 0);
  ASSERT_EQ(port.lines.size(), 1u);
  EXPECT_TRUE(port.colors[0] == oRed);
  EXPECT_EQ(port.modes[0], 0);
  port.color = oBlue;
  port.drawString("x", 0, 1, 2);  // drawString is the current colour, mode 1
  EXPECT_TRUE(port.colors[1] == oBlue);
  EXPECT_EQ(port.modes[1], 1);
}

TEST(CurrentPort, SwitchingRunsUnsetThenSetOnce) {
  std::vector<std::string> events;
  RecordingPort a("A"), b("B");
  // One shared list records the calls of both ports in the order they happen.
  a.events = b.events = &events;
  mSetThePort(&a);
  mSetThePort(&a);
  // Drawing switches the current port by itself. The second draw finds B already current and adds
  // no event.
  b.drawString("x", 0, 0, 0);
  b.drawString("y", 0, 0, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"A.set", "A.unset", "B.set"}));
  EXPECT_EQ(oCurrentPort(), &b);
  mResetThePort();
  EXPECT_EQ(oCurrentPort(), nullptr);
}

TEST(CurrentPort, DestroyedCurrentPortLeavesNone) {
  {
    RecordingPort p;
    mSetThePort(&p);
  }
  EXPECT_EQ(oCurrentPort(), nullptr);
  // A PostScript measuring port never becomes current.
  oMeasurePort* m = oNewMeasurePort(267, 1);
  EXPECT_EQ(m->onePoint, 17);
  mSetAPortLikeThis(m);
  EXPECT_EQ(oCurrentPort(), nullptr);
  delete m;
}

// A closed window's port is dropped by every live context that measured or drew on it, and a
// context that went first is not touched when the port goes after it.
TEST(CurrentPort, ClosedPortIsDroppedByEveryContext) {
  ScopedValue<oMeasurePort*> size(Metrics.SizePort);
  ScopedValue<oGraphPort*> draw(Metrics.DrawPort);
  DrawContext window(TheDisplayStyle);
  {
    RecordingPort p;
    // The port is held in both fields of two contexts and is also current, so its destructor has
    // five references to clear.
    window.SizePort = Metrics.SizePort = &p;
    window.DrawPort = Metrics.DrawPort = &p;
    mSetThePort(&p);
  }
  EXPECT_EQ(window.SizePort, nullptr);
  EXPECT_EQ(window.DrawPort, nullptr);
  EXPECT_EQ(Metrics.SizePort, nullptr);
  EXPECT_EQ(Metrics.DrawPort, nullptr);
  EXPECT_EQ(oCurrentPort(), nullptr);

  // Declared outside the block so that it is destroyed after the context that pointed to it. There
  // is nothing to compare; the test passes by reaching its end.
  RecordingPort outlives;
  {
    DrawContext gone(TheDisplayStyle);
    gone.DrawPort = &outlives;
  }
}

TEST(BasePort, UnimplementedOperationsLogTheirNames) {
  oResetAssertionLog();
  oGraphPort port(16, false);
  port.moveTo(1, 2);
  port.paintZone(nullptr, nullptr);
  // The logged name differs from the method's: stretchImage reports itself as strImage.
  port.stretchImage(0, nullptr);
  const std::string log = loggedInfo();
  for (const char* name : {"oGr::moveTo", "oGr::paintZone", "oGr::strImage"})
    EXPECT_NE(log.find(name), std::string::npos) << name;
  oPoint size{1, 1};
  EXPECT_FALSE(port.saveIsOK(0, 0, &size));
}
