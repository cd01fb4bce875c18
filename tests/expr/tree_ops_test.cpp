// Storing, detaching, inserting, deleting, copying, disposing, traversing and smoothing.
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "expr_fixture.h"
#include "tree_text.h"

namespace {

using TreeOpsTest = ExprTest;

// Every child's parent and index agree with the slot that holds it.
void ExpectLinked(Obj** node) {
  for (int32_t i = FirstSubObj(node); i < (*node)->count; ++i) {
    Obj** child = SubObj(node, i);
    if (child == nullptr) continue;
    EXPECT_EQ((*child)->parent, node);
    EXPECT_EQ((*child)->index, i);
    ExpectLinked(child);
  }
}

TEST_F(TreeOpsTest, SetTakeAndReplace) {
  Obj** sum = nPlus(Sym("a"), Sym("b"), Sym("c"));
  SetObj(sum, 1, nullptr);  // disposes b (the fixture checks nothing is left allocated)
  EXPECT_EQ(ShowTree(sum), "+(a, _, c)");

  Obj** c = TakeObj2(sum);
  EXPECT_EQ((*c)->parent, nullptr);
  EXPECT_EQ(ShowTree(sum), "+(a, _, _)");
  SetObj1(sum, c);
  ExpectLinked(sum);

  Obj** a = SubObj(sum, 0);
  Obj** old = RepMe(a, Sym("x"));
  EXPECT_EQ(old, a);
  EXPECT_EQ((*a)->parent, nullptr);
  EXPECT_EQ(ShowTree(sum), "+(x, c, _)");
  ExpectLinked(sum);

  SetMe(SubObj(sum, 1), Sym("y"));
  EXPECT_EQ(ShowTree(sum), "+(x, y, _)");
  Obj** taken = TakeMe(SubObj(sum, 0));
  EXPECT_EQ(ShowTree(sum), "+(_, y, _)");
  DisposeObj(taken);
  DisposeObj(a);
  DisposeObj(sum);
}

TEST_F(TreeOpsTest, InsertMovesLaterChildren) {
  Obj** sum = nPlus(Sym("a"), Sym("b"));
  Obj** a = SubObj(sum, 0);
  InsertObj(sum, 2, Sym("c"));  // at the end: nothing moves
  EXPECT_EQ(SubObj(sum, 0), a);
  EXPECT_EQ((*a)->index, 0);
  InsertObj(sum, 0, Sym("z"));
  EXPECT_EQ(ShowTree(sum), "+(z, a, b, c)");
  EXPECT_EQ((*a)->index, 1);
  ExpectLinked(sum);
  InsertObj(sum, 1, nullptr);
  EXPECT_EQ(ShowTree(sum), "+(z, _, a, b, c)");
  ExpectLinked(sum);
  DisposeObj(sum);
}

TEST_F(TreeOpsTest, DeleteClampsAndClosesTheGap) {
  struct Case {
    int32_t from, to;
    const char* after;
  };
  for (Case c : {Case{2, 0, "+(a, b, c, d)"}, {3, 3, "+(a, b, c, d)"}, {0, 4, "+()"},
                 {1, 3, "+(a, d)"}, {-5, 1, "+(b, c, d)"}, {3, 99, "+(a, b, c)"}}) {
    Obj** sum = nPlus(Sym("a"), Sym("b"), Sym("c"), Sym("d"));
    DeleteObj(sum, c.from, c.to);
    EXPECT_EQ(ShowTree(sum), c.after) << c.from << ".." << c.to;
    ExpectLinked(sum);
    DisposeObj(sum);
  }
}

TEST_F(TreeOpsTest, ExtractCopiesChildren) {
  Obj** sum = nPlus(Sym("a"), nNegate(Sym("b")), Sym("c"));
  EXPECT_EQ(ExtrObj(sum, 2, 2), nullptr);
  EXPECT_EQ(ShowAndDispose(ExtrObj(sum, 1, 2)), "-(b)");
  EXPECT_EQ(ShowAndDispose(ExtrObj(sum, 0, 2)), "+(a, -(b))");
  EXPECT_EQ(ShowAndDispose(ExtrObj(sum, -1, 9)), "+(a, -(b), c)");
  EXPECT_EQ(ShowTree(sum), "+(a, -(b), c)");
  DisposeObj(sum);
  // A run of matrix elements is a row with its own dimensions word.
  Obj** m = NewMatrix(2, 2);
  for (int32_t i = 0; i < 4; ++i) SetObj(m, i, NewSym(std::string(1, char('a' + i)).c_str()));
  EXPECT_EQ(ShowAndDispose(ExtrObj(m, 1, 4)), "m1x3(b, c, d)");
  DisposeObj(m);
}

TEST_F(TreeOpsTest, TraversalVisitsChildrenNotPayloadWords) {
  // A case theory: payload word 0 (knowledge) holds a value that is not a handle.
  Obj** t = NewObj('T', RecordExtra('T', 3, 0));
  (*t)->count = 1;
  SetSlotWord(t, 0, 0x1234);
  InsertObj(t, 1, NewUn('A', nPlus(Sym("x"), nOne())));
  InsertObj(t, 2, NewUn('A', Sym("y")));
  std::string trace;
  TravObj(
      t, [](Obj** n, void* d) { *static_cast<std::string*>(d) += static_cast<char>((*n)->type); },
      [](Obj** n, void* d) { *static_cast<std::string*>(d) += '/'; (void)n; }, &trace);
  EXPECT_EQ(trace, "TA+'/i///A'///");
  ExprHooks().DePxCache = [](Obj**) {};
  ExprHooks().FreeKnowledge = [](void*) {};
  DisposeObj(t);
}

TEST_F(TreeOpsTest, SmoothRemovesDegenerateNodes) {
  struct Case {
    Obj** (*make)();
    const char* smooth;
  };
  const Case cases[] = {
      {[] { return NewNary('+', 0); }, "0"},
      {[] { return NewNary('*', 0); }, "1"},
      {[] { return nNegate(nNegate(nNegate(Sym("x")))); }, "-(x)"},
      {[] { return nNegate(nNegate(Sym("x"))); }, "x"},
      {[] { return NewUn('(', NewUn('(', NewUn('(', Sym("x")))); }, "x"},
      {[] {
         Obj** p = NewNary('+', 1);
         SetObj(p, 0, NewUn('(', nTimes(Sym("a"), Sym("b"))));
         return p;
       },
       "*(a, b)"},
      {[] { return nPlus(Sym("a"), Sym("b")); }, "+(a, b)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowAndDispose(SmoothObj(c.make())), c.smooth);
}

TEST_F(TreeOpsTest, Smooth2SimplifiesSumsAndRebuildsRoots) {
  ExprHooks().Simplify = [](Obj** e) {
    DisposeObj(e);
    return Sym("simplified");
  };
  EXPECT_EQ(ShowAndDispose(SmoothObj2(nSqrt(NewUn('(', Sym("x"))))), "%(x)");
  EXPECT_EQ(ShowAndDispose(SmoothObj2(nSqrt(nPlus(Sym("a"), Sym("b"))))), "%(simplified)");
}

TEST_F(TreeOpsTest, CopyIsDetachedWithSizeFlagsClear) {
  Obj** sum = nPlus(Sym("a"), nTimes(nTwo(), Sym("b")));
  Obj** term = SubObj(sum, 1);
  (*term)->flags = kFlagSizeValid | kFlagDrawn | kFlagLocked;
  Obj** copy = DupObj(term);
  EXPECT_EQ((*copy)->parent, nullptr);
  EXPECT_EQ((*copy)->index, 1);
  EXPECT_EQ((*copy)->flags, kFlagLocked);
  EXPECT_EQ(ShowTree(copy), "*(2, b)");
  ExpectLinked(copy);
  DisposeObj(sum);
  EXPECT_EQ(ShowAndDispose(copy), "*(2, b)");
}

TEST_F(TreeOpsTest, CopyKeepsDerivativeAndLimitWords) {
  Obj** p = NewBin('p', Sym("x"), Sym("f"));
  SetDerivVariant(p, 117);
  Obj** l = NewNary('l', 3);
  SetObj(l, 0, Sym("e"));
  SetObj(l, 1, Sym("x"));
  SetObj(l, 2, nZero());
  SetLimitDirection(l, '+');
  Obj** pc = DupObj(p);
  Obj** lc = DupObj(l);
  EXPECT_EQ(DerivVariant(pc), 117);
  EXPECT_EQ(LimitDirection(lc), '+');
  EXPECT_EQ(ShowTree(lc), "l(e, x, 0)");
  for (Obj** h : {p, l, pc, lc}) DisposeObj(h);
}

// A 2-D graph with a contingency block in payload word 1 and one statement.
Obj** MakeGraph() {
  Obj** g = NewObj('G', RecordExtra('G', 88, 0));
  (*g)->count = 87;
  Obj** contings = AllocObjHandle(40);
  memset(*contings, 0x5A, 40);
  SetGraphContings(g, contings);
  SetGraphFlagByte(g, 0x01);
  InsertObj(g, 87, NewUn('A', Sym("x")));
  return g;
}

TEST_F(TreeOpsTest, GraphCopyOwnsItsContingencies) {
  auto& hooks = ExprHooks();
  hooks.DePxCache = [](Obj**) {};
  hooks.StopMovingGraphs = [] {};
  hooks.InvalidateAnimatedGraph = [](Obj**) {};
  Obj** g = MakeGraph();
  Obj** copy = DupObj(g);
  ASSERT_NE(GraphContings(copy), GraphContings(g));
  EXPECT_EQ(GraphFlagByte(copy), 0x05);
  EXPECT_EQ(GraphFlagByte(g), 0x01);
  EXPECT_EQ(KnowledgeHandle(copy), nullptr);
  EXPECT_EQ(ShowTree(copy), "G(_, _, _, _, _, A(x))");
  DisposeObj(copy);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(*GraphContings(g))[39], 0x5A);
  EXPECT_EQ(ShowTree(g), "G(_, _, _, _, _, A(x))");
  DisposeObj(g);
}

// Statements whose copies need a higher layer: each copy gets its own resources, and the
// source and the copy are each freed once (the fixture and the sanitizers check).
TEST_F(TreeOpsTest, StatementCopiesOwnTheirResources) {
  auto& hooks = ExprHooks();
  std::vector<std::string> calls;
  hooks.DePxCache = [](Obj**) {};
  hooks.DupConclusion = [&](Obj** copy, Obj** source) {
    calls.push_back("DupConclusion");
    EXPECT_EQ(DependencyList(copy), nullptr);
    Obj** deps = DependencyList(source);
    _ObjHandleCopy(&deps);
    SetDependencyList(copy, deps);
  };
  hooks.DeFrockConclusion = [&](Obj**) { calls.push_back("DeFrockConclusion"); };
  static int pictures[2];
  hooks.oDuplicateUFO = [&](mUFO* p) {
    calls.push_back("oDuplicateUFO");
    EXPECT_EQ(reinterpret_cast<int*>(p), &pictures[0]);
    return reinterpret_cast<mUFO*>(&pictures[1]);
  };
  hooks.oDisposeUFO = [&](mUFO*) { calls.push_back("oDisposeUFO"); };
  hooks.duGridCache = [&](Obj**) { calls.push_back("duGridCache"); };
  hooks.diGridCache = [&](Obj** g) {  // the grid cache is the plot's cache handle
    calls.push_back("diGridCache");
    _DisposeObjHandle(PlotCacheHandle(g));
    SetPlotCacheHandle(g, nullptr);
  };

  Obj** conc = NewObj('C', RecordExtra('C', 1, 8));
  (*conc)->count = 1;
  SetObj(conc, 0, nEqual(Sym("x"), nOne()));
  SetDependencyList(conc, AllocObjHandle(16));
  Obj** pict = NewObj('P', 8);
  SetPictureRecord(pict, reinterpret_cast<mUFO*>(&pictures[0]));
  Obj** grid = NewObj('R', RecordExtra('R', 2, 0));
  (*grid)->count = 2;
  SetPlotCacheHandle(grid, AllocObjHandle(24));
  SetObj(grid, 1, Sym("f"));

  Obj** concCopy = DupObj(conc);
  Obj** pictCopy = DupObj(pict);
  Obj** gridCopy = DupObj(grid);
  EXPECT_NE(DependencyList(concCopy), DependencyList(conc));
  EXPECT_EQ(ShowTree(concCopy), "C(=(x, 1))");
  EXPECT_EQ(reinterpret_cast<int*>(PictureRecord(pictCopy)), &pictures[1]);
  EXPECT_NE(PlotCacheHandle(gridCopy), PlotCacheHandle(grid));
  EXPECT_EQ(ShowTree(gridCopy), "R(f)");
  for (Obj** h : {conc, concCopy, pict, pictCopy, grid, gridCopy}) DisposeObj(h);
  EXPECT_EQ(calls, (std::vector<std::string>{"DupConclusion", "oDuplicateUFO", "duGridCache",
                                             "DeFrockConclusion", "DeFrockConclusion",
                                             "oDisposeUFO", "oDisposeUFO", "diGridCache",
                                             "diGridCache"}));
}

TEST_F(TreeOpsTest, DisposingATheoryFreesItsKnowledgeAndResetsTheCurrentTheory) {
  auto& hooks = ExprHooks();
  std::vector<void*> freed;
  int resets = 0;
  hooks.FreeKnowledge = [&](void* k) { freed.push_back(k); };
  hooks.ResetTheory = [&] {
    ++resets;
    Obj** was = TheTheory;
    TheTheory = nullptr;
    return was;
  };
  int knowledge = 0;
  Obj** t = NewObj('T', RecordExtra('T', 1, 0));
  (*t)->count = 1;
  SetKnowledgeHandle(t, &knowledge);
  TheTheory = t;
  DisposeObj(t);
  EXPECT_EQ(resets, 1);
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0], &knowledge);
}

