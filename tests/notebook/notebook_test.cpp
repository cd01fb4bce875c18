// The notebook document, the active state, preferences, painting, the idle order and sizing.
#include <cstring>
#include <vector>

#include "algebra/knowledge.h"
#include "algebra/simplify.h"
#include "core/command_codes.h"
#include "core/errors.h"
#include "expr/constructors.h"
#include "expr/leaves.h"
#include "expr/theories.h"
#include "expr/tree_ops.h"
#include "expr/variables.h"
#include "expr_text.h"
#include "notebook/command_registry.h"
#include "notebook/key_edit.h"
#include "notebook/keystrokes.h"
#include "notebook/nb_prefs.h"
#include "notebook/notebook.h"
#include "notebook/selection.h"
#include "notebook/session.h"
#include "notebook/shown_notebook.h"
#include "notebook/undo.h"
#include "notebook_fixture.h"
#include "typeset/display.h"
#include "typeset/draw_context.h"
#include "typeset/invalidate.h"

namespace {

// Two notebooks, each married to a view of its own (kept in views for the fixture to delete);
// set(i, prefs) gives notebook i its preferences.
template <class SetPrefs>
void MakeTwoNotebooks(Notebook* nbs[2], TestView* vs[2], std::vector<TestView*>& views, SetPrefs set) {
  for (int i = 0; i < 2; ++i) {
    nbs[i] = new Notebook;
    vs[i] = new TestView;
    views.push_back(vs[i]);
    nbs[i]->marry(vs[i]);
    set(i, nbs[i]->prefs);
  }
}

void Place(Obj** o, oZone z) {
  ObjZone(o) = z;
  (*o)->flags |= kFlagSizeValid;
}

TEST_F(NotebookTest, NewNotebookCopiesActivePreferencesElseDefaults) {
  Notebook* a = NewActive();
  EXPECT_EQ(a->prefs.iconMode, 3);
  a->prefs.displayedDigits = 6;
  std::strcpy(a->prefs.realConstName, "q");
  auto* b = new Notebook;
  EXPECT_EQ(b->prefs.displayedDigits, 6);
  EXPECT_STREQ(b->prefs.realConstName, "q");
  EXPECT_EQ(Session.NotebookList, b);
  EXPECT_EQ(b->next, a);
  a->deactivate(views_[0]);
  auto* c = new Notebook;
  EXPECT_EQ(c->prefs.displayedDigits, 15);
  EXPECT_EQ(TheoryNotebook(c->mainTheory), c);
  EXPECT_STREQ(c->headerString1, "");
}

TEST_F(NotebookTest, FifthViewIsRefusedAndLastDivorceDeletes) {
  TestView* first = nullptr;
  Notebook* nb = NewActive(&first);
  TestView more[4];
  for (int i = 0; i < 3; ++i) nb->marry(&more[i]);
  EXPECT_EQ(oCatchError([&] { nb->marry(&more[3]); }), kErrTooManyViews);
  EXPECT_EQ(nb->viewCount, 4);
  EXPECT_EQ(nb->views[3], &more[2]);
  nb->divorce(&more[3]);
  EXPECT_TRUE(Logged("My view haven't found..."));
  nb->divorce(first);
  EXPECT_EQ(nb->views[0], &more[0]);
  for (int i = 0; i < 2; ++i) nb->divorce(&more[i]);
  EXPECT_EQ(Session.NotebookList, nb);
  nb->divorce(&more[2]);  // the last view: the notebook goes, active or not
  EXPECT_EQ(Session.NotebookList, nullptr);
  EXPECT_EQ(WorkingNotebook(), nullptr);
  EXPECT_EQ(WorkingSel(), nullptr);
  EXPECT_EQ(MainTheory, nullptr);
}

// Activation only says which notebook is in front: its selection, preferences and highlight are
// the notebook's own, the engine's inputs are left to the notebook an event works on, and code
// run after it outside any event has no notebook to work on.
TEST_F(NotebookTest, ActivationRoutesButSetsNoEngineInputs) {
  auto* nb = new Notebook;
  auto* v = new TestView;
  views_.push_back(v);
  nb->marry(v);
  nb->prefs.autoSimplify = 0;
  AutoSimplifyMode = 1;
  nb->activate(v);
  EXPECT_EQ(Session.ActiveNotebook, nb);
  EXPECT_EQ(WorkingNotebook(), nullptr) << "activation fixed a notebook for later code";
  EXPECT_EQ(WorkingView(), nullptr);
  {
    oWorkingNotebook event(nb, v);
    EXPECT_EQ(WorkingSel(), nb->sel);
    EXPECT_EQ(WorkingPrefs(), &nb->prefs);
    EXPECT_EQ(WorkingHilite().on, 1);
  }
  EXPECT_EQ(Session.ActiveView, v);
  EXPECT_EQ(MainTheory, nullptr);
  EXPECT_EQ(AutoSimplifyMode, 1);
  nb->deactivate(v);
  EXPECT_EQ(Session.ActiveNotebook, nullptr);
  EXPECT_EQ(WorkingNotebook(), nullptr);
  EXPECT_EQ(WorkingPrefs(), nullptr);
  EXPECT_EQ(Session.ActiveView, nullptr);
}

// Two notebooks with their own theories and modes: a command sent to the one in back, or typing
// into it, works with that one's theory and modes while the other stays in front; afterwards
// the engine has no main theory again, and a command of the front one gets the front one's.
TEST_F(NotebookTest, ACommandSentToTheNotebookInBackUsesItsOwnTheoryAndModes) {
  Notebook* nbs[2];
  TestView* vs[2];
  MakeTwoNotebooks(nbs, vs, views_, [](int i, Prefs& p) {
    p.autoSimplify = static_cast<uint8_t>(i);
    p.autoCasing = static_cast<uint8_t>(1 - i);
  });
  Notebook* back = nbs[0];
  Notebook* front = nbs[1];
  back->activate(vs[0]);
  back->deactivate(vs[0]);
  front->activate(vs[1]);
  struct Seen {
    Notebook* nb;
    oPane* view;
    Obj** theory;
    uint8_t simplify, casing;
  };
  std::vector<Seen> seen;
  RegisterCommand("SeeInputs", [&](CommandContext& ctx) {
    seen.push_back({ctx.notebook, ctx.view, MainTheory, AutoSimplifyMode, AutoCasing()});
    return 0;
  });
  struct Case {
    Notebook* nb;
    oPane* view;
  };
  for (const Case& c : {Case{back, vs[0]}, Case{front, vs[1]}, Case{back, vs[0]}}) {
    CommandContext ctx{c.nb, c.view, {}};
    RunCommand("SeeInputs", ctx);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().theory, c.nb->mainTheory);
    EXPECT_EQ(seen.back().simplify, c.nb->prefs.autoSimplify);
    EXPECT_EQ(seen.back().casing, c.nb->prefs.autoCasing);
    EXPECT_EQ(Session.ActiveNotebook, front);
    EXPECT_EQ(MainTheory, nullptr) << "the command's theory outlived it";
  }
  // A command that switches the casing mode for its own steps leaves it switched behind it;
  // the next command of the same notebook still starts from the notebook's own mode.
  RegisterCommand("SwitchCasing", [&](CommandContext&) {
    AutoCasing() = static_cast<uint8_t>(!AutoCasing());
    return 0;
  });
  for (const Case& c : {Case{front, vs[1]}, Case{back, vs[0]}}) {
    CommandContext ctx{c.nb, c.view, {}};
    RunCommand("SwitchCasing", ctx);
    RunCommand("SeeInputs", ctx);
    EXPECT_EQ(seen.back().casing, c.nb->prefs.autoCasing);
  }
  RegisterCommand("SwitchCasing", CommandFunction());
  // A key typed into the back notebook's view: the statement goes into its theory, compiled
  // with its modes, and the front one is untouched.
  const int32_t frontCount = (*front->mainTheory)->count;
  {
    oWorkingNotebook working(back, vs[0]);
    EXPECT_EQ(MainTheory, back->mainTheory);
    EXPECT_EQ(AutoSimplifyMode, 0);
    EXPECT_EQ(AutoCasing(), 1);
    AppendProp(NewTestStatement('A', 0), MainTheory);
  }
  EXPECT_EQ((*front->mainTheory)->count, frontCount);
  EXPECT_GT((*back->mainTheory)->count, FirstProp(back->mainTheory));
  RegisterCommand("SeeInputs", CommandFunction());
}

