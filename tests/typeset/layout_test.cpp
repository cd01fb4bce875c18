/*
 * Checks the layout and drawing of mathematical expressions by exact pixel numbers. A test builds
 * a tree, mostly from text through E, sizes it with SizeTree at a level, and reads the zones
 * stored in the nodes; drawing then goes to a recording port whose calls are compared by name,
 * text and coordinates. Child zones are relative to their parent, while recorded drawing
 * coordinates are absolute. Sizing must come before drawing, and SizeAndDraw does both. Handlers
 * talk through the shared Metrics context, leaving their result in tWidth, tHeight and tMath, so
 * several tests check that its state is put back afterwards.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "algebra/derivation_steps.h"
#include "core/errors.h"
#include "core/resources.h"
#include "typeset/display_metrics.h"
#include "typeset/expr_layout.h"
#include "typeset/font_table.h"
#include "typeset/statement_hooks.h"
#include "typeset_fixture.h"

namespace {

// Metrics, prefs and port come from the base fixture. SizeAndDraw starts a fresh recording, as the
// counts expected in successive cases show; DrawTree does not, so tests clear port.calls by hand
// before calling it.
class LayoutTest : public TypesetTest {
 protected:
  void SetUp() override {
    TypesetTest::SetUp();
    InstallStatementDrawingCache();
  }
  // Sizes a tree, returns "wxh math m", disposes it.
  std::string Sized(Obj** tree, int32_t level = 0) {
    // Takes ownership of the tree. The text is formatted before DisposeObj because z may refer to
    // storage inside the node.
    SizeTree(Metrics, tree, level);
    const oZone& z = ObjZone(tree);
    char buf[60];
    std::snprintf(buf, sizeof buf, "%dx%d math %d", z.right - z.left, z.bottom - z.top, z.math);
    DisposeObj(tree);
    return buf;
  }
};

// Gives a braced list a type that EXPECT_EQ can compare. The parentheses of the call also keep the
// commas in the list from splitting the macro's arguments.
std::vector<std::string> Texts(const std::vector<std::string>& strings) { return strings; }
// Position of a node in its parent: "(left,top)".
std::string At(Obj** n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "(%d,%d)", ObjZone(n).left, ObjZone(n).top);
  return buf;
}

}  // namespace

// ---- Leaves ------------------------------------------------------------------------------

TEST_F(LayoutTest, LeafBoxes) {
  // Level 0 is normal size; levels 1 and 2 are the smaller script sizes. A one-letter name keeps
  // its width of 10 here while its height drops from 15 to 11 and 10.
  EXPECT_EQ(Sized(E("x")), "10x15 math 8");
  EXPECT_EQ(Sized(E("xy")), "16x15 math 8");
  EXPECT_EQ(Sized(E("x"), 1), "10x11 math 6");
  EXPECT_EQ(Sized(E("x"), 2), "10x10 math 5");
  EXPECT_EQ(Sized(E("1")), "5x11 math 8");
  EXPECT_EQ(Sized(E("?")), "5x15 math 8");
  EXPECT_EQ(Sized(E("`a")), "12x18 math 8");
  EXPECT_EQ(Sized(E("#1.5\\x90-20")), "46x12 math 9");
  EXPECT_EQ(Sized(E("2.5")), "15x11 math 8");
  // Digits normally get no room below the baseline, so "1" is 11 high. With this preference they
  // take the full 15 of a letter, and the axis stays at 8.
  prefs.digitsDescend = 1;
  EXPECT_EQ(Sized(E("1")), "5x15 math 8");
}

TEST_F(LayoutTest, AccentMarks) {
  EXPECT_EQ(Sized(NewSym("bDOT")), "10x18 math 11");  // room for the dot above
  EXPECT_EQ(Sized(NewSym("xDOT")), "10x15 math 8");   // a short letter gives the room back
  EXPECT_EQ(Sized(NewSym("DOT")), "21x15 math 8");    // the suffix alone is a name
  EXPECT_EQ(Sized(NewSym("xdot")), "26x15 math 8");   // case matters
  char base[32];
  int32_t mark;
  EXPECT_STREQ(CutOffSuffix("vVEC", base, &mark), "v");
  EXPECT_EQ(mark, 4);
  EXPECT_STREQ(CutOffSuffix("aDBA", base, &mark), "a");
  EXPECT_EQ(mark, 11);
  // A name that is nothing but a suffix has no letter to carry the mark, so it is left whole and
  // the mark is -1. This is why "DOT" above is laid out as three letters.
  CutOffSuffix("BAR", base, &mark);
  EXPECT_EQ(mark, -1);
  // A tall last letter needs more room for the arrow than a short one.
  Obj** tall = NewSym("abVEC");
  Obj** shortName = NewSym("baVEC");
  SizeTree(Metrics, tall, 0);
  SizeTree(Metrics, shortName, 0);
  EXPECT_EQ((ObjZone(tall).bottom) - (ObjZone(shortName).bottom), Metrics.dTwo);
  DisposeObj(tall);
  DisposeObj(shortName);

  Obj** dot = NewSym("bDOT");
  SizeAndDraw(dot);
  EXPECT_EQ(port.Strings(), Texts({"b@2,14"}));
  ASSERT_EQ(port.Of("circle").size(), 1u);
  EXPECT_EQ(port.Of("circle")[0].args, (std::vector<int32_t>{4, 0, 6, 2}));  // centred over the letter
  DisposeObj(dot);
}

// Below 16 units per 16 points the room a short letter gives back is still measured.
TEST_F(LayoutTest, AccentMarksOnACoarsePort) {
  RecordingPort coarse(8);
  SetDrawPort(Metrics, &coarse);
  Obj** x = E("xDOT");
  SizeTree(Metrics, x, 0);
  // At 8 units the level size is 7, the run 7 high with its axis at 4; "x" is 1 unit shorter
  // than "X", which is 2 units at this resolution; the dot takes 3.
  EXPECT_EQ(BoxOf(x), "10x8 math 5 at (0,0)");
  DisposeObj(x);
  // Metrics must point back at the fixture's port before coarse, a local, goes out of scope.
  SetDrawPort(Metrics, &port);
}

TEST_F(LayoutTest, StatementIcons) {
  // Only the left and top corner is given; sizing fills in the rest. A 16 unit icon gives 10 + 16
  // = 26 and 20 + 16 = 36, with the axis at half the height, 8.
  oZone z{10, 20, 0, 0, 0, 0};
  SizePropIcon(Metrics, &z);
  EXPECT_EQ(z.right, 26);
  EXPECT_EQ(z.bottom, 36);
  EXPECT_EQ(z.math, 8);
  // The index picks one of the three images passed in: 0 the first, 1 the second, 3 the third.
  for (int32_t index : {0, 1, 3}) {
    Metrics.dIconIndex = index;
    port.calls.clear();
    DrawPropIcon(Metrics, 0x2000, 0x2010, 0x3000, &z);
    ASSERT_EQ(port.Of("image").size(), 1u);
    EXPECT_EQ(port.Of("image")[0].args[0], index == 0 ? 0x2000 : index == 1 ? 0x2010 : 0x3000);
  }
  Metrics.dShowIcons = 0;
  port.calls.clear();
  DrawPropIcon(Metrics, 1, 2, 3, &z);
  EXPECT_TRUE(port.calls.empty());
  // dShowIcons is still 0 here, so the single image shows that graph icons obey their own switch.
  Metrics.gShowIcons = 1;
  DrawGraphIcon(Metrics, 1, 2, 3, &z);
  EXPECT_EQ(port.Of("image").size(), 1u);
}

TEST_F(LayoutTest, WildcardIsOutlined) {
  Obj** w = E("`a");
  SizeAndDraw(w);
  const auto draws = port.Of("str");
  // Eleven black copies around the letter form the outline, and a twelfth in colour goes on top.
  // The coloured one has to come last or the outline would cover it.
  ASSERT_EQ(draws.size(), 12u);
  const int32_t h = 2, v = 11;  // the zone moved right by an eighth plus 1; baseline
  const int32_t offsets[11][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0},
                                  {-1, 1},  {0, 1},  {1, 1},  {1, 2},  {2, 2}};
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(draws[i].args, (std::vector<int32_t>{h + offsets[i][0], v + offsets[i][1]})) << i;
    EXPECT_EQ(draws[i].color.red, 0);
  }
  EXPECT_EQ(draws[11].args, (std::vector<int32_t>{h, v}));
  EXPECT_EQ(draws[11].color.red, 255);
  // On a PostScript printer the outline is left out and the letter is drawn once. The tree keeps
  // its sizes, so drawing again is enough.
  TypesetHooks().printingThroughPostScript = [] { return true; };
  port.calls.clear();
  DrawTree(Metrics, w);
  EXPECT_EQ(port.Of("str").size(), 1u);
  DisposeObj(w);
}

TEST_F(LayoutTest, References) {
  Obj** blank = Declaration(Unknown());
  Obj** ref = Ref(blank);
  SizeAndDraw(ref);
  EXPECT_EQ(BoxOf(ref), "14x14 math 14 at (0,0)");
  EXPECT_EQ(port.Strings(), Texts({"??@2,17"}));
  DisposeObj(ref);
  DisposeObj(blank);

  Obj** decl = Declaration(NewSym("kDOT"), 4);
  int calls = 0;
  // Sizing a reference asks this hook to fill the declaration's table of name sizes. Setting
  // sizesValid is what stops the second reference from asking again, hence one call for two
  // references.
  TypesetHooks().SetVarSizes = [&](DrawContext&, Obj** d, oMeasurePort* p) {
    EXPECT_EQ(p, Metrics.SizePort);
    ++calls;
    Metrics.tParenStyle = 2;  // the cache filler may size trees of its own
    auto* data = KindRecord<VarDefData>(d);
    // The first triple is read as height 18, width 10, axis 11, which gives the base its box of
    // 10x18 math 11 at level 0. The later triples are smaller, for the script levels.
    const uint16_t sizes[12] = {18, 10, 11, 11, 10, 6, 10, 10, 5, 10, 10, 5};
    std::memcpy(data->nameSizes, sizes, sizeof sizes);
    data->sizesValid = 1;
  };
  Obj** r = nPower(Ref(decl), Ref(decl));
  SizeTree(Metrics, r, 0);
  EXPECT_EQ(calls, 1);
  // The hook left 2 here, so sizing a reference has to save the parenthesis style around the call
  // and put it back.
  EXPECT_EQ(Metrics.tParenStyle, 0);
  EXPECT_EQ(BoxOf(SubObj(r, 0)), "10x18 math 11 at (0,2)");
  port.calls.clear();
  DrawTree(Metrics, r);
  // Class 4 doubles the pad; the mark is drawn above the name.
  EXPECT_EQ(port.Strings()[0], "k@4,16");
  EXPECT_EQ(port.Of("circle").size(), 2u);
  DisposeObj(r);
  DisposeObj(decl);
}

// ---- The frame -----------------------------------------------------------------------------

namespace {
// Counts how often a symbol is really measured. It outlives a test, so the test that uses it sets
// it to zero first.
int symSizings = 0;
void CountingSym(DrawContext& dc, Obj** n) {
  ++symSizings;
  sSym(dc, n);
}
}  // namespace

TEST_F(LayoutTest, CachedBoxesAnswerWithoutTheHandler) {
  // Replaces the symbol handler with one that counts and then does the normal work, so a box
  // answered from the cache shows up as no increase.
  SizeMsg.Register('\'', CountingSym);
  symSizings = 0;
  Obj** t = E("(a+b)*c");
  SizeTree(Metrics, t, 0);
  EXPECT_EQ(symSizings, 3);
  Obj** sum = SubObj(t, 0);
  const int32_t width = ObjZone(sum).right - ObjZone(sum).left;
  SizeObj(Metrics, sum);
  // The stored zone leaves out a node's own parentheses, while the size reported to the parent
  // includes them. Here that is 29 + 4 + 4 = 37, and the cached path must add them too.
  EXPECT_EQ(Metrics.tWidth, width + 8);  // its own parentheses, added again
  SizeTree(Metrics, t, 0);
  EXPECT_EQ(symSizings, 3);
  EXPECT_EQ(ObjZone(t).right, 47);
  // Another level is another key.
  SizeTree(Metrics, t, 1);
  EXPECT_EQ(symSizings, 6);
  DisposeObj(t);
}

TEST_F(LayoutTest, ParenthesesRoomAndShape) {
  Obj** t = E("(a+b)*c");
  SizeAndDraw(t);
  Obj** sum = SubObj(t, 0);
  // The sum is 29 wide and starts at 4, after its left parenthesis. Its right one ends at 4 + 29 +
  // 4 = 37, where c starts, and c's 10 units bring the product to 47.
  EXPECT_EQ(BoxOf(sum), "29x15 math 8 at (4,0)");
  EXPECT_EQ(ExtraParens(Metrics, t, sum), 4);
  EXPECT_EQ(BoxOf(t), "47x15 math 8 at (0,0)");
  EXPECT_EQ(ObjZone(SubObj(t, 1)).left, 37);
  const auto path = port.Path();
  const std::vector<std::string> left = {"moveTo(3,0)",  "lineTo(2,1)",  "lineTo(1,4)",
                                         "lineTo(1,10)", "lineTo(2,13)", "lineTo(3,14)"};
  ASSERT_GE(path.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(path.begin(), path.begin() + 6), left);
  EXPECT_EQ(path[6], "moveTo(33,0)");  // the right one starts at the content's right edge
  DisposeObj(t);
}

TEST_F(LayoutTest, ParenStylesCycleWithNesting) {
  Obj** t = E("((a+b)*c)^2");
  SizeTree(Metrics, t, 0);
  Obj** product = SubObj(t, 0);
  Obj** sum = SubObj(product, 0);
  EXPECT_EQ(StoredParenStyle(product), 0);  // round
  EXPECT_EQ(StoredParenStyle(sum), 1);      // square
  port.calls.clear();
  DrawTree(Metrics, t);
  // Runs of pen moves, one per parenthesis: the square ones are a move and three lines, the
  // round ones a move and four or five lines.
  std::vector<int> runs;
  // Each moveTo opens a new run and is counted in it, so a square bracket is a run of 4 steps. The
  // path has to begin with a moveTo, since runs.back() needs an entry.
  for (const auto& step : port.Path()) {
    if (step.rfind("moveTo", 0) == 0) runs.push_back(0);
    ++runs.back();
  }
  EXPECT_EQ(std::count(runs.begin(), runs.end(), 4), 2);
  EXPECT_EQ(runs.size(), 4u);
  // The style moves on while descending into nested parentheses and must be back at its start once
  // the tree is done, or the next tree would begin with the wrong shape.
  EXPECT_EQ(Metrics.tParenStyle, 0);
  DisposeObj(t);
}

TEST_F(LayoutTest, WhenParenthesesAreNeeded) {
  struct Case {
    const char* what;
    Obj** tree;
    std::vector<int32_t> path;  // child indices from the root
    bool parens;
  };
  // The answer depends on the parent as much as on the node. A sum needs parentheses as a factor,
  // but not as an exponent or a numerator, where its position already sets it apart. A matrix
  // brings its own unless a parenthesis or brace node already encloses it.
  Case cases[] = {
      {"sin(x)", E("sin(x)"), {1}, true},
      {"a^(b+c)", E("a^(b+c)"), {1}, false},
      {"(a^b)^c", E("(a^b)^c"), {0}, true},
      {"a+(b+c)", E("@+[a, @+[b, c]]"), {1}, true},
      {"a(b+c)", E("a*(b+c)"), {1}, true},
      {"(a+b)/c", E("(a+b)/c"), {0}, false},
      {"matrix", E("[x, x; x, x]"), {}, true},
      {"(matrix)", E("@([[x, x; x, x]]"), {0}, false},
      {"{matrix", E("@{[[x, x; x, x]]"), {0}, false},
      {"(x)", E("@([x]+y"), {0}, true},
  };
  for (Case& c : cases) {
    Obj** n = c.tree;
    // An empty path leaves n at the root. Only n moves down; c.tree keeps the root so that the
    // whole tree is disposed.
    for (int32_t i : c.path) n = SubObj(n, i);
    EXPECT_EQ(NeedsParens((*n)->parent, n), c.parens) << c.what;
    DisposeObj(c.tree);
  }
}

TEST_F(LayoutTest, Matrices) {
  Obj** p = E("@([[x, x; x, x]]");
  Obj** m = SubObj(p, 0);
  SizeTree(Metrics, p, 0);
  // Cells are set at level 1, 10x11 each, with 2 units at either side and 1 above and below. A
  // column is then 14 wide and a row 13 high, which makes 28x26 and puts the second cell at 14 + 2
  // = 16.
  EXPECT_EQ(BoxOf(m), "28x26 math 13 at (0,0)");
  const char* cells[] = {"(2,1)", "(16,1)", "(2,14)", "(16,14)"};
  for (int i = 0; i < 4; ++i) EXPECT_NE(BoxOf(SubObj(m, i)).find(cells[i]), std::string::npos) << i;
  EXPECT_EQ(StoredLevel(SubObj(m, 0)), 1);
  DisposeObj(p);
  Obj** q = E("@([[x; x; x]]");
  Obj** column = SubObj(q, 0);
  SizeTree(Metrics, q, 0);
  // Three rows of 13 make 39, and the axis is half of that rounded up, 20.
  EXPECT_EQ(ObjZone(column).math, 20);
  DisposeObj(q);
  // A list is a row laid out with commas.
  Obj** list = E("[a, b]");
  SizeAndDraw(list);
  EXPECT_EQ(ObjZone(list).right - ObjZone(list).left, 10 + 5 + 2 + 10);
  EXPECT_EQ(port.Strings()[2], ",@14,11");  // the list's own parentheses come first
  DisposeObj(list);
}

TEST_F(LayoutTest, CollapsedNodes) {
  Obj** q = E("a/b");
  (*q)->flags |= kFlagCollapsed;
  SizeAndDraw(q);
  // A collapsed node shows six dots, 5 units apart, in a fixed box of 28x14 whatever it contains.
  // Its children are marked hidden.
  EXPECT_EQ(BoxOf(q), "28x14 math 7 at (0,0)");
  EXPECT_TRUE((*SubObj(q, 0))->flags & kFlagHidden);
  const auto dots = port.Of("dot");
  ASSERT_EQ(dots.size(), 6u);
  for (size_t i = 0; i < dots.size(); ++i)
    EXPECT_EQ(dots[i].args, (std::vector<int32_t>{int32_t(5 * i), 6}));
  DisposeObj(q);

  // Automatic collapsing looks at nodes flagged fresh and clears the flag, so a node is judged
  // once. Sixty factors of 10 units make the numerator about 600 wide.
  prefs.autoCollapse = 1;
  std::string sixty = "a";
  for (int i = 1; i < 60; ++i) sixty += "*a";
  Obj** wide = E(("(" + sixty + ")/b").c_str());
  (*wide)->flags |= kFlagFresh;
  SizeTree(Metrics, wide, 0);
  EXPECT_TRUE((*wide)->flags & kFlagCollapsed);
  EXPECT_FALSE((*wide)->flags & kFlagFresh);
  EXPECT_EQ(BoxOf(wide), "28x14 math 7 at (0,0)");
  DisposeObj(wide);

  // An equation just as wide and just as fresh stays open.
  Obj** eq = E((sixty + "=b").c_str());
  (*eq)->flags |= kFlagFresh;
  SizeTree(Metrics, eq, 0);
  EXPECT_FALSE((*eq)->flags & kFlagCollapsed);
  DisposeObj(eq);
}

TEST_F(LayoutTest, WhereAndVisibility) {
  Obj** t = E("a+b");
  SizeTree(Metrics, t, 0);
  OffsetObj(t, 100, 50);
  SettWhere(Metrics, SubObj(t, 1));
  // The child's own left is 19, and the parent's offset of 100 is added, giving 119; its width of
  // 10 gives 129 on the right.
  EXPECT_EQ(Metrics.tWhere.left, 119);
  EXPECT_EQ(Metrics.tWhere.top, 50);
  EXPECT_EQ(Metrics.tWhere.right, 129);
  (*t)->flags &= uint8_t(~kFlagSizeValid);
  SettWhere(Metrics, SubObj(t, 1));
  // With an ancestor's size no longer valid the position can't be known, so the result is an
  // inside-out zone from 1 to -1 that contains nothing.
  EXPECT_EQ(Metrics.tWhere.left, 1);
  EXPECT_EQ(Metrics.tWhere.top, 1);
  EXPECT_EQ(Metrics.tWhere.right, -1);
  EXPECT_EQ(Metrics.tWhere.bottom, -1);
  SizeTree(Metrics, t, 0);
  Metrics.VisDrawArea = oZone{12, 0, 500, 500, 0, 0};  // only b lies in it
  port.calls.clear();
  DrawTree(Metrics, t);
  // The name a ends at 10, left of the visible area, and is skipped. Operands are drawn before the
  // signs between them, so b comes ahead of the plus.
  EXPECT_EQ(port.Strings(), Texts({"b@21,11", "+@12,11"}));
  Metrics.VisDrawArea = oZone{200, 0, 500, 500, 0, 0};
  port.calls.clear();
  (*SubObj(t, 0))->flags &= uint8_t(~kFlagDrawn);
  DrawTree(Metrics, t);
  EXPECT_TRUE(port.calls.empty());
  EXPECT_FALSE((*SubObj(t, 0))->flags & kFlagDrawn);  // the children were not visited
  EXPECT_TRUE((*t)->flags & kFlagDrawn);
  DisposeObj(t);
}

TEST_F(LayoutTest, CancelKeepsWhatWasSized) {
  Obj** t = E("a+b+c");
  int breaths = 0;
  oEffects().breath = [&] {
    // The third breath cancels once a and b are finished but before c is. Finished children keep
    // their valid boxes and can be reused; c and the sum stay invalid.
    if (++breaths == 3) oError(kErrCancel);
  };
  EXPECT_EQ(oCatchError([&] { SizeTree(Metrics, t, 0); }), kErrCancel);
  EXPECT_TRUE((*SubObj(t, 0))->flags & kFlagSizeValid);
  EXPECT_TRUE((*SubObj(t, 1))->flags & kFlagSizeValid);
  EXPECT_FALSE((*SubObj(t, 2))->flags & kFlagSizeValid);
  EXPECT_FALSE((*t)->flags & kFlagSizeValid);
  // The breath effect captures a local by reference, so it must be removed before this function
  // returns.
  oResetEffects();
  DisposeObj(t);
}

TEST_F(LayoutTest, KindWithoutLayoutGivesAnEmptyBox) {
  // A leftover width from some earlier node. The empty box below shows that the fallback writes
  // zeros instead of letting this value through.
  Metrics.tWidth = 77;
  Obj** odd = E("@f[x]");  // the bare operator has no layout
  SizeTree(Metrics, odd, 0);
  EXPECT_TRUE(Logged("UnSize"));
  EXPECT_EQ(BoxOf(odd), "0x0 math 0 at (0,0)");
  DisposeObj(odd);
}

TEST_F(LayoutTest, MainTheoryErasesAroundStatements) {
  Obj** m = NewObj('M', RecordExtra('M', 4, 0));
  (*m)->count = 4;
  // Statements start at child 2; the first two children are left as NewObj made them, which is why
  // the handlers below also begin at 2.
  for (int i = 2; i < 4; ++i) SetObj(m, i, NewUn('B', NewSym("x")));
  SizeMsg.Register('B', [](DrawContext&, Obj** s) {
    // Sizing the child overwrites tWidth, tHeight and tMath, so the statement's own numbers have
    // to be set after it.
    SizeObj(Metrics, SubObj(s, 0));
    Metrics.tWidth = 40;
    Metrics.tHeight = 20;
    Metrics.tMath = 10;
  });
  DrawMsg.Register('B', [](DrawContext&, Obj** s) { DrawObj(Metrics, SubObj(s, 0)); });
  SizeMsg.Register('M', [](DrawContext&, Obj** t) {
    for (int i = 2; i < 4; ++i) {
      SizeObj(Metrics, SubObj(t, i));
      OffsetObj(SubObj(t, i), 5, 30 * (i - 2));
    }
    Metrics.tWidth = 100;
    Metrics.tHeight = 60;
    Metrics.tMath = 0;
  });
  DrawMsg.Register('M', [](DrawContext&, Obj** t) {
    for (int i = 2; i < 4; ++i) DrawObj(Metrics, SubObj(t, i));
  });
  Metrics.VisDrawArea = oZone{0, 0, 200, 45, 0, 0};
  oPoint at{8, 8};
  port.calls.clear();
  DrawMainTheory(Metrics, m, &at);
  const auto erase = port.Of("eraseArea");
  ASSERT_EQ(erase.size(), 1u);
  // The first four numbers are the visible area, followed by one zone for each statement. With the
  // theory at (8,8) and the statements at (5,0) and (5,30), the zones start at (13,8) and (13,38).
  // The second would end at 58 but is cut at the area's bottom, 45.
  EXPECT_EQ(erase[0].args, (std::vector<int32_t>{0, 0, 200, 45, 13, 8, 53, 28, 13, 38, 53, 45}));
  EXPECT_EQ(port.Strings().size(), 2u);
  DisposeObj(m);
}

// ---- Scripts, fractions, roots, calls -------------------------------------------------------

TEST_F(LayoutTest, ScriptsAndFractions) {
  Obj** half = E("1/2");
  SizeAndDraw(half);
  // Two digits at level 0 would need 22 units of height on their own, so 17 shows that a fraction
  // of plain numbers is set smaller. With a name in it, as in 1/x below, the parts stay at level
  // 0.
  EXPECT_EQ(BoxOf(half), "7x17 math 8 at (0,0)");
  EXPECT_EQ(port.Path(), (std::vector<std::string>{"moveTo(1,8)", "lineTo(5,8)"}));
  DisposeObj(half);

  Obj** sq = E("x^2");
  SizeTree(Metrics, sq, 0);
  // The exponent sits at the top right and pushes the base down by 2. That gives 10 + 5 wide, 2 +
  // 15 high and an axis at 2 + 8 = 10.
  EXPECT_EQ(BoxOf(sq), "15x17 math 10 at (0,0)");
  EXPECT_EQ(BoxOf(SubObj(sq, 0)), "10x15 math 8 at (0,2)");
  EXPECT_EQ(BoxOf(SubObj(sq, 1)), "5x7 math 5 at (10,0)");
  EXPECT_EQ(StoredLevel(SubObj(sq, 1)), 2);
  DisposeObj(sq);

  Obj** sub = E("x_i");
  SizeTree(Metrics, sub, 0);
  // An index hangs below instead, so the base stays at the top and the axis remains 8, while the
  // height grows to 10 + 10.
  EXPECT_EQ(BoxOf(sub), "20x20 math 8 at (0,0)");
  EXPECT_EQ(BoxOf(SubObj(sub, 1)), "10x10 math 5 at (10,10)");
  DisposeObj(sub);

  Obj** over = E("1/x");
  SizeTree(Metrics, over, 0);
  EXPECT_EQ(StoredLevel(SubObj(over, 0)), 0);
  DisposeObj(over);

  Obj** bigExp = E("(x+1)^(y+1)");
  SizeTree(Metrics, bigExp, 0);
  // A compound exponent goes down one level, where the simple exponent above went down two.
  EXPECT_EQ(StoredLevel(SubObj(bigExp, 1)), 1);
  DisposeObj(bigExp);
}

TEST_F(LayoutTest, Roots) {
  Obj** r = E("@%[x]");
  SizeAndDraw(r);
  // The content starts at (9,2), leaving room for the root sign and its bar: 9 + 10 + 2 wide, 2 +
  // 15 high, axis 2 + 8.
  EXPECT_EQ(BoxOf(r), "21x17 math 10 at (0,0)");
  EXPECT_EQ(BoxOf(SubObj(r, 0)), "10x15 math 8 at (9,2)");
  EXPECT_EQ(port.Path(), (std::vector<std::string>{"moveTo(19,0)", "lineTo(8,0)", "lineTo(4,16)",
                                                   "lineTo(2,10)", "line(-2,2)"}));
  DisposeObj(r);

  Obj** cube = E("@$[x, 3]");
  SizeTree(Metrics, cube, 0);
  EXPECT_EQ(BoxOf(cube), "23x21 math 14 at (0,0)");
  EXPECT_EQ(At(SubObj(cube, 0)), "(12,4)");
  EXPECT_EQ(At(SubObj(cube, 1)), "(2,2)");
  DisposeObj(cube);

  Obj** empty = E("@$[?, ?]");
  SizeMsg.Register('?', [](DrawContext&, Obj**) { Metrics.tWidth = Metrics.tHeight = Metrics.tMath = 0; });
  SizeTree(Metrics, empty, 0);  // two empty boxes: no division by zero
  EXPECT_EQ(ObjZone(empty).right, 2 * 3 + 1 + 2 * 2 + 2 + 10);
  DisposeObj(empty);
}

TEST_F(LayoutTest, DerivativesBarsAndBraces) {
  Obj** d = E("@p[x | 100]");
  SizeAndDraw(d);
  EXPECT_EQ(BoxOf(d), "17x33 math 16 at (0,0)");
  EXPECT_EQ(BoxOf(SubObj(d, 0)), "10x15 math 8 at (6,18)");
  int ds = 0;
  for (const auto& s : port.Strings()) ds += s[0] == 'd';
  EXPECT_EQ(ds, 2);
  DisposeObj(d);

  Obj** partial = E("@p[y, f | 118]");
  SizeAndDraw(partial);
  EXPECT_LT(ObjZone(SubObj(partial, 1)).top, ObjZone(SubObj(partial, 0)).top);  // f above y
  int signs = 0;
  for (const auto& c : port.Of("str")) signs += c.text == "\xB6";
  EXPECT_EQ(signs, 2);
  DisposeObj(partial);

  Obj** abs = E("@|[x]");
  SizeAndDraw(abs);
  EXPECT_EQ(BoxOf(abs), "20x17 math 9 at (0,0)");
  EXPECT_EQ(port.Path(), (std::vector<std::string>{"moveTo(1,0)", "lineTo(1,16)", "moveTo(18,0)",
                                                   "lineTo(18,16)"}));
  DisposeObj(abs);

  Obj** cond = E("@{[[a, b; c, d]]");
  SizeTree(Metrics, cond, 0);
  Obj** cases = SubObj(cond, 0);
  EXPECT_EQ(ObjZone(cases).left, 9);
  EXPECT_FALSE(NeedsParens(cond, cases));
  // The brace stands only on the left, so the node ends exactly where its cases end.
  EXPECT_EQ(ObjZone(cond).right, ObjZone(cases).right);
  DisposeObj(cond);

  Obj** fact = E("@![n]");
  SizeAndDraw(fact);
  EXPECT_EQ(ObjZone(fact).right, 15);
  EXPECT_EQ(port.Strings().back(), "!@10,11");
  DisposeObj(fact);
}

// ---- Infix -----------------------------------------------------------------------------------

TEST_F(LayoutTest, InfixSpacingAndSigns) {
  Obj** sum = E("a+b");
  SizeAndDraw(sum);
  EXPECT_EQ(BoxOf(sum), "29x15 math 8 at (0,0)");
  EXPECT_EQ(ObjZone(SubObj(sum, 1)).left, 19);
  // The sign follows both operand names in the recording, hence index 2. Its x is the first
  // operand's 10 plus a gap of 2.
  EXPECT_EQ(port.Strings()[2], "+@12,11");
  DisposeObj(sum);

  Obj** diff = E("a-b");
  SizeAndDraw(diff);
  EXPECT_EQ(ObjZone(diff).right, 30);  // the minus is one wider than the plus
  int minus = 0;
  for (const auto& s : port.Strings()) minus += s[0] == '-';
  EXPECT_EQ(minus, 1);
  DisposeObj(diff);

  Obj** two3 = E("2*3");
  SizeAndDraw(two3);
  EXPECT_EQ(ObjZone(two3).right, 13);
  // Between two numbers there is a gap of 3 that holds the dot: 5 + 3 + 5 = 13, with the dot at 6.
  EXPECT_EQ(ObjZone(SubObj(two3, 1)).left, 8);
  ASSERT_EQ(port.Of("dot").size(), 1u);
  EXPECT_EQ(port.Of("dot")[0].args, (std::vector<int32_t>{6, 6}));
  DisposeObj(two3);

  // In these cases a dot appears when the right factor begins with a number, which would otherwise
  // run into what precedes it. Two names, or a number before a name, go without.
  struct Dot {
    const char* what;
    Obj** tree;
    bool dot;
  } dots[] = {{"xy", E("x*y"), false},
              {"2x", E("2*x"), false},
              {"x*1/2", E("x*(1/2)"), true},
              {"x*2^n", E("x*2^n"), true},
              {"x*y^2", E("x*y^2"), false}};
  for (Dot& c : dots) {
    SizeAndDraw(c.tree);
    EXPECT_EQ(port.Of("dot").size(), c.dot ? 1u : 0u) << c.what;
    DisposeObj(c.tree);
  }

  // Widths are written as operand, gap, sign, gap, operand; '<' for example comes to 33 and ':' to
  // 41.
  struct Rel {
    uint8_t kind;
    int32_t width;
  } rels[] = {{'<', 10 + 4 + 5 + 4 + 10}, {'[', 10 + 4 + 6 + 4 + 10}, {':', 10 + 3 + 15 + 3 + 10},
              {'c', 10 + 2 + 6 + 2 + 10}};
  for (const Rel& r : rels) {
    Obj** n = NewBin(r.kind, NewSym("a"), NewSym("b"));
    SizeTree(Metrics, n, 0);
    EXPECT_EQ(ObjZone(n).right, r.width) << r.kind;
    DisposeObj(n);
  }
}

TEST_F(LayoutTest, CollapsedSumShowsOneTerm) {
  Obj** sum = E("a+b+c+d+e");
  (*sum)->flags |= kFlagCollapsed;
  (*sum)->level = 2;
  SizeAndDraw(sum);
  // With level at 2, child 2 stays visible between two rows of dots, each 28 wide. The total is 28
  // + 9 + 10 + 9 + 28 = 84, where each 9 is a plus with its gaps.
  EXPECT_EQ(ObjZone(sum).right, 84);
  EXPECT_EQ(ObjZone(SubObj(sum, 2)).left, 37);
  EXPECT_TRUE((*SubObj(sum, 0))->flags & kFlagHidden);
  EXPECT_TRUE((*SubObj(sum, 4))->flags & kFlagHidden);
  std::vector<std::string> plus;
  for (const auto& s : port.Strings())
    if (s[0] == '+') plus.push_back(s);
  EXPECT_EQ(plus, Texts({"+@30,11", "+@49,11"}));
  const auto dots = port.Of("dot");
  ASSERT_FALSE(dots.empty());
  EXPECT_EQ(dots.front().args[0], 0);
  EXPECT_EQ(dots.back().args[0], 56 + 25);
  DisposeObj(sum);
}

TEST_F(LayoutTest, EquationSignFollowsTheConclusion) {
  // The first step of row reduction (kind 1) or numeric solving (kind 2) decides the sign; a
  // plain step before it does not.
  for (int32_t kind : {0, 1, 2}) {
    Obj** c = NewObj('C', RecordExtra('C', 1, sizeof(EquationData)));
    (*c)->count = 1;
    SetObj(c, 0, E("a=b"));
    // Both steps are appended in order, so the plain one is first and has to be passed over to
    // reach the one that decides.
    for (int32_t k : {0, kind}) {
      StepRecord* step = NewStepRecord(0);
      step->kind = k;
      AppendStep(c, step);
    }
    Obj** eq = SubObj(c, 0);
    SizeTree(Metrics, eq, 0);
    port.calls.clear();
    DrawTree(Metrics, eq);
    const std::string sign = port.Of("str")[2].text;
    EXPECT_EQ(sign, kind == 1 ? "\xAE" : kind == 2 ? "\xC8" : "=") << kind;
    for (ManipStep* s = EqData(c)->steps; s;) {
      // The link is read before the record holding it is freed.
      ManipStep* next = s->next;
      FreeStepRecord(s);
      s = next;
    }
    // Cleared so that disposing the conclusion can't reach the freed steps.
    EqData(c)->steps = nullptr;
    ExprHooks().DeFrockConclusion = [](Obj**) {};
    DisposeObj(c);
  }
  // An equation with no conclusion above it has no steps to consult and keeps the plain sign.
  Obj** free = E("a=b");
  SizeAndDraw(free);
  EXPECT_EQ(port.Of("str")[2].text, "=");
  DisposeObj(free);
}

// ---- Operators with limits ---------------------------------------------------------------

TEST_F(LayoutTest, SumOverARange) {
  Obj** s = E("@s[i, 1, n]");
  SizeAndDraw(s);
  // The line below the sign holds i (10 wide), the equals sign and the lower limit at 20, so it is
  // 20 + 5 = 25 wide. The upper limit is centred over that: (25 - 10) / 2 = 7.
  EXPECT_EQ(BoxOf(s), "25x38 math 21 at (0,0)");
  EXPECT_EQ(BoxOf(SubObj(s, 0)), "10x10 math 5 at (0,28)");
  EXPECT_EQ(At(SubObj(s, 1)), "(20,28)");
  EXPECT_EQ(At(SubObj(s, 2)), "(7,3)");
  bool sign = false, equals = false;
  for (const auto& c : port.Of("str")) {
    if (c.text == "\xE5") sign = c.args == std::vector<int32_t>{6, 24};
    if (c.text == "=") equals = c.args == std::vector<int32_t>{12, 35};
  }
  EXPECT_TRUE(sign);
  EXPECT_TRUE(equals);
  DisposeObj(s);
}

TEST_F(LayoutTest, IntegralsBarsLimitsProducts) {
  Obj** in = E("@j[x]");
  SizeAndDraw(in);
  EXPECT_EQ(BoxOf(in), "25x28 math 14 at (0,0)");
  EXPECT_EQ(At(SubObj(in, 0)), "(8,6)");
  ASSERT_EQ(port.Of("integral").size(), 1u);
  EXPECT_EQ(port.Of("integral")[0].args, (std::vector<int32_t>{0, 0, 7, 28, 0, 1, 0, 2, 0}));
  DisposeObj(in);

  Obj** at = E("@)[x, 0, 1]");
  SizeTree(Metrics, at, 0);
  EXPECT_EQ(BoxOf(at), "31x16 math 8 at (0,0)");
  EXPECT_EQ(At(SubObj(at, 0)), "(17,0)");
  EXPECT_EQ(At(SubObj(at, 1)), "(0,9)");
  DisposeObj(at);

  // Only the limit is laid out with the resource file loaded; clearing it again afterwards keeps
  // it from affecting the product.
  oAppResources().Clear();
  oAppResources().Load(std::string(QUANTORA_SOURCE_DIR) + "/resources/typeset.rsrc");
  Obj** lim = E("@l[x, 0, x | 43]");
  SizeAndDraw(lim);
  EXPECT_EQ(BoxOf(lim), "47x27 math 8 at (0,0)");
  EXPECT_EQ(At(SubObj(lim, 0)), "(0,16)");
  EXPECT_EQ(At(SubObj(lim, 1)), "(20,16)");
  EXPECT_EQ(At(SubObj(lim, 2)), "(37,0)");
  bool plus = false;
  for (const auto& s : port.Strings()) plus |= s == "+@27,18";
  EXPECT_TRUE(plus);
  DisposeObj(lim);
  oAppResources().Clear();

  Obj** prod = E("@x[k, k, _, n]");  // no lower limit
  SizeAndDraw(prod);
  EXPECT_GT(ObjZone(prod).right, 0);
  EXPECT_FALSE(port.Of("str").empty());
  DisposeObj(prod);
}

TEST_F(LayoutTest, ErrorPainterCentresACopy) {
  InitErrorObj();
  Obj** x = NewSym("x");
  SetErrorNObj(x);
  RecordingPort dialog;
  dialog.portZone = oZone{0, 0, 100, 50, 0, 0};
  const oZone area{-5, -5, 5, 5, 0, 0};
  // An unusual value, so the check after the call shows that the painter restores the visible area
  // along with the ports.
  Metrics.VisDrawArea = area;
  Metrics.tParenStyle = 0;
  oZone zone{0, 0, 100, 50, 0, 0};
  errorauxproc(&dialog, &zone);
  // The 10x15 copy is centred at (100 - 10) / 2 = 45 and (50 - 15) / 2 = 17; the letter itself
  // lies 2 further right and 11 down at its baseline.
  EXPECT_EQ(dialog.Strings(), Texts({"x@47,28"}));  // the copy at (45,17)
  EXPECT_EQ(Metrics.DrawPort, &port);
  EXPECT_EQ(Metrics.SizePort, &port);
  EXPECT_EQ(Metrics.VisDrawArea.right, area.right);
  ResetErrorNObj();
  DisposeObj(x);

  Obj** t = E("w*w*w*w*w*w*w*w*w*w*w*w*w*w*w");
  SetErrorNObj(t);
  RecordingPort dialog2;
  dialog2.portZone = zone;
  errorauxproc(&dialog2, &zone);
  // Centred over both edges: the first factor starts 25 left of the zone; only what meets the
  // port is drawn.
  ASSERT_EQ(dialog2.Strings().size(), 11u);
  EXPECT_EQ(dialog2.Strings().front(), "w@-3,28");
  ResetErrorNObj();
  DisposeObj(t);
}

namespace {
// An expression in a dialog item: a copy, centred (from the corner on an axis where it is
// larger), leaving the original's boxes, the ports, VisDrawArea and the paren style as they were.
TEST_F(LayoutTest, ExpressionsInDialogItemsAreCentredCopies) {
  struct Case {
    const char* text;
    oZone item;
  };
  // The first case fits its item, the second is too wide at 200 units against 60, and the third is
  // too high for an item of 4.
  const Case cases[] = {
      {"x+y", oZone{0, 0, 200, 100, 0, 0}},
      {"w*w*w*w*w*w*w*w*w*w*w*w*w*w*w*w*w*w*w*w", oZone{0, 0, 60, 100, 0, 0}},
      {"x", oZone{0, 0, 200, 4, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Obj** e = E(c.text);
    // Zone and flags are copied by value before the call, so any change to the original would show
    // afterwards.
    const oZone before = ObjZone(e);
    const uint8_t flags = (*e)->flags;
    RecordingPort dialog;
    dialog.portZone = c.item;
    const oZone area{-5, -5, 5, 5, 0, 0};
    Metrics.VisDrawArea = area;
    Metrics.tParenStyle = 2;
    oZone drawn{};
    DrawExprInZone(Metrics, &dialog, c.item, e, &drawn);
    const int32_t w = drawn.right - drawn.left, h = drawn.bottom - drawn.top;
    // On an axis where the expression is larger than the item the difference is negative and the
    // position is held at 0, so its beginning stays visible.
    EXPECT_EQ(drawn.left, std::max<int32_t>(0, (c.item.right - w) / 2));
    EXPECT_EQ(drawn.top, std::max<int32_t>(0, (c.item.bottom - h) / 2));
    EXPECT_FALSE(dialog.Strings().empty());
    EXPECT_EQ(Metrics.VisDrawArea.right, area.right);
    EXPECT_EQ(Metrics.tParenStyle, 2);
    EXPECT_EQ(Metrics.DrawPort, &port);
    EXPECT_EQ(Metrics.SizePort, &port);
    EXPECT_EQ(ObjZone(e).right, before.right);
    EXPECT_EQ((*e)->flags, flags);
    DisposeObj(e);
  }
  RecordingPort empty;
  DrawExprInZone(Metrics, &empty, empty.portZone, nullptr);
  EXPECT_TRUE(empty.calls.empty());
}

// A dialog has no view's context: an expression in it is laid out in the preferences of the
// notebook the event works on (here at twice the program's sizes), the built-in ones without.
TEST_F(LayoutTest, ExpressionsInDialogsTakeTheirNotebooksPreferences) {
  Prefs doubled = prefs;
  for (int i = 0; i < 3; ++i) {
    // A font entry carries its own size, so the size table and the font tables have to be changed
    // together.
    doubled.fontSizes[i] = 2 * prefs.fontSizes[i];
    doubled.plainFonts[i] = doubled.nameFonts[i] = TypesetFont("Times", doubled.fontSizes[i], 0);
    doubled.wildFonts[i] = TypesetFont("Times", doubled.fontSizes[i], kStyleBold);
    doubled.symbolFonts[i] = TypesetFont("Symbol", doubled.fontSizes[i], 0);
  }
  static int32_t notebook;  // stands for the notebook: only passed back to notebookPrefs
  Obj** e = E("x+y");
  RecordingPort dialog;
  dialog.portZone = oZone{0, 0, 400, 200, 0, 0};
  auto height = [&] {
    oZone drawn{};
    DrawExprInDialog(&dialog, dialog.portZone, e, &drawn);
    return drawn.bottom - drawn.top;
  };
  auto& h = TypesetHooks();
  // Measured before the hooks are set, so no notebook is active and the built-in preferences
  // apply.
  const int32_t builtin = height();
  int32_t inNotebook = 0;
  {
    // The hooks are confined to this block because the second one captures doubled, a local, by
    // reference.
    ScopedValue<std::function<Notebook*()>> active(h.activeNotebook,
                                                   [] { return reinterpret_cast<Notebook*>(&notebook); });
    ScopedValue<std::function<Prefs*(Notebook*)>> ofNotebook(h.notebookPrefs,
                                                             [&](Notebook*) { return &doubled; });
    inNotebook = height();
  }
  EXPECT_GT(builtin, 0);
  // The bound is one and a half times rather than exactly double, so the check doesn't hang on
  // rounding in the layout.
  EXPECT_GT(inNotebook, builtin * 3 / 2);
  EXPECT_EQ(Metrics.DrawPort, &port);  // the program's context is not touched
  DisposeObj(e);
}
}  // namespace
