#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "typeset/invalidate.h"
#include "expr/leaf_text.h"
#include "expr/variables.h"
#include "typeset/display_metrics.h"
#include "typeset/shown_theory.h"
#include "typeset_fixture.h"

namespace {

// A notebook of two views {0,0,500,400} whose main theory lies at (8,8) and spans to
// (300,200); its statements stand at (5,50), (5,80), (5,110) ...; statement handlers are doubles
// that wrap their one child.
class InvalidateTest : public TypesetTest {
 protected:
  void SetUp() override {
    TypesetTest::SetUp();
    ExprHooks().DePxCache = [this](Obj** s) { dropped.push_back(s); };
    port.portZone = oZone{0, 0, 500, 400, 0, 0};
    auto& h = TypesetHooks();
    h.activeNotebook = [this] { return nb; };
    h.activeView = [this] { return &port; };
    h.viewCount = [](Notebook*) { return 2; };
    h.invalidateView = [this](Notebook*, int32_t view, const oZone* z) {
      char buf[64];
      if (z)
        std::snprintf(buf, sizeof buf, "%d:%d,%d,%d,%d", view, z->left, z->top, z->right, z->bottom);
      else
        std::snprintf(buf, sizeof buf, "%d:all", view);
      areas.push_back(buf);
    };
    h.notebookMainTheory = [this](Notebook*) { return main; };
    h.notebookPrefs = [this](Notebook*) { return &prefs; };
    for (uint8_t k : {'A', 'N', 'V'}) {
      SizeMsg.Register(k, [](DrawContext&, Obj** s) {
        SizeObj(Metrics, SubObj(s, 0));
        if ((*s)->count > 1) SizeObj(Metrics, SubObj(s, 1));
        Metrics.tWidth = std::max(Metrics.tWidth, 20);
        Metrics.tHeight = std::max(Metrics.tHeight, 20);
        Metrics.tMath = Metrics.tHeight / 2;
        OffsetObj(SubObj(s, 0), 0, 0);
      });
      DrawMsg.Register(k, [](DrawContext&, Obj** s) { DrawObj(Metrics, SubObj(s, 0)); });
    }
    SizeMsg.Register('M', [](DrawContext&, Obj** t) {
      for (int32_t i = 2; i < (*t)->count; ++i) {
        SizeObj(Metrics, SubObj(t, i));
        OffsetObj(SubObj(t, i), 5, 50 + 30 * (i - 2));
      }
      Metrics.tWidth = 292;
      Metrics.tHeight = 192;
      Metrics.tMath = 0;
    });
    DrawMsg.Register('M', [](DrawContext&, Obj** t) {
      for (int32_t i = 2; i < (*t)->count; ++i) DrawObj(Metrics, SubObj(t, i));
    });
    main = NewObj('M', RecordExtra('M', 2, 0));
    (*main)->count = 2;
    nb = reinterpret_cast<Notebook*>(&nbStorage);
  }
  void TearDown() override {
    DisposeObj(main);
    TypesetTest::TearDown();
  }
  Obj** AddStatement(uint8_t kind, Obj** child, Obj** second = nullptr) {
    Obj** s = NewObj(kind, RecordExtra(kind, 2, sizeof(VarDefData)));
    (*s)->count = second ? 2 : 1;
    SetObj(s, 0, child);
    if (second) SetObj(s, 1, second);
    InsertObj(main, (*main)->count, s);
    return s;
  }
  void Lay() {
    SizeTree(Metrics, main, 0);
    OffsetObj(main, 8, 8);
    areas.clear();
    dropped.clear();
  }
  bool Has(const std::string& a) const {
    return std::find(areas.begin(), areas.end(), a) != areas.end();
  }

  Obj** main = nullptr;
  Notebook* nb = nullptr;
  int nbStorage = 0;
  std::vector<std::string> areas;
  std::vector<Obj**> dropped;
};

}  // namespace

TEST_F(InvalidateTest, SameSizeRepaintsOnlyTheNode) {
  Obj** s = AddStatement('A', E("a=c"));
  AddStatement('A', NewSym("z"));
  Lay();
  Obj** leaf = SubObj(SubObj(s, 0), 0);
  SettWhere(Metrics, leaf);
  const oZone before = Metrics.tWhere;
  SetLeafText(leaf, "b");
  DeSizeObj(Metrics, leaf);
  char where[2][64];
  for (int v = 0; v < 2; ++v)
    std::snprintf(where[v], sizeof where[v], "%d:%d,%d,%d,%d", v, before.left, before.top,
                  before.right, before.bottom);
  EXPECT_EQ(areas, (std::vector<std::string>{where[0], where[1]}));
  EXPECT_TRUE((*leaf)->flags & kFlagSizeValid);
  EXPECT_EQ(ObjZone(main).left, 8);
  EXPECT_EQ(ObjZone(main).top, 8);
  EXPECT_EQ(dropped, (std::vector<Obj**>{s}));  // the statement's cached picture
}