// Typed math, the digits numbers are shown with, graph pictures' PostScript and what Return and
// Enter do are each notebook's own: an event working on the notebook in back gets that one's,
// bringing a window to the front changes none of them, a preference the event's command changes
// is followed at once, and the event's end puts back what was there before.
TEST_F(NotebookTest, TypingSettingsAreThoseOfTheNotebookAnEventWorksOn) {
  InitKeystrokeTable();
  Notebook* nbs[2];
  TestView* vs[2];
  MakeTwoNotebooks(nbs, vs, views_, [](int i, Prefs& p) {
    p.fortranish = static_cast<uint8_t>(i);
    p.postScriptInPict = static_cast<uint8_t>(1 - i);
    p.displayedDigits = i ? 6 : 12;
    p.keyCommands[0] = i ? kCmdNewTextComment : kCmdNewMathStatement;
    p.keyCommands[1] = i ? kCmdNewMathStatement : kCmdNewRowOrField;
  });
  Notebook* back = nbs[0];
  Notebook* front = nbs[1];
  Session.Fortranish = 1;
  Session.PostScriptInPict = 1;
  gDisplayedDigits = 15;
  back->activate(vs[0]);
  back->deactivate(vs[0]);
  front->activate(vs[1]);
  EXPECT_EQ(Session.Fortranish, 1) << "activation set typed math";
  EXPECT_EQ(Session.PostScriptInPict, 1);
  EXPECT_EQ(gDisplayedDigits, 15) << "activation set the displayed digits";
  EXPECT_EQ(TranslateChar(269), kCmdNewMathStatement) << "with no event, the table's Return";
  for (Notebook* nb : {back, front, back}) {
    oPane* view = nb == back ? vs[0] : vs[1];
    {
      oWorkingNotebook working(nb, view);
      EXPECT_EQ(Session.Fortranish, nb->prefs.fortranish);
      EXPECT_EQ(Session.PostScriptInPict, nb->prefs.postScriptInPict);
      EXPECT_EQ(gDisplayedDigits, nb->prefs.displayedDigits);
      EXPECT_EQ(TranslateChar(269), nb->prefs.keyCommands[0]);
      EXPECT_EQ(TranslateChar(259), nb->prefs.keyCommands[1]);
      EXPECT_EQ(TranslateChar(561), kCmdSimplify) << "other keys are the table's";
      // The other notebook comes to the front meanwhile: the event keeps its own settings.
      Notebook* other = nb == back ? front : back;
      other->activate(other == back ? vs[0] : vs[1]);
      EXPECT_EQ(gDisplayedDigits, nb->prefs.displayedDigits);
      EXPECT_EQ(TranslateChar(269), nb->prefs.keyCommands[0]);
      // The event's command changes the record: the settings follow it for the rest of it.
      const int32_t digits = nb->prefs.displayedDigits;
      nb->prefs.displayedDigits = 3;
      ActualizePrefs();
      EXPECT_EQ(gDisplayedDigits, 3);
      nb->prefs.displayedDigits = digits;
      ActualizePrefs();
    }
    EXPECT_EQ(Session.Fortranish, 1);
    EXPECT_EQ(Session.PostScriptInPict, 1);
    EXPECT_EQ(gDisplayedDigits, 15);
    EXPECT_EQ(TranslateChar(269), kCmdNewMathStatement);
  }
  front->activate(vs[1]);
}

