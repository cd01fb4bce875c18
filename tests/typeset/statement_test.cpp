// Sentence templates and the layout of statements, on the recording port of the typesetting
// tests (5 units per byte, sizes 14, 10 and 9, statement icons shown).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "algebra/derivation_steps.h"
#include "core/errors.h"
#include "core/resources.h"
#include "typeset/display_metrics.h"
#include "typeset/invalidate.h"
#include "typeset/sentence.h"
#include "typeset/statement_hooks.h"
#include "typeset/statements.h"
#include "typeset/word_wrap.h"
#include "typeset/zone.h"
#include "typeset/table_layout.h"
#include "numeric/tables.h"
#include "typeset_fixture.h"

namespace {

// The recording port, also recording colour changes and frames.
class StatementPort : public RecordingPort {
 public:
  // A null foreground means black and a null background white. The recorded call carries just the
  // foreground; the background is left in backColor.
  void setColors(const oColor* fore, const oColor* back) override {
    color = fore ? *fore : oBlack;
    backColor = back ? *back : oWhite;
    calls.push_back(DrawCall{"colors", "", -1, {}, color});
  }
  // The arguments are the four edges, then width, style and mode, with the zone starting at index
  // 0, unlike images and popups, where it starts at 1.
  void frameZone(const oZone* z, int32_t width, const oColor* c, oLineStyle style,
                 uint8_t mode) override {
    calls.push_back(
        DrawCall{"frame", "", -1, {z->left, z->top, z->right, z->bottom, width, style, mode}, *c});
  }
  void startDeluxeLine(int32_t width, const oColor* c, oLineStyle, uint8_t mode) override {
    calls.push_back(DrawCall{"pen", "", -1, {width, mode}, *c});
  }
};

// Leaves out the axis, which tests compare separately. Four 32-bit numbers with their punctuation
// need at most 50 bytes, so the buffer cannot truncate them.
std::string Z(const oZone& z) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{%d,%d,%d,%d}", z.left, z.top, z.right, z.bottom);
  return buf;
}
// The zone starts at index 1 by default because image and popup calls put another number in front
// of it; calls that record a bare zone pass 0.
std::string Z(const std::vector<int32_t>& a, size_t from = 1) {
  oZone z{a[from], a[from + 1], a[from + 2], a[from + 3], 0, 0};
  return Z(z);
}

class StatementTest : public TypesetTest {
 protected:
  void SetUp() override {
    TypesetTest::SetUp();
    // Comes after the base setup, so that the port which also records colours and frames is the
    // one drawn on.
    SetDrawPort(Metrics, &sport);
    // Has to precede the hooks installed below, which it would otherwise clear.
    ResetStatementHooks();
    Metrics.PageWidthScreenUnits = kDefaultPageWidth;
    auto& x = ExprHooks();
    InstallStatementDrawingCache();
    // The engine callbacks that these tests do not examine are replaced by ones that do nothing.
    x.DeFrockConclusion = [](Obj**) {};
    x.DisposeComment = [](Obj**) {};
    x.StopMovingGraphs = [] {};
    x.InvalidateAnimatedGraph = [](Obj**) {};
    x.ResetTheory = []() -> Obj** { return nullptr; };
    // Popups 30 wide, 14 high with the axis at 10; drawing records the popup's menu.
    auto& h = StatementHooks();
    // Keeps the left edge that layout has already given the popup and sets the rest from it, so a
    // test can read the popup's place in the sentence from its zone.
    h.sizePopup = [](popm* p, oMeasurePort*, int32_t) {
      p->zone.right = p->zone.left + 30;
      p->zone.top = 0;
      p->zone.bottom = 14;
      p->zone.math = 10;
    };
    // The zone is copied before it is shifted, so drawing leaves the stored layout alone. The
    // leading 0 in the arguments stands where an image has its id, which lets Z read both kinds of
    // call.
    h.drawPopup = [this](popm* p, oGraphPort*, int32_t, int32_t dh, int32_t dv) {
      oZone z = p->zone;
      oOffsetZone(&z, dh, dv);
      sport.calls.push_back(
          DrawCall{"popup", std::to_string(p->menuId), -1, {0, z.left, z.top, z.right, z.bottom}});
    };
    // Starts from an empty store, so templates loaded by an earlier test cannot answer for this
    // one.
    oAppResources().Clear();
    oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + "/resources/statements.rsrc");
    oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + "/resources/typeset.rsrc");
  }
  void TearDown() override {
    oAppResources().Clear();
    // Drops the extra error text, which is global and would otherwise appear in a later test's
    // message.
    oErrorAuxString(nullptr);
    // The popup hook captures this fixture, so it must be gone before the fixture is destroyed.
    ResetStatementHooks();
    TypesetTest::TearDown();
  }
  // Each line is a message number, a tab and the template. The header is added here, so tests pass
  // just the lines.
  void Templates(const char* lines) {
    oAppResources().LoadText(std::string("== messages 256 test\n") + lines, "test");
  }
  // A statement sized at the main level and drawn at the origin.
  void SizeAndDrawStatement(Obj** s) {
    // Sizing comes first because drawing does nothing without a valid size. The calls are cleared
    // in between, so that what remains was recorded by drawing alone.
    SizeTree(Metrics, s, 0);
    sport.calls.clear();
    DrawTree(Metrics, s);
  }
  // Gives each picture as its id followed by its zone, such as 14736{1,1,17,17}.
  std::vector<std::string> Images() const {
    std::vector<std::string> out;
    for (const auto& c : sport.Of("image")) out.push_back(std::to_string(c.args[0]) + Z(c.args));
    return out;
  }

  StatementPort sport;
};

Obj** Statement(uint8_t kind, int32_t slots, int32_t data) {
  // The count is set to the number of slots at once, so slots that a test leaves unfilled still
  // count and rows can be put at fixed positions.
  Obj** s = NewObj(kind, RecordExtra(kind, slots, data));
  (*s)->count = slots;
  return s;
}
// These flags and the error go into the equation's own record. They are separate from the flags in
// the object's header, which hold the valid size, collapsed and locked states.
Obj** Equation(uint8_t kind, Obj** e, uint8_t flags = 0, uint16_t error = 0) {
  Obj** s = Statement(kind, 1, static_cast<int32_t>(sizeof(EquationData)));
  if (e) SetObj(s, 0, e);
  KindRecord<EquationData>(s)->flags = flags;
  KindRecord<EquationData>(s)->error = error;
  return s;
}
// A host statement for sentence tests, holding its expression pieces.
Obj** Host(std::initializer_list<Obj**> exprs) {
  // Tests dispose of the host alone and not of the expressions put in its slots.
  Obj** s = Statement('I', static_cast<int32_t>(exprs.size()), static_cast<int32_t>(sizeof(IndepData)));
  int32_t i = 0;
  for (Obj** e : exprs) SetObj(s, i++, e);
  return s;
}
// One picture id for each icon size. At the sizes used here the middle one is drawn, so tests
// expect id 2.
const int32_t kIcon[3] = {1, 2, 3};