TEST_F(TreeOpsTest, CancelledCopyLeavesNothingAllocated) {
  Obj** source = nPlus(Sym("a"), nTimes(Sym("b"), Sym("c")), Sym("d"));
  int32_t before = ObjLiveHandleCount();
  int breaths = 0;
  // Copy order: '+', a, '*', b, c. The fifth breath is at the third leaf.
  oEffects().breath = [&] {
    if (++breaths == 5) oError(kErrCancel);
  };
  Obj** copy = nullptr;
  EXPECT_EQ(oCatchError([&] { copy = DupObj(source); }), kErrCancel);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(breaths, 5);
  EXPECT_EQ(ObjLiveHandleCount(), before);
  oEffects().breath = nullptr;
  EXPECT_EQ(ShowAndDispose(source), "+(a, *(b, c), d)");
}

TEST_F(TreeOpsTest, DisposeBreathesAfterNodesWithTwoChildren) {
  int breaths = 0;
  oEffects().breath = [&] { ++breaths; };
  DisposeObj(nPlus(Sym("a"), nNegate(Sym("b")), nTimes(Sym("c"), Sym("d"))));
  EXPECT_EQ(breaths, 2);  // the product and the sum
  breaths = 0;
  DisposeObjQuiet(nPlus(Sym("a"), Sym("b")));
  { ObjHolder held(nPlus(Sym("a"), Sym("b"))); }
  EXPECT_EQ(breaths, 0);
}