TEST_F(InvalidateTest, WiderRepaintsTheRestOfTheRow) {
  Obj** s = AddStatement('A', E("a=c"));
  AddStatement('A', NewSym("z"));
  Lay();
  Obj** leaf = SubObj(SubObj(s, 0), 0);
  SetLeafText(leaf, "abc");
  DeSizeObj(Metrics, leaf);
  EXPECT_TRUE(Has("0:13,58,500,88"));
  EXPECT_TRUE(Has("1:13,58,500,88"));
  for (const auto& a : areas) EXPECT_EQ(a.find(",400"), std::string::npos) << a;
  EXPECT_FALSE((*SubObj(s, 0))->flags & kFlagDrawn);
}

TEST_F(InvalidateTest, TallerRepaintsToTheBottom) {
  Obj** s = AddStatement('A', E("a=c"));
  AddStatement('A', E("z"));
  Lay();
  Obj** eq = SubObj(s, 0);
  SetObj(eq, 0, E("a/b"));
  DeSizeObj(Metrics, SubObj(eq, 0));
  EXPECT_TRUE(Has("0:0,58,500,400"));
  EXPECT_TRUE(Has("1:0,58,500,400"));
}

// A notebook that hands the typesetter its main theory, view, context and preferences is asked
// nothing through the hooks, and gets back, in order, the areas the hooks' path repaints in
// each view: for a leaf that keeps its size, one that widens its row, a subtree that grows
// taller, and a declaration (the whole notebook, its statements to be sized again).
TEST_F(InvalidateTest, HandedNotebookGathersWhatTheHooksRepaint) {
  struct Case {
    const char* name;
    uint8_t kind;
    void (*edit)(Obj** statement);
  };
  const Case cases[] = {
      {"same size", 'A', [](Obj** s) { SetLeafText(SubObj(SubObj(s, 0), 0), "b"); }},
      {"wider", 'A', [](Obj** s) { SetLeafText(SubObj(SubObj(s, 0), 0), "abc"); }},
      {"taller", 'A', [](Obj** s) { SetObj(SubObj(s, 0), 0, E("a/b")); }},
      {"declaration", 'V', [](Obj** s) { SetLeafText(SubObj(SubObj(s, 0), 0), "b"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> gathered[2];
    for (int pass = 0; pass < 2; ++pass) {
      while ((*main)->count > 2) DeleteObj(main, 2, 3);
      Obj** s = AddStatement(c.kind, E("a=c"));
      AddStatement('A', E("z"));
      DeSizeDown(main);
      Lay();
      c.edit(s);
      Obj** changed = SubObj(SubObj(s, 0), 0);
      if (pass == 0) {
        DeSizeObj(Metrics, changed);
        for (const std::string& a : areas)
          if (a.compare(0, 2, "0:") == 0) gathered[0].push_back(a.substr(2));
      } else {
        auto& h = TypesetHooks();
        const oTypesetHooks saved = h;
        h.activeNotebook = nullptr;
        h.activeView = nullptr;
        h.notebookMainTheory = nullptr;
        h.notebookPrefs = nullptr;
        ShownTheory shown{main, &Metrics, &port, &prefs, {}};
        DeSizeShown(shown, changed);
        h = saved;
        EXPECT_TRUE(areas.empty());
        for (const ShownTheory::Repaint& r : shown.repaints) {
          char buf[64];
          if (r.whole) std::snprintf(buf, sizeof buf, "all");
          else std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", r.area.left, r.area.top, r.area.right, r.area.bottom);
          gathered[1].push_back(buf);
        }
      }
      EXPECT_TRUE((*changed)->flags & kFlagSizeValid);
      EXPECT_TRUE((*main)->flags & kFlagSizeValid);
    }
    EXPECT_FALSE(gathered[0].empty());
    EXPECT_EQ(gathered[1], gathered[0]);
  }
}

TEST_F(InvalidateTest, TableSlotOneResizesNothing) {
  Obj** t = AddStatement('N', NewSym("a"), NewSym("b"));
  Lay();
  Obj** second = SubObj(t, 1);
  DeSizeObj(Metrics, second);
  EXPECT_EQ(areas.size(), 2u);
  EXPECT_TRUE((*second)->flags & kFlagSizeValid);
  EXPECT_TRUE((*t)->flags & kFlagSizeValid);
}

// An edit however deep sizes the chain from the node to the root and nothing else, and the
// views are told once what to repaint: the rest of the row, from the statement on. Each depth
// sizes the same boxes beyond the chain, so the work grows with the depth alone; re-sizing the
// notebook instead (as once done past 30 levels) would also size the sum below, 200 boxes.
TEST_F(InvalidateTest, DeepChainsResizeTheirChainAndDeclarationsTheNotebook) {
  int64_t beyondChain = -1;
  for (const int32_t depth : {3, 27, 28, 40, 400}) {
    SCOPED_TRACE(depth);
    while ((*main)->count > 2) DeleteObj(main, 2, 3);
    Obj** leaf = NewSym("x");
    Obj** deep = leaf;
    for (int32_t i = 0; i < depth; ++i) deep = nNegate(deep);
    AddStatement('A', deep);
    Obj** sum = NewSym("y");
    for (int32_t i = 0; i < 100; ++i) sum = nPlus(sum, NewSym("y"));
    AddStatement('A', sum);
    DeSizeDown(main);
    Lay();
    SetLeafText(leaf, "xyz");
    const uint64_t boxes = BoxesStored();
    DeSizeObj(Metrics, leaf);
    const int64_t sized = static_cast<int64_t>(BoxesStored() - boxes) - depth;
    if (beyondChain < 0) beyondChain = sized;
    EXPECT_EQ(sized, beyondChain);
    EXPECT_TRUE((*main)->flags & kFlagSizeValid);
    EXPECT_TRUE((*SubObj(main, 3))->flags & kFlagSizeValid);
    EXPECT_TRUE((*leaf)->flags & kFlagSizeValid);
    // The leaf's old place, then the row from the statement on, in each view.
    // (The row reaches the view's right edge, or the statement's when it is wider.)
    const int32_t right = std::max(500, 8 + ObjZone(SubObj(main, 2)).right);
    const std::string row = "13,58," + std::to_string(right) + ",88";
    ASSERT_EQ(areas.size(), 4u) << areas[0];
    EXPECT_EQ(areas[2], "0:" + row);
    EXPECT_EQ(areas[3], "1:" + row);
  }
  while ((*main)->count > 2) DeleteObj(main, 2, 3);

  Obj** v = AddStatement('V', NewSym("k"));
  Lay();
  KindRecord<VarDefData>(v)->sizesValid = 1;
  DeSizeObj(Metrics, SubObj(v, 0));
  EXPECT_TRUE(Has("0:all"));
  EXPECT_EQ(KindRecord<VarDefData>(v)->sizesValid, 0);
}

// Sizing a declaration drops the parentheses around its name. An edit inside them, re-sized
// alone or re-sized and redrawn, must not go on using their node once they are gone: before,
// the nodes gathered from the edit up (and the node redrawn around it) held it and were read
// after sizing had disposed it.
TEST_F(InvalidateTest, EditsInsideParenthesesAroundADeclaredName) {
  SizeMsg.Register('V', [](DrawContext&, Obj** s) {
    MeasureVarSizes(s, [](Obj**, int32_t, oZone* z) { *z = oZone{0, 0, 10, 12, 0, 6}; });
    SizeObj(Metrics, SubObj(s, 0));
    Metrics.tWidth = std::max(Metrics.tWidth, 20);
    Metrics.tHeight = std::max(Metrics.tHeight, 20);
    Metrics.tMath = Metrics.tHeight / 2;
  });
  for (const bool draw : {false, true}) {
    for (const int32_t above : {0, 1, 3}) {  // levels between the edit and the parentheses
      SCOPED_TRACE(std::to_string(draw) + " " + std::to_string(above));
      while ((*main)->count > 2) DeleteObj(main, 2, 3);
      Obj** leaf = NewSym("x");
      Obj** inner = leaf;
      for (int32_t i = 0; i < above; ++i) inner = nNegate(inner);
      Obj** v = AddStatement('V', NewSym("k"));
      AddStatement('A', NewSym("y"));
      Lay();
      SetObj(v, 0, NewUn('(', inner));
      KindRecord<VarDefData>(v)->sizesValid = 0;
      // The parentheses themselves when nothing lies between: the edit is then the name.
      Obj** edit = above == 0 ? SubObj(v, 0) : leaf;
      if (draw) DeSizeNDraw(Metrics, edit);
      else DeSizeObj(Metrics, edit);
      EXPECT_EQ(SubObj(v, 0), inner);
      EXPECT_TRUE((*main)->flags & kFlagSizeValid);
      EXPECT_TRUE((*inner)->flags & kFlagSizeValid);
    }
  }
}

TEST_F(InvalidateTest, NotebookWideOperations) {
  Obj** s = AddStatement('A', NewSym("a"));
  Lay();
  DeSizeNotebook(nullptr);
  DePixNotebook(nullptr);
  EXPECT_TRUE(areas.empty());
  DePixNotebook(nb);
  EXPECT_EQ(areas, (std::vector<std::string>{"0:all", "1:all"}));
  EXPECT_EQ(dropped, (std::vector<Obj**>{s}));
  EXPECT_TRUE((*s)->flags & kFlagSizeValid);
  areas.clear();
  DeSizeNotebookKeepCaches(nb);
  EXPECT_TRUE(areas.empty());
  EXPECT_FALSE((*s)->flags & kFlagSizeValid);
  Lay();
  LiteDeSize(SubObj(s, 0));
  EXPECT_FALSE((*SubObj(s, 0))->flags & kFlagSizeValid);
  EXPECT_FALSE((*main)->flags & kFlagSizeValid);
  EXPECT_EQ(dropped, (std::vector<Obj**>{s}));
  EXPECT_TRUE(areas.empty());
}

// Marking a node for sizing stops where the marking before it started, while nothing was sized
// and no link on the way up changed since. Random markings down nested statements, sizings,
// and edits (subtrees wrapped, taken out, put back elsewhere, statements moved): after every
// marking, the node and everything above it are marked, and its statement dropped its picture.
TEST_F(InvalidateTest, MarkingReachesTheRootThroughRandomEdits) {
  for (int32_t k = 0; k < 3; ++k) {
    Obj** e = NewSym("x");
    for (int32_t i = 0; i < 60; ++i) e = i % 2 ? nNegate(e) : nPlus(e, NewSym("y"));
    AddStatement('A', e);
  }
  Lay();
  std::vector<Obj**> loose;
  std::mt19937 rng(98);
  auto expressions = [&] {
    std::vector<Obj**> found, pending{main};
    for (Obj** l : loose) pending.push_back(l);
    while (!pending.empty()) {
      Obj** n = pending.back();
      pending.pop_back();
      if (!IsProp(n)) found.push_back(n);
      for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
        if (Obj** c = SubObj(n, i)) pending.push_back(c);
    }
    return found;
  };
  auto RootOf = [](Obj** n) {
    while ((*n)->parent) n = (*n)->parent;
    return n;
  };
  Obj** last = nullptr;  // marking runs down a path, as typing does, until an edit picks anew
  for (int32_t step = 0; step < 2000; ++step) {
    std::vector<Obj**> all = expressions();
    Obj** n = all[rng() % all.size()];
    if (last && rng() % 4 != 0) {
      for (int32_t i = FirstSubObj(last); i < (*last)->count; ++i)
        if (Obj** c = SubObj(last, i)) n = c;
    }
    Obj** p = (*n)->parent;
    const int32_t at = (*n)->index;
    const uint32_t op = rng() % 8;
    if (op < 4) {
      dropped.clear();
      LiteDeSize(n);
      for (Obj** up = n; up; up = (*up)->parent)
        ASSERT_FALSE((*up)->flags & kFlagSizeValid) << "after step " << step;
      if (Obj** statement = WalkToObjProp(n)) {
        ASSERT_FALSE(dropped.empty()) << "after step " << step;
        ASSERT_EQ(dropped.back(), statement) << "after step " << step;
      }
      last = n;
      continue;
    }
    last = nullptr;
    if (op == 4) {
      Lay();
    } else if (op == 5 && p) {  // wrapped where it stands: a new node, never sized
      SetObj(p, at, nNegate(TakeObj(p, at)));
    } else if (op == 6 && p && !IsProp(p)) {
      loose.push_back(TakeObj(p, at));
      SetObj(p, at, NewSym("z"));
    } else if (op == 7 && p && !IsProp(p) && !loose.empty() && RootOf(p) == main) {
      SetObj(p, at, loose.back());
      loose.pop_back();
    }
  }
  for (Obj** l : loose) DisposeObj(l);
}

TEST_F(InvalidateTest, ResizeAndDrawAtOnce) {
  Obj** s = AddStatement('A', E("a+b*c"));
  Lay();
  Obj** leaf = SubObj(SubObj(SubObj(s, 0), 1), 1);
  SetLeafText(leaf, "cc");
  const oZone area{1, 2, 3, 4, 0, 0};
  Metrics.VisDrawArea = area;
  Metrics.tParenStyle = 2;
  port.calls.clear();
  DeSizeNDraw(Metrics, leaf);
  EXPECT_EQ(Metrics.VisDrawArea.right, 3);
  EXPECT_EQ(Metrics.tParenStyle, 2);
  const auto erased = port.Of("erase");
  ASSERT_FALSE(erased.empty());
  EXPECT_EQ(erased[0].args[1], 58);  // the old zone of the anchor: the statement
  bool drewC = false;
  for (const auto& str : port.Strings()) drewC |= str.rfind("cc@", 0) == 0;
  EXPECT_TRUE(drewC);
}

namespace {
// Every node of the tree with its box, size level and paren style, parents before children.
std::vector<std::string> LayoutOf(Obj** root) {
  std::vector<std::string> out;
  std::vector<Obj**> pending{root};
  while (!pending.empty()) {
    Obj** n = pending.back();
    pending.pop_back();
    out.push_back(std::string(1, static_cast<char>((*n)->type)) + " " + BoxOf(n) + " level " +
                  std::to_string(StoredLevel(n)) + " style " + std::to_string(StoredParenStyle(n)));
    for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
      if (Obj** c = SubObj(n, i)) pending.push_back(c);
  }
  return out;
}
}  // namespace

// An edit deep in a statement is sized from the edit up (stopping where a box comes out as it
// was, moving the rest of a row over where a child only widened): every box, level and paren
// style is then what sizing the whole notebook from nothing gives. Edits that keep, widen,
// narrow, heighten and lower boxes, or put a sized subtree in parentheses, in rows, scripts,
// quotients, calls and parentheses.
TEST_F(InvalidateTest, SizingUpFromAnEditLaysOutAsSizingEverything) {
  const char* const texts[] = {
      "-(-(-(-(a+b)*c)))=d",       "a+(b-(c+(d+(e+f))))*g", "x^(y+(z^(w+v)))+u",
      "(a/(b+(c/d)))+e",           "f(a+(b*(c+d)))<g",      "3*x^2*(a+2^b)*(c/d)",
      "-(-(-(-(-(-(-(-(x))))))))", "a_(i+(j*k))+(b-c)",     "3*x^2",
      "2*(a/b)",
  };
  const char* const replacements[] = {"abc", "b", "a/b", "(p+q)", "-x", "2", "y^2", "1/2"};
  std::mt19937 rng(7);
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    while ((*main)->count > 2) DeleteObj(main, 2, 3);
    Obj** s = AddStatement('A', E(text));
    AddStatement('A', E("z"));
    DeSizeDown(main);
    Lay();
    for (int32_t round = 0; round < 120; ++round) {
      std::vector<Obj**> nodes, pending{SubObj(s, 0)};
      while (!pending.empty()) {
        Obj** n = pending.back();
        pending.pop_back();
        nodes.push_back(n);
        for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
          if (Obj** c = SubObj(n, i)) pending.push_back(c);
      }
      Obj** n = nodes.size() > 1 ? nodes[1 + rng() % (nodes.size() - 1)] : nodes[0];
      const char* r = replacements[rng() % std::size(replacements)];
      std::string edit;
      Obj** changed = n;
      if ((*n)->type == oKind::Symbol && rng() % 2) {
        SetLeafText(n, r);
        edit = "text " + std::string(r);
      } else if (rng() % 3 == 0) {  // a sized subtree wrapped, under one more paren
        Obj** p = (*n)->parent;
        const int32_t at = (*n)->index;
        SetObj(p, at, nNegate(TakeObj(p, at)));
        changed = SubObj(p, at);
        edit = "negate";
      } else {
        Obj** p = (*n)->parent;
        const int32_t at = (*n)->index;
        SetObj(p, at, E(r));
        changed = SubObj(p, at);
        edit = "put " + std::string(r);
      }
      SCOPED_TRACE("round " + std::to_string(round) + ": " + edit);
      DeSizeObj(Metrics, changed);
      const std::vector<std::string> edited = LayoutOf(main);
      DeSizeDown(main);
      Lay();
      ASSERT_EQ(edited, LayoutOf(main));
    }
  }
}