TEST_F(NotebookTest, ChangeNotebookCountsOnlyWithAnActiveNotebook) {
  ChangeNotebook();
  EXPECT_EQ(WorkingCommand().changeThisTime, 1);
  Notebook* nb = NewActive();
  nb->idleRounds = 7;
  nb->userActions = 2;
  WorkingCommand().changeThisTime = 0;
  ChangeNotebook();
  EXPECT_EQ(nb->changed, 1);
  EXPECT_EQ(nb->userActions, 3);
  EXPECT_EQ(nb->idleRounds, 0);
  EXPECT_EQ(WorkingCommand().changeThisTime, 1);
}

// The engine only re-derives after an edit; the notebook that made it marks itself changed.
TEST_F(NotebookTest, AnEditMarksTheActiveNotebookChanged) {
  UseEngineDefaults();
  for (void (*edit)(Obj**) : {KChangeObj, PChangeObj}) {
    Notebook* nb = NewActive();
    Obj** s = CompiledStatement("2 + 3");
    nb->changed = 0;
    nb->userActions = 0;
    const uint32_t edits = nb->edits;
    ASSERT_EQ(oCatchError([&] { edit(PartAt(s, {0})); }), 0) << loggedInfo();
    EXPECT_EQ(nb->changed, 1);
    EXPECT_EQ(nb->userActions, 1);
    EXPECT_EQ(nb->edits, edits + 1);
  }
}