// ---- Sentence line -----------------------------------------------------------------------

TEST_F(StatementTest, SentenceLineSetsZonesOnOneAxis) {
  // The line starts at (5,7). The zones reach 8 and 5 above their axes and 7 and 6 below, so the
  // line is 8 + 7 = 15 high and 10 + 20 = 30 wide.
  StartSentence(Metrics, 5, 7);
  oZone a{0, 0, 10, 15, 8, 0}, b{0, 0, 20, 11, 5, 0};
  ZoneSentence(Metrics, &a);
  ZoneSentence(Metrics, &b);
  oZone whole{};
  WholeSentence(Metrics, &whole);
  EXPECT_EQ(Z(whole), "{5,7,35,22}");
  EXPECT_EQ(whole.math, 8);
  EXPECT_EQ(HeightSentence(Metrics), 15);
  EXPECT_EQ(WidthSentence(Metrics), 30);
  // Placing works from the finished line. The common axis is at 7 + 8 = 15, so this zone, with its
  // axis 5 down, starts at 10, and its left edge is 5 + 10 = 15.
  PosSentence(Metrics, &b);
  EXPECT_EQ(Z(b), "{15,10,35,21}");

  // Scripts: a subscript hangs at least half the descent below the axis, a superscript ends
  // on or above it.
  StartSentence(Metrics, 0, 0);
  oZone base{0, 0, 10, 16, 8, 0}, sub{0, 0, 6, 10, 5, 0}, sup{0, 0, 6, 10, 5, 0};
  ZoneSentence(Metrics, &base);
  SubSentence(Metrics, &sub);
  // The base reaches 8 below the axis, half of which is 4. The subscript's own axis lies 5 below
  // its top, so its top is at -1 and its bottom at 9.
  EXPECT_EQ(sub.top + sub.math, 4);
  EXPECT_EQ(sub.bottom, 9);
  SuperSentence(Metrics, &sup);
  EXPECT_LE(sup.bottom, 0);
  // The superscript follows the subscript rather than standing above it: 10 + 6 = 16.
  EXPECT_EQ(sup.left, 16);
  // A tall superscript raises the top of the line, so the axis of the whole moves down by as much
  // as the script rises.
  EXPECT_EQ(MathSentence(Metrics), -sup.top);
}

// ---- Templates ---------------------------------------------------------------------------

TEST_F(StatementTest, TemplateWithIconAndExpression) {
  Templates("330\t&1i is &2t\n");
  Obj** s = Host({E("x")});
  Obj** x = SubObj(s, 0);
  LineStart line[1];
  dwSize(Metrics, 1, 330, 0, 1, line, {IconPiece(kIcon), ExprPiece(x)});
  // One unit of edge, the 16-unit icon, four characters of 5 and the 10-unit expression make 1 +
  // 16 + 20 + 10 = 47.
  EXPECT_EQ(Metrics.tWidth, 47);
  // The icon's 16 units and an edge of 1 above and below. The axis of the line is therefore at 9,
  // while tMath is measured without the top edge.
  EXPECT_EQ(Metrics.tHeight, 18);
  EXPECT_EQ(Metrics.tMath, 8);
  EXPECT_EQ(line[0].offset, 0);
  EXPECT_EQ(line[0].mathY, 9);
  EXPECT_EQ(line[0].topY, 1);
  EXPECT_EQ(Z(ObjZone(x)), "{37,1,47,16}");

  (*s)->flags |= kFlagSizeValid;
  // Drawing takes its place from these two fields, not from arguments, so they are set by hand
  // when a template is drawn without its statement's tree.
  Metrics.tWhere = oZone{0, 0, 47, 18, 8, 0};
  Metrics.here = oPoint{0, 0};
  sport.calls.clear();
  dwDraw(Metrics, s, 330, 1, line, {IconPiece(kIcon), ExprPiece(x)});
  EXPECT_EQ(Images(), (std::vector<std::string>{"2{1,1,17,17}"}));
  const auto strs = sport.Of("str");
  ASSERT_GE(strs.size(), 2u);
  EXPECT_EQ(strs[0].text, " is ");
  EXPECT_EQ(strs[0].font, Metrics.dSmallFont);
  // The text begins where the icon ends, at 1 + 16 = 17, with its baseline 2 below the axis at 9.
  EXPECT_EQ(strs[0].args, (std::vector<int32_t>{17, 11}));
  EXPECT_EQ(strs[1].text, "x");
  EXPECT_GE(strs[1].args[0], 37);
  DisposeObj(s);
}