TEST_F(TreeOpsTest, WalksUpToStatementTheoryAndNotebook) {
  ExprHooks().DePxCache = [](Obj**) {};
  auto* notebook = reinterpret_cast<Notebook*>(0x1000);
  Obj** main = NewObj('M', RecordExtra('M', 3, 0));
  (*main)->count = 2;
  SetTheoryNotebook(main, notebook);
  Obj** kase = NewObj('T', RecordExtra('T', 2, 0));
  (*kase)->count = 1;
  InsertObj(main, 2, kase);
  InsertObj(kase, 1, NewUn('A', nPlus(Sym("x"), Sym("y"))));
  Obj** stmt = SubObj(kase, 1);
  Obj** x = SubObj(SubObj(stmt, 0), 0);

  EXPECT_EQ(GetObjProp(x), stmt);
  EXPECT_EQ(GetObjProp(nullptr), nullptr);
  EXPECT_EQ(GetObjTheory(x), kase);
  EXPECT_EQ(GetObjTheory(kase), main);
  EXPECT_EQ(GetObjNotebook(x), notebook);

  Obj** loose = Sym("z");
  EXPECT_EQ(GetObjProp(loose), nullptr);
  EXPECT_EQ(GetObjTheory(loose), nullptr);
  MainTheory = main;
  EXPECT_EQ(GetObjTheory(loose), main);
  TheTheory = kase;
  EXPECT_EQ(GetObjTheory(loose), kase);
  EXPECT_EQ(GetObjNotebook(loose), nullptr);
  TheTheory = MainTheory = nullptr;
  DisposeObj(loose);
  DisposeObj(main);
}