TEST_F(NotebookTest, BackgroundStopsAtTheFirstWorker) {
  Notebook* nb = NewActive();
  std::string order;
  int manips = 0, graphs = 0, saving = 0;
  NotebookHooks().bgmanips = [&] { order += "m"; return manips; };
  NotebookHooks().bggraphs = [&](Notebook*) { order += "g"; return graphs; };
  NotebookHooks().bgsaving = [&] { order += "s"; return saving; };
  struct Case { int m, g, s; const char* order; int32_t result; };
  for (const Case& c : {Case{0, 0, 0, "mgs", 0}, Case{1, 1, 1, "m", 1}, Case{0, 1, 1, "mg", 1},
                        Case{0, 0, 1, "mgs", 1}}) {
    manips = c.m, graphs = c.g, saving = c.s;
    order.clear();
    EXPECT_EQ(nb->background(), c.result);
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(NotebookTest, PaintingAnUncompiledNotebookDoesNothing) {
  TestView* v = nullptr;
  Notebook* nb = NewActive(&v);
  rec.Clear();
  oZone z{0, 0, 100, 100, 0, 0};
  nb->paint(&z, v);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(NotebookTest, PaintingTheActiveViewTakesTheHighlightAwayAndBack) {
  TestView* v = nullptr;
  Notebook* nb = NewActive(&v);
  AppendProp(NewTestStatement('A', 0), nb->mainTheory);
  NotebookHooks().SizeMainTheory = [](DrawContext&, Obj** m) {
    for (int32_t i = FirstProp(m); i < (*m)->count; ++i) Place(SubObj(m, i), oZone{0, 0, 30, 12, 6, 9});
    Place(m, oZone{0, 0, 30, 12, 6, 9});
  };
  Compile(nb->mainTheory);
  NotebookHooks().SizeMainTheory(ViewContext(*nb, v), nb->mainTheory);
  HiliteSel(0);
  Select(SubObj(nb->mainTheory, FirstProp(nb->mainTheory)), kWhole);
  HiliteSel(1);
  rec.Clear();
  oZone z{0, 0, 100, 100, 0, 0};
  ASSERT_EQ(oCatchError([&] { nb->paint(&z, v); }), 0) << loggedInfo();
  std::vector<std::string> lines;
  for (const auto& c : rec.calls) lines.push_back(c.substr(0, c.find(' ')));
  ASSERT_GE(lines.size(), 5u) << ::testing::PrintToString(rec.calls);
  // The highlight comes off before the erase: inverting it on the erased zone would leave it
  // off after drawing.
  EXPECT_EQ(lines[0], "clip");
  EXPECT_EQ(lines[1], "hilite");
  EXPECT_EQ(lines[2], "erase");
  EXPECT_EQ(rec.Of("hilite").size(), 2u);
  EXPECT_EQ(rec.calls.back(), "clip none");
}

TEST(PrefsSizes, DefaultFontSizeGivesTheThreeLevels) {
  struct Case { int32_t font, s0, s1, s2; };
  for (const Case& c : {Case{12, 14, 12, 10}, Case{9, 10, 9, 8}}) {
    NotebookRecord rec;
    SetUpNotebookTest(&rec, c.font);
    Prefs p;
    DefaultPrefs(&p);
    EXPECT_EQ(p.fontSizes[0], c.s0);
    EXPECT_EQ(p.fontSizes[1], c.s1);
    EXPECT_EQ(p.fontSizes[2], c.s2);
    TearDownNotebookTest();
  }
}

TEST_F(NotebookTest, DefaultPreferences) {
  Prefs p;
  DefaultPrefs(&p);
  EXPECT_EQ(p.iconMode, 3);
  EXPECT_EQ(p.palette, 1);
  EXPECT_EQ(p.displayedDigits, 15);
  EXPECT_EQ(p.commentWidth, 468);
  EXPECT_EQ(p.nextConstNumber, 100);
  EXPECT_STREQ(p.realConstName, "c");
  EXPECT_STREQ(p.intConstName, "n");
  EXPECT_STREQ(p.otherConstName, "k");
  EXPECT_EQ(p.keyCommands[0], 0x6641);
  EXPECT_EQ(p.keyCommands[1], 0x6642);
  EXPECT_EQ(p.keyCommands[2], 0x6603);
  EXPECT_EQ(p.keyCommands[3], 0x6642);
  EXPECT_EQ(p.colour.red, 128);
  EXPECT_EQ(p.colour.green, 64);
  EXPECT_EQ(p.colour.blue, 128);
  EXPECT_EQ(p.autoSave, 0);
  EXPECT_EQ(p.liveUpdate, 1);
  EXPECT_EQ(p.reManipulate, 1);
  EXPECT_EQ(p.textCopySwitch, 1);
  EXPECT_STREQ(p.fontFamily, "Times");
}

TEST_F(NotebookTest, ItalicNamesChangeOnlyNameAndWildcardFaces) {
  Prefs p;
  DefaultPrefs(&p);
  Prefs q = p;
  q.italicNames = 1;
  PrecalcFonts(&q, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(q.plainFonts[i], p.plainFonts[i]);
    EXPECT_EQ(q.symbolFonts[i], p.symbolFonts[i]);
    EXPECT_NE(q.nameFonts[i], p.nameFonts[i]);
    EXPECT_NE(q.wildFonts[i], p.wildFonts[i]);
  }
}

TEST_F(NotebookTest, ActualizePrefsWithoutFrontWindowSetsOnlyTheWorkingGlobals) {
  std::vector<std::string> menus;
  std::vector<int32_t> shown;
  bool paletteShown = false;
  NotebookHooks().CheckItem = [&](int32_t m, int32_t i, bool on) {
    menus.push_back(std::to_string(m) + "," + std::to_string(i) + (on ? "+" : "-"));
  };
  NotebookHooks().PaletteShown = [&] { return paletteShown; };
  NotebookHooks().DoShowHidePalette = [&](int32_t d) {
    shown.push_back(d);
    paletteShown = d > 0;
  };
  Notebook* nb = NewActive();
  ASSERT_EQ(Session.ActiveNBView, nullptr);
  menus.clear();
  nb->prefs.fortranish = 0;
  nb->prefs.postScriptInPict = 0;
  nb->prefs.keyCommands[2] = 0x1234;
  ActualizePrefs();
  EXPECT_TRUE(menus.empty());
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(Session.Fortranish, 0);
  EXPECT_EQ(Session.PostScriptInPict, 0);
  EXPECT_EQ(TranslateChar(269), 0x6641);
  EXPECT_EQ(TranslateChar(259), 0x6642);
  EXPECT_EQ(TranslateChar(333), 0x1234);
  EXPECT_EQ(TranslateChar(323), 0x6642);

  Session.ActiveNBView = views_[0];
  ActualizePrefs();  // design 1, not shown yet: shown
  ActualizePrefs();  // the same design again: not rebuilt
  EXPECT_EQ(shown, std::vector<int32_t>{1});
  EXPECT_NE(std::find(menus.begin(), menus.end(), "140,1+"), menus.end());
  EXPECT_NE(std::find(menus.begin(), menus.end(), "141,10+"), menus.end());
  nb->prefs.palette = 0;
  ActualizePrefs();
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 0}));
  Session.ActiveNBView = nullptr;
}