TEST_F(StatementTest, WrapWidthAndLineBreaks) {
  LineStart lines[3];
  Templates("330\tno pieces\n");
  dwSize(Metrics, 0, 330, 0, 1, lines, {});
  EXPECT_EQ(Metrics.pagewidth, 432);
  dwSize(Metrics, 0, 330, 100, 1, lines, {});
  // The requested 100 is raised to the least wrap width, 16 main sizes of 14, which is 224. A
  // request of 0 takes the 432 above.
  EXPECT_EQ(Metrics.pagewidth, 224);

  // 42 bytes of text: x (10) and the run (210) fit in 224; y would cross it and goes down.
  const std::string run(42, 'a');
  Templates(("331\t&1t" + run + "&2t\n").c_str());
  Obj** s = Host({E("x"), E("y")});
  Obj **x = SubObj(s, 0), **y = SubObj(s, 1);
  dwSize(Metrics, 0, 331, 100, 3, lines, {ExprPiece(x), ExprPiece(y)});
  EXPECT_EQ(lines[0].offset, 0);
  // Offsets count bytes of the template: the placeholder takes 3 and the run 42, so the second
  // line begins at the second placeholder, byte 45.
  EXPECT_EQ(lines[1].offset, 3 + 42);
  // An offset of -1 marks the end of the lines in use, and drawing relies on it to know where to
  // stop.
  EXPECT_EQ(lines[2].offset, -1);
  EXPECT_EQ(ObjZone(x).left, 1);
  // Lines after the first are indented to 32.
  EXPECT_EQ(ObjZone(y).left, 32);
  EXPECT_EQ(ObjZone(y).top, lines[1].mathY - 8);
  EXPECT_EQ(Metrics.tWidth, 1 + 10 + 210);   // the widest line
  EXPECT_EQ(Metrics.tMath, lines[0].mathY);  // the first line's axis (from y0 = 0)
  EXPECT_EQ(Metrics.tHeight, lines[1].topY + 15 + 1);

  // A run that crosses the width goes down whole; with one line nothing wraps.
  const std::string longRun(50, 'b');
  Templates(("332\t&1t" + longRun + "\n").c_str());
  dwSize(Metrics, 0, 332, 100, 2, lines, {ExprPiece(x)});
  EXPECT_EQ(lines[1].offset, 3);
  // The run is wider than the wrap width even on a line of its own. It is not split, so the
  // sentence may end up wider than 224.
  EXPECT_EQ(Metrics.tWidth, 32 + 250);
  // With room for one line start there is nowhere to record a break, so everything stays on the
  // first line: 1 + 10 + 250 = 261.
  dwSize(Metrics, 0, 332, 100, 1, lines, {ExprPiece(x)});
  EXPECT_EQ(Metrics.tWidth, 1 + 10 + 250);
  DisposeObj(s);
}

TEST_F(StatementTest, BadPlaceholdersAreText) {
  // A diagnostic is expected where the ampersand is followed by a digit, or by the colon that
  // comes right after 9 in ASCII, but the piece is absent, has an unknown letter or is of another
  // kind. Without that it is plain text and nothing is logged.
  struct Case {
    const char* text;
    bool diagnostic;
  } cases[] = {
      {"a&x", false}, {"a& b", false}, {"&0t", true}, {"&:t", true}, {"&9t", true},
      {"&1q", true},  {"&2i", true},   {"&", false},
  };
  Obj** s = Host({E("x")});
  Obj** x = SubObj(s, 0);
  // Both pieces are expressions: "&2i" names one of another kind.
  int32_t message = 400;
  for (const Case& c : cases) {
    oResetAssertionLog();
    // Each case gets a number of its own, so no case can be answered by the template of the one
    // before.
    ++message;
    Templates((std::to_string(message) + "\t" + c.text + "\n").c_str());
    LineStart line[1];
    dwSize(Metrics, 0, message, 0, 1, line, {ExprPiece(x), ExprPiece(x)});
    EXPECT_EQ(!loggedInfo().empty(), c.diagnostic) << c.text;
    (*s)->flags |= kFlagSizeValid;
    Metrics.tWhere = oZone{0, 0, 400, 20, 8, 0};
    sport.calls.clear();
    DrawArgs(Metrics, message, 1, line, {ExprPiece(x), ExprPiece(x)});
    // The whole text must come out as a single string, ampersand included; a bad placeholder
    // neither splits it nor disappears.
    ASSERT_EQ(sport.Of("str").size(), 1u) << c.text;
    EXPECT_EQ(sport.Of("str")[0].text, c.text);
  }
  oResetAssertionLog();
  Templates("334\tab cd efgh ij&1z\n");
  LineStart line[1];
  dwSize(Metrics, 0, 334, 0, 1, line, {ExprPiece(x)});
  // The message quotes at most the ten bytes that end with the digit, here " efgh ij&1". The next
  // template has just two bytes to quote.
  EXPECT_TRUE(Logged("No letter after digit:  efgh ij&1)"));
  Templates("335\t&1z\n");
  dwSize(Metrics, 0, 335, 0, 1, line, {ExprPiece(x)});
  EXPECT_TRUE(Logged("No letter after digit: &1)"));
  DisposeObj(s);
}

TEST_F(StatementTest, DrawingNeedsAValidSizeAndUncachedSkipsCacheAndDots) {
  Templates("330\tword &1t\n");
  Obj** s = Host({E("x")});
  int32_t asked = 0;
  // Counts how often drawing consults the cache. It is asked by dwDraw alone, and only when the
  // size is valid.
  StatementHooks().cacheUndrawn = [&](DrawContext&, Obj**, const oZone*, int32_t) {
    ++asked;
    return true;
  };
  LineStart line[1];
  dwSize(Metrics, 0, 330, 0, 1, line, {ExprPiece(SubObj(s, 0))});
  Metrics.tWhere = oZone{0, 0, 100, 20, 8, 0};
  (*s)->flags &= static_cast<uint8_t>(~kFlagSizeValid);
  // With the size marked invalid nothing is drawn and the cache is not consulted either.
  dwDraw(Metrics, s, 330, 1, line, {ExprPiece(SubObj(s, 0))});
  EXPECT_TRUE(sport.calls.empty());
  EXPECT_EQ(asked, 0);

  // Collapsed and locked: the dots are a bar.
  (*s)->flags |= kFlagSizeValid | kFlagCollapsed | kFlagLocked;
  dwDrawUncached(Metrics, s, 330, 1, line, {ExprPiece(SubObj(s, 0))});
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(sport.Of("lineTo").empty());
  EXPECT_FALSE(sport.Of("str").empty());
  // The same statement drawn the ordinary way asks the cache once and adds the bar, a single line,
  // which shows what the uncached call left out.
  dwDraw(Metrics, s, 330, 1, line, {ExprPiece(SubObj(s, 0))});
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(sport.Of("lineTo").size(), 1u);
  DisposeObj(s);
}

TEST_F(StatementTest, MoreThanTwentyPiecesKeepsTwenty) {
  // Five pieces over the limit: the first twenty are kept and the excess is reported in the log
  // rather than written past the array.
  std::vector<SentencePiece> many(25, IconPiece(kIcon));
  SentencePieces pieces(many.data(), 25);
  EXPECT_EQ(pieces.count, 20);
  EXPECT_TRUE(Logged("dwSize beyond MaxArgs"));
}

// ---- Sentence statements -----------------------------------------------------------------