// GetObjProp remembers the statements it found. Random edits of nested trees (subtrees taken
// out, put back elsewhere, wrapped, replaced, copied, disposed; terms inserted and deleted;
// whole statements moved between the notebook and a case) must never leave it answering other
// than a walk up: after every edit, every node in the notebook and in the detached trees is
// asked, which also fills what is remembered for the edits after it.
TEST_F(TreeOpsTest, StatementOfANodeFollowsRandomEdits) {
  ExprHooks().DePxCache = [](Obj**) {};
  auto* notebook = reinterpret_cast<Notebook*>(0x1000);
  Obj** main = NewObj('M', RecordExtra('M', 3, 0));
  (*main)->count = 2;
  SetTheoryNotebook(main, notebook);
  Obj** kase = NewObj('T', RecordExtra('T', 2, 0));
  (*kase)->count = 1;
  InsertObj(main, 2, kase);
  // Chains as nested typing makes them: negations and sums, 150 levels, deeper than the
  // stride at which a walk remembers the nodes it passes.
  auto chain = [](int32_t depth) {
    Obj** e = Sym("x");
    for (int32_t i = 0; i < depth; ++i) e = i % 3 == 2 ? nPlus(e, Sym("y")) : nNegate(e);
    return e;
  };
  for (int32_t k = 0; k < 5; ++k) {
    Obj** theory = k < 3 ? main : kase;
    InsertObj(theory, (*theory)->count, NewUn('A', chain(150)));
  }
  std::vector<Obj**> loose;  // detached trees
  auto collect = [&](Obj** root, std::vector<Obj**>& out) {
    std::vector<Obj**> pending{root};
    while (!pending.empty()) {
      Obj** n = pending.back();
      pending.pop_back();
      out.push_back(n);
      for (int32_t i = FirstSubObj(n); i < (*n)->count; ++i)
        if (Obj** c = SubObj(n, i)) pending.push_back(c);
    }
  };
  auto everything = [&] {
    std::vector<Obj**> all;
    collect(main, all);
    for (Obj** l : loose) collect(l, all);
    return all;
  };
  auto notebookWalked = [](Obj** n) {
    while ((*n)->parent) n = (*n)->parent;
    return (*n)->type == oKind::MainTheory ? TheoryNotebook(n) : nullptr;
  };
  std::mt19937 rng(98);
  auto pick = [&](const std::vector<Obj**>& from) { return from[rng() % from.size()]; };
  // An expression node of the notebook or of a detached tree, or null when there is none.
  auto expression = [&] {
    std::vector<Obj**> all = everything(), found;
    for (Obj** n : all)
      if (!IsProp(n) && !IsTheory(n)) found.push_back(n);
    return found.empty() ? nullptr : pick(found);
  };
  auto statements = [&] {
    std::vector<Obj**> all, found;
    collect(main, all);
    for (Obj** n : all)
      if (IsProp(n) && !IsTheory(n)) found.push_back(n);
    return found;
  };
  auto takeLoose = [&] {
    const size_t at = rng() % loose.size();
    Obj** l = loose[at];
    loose.erase(loose.begin() + static_cast<std::ptrdiff_t>(at));
    return l;
  };
  for (int32_t step = 0; step < 1500; ++step) {
    Obj** n = expression();
    Obj** p = n ? (*n)->parent : nullptr;
    const int32_t i = n ? (*n)->index : -1;
    switch (rng() % 9) {
      case 0:  // a subtree taken out
        if (p) loose.push_back(TakeObj(p, i));
        break;
      case 1: {  // a detached tree put in place of a subtree, which is disposed
        Obj** root = n;
        while (root && (*root)->parent) root = (*root)->parent;
        if (p && !loose.empty() && loose.back() != root) {
          SetObj(p, i, loose.back());
          loose.pop_back();
        }
        break;
      }
      case 2:  // wrapped where it stands, as typing an operator around it does
        if (p) SetObj(p, i, nNegate(TakeObj(p, i)));
        break;
      case 3:  // replaced, and kept detached
        if (p) loose.push_back(RepMe(n, Sym("z")));
        break;
      case 4:  // copied
        if (n) loose.push_back(DupObj(n));
        break;
      case 5:  // disposed
        if (!loose.empty()) DisposeObj(takeLoose());
        break;
      case 6:  // a term inserted into or deleted from a sum
        if (n && (*n)->type == oKind::Sum) {
          if (rng() % 2) InsertObj(n, static_cast<int32_t>(rng() % static_cast<uint32_t>((*n)->count + 1)), chain(3));
          else if ((*n)->count > 1) DeleteObj(n, 0, 1);
        }
        break;
      case 7: {  // a whole statement moved to the other theory, or out and in again
        std::vector<Obj**> all = statements();
        if (all.empty()) break;
        Obj** s = pick(all);
        Obj** from = (*s)->parent;
        const int32_t at = (*s)->index;
        Obj** moved = TakeObj(from, at);
        DeleteObj(from, at, at + 1);
        Obj** to = rng() % 2 ? main : kase;
        InsertObj(to, FirstProp(to) + static_cast<int32_t>(rng() % static_cast<uint32_t>((*to)->count - FirstProp(to) + 1)), moved);
        break;
      }
      default:  // a detached tree becomes a new statement
        if (!loose.empty()) InsertObj(kase, (*kase)->count, NewUn('A', takeLoose()));
        break;
    }
    for (Obj** node : everything()) {
      ASSERT_EQ(GetObjProp(node), WalkToObjProp(node)) << "after step " << step;
      ASSERT_EQ(GetObjNotebook(node), notebookWalked(node)) << "after step " << step;
    }
  }
  for (Obj** l : loose) DisposeObj(l);
  DisposeObj(main);
}

}  // namespace