// A main theory of statements at fixed zones, one under the other, 20 units apart.
class SizingTest : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    nb = NewActive(&view);
    for (int i = 0; i < 3; ++i) AppendProp(NewTestStatement('A', 0), nb->mainTheory);
    NotebookHooks().SizeMainTheory = [this](DrawContext&, Obj** m) {
      int32_t top = 0;
      for (int32_t i = FirstProp(m); i < (*m)->count; ++i) {
        Obj** s = SubObj(m, i);
        Place(s, oZone{0, top, widths[i - FirstProp(m)], top + heights[i - FirstProp(m)], 5, 8});
        Place(SubObj(s, 0), oZone{0, 0, 10, 10, 5, 8});
        top += heights[i - FirstProp(m)];
      }
      Place(m, oZone{0, 0, 500, top, 0, 0});
    };
    Session.ActiveNBView = view;
  }
  Obj** Stmt(int i) { return SubObj(nb->mainTheory, FirstProp(nb->mainTheory) + i); }
  Notebook* nb = nullptr;
  TestView* view = nullptr;
  int32_t widths[3] = {100, 100, 1000};
  int32_t heights[3] = {20, 500, 20};
};

TEST_F(SizingTest, PanoramaIsTheTheoryPlusHalfTheUnit) {
  ScrollToCurrentSel();  // empty selection: re-sized, repainted, not scrolled
  EXPECT_EQ(rec.Of("panorama"), std::vector<std::string>{"panorama 516 556"});
  EXPECT_EQ(rec.Of("invalidate"), std::vector<std::string>{"invalidate all"});
}