TEST_F(StatementTest, RuleWithALimitDrawsItsTemplateIntact) {
  Obj** rule = Statement('H', 2, static_cast<int32_t>(sizeof(RuleData)));
  // The limit is itself made of several pieces, which are sized and drawn in the middle of the
  // rule's sentence. The number 43 is the character code of the plus sign that appears after the
  // arrow.
  SetObj(rule, 0, E("@l[x, 0, x | 43]"));
  SetObj(rule, 1, E("y"));
  KindRecord<RuleData>(rule)->popup.menuId = 199;
  SizeAndDrawStatement(rule);
  const auto* lines = KindRecord<RuleData>(rule)->lines;
  EXPECT_EQ(lines[0].offset, 0);
  EXPECT_EQ(lines[1].offset, -1);
  std::vector<std::string> texts;
  // Gathers strings, popups and icons in drawing order, so the template's own text can be seen on
  // both sides of the expression. Other calls, such as colour changes, are passed over.
  for (const auto& c : sport.calls) {
    if (c.op == "str") texts.push_back(c.text);
    if (c.op == "popup") texts.push_back("[" + c.text + "]");
    if (c.op == "image") texts.push_back("icon " + std::to_string(c.args[0]));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"icon 15168", " ", "[199]", ": ", "x", "0", "x",
                                             "lim", "\xAE", "+", " becomes ", "y"}));
  DisposeObj(rule);
}

TEST_F(StatementTest, DeclarationAndIndependentVariableSentences) {
  int32_t sized = 0;
  // Stands in for the measuring of the name. Setting sizesValid tells the sizing code that the
  // sizes are there; the count shows it asked once.
  TypesetHooks().SetVarSizes = [&](DrawContext&, Obj** d, oMeasurePort*) {
    ++sized;
    KindRecord<VarDefData>(d)->sizesValid = 1;
  };
  Obj** decl = Declaration(E("x"));
  KindRecord<VarDefData>(decl)->classPopup.menuId = 196;
  KindRecord<VarDefData>(decl)->behaviorPopup.menuId = 229;
  SizeAndDrawStatement(decl);
  EXPECT_EQ(sized, 1);
  const VarDefData* d = KindRecord<VarDefData>(decl);
  EXPECT_EQ(d->lines[0].offset, 0);
  EXPECT_EQ(d->lines[1].offset, -1);
  EXPECT_EQ(d->classPopup.zone.left, 1 + 16 + 5);  // after the icon and a blank
  EXPECT_GT(d->behaviorPopup.zone.left, d->classPopup.zone.right);
  // Keeps just the icon, the popups and the name. The popups' menu numbers tell the two apart and
  // fix them on either side of the name.
  std::vector<std::string> order;
  for (const auto& c : sport.calls) {
    if (c.op == "popup") order.push_back(c.text);
    if (c.op == "image") order.push_back(std::to_string(c.args[0]));
    if (c.op == "str" && c.text == "x") order.push_back("x");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"15024", "196", "x", "229"}));

  DisposeObj(decl);

  // Without a stand-in the typesetter's own measure fills the name's size cache on the context
  // that sizes the declaration (the engine, which declared it with no context, left it unknown).
  TypesetHooks().SetVarSizes = nullptr;
  InitStatementTables();
  decl = Declaration(E("x"));
  EXPECT_EQ(KindRecord<VarDefData>(decl)->sizesValid, 0);
  SizeTree(Metrics, decl, 0);
  EXPECT_EQ(KindRecord<VarDefData>(decl)->sizesValid, 1);
  EXPECT_EQ(KindRecord<VarDefData>(decl)->nameSizes[1], 10);  // right edge at the main size
  DisposeObj(decl);

  // A long name at the narrowest wrap width (16 main sizes) puts the last popup lower.
  Metrics.PageWidthScreenUnits = 100;
  decl = Declaration(E("abcdefghijklmnopqrstu"));
  SizeTree(Metrics, decl, 0);
  d = KindRecord<VarDefData>(decl);
  // A break was made somewhere after the start, and the -1 in the third entry shows that two lines
  // were enough.
  EXPECT_GT(d->lines[1].offset, 0);
  EXPECT_EQ(d->lines[2].offset, -1);
  // The second line starts at the indent of 32 with 15 characters of text, 15 * 5 = 75, and the
  // popup follows at 107.
  EXPECT_EQ(d->behaviorPopup.zone.left, 32 + 75);  // after ", standing for "
  DisposeObj(decl);

  Obj** indep = Statement('I', 1, static_cast<int32_t>(sizeof(IndepData)));
  SetObj(indep, 0, E("t"));
  KindRecord<IndepData>(indep)->popup.menuId = 198;
  SizeAndDrawStatement(indep);
  order.clear();
  for (const auto& c : sport.calls) {
    if (c.op == "popup") order.push_back(c.text);
    if (c.op == "image") order.push_back(std::to_string(c.args[0]));
    if (c.op == "str") order.push_back(c.text);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"15072", " ", "t", " is ", "198"}));
  DisposeObj(indep);
}

TEST_F(StatementTest, WrapWidthOfStatements) {
  Obj** m = Statement('M', 3, 0);
  Obj** g = Statement('G', 88, 0);
  Obj** a = Equation('A', E("x"));
  // The assumption sits in the last of the graph's 88 slots and the graph in a main theory, so its
  // width has to be found by going up through its parents.
  SetObj(g, 87, a);
  SetObj(m, 2, g);
  StatementHooks().graphFrameWidth = [](Obj**) { return 300; };
  // Inside a graph the width comes from the frame, less 8 units: 300 - 8 = 292.
  EXPECT_EQ(StatementWrapWidth(Metrics, a), 292);
  EXPECT_EQ(StatementWrapWidth(Metrics, g), 600);
  Metrics.PageWidthScreenUnits = 500;
  // The graph itself is not bound by its own frame; its width follows the page.
  EXPECT_EQ(StatementWrapWidth(Metrics, g), 500);
  DisposeObj(m);
}

// ---- Assumptions and conclusions ---------------------------------------------------------