namespace {

// Misuses that callers must not commit are logged, and leave the tree as it was.
TEST_F(TreeOpsTest, MisusesAreLoggedAndChangeNothing) {
  EXPECT_EQ(DupObj(nullptr), nullptr);
  EXPECT_TRUE(Logged("DupObj"));
  DisposeObj(nullptr);

  Obj** bad = NewObj(0x10, 0);
  DisposeObj(bad);
  EXPECT_TRUE(Logged("OBJ_LASTTYPE"));
  _DisposeObjHandle(bad);

  Obj** sum = nPlus(Sym("a"), Sym("b"));
  oResetAssertionLog();
  SetObj(sum, 2, Sym("c"));  // past the last slot: refused, c disposed
  EXPECT_TRUE(Logged("slot outside the record"));
  EXPECT_EQ(TakeObj(sum, -1), nullptr);
  EXPECT_EQ(ShowTree(sum), "+(a, b)");
  DisposeObj(sum);

#ifndef NDEBUG  // checks made by debug builds only
  // Inserting into a kind whose kind data follows its slots would shift that data.
  Obj** list = nList(Sym("a"));
  oResetAssertionLog();
  InsertObj(list, 1, Sym("b"));
  EXPECT_TRUE(Logged("kind data"));
  DisposeObj(list);

  // Child operations on payload words.
  Obj** theory = NewObj('T', RecordExtra('T', 2, 0));
  (*theory)->count = 1;
  oResetAssertionLog();
  EXPECT_EQ(TakeObj(theory, 0), nullptr);
  EXPECT_TRUE(Logged("payload word"));
  _DisposeObjHandle(theory);
#endif
}

// A chain of nested negations, deeper than any stack allows a recursive walk to go.
Obj** DeepChain(int32_t depth) {
  Obj** e = Sym("x");
  for (int32_t i = 0; i < depth; ++i) e = nNegate(e);
  return e;
}

// Copying a tree too deep for the stack raises 13176 and leaves nothing behind; a quiet copy
// (the one an error makes of its node) gives up; attaching the node to an error still raises
// its code; disposing it frees every node (the fixture checks) with a bounded stack.
TEST_F(TreeOpsTest, TreesDeeperThanTheStackAreRefusedAndStillFreed) {
  Obj** deep = DeepChain(100000);
  int32_t before = ObjLiveHandleCount();
  EXPECT_EQ(oCatchError([&] { DisposeObj(DupObj(deep)); }), kErrTooDeep);
  EXPECT_EQ(DupObjQuiet(deep), nullptr);
  EXPECT_EQ(ObjLiveHandleCount(), before);
  EXPECT_EQ(oCatchError([&] { ErrorNObj(kErrTooDeep, deep); }), kErrTooDeep);
  ResetErrorNObj();
  DisposeObj(deep);
  // A shallow tree is copied whole, quietly too.
  ObjHolder shallow(DeepChain(100));
  EXPECT_EQ(ShowAndDispose(DupObjQuiet(shallow.get())).substr(0, 6), "-(-(-(");
}

}  // namespace