TEST_F(SizingTest, TargetsScrollByCentreOrCorner) {
  struct Case { int stmt; oZone visible; const char* expected; };
  for (const Case& c : {
           // visible already: no scrolling
           Case{0, {0, 0, 400, 300, 0, 0}, "panorama 516 556"},
           // smaller than the view, outside it: by its centre
           Case{0, {0, 100, 400, 400, 0, 0}, "panorama 516 556 at 58 18"},
           // larger than the view both ways: by its top-left corner
           Case{1, {0, 600, 50, 700, 0, 0}, "panorama 516 556 at 8 28"},
           // wider than the view, lower: left edge, vertical centre
           Case{2, {0, 0, 400, 300, 0, 0}, "panorama 516 556 at 8 538"},
       }) {
    view->visible = c.visible;
    rec.Clear();
    ScrollToSel(Stmt(c.stmt), kWhole);
    EXPECT_EQ(rec.Of("panorama"), std::vector<std::string>{c.expected}) << c.stmt;
  }
}

}  // namespace

namespace {

TEST_F(NotebookTest, PrefsChangedAppliesTheRecord) {
  TestView* v = nullptr;
  Notebook* nb = NewActive(&v);
  Session.ActiveNBView = v;
  nb->prefs.autoSimplify = 0;
  nb->prefs.fontSizes[0] = 20;
  nb->prefs.keyCommands[0] = 0x6111;
  int32_t oldFont = nb->prefs.plainFonts[0];
  rec.Clear();
  PrefsChanged();
  EXPECT_EQ(AutoSimplifyMode, 0);
  EXPECT_NE(nb->prefs.plainFonts[0], oldFont);
  EXPECT_EQ(nb->changed, 1);
  EXPECT_EQ(TranslateChar(269), 0x6111);
  EXPECT_FALSE(rec.Of("invalidate").empty());  // re-sized and repainted
  DoAutoSave(Here());
  EXPECT_EQ(nb->prefs.autoSave, 1);
  Session.ActiveNBView = nullptr;
}

// Each window lays out on the drawing context its view owns: the same statement is sized larger
// in the notebook with larger type, and sizing the other window in between leaves the first
// window's context (its preferences, port and metrics) and its layout as they were. On one
// shared context the last window sized would carry its preferences and metrics into the next.
TEST_F(NotebookTest, TwoWindowsSizeTheSameStatementOnContextsOfTheirOwn) {
  Notebook* nbs[2];
  TestView* vs[2];
  MakeTwoNotebooks(nbs, vs, views_, [](int i, Prefs& p) {
    const int32_t sizes[2][3] = {{12, 9, 7}, {24, 18, 14}};
    for (int k = 0; k < 3; ++k) p.fontSizes[k] = sizes[i][k];
    PrecalcFonts(&p, 0);
  });
  Obj** statements[2];
  for (int i = 0; i < 2; ++i) {
    oWorkingNotebook working(nbs[i], vs[i]);
    statements[i] = NewTestStatement('A', 0);
    AppendProp(statements[i], nbs[i]->mainTheory);
    ASSERT_EQ(oCatchError([&] {
      SetObj(statements[i], 0, ReadExpr("(12+3)/4 = 5^2", ExprReadOptions{true, nbs[i]->mainTheory}));
      Compile(nbs[i]->mainTheory);
    }), 0) << loggedInfo();
  }
  DrawContext& small = ViewContext(*nbs[0], vs[0]);
  DrawContext& large = ViewContext(*nbs[1], vs[1]);
  ASSERT_NE(&small, &large);
  auto size = [&](int i) {
    oWorkingNotebook working(nbs[i], vs[i]);
    EXPECT_EQ(oCatchError([&] { ResizeToPort(ViewContext(*nbs[i], vs[i]), vs[i], nbs[i]); }), 0) << loggedInfo();
    return ObjZone(statements[i]);
  };
  const oZone alone = size(0);
  const int32_t smallMain = small.dMainSize;
  const oZone larger = size(1);
  EXPECT_GT(larger.right - larger.left, alone.right - alone.left);
  EXPECT_GT(larger.bottom - larger.top, alone.bottom - alone.top);
  EXPECT_GT(large.dMainSize, smallMain);
  // The small window's context is as its own sizing left it.
  EXPECT_EQ(small.UpdatePrefs, &nbs[0]->prefs);
  EXPECT_EQ(small.SizePort, vs[0]);
  EXPECT_EQ(small.dMainSize, smallMain);
  // Interleaved, each gets what it got alone.
  EXPECT_EQ(ZoneText(size(0)), ZoneText(alone));
  EXPECT_EQ(ZoneText(size(1)), ZoneText(larger));
  EXPECT_EQ(large.UpdatePrefs, &nbs[1]->prefs);
}

}  // namespace