TEST_F(StatementTest, AssumptionBesideItsIcon) {
  Obj** a = Equation('A', E("x"));
  SizeAndDrawStatement(a);
  EXPECT_EQ(BoxOf(a), "42x18 math 9 at (0,0)");
  // The icon ends at 17 and the expression starts 3 units later, at 20. The box leaves 12 units to
  // the right of it: 20 + 10 + 12 = 42.
  EXPECT_EQ(BoxOf(SubObj(a, 0)), "10x15 math 8 at (20,1)");
  EXPECT_EQ(Images(), (std::vector<std::string>{"14736{1,1,17,17}"}));
  DisposeObj(a);

  struct Case {
    uint8_t kind, flags;
    // The picture depends on both the kind of statement and the definition flag, so the four
    // combinations are all listed.
    int32_t image;
  } cases[] = {{'A', 0, 14736}, {'C', 0, 14784}, {'A', kEquationDefinition, 14832},
               {'C', kEquationDefinition, 14880}};
  for (const Case& c : cases) {
    Obj** s = Equation(c.kind, E("1"), c.flags);
    SizeAndDrawStatement(s);
    ASSERT_EQ(sport.Of("image").size(), 1u);
    EXPECT_EQ(sport.Of("image")[0].args[0], c.image) << c.kind << int(c.flags);
    // A short expression still gets half an icon above and below the axis.
    EXPECT_EQ(BoxOf(s).substr(BoxOf(s).find('x')), "x18 math 9 at (0,0)");
    DisposeObj(s);
  }
}

TEST_F(StatementTest, ConclusionWithAReplayError) {
  oAppResources().LoadText(
      "== messages 10000 test\n13279\tA source failed.\n13000\tNo way.\n", "errors");
  Obj** plain = Equation('C', E("x"));
  SizeTree(Metrics, plain, 0);
  // The width without an error or a steps description is the base that the widths below are
  // compared with.
  const int32_t w0 = ObjZone(plain).right;
  DisposeObj(plain);

  for (uint16_t code : {uint16_t{13000}, uint16_t{13279}}) {
    // Set before sizing, since the extra text is part of the message that sizing has to make room
    // for.
    oErrorAuxString("in the limit");
    Obj** c = Equation('C', E("x"), 0, code);
    SizeAndDrawStatement(c);
    const oZone z = ObjZone(c);
    // A message takes a column of 300 units to the right of the conclusion, whatever its length,
    // and the text wraps inside it.
    EXPECT_EQ(z.right, w0 + 300);
    EXPECT_GE(z.bottom, 48);
    // The two codes differ in colour alone: 13279 uses the auxiliary error colour. The expression
    // is drawn in the same colour as the message.
    const oColor want = code == 13279 ? AuxErrorColor : ErrorColor;
    std::string text;
    for (const auto& s : sport.Of("str")) {
      EXPECT_EQ(s.color, want) << s.text;
      // Strings that start inside the right-hand column belong to the message; those further left
      // are the conclusion itself.
      if (s.args[0] >= z.right - 300) text += s.text + "|";
    }
    const std::string message = code == 13279 ? "A source failed." : "No way.";
    std::string flat = text;
    // The message may wrap at any blank. Turning the separators back into blanks lets the searches
    // below match words that fell on different lines.
    std::replace(flat.begin(), flat.end(), '|', ' ');
    EXPECT_NE(flat.find("could"), std::string::npos) << text;
    EXPECT_NE(flat.find(message.substr(0, 5)), std::string::npos) << text;
    EXPECT_NE(flat.find("-- in the"), std::string::npos) << text;
    // The error colour must not stay set for whatever is drawn next.
    EXPECT_EQ(sport.color, oBlack);
    DisposeObj(c);
  }

  // Without an error, the steps description sits at the right end on the axis.
  prefs.showSteps = 1;
  Templates("183\tabc\n");  // the name of step 1, Simplify
  Obj** c = Equation('C', E("x"));
  StepRecord* simplified = NewStepRecord(0);
  simplified->head.code = 1;
  AppendStep(c, simplified);
  SizeAndDrawStatement(c);
  // The description is 3 characters, 15 units, and 4 more are added around it. It starts at the
  // right edge less 1 and less its own width.
  EXPECT_EQ(ObjZone(c).right, w0 + 19);
  bool found = false;
  for (const auto& s : sport.Of("str"))
    if (s.text == "abc") {
      found = true;
      EXPECT_EQ(s.args, (std::vector<int32_t>{w0 + 19 - 1 - 15, ObjZone(c).math}));
      EXPECT_EQ(s.font, Metrics.dItalic[2]);
    }
  EXPECT_TRUE(found);
  FreeStepRecord(EqData(c)->steps);
  // The step records were freed by hand just above. Clearing the pointer keeps the disposal that
  // follows from meeting them again.
  EqData(c)->steps = nullptr;
  DisposeObj(c);

  // Out of date: the expression's zone {20,1,30,16} is hatched inside two points.
  prefs.showSteps = 0;
  Obj** stale = Equation('C', E("x"), kEquationOutOfDate);
  SizeAndDrawStatement(stale);
  bool grey = false;
  for (const auto& p : sport.Of("pen")) grey |= p.color == oDkGray;
  EXPECT_TRUE(grey);
  const auto lines = sport.Of("lineTo");
  ASSERT_FALSE(lines.empty());
  for (const auto& l : lines) {
    EXPECT_GE(l.args[0], 22);
    EXPECT_LE(l.args[0], 28);
    EXPECT_GE(l.args[1], 3);
    EXPECT_LE(l.args[1], 14);
  }
  DisposeObj(stale);
}

// ---- Theories, tables, comments, page breaks ---------------------------------------------

// The frame's path, from its first move on.
std::vector<std::string> Frame(const StatementPort& port) {
  // Whatever was drawn before the first move is left out. If there was no move the result is
  // empty, so a test may index it only when a frame is expected.
  auto path = port.Path();
  auto first = std::find_if(path.begin(), path.end(),
                            [](const std::string& s) { return s.rfind("moveTo", 0) == 0; });
  return std::vector<std::string>(first, path.end());
}

TEST_F(StatementTest, TheoryFrameWithAndWithoutTheIconNotch) {
  Obj** t = Statement('T', 2, 0);
  SetObj(t, 1, Equation('A', E("x")));
  SizeAndDrawStatement(t);
  EXPECT_EQ(BoxOf(t), "96x26 math 12 at (0,0)");
  // The row lies 4 below the theory's top and 4 above its bottom: 4 + 18 + 4 = 26.
  EXPECT_EQ(BoxOf(SubObj(t, 1)), "42x18 math 9 at (23,4)");
  EXPECT_EQ(sport.Of("eraseArea").size(), 1u);  // no active preferences
  // The path starts at the bottom right and runs around by way of (1,19), (19,19) and (19,1). That
  // step cuts out the top left corner, where the icon occupies 1 to 17.
  EXPECT_EQ(Frame(sport), (std::vector<std::string>{"moveTo(94,24)", "lineTo(1,24)",
                                                    "lineTo(1,19)", "lineTo(19,19)",
                                                    "lineTo(19,1)", "lineTo(94,1)",
                                                    "lineTo(94,24)", "image(15120,1,1,17,17)"}));
  prefs.iconMode = 0;
  SetUpdatePrefs(Metrics, &prefs);
  // The stored sizes were taken with icons shown, so they are discarded before sizing again
  // without them.
  DeSizeDown(t);
  SizeAndDrawStatement(t);
  EXPECT_EQ(Frame(sport), (std::vector<std::string>{"moveTo(62,24)", "lineTo(1,24)",
                                                    "lineTo(1,1)", "lineTo(62,1)",
                                                    "lineTo(62,24)"}));
  DisposeObj(t);

  // A theory wider than 32000 is framed at 32000.
  StatementHooks().sizeTable = [](DrawContext&, Obj**, int32_t* width, int32_t* height, int32_t* math) {
    *width = 40000;
    *height = 30;
    *math = 8;
  };
  Obj** wide = Statement('T', 2, 0);
  SetObj(wide, 1, Statement('N', 0, 0));
  SizeAndDrawStatement(wide);
  // Only the drawn frame is limited. The zone keeps the full width, so layout around the theory
  // still sees its real size.
  EXPECT_GT(ObjZone(wide).right, 32000);
  EXPECT_EQ(Frame(sport)[0], "moveTo(32000,36)");
  DisposeObj(wide);
}

TEST_F(StatementTest, TablesCommentsAndPageBreaks) {
  // Both results are multiples of 32. A table of 126 would fit in 128 but gets 160, so some room
  // is added before the width is rounded up.
  for (auto [w, want] : {std::pair{100, 128}, std::pair{126, 160}}) {
    // The width is captured as a new variable because a structured binding cannot be captured
    // directly in C++17.
    StatementHooks().sizeTable = [w = w](DrawContext&, Obj**, int32_t* width, int32_t* height, int32_t* math) {
      *width = w;
      *height = 30;
      *math = 12;
    };
    Obj** n = Statement('N', 0, 0);
    SizeTree(Metrics, n, 0);
    EXPECT_EQ(BoxOf(n), std::to_string(want) + "x30 math 12 at (0,0)");
    DisposeObj(n);
  }

  // A comment returns its size through the context's fields, unlike a table, whose hook fills in
  // output arguments.
  StatementHooks().sizeComment = [](DrawContext& dc, Obj**) {
    dc.tWidth = 200;
    dc.tHeight = 40;
    dc.tMath = 10;
  };
  uint8_t kind = 'c';
  // Captured by reference, so changing the variable later changes what the hook reports at the
  // next drawing.
  StatementHooks().commentKind = [&](Obj**) { return kind; };
  Obj** q = Statement('Q', 0, 8);
  SizeAndDrawStatement(q);
  ASSERT_EQ(sport.Of("erase").size(), 1u);
  // The strip erased for the icon is 24 wide and as high as the comment, 40.
  EXPECT_EQ(Z(sport.Of("erase")[0].args, 0), "{0,0,24,40}");
  EXPECT_EQ(Images(), (std::vector<std::string>{"15216{1,1,17,17}"}));
  kind = 't';
  sport.calls.clear();
  // Drawn again without being sized again, since the kind decides here only whether the icon
  // appears.
  DrawTree(Metrics, q);
  EXPECT_TRUE(Images().empty());
  DisposeObj(q);

  Obj** b = Statement('B', 0, 0);
  SizeAndDrawStatement(b);
  EXPECT_EQ(BoxOf(b), "18x18 math 9 at (0,0)");
  EXPECT_EQ(Images(), (std::vector<std::string>{"15264{1,1,17,17}"}));
  // The white frame goes around the whole box, one unit outside the icon on each side.
  ASSERT_EQ(sport.Of("frame").size(), 1u);
  EXPECT_EQ(sport.Of("frame")[0].args, (std::vector<int32_t>{0, 0, 18, 18, 1, 0, 0}));
  EXPECT_EQ(sport.Of("frame")[0].color, oWhite);
  DisposeObj(b);
}

// A statement that goes away drops its cached drawing: a table through the layer that keeps
// it, the others (drawn uncached) not at all; with no table layer disposing a table is safe.
TEST_F(StatementTest, DisposingATableDropsItsCachedDrawing) {
  std::vector<Obj**> dropped;
  StatementHooks().dropTableDrawing = [&](Obj** t) { dropped.push_back(t); };
  Obj** table = Statement('N', 0, 0);
  Obj** assumption = Equation('A', E("x"));
  DisposeObj(table);
  DisposeObj(assumption);
  // The pointer serves as an identity here and is not followed, as the table is already gone. The
  // assumption must not appear in the list.
  EXPECT_EQ(dropped, (std::vector<Obj**>{table}));
  StatementHooks().dropTableDrawing = nullptr;
  DisposeObj(Statement('N', 0, 0));
  EXPECT_EQ(dropped.size(), 1u);
}

TEST_F(StatementTest, MainTheoryStacksItsRows) {
  Obj** m = Statement('M', 4, 0);
  // The first two slots are left alone; rows begin at index 2.
  SetObj(m, 2, Equation('A', E("x")));
  SetObj(m, 3, Equation('C', E("y")));
  const oPoint at{8, 8};
  sport.calls.clear();
  // Called without sizing first, so it has to size the rows itself before it stacks them.
  DrawMainTheory(Metrics, m, &at);
  EXPECT_EQ(BoxOf(SubObj(m, 2)), "42x18 math 9 at (0,0)");
  EXPECT_EQ(BoxOf(SubObj(m, 3)), "42x18 math 9 at (0,18)");
  // Row boxes are relative to the theory, while pictures are placed on the port: 8 + 0 + 1 = 9 for
  // the first row and 8 + 18 + 1 = 27 for the second.
  EXPECT_EQ(Images(), (std::vector<std::string>{"14736{9,9,25,25}", "14784{9,27,25,43}"}));
  DisposeObj(m);
}

// ---- Outline dots ------------------------------------------------------------------------