namespace {

// Sizing a declaration drops the parentheses typed around its name. A selection left on them
// (the caret after the typed ")") moves to the name, both in the notebook and in the place a
// scroll to the selection works with, whether the scroll or an edit's re-sizing sizes it;
// before, both kept the freed node.
TEST_F(NotebookTest, ASelectionOnParenthesesAroundADeclaredNameMovesToTheName) {
  Notebook* nb = NewActive();
  const struct {
    const char* name;
    uint32_t where;
    bool edited;  // re-sized as an edit does it, before the scroll
  } cases[] = {{"y", kCaretAfter, false}, {"z", kWholeParens, false}, {"w", kCaretBefore, true}};
  for (const auto& [text, where, edited] : cases) {
    SCOPED_TRACE(text);
    Obj** decl = NewVarDef(NewUnk(), 2);
    InsertObj(nb->mainTheory, (*nb->mainTheory)->count, decl);
    Obj** name = NewSym(text);
    Obj** parens = NewUn('(', name);
    SetObj(decl, 0, parens);
    ZeroSel(nb->sel);
    SetWholeSel(nb->sel, parens, where);
    if (edited) {
      DeSizeObj(decl);
    } else {
      // Sized in an earlier round: only the new declaration and its theory are to be sized.
      (*nb->mainTheory)->flags &= ~kFlagSizeValid;
    }
    ScrollToCurrentSel();
    EXPECT_EQ(SubObj(decl, 0), name);
    EXPECT_EQ(nb->sel[0].obj, name);
    EXPECT_EQ(nb->sel[0].where, where == kWholeParens ? kWhole : where);
    EXPECT_EQ(nb->sel[1].obj, nullptr);
  }
}

}  // namespace