TEST_F(StatementTest, PropertyDotsOfCollapsedRows) {
  // A row with five outline kids under it.
  Obj** m = Statement('M', 8, 0);
  Obj** a = Equation('A', E("x"));
  SetObj(m, 2, a);
  // Level 1 makes these rows outline children of the row above them, which stays at the outer
  // level and is the one that collapses.
  for (int32_t i = 3; i < 8; ++i) {
    SetObj(m, i, Equation('A', E("y")));
    (*SubObj(m, i))->level = 1;
  }
  auto dots = [&](int32_t right, uint8_t flags, uint8_t erase) {
    (*a)->flags = flags;
    // The row starts at 10 and is as wide as the caller says; its bottom is 30, so the dots belong
    // at 29, the last line inside it.
    Metrics.tWhere = oZone{10, 0, 10 + right, 30, 8, 0};
    sport.calls.clear();
    dPropDots(Metrics, a, erase);
    std::vector<int32_t> xs;
    for (const auto& c : sport.Of("dot")) {
      EXPECT_EQ(c.args[1], 29);
      xs.push_back(c.args[0]);
    }
    return xs;
  };
  EXPECT_EQ(dots(200, kFlagCollapsed, 0),
            (std::vector<int32_t>{29, 33, 37, 41, 45, 49, 53, 57}));
  // Dots are 4 apart from 29 on. With the right edge at 50 the last that fits is at 49, where the
  // wider row goes on to 57.
  EXPECT_EQ(dots(40, kFlagCollapsed, 0), (std::vector<int32_t>{29, 33, 37, 41, 45, 49}));
  EXPECT_TRUE(dots(200, 0, 0).empty());
  EXPECT_TRUE(sport.calls.empty());

  dots(200, kFlagCollapsed | kFlagLocked, 0);
  // Locking replaces the separate dots by one stroke.
  EXPECT_EQ(sport.Path(), (std::vector<std::string>{"moveTo(29,29)", "lineTo(45,29)"}));

  // Erasing draws the gaps in the background colour.
  sport.backColor = oYellow;
  dots(40, kFlagCollapsed, 1);
  const auto pens = sport.Of("pen");
  ASSERT_EQ(pens.size(), 2u);
  // The first pen draws the dots and the second, in the background colour, the gaps between them.
  // The gap between the dots at 45 and 49 runs from 46 to 48.
  EXPECT_EQ(pens[1].color, oYellow);
  EXPECT_EQ(pens[1].args, (std::vector<int32_t>{1, 0}));
  const auto path = sport.Path();
  const std::vector<std::string> tail(path.end() - 4, path.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"moveTo(46,29)", "lineTo(48,29)", "moveTo(50,29)",
                                            "lineTo(49,29)"}));
  dots(40, 0, 1);
  // A row that is not collapsed has no dots to keep, so erasing covers the whole line from its
  // left edge to its last unit.
  EXPECT_EQ(sport.Path(), (std::vector<std::string>{"moveTo(10,29)", "lineTo(49,29)"}));

  prefs.iconMode = 0;
  SetUpdatePrefs(Metrics, &prefs);
  EXPECT_TRUE(dots(200, kFlagCollapsed, 0).empty());
  dots(200, kFlagCollapsed | kFlagLocked, 0);
  // Hiding the statement icons hides the dots and the locked bar too.
  EXPECT_TRUE(sport.calls.empty());
  DisposeObj(m);
}

}  // namespace

// ---- Numeric tables ------------------------------------------------------------------------

namespace {

class TablePort : public StatementPort {
 public:
  // Records the zone of each bar and ignores its colour, because the bar tests are about geometry.
  void paintZone(const oZone* z, const oColor*) override { bars.push_back(*z); }
  std::vector<oZone> bars;
};

class TableLayoutTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    // Replaces the port set by the base fixture, so table tests must read from tport; sport no
    // longer receives the drawing.
    SetDrawPort(Metrics, &tport);
    Metrics.tWhere = oZone{0, 0, 500, 500, 0, 0};
  }
  // The bars of a table of the values, drawn at (0, 0).
  std::vector<oZone> Bars(const std::vector<double>& values) {
    Obj** t = NewR1Table(0, 1, static_cast<int32_t>(values.size()), values.data());
    SizeTableDisplay(Metrics, t);
    // Kept in the fixture because the table is disposed of before the caller compares bar
    // positions with its height.
    height = TableRec(t)->displayHeight;
    tport.bars.clear();
    DrawTableDisplay(Metrics, t, 0, 0);
    DisposeObj(t);
    return tport.bars;
  }
  TablePort tport;
  int32_t height = 0;
};

TEST_F(TableLayoutTest, DisplayWidthGrowsWithTheLogarithmOfTheCount) {
  for (auto [n, width] : {std::pair{0, 16}, {10, 119}}) {
    Obj** t = NewR1Table(0, 1, n, nullptr);
    SizeTableDisplay(Metrics, t);
    EXPECT_EQ(TableRec(t)->displayWidth, width) << n;
    // No values were passed, so there is no least value, and NaN stands for that even when the
    // count is 10.
    EXPECT_TRUE(std::isnan(TableRec(t)->minimum));
    DisposeObj(t);
  }
}

TEST_F(TableLayoutTest, BarsRiseFromTheirBase) {
  // All 5: the base is 0 and every bar fills the height.
  for (const oZone& b : Bars(std::vector<double>(10, 5))) {
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.bottom, height);
  }
  // All 0: the range is -1 to 1 and the bars have no height.
  EXPECT_TRUE(Bars(std::vector<double>(10, 0)).empty());
  // 1 to 10: base 0.1, so the bar of 1 is a sliver at the bottom and the bar of 10 is full.
  std::vector<double> rising{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<oZone> bars = Bars(rising);
  ASSERT_EQ(bars.size(), 10u);
  EXPECT_EQ(bars.back().top, 0);
  EXPECT_EQ(bars.front().bottom, height);
  // The range is 10 - 0.1 = 9.9. At a height of 99 the bar of 1 would start at 9 * 99 / 9.9 = 90
  // and be 9 units high. Adding 0.5 before the floor rounds to the nearest unit.
  EXPECT_EQ(bars.front().top, static_cast<int32_t>(std::floor((10.0 - 1.0) * height / 9.9 + 0.5)));
  // -3 to 7: bars hang from and rise above the zero line at 7/10 of the height.
  bars = Bars({-3, 7});
  ASSERT_EQ(bars.size(), 2u);
  const int32_t zero = static_cast<int32_t>(std::floor(7.0 * height / 10 + 0.5));
  EXPECT_EQ(bars[0].top, zero);
  EXPECT_EQ(bars[0].bottom, height);
  EXPECT_EQ(bars[1].top, 0);
  EXPECT_EQ(bars[1].bottom, zero);
  // 24 rows leave a one-unit gap before each bar; 25 rows touch.
  for (int32_t n : {24, 25}) {
    bars = Bars(std::vector<double>(static_cast<size_t>(n), 1));
    int32_t gaps = 0;
    // Sums the space between neighbouring bars, so a single gap is enough to tell the two layouts
    // apart.
    for (size_t i = 1; i < bars.size(); ++i) gaps += bars[i].left - bars[i - 1].right;
    EXPECT_EQ(gaps > 0, n == 24) << n;
  }
}

TEST_F(TableLayoutTest, StripShowsTheTableAndDetailsIcons) {
  oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + "/resources/tables.rsrc");
  Obj** t = NewR1Table(0, 1, 3, nullptr);
  // The pictures drawn (at the size index's id) and where the details button is.
  auto images = [&](uint8_t flags, oZone* details) {
    // Replaces all the table's flags, so each case starts clean of those set by the one before.
    TableRec(t)->flags = flags;
    int32_t w, h, m;
    SizeTable(Metrics, t, &w, &h, &m);
    (*t)->flags |= kFlagSizeValid;
    // A place away from the origin shows up any position that was not shifted along with the
    // table.
    Metrics.tWhere = oZone{10, 20, 10 + w, 20 + h, m, 0};
    Metrics.VisDrawArea = Metrics.tWhere;
    GetTableDetailsZone(Metrics, t, details);
    // The details zone is relative to the table and has to be moved by the same amount before it
    // can be compared with what was drawn.
    oOffsetZone(details, 10, 20);
    tport.calls.clear();
    DrawTable(Metrics, t);
    std::vector<std::string> out;
    for (const auto& c : tport.Of("image")) out.push_back(std::to_string(c.args[0]) + Z(c.args));
    return out;
  };
  const int32_t index = Metrics.dIconIndex;
  // The index picks from arrays of three ids, so it is checked before it is used.
  ASSERT_GE(index, 0);
  ASSERT_LE(index, 2);
  struct Case {
    uint8_t flags;
    const int32_t* sentence;
    const int32_t* details;
  } cases[] = {{0, kTableIcon, kDetailsIcon},
               {kTableDefinition, kTableDefinitionIcon, kDetailsIcon},
               {kTableDetails, kTableIcon, kDetailsShownIcon},
               {kTableDetails | kTableDefinition, kTableDefinitionIcon, kDetailsShownIcon}};
  for (const Case& c : cases) {
    oZone details;
    const std::vector<std::string> drawn = images(c.flags, &details);
    ASSERT_EQ(drawn.size(), 2u) << int(c.flags);
    // Compares just the five digits of the id. The second picture is compared with its zone as
    // well, since that is where a click is expected.
    EXPECT_EQ(drawn[0].substr(0, 5), std::to_string(c.sentence[index])) << int(c.flags);
    EXPECT_EQ(drawn[1], std::to_string(c.details[index]) + Z(details)) << int(c.flags);
  }
  // Statement icons hidden: neither picture.
  prefs.iconMode = 0;
  SetUpdatePrefs(Metrics, &prefs);
  oZone details;
  EXPECT_TRUE(images(0, &details).empty());
  DisposeObj(t);
}

TEST_F(TableLayoutTest, CellGeometryAndEmptyRange) {
  Obj** t = NewC1Table(0, 1, 1, nullptr);
  TableRec(t)->flags |= kTableDetails;
  ResizeTable(t, 2, true);
  int32_t w, h, m;
  SizeTable(Metrics, t, &w, &h, &m);
  // Copied after sizing, which fills in the strip height and the cell and head widths that the
  // expected positions are built from.
  const TableData d = *TableRec(t);
  const int32_t M = Metrics.dMainSize, L = TableLineHeight(Metrics), D = Metrics.dDoubleSize[0];
  const int32_t y1 = d.stripHeight + M + Metrics.dEight + Metrics.dTwo;
  // The values start below three lines of fields and a small gap.
  const int32_t values = y1 + 3 * L + Metrics.dFour;
  struct Case {
    int32_t field, left, top, right;
  } cases[] = {
      {kFieldStart, 7 * M, y1, 7 * M + d.cellWidth - M},
      {kFieldNone, 7 * M, y1, 7 * M + d.cellWidth - M},
      {kFieldEnd, 7 * M + d.cellWidth + D, y1, 7 * M + 2 * d.cellWidth + D - M},
      {kFieldCount, 7 * M, y1 + L, 7 * M + d.cellWidth - M},
      {kFieldStep, 7 * M + d.cellWidth + D, y1 + L, 7 * M + 2 * d.cellWidth + D - M},
      {0, d.cellWidth + d.headWidth + 4 * M, values, 2 * d.cellWidth + d.headWidth + 4 * M},
      {3, 2 * d.cellWidth + d.headWidth + 4 * M, values + L, 3 * d.cellWidth + d.headWidth + 4 * M},
  };
  // Value cells are numbered across the rows. With two columns, number 3 is in the second row and
  // second column, so it lies one cell right of and one line below number 0.
  for (const Case& c : cases) {
    oZone z;
    GetTableCellLocation(Metrics, t, c.field, &z);
    EXPECT_EQ(z.left, c.left) << c.field;
    EXPECT_EQ(z.top, c.top) << c.field;
    EXPECT_EQ(z.right, c.right) << c.field;
    // A cell is a sixteenth shorter than its line, which keeps neighbouring cells apart.
    EXPECT_EQ(z.bottom, c.top + 15 * L / 16) << c.field;
  }
  // Five lines in all, three of fields and two of values, as the table was resized to two rows.
  EXPECT_EQ(h, d.stripHeight + 5 * L + M + Metrics.dSixteen + Metrics.dFour);
  // Every value empty: the least and greatest show "?".
  Metrics.tWhere = oZone{0, 0, w, h, 0, 0};
  Metrics.VisDrawArea = oZone{0, 0, 1000, 1000, 0, 0};
  tport.calls.clear();
  DrawTable(Metrics, t);
  int32_t unknowns = 0;
  // A recorded string has an at sign after its text, so this prefix matches a lone question mark
  // and not a longer text that begins with one.
  for (const std::string& s : tport.Strings()) unknowns += s.rfind("?@", 0) == 0;
  EXPECT_EQ(unknowns, 2 + 4);  // minimum, maximum and the four empty values
  DisposeObj(t);
}

}  // namespace
